/*
 * Checks a simulated HCI controller at two levels. The table tests pass raw bytes straight to the
 * core, the command parser and the text decoder, with the time given as a plain number, so
 * statuses, packet counts and identity answers need neither a port nor real waiting. The later
 * tests start zt_virtual_controller, open its port path through the host helper and compare the
 * bytes that come back, while signal spies and the command counter show what the device saw. There
 * the device has to be started before its path is opened, and a spy has to exist before the
 * command it is meant to count.
 */
#include "hostline.h"
#include "zt_controller_core.h"
#include "zt_hci.h"
#include "zt_hci_decode.h"
#include "zt_virtual_controller.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QSignalSpy>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using Fault = zt_virtual_controller::Fault;
using zt_hci::BleCommand;

// Lets a Fault travel through a data table, since QTest::addColumn and QFETCH handle values by
// their meta type. The macro specializes a Qt template, so it has to stay at global scope, outside
// the unnamed namespace below.
Q_DECLARE_METATYPE(Fault)

namespace {

QByteArray bytes(const char *hex)
{
    // fromHex skips characters that are not hex digits, so a mistyped digit yields different bytes
    // rather than an error.
    return QByteArray::fromHex(hex);
}

using Host = HostLine;

} // namespace

// QTest runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row; renaming one without the other cuts that link.
class tst_virtual_controller : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void packetCount();
    void identity_data();
    void identity();
    void parserFindsPackets_data();
    void parserFindsPackets();
    void describe_data();
    void describe();

    void answersWhileCallerBlocks();
    void faults_data();
    void faults();
    void splitArrivesInPieces();
    void queuedFaultsComeFirst();
    void closeLine();
    void restartGivesNewLine();
};

// Replies are whole event packets: 04, event code, length, then the content. In Command Complete
// (0e) that is the command count, the opcode low byte first and the status, so 040e04011d2000
// reports opcode 0x201d with status 00, and a final 12 means invalid parameters.
void tst_virtual_controller::answers_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("leOnly");
    QTest::addColumn<QByteArray>("reply");

    // Channel byte 27 is 39, the last LE channel; the next row sends 28, which is 40, and is
    // refused. The two rows pin the limit from both sides.
    QTest::newRow("rx ch39") << bytes("011d200127") << false << bytes("040e04011d2000");
    QTest::newRow("rx ch40") << bytes("011d200128") << false << bytes("040e04011d2012");
    // The length byte is 00, so the channel is absent. A well-formed packet with too few
    // parameters still gets an answer, carrying the same status as a bad value.
    QTest::newRow("rx short") << bytes("011d2000") << false << bytes("040e04011d2012");
    QTest::newRow("tx len 255 prbs9")
        << bytes("011e200300ff00") << false << bytes("040e04011e2000");
    // Payload f0 is accepted while 08, in the next row, is refused, so the payload check cannot be
    // a plain upper limit.
    QTest::newRow("tx single carrier")
        << bytes("011e20030025f0") << false << bytes("040e04011e2000");
    QTest::newRow("tx payload 8") << bytes("011e2003002508") << false << bytes("040e04011e2012");
    QTest::newRow("enhanced rx coded")
        << bytes("013320030a0301") << false << bytes("040e0401332000");
    // PHY 04 selects S=2 and is valid for the transmitter, as a row below shows. The receiver test
    // refuses it and takes 03 for the coded PHY.
    QTest::newRow("enhanced rx phy 4")
        << bytes("013320030a0400") << false << bytes("040e0401332012");
    QTest::newRow("enhanced rx modulation 2")
        << bytes("013320030a0102") << false << bytes("040e0401332012");
    QTest::newRow("enhanced tx S=2")
        << bytes("013420041325f004") << false << bytes("040e0401342000");
    QTest::newRow("enhanced tx phy 0")
        << bytes("013420041325f000") << false << bytes("040e0401342012");
    QTest::newRow("enhanced tx phy 5")
        << bytes("013420041325f005") << false << bytes("040e0401342012");
    // The length is 06 instead of 04 because Test End adds a two-byte packet count after the
    // status. With no test running the count is zero and the status is still success.
    QTest::newRow("test end idle") << bytes("011f2000") << false << bytes("040e06011f20000000");
    QTest::newRow("reset") << bytes("01030c00") << false << bytes("040e0401030c00");
    QTest::newRow("power 10") << bytes("0185f8010a") << false << bytes("040e040185f800");
    QTest::newRow("power 11") << bytes("0185f8010b") << false << bytes("040e040185f812");
    // The six parameters are direction, channel, packet type, payload, power level and hopping.
    // Each refused row below changes one of them: channel 4f (79, one past the last BR/EDR
    // channel), packet type 09, power level 0b (11).
    QTest::newRow("edr ch39") << bytes("0101fc06002705000a00") << false << bytes("040e040101fc00");
    QTest::newRow("edr ch79") << bytes("0101fc06004f05000a00") << false << bytes("040e040101fc12");
    QTest::newRow("edr type 9") << bytes("0101fc06002709000a00") << false
                                << bytes("040e040101fc12");
    QTest::newRow("edr power 11") << bytes("0101fc06002705000b00") << false
                                  << bytes("040e040101fc12");
    // The same bytes as the accepted channel 39 row. With leOnly set the command does not exist
    // for the controller, so it gets the Command Status (0f) of an unknown opcode; in that event
    // the status, 01, comes before the count and the opcode.
    QTest::newRow("edr le only") << bytes("0101fc06002705000a00") << true
                                 << bytes("040f04010101fc");
    QTest::newRow("unknown opcode") << bytes("01051000") << false << bytes("040f0401010510");
}

