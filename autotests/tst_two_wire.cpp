/*
 * Checks the 16-bit command and event words of the LE two-wire test interface, in both directions,
 * and the translation of HCI test commands into them. Rows hold whole frames as hex, high byte
 * first, so builders, decoders and descriptions are compared with literal words instead of with
 * each other alone. A command word carries type, channel, length and payload. A setup word reuses
 * the channel bits for its control and the length bits for its parameter. SetupState is threaded
 * by value through applySetup, because the length and payload meaning of a transmitter word depend
 * on the setup words before it. The later tests feed HCI frames to translateHci and replay its
 * output on such a state.
 */
#include "zt_hci.h"
#include "zt_two_wire.h"

#include <QtTest>

using zt_two_wire::EventKind;
using zt_two_wire::EventOutcome;
using zt_two_wire::Maximum;
using zt_two_wire::Payload;
using zt_two_wire::Phy;

// QTest carries column values as meta-types, so the EventKind and EventOutcome columns need these
// declarations. The macro specialises a Qt template and therefore has to stand at global scope,
// ahead of the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(EventKind)
Q_DECLARE_METATYPE(EventOutcome)
Q_DECLARE_METATYPE(Maximum)

namespace {

// fromHex skips characters that are not hex digits, so a row may space its words apart: "0108 4000
// C000" gives six bytes, three command words.
QByteArray bytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// Frames as lists of hex words, so a failing row shows the whole sequence.
QStringList hexList(const QList<QByteArray> &frames)
{
    QStringList list;
    // Upper case matters here: the result is compared as text with literals such as "020C".
    for (const QByteArray &frame : frames)
        list << QString::fromLatin1(frame.toHex().toUpper());
    return list;
}

// Five arguments of the same type follow each other, so a swapped pair still compiles; the order
// is channel, length, payload, PHY, modulation index. The power field keeps its default, which is
// why the vendor power row sets up its own BleParameters.
zt_hci::BleParameters ble(quint8 channel, quint8 length, quint8 payload, quint8 phy, quint8 mod)
{
    zt_hci::BleParameters parameters;
    parameters.channel = channel;
    parameters.dataLength = length;
    parameters.payload = payload;
    parameters.phy = phy;
    parameters.modulationIndex = mod;
    return parameters;
}

// Builds an HCI command byte by byte, for opcodes and parameter blocks the tests spell out
// themselves. The opcode goes low byte first: 0x204F with seven parameter bytes becomes the packet
// type, 4F, 20, 07 and the seven bytes. The length byte is taken from the parameters, so a frame
// whose length byte disagrees with its content has to be written out as raw hex. One byte holds
// the length, so parameters must stay within 255 bytes.
QByteArray hciFrame(quint16 opcode, const QByteArray &qbaParameters)
{
    QByteArray frame;
    frame.append(char(zt_hci::CommandPacket));
    frame.append(char(opcode & 0xFF));
    frame.append(char(opcode >> 8));
    frame.append(char(qbaParameters.size()));
    return frame + qbaParameters;
}

} // namespace

// QTest runs the private slots in declaration order and calls the slot with the same name plus
// _data first to fill the rows. A renamed test must take its _data slot along, or QFETCH finds no
// columns. The last three tests have no rows and run once.
class tst_two_wire : public QObject
{
    Q_OBJECT

private slots:
    void frames_data();
    void frames();
    void commandFields_data();
    void commandFields();
    void setupState_data();
    void setupState();
    void events_data();
    void events();
    void eventFrames_data();
    void eventFrames();
    void checkEvent_data();
    void checkEvent();
    void probeAnswers_data();
    void probeAnswers();
    void describeCommand_data();
    void describeCommand();
    void describeEvent_data();
    void describeEvent();
    void translate_data();
    void translate();
    void refusals_data();
    void refusals();
    void translationsRunOnTheirOwnState();
    void wordReader();
    void refusalsTranslated();
};

