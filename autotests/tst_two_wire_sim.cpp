/*
 * Drives simulated Bluetooth LE test devices over a serial line and compares the exact bytes they
 * answer, both in the 2-wire test format and in HCI. Most of the tests here start a virtual
 * controller or a linked pair, open its port with a host, send commands and check the replies, and
 * a fault can be set or queued to spoil an answer. HCI tests can also be turned into the 2-wire
 * commands that stand for them, so one scenario runs over either interface. The last tests run the
 * simulator as a separate process and read what it prints. Interface, identity, loss and fixed
 * count are set before start(), and a receiver is started before its transmitter.
 */
#include "hostline.h"
#include "zt_controller_core.h"
#include "zt_hci.h"
#include "zt_sim_air.h"
#include "zt_two_wire.h"
#include "zt_two_wire_core.h"
#include "zt_virtual_controller.h"
#include "zt_virtual_pair.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSerialPort>
#include <QSignalSpy>
#include <QtTest>

using Fault = zt_virtual_controller::Fault;
using zt_hci::BleCommand;
using zt_serial_line::Interface;
using zt_two_wire::Maximum;
using zt_two_wire::Payload;
using zt_two_wire::Phy;

// QTest needs Fault as a metatype to carry it in a data column, which addColumn and QFETCH in the
// fault tests rely on.
Q_DECLARE_METATYPE(Fault)

namespace {

QByteArray bytes(const char *hex)
{
    // fromHex skips characters that are not hex digits, so a row can space its frames for reading:
    // "020C 8003" gives the four bytes of two commands.
    return QByteArray::fromHex(hex);
}

// Parameters for an HCI test command; fields not named here keep their defaults. Receiver tests
// pass 0 for length and payload. The rows below use phy 1 for 1M, 2 for 2M, 3 for coded and 4 for
// coded with S=2.
zt_hci::BleParameters ble(quint8 channel, quint8 length, quint8 payload, quint8 phy)
{
    zt_hci::BleParameters parameters;
    parameters.channel = channel;
    parameters.dataLength = length;
    parameters.payload = payload;
    parameters.phy = phy;
    return parameters;
}

// The host side of the line, with the two kinds of exchange.
class Host : public HostLine
{
public:
    // One 2-wire exchange: the command, then its two-byte event.
    QByteArray exchange(const QByteArray &qbaCommand)
    {
        // An empty array stands for a failed send. It equals no expected frame, so a caller's
        // comparison fails without a separate check.
        if (!send(qbaCommand))
            return QByteArray();
        return receive(zt_two_wire::FrameLength);
    }
    // An HCI exchange: the command, then a whole event.
    QByteArray hciExchange(const QByteArray &qbaCommand)
    {
        if (!send(qbaCommand))
            return QByteArray();
        // The first three bytes are packet type, event code and parameter length, enough to tell
        // how long the event is. For 04 0e 04 the whole is 3 + 4 = 7 bytes, so four more are read.
        // A shorter header is returned as it came, because its length cannot be worked out.
        QByteArray reply = receive(3);
        if (reply.size() >= 3)
            reply += receive(zt_hci::completeEventLength(reply) - reply.size());
        return reply;
    }
};

// A test the HCI page would send, as the 2-wire commands that stand for it; the last event.
QByteArray runTranslated(Host *host, const QByteArray &qbaHci)
{
    // One HCI test may need several 2-wire commands, as the transmitter command holds only six
    // bits of length and the rest, like the PHY, goes into setup commands before it.
    const zt_two_wire::Translation translation = zt_two_wire::translateHci(qbaHci);
    QByteArray last;
    for (const QByteArray &command : translation.commands) {
        last = host->exchange(command);
        // Stops at the first command that is not answered with success, so a caller sees the
        // refusal, or the empty reply of a failed exchange, and not a later answer that hides it.
        // The test end is exempt because its proper answer is a packet report, which never equals
        // the success status.
        if (last != zt_two_wire::statusFrame(false) && command != zt_two_wire::testEndFrame())
            return last;
    }
    return last;
}

// A 2-wire report has 15 bits of count, at most 32767, so 0xFFFF cannot be a real count and marks
// a reply that is no packet report.
quint16 reportCount(const QByteArray &qbaEvent)
{
    const std::optional<zt_two_wire::Event> event = zt_two_wire::decodeEvent(qbaEvent);
    return event && event->kind == zt_two_wire::EventKind::PacketReport ? event->packetCount
                                                                        : 0xFFFF;
}

// The count sits in the last two bytes of the nine-byte Command Complete for a test end, low byte
// first: after type, code, length, credits, two opcode bytes and status come indexes 7 and 8. A
// short reply gives 0xFFFF. A real HCI count can have that value too, so callers compare the
// result with 0 or with the packets sent.
quint16 hciCount(const QByteArray &qbaReply)
{
    return qbaReply.size() >= 9 ? quint16(quint8(qbaReply.at(7)) | (quint8(qbaReply.at(8)) << 8))
                                : 0xFFFF;
}

} // namespace

