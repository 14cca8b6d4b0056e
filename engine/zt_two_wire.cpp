#include "zt_two_wire.h"

#include "zt_hci.h"

#include <QCoreApplication>
#include <QStringList>

namespace zt_two_wire {

namespace {

// HCI payload codes beyond the three both interfaces share.
constexpr quint8 HciPayload11111111 = 0x04;
constexpr quint8 HciMaxPayload = 0x07;
// The transmit power level HCI v4 uses to ask for the device's maximum.
constexpr quint8 HciMaxPowerLevel = 0x7F;

quint16 encode(CommandType type, quint8 high, quint8 low, quint8 payload)
{
    return quint16((quint16(type) << 14) | (quint16(high & 0x3F) << 8) | ((low & 0x3F) << 2)
                   | (payload & 0x03));
}

QString hex(uint value, int width)
{
    return QStringLiteral("0x")
           + QString::number(value, 16).toUpper().rightJustified(width, QLatin1Char('0'));
}

QString hciPayloadName(quint8 payload)
{
    static const char *const names[] = {"PRBS9",    "11110000", "10101010", "PRBS15",
                                        "11111111", "00000000", "00001111", "01010101"};
    if (payload <= HciMaxPayload)
        return QString::fromLatin1(names[payload]);
    return hex(payload, 2);
}

bool validPhy(quint8 phy)
{
    return phy >= quint8(Phy::Le1M) && phy <= quint8(Phy::LeCodedS2);
}

bool isCoded(Phy phy)
{
    return phy == Phy::LeCodedS8 || phy == Phy::LeCodedS2;
}

Translation refused(const QString &qsReason)
{
    Translation translation;
    translation.refusal = qsReason;
    return translation;
}

// The setup commands that bring a reset device to the PHY, modulation index and length wanted.
QList<QByteArray> setupFor(Phy phy, bool stable, quint8 length)
{
    QList<QByteArray> commands{resetFrame()};
    if (length > MaxFieldValue)
        commands << upperLengthFrame(quint8(length >> 6));
    if (phy != Phy::Le1M)
        commands << phyFrame(phy);
    if (stable)
        commands << modulationIndexFrame(true);
    return commands;
}

Translation receiver(quint8 channel, quint8 phy, quint8 modulationIndex)
{
    if (channel > MaxChannel)
        return refused(QCoreApplication::translate("zt_two_wire",
                                                   "ERROR: Channel %1 is out of range (0 to 39).")
                           .arg(channel));
    // A receiver on the Coded PHY takes either coding, so HCI has one code for it.
    if (phy < quint8(Phy::Le1M) || phy > quint8(Phy::LeCodedS8))
        return refused(
            QCoreApplication::translate("zt_two_wire", "ERROR: Receiver PHY %1 is out of range.")
                .arg(phy));
    if (modulationIndex > 1)
        return refused(QCoreApplication::translate("zt_two_wire",
                                                   "ERROR: Modulation index %1 is out of range.")
                           .arg(modulationIndex));
    Translation translation;
    translation.commands = setupFor(Phy(phy), modulationIndex == 1, 0);
    translation.commands << receiverTestFrame(channel);
    return translation;
}

Translation transmitter(quint8 channel, quint8 length, quint8 payload, quint8 phy)
{
    if (channel > MaxChannel)
        return refused(QCoreApplication::translate("zt_two_wire",
                                                   "ERROR: Channel %1 is out of range (0 to 39).")
                           .arg(channel));
    if (!validPhy(phy))
        return refused(
            QCoreApplication::translate("zt_two_wire", "ERROR: Transmitter PHY %1 is out of range.")
                .arg(phy));
    Payload twoWirePayload = Payload::Prbs9;
    if (payload <= quint8(Payload::Pattern10101010)) {
        twoWirePayload = Payload(payload);
    } else if (payload == HciPayload11111111) {
        if (!isCoded(Phy(phy)))
            return refused(QCoreApplication::translate(
                "zt_two_wire",
                "ERROR: Payload 11111111 goes over 2-wire on the Coded PHY only; on LE 1M and "
                "2M the same value asks for something vendor-specific."));
        twoWirePayload = Payload::Pattern11111111;
    } else if (payload <= HciMaxPayload) {
        return refused(QCoreApplication::translate("zt_two_wire",
                                                   "ERROR: Payload %1 can only be sent over HCI.")
                           .arg(hciPayloadName(payload)));
    } else {
        return refused(QCoreApplication::translate(
                           "zt_two_wire", "ERROR: Payload %1 is a vendor code with no 2-wire form.")
                           .arg(hciPayloadName(payload)));
    }
    Translation translation;
    translation.commands = setupFor(Phy(phy), false, length);
    translation.commands << transmitterTestFrame(channel, length & MaxFieldValue, twoWirePayload);
    return translation;
}

QString cteRefusal()
{
    return QCoreApplication::translate(
        "zt_two_wire", "ERROR: A constant tone extension can only be set over HCI.");
}

} // namespace

QByteArray frame(quint16 word)
{
    QByteArray bytes;
    bytes.append(char(word >> 8));
    bytes.append(char(word & 0xFF));
    return bytes;
}

std::optional<quint16> word(const QByteArray &qbaFrame)
{
    if (qbaFrame.size() != FrameLength)
        return std::nullopt;
    return quint16((quint8(qbaFrame.at(0)) << 8) | quint8(qbaFrame.at(1)));
}

QByteArray setupFrame(Control control, quint8 parameter)
{
    if (quint8(control) > MaxFieldValue || parameter > MaxFieldValue)
        return QByteArray();
    return frame(encode(CommandType::Setup, quint8(control), parameter, 0));
}

QByteArray resetFrame()
{
    return setupFrame(Control::Reset, 0);
}

QByteArray upperLengthFrame(quint8 upperBits)
{
    if (upperBits > MaxUpperLengthBits)
        return QByteArray();
    return setupFrame(Control::UpperLength, upperBits);
}

QByteArray phyFrame(Phy phy)
{
    if (!validPhy(quint8(phy)))
        return QByteArray();
    return setupFrame(Control::Phy, quint8(phy));
}

QByteArray modulationIndexFrame(bool stable)
{
    return setupFrame(Control::ModulationIndex, stable ? 1 : 0);
}

QByteArray readFeaturesFrame()
{
    return setupFrame(Control::ReadFeatures, 0);
}

QByteArray readMaximumFrame(Maximum maximum)
{
    if (quint8(maximum) > quint8(Maximum::CteLength))
        return QByteArray();
    return setupFrame(Control::ReadMaximum, quint8(maximum));
}

QByteArray receiverTestFrame(quint8 channel)
{
    if (channel > MaxChannel)
        return QByteArray();
    return frame(encode(CommandType::ReceiverTest, channel, 0, 0));
}

QByteArray transmitterTestFrame(quint8 channel, quint8 lowLength, Payload payload)
{
    if (channel > MaxChannel || lowLength > MaxFieldValue
        || quint8(payload) > quint8(Payload::Pattern11111111))
        return QByteArray();
    return frame(encode(CommandType::TransmitterTest, channel, lowLength, quint8(payload)));
}

QByteArray testEndFrame()
{
    return frame(encode(CommandType::TestEnd, 0, 0, 0));
}

Command decodeCommand(quint16 word)
{
    Command command;
    command.type = CommandType(word >> 14);
    command.channel = quint8((word >> 8) & 0x3F);
    command.length = quint8((word >> 2) & 0x3F);
    command.payload = quint8(word & 0x03);
    return command;
}

quint16 encodeCommand(const Command &command)
{
    return encode(command.type, command.channel, command.length, command.payload);
}

EventKind expectedEvent(quint16 word)
{
    return decodeCommand(word).type == CommandType::TestEnd ? EventKind::PacketReport
                                                            : EventKind::Status;
}

std::optional<SetupState> applySetup(const SetupState &state, quint16 word)
{
    const Command command = decodeCommand(word);
    if (command.type != CommandType::Setup)
        return state;
    SetupState next = state;
    const quint8 parameter = command.length;
    switch (Control(command.channel)) {
    case Control::Reset:
        if (parameter != 0)
            return std::nullopt;
        return SetupState();
    case Control::UpperLength:
        if (parameter > MaxUpperLengthBits)
            return std::nullopt;
        next.upperLengthBits = parameter;
        return next;
    case Control::Phy:
        if (!validPhy(parameter))
            return std::nullopt;
        next.phy = Phy(parameter);
        return next;
    case Control::ModulationIndex:
        if (parameter > 1)
            return std::nullopt;
        next.stableModulationIndex = parameter == 1;
        return next;
    case Control::ReadFeatures:
        if (parameter != 0)
            return std::nullopt;
        return next;
    case Control::ReadMaximum:
        if (parameter > quint8(Maximum::CteLength))
            return std::nullopt;
        return next;
    default:
        return std::nullopt;
    }
}

int transmitLength(const SetupState &state, quint16 word)
{
    return (int(state.upperLengthBits & MaxUpperLengthBits) << 6) | decodeCommand(word).length;
}

Event decodeEventWord(quint16 word)
{
    Event event;
    if (word & 0x8000) {
        event.kind = EventKind::PacketReport;
        event.packetCount = quint16(word & 0x7FFF);
    } else {
        event.kind = EventKind::Status;
        event.error = (word & 0x0001) != 0;
        event.response = quint16((word >> 1) & 0x3FFF);
    }
    return event;
}

std::optional<Event> decodeEvent(const QByteArray &qbaFrame)
{
    const std::optional<quint16> value = word(qbaFrame);
    if (!value)
        return std::nullopt;
    return decodeEventWord(*value);
}

QByteArray statusFrame(bool error, quint16 response)
{
    if (response > 0x3FFF)
        return QByteArray();
    return frame(quint16((response << 1) | (error ? 1 : 0)));
}

QByteArray packetReportFrame(quint32 count)
{
    return frame(quint16(0x8000 | qMin<quint32>(count, MaxPacketCount)));
}

EventCheck checkEvent(const QByteArray &qbaCommand, const QByteArray &qbaReply)
{
    EventCheck check;
    if (qbaReply.isEmpty()) {
        check.outcome = EventOutcome::Missing;
        check.message = zt_hci::responseTimeoutMessage();
        return check;
    }
    if (qbaReply.size() < FrameLength) {
        check.outcome = EventOutcome::Truncated;
        check.message = zt_hci::missingMessage();
        return check;
    }
    check.event = *decodeEvent(qbaReply.left(FrameLength));
    check.extraBytes = qbaReply.size() - FrameLength;
    const std::optional<quint16> command = word(qbaCommand);
    const EventKind due = command ? expectedEvent(*command) : EventKind::Status;
    if (check.event.kind != due) {
        check.outcome = EventOutcome::WrongKind;
        check.message = zt_hci::headerErrorMessage();
    } else if (check.event.kind == EventKind::Status && check.event.error) {
        check.outcome = EventOutcome::Failed;
        check.message = zt_hci::testFailedMessage(1);
    } else {
        check.outcome = EventOutcome::Success;
    }
    return check;
}

Features featuresFromResponse(quint16 response)
{
    Features features;
    features.bits = response;
    return features;
}

QString featuresText(const Features &features)
{
    static const struct
    {
        Feature feature;
        const char *name;
    } names[] = {
        {DataLengthExtension, "data length extension"},
        {Le2MPhy, "2M PHY"},
        {StableModulationIndex, "stable modulation index"},
        {LeCodedPhy, "coded PHY"},
        {ConstantToneExtensionFeature, "constant tone extension"},
        {AntennaSwitchingAod, "antenna switching for AoD"},
        {AodTransmit1us, "1 us switching for AoD transmission"},
        {AodReceive1us, "1 us sampling for AoD reception"},
        {AoaReceive1us, "1 us switching and sampling for AoA reception"},
    };
    QStringList parts;
    quint16 known = 0;
    for (const auto &entry : names) {
        known |= entry.feature;
        if (features.has(entry.feature))
            parts << QString::fromLatin1(entry.name);
    }
    const quint16 unknown = features.bits & ~known;
    if (unknown)
        parts << QStringLiteral("unknown bits %1").arg(hex(unknown, 4));
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QLatin1String(", "));
}