// Calls each frame builder while the rows are made and sets its result beside the literal word. An
// empty expected frame means the builder has to refuse the argument; expectedEvent goes unread in
// those rows.
void tst_two_wire::frames_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("expectedEvent");

    // Kept as int because the column is int, which makes a mismatch print as a number.
    const int status = int(EventKind::Status);
    const int report = int(EventKind::PacketReport);
    QTest::newRow("reset") << zt_two_wire::resetFrame() << bytes("0000") << status;
    QTest::newRow("upper bits 0") << zt_two_wire::upperLengthFrame(0) << bytes("0100") << status;
    QTest::newRow("upper bits 3") << zt_two_wire::upperLengthFrame(3) << bytes("010C") << status;
    // Two upper length bits exist, so 3 is the largest value. Above, 3 sits in the parameter field
    // as 3 << 2 = 0x0C.
    QTest::newRow("upper bits 4") << zt_two_wire::upperLengthFrame(4) << QByteArray() << status;
    QTest::newRow("PHY 1M") << zt_two_wire::phyFrame(Phy::Le1M) << bytes("0204") << status;
    QTest::newRow("PHY 2M") << zt_two_wire::phyFrame(Phy::Le2M) << bytes("0208") << status;
    QTest::newRow("PHY coded S=8")
        << zt_two_wire::phyFrame(Phy::LeCodedS8) << bytes("020C") << status;
    QTest::newRow("PHY coded S=2")
        << zt_two_wire::phyFrame(Phy::LeCodedS2) << bytes("0210") << status;
    // The PHY parameter runs from 1 to 4. The casts build values outside the enumerators, to show
    // that the builder checks the range itself and does not rely on the type.
    QTest::newRow("PHY 0") << zt_two_wire::phyFrame(Phy(0)) << QByteArray() << status;
    QTest::newRow("PHY 5") << zt_two_wire::phyFrame(Phy(5)) << QByteArray() << status;
    QTest::newRow("modulation standard")
        << zt_two_wire::modulationIndexFrame(false) << bytes("0300") << status;
    QTest::newRow("modulation stable")
        << zt_two_wire::modulationIndexFrame(true) << bytes("0304") << status;
    QTest::newRow("read features") << zt_two_wire::readFeaturesFrame() << bytes("0400") << status;
    QTest::newRow("read max TX octets")
        << zt_two_wire::readMaximumFrame(Maximum::TxOctets) << bytes("0500") << status;
    QTest::newRow("read max TX time")
        << zt_two_wire::readMaximumFrame(Maximum::TxTime) << bytes("0504") << status;
    QTest::newRow("read max RX octets")
        << zt_two_wire::readMaximumFrame(Maximum::RxOctets) << bytes("0508") << status;
    QTest::newRow("read max RX time")
        << zt_two_wire::readMaximumFrame(Maximum::RxTime) << bytes("050C") << status;
    QTest::newRow("read max CTE length")
        << zt_two_wire::readMaximumFrame(Maximum::CteLength) << bytes("0510") << status;
    QTest::newRow("read max 5") << zt_two_wire::readMaximumFrame(Maximum(5)) << QByteArray()
                                << status;
    // Both six-bit fields at their limit: control 63 fills the low six bits of the high byte
    // (0x3F) and parameter 63 becomes 63 << 2 = 0xFC. Such a control is encoded although
    // applySetup may not know it.
    QTest::newRow("setup control 63 parameter 63")
        << zt_two_wire::setupFrame(zt_two_wire::Control(63), 63) << bytes("3FFC") << status;
    // Parameter 64 needs a seventh bit: 64 << 2 = 0x100 would spill into the control field and
    // change the command's meaning.
    QTest::newRow("setup parameter 64")
        << zt_two_wire::setupFrame(zt_two_wire::Control::Reset, 64) << QByteArray() << status;
    // Control 64 would spill further, into the type bits: 64 << 8 = 0x4000 is the word of a
    // receiver test on channel 0.
    QTest::newRow("setup control 64")
        << zt_two_wire::setupFrame(zt_two_wire::Control(64), 0) << QByteArray() << status;
    QTest::newRow("receiver channel 0")
        << zt_two_wire::receiverTestFrame(0) << bytes("4000") << status;
    QTest::newRow("receiver channel 39")
        << zt_two_wire::receiverTestFrame(39) << bytes("6700") << status;
    // 40 would fit the six channel bits, yet the builder refuses it, since the LE channels end at
    // 39. The decoder has no such limit, as the describeCommand rows show.
    QTest::newRow("receiver channel 40")
        << zt_two_wire::receiverTestFrame(40) << QByteArray() << status;
    QTest::newRow("transmitter channel 0 length 0 PRBS9")
        << zt_two_wire::transmitterTestFrame(0, 0, Payload::Prbs9) << bytes("8000") << status;
    QTest::newRow("transmitter channel 39 length 63 11111111")
        << zt_two_wire::transmitterTestFrame(39, 63, Payload::Pattern11111111) << bytes("A7FF")
        << status;
    // Worked through: type 2 gives 0x8000, channel 19 gives 0x1300, length 37 << 2 gives 0x94 and
    // payload code 2 fills the low bits, together 0x9396.
    QTest::newRow("transmitter channel 19 length 37 10101010")
        << zt_two_wire::transmitterTestFrame(19, 37, Payload::Pattern10101010) << bytes("9396")
        << status;
    QTest::newRow("transmitter 11110000")
        << zt_two_wire::transmitterTestFrame(1, 1, Payload::Pattern11110000) << bytes("8105")
        << status;
    QTest::newRow("transmitter channel 40")
        << zt_two_wire::transmitterTestFrame(40, 0, Payload::Prbs9) << QByteArray() << status;
    // The test word holds the low six bits of the length, 0 to 63. A longer length needs an
    // upperLengthFrame sent before it, so 64 is refused here instead of being cut to 0.
    QTest::newRow("transmitter length 64")
        << zt_two_wire::transmitterTestFrame(0, 64, Payload::Prbs9) << QByteArray() << status;
    // The payload field is two bits wide; code 4 would land on the lowest length bit.
    QTest::newRow("transmitter payload 4")
        << zt_two_wire::transmitterTestFrame(0, 0, Payload(4)) << QByteArray() << status;
    // The one row that expects a packet report; the rest of the commands are answered by a status.
    QTest::newRow("test end") << zt_two_wire::testEndFrame() << bytes("C000") << report;
}

// Takes each accepted frame through the whole circle: bytes to word, word back to bytes, word to
// fields and fields back to the word.
void tst_two_wire::frames()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, expected);
    QFETCH(int, expectedEvent);

    // Compared as hex text so that a failure prints readable words instead of raw bytes.
    QCOMPARE(frame.toHex().toUpper(), expected.toHex().toUpper());
    // A refused frame is empty and has no word to decode, so the checks below apply to accepted
    // frames alone.
    if (expected.isEmpty())
        return;
    const std::optional<quint16> value = zt_two_wire::word(frame);
    QVERIFY(value.has_value());
    QCOMPARE(zt_two_wire::frame(*value), frame);
    QCOMPARE(int(zt_two_wire::expectedEvent(*value)), expectedEvent);
    // The fields read back as they went in.
    QCOMPARE(zt_two_wire::encodeCommand(zt_two_wire::decodeCommand(*value)), *value);
}

// Sets the outermost bits of a field one at a time, so a shift or mask that is off by one shows up
// in the neighbouring field. Bits 15-14 are the type, 13-8 the channel, 7-2 the length and 1-0 the
// payload.
void tst_two_wire::commandFields_data()
{
    QTest::addColumn<quint16>("word");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("payload");

    QTest::newRow("all zero") << quint16(0x0000) << 0 << 0 << 0 << 0;
    // Decoding splits the word without judging it: channel 63 comes out as it stands, though
    // receiverTestFrame and transmitterTestFrame refuse channels above 39.
    QTest::newRow("all ones") << quint16(0xFFFF) << 3 << 63 << 63 << 3;
    QTest::newRow("type bits only") << quint16(0xC000) << 3 << 0 << 0 << 0;
    QTest::newRow("receiver type") << quint16(0x4000) << 1 << 0 << 0 << 0;
    QTest::newRow("transmitter type") << quint16(0x8000) << 2 << 0 << 0 << 0;
    // Bit 13 is the top of the six channel bits, hence 1 << 5 = 32; bit 8 below is the lowest and
    // gives 1.
    QTest::newRow("channel bit 13") << quint16(0x2000) << 0 << 32 << 0 << 0;
    QTest::newRow("channel bit 8") << quint16(0x0100) << 0 << 1 << 0 << 0;
    // Bit 7 is the top of the length field and again counts 32, not 128, because the field starts
    // at bit 2.
    QTest::newRow("length bit 7") << quint16(0x0080) << 0 << 0 << 32 << 0;
    QTest::newRow("length bit 2") << quint16(0x0004) << 0 << 0 << 1 << 0;
    QTest::newRow("payload bit 1") << quint16(0x0002) << 0 << 0 << 0 << 2;
    QTest::newRow("payload bit 0") << quint16(0x0001) << 0 << 0 << 0 << 1;
}

void tst_two_wire::commandFields()
{
    QFETCH(quint16, word);
    QFETCH(int, type);
    QFETCH(int, channel);
    QFETCH(int, length);
    QFETCH(int, payload);

    const zt_two_wire::Command command = zt_two_wire::decodeCommand(word);
    QCOMPARE(int(command.type), type);
    QCOMPARE(int(command.channel), channel);
    QCOMPARE(int(command.length), length);
    QCOMPARE(int(command.payload), payload);
    // The reverse direction has to restore the word bit for bit, even for field values that no
    // builder would accept.
    QCOMPARE(zt_two_wire::encodeCommand(command), word);
}

