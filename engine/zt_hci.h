#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// HCI frames the tool sends and the check of the device's Command Complete reply. Pure
// functions: every front end (window, command line, simulator, fuzzers) uses these.
namespace zt_hci {

enum class BleCommand {
    RxTest,    // "RX_TEST_CMD"      LE Receiver Test v1      0x201D
    EnRxTest,  // "EN_RX_TEST_CMD"   LE Receiver Test v2      0x2033
    TxTest,    // "TX_TEST_CMD"      LE Transmitter Test v1   0x201E
    EnTxTest,  // "EN_TX_TEST_CMD"   LE Transmitter Test v2   0x2034
    TestEnd,   // "TEST_END_CMD"     LE Test End              0x201F
    LeReset,   // "LE_RESET_CMD"     Reset                    0x0C03
    PowerTest, // "POWER_TEST_CMD"   vendor transmit power    0xF885
};

// HCI packet indicators and event codes on the UART transport.
constexpr quint8 CommandPacket = 0x01;
constexpr quint8 EventPacket = 0x04;
constexpr quint8 CommandCompleteEvent = 0x0E;
constexpr quint8 CommandStatusEvent = 0x0F;
constexpr quint16 EdrConfigOpcode = 0xFC01;
// Bytes every expected reply header has: indicator, event code, length, packets, opcode.
constexpr int HeaderLength = 6;

// The command's page text, and back (false when the text names no command).
QString bleCommandName(BleCommand command);
bool bleCommandFromName(const QString &qsName, BleCommand *command);
quint16 bleOpcode(BleCommand command);
// All seven page texts, in the page's order.
QStringList bleCommandNames();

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