quint32 maximumFromResponse(Maximum maximum, quint16 response)
{
    if (maximum == Maximum::TxTime || maximum == Maximum::RxTime)
        return quint32(response) * 2;
    return response;
}

QString maximumText(Maximum maximum, quint32 value)
{
    switch (maximum) {
    case Maximum::TxOctets:
        return QStringLiteral("maximum TX octets %1").arg(value);
    case Maximum::TxTime:
        return QStringLiteral("maximum TX time %1 us").arg(value);
    case Maximum::RxOctets:
        return QStringLiteral("maximum RX octets %1").arg(value);
    case Maximum::RxTime:
        return QStringLiteral("maximum RX time %1 us").arg(value);
    case Maximum::CteLength:
        return QStringLiteral("maximum CTE length %1 (8 us units)").arg(value);
    }
    return QString();
}

QString payloadName(quint8 payload, Phy phy)
{
    switch (payload & 0x03) {
    case 0:
        return QStringLiteral("PRBS9");
    case 1:
        return QStringLiteral("11110000");
    case 2:
        return QStringLiteral("10101010");
    default:
        return isCoded(phy) ? QStringLiteral("11111111") : QStringLiteral("vendor-specific");
    }
}

QString phyName(Phy phy)
{
    switch (phy) {
    case Phy::Le1M:
        return QStringLiteral("LE 1M");
    case Phy::Le2M:
        return QStringLiteral("LE 2M");
    case Phy::LeCodedS8:
        return QStringLiteral("LE Coded S=8");
    case Phy::LeCodedS2:
        return QStringLiteral("LE Coded S=2");
    }
    return QStringLiteral("PHY %1").arg(quint8(phy));
}