void tst_virtual_controller::answers()
{
    QFETCH(QByteArray, command);
    QFETCH(bool, leOnly);
    QFETCH(QByteArray, reply);

    zt_controller_core core;
    core.setLeOnly(leOnly);
    // Every row gets a fresh core and a single command, so the time can stay 0. Spaced hex keeps
    // the bytes readable when a row fails.
    QCOMPARE(core.answer(command, 0).toHex(' '), reply.toHex(' '));
}

// One core serves the whole test, so each step starts from the state the previous one left;
// reordering the blocks changes what they check.
void tst_virtual_controller::packetCount()
{
    zt_controller_core core;
    core.setPacketRate(1600);
    const QByteArray end = zt_hci::bleFrame(BleCommand::TestEnd, {});

    // The second argument is the time in milliseconds. Starting at 1000 instead of 0 shows that
    // the count rests on the difference between start and end, not on the end time alone.
    QCOMPARE(core.answer(bytes("011d200100"), 1000).toHex(), QByteArray("040e04011d2000"));
    QVERIFY(core.receiverRunning());
    // 6.25 s at 1600 packets/s: 10000 packets, sent little-endian.
    QCOMPARE(core.answer(end, 7250).toHex(), QByteArray("040e06011f20001027"));
    QVERIFY(!core.receiverRunning());
    // The count belongs to the test that was ended: a second Test End reports zero instead of
    // repeating 10000.
    QCOMPARE(core.answer(end, 8000).toHex(), QByteArray("040e06011f20000000"));

    // A long dwell stops the counter at its top instead of wrapping.
    core.answer(bytes("013320030a0100"), 0);
    // 60 s at 1600 packets/s would be 96000, above the 65535 that two bytes can hold. A wrapping
    // counter would report 96000 - 65536 = 30464.
    QCOMPARE(core.answer(end, 60000).toHex(), QByteArray("040e06011f2000ffff"));

    // A rejected receiver command leaves no test running; a transmitter counts nothing.
    QCOMPARE(core.answer(bytes("011d200128"), 0).toHex(), QByteArray("040e04011d2012"));
    // Had the refused command started a receiver at time 0, this would report 5 s x 1600 = 8000
    // packets.
    QCOMPARE(core.answer(end, 5000).toHex(), QByteArray("040e06011f20000000"));
    core.answer(bytes("011e2003002500"), 0);
    QVERIFY(core.transmitterRunning());
    QCOMPARE(core.answer(end, 5000).toHex(), QByteArray("040e06011f20000000"));

    // Reset ends a running test.
    core.answer(bytes("011d200100"), 0);
    core.answer(bytes("01030c00"), 100);
    QCOMPARE(core.answer(end, 5000).toHex(), QByteArray("040e06011f20000000"));
}

