/*
 * Builds the command frames for the BLE and BR/EDR tests and judges the replies to them. One
 * constant table supplies opcodes, names and reply lengths, and the lookups by command or by
 * opcode read it, so the functions share no changing state. For an exchange, bleFrame() or
 * edrFrame() gives the bytes to send and the matching expected-header function gives the six bytes
 * the reply should start with. isEventComplete() tells from the collected bytes whether the event
 * is whole, and checkReply() then compares the header, reads the status and, for LE Test End, the
 * packet count.
 */
#include "zt_hci.h"

#include "zt_hci_status.h"

namespace zt_hci {

namespace {

// One row per opcode. A command of the BLE page has its page text and the parameter length of
// its Command Complete event; octet -1 for a command the supported-commands list does not carry.
struct CommandInfo
{
    quint16 opcode;
    const char *title;
    const char *shortName;
    // Octet and bit locate the command in the supported-commands list; the bit means nothing while
    // the octet is -1.
    int octet;
    int bit;
    // Null marks a row that is no BLE page command. The two fields below then hold mere defaults,
    // so a search by command must test this one first, or such a row would pass for RxTest.
    const char *pageName = nullptr;
    BleCommand command = BleCommand::RxTest;
    // Counts the bytes after the event's length byte: 4 is allowed packets (1), opcode (2) and
    // status (1); LE Test End has 6 because a two-byte packet count follows.
    quint8 replyLength = 0;
};

// Row order matters: listedOpcodes() returns the rows as they stand, so those with an octet are
// kept in rising octet and bit order, and info() falls back on the first row.
const CommandInfo kCommands[] = {
    {Opcode::Reset, "Reset", "Reset", 5, 7, "LE_RESET_CMD", BleCommand::LeReset, 4},
    {Opcode::ReadLocalVersion, "Read Local Version Information", "Read Local Version Information",
     14, 3},
    {Opcode::ReadLocalCommands, "Read Local Supported Commands", "Read Local Supported Commands",
     -1, 0},
    {Opcode::ReadBdAddr, "Read BD_ADDR", "Read BD_ADDR", 15, 1},
    {Opcode::LeReadLocalFeatures, "LE Read Local Supported Features",
     "LE Read Local Supported Features", 25, 2},
    {Opcode::LeReceiverTestV1, "LE Receiver Test (version 1)", "LE Receiver Test v1", 28, 4,
     "RX_TEST_CMD", BleCommand::RxTest, 4},
    {Opcode::LeTransmitterTestV1, "LE Transmitter Test (version 1)", "LE Transmitter Test v1", 28,
     5, "TX_TEST_CMD", BleCommand::TxTest, 4},
    {Opcode::LeTestEnd, "LE Test End", "LE Test End", 28, 6, "TEST_END_CMD", BleCommand::TestEnd,
     6},
    {Opcode::LeReceiverTestV2, "LE Receiver Test (version 2)", "LE Receiver Test v2", 35, 7,
     "EN_RX_TEST_CMD", BleCommand::EnRxTest, 4},
    {Opcode::LeTransmitterTestV2, "LE Transmitter Test (version 2)", "LE Transmitter Test v2", 36,
     0, "EN_TX_TEST_CMD", BleCommand::EnTxTest, 4},
    {Opcode::VendorPower, "Vendor Transmit Power", "Vendor Transmit Power", -1, 0, "POWER_TEST_CMD",
     BleCommand::PowerTest, 4},
    {Opcode::EdrConfig, "BR/EDR Test Configuration", "BR/EDR Test Configuration", -1, 0},
};

// Each BleCommand value has a row with a page name, so the fallback to the first row serves only a
// value outside the enumeration.
const CommandInfo &info(BleCommand command)
{
    for (const CommandInfo &entry : kCommands) {
        if (entry.pageName && entry.command == command)
            return entry;
    }
    return kCommands[0];
}

// Null for an opcode without a row, such as LeReceiverTestV3; callers must test for it.
const CommandInfo *byOpcode(quint16 opcode)
{
    for (const CommandInfo &entry : kCommands) {
        if (entry.opcode == opcode)
            return &entry;
    }
    return nullptr;
}

// The opcode goes out low byte first: 0x201D with one parameter gives 01 1D 20 01. The caller must
// append exactly parameterLength bytes, as nothing here checks it.
QByteArray commandHeader(quint16 opcode, quint8 parameterLength)
{
    QByteArray frame;
    frame.reserve(4 + parameterLength);
    frame.append(char(CommandPacket));
    frame.append(char(opcode & 0xFF));
    frame.append(char(opcode >> 8));
    frame.append(char(parameterLength));
    return frame;
}

// For LE Receiver Test v1 this gives 04 0E 04 01 1D 20. The fourth byte, the allowed command
// packets, is fixed at 1, the value checkReply() puts into a BLE reply before comparing.
QByteArray completeHeader(quint16 opcode, quint8 eventLength)
{
    QByteArray header;
    header.append(char(EventPacket));
    header.append(char(CommandCompleteEvent));
    header.append(char(eventLength));
    header.append(char(0x01));
    header.append(char(opcode & 0xFF));
    header.append(char(opcode >> 8));
    return header;
}

ReplyCheck failure(ReplyOutcome outcome, const QString &qsMessage)
{
    ReplyCheck check;
    check.outcome = outcome;
    check.message = qsMessage;
    return check;
}

} // namespace

QString bleCommandName(BleCommand command)
{
    return QString::fromLatin1(info(command).pageName);
}

// The match is exact, including case. The pointer may be null when only the test is wanted, and
// its target is left unchanged when no row matches.
bool bleCommandFromName(const QString &qsName, BleCommand *command)
{
    for (const CommandInfo &entry : kCommands) {
        if (entry.pageName && qsName == QLatin1String(entry.pageName)) {
            if (command)
                *command = entry.command;
            return true;
        }
    }
    return false;
}

quint16 bleOpcode(BleCommand command)
{
    return info(command).opcode;
}

QStringList bleCommandNames()
{
    // The page lists the commands in this order, not in the enumeration's.
    const BleCommand order[]
        = {BleCommand::RxTest,  BleCommand::EnRxTest, BleCommand::TxTest,   BleCommand::EnTxTest,
           BleCommand::TestEnd, BleCommand::LeReset,  BleCommand::PowerTest};
    QStringList names;
    for (BleCommand command : order)
        names << bleCommandName(command);
    return names;
}

QString commandTitle(quint16 opcode)
{
    const CommandInfo *entry = byOpcode(opcode);
    return entry ? QString::fromLatin1(entry->title) : QString();
}

QString commandShortName(quint16 opcode)
{
    const CommandInfo *entry = byOpcode(opcode);
    return entry ? QString::fromLatin1(entry->shortName) : QString();
}

// Either pointer may be null, and neither target is written when the result is false.
bool listedBit(quint16 opcode, int *octet, int *bit)
{
    const CommandInfo *entry = byOpcode(opcode);
    if (!entry || entry->octet < 0)
        return false;
    if (octet)
        *octet = entry->octet;
    if (bit)
        *bit = entry->bit;
    return true;
}

QList<quint16> listedOpcodes()
{
    QList<quint16> opcodes;
    for (const CommandInfo &entry : kCommands) {
        if (entry.octet >= 0)
            opcodes << entry.opcode;
    }
    return opcodes;
}

// Each length given to commandHeader() must equal the number of bytes appended after it, and their
// order is the order on the wire. Values are not range-checked here. RxTest on channel 19 gives 01
// 1D 20 01 13.
QByteArray bleFrame(BleCommand command, const BleParameters &parameters)
{
    const quint16 opcode = bleOpcode(command);
    QByteArray frame;
    switch (command) {
    case BleCommand::RxTest:
        frame = commandHeader(opcode, 1);
        frame.append(char(parameters.channel));
        break;
    case BleCommand::EnRxTest:
        frame = commandHeader(opcode, 3);
        frame.append(char(parameters.channel));
        frame.append(char(parameters.phy));
        frame.append(char(parameters.modulationIndex));
        break;
    case BleCommand::TxTest:
        frame = commandHeader(opcode, 3);
        frame.append(char(parameters.channel));
        frame.append(char(parameters.dataLength));
        frame.append(char(parameters.payload));
        break;
    case BleCommand::EnTxTest:
        frame = commandHeader(opcode, 4);
        frame.append(char(parameters.channel));
        frame.append(char(parameters.dataLength));
        frame.append(char(parameters.payload));
        frame.append(char(parameters.phy));
        break;
    case BleCommand::TestEnd:
    case BleCommand::LeReset:
        frame = commandHeader(opcode, 0);
        break;
    case BleCommand::PowerTest:
        frame = commandHeader(opcode, 1);
        frame.append(char(parameters.power));
        break;
    }
    return frame;
}

QByteArray bleExpectedHeader(BleCommand command)
{
    const CommandInfo &entry = info(command);
    return completeHeader(entry.opcode, entry.replyLength);
}

// The six parameters follow the header 01 01 FC 06 in this fixed order, one byte each.
QByteArray edrFrame(const EdrParameters &parameters)
{
    QByteArray frame = commandHeader(EdrConfigOpcode, 6);
    frame.append(char(parameters.mode));
    frame.append(char(parameters.channel));
    frame.append(char(parameters.packetType));
    frame.append(char(parameters.dataType));
    frame.append(char(parameters.power));
    frame.append(char(parameters.hopping));
    return frame;
}

QByteArray edrExpectedHeader()
{
    return completeHeader(EdrConfigOpcode, 4);
}

int completeEventLength(const QByteArray &qbaCollected)
{
    if (qbaCollected.size() < 3)
        return 0;
    // The cast keeps a length byte of 80 or more from being read as negative where char is signed.
    return 3 + quint8(qbaCollected.at(2));
}

bool isEventComplete(const QByteArray &qbaCollected)
{
    const int length = completeEventLength(qbaCollected);
    // A length of 0 means not yet known; without the first test an empty buffer would count as a
    // whole event.
    return length > 0 && qbaCollected.size() >= length;
}

// The checks run from the outside in: enough bytes, header, presence of a status, its value, then
// the count. Each failure returns at once, so a later step can rely on the earlier ones.
ReplyCheck checkReply(ReplyKind kind,
                      const QByteArray &qbaReply,
                      const QByteArray &qbaExpected,
                      bool bSecondWaitTimedOut)
{
    if (qbaReply.size() < HeaderLength)
        return failure(ReplyOutcome::Missing, missingMessage());

    // Works on a copy, because the fourth byte of a Command Status event is its status and is read
    // from the untouched reply below.
    QByteArray header = qbaReply.left(HeaderLength);
    // Devices report any number of allowed command packets; only the BLE check tolerates it.
    if (kind == ReplyKind::Ble)
        header[3] = char(0x01);
    if (header != qbaExpected) {
        ReplyCheck check = failure(ReplyOutcome::HeaderError, headerErrorMessage());
        // A controller that does not know the command says so in a Command Status event.
        if (qbaReply.size() >= 7 && quint8(qbaReply.at(0)) == EventPacket
            && quint8(qbaReply.at(1)) == CommandStatusEvent && quint8(qbaReply.at(2)) >= 4
            && qbaExpected.size() == HeaderLength && qbaReply.mid(5, 2) == qbaExpected.mid(4, 2)) {
            // Command Status has its status before the packet count and opcode, so the opcode sits
            // one byte later than in Command Complete, at 5 instead of 4. For LE Receiver Test v1,
            // 04 0F 04 01 01 1D 20 gives status 1. The outcome stays HeaderError; only the detail
            // line is added.
            check.commandStatus = true;
            check.status = quint8(qbaReply.at(3));
            check.detail = commandStatusLine(check.status);
        }
        return check;
    }

    const QByteArray rest = qbaReply.mid(HeaderLength);
    // The header alone arrived. The caller's flag decides whether this is reported as a test that
    // did not complete or as a reply without data.
    if (rest.isEmpty()) {
        return bSecondWaitTimedOut ? failure(ReplyOutcome::StatusTimeout, statusTimeoutMessage())
                                   : failure(ReplyOutcome::NoReturnData, noReturnDataMessage());
    }

    ReplyCheck check;
    check.status = quint8(rest.at(0));
    if (check.status != 0) {
        check.outcome = ReplyOutcome::TestFailed;
        check.message = testFailedMessage(check.status);
        check.detail = statusLine(check.status);
        return check;
    }
    check.outcome = ReplyOutcome::Success;
    // Only LE Test End returns a count; the bytes after other commands' status are their own
    // return parameters (versions, features, an address).
    const quint16 opcode = quint16(quint8(qbaReply.at(4)) | (quint8(qbaReply.at(5)) << 8));
    // The size test guards the two count bytes, low byte first: a rest of 00 DC 05 is status 0 and
    // 0x05DC = 1500 packets.
    if (kind == ReplyKind::Ble && opcode == bleOpcode(BleCommand::TestEnd) && rest.size() >= 3) {
        check.hasPacketCount = true;
        check.packetCount = quint16(quint8(rest.at(1)) | (quint8(rest.at(2)) << 8));
    }
    return check;
}

QString sendFailedMessage()
{
    return QStringLiteral("ERROR: Failed to send test command, please try again!");
}

QString responseTimeoutMessage()
{
    return QStringLiteral("ERROR: Timeout waiting for device response, please try again!");
}

QString missingMessage()
{
    return QStringLiteral("ERROR: Device response data missing, please try again!");
}

QString headerErrorMessage()
{
    return QStringLiteral("ERROR: Device response data error, please try again!");
}

QString statusTimeoutMessage()
{
    return QStringLiteral("ERROR: Timeout waiting for device test to complete, please try again!");
}

QString noReturnDataMessage()
{
    return QStringLiteral("ERROR: No device return data received, please try again!");
}

// The code is printed in lower-case hex without padding, so status 12 reads 0xc.
QString testFailedMessage(quint8 status)
{
    return QStringLiteral("ERROR: Test failed, return code = 0x%1").arg(uint(status), 0, 16);
}

QString hexText(const QByteArray &qbaData)
{
    return QString::fromLatin1(qbaData.toHex(' ').toUpper());
}

} // namespace zt_hci