// QTest runs the private slots in order and calls a slot's _data partner first to get its rows. A
// new slot must be declared here to run at all.
class tst_two_wire_sim : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void translatedTestsAccepted_data();
    void translatedTestsAccepted();
    void reportSaturates_data();
    void reportSaturates();
    void describer();

    void faults_data();
    void faults();
    void silentThenAnswers();
    void truncatedThenSilent();
    void splitArrivesInPieces();
    void closeLine();
    void interfaceSwitchesOnARunningLine();

    void pairAcrossInterfaces_data();
    void pairAcrossInterfaces();
    void lostChannelCountsNothing();

    void toolPrintsTwoWireWords();
    void toolPairTakesEitherSide();
};

// A status event has its top bit clear, success or error in bit 0 and a response value in the bits
// between; a packet report has its top bit set. Commands and events are listed in step, two bytes
// each, so a row with three commands needs six bytes of events.
void tst_two_wire_sim::answers_data()
{
    QTest::addColumn<QString>("identity"); // the identity's changes, by their tool option
    QTest::addColumn<QByteArray>("commands");
    QTest::addColumn<QByteArray>("events");

    const QString plain;
    QTest::newRow("reset") << plain << bytes("0000") << bytes("0000");
    QTest::newRow("reset with parameter") << plain << bytes("0004") << bytes("0001");
    QTest::newRow("setup with payload bits") << plain << bytes("0001") << bytes("0001");
    // 001E shifted right by one is binary 1111, all four features. Without 2M bit 1 goes, giving
    // 1101 and 001A; without coded bit 3 goes, giving 0111 and 000E; the 4.1 device loses the data
    // length extension in bit 0, giving 1110 and 001C.
    QTest::newRow("features") << plain << bytes("0400") << bytes("001E");
    QTest::newRow("features without 2M") << "--no-le-2m" << bytes("0400") << bytes("001A");
    QTest::newRow("features without coded") << "--no-coded" << bytes("0400") << bytes("000E");
    QTest::newRow("features of a 4.1 device")
        << "--hci-version 7" << bytes("0400") << bytes("001C");
    // The response sits above the status bit, so 01F6 is 0x1F6 >> 1 = 251 octets, and 0036 below
    // is 27. Times go in units of two microseconds: 4290 is 8520 units or 17040 µs, and 0848 is
    // 1060 units or 2120 µs.
    QTest::newRow("max TX octets") << plain << bytes("0500") << bytes("01F6");
    QTest::newRow("max TX time") << plain << bytes("0504") << bytes("4290");
    QTest::newRow("max RX octets without DLE")
        << "--hci-version 7" << bytes("0508") << bytes("0036");
    QTest::newRow("max RX time without coded") << "--no-coded" << bytes("050C") << bytes("0848");
    QTest::newRow("max CTE length") << plain << bytes("0510") << bytes("0001");
    // Setup values start at bit 2 of the second byte: 0C is 3, the highest value two upper length
    // bits can hold, and 10 is 4, which must be refused. The PHY rows use the same place, so 08 is
    // 2.
    QTest::newRow("upper bits 3") << plain << bytes("010C") << bytes("0000");
    QTest::newRow("upper bits 4") << plain << bytes("0110") << bytes("0001");
    QTest::newRow("upper bits without DLE") << "--hci-version 7" << bytes("0104") << bytes("0001");
    QTest::newRow("PHY 2M") << plain << bytes("0208") << bytes("0000");
    QTest::newRow("PHY 2M refused") << "--no-le-2m" << bytes("0208") << bytes("0001");
    QTest::newRow("PHY coded refused") << "--no-coded" << bytes("0210") << bytes("0001");
    QTest::newRow("PHY 0") << plain << bytes("0200") << bytes("0001");
    QTest::newRow("stable on a v1 device") << "--v1-only" << bytes("0304") << bytes("0001");
    QTest::newRow("CTE control refused") << plain << bytes("0650") << bytes("0001");
    // The channel is the low six bits of the first byte, under the two command bits: 0x67 is 0x40
    // + 39, the last valid channel, and 0x68 is 40, which the field can hold but the device must
    // refuse.
    QTest::newRow("rx channel 0") << plain << bytes("4000") << bytes("0000");
    QTest::newRow("rx channel 39") << plain << bytes("6700") << bytes("0000");
    QTest::newRow("rx channel 40") << plain << bytes("6800") << bytes("0001");
    // The second byte packs the length above two payload bits: FC is length 63 with payload 0, and
    // 03 is length 0 with payload 3. Payload 3 is refused on 1M but accepted once the setup has
    // chosen the coded PHY, so the two rows with 8003 differ only in that earlier setup.
    QTest::newRow("tx channel 39 length 63") << plain << bytes("A7FC") << bytes("0000");
    QTest::newRow("tx channel 40") << plain << bytes("A800") << bytes("0001");
    QTest::newRow("tx vendor-specific on 1M") << plain << bytes("8003") << bytes("0001");
    QTest::newRow("tx 11111111 on coded") << plain << bytes("020C 8003") << bytes("0000 0000");
    QTest::newRow("tx on 2M on a v1 device") << "--v1-only" << bytes("0208") << bytes("0001");
    QTest::newRow("test end idle") << plain << bytes("C000") << bytes("8000");
    QTest::newRow("test end after a transmitter")
        << plain << bytes("8000 C000") << bytes("0000 8000");
    // A reset in the middle of a receiver test ends it, so the test end that follows reports zero
    // packets.
    QTest::newRow("reset then test end")
        << plain << bytes("4000 0000 C000") << bytes("0000 0000 8000");
}

