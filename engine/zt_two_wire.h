#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// The 2-wire UART test interface: two-byte commands and events, most significant byte first,
// one command at a time (8N1, no flow control). Pure functions: the worker, the simulator and
// the fuzzers share them.
namespace zt_two_wire {

constexpr int FrameLength = 2;
constexpr quint8 MaxChannel = 39;
// A 6-bit field: the setup parameter, the low bits of the length.
constexpr quint8 MaxFieldValue = 63;
constexpr quint8 MaxUpperLengthBits = 3;
// A packet report's count is 15 bits; the device stops counting there.
constexpr quint16 MaxPacketCount = 32767;

// Bits 15-14 of a command.
enum class CommandType : quint8 { Setup = 0, ReceiverTest = 1, TransmitterTest = 2, TestEnd = 3 };

// Bits 13-8 of LE_Test_Setup.
enum class Control : quint8 {
    Reset = 0,           // upper length bits 0, LE 1M, standard modulation index
    UpperLength = 1,     // parameter 0..3: bits 7-6 of the next transmitter length
    Phy = 2,             // parameter: Phy
    ModulationIndex = 3, // parameter 0 standard, 1 stable (what the receiver assumes)
    ReadFeatures = 4,    // parameter 0; the answer's response holds Feature bits
    ReadMaximum = 5,     // parameter: Maximum
    ConstantToneExtension = 6,
    CteSlotDuration = 7,
    AntennaArray = 8,
    TransmitPower = 9,
};

// Set PHY parameters; the same numbers as the HCI PHY codes of the transmitter test.
enum class Phy : quint8 { Le1M = 1, Le2M = 2, LeCodedS8 = 3, LeCodedS2 = 4 };

// Bits 1-0 of the transmitter test. Pattern11111111 is that pattern on the Coded PHY only; on
// LE 1M and 2M the same value asks for something vendor-specific.
enum class Payload : quint8 {
    Prbs9 = 0,
    Pattern11110000 = 1,
    Pattern10101010 = 2,
    Pattern11111111 = 3
};

// Read Maximum parameters.
enum class Maximum : quint8 { TxOctets = 0, TxTime = 1, RxOctets = 2, RxTime = 3, CteLength = 4 };

// Bits of a Read Features response (the event's bits 14-1 shifted down by one).
enum Feature : quint16 {
    DataLengthExtension = 0x0001,
    Le2MPhy = 0x0002,
    StableModulationIndex = 0x0004,
    LeCodedPhy = 0x0008,
    ConstantToneExtensionFeature = 0x0010,
    AntennaSwitchingAod = 0x0020,
    AodTransmit1us = 0x0040,
    AodReceive1us = 0x0080,
    AoaReceive1us = 0x0100,
};

enum class EventKind { Status, PacketReport };

// ---- Frames ----------------------------------------------------------------------------------

// The word as it goes on the line (most significant byte first), and back; no value unless the
// frame is exactly two bytes.
QByteArray frame(quint16 word);
std::optional<quint16> word(const QByteArray &qbaFrame);

// Builders. Each returns an empty frame when a value is outside its field's range.
QByteArray setupFrame(Control control, quint8 parameter);
QByteArray resetFrame();
QByteArray upperLengthFrame(quint8 upperBits);
QByteArray phyFrame(Phy phy);
QByteArray modulationIndexFrame(bool stable);
QByteArray readFeaturesFrame();
QByteArray readMaximumFrame(Maximum maximum);
QByteArray receiverTestFrame(quint8 channel);
// lowLength is bits 5-0 of the length; the upper two go out before in upperLengthFrame().
QByteArray transmitterTestFrame(quint8 channel, quint8 lowLength, Payload payload);
QByteArray testEndFrame();

// A command's fields. For a setup command channel holds the control and length the parameter.
struct Command
{
    CommandType type = CommandType::Setup;
    quint8 channel = 0; // bits 13-8: channel, or control of LE_Test_Setup
    quint8 length = 0;  // bits 7-2: low length bits, or parameter of LE_Test_Setup
    quint8 payload = 0; // bits 1-0
};

Command decodeCommand(quint16 word);
quint16 encodeCommand(const Command &command);
// LE_Test_End is answered by a packet report; everything else by a status.
EventKind expectedEvent(quint16 word);

// What the setup commands so far have put in place on the device.
struct SetupState
{
    quint8 upperLengthBits = 0;
    Phy phy = Phy::Le1M;
    bool stableModulationIndex = false;
};

// The state after the command, when it is a setup the device accepts; no value for a setup with
// a control or parameter out of range, or one of the direction-finding and power controls
// (6 and up), which this codec does not model. Other commands leave the state as it was.
std::optional<SetupState> applySetup(const SetupState &state, quint16 word);
// The length a transmitter test sends given the upper bits in place.
int transmitLength(const SetupState &state, quint16 word);

// ---- Events ----------------------------------------------------------------------------------

struct Event
{
    EventKind kind = EventKind::Status;
    bool error = false;      // status bit 0
    quint16 response = 0;    // status bits 14-1
    quint16 packetCount = 0; // report bits 14-0
};

Event decodeEventWord(quint16 word);
// No value unless the frame is exactly two bytes.
std::optional<Event> decodeEvent(const QByteArray &qbaFrame);
// Response values above 14 bits are refused with an empty frame.
QByteArray statusFrame(bool error, quint16 response = 0);
// Counts past MaxPacketCount are sent as MaxPacketCount, as the device saturates.
QByteArray packetReportFrame(quint32 count);

enum class EventOutcome {
    Success,
    Missing,   // nothing came
    Truncated, // one byte only
    WrongKind, // a report where a status was due, or a status where a report was due
    Failed,    // a status with its error bit set
};

struct EventCheck
{
    EventOutcome outcome = EventOutcome::Missing;
    Event event;
    // The bytes after the first two: an event has no length of its own, so they are not read.
    int extraBytes = 0;
    // "ERROR: ..." in the HCI exchange's own words; empty on success.
    QString message;
};

// Checks the reply collected after one command against the event that command expects.
EventCheck checkEvent(const QByteArray &qbaCommand, const QByteArray &qbaReply);

// ---- Probe answers ---------------------------------------------------------------------------

struct Features
{
    quint16 bits = 0; // Feature bits as they came, unknown ones included
    bool has(Feature feature) const { return (bits & feature) != 0; }
};

Features featuresFromResponse(quint16 response);
// "data length extension, 2M PHY, stable modulation index, coded PHY"; "none" for no bits.
QString featuresText(const Features &features);
// Octets as they came; times in microseconds (the device reports them in 2 us units); the
// CTE length in 8 us units as it came.
quint32 maximumFromResponse(Maximum maximum, quint16 response);
// "maximum TX octets 251", "maximum RX time 17040 us".
QString maximumText(Maximum maximum, quint32 value);

// ---- Words -----------------------------------------------------------------------------------

// "PRBS9", "11110000", "10101010", and for 3 "11111111" on the Coded PHY, "vendor-specific"
// on the others.
QString payloadName(quint8 payload, Phy phy);
QString phyName(Phy phy);
// "LE_Transmitter_Test channel 19, length 37, payload 10101010"; the length includes the
// upper bits in state, the payload is named for the PHY in state.
QString describeCommand(quint16 word, const SetupState &state = SetupState());
// "LE_Test_Status success", "LE_Test_Status error", "LE_Packet_Report 1500 packets"; with the
// command it answers, a read's response is given in words ("... success: features 2M PHY").
QString describeEvent(quint16 word);
QString describeEvent(quint16 word, quint16 commandWord);

// ---- From an HCI test --------------------------------------------------------------------------

struct Translation
{
    QList<QByteArray> commands; // 2-wire frames in order; empty when refused
    QString refusal;            // "ERROR: ..." why not, when refused
    bool ok() const { return refusal.isEmpty(); }
};

// The 2-wire commands doing what one HCI command frame (as zt_hci builds it) does: HCI Reset,
// LE Receiver Test v1/v2/v3, LE Transmitter Test v1/v2/v4 and LE Test End. A test starts with a
// setup reset, then sets what differs from the reset state (upper length bits, PHY, modulation
// index) before the test command. Refused with a reason: the vendor power command, the BR/EDR
// block, payloads or PHYs only HCI expresses, a constant tone extension, a transmit power level,
// values out of range, malformed frames and any other command.
Translation translateHci(const QByteArray &qbaHciFrame);

} // namespace zt_two_wire

// Pairs the bytes of a stream into words, however the reads cut them.
class zt_two_wire_word_reader
{
public:
    void append(const QByteArray &qbaBytes);
    bool takeWord(quint16 *word);
    int pendingBytes() const { return m_pending.size(); }
    // Drops a lone first byte, as a device does when the second one is too long in coming.
    void clear() { m_pending.clear(); }

private:
    QByteArray m_pending;
};
