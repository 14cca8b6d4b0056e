/*
 * Turns raw HCI packets into one-line English text. describePacket picks the event or command path
 * from the indicator byte, and each path checks the packet's size before reading fixed offsets.
 * Command parameters go through a per-opcode layout, and whatever does not fit its layout falls
 * back to hex. The functions keep no state between calls.
 */
#include "zt_hci_decode.h"

#include "zt_hci.h"

#include <QStringList>

namespace zt_hci_decode {

namespace {

quint8 byteAt(const QByteArray &qbaData, int index)
{
    return quint8(qbaData.at(index));
}

quint16 opcodeAt(const QByteArray &qbaData, int index)
{
    // Opcodes and counts travel low byte first, so bytes 1F 20 read as 0x201F. Both index and
    // index + 1 must lie inside the data; callers check the size beforehand.
    return quint16(byteAt(qbaData, index) | (byteAt(qbaData, index + 1) << 8));
}

QString hex2(quint8 value)
{
    return QStringLiteral("0x%1").arg(uint(value), 2, 16, QLatin1Char('0'));
}

QString opcodeName(quint16 opcode)
{
    const QString name = zt_hci::commandShortName(opcode);
    if (!name.isEmpty())
        return name;
    return QStringLiteral("Opcode 0x%1").arg(uint(opcode), 4, 16, QLatin1Char('0'));
}

QString leChannel(quint8 channel)
{
    // LE channels are 2 MHz apart, so channel 17 gives 2402 + 34 = 2436 MHz and channel 39 gives
    // 2480 MHz.
    return QStringLiteral("channel %1 (%2 MHz)").arg(channel).arg(2402 + 2 * int(channel));
}

QString phyName(quint8 phy)
{
    switch (phy) {
    case 1:
        return QStringLiteral("1M");
    case 2:
        return QStringLiteral("2M");
    case 3:
        return QStringLiteral("Coded S=8");
    case 4:
        return QStringLiteral("Coded S=2");
    default:
        return QStringLiteral("unknown %1").arg(hex2(phy));
    }
}

QString payloadName(quint8 payload)
{
    static const char *const names[] = {"PRBS9",    "11110000", "10101010", "PRBS15",
                                        "11111111", "00000000", "00001111", "01010101"};
    if (payload < 8)
        return QString::fromLatin1(names[payload]);
    // This value lies far outside the table, so it is tested separately once the index check has
    // failed.
    if (payload == 0xF0)
        return QStringLiteral("single carrier");
    return QStringLiteral("unknown %1").arg(hex2(payload));
}

QString edrPacketType(quint8 type)
{
    static const char *const names[]
        = {"1-DH1", "1-DH3", "1-DH5", "2-DH1", "2-DH3", "2-DH5", "3-DH1", "3-DH3", "3-DH5"};
    return type < 9 ? QString::fromLatin1(names[type])
                    : QStringLiteral("unknown %1").arg(hex2(type));
}

QString commandParameters(quint16 opcode, const QByteArray &qbaParameters)
{
    // Every known layout is guarded by its exact size, which keeps p() within the data. On a
    // mismatch the case breaks out of the switch and the bytes are shown as hex instead of being
    // misread.
    const int size = qbaParameters.size();
    auto p = [&qbaParameters](int index) {
        return byteAt(qbaParameters, index);
    };
    switch (opcode) {
    case zt_hci::Opcode::LeReceiverTestV1:
        if (size == 1)
            return leChannel(p(0));
        break;
    case zt_hci::Opcode::LeTransmitterTestV1:
        if (size == 3)
            return QStringLiteral("%1, length %2, payload %3")
                .arg(leChannel(p(0)))
                .arg(p(1))
                .arg(payloadName(p(2)));
        break;
    case zt_hci::Opcode::LeReceiverTestV2:
        if (size == 3)
            return QStringLiteral("%1, PHY %2, modulation %3")
                .arg(leChannel(p(0)), phyName(p(1)),
                     p(2) == 0 ? QStringLiteral("standard") : QStringLiteral("stable"));
        break;
    case zt_hci::Opcode::LeTransmitterTestV2:
        if (size == 4)
            return QStringLiteral("%1, length %2, payload %3, PHY %4")
                .arg(leChannel(p(0)))
                .arg(p(1))
                .arg(payloadName(p(2)), phyName(p(3)));
        break;
    case zt_hci::Opcode::VendorPower:
        if (size == 1)
            return QStringLiteral("power level %1").arg(p(0));
        break;
    case zt_hci::Opcode::EdrConfig:
        if (size == 6)
            return QStringLiteral("%1, channel %2 (%3 MHz), %4, %5, power level %6, hopping %7")
                .arg(p(0) == 0 ? QStringLiteral("TX") : QStringLiteral("RX"))
                .arg(p(1))
                .arg(2402 + int(p(1)))
                .arg(edrPacketType(p(2)),
                     p(3) == 0 ? QStringLiteral("Pn9") : QStringLiteral("single carrier"))
                .arg(p(4))
                .arg(p(5) == 0 ? QStringLiteral("OFF") : QStringLiteral("ON"));
        break;
    default:
        break;
    }
    // An empty result tells describeCommand to print the name alone, without a colon.
    if (size == 0)
        return QString();
    return QStringLiteral("parameters %1").arg(zt_hci::hexText(qbaParameters));
}

} // namespace

QString describeCommand(const QByteArray &qbaPacket)
{
    // Four bytes are the smallest command: indicator, two opcode bytes and the length. Parameters
    // start at index 4, and their number is taken from the bytes present, not from the length
    // byte.
    if (qbaPacket.size() < 4 || byteAt(qbaPacket, 0) != zt_hci::CommandPacket)
        return QStringLiteral("Malformed command: %1").arg(zt_hci::hexText(qbaPacket));
    const quint16 opcode = opcodeAt(qbaPacket, 1);
    const QString parameters = commandParameters(opcode, qbaPacket.mid(4));
    return parameters.isEmpty() ? opcodeName(opcode)
                                : QStringLiteral("%1: %2").arg(opcodeName(opcode), parameters);
}

QString describeEvent(const QByteArray &qbaPacket)
{
    if (qbaPacket.size() < 3 || byteAt(qbaPacket, 0) != zt_hci::EventPacket)
        return QStringLiteral("Malformed event: %1").arg(zt_hci::hexText(qbaPacket));
    const quint8 code = byteAt(qbaPacket, 1);
    // Command Complete holds the opcode at 4 and the status at 6, so seven bytes are needed. A
    // shorter one falls through to the raw event text.
    if (code == zt_hci::CommandCompleteEvent && qbaPacket.size() >= 7) {
        const quint16 opcode = opcodeAt(qbaPacket, 4);
        QString text = QStringLiteral("Command Complete %1: status %2")
                           .arg(opcodeName(opcode), hex2(byteAt(qbaPacket, 6)));
        // The count follows the status, low byte first: bytes 10 27 at index 7 read as 0x2710, or
        // 10000 packets. Without those two bytes the text ends at the status.
        if (opcode == zt_hci::Opcode::LeTestEnd && qbaPacket.size() >= 9)
            text += QStringLiteral(", packets %1").arg(opcodeAt(qbaPacket, 7));
        return text;
    }
    // Command Status has a different order: the status comes first, at 3, and the opcode follows
    // at 5.
    if (code == zt_hci::CommandStatusEvent && qbaPacket.size() >= 7) {
        return QStringLiteral("Command Status %1: status %2")
            .arg(opcodeName(opcodeAt(qbaPacket, 5)), hex2(byteAt(qbaPacket, 3)));
    }
    return QStringLiteral("Event %1: %2").arg(hex2(code), zt_hci::hexText(qbaPacket.mid(3)));
}

QString describePacket(const QByteArray &qbaPacket)
{
    // An empty packet also goes to describeCommand, whose size check reports it as malformed.
    if (!qbaPacket.isEmpty() && byteAt(qbaPacket, 0) == zt_hci::EventPacket)
        return describeEvent(qbaPacket);
    return describeCommand(qbaPacket);
}

} // namespace zt_hci_decode
