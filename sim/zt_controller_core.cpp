/*
 * Plays the controller end of an HCI link: it cuts command packets out of a byte stream and builds
 * the event bytes that reply to them. Packets pass from the parser to answer(), which deals with
 * probe opcodes first, then checks parameters and PHY support, and only then changes the test
 * state. The receive start time and the state carry over between commands, because the count is
 * worked out when a test ends. When an air object is attached, it is told of starts and ends and
 * supplies the count instead of the clock.
 */
#include "zt_controller_core.h"

#include "zt_hci.h"
#include "zt_sim_air.h"

namespace {

constexpr quint16 RxTestV1 = zt_hci::Opcode::LeReceiverTestV1;
constexpr quint16 TxTestV1 = zt_hci::Opcode::LeTransmitterTestV1;
constexpr quint16 TestEnd = zt_hci::Opcode::LeTestEnd;
constexpr quint16 RxTestV2 = zt_hci::Opcode::LeReceiverTestV2;
constexpr quint16 TxTestV2 = zt_hci::Opcode::LeTransmitterTestV2;
constexpr quint16 Reset = zt_hci::Opcode::Reset;
constexpr quint16 VendorPower = zt_hci::Opcode::VendorPower;

// The cast keeps bytes from 0x80 up positive where char is signed. There is no bounds check here,
// so callers test the size first.
quint8 byteAt(const QByteArray &qbaData, int index)
{
    return quint8(qbaData.at(index));
}

bool validPayload(quint8 payload)
{
    return payload <= 7 || payload == 0xF0;
}

} // namespace

// Call this only after checkParameters() has returned 0, since it reads parameter bytes without
// testing the size. Opcodes without a PHY byte keep the value 1 and always pass.
bool zt_controller_core::phyAvailable(quint16 opcode, const QByteArray &qbaParameters) const
{
    int phy = 1;
    if (opcode == RxTestV2)
        phy = byteAt(qbaParameters, 1);
    else if (opcode == TxTestV2)
        phy = byteAt(qbaParameters, 3);
    if (phy == 2)
        return m_identity.le2m;
    // Values 3 and 4 both come down to the coded capability.
    return phy == 1 || m_identity.coded;
}

bool zt_hci_command_parser::takePacket(QByteArray *qbaPacket)
{
    // Noise goes in one cut: dropping it byte by byte is quadratic on a long burst.
    const int start = m_buffer.indexOf(char(zt_hci::CommandPacket));
    if (start < 0)
        m_buffer.clear();
    else if (start > 0)
        m_buffer.remove(0, start);
    // Four bytes are needed before the length byte at index 3 can be read. An incomplete packet
    // stays in the buffer for a later call.
    if (m_buffer.size() < 4)
        return false;
    // A length byte of 3 makes a packet of 7 bytes, header included.
    const int length = 4 + quint8(m_buffer.at(3));
    if (m_buffer.size() < length)
        return false;
    *qbaPacket = m_buffer.left(length);
    m_buffer.remove(0, length);
    return true;
}

QByteArray
zt_controller_core::commandComplete(quint16 opcode, quint8 status, const QByteArray &qbaExtra)
{
    QByteArray event;
    event.append(char(zt_hci::EventPacket));
    event.append(char(zt_hci::CommandCompleteEvent));
    // The 4 covers the fixed 0x01, two opcode bytes and the status; a two-byte count makes it 6.
    event.append(char(4 + qbaExtra.size()));
    event.append(char(0x01));
    event.append(char(opcode & 0xFF));
    event.append(char(opcode >> 8));
    event.append(char(status));
    event.append(qbaExtra);
    return event;
}

QByteArray zt_controller_core::commandStatus(quint16 opcode, quint8 status)
{
    QByteArray event;
    event.append(char(zt_hci::EventPacket));
    event.append(char(zt_hci::CommandStatusEvent));
    event.append(char(4));
    // The status comes before the opcode here, whereas commandComplete() puts it after.
    event.append(char(status));
    event.append(char(0x01));
    event.append(char(opcode & 0xFF));
    event.append(char(opcode >> 8));
    return event;
}