// Each row is a run of two-byte commands with the state expected after the last of them. In the
// length column the upper bits weigh 64 each: 3 gives 3 * 64 + 63 = 255. Rows with a refused
// command expect the default state: PHY 1, no upper bits, standard modulation index.
void tst_two_wire::setupState_data()
{
    QTest::addColumn<QByteArray>("commands");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("upperBits");
    QTest::addColumn<int>("phy");
    QTest::addColumn<bool>("stable");
    QTest::addColumn<int>("length"); // of a transmitter test with low bits 63 after them

    QTest::newRow("nothing") << QByteArray() << true << 0 << 1 << false << 63;
    QTest::newRow("upper bits 1") << bytes("0104") << true << 1 << 1 << false << 127;
    QTest::newRow("upper bits 3") << bytes("010C") << true << 3 << 1 << false << 255;
    QTest::newRow("upper bits 4") << bytes("0110") << false << 0 << 1 << false << 63;
    QTest::newRow("PHY 2M then stable") << bytes("02080304") << true << 0 << 2 << true << 63;
    QTest::newRow("PHY coded S=2") << bytes("0210") << true << 0 << 4 << false << 63;
    QTest::newRow("PHY 0") << bytes("0200") << false << 0 << 1 << false << 63;
    QTest::newRow("PHY 5") << bytes("0214") << false << 0 << 1 << false << 63;
    QTest::newRow("modulation 2") << bytes("0308") << false << 0 << 1 << false << 63;
    // Three settings are moved off their defaults first (upper bits 3, PHY 3, stable index), so
    // that the closing 0000 has something to clear in each field.
    QTest::newRow("reset clears all") << bytes("010C020C03040000") << true << 0 << 1 << false << 63;
    // A reset counts only with parameter 0; 0x0004 carries parameter 1 and is refused.
    QTest::newRow("reset with parameter") << bytes("0004") << false << 0 << 1 << false << 63;
    // Splits into 0108 and 0400. The query is accepted but leaves the upper bits at 2, so the
    // length is 2 * 64 + 63 = 191.
    QTest::newRow("read features keeps state")
        << bytes("010804 00") << true << 2 << 1 << false << 191;
    QTest::newRow("read features parameter 1") << bytes("0404") << false << 0 << 1 << false << 63;
    QTest::newRow("read maximum CTE") << bytes("0510") << true << 0 << 1 << false << 63;
    // The readable maximums are numbered 0 to 4; 0x14 >> 2 = 5 is one past the end.
    QTest::newRow("read maximum 5") << bytes("0514") << false << 0 << 1 << false << 63;
    // Controls 6 and 9 are refused and not silently skipped, so a caller can tell that the
    // returned state would not cover them.
    QTest::newRow("CTE control not modelled") << bytes("0600") << false << 0 << 1 << false << 63;
    QTest::newRow("transmit power not modelled") << bytes("0900") << false << 0 << 1 << false << 63;
    // A receiver test and a test end may pass through applySetup too. They are accepted and change
    // nothing, which lets callers feed it a whole command sequence without sorting out the setup
    // words.
    QTest::newRow("test commands keep state")
        << bytes("0108 4000 C000") << true << 2 << 1 << false << 191;
}

void tst_two_wire::setupState()
{
    QFETCH(QByteArray, commands);
    QFETCH(bool, accepted);
    QFETCH(int, upperBits);
    QFETCH(int, phy);
    QFETCH(bool, stable);
    QFETCH(int, length);

    zt_two_wire::SetupState state;
    bool allAccepted = true;
    // Steps one word at a time; the condition keeps mid from handing over a lone last byte, so
    // word has a value to dereference.
    for (int i = 0; i + 1 < commands.size(); i += 2) {
        const std::optional<zt_two_wire::SetupState> next
            = zt_two_wire::applySetup(state, *zt_two_wire::word(commands.mid(i, 2)));
        // A refused command yields no state. The loop goes on with the old one, which is how the
        // test shows that a refusal leaves no partial change behind.
        if (!next) {
            allAccepted = false;
            continue;
        }
        state = *next;
    }
    QCOMPARE(allAccepted, accepted);
    QCOMPARE(int(state.upperLengthBits), upperBits);
    QCOMPARE(int(state.phy), phy);
    QCOMPARE(state.stableModulationIndex, stable);
    // The low length bits are all set, so the state's upper bits are the only thing that varies in
    // the result. The channel has no influence on it.
    const quint16 transmit
        = *zt_two_wire::word(zt_two_wire::transmitterTestFrame(5, 63, Payload::Prbs9));
    QCOMPARE(zt_two_wire::transmitLength(state, transmit), length);
}

// Bit 15 tells the two events apart. In a status, bit 0 is the error flag and bits 14-1 are the
// response; in a packet report the remaining 15 bits are the count. For rows marked invalid, the
// columns after that flag are placeholders that go unread.
void tst_two_wire::events_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<EventKind>("kind");
    QTest::addColumn<bool>("error");
    QTest::addColumn<int>("response");
    QTest::addColumn<int>("count");

    QTest::newRow("status success")
        << bytes("0000") << true << EventKind::Status << false << 0 << 0;
    QTest::newRow("status error") << bytes("0001") << true << EventKind::Status << true << 0 << 0;
    QTest::newRow("status response bit 1")
        << bytes("0002") << true << EventKind::Status << false << 1 << 0;
    // The response is shifted down past the error bit: 0x7FFE >> 1 = 0x3FFF, the largest 14-bit
    // value.
    QTest::newRow("status all response bits")
        << bytes("7FFE") << true << EventKind::Status << false << 0x3FFF << 0;
    QTest::newRow("status all bits")
        << bytes("7FFF") << true << EventKind::Status << true << 0x3FFF << 0;
    QTest::newRow("report zero") << bytes("8000") << true << EventKind::PacketReport << false << 0
                                 << 0;
    QTest::newRow("report one") << bytes("8001") << true << EventKind::PacketReport << false << 0
                                << 1;
    // Clearing bit 15 of 0x85DC leaves 0x05DC, which is 1500.
    QTest::newRow("report 1500") << bytes("85DC") << true << EventKind::PacketReport << false << 0
                                 << 1500;
    QTest::newRow("report saturated")
        << bytes("FFFF") << true << EventKind::PacketReport << false << 0 << 32767;
    // A report's bit 0 is part of its count, not a status.
    QTest::newRow("report odd count")
        << bytes("8101") << true << EventKind::PacketReport << false << 0 << 257;
    QTest::newRow("empty") << QByteArray() << false << EventKind::Status << false << 0 << 0;
    QTest::newRow("one byte") << bytes("80") << false << EventKind::Status << false << 0 << 0;
    // A frame has to be exactly two bytes here. The tolerance for trailing bytes belongs to
    // checkEvent, which counts them as extra.
    QTest::newRow("three bytes") << bytes("800000") << false << EventKind::Status << false << 0
                                 << 0;
}

void tst_two_wire::events()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, valid);
    QFETCH(EventKind, kind);
    QFETCH(bool, error);
    QFETCH(int, response);
    QFETCH(int, count);

    const std::optional<zt_two_wire::Event> event = zt_two_wire::decodeEvent(frame);
    QCOMPARE(event.has_value(), valid);
    // Without a decoded event the optional is empty and must not be dereferenced.
    if (!valid)
        return;
    QCOMPARE(event->kind, kind);
    QCOMPARE(event->error, error);
    QCOMPARE(int(event->response), response);
    QCOMPARE(int(event->packetCount), count);
}