void tst_two_wire_sim::answers()
{
    QFETCH(QString, identity);
    QFETCH(QByteArray, commands);
    QFETCH(QByteArray, events);

    // The identity text is searched for known options, and only these four have an effect. An
    // option the search does not know would leave the default device and test nothing new, so a
    // new one needs its own line here.
    zt_controller_identity who;
    who.le2m = !identity.contains(QLatin1String("--no-le-2m"));
    who.coded = !identity.contains(QLatin1String("--no-coded"));
    who.v2Tests = !identity.contains(QLatin1String("--v1-only"));
    if (identity.contains(QLatin1String("--hci-version 7")))
        who.hciVersion = 7;

    zt_virtual_controller device;
    device.setTestInterface(Interface::TwoWire);
    device.setIdentity(who);
    QVERIFY(device.start());
    Host host;
    QVERIFY(host.open(device.portPath()));
    QByteArray got;
    // All commands of a row go to one device in turn, so setup from an earlier frame still holds
    // for the next. Replies are joined before comparing; a missing one shortens the result and
    // fails the row.
    for (int i = 0; i + 1 < commands.size(); i += 2)
        got += host.exchange(commands.mid(i, 2));
    QCOMPARE(got.toHex(' '), events.toHex(' '));
}

void tst_two_wire_sim::translatedTestsAccepted_data()
{
    QTest::addColumn<QByteArray>("hci");

    QTest::newRow("reset") << zt_hci::bleFrame(BleCommand::LeReset, {});
    QTest::newRow("rx v1 channel 39") << zt_hci::bleFrame(BleCommand::RxTest, ble(39, 0, 0, 1));
    QTest::newRow("rx v2 coded") << zt_hci::bleFrame(BleCommand::EnRxTest, ble(0, 0, 0, 3));
    // Lengths 255 and 64 do not fit the six-bit field. 255 is 3 * 64 + 63 and 64 is 1 * 64 + 0, so
    // both depend on the upper length bits being set up first.
    QTest::newRow("tx v1 length 255") << zt_hci::bleFrame(BleCommand::TxTest, ble(0, 255, 2, 1));
    QTest::newRow("tx v2 2M length 64")
        << zt_hci::bleFrame(BleCommand::EnTxTest, ble(20, 64, 1, 2));
    // HCI numbers the 11111111 pattern 4, while the two-bit 2-wire field has 3 for it on the coded
    // PHY, so this row covers the renumbering as well as S=2.
    QTest::newRow("tx v2 S=2 11111111")
        << zt_hci::bleFrame(BleCommand::EnTxTest, ble(20, 37, 4, 4));
}