void tst_virtual_controller::identity_data()
{
    QTest::addColumn<QString>("options"); // the identity's changes, by their tool option
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");

    // The supported commands form a 64-byte bit map with one bit per command. Byte 28, for
    // example, holds 70, which is bits 4, 5 and 6 for the three version 1 test commands.
    QByteArray allCommands(64, '\0');
    allCommands[5] = char(0x80);  // Reset
    allCommands[14] = char(0x08); // Read Local Version Information
    allCommands[15] = char(0x02); // Read BD_ADDR
    allCommands[25] = char(0x04); // LE Read Local Supported Features
    allCommands[28] = char(0x70); // LE Receiver, Transmitter Test v1, LE Test End
    // Copied before the two v2 bits are set, so the copy differs in just those bits. Taken any
    // later, it would describe the full command set.
    QByteArray v1Commands = allCommands;
    allCommands[35] = char(0x80); // LE Receiver Test v2
    allCommands[36] = char(0x01); // LE Transmitter Test v2

    QTest::newRow("version") << "" << bytes("01011000")
                             << bytes("040e0c01011000"
                                      "0b00010bffff0100");
    // The option has to change two bytes, the HCI version at the start and the LMP version after
    // the revision: both go from 0b to 08.
    QTest::newRow("version 4.2") << "--hci-version 8" << bytes("01011000")
                                 << bytes("040e0c01011000"
                                          "080001"
                                          "08ffff0100");
    // Length 44 is 68: one byte of command count, two of opcode, one of status and the 64 bytes of
    // the map. The status is appended separately as '\0'.
    QTest::newRow("commands") << "" << bytes("01021000")
                              << bytes("040e44010210") + '\0' + allCommands;
    QTest::newRow("commands v1 only")
        << "--v1-only" << bytes("01021000") << bytes("040e44010210") + '\0' + v1Commands;
    // The second feature byte, 09, has bit 0 for the 2M PHY and bit 3 for the coded PHY. The next
    // two rows clear one each, leaving 08 and 01.
    QTest::newRow("le features") << "" << bytes("01032000")
                                 << bytes("040e0c01032000"
                                          "0009000000000000");
    QTest::newRow("le features no 2M") << "--no-le-2m" << bytes("01032000")
                                       << bytes("040e0c01032000"
                                                "0008000000000000");
    QTest::newRow("le features no coded") << "--no-coded" << bytes("01032000")
                                          << bytes("040e0c01032000"
                                                   "0001000000000000");
    QTest::newRow("address") << "" << bytes("01091000")
                             << bytes("040e0a01091000"
                                      "5a4b3c2b1a00");
    QTest::newRow("probe with parameters") << "" << bytes("0101100100") << bytes("040e0401011012");
    // An empty reply stands for no answer at all, not for an error event.
    QTest::newRow("silent to the probe") << "--no-probe" << bytes("01011000") << QByteArray();
    QTest::newRow("silent to the probe, tests answered")
        << "--no-probe" << bytes("011d200113") << bytes("040e04011d2000");
    QTest::newRow("v1 only: enhanced rx unknown")
        << "--v1-only" << bytes("013320030a0100") << bytes("040f0401013320");
    QTest::newRow("v1 only: enhanced tx unknown")
        << "--v1-only" << bytes("013420041325f001") << bytes("040f0401013420");
    QTest::newRow("v1 only: plain rx")
        << "--v1-only" << bytes("011d200113") << bytes("040e04011d2000");
    // Status 11 says that the parameters are valid but the PHY is not supported, which keeps it
    // apart from the 12 of a malformed command.
    QTest::newRow("no 2M: rx on 2M refused")
        << "--no-le-2m" << bytes("013320030a0200") << bytes("040e0401332011");
    QTest::newRow("no 2M: tx on coded")
        << "--no-le-2m" << bytes("013420041325f004") << bytes("040e0401342000");
    QTest::newRow("no coded: tx S=8 refused")
        << "--no-coded" << bytes("013420041325f003") << bytes("040e0401342011");
    QTest::newRow("no coded: tx S=2 refused")
        << "--no-coded" << bytes("013420041325f004") << bytes("040e0401342011");
    QTest::newRow("no coded: rx on 2M")
        << "--no-coded" << bytes("013320030a0200") << bytes("040e0401332000");
    // Bad parameters are reported as such before the PHY is looked at.
    QTest::newRow("no coded: bad channel first")
        << "--no-coded" << bytes("01332003280300") << bytes("040e0401332012");
}

