/*
 * Answers 2-wire command words by translating tests into HCI frames for the controller core and
 * packing the reply into a two-byte event. Setup commands are handled here: applySetup proposes
 * the next state, setupAllowed checks it against the core's identity, and only then is it stored
 * in m_setup. Later test commands read that state to choose the PHY, modulation index and length,
 * so the order of commands matters. The describer keeps its own copy of the setup to put the same
 * traffic into words.
 */
#include "zt_two_wire_core.h"

#include "zt_controller_core.h"
#include "zt_hci.h"

using namespace zt_two_wire;

namespace {

// Data length extension came with Bluetooth 4.2.
constexpr quint8 DataLengthVersion = 0x08;
// The HCI code for the all-ones pattern; the 2-wire payload field has a different value for it, so
// answer translates it.
constexpr quint8 HciPayload11111111 = 0x04;
// An HCI receiver has one code for both codings, while a transmitter uses 3 for S=8 and 4 for S=2.
constexpr quint8 HciCodedReceiver = 0x03;

bool hasDataLength(const zt_controller_core &core)
{
    return core.identity().hciVersion >= DataLengthVersion;
}

QByteArray statusOf(bool error)
{
    return statusFrame(error);
}

} // namespace

quint16 zt_two_wire_core::featureBits(const zt_controller_core &core)
{
    const zt_controller_identity &identity = core.identity();
    quint16 bits = 0;
    if (hasDataLength(core))
        bits |= DataLengthExtension;
    if (identity.le2m)
        bits |= Le2MPhy;
    // The receiver test of version 2 is where HCI takes the modulation index.
    if (identity.v2Tests)
        bits |= StableModulationIndex;
    if (identity.coded)
        bits |= LeCodedPhy;
    return bits;
}

// Times are returned in microseconds; answer halves them for the wire, so 17040 goes out as 8520.
// The coded PHY decides the time whenever it is present, being the slowest.
quint32 zt_two_wire_core::maximum(const zt_controller_core &core, Maximum maximum)
{
    const bool longPackets = hasDataLength(core);
    const bool coded = core.identity().coded;
    switch (maximum) {
    case Maximum::TxOctets:
    case Maximum::RxOctets:
        return longPackets ? 251 : 27;
    case Maximum::TxTime:
    case Maximum::RxTime:
        // The longest packet on the slowest PHY the device has.
        if (coded)
            return longPackets ? 17040 : 2704;
        return longPackets ? 2120 : 328;
    case Maximum::CteLength:
        return 0;
    }
    return 0;
}

bool zt_two_wire_core::setupAllowed(const zt_controller_core &core, quint16 word) const
{
    const Command command = decodeCommand(word);
    const zt_controller_identity &identity = core.identity();
    // In a setup command the channel field carries the control code and the length field its
    // parameter.
    switch (Control(command.channel)) {
    case Control::UpperLength:
        // Zero asks for no upper length bits, which a device without long packets can accept too.
        return command.length == 0 || hasDataLength(core);
    case Control::Phy:
        // Any PHY other than LE 1M is later run through the version 2 tests, so the PHY alone is
        // not enough; v2Tests must be on as well.
        if (Phy(command.length) == Phy::Le2M)
            return identity.le2m && identity.v2Tests;
        if (Phy(command.length) != Phy::Le1M)
            return identity.coded && identity.v2Tests;
        return true;
    case Control::ModulationIndex:
        return command.length == 0 || identity.v2Tests;
    case Control::ReadMaximum:
        // No direction finding here.
        return Maximum(command.length) != Maximum::CteLength;
    default:
        return true;
    }
}

QByteArray
zt_two_wire_core::runHci(zt_controller_core *core, const QByteArray &qbaHci, qint64 i64NowMs)
{
    // Expects the event layout with the code at 1, the opcode at 4 and the status at 6. The event
    // code is checked before byte 6 because in a Command Status that byte belongs to the opcode.
    const QByteArray reply = core->answer(qbaHci, i64NowMs);
    // A Command Status (a command the identity lacks) or a status other than 0 is an error.
    const bool ok = reply.size() >= 7 && quint8(reply.at(1)) == zt_hci::CommandCompleteEvent
                    && reply.at(6) == 0;
    if (!ok)
        return statusOf(true);
    // Compares only the two opcode bytes, to tell a Test End reply from the others. That one is
    // answered with a packet report, which has no status, and the rest with a plain status.
    if (reply.mid(4, 2) == zt_hci::bleExpectedHeader(zt_hci::BleCommand::TestEnd).mid(4, 2)) {
        const quint32 count
            = reply.size() >= 9 ? quint32(quint8(reply.at(7)) | (quint8(reply.at(8)) << 8)) : 0;
        return packetReportFrame(count);
    }
    return statusOf(false);
}

