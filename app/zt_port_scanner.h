#pragma once

#include <QObject>
#include <QStringList>
#include <QThread>

// Lists the system's serial ports off the GUI thread: one scan per request, requests that come
// while a scan runs folded into one more scan after it, the result handed back in the thread
// that asked.
class zt_port_scanner : public QObject
{
    Q_OBJECT
public:
    explicit zt_port_scanner(QObject *parent = nullptr);
    ~zt_port_scanner() override;

    void requestScan();
    bool isScanning() const { return m_inFlight; }
    // One scan, in the calling thread: every listed port as "name(description)".
    static QStringList scanNow();

signals:
    void scanned(QStringList qsItems);

private:
    void startScan();
    void scanDone(const QStringList &qsItems);

    QThread m_thread;
    QObject *m_worker = nullptr;
    bool m_inFlight = false;
    bool m_again = false;
};

// Whether a change of this device node can alter the port list: a pseudo-terminal is never
// listed by the system, so only one the list holds or the field names can matter.
bool portListCanChange(const QString &qsPath,
                       const QStringList &qsItems,
                       const QString &qsCurrentText);