// The device side of the exchange: builds events and compares them with literal words, including
// the limits of both value fields.
void tst_two_wire::eventFrames_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("success") << zt_two_wire::statusFrame(false) << bytes("0000");
    QTest::newRow("error") << zt_two_wire::statusFrame(true) << bytes("0001");
    // Response 0x000A is moved up one bit to make room for the error flag, giving 0x0014.
    QTest::newRow("features 2M and coded")
        << zt_two_wire::statusFrame(false, 0x000A) << bytes("0014");
    QTest::newRow("largest response") << zt_two_wire::statusFrame(false, 0x3FFF) << bytes("7FFE");
    // 0x4000 << 1 would set bit 15 and turn the status into a packet report, so a response over 14
    // bits gives an empty frame.
    QTest::newRow("response too wide") << zt_two_wire::statusFrame(false, 0x4000) << QByteArray();
    QTest::newRow("report 0") << zt_two_wire::packetReportFrame(0) << bytes("8000");
    QTest::newRow("report 32766") << zt_two_wire::packetReportFrame(32766) << bytes("FFFE");
    QTest::newRow("report 32767") << zt_two_wire::packetReportFrame(32767) << bytes("FFFF");
    // Counts stop at 32767. Cut to 15 bits instead, 32768 would read as 0 packets, the opposite of
    // what was received.
    QTest::newRow("report 32768 saturates")
        << zt_two_wire::packetReportFrame(32768) << bytes("FFFF");
    QTest::newRow("report 65535 saturates")
        << zt_two_wire::packetReportFrame(65535) << bytes("FFFF");
    // The largest 32-bit count shows that the limit is applied before the value is narrowed to the
    // 16-bit word.
    QTest::newRow("report huge saturates")
        << zt_two_wire::packetReportFrame(0xFFFFFFFFu) << bytes("FFFF");
}

void tst_two_wire::eventFrames()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, expected);
    QCOMPARE(frame.toHex().toUpper(), expected.toHex().toUpper());
}

// The command decides which event is due, so the same reply can be right in one row and wrong in
// another: 8000 answers a test end but not a transmitter test. A success carries no message; the
// failures reuse the texts of zt_hci.
void tst_two_wire::checkEvent_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<EventOutcome>("outcome");
    QTest::addColumn<int>("extra");
    QTest::addColumn<QString>("message");

    const QByteArray tx = zt_two_wire::transmitterTestFrame(0, 37, Payload::Prbs9);
    const QByteArray end = zt_two_wire::testEndFrame();
    QTest::newRow("status for a test")
        << tx << bytes("0000") << EventOutcome::Success << 0 << QString();
    QTest::newRow("report for test end")
        << end << bytes("8010") << EventOutcome::Success << 0 << QString();
    // No bytes at all is reported as a timeout, while a single byte is reported as a cut-off
    // reply. The two outcomes stay apart because their messages differ.
    QTest::newRow("nothing") << tx << QByteArray() << EventOutcome::Missing << 0
                             << zt_hci::responseTimeoutMessage();
    QTest::newRow("one byte") << end << bytes("80") << EventOutcome::Truncated << 0
                              << zt_hci::missingMessage();
    QTest::newRow("report where status due")
        << tx << bytes("8000") << EventOutcome::WrongKind << 0 << zt_hci::headerErrorMessage();
    QTest::newRow("status where report due")
        << end << bytes("0000") << EventOutcome::WrongKind << 0 << zt_hci::headerErrorMessage();
    // The error bit is looked at once the event is known to be of the due kind, hence Failed here
    // and WrongKind for the same 0001 after a test end.
    QTest::newRow("error status") << tx << bytes("0001") << EventOutcome::Failed << 0
                                  << zt_hci::testFailedMessage(1);
    // A device that says error to LE_Test_End still answers with a status: the wrong kind.
    QTest::newRow("error status for test end")
        << end << bytes("0001") << EventOutcome::WrongKind << 0 << zt_hci::headerErrorMessage();
    // The first two bytes are judged by themselves and the third is merely counted, so surplus
    // bytes do not spoil a good answer.
    QTest::newRow("bytes after the event")
        << tx << bytes("0000FF") << EventOutcome::Success << 1 << QString();
}

void tst_two_wire::checkEvent()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    QFETCH(EventOutcome, outcome);
    QFETCH(int, extra);
    QFETCH(QString, message);

    const zt_two_wire::EventCheck check = zt_two_wire::checkEvent(command, reply);
    QCOMPARE(check.outcome, outcome);
    QCOMPARE(check.extraBytes, extra);
    QCOMPARE(check.message, message);
}

// Feature bits arrive in the response field, one place higher in the event word than in the
// feature mask: 0x0004 >> 1 = 0x0002 stands for the 2M PHY.
void tst_two_wire::probeAnswers_data()
{
    QTest::addColumn<QByteArray>("event");
    QTest::addColumn<QString>("features");

    QTest::newRow("none") << bytes("0000") << QStringLiteral("none");
    QTest::newRow("data length extension")
        << bytes("0002") << QStringLiteral("data length extension");
    QTest::newRow("2M PHY") << bytes("0004") << QStringLiteral("2M PHY");
    QTest::newRow("stable modulation index")
        << bytes("0008") << QStringLiteral("stable modulation index");
    QTest::newRow("coded PHY") << bytes("0010") << QStringLiteral("coded PHY");
    QTest::newRow("constant tone extension")
        << bytes("0020") << QStringLiteral("constant tone extension");
    // 0x001E >> 1 = 0x000F sets the four lowest features; the text lists them from the lowest bit
    // up.
    QTest::newRow("a 5.0 device") << bytes("001E")
                                  << QStringLiteral("data length extension, 2M PHY, stable "
                                                    "modulation index, coded PHY");
    // A bit without a name is printed as a mask and not dropped. It shows as 0x2000 because the
    // text uses the shifted response, not the event word 0x4000.
    QTest::newRow("unknown bit") << bytes("4000") << QStringLiteral("unknown bits 0x2000");
}

void tst_two_wire::probeAnswers()
{
    QFETCH(QByteArray, event);
    QFETCH(QString, features);

    // Dereferenced without a check, so each row's event has to be exactly two bytes.
    const zt_two_wire::Event decoded = *zt_two_wire::decodeEvent(event);
    const zt_two_wire::Features bits = zt_two_wire::featuresFromResponse(decoded.response);
    QCOMPARE(zt_two_wire::featuresText(bits), features);
    // The expected flag is read off the expected text, which spares a column per feature. It holds
    // as long as no other feature's name contains the searched words.
    QCOMPARE(bits.has(zt_two_wire::Le2MPhy), features.contains(QLatin1String("2M PHY")));
    QCOMPARE(bits.has(zt_two_wire::LeCodedPhy), features.contains(QLatin1String("coded PHY")));
    QCOMPARE(bits.has(zt_two_wire::DataLengthExtension),
             features.contains(QLatin1String("data length")));

    // The maximum values, octets as they came and times in 2 us units.
    QCOMPARE(zt_two_wire::maximumFromResponse(Maximum::TxOctets, 251), 251u);
    QCOMPARE(zt_two_wire::maximumFromResponse(Maximum::RxOctets, 27), 27u);
    // 17040 us would not fit the 14-bit response, which ends at 16383; in units of 2 us it travels
    // as 8520 and is doubled here.
    QCOMPARE(zt_two_wire::maximumFromResponse(Maximum::TxTime, 8520), 17040u);
    QCOMPARE(zt_two_wire::maximumFromResponse(Maximum::RxTime, 164), 328u);
    // The constant tone extension length is handed through unscaled, like the octet counts and
    // unlike the two times.
    QCOMPARE(zt_two_wire::maximumFromResponse(Maximum::CteLength, 20), 20u);
}

