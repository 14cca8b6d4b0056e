#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>

#include "zt_controller_core.h"
#include "zt_serial_line.h"

#include <memory>

class zt_sim_air;

class zt_virtual_controller_engine;

// A Bluetooth controller that answers HCI commands on the master side of a pseudo-terminal,
// with faults that can be switched on for tests and demonstrations. It runs in a thread of its
// own, so it answers whatever the caller's thread is doing (blocked in a wait, or in a loop).
// Signals are delivered in the thread that created the controller.
class zt_virtual_controller : public QObject
{
    Q_OBJECT
public:
    enum class Fault {
        None,
        Silent,         // never answers
        Late,           // answers after faultValue ms
        Split,          // reply in three pieces (2 bytes, up to the header end, the rest),
                        // faultValue ms apart; a 2-wire event byte by byte
        WrongHeader,    // a Command Complete for opcode 0x0000 instead of the command's;
                        // 2-wire: as WrongEventKind
        ErrorStatus,    // status byte = faultValue
        CloseLine,      // answers faultValue commands, then closes the master side when the next
                        // one arrives (the serial port sees a hang-up)
        WrongEventKind, // 2-wire: a packet report where a status is due and the other way
                        // round; HCI: a Command Status (0x00) in place of the Command Complete
        TruncatedEvent, // the first byte of the answer only, then silence
        Garbage,        // faultValue noise bytes (3 for 0) on the line before each answer
    };
    Q_ENUM(Fault)

    explicit zt_virtual_controller(QObject *parent = nullptr);
    ~zt_virtual_controller() override;

    // Opens a new pseudo-terminal; its slave path is what a serial port opens.
    bool start();
    void stop();
    bool isRunning() const;
    QString portPath() const;

    // The standing fault, applied to every command once the queue below is empty.
    void setFault(Fault fault, int faultValue = 0);
    // One-shot faults of the running line, used in order by the next commands (one each)
    // before the standing one.
    void queueFault(Fault fault, int faultValue = 0);
    void clearFaultQueue();
    // Answers the BR/EDR block with Command Status "unknown command", as an LE-only chip does.
    void setLeOnly(bool bLeOnly);
    // Receiver packets per second for the LE Test End count (default 1600); the 16-bit count
    // saturates at 0xFFFF rather than wrapping.
    void setPacketRate(int packetsPerSecond);
    // The LE Test End count whatever the test saw (a receiver that miscounts); -1 as usual.
    void setFixedCount(int count);
    // After each reply the controller sends this many unsolicited events, gapMs apart, as a
    // chip that reports on its own does; a command that comes in cuts the rest short. 0: none.
    void setChatter(int events, int gapMs);
    // Unsolicited events sent since start().
    int chatterSent() const;
    // Commands received since start().
    int commandCount() const;
    // What the controller says it is and can do (the information commands, v2 tests, PHYs).
    void setIdentity(const zt_controller_identity &identity);
    // HCI (the default) or the 2-wire UART test interface; takes effect from the next byte,
    // running or not. A 2-wire controller starts from a reset setup.
    void setTestInterface(zt_serial_line::Interface testInterface);
    zt_serial_line::Interface testInterface() const { return m_testInterface; }
    // Shares a simulated air with other controllers, as the given station (before start()).
    void setAir(std::shared_ptr<zt_sim_air> air, int station);
    // The controller's thread never sleeps, as a device's own processor does not: a thread
    // that slept through a long test is slow to wake on some machines, a cost no hardware
    // has. For measurements of the host's side; it keeps a processor busy.
    void setAlwaysAwake(bool bAwake);

signals:
    void frameReceived(QByteArray qbaFrame);
    void replySent(QByteArray qbaReply);
    void lineClosed();

private:
    zt_virtual_controller_engine *m_engine = nullptr;
    // Kept here too, so settings made before start() hold for the next line.
    Fault m_fault = Fault::None;
    int m_faultValue = 0;
    bool m_leOnly = false;
    int m_packetRate = zt_controller_core::DefaultPacketRate;
    int m_fixedCount = -1;
    int m_chatterEvents = 0;
    int m_chatterGapMs = 0;
    zt_controller_identity m_identity;
    std::shared_ptr<zt_sim_air> m_air;
    int m_station = 0;
    bool m_alwaysAwake = false;
    zt_serial_line::Interface m_testInterface = zt_serial_line::Interface::Hci;
    QThread m_thread;
    QString m_portPath;
    int m_slaveFd = -1;
};
