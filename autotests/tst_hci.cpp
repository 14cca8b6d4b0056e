/*
 * Checks the `zt_hci` functions against hand-written byte strings, covering the command frames
 * sent out, the reply header expected for each, the verdict on a received reply, the test for a
 * completely received event and the text helpers. Except for the command name test, each check is
 * a pair: a `_data` function fills a table of inputs and expected results, and the function of the
 * same base name runs once per row. No device is needed, because replies are written out as hex.
 * The rows share no state, so they can run singly or in any order.
 */
#include "zt_hci.h"

#include <QtTest>

using zt_hci::BleCommand;
using zt_hci::ReplyKind;
using zt_hci::ReplyOutcome;

// QtTest stores table cells as `QVariant`, so a type used with `addColumn` and `QFETCH` must be
// known to the meta-type system. Removing one of these declarations breaks the columns of that
// type. They stand at global scope because the macro specialises a Qt template.
Q_DECLARE_METATYPE(BleCommand)
Q_DECLARE_METATYPE(ReplyKind)
Q_DECLARE_METATYPE(ReplyOutcome)
Q_DECLARE_METATYPE(zt_hci::BleParameters)
Q_DECLARE_METATYPE(zt_hci::EdrParameters)

namespace {

QByteArray bytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// All six arguments are `quint8`, so two swapped values still compile and only show up as a wrong
// frame. Rows must keep the order channel, data length, payload, phy, modulation index, power.
zt_hci::BleParameters ble(quint8 channel,
                          quint8 dataLength,
                          quint8 payload,
                          quint8 phy,
                          quint8 modulationIndex,
                          quint8 power)
{
    zt_hci::BleParameters parameters;
    parameters.channel = channel;
    parameters.dataLength = dataLength;
    parameters.payload = payload;
    parameters.phy = phy;
    parameters.modulationIndex = modulationIndex;
    parameters.power = power;
    return parameters;
}

} // namespace

// QtTest calls the private slots as tests and pairs them by name, so renaming `bleFrames` without
// `bleFrames_data` would leave it without rows. `commandNames` has no table and runs once.
class tst_hci : public QObject
{
    Q_OBJECT

private slots:
    void bleFrames_data();
    void bleFrames();
    void edrFrames_data();
    void edrFrames();
    void commandNames();
    void commandTable_data();
    void commandTable();
    void checkReply_data();
    void checkReply();
    void completeness_data();
    void completeness();
    void hexText_data();
    void hexText();
};

// A frame here is 01, the opcode with its low byte first, a length byte, then the parameters. A
// header is the start of the matching reply: 04 0e, the event length, 01, and the same two opcode
// bytes.
void tst_hci::bleFrames_data()
{
    QTest::addColumn<BleCommand>("command");
    QTest::addColumn<zt_hci::BleParameters>("parameters");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("header");

    // Parameters a command does not use are set on purpose: they must stay out of its frame.
    const zt_hci::BleParameters busy = ble(7, 0x25, 3, 2, 1, 9);
    QTest::newRow("rx ch0") << BleCommand::RxTest << ble(0, 0, 0, 1, 0, 0) << bytes("011d200100")
                            << bytes("040e04011d20");
    // Only the channel goes out: 39 becomes 0x27 and the length byte is 1, although five other
    // fields are set.
    QTest::newRow("rx ch39 ignores the rest") << BleCommand::RxTest << ble(39, 0x25, 3, 2, 1, 9)
                                              << bytes("011d200127") << bytes("040e04011d20");
    // The enhanced receiver frame takes channel, phy and modulation index in that order, here 0c
    // 03 01. Data length, payload and power are left out.
    QTest::newRow("enhanced rx coded stable") << BleCommand::EnRxTest << ble(12, 0x25, 3, 3, 1, 9)
                                              << bytes("013320030c0301") << bytes("040e04013320");
    QTest::newRow("tx prbs15") << BleCommand::TxTest << busy << bytes("011e2003072503")
                               << bytes("040e04011e20");
    QTest::newRow("tx single carrier") << BleCommand::TxTest << ble(39, 0xFF, 0xF0, 1, 0, 0)
                                       << bytes("011e200327fff0") << bytes("040e04011e20");
    // Four parameters follow: channel 19 as 13, length 25, payload f0, phy 04. The modulation
    // index of 1 must not appear, unlike in the enhanced receiver frame.
    QTest::newRow("enhanced tx n19 len 0x25 single carrier S=2")
        << BleCommand::EnTxTest << ble(19, 0x25, 0xF0, 4, 1, 9) << bytes("013420041325f004")
        << bytes("040e04013420");
    // The expected event length is 06 where the other commands have 04, since this reply carries a
    // two-byte packet count after its status.
    QTest::newRow("test end") << BleCommand::TestEnd << busy << bytes("011f2000")
                              << bytes("040e06011f20");
    QTest::newRow("reset") << BleCommand::LeReset << busy << bytes("01030c00")
                           << bytes("040e0401030c");
    QTest::newRow("power 10") << BleCommand::PowerTest << ble(7, 0x25, 3, 2, 1, 10)
                              << bytes("0185f8010a") << bytes("040e040185f8");
}