// The setup column is applied before the command is described, since the same word reads
// differently after different setups. Words the builders refuse are given as raw hex, because a
// log has to describe what was on the wire, valid or not.
void tst_two_wire::describeCommand_data()
{
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("text");

    const QByteArray none;
    QTest::newRow("transmitter") << none
                                 << zt_two_wire::transmitterTestFrame(19, 37,
                                                                      Payload::Pattern10101010)
                                 << QStringLiteral("LE_Transmitter_Test channel 19, length 37, "
                                                   "payload 10101010");
    // The word itself says length 63. The earlier 010C supplies upper bits 3, so the text gives 3
    // * 64 + 63 = 255.
    QTest::newRow("transmitter with upper bits")
        << bytes("010C") << zt_two_wire::transmitterTestFrame(39, 63, Payload::Prbs9)
        << QStringLiteral("LE_Transmitter_Test channel 39, length 255, payload PRBS9");
    // Payload code 3 means 11111111 on the Coded PHY, which 020C selects. The next row sends the
    // identical word on the default 1M PHY, where the code is vendor-specific.
    QTest::newRow("11111111 on coded")
        << bytes("020C") << zt_two_wire::transmitterTestFrame(0, 0, Payload::Pattern11111111)
        << QStringLiteral("LE_Transmitter_Test channel 0, length 0, payload 11111111");
    QTest::newRow("payload 3 on 1M")
        << none << zt_two_wire::transmitterTestFrame(0, 0, Payload::Pattern11111111)
        << QStringLiteral("LE_Transmitter_Test channel 0, length 0, payload vendor-specific");
    // 0xBF is type 2 (0x80) plus channel 63 (0x3F). The out-of-range channel is shown with a note,
    // and the rest of the word is still described.
    QTest::newRow("transmitter channel 63") << none << bytes("BF00")
                                            << QStringLiteral("LE_Transmitter_Test channel 63 "
                                                              "(out of range), length 0, payload "
                                                              "PRBS9");
    QTest::newRow("receiver") << none << zt_two_wire::receiverTestFrame(0)
                              << QStringLiteral("LE_Receiver_Test channel 0");
    QTest::newRow("receiver channel 40") << none << bytes("6800")
                                         << QStringLiteral("LE_Receiver_Test channel 40 (out of "
                                                           "range)");
    QTest::newRow("test end") << none << zt_two_wire::testEndFrame()
                              << QStringLiteral("LE_Test_End");
    // A test end uses the two type bits and nothing else; whatever else is set is reported as
    // reserved bits, not ignored.
    QTest::newRow("test end reserved bits") << none << bytes("C001")
                                            << QStringLiteral("LE_Test_End (reserved bits "
                                                              "0x0001)");
    QTest::newRow("reset") << none << zt_two_wire::resetFrame()
                           << QStringLiteral("LE_Test_Setup reset");
    QTest::newRow("upper bits") << none << zt_two_wire::upperLengthFrame(2)
                                << QStringLiteral("LE_Test_Setup upper length bits 2");
    // 0x14 >> 2 = 5: the parameter is printed after the shift, as the number a user would have
    // chosen.
    QTest::newRow("upper bits 5") << none << bytes("0114")
                                  << QStringLiteral("LE_Test_Setup upper length bits 5 (out of "
                                                    "range)");
    QTest::newRow("PHY 2M") << none << zt_two_wire::phyFrame(Phy::Le2M)
                            << QStringLiteral("LE_Test_Setup PHY LE 2M");
    QTest::newRow("PHY S=2") << none << zt_two_wire::phyFrame(Phy::LeCodedS2)
                             << QStringLiteral("LE_Test_Setup PHY LE Coded S=2");
    QTest::newRow("PHY 0") << none << bytes("0200")
                           << QStringLiteral("LE_Test_Setup PHY 0 (out of range)");
    QTest::newRow("stable") << none << zt_two_wire::modulationIndexFrame(true)
                            << QStringLiteral("LE_Test_Setup modulation index stable");
    QTest::newRow("read features") << none << zt_two_wire::readFeaturesFrame()
                                   << QStringLiteral("LE_Test_Setup read supported features");
    QTest::newRow("read max RX time") << none << zt_two_wire::readMaximumFrame(Maximum::RxTime)
                                      << QStringLiteral("LE_Test_Setup read maximum RX time");
    // applySetup refuses this control, yet it has a name to print. The parameter is 0x50 >> 2 =
    // 0x14.
    QTest::newRow("CTE control") << none << bytes("0650")
                                 << QStringLiteral("LE_Test_Setup constant tone extension, "
                                                   "parameter 0x14");
    QTest::newRow("unknown control") << none << bytes("3F00")
                                     << QStringLiteral("LE_Test_Setup control 0x3F, parameter "
                                                       "0x00");
    // In a setup word the two payload bits have no use, so 3 in that place is flagged while the
    // reset is still named.
    QTest::newRow("setup reserved bits") << none << bytes("0003")
                                         << QStringLiteral("LE_Test_Setup reset (reserved bits "
                                                           "3)");
}

void tst_two_wire::describeCommand()
{
    QFETCH(QByteArray, setup);
    QFETCH(QByteArray, command);
    QFETCH(QString, text);

    zt_two_wire::SetupState state;
    // Both optionals are dereferenced unchecked, so the setup column may hold only whole words
    // that applySetup accepts.
    for (int i = 0; i + 1 < setup.size(); i += 2)
        state = *zt_two_wire::applySetup(state, *zt_two_wire::word(setup.mid(i, 2)));
    QCOMPARE(zt_two_wire::describeCommand(*zt_two_wire::word(command), state), text);
}