QByteArray zt_two_wire_core::answer(zt_controller_core *core, quint16 word, qint64 i64NowMs)
{
    using zt_hci::BleCommand;
    const Command command = decodeCommand(word);
    zt_hci::BleParameters parameters;
    parameters.channel = command.channel;

    switch (command.type) {
    case CommandType::Setup: {
        // applySetup returns the new state without storing it, so a refused command leaves m_setup
        // as it was. A nonzero payload field is refused too.
        const std::optional<SetupState> next = applySetup(m_setup, word);
        if (!next || command.payload != 0 || !setupAllowed(*core, word))
            return statusOf(true);
        switch (Control(command.channel)) {
        case Control::Reset:
            // Reset is the one setup command that also reaches the core, so that both sides return
            // to their starting state. The two reads below leave m_setup alone.
            m_setup = *next;
            return runHci(core, zt_hci::bleFrame(BleCommand::LeReset, parameters), i64NowMs);
        case Control::ReadFeatures:
            return statusFrame(false, featureBits(*core));
        case Control::ReadMaximum: {
            const Maximum which = Maximum(command.length);
            quint32 value = maximum(*core, which);
            // Times go out in 2 us units.
            if (which == Maximum::TxTime || which == Maximum::RxTime)
                value /= 2;
            return statusFrame(false, quint16(value));
        }
        default:
            m_setup = *next;
            return statusOf(false);
        }
    }
    case CommandType::ReceiverTest: {
        // The version 1 test has no field for PHY or modulation index, so it serves only LE 1M
        // with the standard index. A stable index on LE 1M already needs version 2.
        const bool plain = m_setup.phy == Phy::Le1M && !m_setup.stableModulationIndex;
        // Both coded settings collapse into the single receiver code 3.
        parameters.phy = m_setup.phy == Phy::Le2M   ? quint8(Phy::Le2M)
                         : m_setup.phy == Phy::Le1M ? quint8(Phy::Le1M)
                                                    : HciCodedReceiver;
        parameters.modulationIndex = m_setup.stableModulationIndex ? 1 : 0;
        return runHci(
            core, zt_hci::bleFrame(plain ? BleCommand::RxTest : BleCommand::EnRxTest, parameters),
            i64NowMs);
    }
    case CommandType::TransmitterTest: {
        const bool coded = m_setup.phy == Phy::LeCodedS8 || m_setup.phy == Phy::LeCodedS2;
        if (Payload(command.payload) == Payload::Pattern11111111) {
            // On LE 1M and 2M the value is the vendor's; this device has nothing there.
            if (!coded)
                return statusOf(true);
            parameters.payload = HciPayload11111111;
        } else {
            parameters.payload = command.payload;
        }
        // The command's own length field is combined with the upper bits set earlier through
        // UpperLength, which is why the setup is passed along with the word.
        parameters.dataLength = quint8(transmitLength(m_setup, word));
        // Unlike the receiver case, the setup's PHY value is passed on directly, keeping S=8 and
        // S=2 apart.
        parameters.phy = quint8(m_setup.phy);
        return runHci(
            core,
            zt_hci::bleFrame(m_setup.phy == Phy::Le1M ? BleCommand::TxTest : BleCommand::EnTxTest,
                             parameters),
            i64NowMs);
    }
    case CommandType::TestEnd:
        return runHci(core, zt_hci::bleFrame(BleCommand::TestEnd, parameters), i64NowMs);
    }
    return statusOf(true);
}

QString zt_two_wire_describer::command(const QByteArray &qbaFrame)
{
    const std::optional<quint16> value = word(qbaFrame);
    if (!value)
        return QStringLiteral("%1 bytes, not one command").arg(qbaFrame.size());
    // Described with the setup in force before this command, then the state moves on. A command
    // that applySetup rejects is still described and remembered, but changes no setup.
    const QString text = describeCommand(*value, m_setup);
    if (const std::optional<SetupState> next = applySetup(m_setup, *value))
        m_setup = *next;
    m_lastCommand = *value;
    m_hasCommand = true;
    return text;
}

QString zt_two_wire_describer::event(const QByteArray &qbaFrame)
{
    const std::optional<quint16> value = word(qbaFrame);
    if (!value)
        return QStringLiteral("%1 bytes, not one event").arg(qbaFrame.size());
    // An event word does not say what it answers, so the last command is needed to name a read's
    // value. Before the first command, the word is described by itself.
    return m_hasCommand ? describeEvent(*value, m_lastCommand) : describeEvent(*value);
}