void tst_hci::bleFrames()
{
    QFETCH(BleCommand, command);
    QFETCH(zt_hci::BleParameters, parameters);
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, header);

    // Both sides are turned into spaced hex so that a failing row prints readable bytes.
    QCOMPARE(zt_hci::bleFrame(command, parameters).toHex(' '), frame.toHex(' '));
    QCOMPARE(zt_hci::bleExpectedHeader(command).toHex(' '), header.toHex(' '));
    QCOMPARE(zt_hci::bleExpectedHeader(command).size(), zt_hci::HeaderLength);
    // The fourth byte must equal the number of bytes after it: `011e2003072503` has seven bytes,
    // so it holds 3. This reads the table's frame, which the first comparison has already matched
    // to the built one, as a failed `QCOMPARE` leaves the function.
    QCOMPARE(quint8(frame.at(3)), quint8(frame.size() - 4));
}

void tst_hci::edrFrames_data()
{
    QTest::addColumn<zt_hci::EdrParameters>("parameters");
    QTest::addColumn<QByteArray>("frame");

    // Default-constructed parameters must give a block of six zero bytes, so this row also pins
    // the defaults of `EdrParameters`.
    QTest::newRow("first entries") << zt_hci::EdrParameters() << bytes("0101fc06000000000000");
    // Fields not set here keep their defaults. The block becomes 00 27 05 00 0a 00, with channel
    // 39 as 27, packet type 5, and power 10 as 0a in the fifth place.
    zt_hci::EdrParameters ch39;
    ch39.channel = 39;
    ch39.power = 10;
    ch39.packetType = 5;
    QTest::newRow("ch39 power 10 2-DH5") << ch39 << bytes("0101fc06002705000a00");
    // The block's byte order differs from the page's: mode, channel, type, data, power, hopping.
    zt_hci::EdrParameters all;
    all.mode = 1;
    all.channel = 78;
    all.packetType = 8;
    all.dataType = 1;
    all.power = 3;
    all.hopping = 1;
    QTest::newRow("rx ch78 3-DH5 single carrier hopping") << all << bytes("0101fc06014e08010301");
}

void tst_hci::edrFrames()
{
    QFETCH(zt_hci::EdrParameters, parameters);
    QFETCH(QByteArray, frame);

    QCOMPARE(zt_hci::edrFrame(parameters).toHex(' '), frame.toHex(' '));
    // The header does not depend on the parameters, so the same value is expected for each row.
    QCOMPARE(zt_hci::edrExpectedHeader().toHex(' '), QByteArray("04 0e 04 01 01 fc"));
}

void tst_hci::commandNames()
{
    const QStringList names = zt_hci::bleCommandNames();
    // The order of the list is checked as well as its contents, so reordering the names fails
    // here.
    QCOMPARE(names, QStringList({"RX_TEST_CMD", "EN_RX_TEST_CMD", "TX_TEST_CMD", "EN_TX_TEST_CMD",
                                 "TEST_END_CMD", "LE_RESET_CMD", "POWER_TEST_CMD"}));
    // Each name must survive the trip to a command and back, which also shows that no two names
    // map to the same command.
    for (const QString &name : names) {
        BleCommand command = BleCommand::RxTest;
        QVERIFY(zt_hci::bleCommandFromName(name, &command));
        QCOMPARE(zt_hci::bleCommandName(command), name);
    }
    // A failed lookup must leave the output argument as it was. The match is case-sensitive, so
    // the lower-case name is refused, and so is a null string.
    BleCommand untouched = BleCommand::PowerTest;
    QVERIFY(!zt_hci::bleCommandFromName(QStringLiteral("rx_test_cmd"), &untouched));
    QVERIFY(!zt_hci::bleCommandFromName(QString(), &untouched));
    QCOMPARE(untouched, BleCommand::PowerTest);
    QCOMPARE(zt_hci::bleOpcode(BleCommand::PowerTest), quint16(0xF885));
}