// Every command of a translated test is one the virtual device accepts.
void tst_two_wire_sim::translatedTestsAccepted()
{
    QFETCH(QByteArray, hci);

    zt_virtual_controller device;
    device.setTestInterface(Interface::TwoWire);
    QVERIFY(device.start());
    Host host;
    QVERIFY(host.open(device.portPath()));
    const zt_two_wire::Translation translation = zt_two_wire::translateHci(hci);
    QVERIFY2(translation.ok(), qPrintable(translation.refusal));
    for (const QByteArray &command : translation.commands)
        QCOMPARE(host.exchange(command).toHex(), QByteArray("0000"));
    // Any real report passes, whatever it counts; the limit is there to reject the 0xFFFF that
    // reportCount gives for a status or a broken reply.
    QCOMPARE(reportCount(host.exchange(zt_two_wire::testEndFrame())) <= 32767, true);
}

void tst_two_wire_sim::reportSaturates_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("report");

    // The report is 0x8000 with the count in the lower 15 bits: 32766 is 7FFE and gives FFFE.
    // 32768 must stay at FFFF; keeping just its low 15 bits would wrap it to 8000, which reads as
    // no packets.
    QTest::newRow("0") << 0 << bytes("8000");
    QTest::newRow("32766") << 32766 << bytes("FFFE");
    QTest::newRow("32767") << 32767 << bytes("FFFF");
    QTest::newRow("32768") << 32768 << bytes("FFFF");
    QTest::newRow("65535") << 65535 << bytes("FFFF");
}

// The HCI count goes on to 0xFFFF; the 2-wire one stops at 15 bits.
void tst_two_wire_sim::reportSaturates()
{
    QFETCH(int, count);
    QFETCH(QByteArray, report);

    zt_virtual_controller device;
    device.setTestInterface(Interface::TwoWire);
    device.setFixedCount(count);
    QVERIFY(device.start());
    Host host;
    QVERIFY(host.open(device.portPath()));
    QCOMPARE(host.exchange(zt_two_wire::receiverTestFrame(3)).toHex(), QByteArray("0000"));
    QCOMPARE(host.exchange(zt_two_wire::testEndFrame()).toHex(' '), report.toHex(' '));
}

void tst_two_wire_sim::describer()
{
    // The describer remembers setup and the last command, and words an event by the command before
    // it. The order of these calls is therefore part of the test: the same bytes 0000 are plain
    // success after a setup and a misplaced status after a test end.
    zt_two_wire_describer words;
    QCOMPARE(words.command(bytes("010C")), QStringLiteral("LE_Test_Setup upper length bits 3"));
    QCOMPARE(words.event(bytes("0000")), QStringLiteral("LE_Test_Status success"));
    QCOMPARE(words.command(bytes("020C")), QStringLiteral("LE_Test_Setup PHY LE Coded S=8"));
    // The setup so far makes the length 255 and the payload the coded PHY's 11111111.
    QCOMPARE(words.command(bytes("93FF")),
             QStringLiteral("LE_Transmitter_Test channel 19, length 255, payload 11111111"));
    QCOMPARE(words.command(bytes("0400")), QStringLiteral("LE_Test_Setup read supported features"));
    // 0006 >> 1 is binary 11, the two lowest feature bits.
    QCOMPARE(words.event(bytes("0006")),
             QStringLiteral("LE_Test_Status success: features data length extension, 2M PHY"));
    QCOMPARE(words.command(bytes("C000")), QStringLiteral("LE_Test_End"));
    QCOMPARE(words.event(bytes("0000")),
             QStringLiteral("LE_Test_Status success, where LE_Packet_Report was due"));
    QCOMPARE(words.event(bytes("80")), QStringLiteral("1 bytes, not one event"));
}

