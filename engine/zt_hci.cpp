#include "zt_hci.h"

#include "zt_hci_status.h"

namespace zt_hci {

namespace {

struct CommandInfo
{
    BleCommand command;
    const char *name;
    quint16 opcode;
    quint8 replyLength; // parameter length of the Command Complete event
};

const CommandInfo kCommands[] = {
    {BleCommand::RxTest, "RX_TEST_CMD", 0x201D, 4},
    {BleCommand::EnRxTest, "EN_RX_TEST_CMD", 0x2033, 4},
    {BleCommand::TxTest, "TX_TEST_CMD", 0x201E, 4},
    {BleCommand::EnTxTest, "EN_TX_TEST_CMD", 0x2034, 4},
    {BleCommand::TestEnd, "TEST_END_CMD", 0x201F, 6},
    {BleCommand::LeReset, "LE_RESET_CMD", 0x0C03, 4},
    {BleCommand::PowerTest, "POWER_TEST_CMD", 0xF885, 4},
};

const CommandInfo &info(BleCommand command)
{
    for (const CommandInfo &entry : kCommands) {
        if (entry.command == command)
            return entry;
    }
    return kCommands[0];
}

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
    return QString::fromLatin1(info(command).name);
}

bool bleCommandFromName(const QString &qsName, BleCommand *command)
{
    for (const CommandInfo &entry : kCommands) {
        if (qsName == QLatin1String(entry.name)) {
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
    return 3 + quint8(qbaCollected.at(2));
}

bool isEventComplete(const QByteArray &qbaCollected)
{
    const int length = completeEventLength(qbaCollected);
    return length > 0 && qbaCollected.size() >= length;
}

ReplyCheck checkReply(ReplyKind kind,
                      const QByteArray &qbaReply,
                      const QByteArray &qbaExpected,
                      bool bSecondWaitTimedOut)
{
    if (qbaReply.size() < HeaderLength)
        return failure(ReplyOutcome::Missing, missingMessage());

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
            check.commandStatus = true;
            check.status = quint8(qbaReply.at(3));
            check.detail = commandStatusLine(check.status);
        }
        return check;
    }

    const QByteArray rest = qbaReply.mid(HeaderLength);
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

QString testFailedMessage(quint8 status)
{
    return QStringLiteral("ERROR: Test failed, return code = 0x%1").arg(uint(status), 0, 16);
}

QString hexText(const QByteArray &qbaData)
{
    return QString::fromLatin1(qbaData.toHex(' ').toUpper());
}

} // namespace zt_hci