// plain is the text for the event word alone, answering the text when the command is known too.
// Only the command tells what a response value means and which kind of event was due.
void tst_two_wire::describeEvent_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("event");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("answering");

    const QByteArray rx = zt_two_wire::receiverTestFrame(3);
    QTest::newRow("success") << rx << bytes("0000") << QStringLiteral("LE_Test_Status success")
                             << QStringLiteral("LE_Test_Status success");
    QTest::newRow("error") << rx << bytes("0001") << QStringLiteral("LE_Test_Status error")
                           << QStringLiteral("LE_Test_Status error");
    QTest::newRow("report") << zt_two_wire::testEndFrame() << bytes("85DC")
                            << QStringLiteral("LE_Packet_Report 1500 packets")
                            << QStringLiteral("LE_Packet_Report 1500 packets");
    QTest::newRow("report where status due")
        << rx << bytes("8000") << QStringLiteral("LE_Packet_Report 0 packets")
        << QStringLiteral("LE_Packet_Report 0 packets, where LE_Test_Status was due");
    QTest::newRow("status where report due")
        << zt_two_wire::testEndFrame() << bytes("0000") << QStringLiteral("LE_Test_Status success")
        << QStringLiteral("LE_Test_Status success, where LE_Packet_Report was due");
    // 0x0006 >> 1 = 0x0003, the data length extension and 2M PHY bits. Without the command the
    // number is all that can be said.
    QTest::newRow("features") << zt_two_wire::readFeaturesFrame() << bytes("0006")
                              << QStringLiteral("LE_Test_Status success, response 0x0003")
                              << QStringLiteral("LE_Test_Status success: features data length "
                                                "extension, 2M PHY");
    // Response 8520 is 0x2148 in the plain text and 8520 * 2 = 17040 us once the command shows
    // that a time was read.
    QTest::newRow("maximum TX time")
        << zt_two_wire::readMaximumFrame(Maximum::TxTime) << zt_two_wire::statusFrame(false, 8520)
        << QStringLiteral("LE_Test_Status success, response 0x2148")
        << QStringLiteral("LE_Test_Status success: maximum TX time "
                          "17040 us");
    QTest::newRow("maximum RX octets")
        << zt_two_wire::readMaximumFrame(Maximum::RxOctets) << zt_two_wire::statusFrame(false, 251)
        << QStringLiteral("LE_Test_Status success, response "
                          "0x00FB")
        << QStringLiteral("LE_Test_Status success: maximum RX "
                          "octets 251");
    // With the error bit set the response is not interpreted, so the text does not claim "features
    // none" for a device that refused the read.
    QTest::newRow("read refused") << zt_two_wire::readFeaturesFrame() << bytes("0001")
                                  << QStringLiteral("LE_Test_Status error")
                                  << QStringLiteral("LE_Test_Status error");
}

void tst_two_wire::describeEvent()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, event);
    QFETCH(QString, plain);
    QFETCH(QString, answering);

    const quint16 eventWord = *zt_two_wire::word(event);
    QCOMPARE(zt_two_wire::describeEvent(eventWord), plain);
    QCOMPARE(zt_two_wire::describeEvent(eventWord, *zt_two_wire::word(command)), answering);
}

// Each HCI test becomes a reset, the setup words that differ from the defaults, and then the test
// word. The setups come in the order upper length bits, PHY, modulation index; the comparison is
// exact, so a needless or reordered word fails a row.
void tst_two_wire::translate_data()
{
    using zt_hci::BleCommand;
    QTest::addColumn<QByteArray>("hci");
    QTest::addColumn<QStringList>("commands");

    auto frame = [](BleCommand command, const zt_hci::BleParameters &parameters) {
        return zt_hci::bleFrame(command, parameters);
    };
    const zt_hci::BleParameters none;
    QTest::newRow("reset") << frame(BleCommand::LeReset, none) << QStringList{"0000"};
    // A test end is sent alone, with no reset in front of it.
    QTest::newRow("test end") << frame(BleCommand::TestEnd, none) << QStringList{"C000"};

    QTest::newRow("rx v1 channel 0")
        << frame(BleCommand::RxTest, ble(0, 0, 0, 1, 0)) << QStringList{"0000", "4000"};
    QTest::newRow("rx v1 channel 39")
        << frame(BleCommand::RxTest, ble(39, 0, 0, 1, 0)) << QStringList{"0000", "6700"};
    QTest::newRow("rx v2 1M standard")
        << frame(BleCommand::EnRxTest, ble(10, 0, 0, 1, 0)) << QStringList{"0000", "4A00"};
    QTest::newRow("rx v2 2M") << frame(BleCommand::EnRxTest, ble(10, 0, 0, 2, 0))
                              << QStringList{"0000", "0208", "4A00"};
    // Both settings leave their defaults, so both words appear. PHY 3 becomes 020C, and the stable
    // index 0304.
    QTest::newRow("rx v2 coded stable") << frame(BleCommand::EnRxTest, ble(39, 0, 0, 3, 1))
                                        << QStringList{"0000", "020C", "0304", "6700"};
    QTest::newRow("rx v2 1M stable")
        << frame(BleCommand::EnRxTest, ble(0, 0, 0, 1, 1)) << QStringList{"0000", "0304", "4000"};
    // Parameter order: channel 5, PHY 2, modulation index 0, CTE length 0, CTE type, slot
    // durations, switching pattern length. With CTE length 0 there is nothing that the two-wire
    // words would lose.
    QTest::newRow("rx v3 without CTE")
        << hciFrame(0x204F, bytes("05020000000000")) << QStringList{"0000", "0208", "4500"};
    // The pattern length is 2 and two antenna IDs follow, so the frame is well formed. The IDs
    // have no effect without a CTE and do not lead to a refusal.
    QTest::newRow("rx v3 antenna IDs ignored without CTE")
        << hciFrame(0x204F, bytes("050101000000020001")) << QStringList{"0000", "0304", "4500"};

    QTest::newRow("tx v1 length 0")
        << frame(BleCommand::TxTest, ble(0, 0, 0, 1, 0)) << QStringList{"0000", "8000"};
    QTest::newRow("tx v1 length 37 10101010")
        << frame(BleCommand::TxTest, ble(19, 37, 2, 1, 0)) << QStringList{"0000", "9396"};
    QTest::newRow("tx v1 length 63")
        << frame(BleCommand::TxTest, ble(39, 63, 1, 1, 0)) << QStringList{"0000", "A7FD"};
    // The first length past six bits: 64 = 1 * 64 + 0, so 0104 carries the upper part and the test
    // word has length 0.
    QTest::newRow("tx v1 length 64")
        << frame(BleCommand::TxTest, ble(0, 64, 0, 1, 0)) << QStringList{"0000", "0104", "8000"};
    QTest::newRow("tx v1 length 128")
        << frame(BleCommand::TxTest, ble(0, 128, 0, 1, 0)) << QStringList{"0000", "0108", "8000"};
    QTest::newRow("tx v1 length 255")
        << frame(BleCommand::TxTest, ble(0, 255, 0, 1, 0)) << QStringList{"0000", "010C", "80FC"};
    QTest::newRow("tx v2 1M") << frame(BleCommand::EnTxTest, ble(1, 37, 0, 1, 0))
                              << QStringList{"0000", "8194"};
    // 251 = 3 * 64 + 59, giving 010C; 59 << 2 = 0xEC goes in the test word behind channel 5
    // (0x85).
    QTest::newRow("tx v2 2M length 251") << frame(BleCommand::EnTxTest, ble(5, 251, 0, 2, 0))
                                         << QStringList{"0000", "010C", "0208", "85EC"};
    // Payload codes are mapped, not copied: HCI numbers 11111111 as 4, while the wire has code 3
    // for it. The low byte is 10 << 2 | 3 = 0x2B.
    QTest::newRow("tx v2 coded S=8 11111111")
        << frame(BleCommand::EnTxTest, ble(20, 10, 4, 3, 0)) << QStringList{"0000", "020C", "942B"};
    QTest::newRow("tx v2 coded S=2 11110000")
        << frame(BleCommand::EnTxTest, ble(20, 10, 1, 4, 0)) << QStringList{"0000", "0210", "9429"};
    // The last byte, 7F, asks for maximum power. That request is let through without a word of its
    // own, while the refusals below show a definite level being turned down.
    QTest::newRow("tx v4 without CTE at maximum power")
        << hciFrame(0x207B, bytes("0A2502020000007F")) << QStringList{"0000", "0208", "8A96"};
}