QString describeCommand(quint16 word, const SetupState &state)
{
    const Command command = decodeCommand(word);
    const QString channel = command.channel <= MaxChannel
                                ? QStringLiteral("channel %1").arg(command.channel)
                                : QStringLiteral("channel %1 (out of range)").arg(command.channel);
    switch (command.type) {
    case CommandType::ReceiverTest:
        return QStringLiteral("LE_Receiver_Test %1").arg(channel);
    case CommandType::TransmitterTest:
        return QStringLiteral("LE_Transmitter_Test %1, length %2, payload %3")
            .arg(channel)
            .arg(transmitLength(state, word))
            .arg(payloadName(command.payload, state.phy));
    case CommandType::TestEnd:
        if ((word & 0x3FFF) == 0)
            return QStringLiteral("LE_Test_End");
        return QStringLiteral("LE_Test_End (reserved bits %1)").arg(hex(word & 0x3FFF, 4));
    case CommandType::Setup:
        break;
    }
    const quint8 parameter = command.length;
    const bool valid = applySetup(state, word).has_value();
    QString text;
    switch (Control(command.channel)) {
    case Control::Reset:
        text = QStringLiteral("LE_Test_Setup reset");
        break;
    case Control::UpperLength:
        text = QStringLiteral("LE_Test_Setup upper length bits %1").arg(parameter);
        break;
    case Control::Phy:
        text = QStringLiteral("LE_Test_Setup PHY %1")
                   .arg(validPhy(parameter) ? phyName(Phy(parameter)) : QString::number(parameter));
        break;
    case Control::ModulationIndex:
        text = QStringLiteral("LE_Test_Setup modulation index %1")
                   .arg(parameter == 0   ? QStringLiteral("standard")
                        : parameter == 1 ? QStringLiteral("stable")
                                         : QString::number(parameter));
        break;
    case Control::ReadFeatures:
        text = QStringLiteral("LE_Test_Setup read supported features");
        break;
    case Control::ReadMaximum: {
        static const char *const names[]
            = {"TX octets", "TX time", "RX octets", "RX time", "CTE length"};
        text = QStringLiteral("LE_Test_Setup read maximum %1")
                   .arg(parameter <= quint8(Maximum::CteLength)
                            ? QString::fromLatin1(names[parameter])
                            : QString::number(parameter));
        break;
    }
    case Control::ConstantToneExtension:
        text = QStringLiteral("LE_Test_Setup constant tone extension, parameter %1")
                   .arg(hex(parameter, 2));
        break;
    case Control::CteSlotDuration:
        text = QStringLiteral("LE_Test_Setup CTE slot duration, parameter %1")
                   .arg(hex(parameter, 2));
        break;
    case Control::AntennaArray:
        text = QStringLiteral("LE_Test_Setup antenna array, parameter %1").arg(hex(parameter, 2));
        break;
    case Control::TransmitPower:
        text = QStringLiteral("LE_Test_Setup transmit power, parameter %1").arg(hex(parameter, 2));
        break;
    default:
        text = QStringLiteral("LE_Test_Setup control %1, parameter %2")
                   .arg(hex(command.channel, 2), hex(parameter, 2));
        break;
    }
    if (!valid && command.channel < quint8(Control::ConstantToneExtension))
        text += QStringLiteral(" (out of range)");
    if (command.payload != 0)
        text += QStringLiteral(" (reserved bits %1)").arg(command.payload);
    return text;
}

