#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// HCI frames the tool sends and the check of the device's Command Complete reply. Pure
// functions: every front end (window, command line, simulator, fuzzers) uses these.
namespace zt_hci {

// The BLE page's commands; their texts, opcodes and reply lengths are rows of the command table.
enum class BleCommand { RxTest, EnRxTest, TxTest, EnTxTest, TestEnd, LeReset, PowerTest };

// Opcodes of every command the tool sends, the probe asks, or the simulator answers. Only
// these constants spell the values; names, listed bits and reply lengths come from the one
// table in zt_hci.cpp.
namespace Opcode {
constexpr quint16 Reset = 0x0C03;
constexpr quint16 ReadLocalVersion = 0x1001;
constexpr quint16 ReadLocalCommands = 0x1002;
constexpr quint16 ReadBdAddr = 0x1009;
constexpr quint16 LeReadLocalFeatures = 0x2003;
constexpr quint16 LeReceiverTestV1 = 0x201D;
constexpr quint16 LeTransmitterTestV1 = 0x201E;
constexpr quint16 LeTestEnd = 0x201F;
constexpr quint16 LeReceiverTestV2 = 0x2033;
constexpr quint16 LeTransmitterTestV2 = 0x2034;
// Not sent by the pages; named so a translated or decoded frame can say what it is.
constexpr quint16 LeReceiverTestV3 = 0x204F;
constexpr quint16 LeTransmitterTestV4 = 0x207B;
constexpr quint16 VendorPower = 0xF885;
constexpr quint16 EdrConfig = 0xFC01;
} // namespace Opcode

// HCI packet indicators and event codes on the UART transport.
constexpr quint8 CommandPacket = 0x01;
constexpr quint8 EventPacket = 0x04;
constexpr quint8 CommandCompleteEvent = 0x0E;
constexpr quint8 CommandStatusEvent = 0x0F;
constexpr quint16 EdrConfigOpcode = Opcode::EdrConfig;
// Bytes every expected reply header has: indicator, event code, length, packets, opcode.
constexpr int HeaderLength = 6;

// The command's page text, and back (false when the text names no command).
QString bleCommandName(BleCommand command);
bool bleCommandFromName(const QString &qsName, BleCommand *command);
quint16 bleOpcode(BleCommand command);
// All seven page texts, in the page's order.
QStringList bleCommandNames();

// The command's name as the Core Specification gives it ("LE Receiver Test (version 1)"), and
// the short form the decoded trace uses ("LE Receiver Test v1"); empty for an unknown opcode.
QString commandTitle(quint16 opcode);
QString commandShortName(quint16 opcode);
// Where the supported-commands list carries the command; false for one it does not list.
bool listedBit(quint16 opcode, int *octet, int *bit);
// The commands the supported-commands list can carry, in the list's order.
QList<quint16> listedOpcodes();

// Parameters of a BLE command; only those the command uses go into its frame.
struct BleParameters
{
    quint8 channel = 0;         // 0..39, frequency 2402 + 2n MHz
    quint8 dataLength = 0;      // 0..255
    quint8 payload = 0;         // 0..7, or 0xF0 for single carrier
    quint8 phy = 1;             // HCI PHY code: 1 1M, 2 2M, 3 Coded (S=8), 4 Coded S=2
    quint8 modulationIndex = 0; // 0 standard, 1 stable
    quint8 power = 0;           // vendor power level 0..10
};

QByteArray bleFrame(BleCommand command, const BleParameters &parameters);
QByteArray bleExpectedHeader(BleCommand command);

// BR/EDR configuration block, opcode 0xFC01: positions of the page's entries.
struct EdrParameters
{
    quint8 mode = 0;       // 0 TX, 1 RX
    quint8 channel = 0;    // 0..78
    quint8 packetType = 0; // 0 "1-DH1" .. 8 "3-DH5"
    quint8 dataType = 0;   // 0 "Pn9", 1 "Single carrier"
    quint8 power = 0;      // 0..10
    quint8 hopping = 0;    // 0 OFF, 1 ON
};

QByteArray edrFrame(const EdrParameters &parameters);
QByteArray edrExpectedHeader();

// Number of bytes a Command Complete event needs to be whole, judged from what has arrived:
// 0 while fewer than three bytes came (length not yet known), else 3 + its parameter length.
int completeEventLength(const QByteArray &qbaCollected);
// True once the collected bytes hold a whole event (any event code: a Command Status is whole
// at its own length too, so it is reported rather than waited out).
bool isEventComplete(const QByteArray &qbaCollected);

enum class ReplyKind { Ble, Edr };

enum class ReplyOutcome {
    Success,
    Missing,       // fewer bytes than the header
    HeaderError,   // header differs
    StatusTimeout, // header came, status did not (second wait ran out)
    NoReturnData,  // second read returned nothing
    TestFailed,    // status not 0
};

struct ReplyCheck
{
    ReplyOutcome outcome = ReplyOutcome::Missing;
    QString message; // "ERROR: ..." text on failure, empty on success
    quint8 status = 0;
    bool hasPacketCount = false;
    quint16 packetCount = 0;
    // The reply was a Command Status event for the command (status holds its status).
    bool commandStatus = false;
    // The line shown after the failure's message: the status in words; empty for none.
    QString detail;
};

// Checks a collected reply against the expected header. The BLE check ignores the fourth byte
// (allowed command packets); the BR/EDR check compares all six. bSecondWaitTimedOut tells
// whether the wait for bytes after the header ran out with nothing (so an empty rest means
// "device test did not complete" rather than "no return data").
ReplyCheck checkReply(ReplyKind kind,
                      const QByteArray &qbaReply,
                      const QByteArray &qbaExpected,
                      bool bSecondWaitTimedOut);

// The failure texts of one exchange, shared by the worker and the check.
QString sendFailedMessage();
QString responseTimeoutMessage();
QString missingMessage();
QString headerErrorMessage();
QString statusTimeoutMessage();
QString noReturnDataMessage();
QString testFailedMessage(quint8 status);

// "04 0E 04 01 1D 20 00": upper-case hex pairs separated by single blanks.
QString hexText(const QByteArray &qbaData);

} // namespace zt_hci