void tst_two_wire_sim::faults_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");

    const QByteArray rx = zt_two_wire::receiverTestFrame(0);
    const QByteArray end = zt_two_wire::testEndFrame();
    QTest::newRow("none") << Fault::None << 0 << rx << bytes("0000");
    QTest::newRow("report where status due") << Fault::WrongEventKind << 0 << rx << bytes("8000");
    QTest::newRow("status where report due") << Fault::WrongEventKind << 0 << end << bytes("0000");
    QTest::newRow("wrong header is the wrong kind")
        << Fault::WrongHeader << 0 << rx << bytes("8000");
    // The 2-wire status has a single error bit, so the HCI-style code 0x12 shrinks to 0001. A
    // packet report has no status bit at all, so in the next row the same fault changes nothing.
    QTest::newRow("error status") << Fault::ErrorStatus << 0x12 << rx << bytes("0001");
    QTest::newRow("error status leaves a report")
        << Fault::ErrorStatus << 0x12 << end << bytes("8000");
    // Garbage goes out ahead of the true answer. Value 0 gives three bytes of it and value 1 gives
    // one, so the expected replies are five and three bytes long.
    QTest::newRow("garbage 3") << Fault::Garbage << 0 << rx << bytes("5A003C0000");
    QTest::newRow("garbage 1") << Fault::Garbage << 1 << end << bytes("5A8000");
    QTest::newRow("late") << Fault::Late << 50 << rx << bytes("0000");
}

void tst_two_wire_sim::faults()
{
    QFETCH(Fault, fault);
    QFETCH(int, value);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);

    zt_virtual_controller device;
    device.setTestInterface(Interface::TwoWire);
    device.setFault(fault, value);
    QVERIFY(device.start());
    Host host;
    QVERIFY(host.open(device.portPath()));
    // The spy must exist before the command is sent, or the signal for its reply could be missed.
    // receive() stops at the expected size, so it is the spy's copy that would show surplus bytes.
    QSignalSpy replies(&device, &zt_virtual_controller::replySent);
    QVERIFY(host.send(command));
    QCOMPARE(host.receive(reply.size()).toHex(' '), reply.toHex(' '));
    // What the tool prints is what went on the line.
    QTRY_COMPARE(replies.count(), 1);
    QCOMPARE(replies.at(0).at(0).toByteArray().toHex(' '), reply.toHex(' '));
}

void tst_two_wire_sim::silentThenAnswers()
{
    zt_virtual_controller device;
    device.setTestInterface(Interface::TwoWire);
    QVERIFY(device.start());
    // A queued fault spoils one answer and is then used up, unlike one given to setFault, which is
    // why the reset below is answered normally.
    device.queueFault(Fault::Silent);
    Host host;
    QVERIFY(host.open(device.portPath()));
    QSignalSpy frames(&device, &zt_virtual_controller::frameReceived);
    QVERIFY(host.send(zt_two_wire::testEndFrame()));
    // Waits until the device has taken the first command, so that the fault is spent on it and the
    // reset that follows is a frame of its own.
    QVERIFY(frames.wait());
    // The next command's answer is the first thing on the line: the silent one sent nothing.
    QCOMPARE(host.exchange(zt_two_wire::resetFrame()).toHex(), QByteArray("0000"));
}

void tst_two_wire_sim::truncatedThenSilent()
{
    zt_virtual_controller device;
    device.setTestInterface(Interface::TwoWire);
    QVERIFY(device.start());
    device.queueFault(Fault::TruncatedEvent);
    Host host;
    QVERIFY(host.open(device.portPath()));
    QSignalSpy replies(&device, &zt_virtual_controller::replySent);
    QVERIFY(host.send(zt_two_wire::testEndFrame()));
    QVERIFY(replies.wait());
    QCOMPARE(replies.at(0).at(0).toByteArray().toHex(), QByteArray("80"));
    // One byte of the report, then the whole answer to the next command.
    QVERIFY(host.send(zt_two_wire::resetFrame()));
    QCOMPARE(host.receive(3).toHex(' '), QByteArray("80 00 00"));
    const zt_two_wire::EventCheck check
        = zt_two_wire::checkEvent(zt_two_wire::testEndFrame(), bytes("80"));
    QCOMPARE(check.outcome, zt_two_wire::EventOutcome::Truncated);
}

