#pragma once

#include "zt_controller_core.h"
#include "zt_two_wire.h"
#include "zt_two_wire_core.h"
#include "zt_virtual_controller.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QQueue>
#include <QSocketNotifier>
#include <QTimer>

// The part of the virtual controller that lives in its thread: reads the master side, decides
// the answer, and writes it out on time. Settings come from the caller's thread under m_mutex.
class zt_virtual_controller_engine : public QObject
{
    Q_OBJECT
public:
    using Fault = zt_virtual_controller::Fault;

    explicit zt_virtual_controller_engine(int masterFd, QObject *parent = nullptr);
    ~zt_virtual_controller_engine() override;

    void setFault(Fault fault, int faultValue);
    void queueFault(Fault fault, int faultValue);
    void clearFaultQueue();
    void setLeOnly(bool bLeOnly);
    void setPacketRate(int packetsPerSecond);
    void setFixedCount(int count);
    void setChatter(int events, int gapMs);
    int chatterSent() const;
    void setIdentity(const zt_controller_identity &identity);
    void setAir(zt_sim_air *air, int station);
    void setTestInterface(zt_serial_line::Interface testInterface);
    int commandCount() const;

public slots:
    // Runs in the engine's thread once it has started.
    void begin();

signals:
    void frameReceived(QByteArray qbaFrame);
    void replySent(QByteArray qbaReply);
    void lineClosed();

private:
    struct Chunk
    {
        qint64 dueMs = 0;
        QByteArray bytes;
        QByteArray wholeReply; // set on the last piece of a reply
    };
    struct FaultSetting
    {
        Fault fault = Fault::None;
        int value = 0;
    };

    void readMaster();
    void handlePacket(const QByteArray &qbaPacket);
    void handleWord(quint16 word);
    // Takes the next fault and counts the command; true when the line is to close instead.
    bool nextFault(FaultSetting *fault);
    void sendAnswer(const FaultSetting &fault, const QByteArray &qbaReply);
    void schedule(qint64 delayMs, const QByteArray &qbaBytes, const QByteArray &qbaWhole);
    void flushDue();
    void writeMaster(const QByteArray &qbaBytes);
    void closeLine();
    void chatter();

    int m_masterFd = -1;
    QSocketNotifier *m_readNotifier = nullptr;
    QTimer *m_timer = nullptr;
    QElapsedTimer m_clock;
    zt_hci_command_parser m_parser;
    zt_two_wire_word_reader m_words;
    QQueue<Chunk> m_chunks; // in the order they go out

    mutable QMutex m_mutex;
    zt_controller_core m_core;
    zt_two_wire_core m_twoWire;
    bool m_twoWireLine = false;
    FaultSetting m_standing;
    QQueue<FaultSetting> m_queue;
    int m_answeredSinceFault = 0;
    int m_commandCount = 0;
    int m_chatterEvents = 0;
    int m_chatterGapMs = 0;
    int m_chatterLeft = 0;
    int m_chatterSent = 0;
    QTimer *m_chatterTimer = nullptr;
};