void tst_virtual_controller::identity()
{
    QFETCH(QString, options);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);

    zt_controller_identity identity;
    // Empty parts are skipped, so a row with "" gives no words and leaves the feature flags on and
    // the default version in place.
    const QStringList words = options.split(' ', Qt::SkipEmptyParts);
    identity.le2m = !words.contains("--no-le-2m");
    identity.coded = !words.contains("--no-coded");
    identity.v2Tests = !words.contains("--v1-only");
    identity.answersProbe = !words.contains("--no-probe");
    // The version is read from the last word, so a row using --hci-version has to put it at the
    // end, followed by its number.
    if (words.contains("--hci-version"))
        identity.hciVersion = identity.lmpVersion = quint8(words.last().toUInt());
    zt_controller_core core;
    core.setIdentity(identity);
    QCOMPARE(core.answer(command, 0).toHex(' '), reply.toHex(' '));
}

void tst_virtual_controller::parserFindsPackets_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QList<QByteArray>>("packets");
    QTest::addColumn<int>("pending");

    QTest::newRow("whole") << QList<QByteArray>{bytes("011d200100")}
                           << QList<QByteArray>{bytes("011d200100")} << 0;
    // The length is the fourth byte, so nothing can be taken before it arrives; 00 then completes
    // the packet at once.
    QTest::newRow("byte by byte") << QList<QByteArray>{bytes("01"), bytes("1f"), bytes("20"),
                                                       bytes("00")}
                                  << QList<QByteArray>{bytes("011f2000")} << 0;
    QTest::newRow("two in one read")
        << QList<QByteArray>{bytes("011f200001030c00")}
        << QList<QByteArray>{bytes("011f2000"), bytes("01030c00")} << 0;
    // The bytes ff, 04 and 00 cannot begin a command packet, so the parser drops them and starts
    // at 01.
    QTest::newRow("noise first") << QList<QByteArray>{bytes("ff0400011f2000")}
                                 << QList<QByteArray>{bytes("011f2000")} << 0;
    // Dropped in one cut, however long the burst.
    QTest::newRow("long burst of noise")
        << QList<QByteArray>{QByteArray(512 * 1024, '\xff') + bytes("011f2000")}
        << QList<QByteArray>{bytes("011f2000")} << 0;
    // The length byte promises six parameters and two have come. Nothing is taken, and the four
    // header bytes plus those two stay pending, which makes 6.
    QTest::newRow("parameters still to come")
        << QList<QByteArray>{bytes("0101fc060027")} << QList<QByteArray>{} << 6;
}

void tst_virtual_controller::parserFindsPackets()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QList<QByteArray>, packets);
    QFETCH(int, pending);

    zt_hci_command_parser parser;
    QList<QByteArray> found;
    for (const QByteArray &piece : pieces) {
        parser.append(piece);
        QByteArray packet;
        // One piece can complete several packets, so the parser is drained after each append until
        // takePacket returns false. What pendingBytes reports at the end is then just the
        // unfinished remainder.
        while (parser.takePacket(&packet))
            found << packet;
    }
    QCOMPARE(found, packets);
    QCOMPARE(parser.pendingBytes(), pending);
}

