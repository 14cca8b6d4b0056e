#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// A Bluetooth controller that answers HCI commands on the master side of a pseudo-terminal,
// with faults that can be switched on for tests and demonstrations.
class zt_virtual_controller : public QObject
{
    Q_OBJECT
public:
    enum class Fault {
        None,
        Silent,        // never answers
        Late,          // answers after faultValue ms
        Split,         // reply in pieces, faultValue ms apart
        WrongHeader,   // a reply whose header does not match
        ErrorStatus,   // status byte = faultValue
        CloseLine,     // closes the master side after faultValue commands
    };

    explicit zt_virtual_controller(QObject *parent = nullptr);
    ~zt_virtual_controller() override;

    // Opens a new pseudo-terminal; its slave path is what a serial port opens.
    bool start();
    void stop();
    QString portPath() const;

    void setFault(Fault fault, int faultValue = 0);
    void setLeOnly(bool bLeOnly);
    void setPacketRate(int packetsPerSecond);

signals:
    void frameReceived(QByteArray qbaFrame);
    void replySent(QByteArray qbaReply);
};