QString describeEvent(quint16 word)
{
    const Event event = decodeEventWord(word);
    if (event.kind == EventKind::PacketReport)
        return QStringLiteral("LE_Packet_Report %1 packets").arg(event.packetCount);
    QString text = event.error ? QStringLiteral("LE_Test_Status error")
                               : QStringLiteral("LE_Test_Status success");
    if (event.response != 0)
        text += QStringLiteral(", response %1").arg(hex(event.response, 4));
    return text;
}

QString describeEvent(quint16 word, quint16 commandWord)
{
    const Event event = decodeEventWord(word);
    const EventKind due = expectedEvent(commandWord);
    if (event.kind != due) {
        return describeEvent(word)
               + (due == EventKind::Status ? QStringLiteral(", where LE_Test_Status was due")
                                           : QStringLiteral(", where LE_Packet_Report was due"));
    }
    const Command command = decodeCommand(commandWord);
    if (event.kind != EventKind::Status || event.error || command.type != CommandType::Setup)
        return describeEvent(word);
    if (command.channel == quint8(Control::ReadFeatures))
        return QStringLiteral("LE_Test_Status success: features %1")
            .arg(featuresText(featuresFromResponse(event.response)));
    if (command.channel == quint8(Control::ReadMaximum)
        && command.length <= quint8(Maximum::CteLength)) {
        const Maximum maximum = Maximum(command.length);
        return QStringLiteral("LE_Test_Status success: %1")
            .arg(maximumText(maximum, maximumFromResponse(maximum, event.response)));
    }
    return describeEvent(word);
}