void tst_two_wire::translate()
{
    QFETCH(QByteArray, hci);
    QFETCH(QStringList, commands);

    const zt_two_wire::Translation translation = zt_two_wire::translateHci(hci);
    // Compared before ok() so that an unexpected refusal prints its text and not just a failed
    // condition.
    QCOMPARE(translation.refusal, QString());
    QVERIFY(translation.ok());
    QCOMPARE(hexList(translation.commands), commands);
    // Only the last command of a test is the test; all but LE_Test_End expect a status.
    for (const QByteArray &command : translation.commands) {
        QCOMPARE(command.size(), zt_two_wire::FrameLength);
        const quint16 value = *zt_two_wire::word(command);
        // Ties the kind of reply to the frame in both directions: a packet report is due exactly
        // when the command is the test end frame.
        QCOMPARE(zt_two_wire::expectedEvent(value) == EventKind::PacketReport,
                 command == zt_two_wire::testEndFrame());
    }
}

// HCI requests that the two-wire words cannot carry, or that are broken. The reason column pins
// the cause, so a frame refused for some unrelated fault does not pass its row.
void tst_two_wire::refusals_data()
{
    using zt_hci::BleCommand;
    QTest::addColumn<QByteArray>("hci");
    QTest::addColumn<QString>("reason"); // a part of the refusal that names the cause

    auto frame = [](BleCommand command, const zt_hci::BleParameters &parameters) {
        return zt_hci::bleFrame(command, parameters);
    };
    // Sets the power alone and keeps the other fields at their defaults; the refusal rests on the
    // kind of command, which has no counterpart on the wire.
    zt_hci::BleParameters power;
    power.power = 5;
    QTest::newRow("vendor power") << frame(BleCommand::PowerTest, power)
                                  << QStringLiteral("vendor transmit power");
    QTest::newRow("BR/EDR block") << zt_hci::edrFrame(zt_hci::EdrParameters())
                                  << QStringLiteral("BR/EDR");
    QTest::newRow("tx channel 40")
        << frame(BleCommand::TxTest, ble(40, 0, 0, 1, 0)) << QStringLiteral("Channel 40");
    QTest::newRow("rx channel 40")
        << frame(BleCommand::RxTest, ble(40, 0, 0, 1, 0)) << QStringLiteral("Channel 40");
    QTest::newRow("rx v2 channel 255")
        << frame(BleCommand::EnRxTest, ble(255, 0, 0, 1, 0)) << QStringLiteral("Channel 255");
    // The wire has two payload bits and no code for PRBS15, nor for the next three patterns. Their
    // rows use PHYs 2, 3 and 4, all valid for a transmitter, so the pattern remains the one cause
    // of refusal.
    QTest::newRow("PRBS15") << frame(BleCommand::TxTest, ble(0, 37, 3, 1, 0))
                            << QStringLiteral("PRBS15");
    QTest::newRow("00000000") << frame(BleCommand::EnTxTest, ble(0, 37, 5, 2, 0))
                              << QStringLiteral("00000000");
    QTest::newRow("00001111") << frame(BleCommand::EnTxTest, ble(0, 37, 6, 3, 0))
                              << QStringLiteral("00001111");
    QTest::newRow("01010101") << frame(BleCommand::EnTxTest, ble(0, 37, 7, 4, 0))
                              << QStringLiteral("01010101");
    // Wire code 3 is 11111111 on the Coded PHY alone. Sent on 1M or 2M it would select a
    // vendor-specific payload, so the translation stops instead.
    QTest::newRow("11111111 on 1M")
        << frame(BleCommand::TxTest, ble(0, 37, 4, 1, 0)) << QStringLiteral("Coded PHY only");
    QTest::newRow("11111111 on 2M")
        << frame(BleCommand::EnTxTest, ble(0, 37, 4, 2, 0)) << QStringLiteral("Coded PHY only");
    QTest::newRow("single carrier")
        << frame(BleCommand::EnTxTest, ble(0, 0, 0xF0, 1, 0)) << QStringLiteral("vendor code");
    QTest::newRow("payload 8") << frame(BleCommand::EnTxTest, ble(0, 0, 8, 1, 0))
                               << QStringLiteral("0x08");
    QTest::newRow("tx PHY 0") << frame(BleCommand::EnTxTest, ble(0, 0, 0, 0, 0))
                              << QStringLiteral("PHY 0");
    QTest::newRow("tx PHY 5") << frame(BleCommand::EnTxTest, ble(0, 0, 0, 5, 0))
                              << QStringLiteral("PHY 5");
    // PHY 4 is valid for a transmitter, where it picks S=2, but not for a receiver, whose values
    // end at 3.
    QTest::newRow("rx PHY 4") << frame(BleCommand::EnRxTest, ble(0, 0, 0, 4, 0))
                              << QStringLiteral("PHY 4");
    QTest::newRow("rx PHY 0") << frame(BleCommand::EnRxTest, ble(0, 0, 0, 0, 0))
                              << QStringLiteral("PHY 0");
    QTest::newRow("modulation index 2")
        << frame(BleCommand::EnRxTest, ble(0, 0, 0, 1, 2)) << QStringLiteral("Modulation index 2");
    // The fourth parameter byte, 0x14, is the expected CTE length. Being nonzero it asks for a
    // tone extension, which applySetup does not model either.
    QTest::newRow("rx v3 with CTE")
        << hciFrame(0x204F, bytes("05010014000000")) << QStringLiteral("constant tone extension");
    QTest::newRow("tx v4 with CTE")
        << hciFrame(0x207B, bytes("0A2502011400007F")) << QStringLiteral("constant tone extension");
    // Same layout as the accepted v4 row, but the last byte is 00, a definite level instead of the
    // maximum marker 7F.
    QTest::newRow("tx v4 power level")
        << hciFrame(0x207B, bytes("0A25020100000000")) << QStringLiteral("transmit power level");
    // The pattern length says 2 while three antenna IDs follow, so the content contradicts itself
    // although the HCI length byte is right.
    QTest::newRow("rx v3 antenna count wrong")
        << hciFrame(0x204F, bytes("050100000000020001FF")) << QStringLiteral("malformed");
    QTest::newRow("other command")
        << hciFrame(0x1001, QByteArray()) << QStringLiteral("HCI command 0x1001");
    QTest::newRow("not a command packet") << bytes("040E0401") << QStringLiteral("malformed");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("malformed");
    // The length byte promises three parameter bytes and one follows. Written as raw hex because
    // hciFrame fills in a matching length.
    QTest::newRow("length byte too long") << bytes("011E200300") << QStringLiteral("malformed");
    // Two parameter bytes where this command takes three: channel, length and payload.
    QTest::newRow("tx v1 short parameters")
        << hciFrame(0x201E, bytes("0025")) << QStringLiteral("malformed");
    QTest::newRow("reset with parameters")
        << hciFrame(0x0C03, bytes("00")) << QStringLiteral("malformed");
}