void tst_two_wire_sim::splitArrivesInPieces()
{
    zt_virtual_controller device;
    device.setTestInterface(Interface::TwoWire);
    device.setFault(Fault::Split, 200);
    QVERIFY(device.start());
    Host host;
    QVERIFY(host.open(device.portPath()));
    QSignalSpy replies(&device, &zt_virtual_controller::replySent);
    // The exchange still gets both bytes because receive() waits for the full count. The number of
    // reads then proves that they came apart, while replySent is emitted once for the whole reply
    // and not for each piece.
    QCOMPARE(host.exchange(zt_two_wire::testEndFrame()).toHex(' '), QByteArray("80 00"));
    QVERIFY(host.reads() >= 2);
    QTRY_COMPARE(replies.count(), 1);
}

void tst_two_wire_sim::closeLine()
{
    zt_virtual_controller device;
    device.setTestInterface(Interface::TwoWire);
    // The value is how many commands are answered before the line closes: with 1 the first reset
    // succeeds and the second brings the close instead of an answer.
    device.setFault(Fault::CloseLine, 1);
    QVERIFY(device.start());
    Host host;
    QVERIFY(host.open(device.portPath()));
    QSignalSpy closed(&device, &zt_virtual_controller::lineClosed);
    QCOMPARE(host.exchange(zt_two_wire::resetFrame()).toHex(), QByteArray("0000"));
    QVERIFY(host.send(zt_two_wire::resetFrame()));
    QVERIFY(closed.wait());
}

void tst_two_wire_sim::interfaceSwitchesOnARunningLine()
{
    zt_virtual_controller device;
    QVERIFY(device.start());
    Host host;
    QVERIFY(host.open(device.portPath()));
    // A Command Complete: event packet 04, code 0e, four parameter bytes, one command credit,
    // opcode 0x0C03 low byte first, status 0. Reading the whole event matters here, since leftover
    // bytes would be taken as the start of the 2-wire answer after the switch.
    QCOMPARE(host.hciExchange(zt_hci::bleFrame(BleCommand::LeReset, {})).toHex(' '),
             QByteArray("04 0e 04 01 03 0c 00"));
    device.setTestInterface(Interface::TwoWire);
    QCOMPARE(host.exchange(zt_two_wire::readFeaturesFrame()).toHex(), QByteArray("001e"));
    device.setTestInterface(Interface::Hci);
    // The HCI side has a wrong-kind fault of its own: a Command Status for the command.
    device.queueFault(Fault::WrongEventKind);
    // In a Command Status, code 0f, the status comes first, then the credits and the opcode, so 00
    // 01 03 0c holds the same values as above in another order.
    QCOMPARE(host.hciExchange(zt_hci::bleFrame(BleCommand::LeReset, {})).toHex(' '),
             QByteArray("04 0f 04 00 01 03 0c"));
}

void tst_two_wire_sim::pairAcrossInterfaces_data()
{
    QTest::addColumn<bool>("twoWireReference");
    QTest::addColumn<bool>("twoWireDut");

    QTest::newRow("HCI reference, 2-wire device") << false << true;
    QTest::newRow("2-wire reference, HCI device") << true << false;
    QTest::newRow("both 2-wire") << true << true;
}