Translation translateHci(const QByteArray &qbaHciFrame)
{
    const QString malformed = QCoreApplication::translate(
                                  "zt_two_wire", "ERROR: The HCI command frame %1 is malformed.")
                                  .arg(zt_hci::hexText(qbaHciFrame));
    if (qbaHciFrame.size() < 4 || quint8(qbaHciFrame.at(0)) != zt_hci::CommandPacket
        || qbaHciFrame.size() != 4 + quint8(qbaHciFrame.at(3)))
        return refused(malformed);
    const quint16 opcode = quint16(quint8(qbaHciFrame.at(1)) | (quint8(qbaHciFrame.at(2)) << 8));
    const QByteArray parameters = qbaHciFrame.mid(4);
    auto at = [&parameters](int index) {
        return quint8(parameters.at(index));
    };
    auto is = [opcode](zt_hci::BleCommand command) {
        return opcode == zt_hci::bleOpcode(command);
    };

    if (is(zt_hci::BleCommand::LeReset)) {
        if (!parameters.isEmpty())
            return refused(malformed);
        Translation translation;
        translation.commands << resetFrame();
        return translation;
    }
    if (is(zt_hci::BleCommand::TestEnd)) {
        if (!parameters.isEmpty())
            return refused(malformed);
        Translation translation;
        translation.commands << testEndFrame();
        return translation;
    }
    if (is(zt_hci::BleCommand::RxTest)) {
        if (parameters.size() != 1)
            return refused(malformed);
        return receiver(at(0), quint8(Phy::Le1M), 0);
    }
    if (is(zt_hci::BleCommand::EnRxTest)) {
        if (parameters.size() != 3)
            return refused(malformed);
        return receiver(at(0), at(1), at(2));
    }
    if (opcode == zt_hci::Opcode::LeReceiverTestV3) {
        // Channel, PHY, modulation index, CTE length, CTE type, slot durations, switching
        // pattern length, antenna IDs.
        if (parameters.size() < 7 || parameters.size() != 7 + at(6))
            return refused(malformed);
        if (at(3) != 0)
            return refused(cteRefusal());
        return receiver(at(0), at(1), at(2));
    }
    if (is(zt_hci::BleCommand::TxTest)) {
        if (parameters.size() != 3)
            return refused(malformed);
        return transmitter(at(0), at(1), at(2), quint8(Phy::Le1M));
    }
    if (is(zt_hci::BleCommand::EnTxTest)) {
        if (parameters.size() != 4)
            return refused(malformed);
        return transmitter(at(0), at(1), at(2), at(3));
    }
    if (opcode == zt_hci::Opcode::LeTransmitterTestV4) {
        // Channel, length, payload, PHY, CTE length, CTE type, switching pattern length,
        // antenna IDs, transmit power level.
        if (parameters.size() < 8 || parameters.size() != 8 + at(6))
            return refused(malformed);
        if (at(4) != 0)
            return refused(cteRefusal());
        if (at(parameters.size() - 1) != HciMaxPowerLevel)
            return refused(QCoreApplication::translate(
                "zt_two_wire", "ERROR: A transmit power level can only be set over HCI."));
        return transmitter(at(0), at(1), at(2), at(3));
    }
    if (is(zt_hci::BleCommand::PowerTest))
        return refused(QCoreApplication::translate(
            "zt_two_wire", "ERROR: The vendor transmit power command has no 2-wire form."));
    if (opcode == zt_hci::EdrConfigOpcode)
        return refused(QCoreApplication::translate(
            "zt_two_wire", "ERROR: BR/EDR tests run over HCI only; the 2-wire interface is LE."));
    return refused(
        QCoreApplication::translate("zt_two_wire", "ERROR: HCI command %1 has no 2-wire form.")
            .arg(hex(opcode, 4)));
}

} // namespace zt_two_wire

void zt_two_wire_word_reader::append(const QByteArray &qbaBytes)
{
    m_pending.append(qbaBytes);
}

bool zt_two_wire_word_reader::takeWord(quint16 *word)
{
    if (m_pending.size() < zt_two_wire::FrameLength)
        return false;
    if (word)
        *word = quint16((quint8(m_pending.at(0)) << 8) | quint8(m_pending.at(1)));
    m_pending.remove(0, zt_two_wire::FrameLength);
    return true;
}