void tst_virtual_controller::describe_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QString>("text");

    QTest::newRow("rx") << bytes("011d200100") << "LE Receiver Test v1: channel 0 (2402 MHz)";
    // LE channels are 2 MHz apart: 2402 + 2 x 19 = 2440. BR/EDR channels are 1 MHz apart, so
    // channel 39 in the row further down is 2402 + 39 = 2441.
    QTest::newRow("enhanced tx")
        << bytes("013420041325f004")
        << "LE Transmitter Test v2: channel 19 (2440 MHz), length 37, payload single carrier, "
           "PHY Coded S=2";
    QTest::newRow("test end") << bytes("011f2000") << "LE Test End";
    QTest::newRow("edr") << bytes("0101fc06002705000a00")
                         << "BR/EDR Test Configuration: TX, channel 39 (2441 MHz), 2-DH5, Pn9, "
                            "power level 10, hopping OFF";
    QTest::newRow("unknown") << bytes("0105100102") << "Opcode 0x1005: parameters 02";
    QTest::newRow("probe command") << bytes("01011000") << "Read Local Version Information";
    QTest::newRow("complete test end") << bytes("040e06011f20001027")
                                       << "Command Complete LE Test End: status 0x00, packets "
                                          "10000";
    QTest::newRow("status") << bytes("040f04010101fc")
                            << "Command Status BR/EDR Test Configuration: status 0x01";
    // One byte cannot hold an opcode and a length. The decoder has to say so and show the raw
    // bytes instead of reading on.
    QTest::newRow("truncated") << bytes("01") << "Malformed command: 01";
}

void tst_virtual_controller::describe()
{
    QFETCH(QByteArray, packet);
    QFETCH(QString, text);

    QCOMPARE(zt_hci_decode::describePacket(packet), text);
}

void tst_virtual_controller::answersWhileCallerBlocks()
{
    zt_virtual_controller device;
    QVERIFY(device.start());
    QSignalSpy frames(&device, &zt_virtual_controller::frameReceived);
    QSignalSpy replies(&device, &zt_virtual_controller::replySent);
    Host host;
    QVERIFY(host.open(device.portPath()));

    // This thread runs no event loop while it waits, so the answer comes from the controller's.
    const QByteArray frame = zt_hci::bleFrame(BleCommand::RxTest, {});
    QVERIFY(host.send(frame));
    QCOMPARE(host.receive(7).toHex(' '), QByteArray("04 0e 04 01 1d 20 00"));
    // The bytes can reach the host before replySent has been counted, so this waits with the event
    // loop running. The plain comparisons after it rely on the frame being signalled before its
    // reply.
    QTRY_COMPARE(replies.count(), 1);
    QCOMPARE(frames.count(), 1);
    QCOMPARE(frames.first().first().toByteArray(), frame);
    QCOMPARE(device.commandCount(), 1);
}

void tst_virtual_controller::faults_data()
{
    // The meaning of value depends on the fault: for ErrorStatus it is the status byte, so 0x0C
    // ends the reply, and for Garbage it is the number of stray bytes, so 2 puts 5a 00 in front.
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("none") << Fault::None << 0 << bytes("040e04011d2000");
    // Late and split replies change when the bytes arrive, not what they are, so both rows expect
    // the ordinary answer.
    QTest::newRow("late") << Fault::Late << 150 << bytes("040e04011d2000");
    QTest::newRow("split") << Fault::Split << 20 << bytes("040e04011d2000");
    QTest::newRow("wrong header") << Fault::WrongHeader << 0 << bytes("040e0401000000");
    QTest::newRow("error status") << Fault::ErrorStatus << 0x0C << bytes("040e04011d200c");
    QTest::newRow("command status in place of complete")
        << Fault::WrongEventKind << 0 << bytes("040f0400011d20");
    QTest::newRow("truncated") << Fault::TruncatedEvent << 0 << bytes("04");
    QTest::newRow("garbage 2") << Fault::Garbage << 2 << bytes("5a00040e04011d2000");
}

// Each fault in the table still sends at least one byte. Silent and CloseLine show themselves in
// other ways and are covered by tests of their own.
void tst_virtual_controller::faults()
{
    QFETCH(Fault, fault);
    QFETCH(int, value);
    QFETCH(QByteArray, reply);

    zt_virtual_controller device;
    device.setFault(fault, value); // before start: kept for the line it opens
    QVERIFY(device.start());
    Host host;
    QVERIFY(host.open(device.portPath()));
    QVERIFY(host.send(bytes("011d200100")));
    QCOMPARE(host.receive(reply.size()).toHex(' '), reply.toHex(' '));
}