void tst_two_wire::refusals()
{
    QFETCH(QByteArray, hci);
    QFETCH(QString, reason);

    const zt_two_wire::Translation translation = zt_two_wire::translateHci(hci);
    QVERIFY(!translation.ok());
    // A refusal returns no commands at all, so a caller cannot send the first half of a test that
    // was turned down.
    QVERIFY(translation.commands.isEmpty());
    QVERIFY2(translation.refusal.startsWith(QLatin1String("ERROR: ")),
             qPrintable(translation.refusal));
    // The whole refusal is printed on failure, since a plain QVERIFY would not show which reason
    // came instead.
    QVERIFY2(translation.refusal.contains(reason), qPrintable(translation.refusal));
}

void tst_two_wire::translationsRunOnTheirOwnState()
{
    // A test follows another that left the device on 2M with upper bits set: the second test's
    // commands, applied on top, still end up with its own PHY and length.
    zt_two_wire::SetupState state;
    // Replays a translation on the shared state, as a device would see it, and returns the last
    // word, which is the test itself. Test words leave the state alone, so all commands can go
    // through applySetup. A refused translation has no commands and would return 0 with the state
    // unchanged.
    const auto run = [&state](const QByteArray &hci) {
        const zt_two_wire::Translation translation = zt_two_wire::translateHci(hci);
        quint16 last = 0;
        for (const QByteArray &command : translation.commands) {
            last = *zt_two_wire::word(command);
            state = *zt_two_wire::applySetup(state, last);
        }
        return last;
    };
    // 200 = 3 * 64 + 8, so this leaves upper bits 3 and the 2M PHY behind for the next test to
    // overcome.
    run(zt_hci::bleFrame(zt_hci::BleCommand::EnTxTest, ble(0, 200, 0, 2, 0)));
    QCOMPARE(int(state.phy), int(Phy::Le2M));
    QCOMPARE(int(state.upperLengthBits), 3);
    // The second translation sends no PHY or length setup, as both are defaults. Its leading reset
    // does the work; without it the device would stay on 2M and send 3 * 64 + 20 = 212 octets.
    const quint16 tx = run(zt_hci::bleFrame(zt_hci::BleCommand::TxTest, ble(7, 20, 0, 1, 0)));
    QCOMPARE(int(state.phy), int(Phy::Le1M));
    QCOMPARE(zt_two_wire::transmitLength(state, tx), 20);
    // The same check for the receiver: the Coded PHY and the stable index have to be gone after
    // the plain receiver test that follows.
    run(zt_hci::bleFrame(zt_hci::BleCommand::EnRxTest, ble(7, 0, 0, 3, 1)));
    QVERIFY(state.stableModulationIndex);
    run(zt_hci::bleFrame(zt_hci::BleCommand::RxTest, ble(7, 0, 0, 1, 0)));
    QVERIFY(!state.stableModulationIndex);
    QCOMPARE(int(state.phy), int(Phy::Le1M));
}

// Feeds the reader bytes in pieces that do not match word limits, as they may come from a serial
// line. The steps share one reader, so their order matters.
void tst_two_wire::wordReader()
{
    zt_two_wire_word_reader reader;
    quint16 value = 0;
    QVERIFY(!reader.takeWord(&value));
    reader.append(bytes("80"));
    QVERIFY(!reader.takeWord(&value));
    QCOMPARE(reader.pendingBytes(), 1);
    // Completes the word begun above: 80 and 25 make 0x8025, high byte first, and 40 is left
    // waiting for a partner.
    reader.append(bytes("2540"));
    QVERIFY(reader.takeWord(&value));
    QCOMPARE(value, quint16(0x8025));
    QCOMPARE(reader.pendingBytes(), 1);
    // After a gap the lone byte is dropped and the next pair is read whole.
    reader.clear();
    reader.append(bytes("C000"));
    QVERIFY(reader.takeWord(&value));
    // Had the leftover 40 stayed in the buffer, the word would have been 0x40C0 and later pairs
    // would be off by one byte too.
    QCOMPARE(value, quint16(0xC000));
    QCOMPARE(reader.pendingBytes(), 0);
}

// Refusal texts are looked up when translateHci runs, so the translator has to be installed before
// the calls. It is the last slot on purpose of order: the tests above compare English text.
void tst_two_wire::refusalsTranslated()
{
    // Registers the resource explicitly, which Qt needs when the resource is linked in from a
    // static library; otherwise the .qm path may not be found. The macro cannot be used inside a
    // namespace.
    Q_INIT_RESOURCE(translations);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/qm/chinese.qm")));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // One frame per kind of refusal: vendor power, BR/EDR, channel, pattern without a code,
    // pattern for the Coded PHY alone, and a malformed frame. A new refusal text belongs here too,
    // to show that it has a translation.
    const QByteArray frames[] = {
        zt_hci::bleFrame(zt_hci::BleCommand::PowerTest, zt_hci::BleParameters()),
        zt_hci::edrFrame(zt_hci::EdrParameters()),
        zt_hci::bleFrame(zt_hci::BleCommand::TxTest, ble(40, 0, 0, 1, 0)),
        zt_hci::bleFrame(zt_hci::BleCommand::TxTest, ble(0, 0, 3, 1, 0)),
        zt_hci::bleFrame(zt_hci::BleCommand::TxTest, ble(0, 0, 4, 1, 0)),
        QByteArray::fromHex("01"),
    };
    for (const QByteArray &frame : frames) {
        const QString refusal = zt_two_wire::translateHci(frame).refusal;
        // The error prefix stays as the log's colouring reads it; the words are Chinese.
        QVERIFY2(refusal.startsWith(QLatin1String("ERROR: ")), qPrintable(refusal));
        // One character from the CJK ideograph block is enough. Numbers and names such as PHY may
        // stay in Latin letters, while a text left wholly untranslated fails.
        QVERIFY2(refusal.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))),
                 qPrintable(refusal));
    }
    // Returns the process to the source language. When a check above fails and leaves early, the
    // QTranslator destructor takes the translator out instead.
    QCoreApplication::removeTranslator(&translator);
}

// Creates a QCoreApplication without a GUI, which installTranslator needs. The moc output has to
// be included below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(tst_two_wire)
#include "tst_two_wire.moc"