// A receiver counts what the other side sent on the shared air, whichever interface each
// side speaks; with no loss it counts every packet of the overlap.
void tst_two_wire_sim::pairAcrossInterfaces()
{
    QFETCH(bool, twoWireReference);
    QFETCH(bool, twoWireDut);

    zt_virtual_pair pair(7);
    pair.setLoss(QVector<double>(zt_sim_air::ChannelCount, 0.0));
    if (twoWireReference)
        pair.controller(zt_virtual_pair::Reference)->setTestInterface(Interface::TwoWire);
    if (twoWireDut)
        pair.controller(zt_virtual_pair::DeviceUnderTest)->setTestInterface(Interface::TwoWire);
    QVERIFY(pair.start());
    Host reference;
    Host dut;
    QVERIFY(reference.open(pair.portPath(zt_virtual_pair::Reference)));
    QVERIFY(dut.open(pair.portPath(zt_virtual_pair::DeviceUnderTest)));

    const QByteArray rx = zt_hci::bleFrame(BleCommand::EnRxTest, ble(17, 0, 0, 2));
    // 200 octets are 3 * 64 + 8, so a 2-wire reference needs the upper length bits as well as the
    // 2M PHY set up before its transmitter test.
    const QByteArray tx = zt_hci::bleFrame(BleCommand::EnTxTest, ble(17, 200, 0, 2));
    const QByteArray end = zt_hci::bleFrame(BleCommand::TestEnd, {});
    // The receiver listens before the transmitter starts, so no packet is sent before it can be
    // heard.
    if (twoWireDut)
        QCOMPARE(runTranslated(&dut, rx).toHex(), QByteArray("0000"));
    else
        QCOMPARE(dut.hciExchange(rx).toHex(' '), QByteArray("04 0e 04 01 33 20 00"));
    if (twoWireReference)
        QCOMPARE(runTranslated(&reference, tx).toHex(), QByteArray("0000"));
    else
        QCOMPARE(reference.hciExchange(tx).toHex(' '), QByteArray("04 0e 04 01 34 20 00"));
    // Waits for real traffic on the air before stopping, so a count of zero at the end would mean
    // a fault and not a test that was too short.
    QTRY_VERIFY_WITH_TIMEOUT(pair.air()->packetsSent(zt_virtual_pair::Reference) >= 50, 20000);

    // The reference stops first, so the receiver has heard all it will.
    if (twoWireReference)
        QCOMPARE(reportCount(runTranslated(&reference, end)), quint16(0));
    else
        QCOMPARE(hciCount(reference.hciExchange(end)), quint16(0));
    // Read after the transmitter has stopped, so the number no longer grows and is a fair upper
    // limit for the receiver. The limit also catches a count of 0xFFFF from an unusable reply.
    const qint64 sent = pair.air()->packetsSent(zt_virtual_pair::Reference);
    const quint16 counted
        = twoWireDut ? reportCount(runTranslated(&dut, end)) : hciCount(dut.hciExchange(end));
    QVERIFY2(counted > 0 && counted <= sent,
             qPrintable(QStringLiteral("%1 of %2").arg(counted).arg(sent)));
}

void tst_two_wire_sim::lostChannelCountsNothing()
{
    zt_virtual_pair pair(3);
    QVector<double> loss(zt_sim_air::ChannelCount, 0.0);
    // Only channel 17 loses everything, and both sides are tuned to it, so the receiver must
    // report zero although packets did go out.
    loss[17] = 1.0;
    pair.setLoss(loss);
    pair.controller(zt_virtual_pair::DeviceUnderTest)->setTestInterface(Interface::TwoWire);
    QVERIFY(pair.start());
    Host reference;
    Host dut;
    QVERIFY(reference.open(pair.portPath(zt_virtual_pair::Reference)));
    QVERIFY(dut.open(pair.portPath(zt_virtual_pair::DeviceUnderTest)));
    QCOMPARE(runTranslated(&dut, zt_hci::bleFrame(BleCommand::RxTest, ble(17, 0, 0, 1))).toHex(),
             QByteArray("0000"));
    QCOMPARE(
        reference.hciExchange(zt_hci::bleFrame(BleCommand::TxTest, ble(17, 37, 0, 1))).toHex(' '),
        QByteArray("04 0e 04 01 1e 20 00"));
    QTRY_VERIFY_WITH_TIMEOUT(pair.air()->packetsSent(zt_virtual_pair::Reference) >= 50, 20000);
    // The reply is not compared, but reading it makes the host wait for the transmitter's stop
    // before the receiver is asked for its count.
    reference.hciExchange(zt_hci::bleFrame(BleCommand::TestEnd, {}));
    QCOMPARE(dut.exchange(zt_two_wire::testEndFrame()).toHex(), QByteArray("8000"));
}

