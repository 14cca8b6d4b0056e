/*
 * Runs serial port scans on a low-priority thread and reports back by signal. requestScan leads to
 * startScan, which posts scanNow to the worker; the list is posted back to scanDone, which emits
 * it. Both flags are touched only on the requesting side, so they need no lock as long as
 * requestScan is called in this object's own thread.
 */
#include "zt_port_scanner.h"

#include "zt_serial_settings.h"

#include <QSerialPortInfo>

zt_port_scanner::zt_port_scanner(QObject *parent)
    : QObject(parent)
    , m_worker(new QObject)
{
    // The worker has no parent because Qt does not move an object that has one.
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start(QThread::LowPriority);
}

zt_port_scanner::~zt_port_scanner()
{
    // A scan under way ends before the thread does; its result is dropped with this object.
    m_thread.quit();
    // Destroying a running QThread aborts the program, and the scan's lambda still uses this
    // object.
    m_thread.wait();
}

QStringList zt_port_scanner::scanNow()
{
    QStringList items;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports)
        items << zt_serial_settings::portItemText(info.portName(), info.description());
    return items;
}

void zt_port_scanner::requestScan()
{
    if (m_inFlight) {
        m_again = true;
        return;
    }
    startScan();
}

void zt_port_scanner::startScan()
{
    m_inFlight = true;
    m_again = false;
    QMetaObject::invokeMethod(m_worker, [this] {
        const QStringList items = scanNow();
        QMetaObject::invokeMethod(this, [this, items] { scanDone(items); });
    });
}

void zt_port_scanner::scanDone(const QStringList &qsItems)
{
    // Cleared before the signal, so a slot that makes one new request starts that scan at once;
    // startScan then resets m_again and the check below adds no second one.
    m_inFlight = false;
    emit scanned(qsItems);
    // A change came during the scan: the result may already be out of date.
    if (m_again)
        startScan();
}

bool portListCanChange(const QString &qsPath,
                       const QStringList &qsItems,
                       const QString &qsCurrentText)
{
    if (!qsPath.startsWith(QLatin1String("/dev/pts/")))
        return true;
    if (zt_serial_settings::portNameFromItem(qsCurrentText) == qsPath)
        return true;
    for (const QString &item : qsItems) {
        if (zt_serial_settings::portNameFromItem(item) == qsPath)
            return true;
    }
    return false;
}
