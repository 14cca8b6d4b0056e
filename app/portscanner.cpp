/*
 * Lists the serial ports on a low-priority thread, so that a slow enumeration does not hold up the
 * caller. The worker object only gives the scan a thread to run on; the result is posted back to
 * this object, whose thread alone should touch the two flags, as no lock guards them.
 */
#include "portscanner.h"

#include "serialsettings.h"

#include <QSerialPortInfo>

PortScanner::PortScanner(QObject *parent)
    : QObject(parent)
    , m_worker(new QObject)
{
    // Qt moves only objects without a parent, so the worker has none and is deleted when the
    // thread finishes.
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start(QThread::LowPriority);
}

PortScanner::~PortScanner()
{
    // A scan under way ends before the thread does; its result is dropped with this object.
    m_thread.quit();
    m_thread.wait();
}

QStringList PortScanner::scanNow()
{
    QStringList items;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports)
        items << SerialSettings::portItemText(info.portName(), info.description());
    return items;
}

void PortScanner::requestScan()
{
    // Requests during a scan merge: three of them cause one further scan.
    if (m_inFlight) {
        m_again = true;
        return;
    }
    startScan();
}

void PortScanner::startScan()
{
    m_inFlight = true;
    m_again = false;
    QMetaObject::invokeMethod(m_worker, [this] {
        const QStringList items = scanNow();
        QMetaObject::invokeMethod(this, [this, items] { scanDone(items); });
    });
}

void PortScanner::scanDone(const QStringList &qsItems)
{
    m_inFlight = false;
    emit scanned(qsItems);
    // A change came during the scan: the result may already be out of date.
    if (m_again)
        startScan();
}

// A pseudo-terminal such as /dev/pts/3 counts only when it is listed or is the current text; any
// other path always counts.
bool portListCanChange(const QString &qsPath,
                       const QStringList &qsItems,
                       const QString &qsCurrentText)
{
    if (!qsPath.startsWith(QLatin1String("/dev/pts/")))
        return true;
    if (SerialSettings::portNameFromItem(qsCurrentText) == qsPath)
        return true;
    for (const QString &item : qsItems) {
        if (SerialSettings::portNameFromItem(item) == qsPath)
            return true;
    }
    return false;
}