void tst_virtual_controller::splitArrivesInPieces()
{
    zt_virtual_controller device;
    QVERIFY(device.start());
    // Set after start here, unlike in faults(): a line that is already running takes a new fault
    // too.
    device.setFault(Fault::Split, 200);
    Host host;
    QVERIFY(host.open(device.portPath()));
    QSignalSpy replies(&device, &zt_virtual_controller::replySent);

    QVERIFY(host.send(zt_hci::bleFrame(BleCommand::TestEnd, {})));
    QCOMPARE(host.receive(9).toHex(' '), QByteArray("04 0e 06 01 1f 20 00 00 00"));
    // Pieces can only come together if this thread falls behind, never split further.
    QVERIFY(host.reads() >= 2);
    QTRY_COMPARE(replies.count(), 1);
}

// Queued faults are used up one per command, in order, before the standing fault applies again.
// Here the first command meets Silent, the second None and answers 00, and the third falls back to
// ErrorStatus and answers 12.
void tst_virtual_controller::queuedFaultsComeFirst()
{
    zt_virtual_controller device;
    QVERIFY(device.start());
    device.setFault(Fault::ErrorStatus, 0x12);
    device.queueFault(Fault::Silent);
    device.queueFault(Fault::None);
    Host host;
    QVERIFY(host.open(device.portPath()));
    QSignalSpy frames(&device, &zt_virtual_controller::frameReceived);

    const QByteArray frame = zt_hci::bleFrame(BleCommand::LeReset, {});
    QVERIFY(host.send(frame));
    // Waits until the device has taken the first command. It sends no reply, so the frame signal
    // is the one sign that Silent has been used.
    QTRY_COMPARE(frames.count(), 1);
    QVERIFY(host.send(frame));
    // The silent first command got nothing: the first bytes belong to the second.
    QCOMPARE(host.receive(7).toHex(), QByteArray("040e0401030c00"));
    QVERIFY(host.send(frame));
    QCOMPARE(host.receive(7).toHex(), QByteArray("040e0401030c12"));
}

void tst_virtual_controller::closeLine()
{
    zt_virtual_controller device;
    QVERIFY(device.start());
    // The value is the number of commands answered before the line closes: the first gets its
    // reply, the second closes the line. The second is still counted, which is why commandCount is
    // 2 below.
    device.setFault(Fault::CloseLine, 1);
    Host host;
    QVERIFY(host.open(device.portPath()));
    QSignalSpy closed(&device, &zt_virtual_controller::lineClosed);

    const QByteArray frame = zt_hci::bleFrame(BleCommand::LeReset, {});
    QVERIFY(host.send(frame));
    QCOMPARE(host.receive(7).toHex(), QByteArray("040e0401030c00"));
    QVERIFY(host.send(frame));
    QVERIFY(closed.wait(10000));
    QCOMPARE(device.commandCount(), 2);
    // The host sees the hang-up on its descriptor.
    pollfd descriptor = {host.port().handle(), POLLIN, 0};
    QCOMPARE(::poll(&descriptor, 1, 5000), 1);
    // poll reports POLLHUP whether or not it is asked for, so requesting POLLIN alone is enough.
    QVERIFY(descriptor.revents & POLLHUP);
}

void tst_virtual_controller::restartGivesNewLine()
{
    zt_virtual_controller device;
    QVERIFY(!device.isRunning());
    QVERIFY(device.portPath().isEmpty());
    QVERIFY(device.start());
    const QString first = device.portPath();
    QVERIFY(first.startsWith(QLatin1String("/dev/")));
    device.stop();
    QVERIFY(!device.isRunning());
    QVERIFY(device.start());
    Host host;
    // The path is asked for again because the second start opens a new line; the one kept in first
    // belongs to the stopped line.
    QVERIFY(host.open(device.portPath()));
    QVERIFY(host.send(zt_hci::bleFrame(BleCommand::LeReset, {})));
    QCOMPARE(host.receive(7).toHex(), QByteArray("040e0401030c00"));
}

QTEST_GUILESS_MAIN(tst_virtual_controller)
#include "tst_virtual_controller.moc"