namespace {

// The tool's first lines (its paths), then everything it prints until the wanted line came.
class SimTool
{
public:
    // Reads just as many lines as there are paths and leaves later output for waitForLine().
    // Returns false if the tool ends or stays silent for ten seconds before all paths came. The
    // program path must be a macro that expands to a string literal, since QStringLiteral takes
    // nothing else.
    bool start(const QStringList &arguments, int paths)
    {
        m_process.start(QStringLiteral(SONDRY_SIM_BIN), arguments);
        while (m_paths.size() < paths) {
            if (!m_process.canReadLine() && !m_process.waitForReadyRead(10000))
                return false;
            while (m_paths.size() < paths && m_process.canReadLine())
                m_paths << QString::fromUtf8(m_process.readLine()).trimmed();
        }
        return true;
    }
    QString path(int index) const { return m_paths.value(index); }
    // Lines are used up as they are read, the matching one included, so each call searches only
    // what was printed after the last match. Waits must follow the order of the output: asking for
    // a later line first would swallow the earlier one. The ten seconds limit each silence, not
    // the whole search.
    bool waitForLine(const QString &qsPart)
    {
        for (;;) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine());
                m_lines << line.trimmed();
                if (line.contains(qsPart))
                    return true;
            }
            if (!m_process.waitForReadyRead(10000))
                return false;
        }
    }
    // Everything waitForLine() has read so far, without the paths, for the message of a failed
    // check.
    QString lines() const { return m_lines.join(QLatin1Char('\n')); }
    ~SimTool()
    {
        // Asks the tool to end and gives it ten seconds, so the process does not outlive its test
        // when a check returns early.
        m_process.terminate();
        m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
    QStringList m_paths;
    QStringList m_lines;
};

} // namespace

void tst_two_wire_sim::toolPrintsTwoWireWords()
{
    SimTool tool;
    QVERIFY(tool.start({QStringLiteral("--two-wire")}, 1));
    Host host;
    QVERIFY(host.open(tool.path(0)));
    const QByteArray tx = zt_hci::bleFrame(BleCommand::TxTest, ble(19, 37, 2, 1));
    QCOMPARE(runTranslated(&host, tx).toHex(), QByteArray("0000"));
    // 0x93 is channel 19 and 0x96 is binary 100101 10, length 37 with payload 2. Finding this line
    // first means the success line awaited next is the answer to the transmitter test and not to
    // an earlier setup command.
    QVERIFY2(tool.waitForLine(QStringLiteral("<- 93 96    LE_Transmitter_Test channel 19, length "
                                             "37, payload 10101010")),
             qPrintable(tool.lines()));
    QVERIFY2(tool.waitForLine(QStringLiteral("-> 00 00    LE_Test_Status success")),
             qPrintable(tool.lines()));
    QCOMPARE(host.exchange(zt_two_wire::testEndFrame()).toHex(), QByteArray("8000"));
    QVERIFY2(tool.waitForLine(QStringLiteral("-> 80 00    LE_Packet_Report 0 packets")),
             qPrintable(tool.lines()));
}

void tst_two_wire_sim::toolPairTakesEitherSide()
{
    SimTool tool;
    QVERIFY(tool.start({QStringLiteral("--pair"), QStringLiteral("--two-wire-reference")}, 2));
    Host reference;
    Host dut;
    // The tool prints the reference's path first and the device's second. Only the reference was
    // switched to 2-wire, so the other side must still answer HCI.
    QVERIFY(reference.open(tool.path(0)));
    QVERIFY(dut.open(tool.path(1)));
    QCOMPARE(reference.exchange(zt_two_wire::readFeaturesFrame()).toHex(), QByteArray("001e"));
    QCOMPARE(dut.hciExchange(zt_hci::bleFrame(BleCommand::LeReset, {})).toHex(' '),
             QByteArray("04 0e 04 01 03 0c 00"));
    // The two waits follow the order of the exchanges above, because the search does not go back
    // over lines already read.
    QVERIFY2(tool.waitForLine(QStringLiteral("reference -> 00 1E    LE_Test_Status success: "
                                             "features")),
             qPrintable(tool.lines()));
    QVERIFY2(tool.waitForLine(QStringLiteral("dut <- 01 03 0C 00")), qPrintable(tool.lines()));
}

// Gives the tests a QCoreApplication without a GUI, enough for the events behind the serial ports,
// signals and timed waits. The moc output is included because the class with Q_OBJECT is defined
// in a source file, not a header.
QTEST_GUILESS_MAIN(tst_two_wire_sim)
#include "tst_two_wire_sim.moc"
