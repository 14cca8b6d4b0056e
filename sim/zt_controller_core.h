#pragma once

#include "zt_controller_identity.h"

#include <QByteArray>
#include <QtGlobal>

class zt_sim_air;

// Splits a byte stream from the host into HCI command packets. Bytes that cannot start a
// command packet are dropped one at a time, so the parser finds its way back after noise.
class zt_hci_command_parser
{
public:
    void append(const QByteArray &qbaBytes) { m_buffer.append(qbaBytes); }
    // Takes the next whole command packet (indicator, opcode, length, parameters).
    bool takePacket(QByteArray *qbaPacket);
    int pendingBytes() const { return m_buffer.size(); }
    void clear() { m_buffer.clear(); }

private:
    QByteArray m_buffer;
};

// What a controller answers to one command packet, without any I/O: Command Complete for the
// commands it knows, status 0x12 for parameters it rejects, Command Status 0x01 for unknown
// opcodes; the information commands and the PHYs follow its identity. The receiver test's packet
// count follows the time the test ran (times in ms).
class zt_controller_core
{
public:
    static constexpr quint8 UnknownCommand = 0x01;
    static constexpr quint8 InvalidParameters = 0x12;
    static constexpr quint8 UnsupportedFeature = 0x11;
    static constexpr int DefaultPacketRate = 1600; // 1M PHY, one packet every 625 us

    QByteArray answer(const QByteArray &qbaPacket, qint64 i64NowMs);

    void setLeOnly(bool bLeOnly) { m_leOnly = bLeOnly; }
    bool leOnly() const { return m_leOnly; }
    // Packets per second the receiver counts; the 16-bit count stops at 0xFFFF, it never wraps.
    void setPacketRate(int packetsPerSecond) { m_packetRate = qMax(0, packetsPerSecond); }
    int packetRate() const { return m_packetRate; }
    // A count LE Test End reports whatever the time or the air, as a receiver that miscounts
    // does; -1 counts as usual.
    void setFixedCount(int count) { m_fixedCount = qBound(-1, count, 0xFFFF); }
    int fixedCount() const { return m_fixedCount; }
    bool receiverRunning() const { return m_state == State::Receiving; }
    bool transmitterRunning() const { return m_state == State::Transmitting; }
    void setIdentity(const zt_controller_identity &identity) { m_identity = identity; }
    const zt_controller_identity &identity() const { return m_identity; }
    // With a shared air, receiver counts come from what the other stations sent on it.
    void setAir(zt_sim_air *air, int station)
    {
        m_air = air;
        m_station = station;
    }

    static QByteArray
    commandComplete(quint16 opcode, quint8 status, const QByteArray &qbaExtra = QByteArray());
    static QByteArray commandStatus(quint16 opcode, quint8 status);

private:
    enum class State { Idle, Receiving, Transmitting };

    quint8 checkParameters(quint16 opcode, const QByteArray &qbaParameters, bool *known) const;
    quint16 packetCount(qint64 i64NowMs) const;
    // A PHY the identity lacks is refused as a real controller does (status 0x11).
    bool phyAvailable(quint16 opcode, const QByteArray &qbaParameters) const;

    State m_state = State::Idle;
    qint64 m_rxStartMs = 0;
    int m_packetRate = DefaultPacketRate;
    int m_fixedCount = -1;
    bool m_leOnly = false;
    zt_controller_identity m_identity;
    zt_sim_air *m_air = nullptr;
    int m_station = 0;
};