// `octet` and `bit` give a command's place in the supported-commands bit list. Rows without a
// place use -1 and 0, which are also the values `commandTable` starts from.
void tst_hci::commandTable_data()
{
    QTest::addColumn<quint16>("opcode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<int>("octet"); // in the supported-commands list, -1 for none
    QTest::addColumn<int>("bit");

    QTest::newRow("reset") << quint16(0x0C03) << "Reset"
                           << "Reset" << 5 << 7;
    QTest::newRow("local version") << quint16(0x1001) << "Read Local Version Information"
                                   << "Read Local Version Information" << 14 << 3;
    QTest::newRow("local commands") << quint16(0x1002) << "Read Local Supported Commands"
                                    << "Read Local Supported Commands" << -1 << 0;
    QTest::newRow("address") << quint16(0x1009) << "Read BD_ADDR"
                             << "Read BD_ADDR" << 15 << 1;
    QTest::newRow("le features") << quint16(0x2003) << "LE Read Local Supported Features"
                                 << "LE Read Local Supported Features" << 25 << 2;
    QTest::newRow("receiver v1") << quint16(0x201D) << "LE Receiver Test (version 1)"
                                 << "LE Receiver Test v1" << 28 << 4;
    QTest::newRow("transmitter v1") << quint16(0x201E) << "LE Transmitter Test (version 1)"
                                    << "LE Transmitter Test v1" << 28 << 5;
    QTest::newRow("test end") << quint16(0x201F) << "LE Test End"
                              << "LE Test End" << 28 << 6;
    QTest::newRow("receiver v2") << quint16(0x2033) << "LE Receiver Test (version 2)"
                                 << "LE Receiver Test v2" << 35 << 7;
    // Bits run from 0 to 7 and then move to the next octet: the receiver row sits at octet 35 bit
    // 7, and this one follows at octet 36 bit 0.
    QTest::newRow("transmitter v2") << quint16(0x2034) << "LE Transmitter Test (version 2)"
                                    << "LE Transmitter Test v2" << 36 << 0;
    QTest::newRow("vendor power") << quint16(0xF885) << "Vendor Transmit Power"
                                  << "Vendor Transmit Power" << -1 << 0;
    QTest::newRow("edr block") << quint16(0xFC01) << "BR/EDR Test Configuration"
                               << "BR/EDR Test Configuration" << -1 << 0;
    // An opcode outside the table must give empty names and no list position, not an error.
    QTest::newRow("unknown") << quint16(0x1234) << ""
                             << "" << -1 << 0;
}

// The one table names every command and places it in the supported-commands list; the probe,
// the simulator and the decoded trace read it from here.
void tst_hci::commandTable()
{
    QFETCH(quint16, opcode);
    QFETCH(QString, title);
    QFETCH(QString, shortName);
    QFETCH(int, octet);
    QFETCH(int, bit);
    QCOMPARE(zt_hci::commandTitle(opcode), title);
    QCOMPARE(zt_hci::commandShortName(opcode), shortName);
    // The outputs are preset to the values expected of an unlisted opcode, so such rows pass only
    // if `listedBit` leaves them alone or writes those same values.
    int gotOctet = -1;
    int gotBit = 0;
    QCOMPARE(zt_hci::listedBit(opcode, &gotOctet, &gotBit), octet >= 0);
    QCOMPARE(gotOctet, octet);
    QCOMPARE(gotBit, bit);
    // `listedOpcodes` and `listedBit` must agree on which commands have a place in the list.
    QCOMPARE(zt_hci::listedOpcodes().contains(opcode), octet >= 0);
}

void tst_hci::checkReply_data()
{
    QTest::addColumn<ReplyKind>("kind");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("secondWaitTimedOut");
    QTest::addColumn<ReplyOutcome>("outcome");
    QTest::addColumn<QString>("message");
    // The column is an `int` so that -1 can stand beside the full 16-bit range up to 65535.
    QTest::addColumn<int>("packets"); // -1: no count

    const QByteArray rx = zt_hci::bleExpectedHeader(BleCommand::RxTest);
    const QByteArray end = zt_hci::bleExpectedHeader(BleCommand::TestEnd);
    const QByteArray edr = zt_hci::edrExpectedHeader();
    const ReplyKind le = ReplyKind::Ble;
    const ReplyKind br = ReplyKind::Edr;

    QTest::newRow("success") << le << rx << bytes("040e04011d2000") << false
                             << ReplyOutcome::Success << QString() << -1;
    // For `Ble` replies the byte at index 3 is not compared: it is 05 here against 01 in the
    // header, and the reply still succeeds. The next row shows that `Edr` does compare it.
    QTest::newRow("fourth byte ignored")
        << le << rx << bytes("040e04051d2000") << false << ReplyOutcome::Success << QString() << -1;
    QTest::newRow("fourth byte counted for edr")
        << br << edr << bytes("040e040201fc00") << false << ReplyOutcome::HeaderError
        << "ERROR: Device response data error, please try again!" << -1;
    QTest::newRow("edr success") << br << edr << bytes("040e040101fc00") << false
                                 << ReplyOutcome::Success << QString() << -1;
    // The same two bytes after the status would be read as 10000 packets in a test end reply. The
    // `Edr` kind must not report them.
    QTest::newRow("edr never counts packets") << br << edr << bytes("040e040101fc001027") << false
                                              << ReplyOutcome::Success << QString() << -1;
    // A reply shorter than the six-byte header is `Missing`, even though the second wait also
    // timed out. The length is therefore decided before the timeout flag matters.
    QTest::newRow("empty reply") << le << rx << QByteArray() << true << ReplyOutcome::Missing
                                 << "ERROR: Device response data missing, please try again!" << -1;
    QTest::newRow("five-byte reply")
        << le << rx << bytes("040e04011d") << true << ReplyOutcome::Missing
        << "ERROR: Device response data missing, please try again!" << -1;
    // With exactly the six header bytes present, the status is still absent and the flag picks the
    // outcome: true gives `StatusTimeout`, false gives `NoReturnData` in the next row.
    QTest::newRow("header only") << le << rx << bytes("040e04011d20") << true
                                 << ReplyOutcome::StatusTimeout
                                 << "ERROR: Timeout waiting for device test to complete, please "
                                    "try again!"
                                 << -1;
    QTest::newRow("header only, nothing more read")
        << le << rx << bytes("040e04011d20") << false << ReplyOutcome::NoReturnData
        << "ERROR: No device return data received, please try again!" << -1;
    QTest::newRow("status 0x12") << le << rx << bytes("040e04011d2012") << false
                                 << ReplyOutcome::TestFailed
                                 << "ERROR: Test failed, return code = 0x12" << -1;
    // The code is printed without zero padding, so 0x0c appears as 0xc.
    QTest::newRow("status 0x0c") << br << edr << bytes("040e040101fc0c") << false
                                 << ReplyOutcome::TestFailed
                                 << "ERROR: Test failed, return code = 0xc" << -1;
    QTest::newRow("status 0xff") << le << rx << bytes("040e04011d20ff") << false
                                 << ReplyOutcome::TestFailed
                                 << "ERROR: Test failed, return code = 0xff" << -1;
    // The count follows the status with its low byte first: 10 27 is 0x2710, or 10000.
    QTest::newRow("test end 10000 packets") << le << end << bytes("040e06011f20001027") << false
                                            << ReplyOutcome::Success << QString() << 10000;
    QTest::newRow("test end 65535 packets") << le << end << bytes("040e06011f2000ffff") << false
                                            << ReplyOutcome::Success << QString() << 65535;
    // The information commands return their own parameters after the status.
    QTest::newRow("version reply is no count")
        << le << bytes("040e0c010110") << bytes("040e0c010110000b00000bffff0000") << false
        << ReplyOutcome::Success << QString() << -1;
    QTest::newRow("address reply is no count")
        << le << bytes("040e0a010910") << bytes("040e0a0109100011223344556677") << false
        << ReplyOutcome::Success << QString() << -1;
    // This reply has the same length and trailing bytes as a test end reply, and only the opcode
    // differs. The count must therefore depend on the opcode, not on the size alone.
    QTest::newRow("receiver start with trailing bytes is no count")
        << le << bytes("040e06011d20") << bytes("040e06011d20001027") << false
        << ReplyOutcome::Success << QString() << -1;
    // A count needs both of its bytes. With one byte the reply still succeeds, but no count is
    // reported.
    QTest::newRow("one byte after the status is no count")
        << le << end << bytes("040e06011f200010") << false << ReplyOutcome::Success << QString()
        << -1;
    // The event code is 0f instead of 0e, so the header comparison fails before any status is
    // looked at.
    QTest::newRow("command status")
        << le << rx << bytes("040f0401011d20") << false << ReplyOutcome::HeaderError
        << "ERROR: Device response data error, please try again!" << -1;
    QTest::newRow("wrong opcode") << le << rx << bytes("040e04011e2000") << false
                                  << ReplyOutcome::HeaderError
                                  << "ERROR: Device response data error, please try again!" << -1;
    QTest::newRow("wrong event length")
        << le << end << bytes("040e04011f2000") << false << ReplyOutcome::HeaderError
        << "ERROR: Device response data error, please try again!" << -1;
    // A non-zero status wins over the packet bytes behind it, so no count is reported for a failed
    // test.
    QTest::newRow("failed status hides the count")
        << le << end << bytes("040e06011f200c1027") << false << ReplyOutcome::TestFailed
        << "ERROR: Test failed, return code = 0xc" << -1;
}

void tst_hci::checkReply()
{
    QFETCH(ReplyKind, kind);
    QFETCH(QByteArray, expected);
    QFETCH(QByteArray, reply);
    QFETCH(bool, secondWaitTimedOut);
    QFETCH(ReplyOutcome, outcome);
    QFETCH(QString, message);
    QFETCH(int, packets);

    // The function takes the reply before the expected header, the reverse of the table's columns.
    // Both are `QByteArray`, so a swap would compile.
    const zt_hci::ReplyCheck check = zt_hci::checkReply(kind, reply, expected, secondWaitTimedOut);
    QCOMPARE(check.outcome, outcome);
    QCOMPARE(check.message, message);
    QCOMPARE(check.hasPacketCount, packets >= 0);
    // The count is compared only when one is expected; otherwise the flag alone is checked.
    if (packets >= 0)
        QCOMPARE(int(check.packetCount), packets);
    // The status is the byte right after the header, at index 6. The `TestFailed` rows are all at
    // least seven bytes long, which keeps `at` within range.
    if (outcome == ReplyOutcome::TestFailed)
        QCOMPARE(check.status, quint8(reply.at(zt_hci::HeaderLength)));
}

// The full length is the third byte plus the three bytes up to and including it, so 04 gives 7 and
// 06 gives 9. Until that byte has arrived the length is 0, meaning unknown.
void tst_hci::completeness_data()
{
    QTest::addColumn<QByteArray>("collected");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("complete");

    // A length of 0 must not count as complete, although zero collected bytes would satisfy a
    // plain size comparison.
    QTest::newRow("nothing") << QByteArray() << 0 << false;
    QTest::newRow("two bytes, length unknown") << bytes("040e") << 0 << false;
    QTest::newRow("length known") << bytes("040e04") << 7 << false;
    QTest::newRow("header only") << bytes("040e04011d20") << 7 << false;
    QTest::newRow("whole") << bytes("040e04011d2000") << 7 << true;
    QTest::newRow("test end without count") << bytes("040e06011f2000") << 9 << false;
    QTest::newRow("test end whole") << bytes("040e06011f20001027") << 9 << true;
    // Extra bytes after the event do not make it incomplete: eight bytes are collected and seven
    // needed.
    QTest::newRow("more than the event") << bytes("040e04011d200004") << 7 << true;
    QTest::newRow("command status whole") << bytes("040f0401011d20") << 7 << true;
    QTest::newRow("empty event") << bytes("040e00") << 3 << true;
    // The length byte has to be read as unsigned: ff is 255, plus 3 gives 258. Read as a signed
    // byte it would be -1 and give 2.
    QTest::newRow("longest event") << bytes("040eff") << 258 << false;
}

void tst_hci::completeness()
{
    QFETCH(QByteArray, collected);
    QFETCH(int, length);
    QFETCH(bool, complete);

    QCOMPARE(zt_hci::completeEventLength(collected), length);
    QCOMPARE(zt_hci::isEventComplete(collected), complete);
}

// The text is upper case with one space between bytes and none at the end, and a leading zero is
// kept, as in 0A.
void tst_hci::hexText_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("one byte") << bytes("0a") << "0A";
    QTest::newRow("reply") << bytes("040e04011d2000") << "04 0E 04 01 1D 20 00";
    QTest::newRow("high bytes") << bytes("fff0ab") << "FF F0 AB";
}

void tst_hci::hexText()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, text);

    QCOMPARE(zt_hci::hexText(data), text);
}

// The guiless main creates a `QCoreApplication`, so the tests run without a display. The `.moc`
// include after it is needed because the `Q_OBJECT` class is declared in this source file and not
// in a header.
QTEST_GUILESS_MAIN(tst_hci)
#include "tst_hci.moc"