quint8 zt_controller_core::checkParameters(quint16 opcode,
                                           const QByteArray &qbaParameters,
                                           bool *known) const
{
    *known = true;
    const int size = qbaParameters.size();
    auto p = [&qbaParameters](int index) {
        return byteAt(qbaParameters, index);
    };
    // Each case tests the size first, so p() never reads past the end of short parameters.
    switch (opcode) {
    case RxTestV1:
        return size == 1 && p(0) <= 39 ? 0 : InvalidParameters;
    case TxTestV1:
        return size == 3 && p(0) <= 39 && validPayload(p(2)) ? 0 : InvalidParameters;
    case RxTestV2:
        return size == 3 && p(0) <= 39 && p(1) >= 1 && p(1) <= 3 && p(2) <= 1 ? 0
                                                                              : InvalidParameters;
    case TxTestV2:
        return size == 4 && p(0) <= 39 && validPayload(p(2)) && p(3) >= 1 && p(3) <= 4
                   ? 0
                   : InvalidParameters;
    case TestEnd:
    case Reset:
        return size == 0 ? 0 : InvalidParameters;
    case VendorPower:
        return size == 1 && p(0) <= 10 ? 0 : InvalidParameters;
    case zt_hci::EdrConfigOpcode:
        // Leaving the switch makes the command unknown, whatever its parameters.
        if (m_leOnly)
            break;
        return size == 6 && p(0) <= 1 && p(1) <= 78 && p(2) <= 8 && p(3) <= 1 && p(4) <= 10
                       && p(5) <= 1
                   ? 0
                   : InvalidParameters;
    default:
        break;
    }
    *known = false;
    return UnknownCommand;
}

quint16 zt_controller_core::packetCount(qint64 i64NowMs) const
{
    if (m_state != State::Receiving)
        return 0;
    // A start time later than now counts as zero elapsed. With a rate of 1000, 2500 ms gives 2500
    // packets; larger results stop at 65535 instead of wrapping.
    const double packets = double(qMax<qint64>(0, i64NowMs - m_rxStartMs)) * m_packetRate / 1000.0;
    return packets >= 0xFFFF ? quint16(0xFFFF) : quint16(packets);
}

QByteArray zt_controller_core::answer(const QByteArray &qbaPacket, qint64 i64NowMs)
{
    if (qbaPacket.size() < 4 || byteAt(qbaPacket, 0) != zt_hci::CommandPacket)
        return QByteArray();
    // The low byte comes first: 03 0C reads as 0x0C03.
    const quint16 opcode = quint16(byteAt(qbaPacket, 1) | (byteAt(qbaPacket, 2) << 8));
    const QByteArray parameters = qbaPacket.mid(4);

    if (zt_controller_identity::isProbeOpcode(opcode)) {
        if (!m_identity.answersProbe)
            return QByteArray();
        return commandComplete(opcode, parameters.isEmpty() ? 0 : InvalidParameters,
                               parameters.isEmpty() ? m_identity.probeReturn(opcode)
                                                    : QByteArray());
    }
    bool known = false;
    quint8 status = checkParameters(opcode, parameters, &known);
    // This overrides the parameter check, so even a malformed version 2 command is answered as
    // unknown, not as invalid.
    if (!m_identity.v2Tests && (opcode == RxTestV2 || opcode == TxTestV2))
        known = false;
    if (!known)
        return commandStatus(opcode, UnknownCommand);
    if (status == 0 && !phyAvailable(opcode, parameters))
        status = UnsupportedFeature;
    if (opcode == TestEnd) {
        // The count must be taken before the state goes idle, as packetCount() returns 0 outside
        // receiving.
        quint16 count = status == 0 ? packetCount(i64NowMs) : 0;
        if (status == 0 && m_air)
            count = m_air->endTest(m_station);
        // A fixed count of zero or more wins over both the air and the clock; a negative one means
        // none is set.
        if (status == 0 && m_fixedCount >= 0)
            count = quint16(m_fixedCount);
        if (status == 0)
            m_state = State::Idle;
        // A refused command still carries the two count bytes, as zero, and leaves the running
        // test alone.
        QByteArray extra;
        extra.append(char(count & 0xFF));
        extra.append(char(count >> 8));
        return commandComplete(opcode, status, extra);
    }
    if (status == 0) {
        switch (opcode) {
        case RxTestV1:
        case RxTestV2:
            // A new test replaces a running one, and its count starts again.
            m_state = State::Receiving;
            m_rxStartMs = i64NowMs;
            // Version 1 commands have no PHY byte, so 1 is passed for them.
            if (m_air)
                m_air->startReceiver(m_station, byteAt(parameters, 0),
                                     opcode == RxTestV2 ? byteAt(parameters, 1) : 1);
            break;
        case TxTestV1:
        case TxTestV2:
            m_state = State::Transmitting;
            if (m_air)
                m_air->startTransmitter(m_station, byteAt(parameters, 0),
                                        opcode == TxTestV2 ? byteAt(parameters, 3) : 1,
                                        byteAt(parameters, 1));
            break;
        case Reset:
            m_state = State::Idle;
            // The air must drop the station too, or it would still hold a test that the state says
            // is over. The count it returns is not needed.
            if (m_air)
                m_air->endTest(m_station);
            break;
        default:
            break;
        }
    }
    return commandComplete(opcode, status);
}
