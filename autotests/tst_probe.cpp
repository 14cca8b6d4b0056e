/*
 * Tests the code that asks a Bluetooth controller over HCI what it is and what it can do. The
 * tests follow the path of the data: the request frames, the decoding of replies into a
 * DeviceInfo, then the support answers, refusals and texts drawn from it. Helpers in the unnamed
 * namespace build replies and DeviceInfo values by hand, so no device is needed. Table-driven
 * tests take their rows from the _data function of the same name.
 */
#include "zt_company.h"
#include "zt_hci_status.h"
#include "zt_probe.h"

#include <QtTest>

using zt_hci::BleCommand;
using zt_probe::Query;
using zt_probe::Support;

// QtTest stores column values by metatype, so these types need one before addColumn() and QFETCH
// can carry them.
Q_DECLARE_METATYPE(Query)
Q_DECLARE_METATYPE(Support)
Q_DECLARE_METATYPE(BleCommand)

namespace {

QByteArray bytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// A Command Complete for the opcode, with the status and return parameters.
QByteArray complete(quint16 opcode, const QByteArray &qbaReturn, quint8 status = 0)
{
    // 04 marks an HCI event and 0e is the code for Command Complete.
    QByteArray event = bytes("040e");
    // Counts the bytes after itself: one for the allowed packets, two for the opcode, one for the
    // status, then the return parameters. Eight return bytes give 4 + 8 = 0x0c and an event of 15
    // bytes in all.
    event.append(char(4 + qbaReturn.size()));
    event.append(char(0x01));
    // HCI sends the low byte first, so 0x1001 goes out as 01 10.
    event.append(char(opcode & 0xFF));
    event.append(char(opcode >> 8));
    event.append(char(status));
    return event + qbaReturn;
}

// The supported-commands list with the given (octet, bit) pairs set.
QByteArray commandList(const QList<QPair<int, int>> &bits)
{
    // The list is 64 octets long, so an octet number must stay within 0 to 63. Bits of one octet
    // add up: (28, 4), (28, 5) and (28, 6) together make 0x70.
    QByteArray list(64, '\0');
    for (const auto &bit : bits)
        list[bit.first] = char(quint8(list.at(bit.first)) | (1 << bit.second));
    return list;
}

// 5:7 stands for Reset, 28:4 to 28:6 for the version 1 receiver test, transmitter test and test
// end, and 35:7 and 36:0 for the version 2 receiver and transmitter tests. kV1Tests leaves out the
// last two.
const QList<QPair<int, int>> kAllTests{{5, 7}, {28, 4}, {28, 5}, {28, 6}, {35, 7}, {36, 0}};
const QList<QPair<int, int>> kV1Tests{{5, 7}, {28, 4}, {28, 5}, {28, 6}};

// Everything a decode may have set, in one comparable line.
QString summary(const zt_probe::DeviceInfo &info)
{
    // A field appears only when its has flag is set, so an info that learned nothing gives an
    // empty line, as the failing decode rows expect.
    QStringList parts;
    if (info.hasVersion)
        parts << QStringLiteral("version %1 rev %2 lmp %3 maker %4 sub %5")
                     .arg(info.hciVersion, 2, 16, QLatin1Char('0'))
                     .arg(info.hciRevision, 4, 16, QLatin1Char('0'))
                     .arg(info.lmpVersion, 2, 16, QLatin1Char('0'))
                     .arg(info.manufacturer, 4, 16, QLatin1Char('0'))
                     .arg(info.lmpSubversion, 4, 16, QLatin1Char('0'));
    if (info.hasCommands)
        parts << QStringLiteral("commands %1")
                     .arg(QString::fromLatin1(info.supportedCommands.toHex()));
    if (info.hasLeFeatures)
        parts << QStringLiteral("features %1").arg(info.leFeatures, 16, 16, QLatin1Char('0'));
    if (info.hasAddress)
        parts << QStringLiteral("address %1").arg(QString::fromLatin1(info.address.toHex()));
    return parts.join(QStringLiteral("; "));
}

// Both has flags are set whatever the values are, so a missing bit means "No" and not "Unknown".
// Version and address stay unlearned until a test decodes them into the result.
zt_probe::DeviceInfo probed(const QList<QPair<int, int>> &commands, quint64 features)
{
    zt_probe::DeviceInfo info;
    info.hasCommands = true;
    info.supportedCommands = commandList(commands);
    info.hasLeFeatures = true;
    info.leFeatures = features;
    return info;
}

// Bit positions in the LE feature mask: 0x100 for the 2M PHY and 0x800 for the Coded PHY, 0x900
// for both.
constexpr quint64 k2m = quint64(1) << 8;
constexpr quint64 kCoded = quint64(1) << 11;

zt_hci::BleParameters withPhy(quint8 phy)
{
    zt_hci::BleParameters parameters;
    parameters.phy = phy;
    return parameters;
}

} // namespace

class tst_probe : public QObject
{
    Q_OBJECT

private slots:
    void frames_data();
    void frames();
    void decode_data();
    void decode();
    void versionNames_data();
    void versionNames();
    void addressText();
    void companyText();
    void commandSupport_data();
    void commandSupport();
    void phySupport_data();
    void phySupport();
    void refusal_data();
    void refusal();
    void describe();
    void identityText_data();
    void identityText();
};

void tst_probe::frames_data()
{
    QTest::addColumn<Query>("query");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("header");

    // The request is 01 for a command, the opcode 0x1001 low byte first, and a parameter length of
    // zero. The header expected back runs up to the opcode and so ends before the status; its 0c
    // is 4 + 8 return bytes.
    QTest::newRow("version") << Query::LocalVersion << bytes("01011000") << bytes("040e0c010110");
    // 0x44 is 68: the four fixed bytes and the 64 octets of the list.
    QTest::newRow("commands") << Query::LocalCommands << bytes("01021000") << bytes("040e44010210");
    QTest::newRow("le features") << Query::LeFeatures << bytes("01032000") << bytes("040e0c010320");
    // 0x0a is 4 + 6, for a six-byte address.
    QTest::newRow("address") << Query::Address << bytes("01091000") << bytes("040e0a010910");
}

void tst_probe::frames()
{
    QFETCH(Query, query);
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, header);
    QCOMPARE(zt_probe::frame(query).toHex(' '), frame.toHex(' '));
    QCOMPARE(zt_probe::expectedHeader(query).toHex(' '), header.toHex(' '));
}

void tst_probe::decode_data()
{
    QTest::addColumn<Query>("query");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("decoded");

    // Two-byte fields come low byte first: 00 01 reads as revision 0x0100, 0f 00 as maker 0x000f
    // and 34 12 as subversion 0x1234.
    const QByteArray version = bytes("0b00010b0f003412");
    const QString versionText = "version 0b rev 0100 lmp 0b maker 000f sub 1234";
    QTest::newRow("version") << Query::LocalVersion << complete(0x1001, version) << true
                             << QString() << versionText;
    // Devices report any number of allowed command packets.
    QByteArray fivePackets = complete(0x1001, version);
    // Byte 3 is the packet count, which expectedHeader() gives as 1. Comparing the whole header
    // byte for byte would turn this valid reply away.
    fivePackets[3] = 5;
    QTest::newRow("version, five packets allowed")
        << Query::LocalVersion << fivePackets << true << QString() << versionText;
    // Twelve bytes are left, while the length byte still promises the full 15.
    QTest::newRow("version truncated") << Query::LocalVersion << complete(0x1001, version).left(12)
                                       << false << "reply too short (12 of 15 bytes)" << QString();
    // The event says twelve parameters but brings only ten (the wait ran out).
    QTest::newRow("version cut off inside the event")
        << Query::LocalVersion << bytes("040e0c0101100000010b0f00") << false
        << "reply too short (12 of 15 bytes)" << QString();
    // A newer controller's longer reply: known fields read, the rest ignored.
    QTest::newRow("version oversized")
        << Query::LocalVersion << complete(0x1001, version + bytes("aabbccdd")) << true << QString()
        << versionText;
    // The event ends where its length byte says, at 15 bytes; the start of another event behind it
    // must not disturb the decode.
    QTest::newRow("version with bytes after the event")
        << Query::LocalVersion << complete(0x1001, version) + bytes("040e") << true << QString()
        << versionText;
    // All 15 bytes are there, but a length of 8 ends the event after 3 + 8 = 11, and bytes past
    // that end must not be read as version fields.
    QTest::newRow("version with a short event length")
        << Query::LocalVersion << bytes("040e0801011000") + version << false
        << "reply too short (11 of 15 bytes)" << QString();
    // The return parameters are complete, yet a status other than zero means that none of them may
    // be taken over.
    QTest::newRow("version status 0x0c") << Query::LocalVersion << complete(0x1001, version, 0x0C)
                                         << false << "Status 0x0c: Command Disallowed" << QString();
    // A Command Status puts the status before the packet count and opcode: 01 is the status, the
    // next 01 the count, then 01 10 the opcode. It carries no return parameters, so it is reported
    // as an error of its own.
    QTest::newRow("version command status")
        << Query::LocalVersion << bytes("040f0401010110") << false
        << "the device answered Command Status 0x01 Unknown HCI Command" << QString();
    // Well formed apart from the opcode, as a late answer to another query would be; its fields
    // must not pass for a version.
    QTest::newRow("version answered for another opcode")
        << Query::LocalVersion << complete(0x1009, version) << false
        << "the reply is not this command's Command Complete" << QString();
    QTest::newRow("no answer") << Query::LocalVersion << QByteArray() << false << "no answer"
                               << QString();
    // Six bytes end just before the status, and the message then gives the count without a total.
    QTest::newRow("header only") << Query::LocalVersion << bytes("040e0c010110") << false
                                 << "reply too short (6 bytes)" << QString();

    const QByteArray list = commandList(kAllTests);
    QTest::newRow("commands") << Query::LocalCommands << complete(0x1002, list) << true << QString()
                              << "commands " + QString::fromLatin1(list.toHex());
    // Seven bytes come before the list, so 40 octets make 47 bytes of the 7 + 64 = 71 needed.
    QTest::newRow("commands truncated") << Query::LocalCommands << complete(0x1002, list.left(40))
                                        << false << "reply too short (47 of 71 bytes)" << QString();
    // The 16 extra octets must not end up in supportedCommands, which keeps its 64.
    QTest::newRow("commands oversized")
        << Query::LocalCommands << complete(0x1002, list + QByteArray(16, char(0xFF))) << true
        << QString() << "commands " + QString::fromLatin1(list.toHex());

    // The first byte is the lowest, so ff 09 ends the number and the final 80 sets bit 63.
    // Assembling the mask in fewer than 64 bits would lose it.
    QTest::newRow("le features") << Query::LeFeatures << complete(0x2003, bytes("ff09000000000080"))
                                 << true << QString() << "features 80000000000009ff";
    QTest::newRow("le features truncated")
        << Query::LeFeatures << complete(0x2003, bytes("ff0900")) << false
        << "reply too short (10 of 15 bytes)" << QString();
    // Only the first eight bytes form the mask; 00 01 gives 0x100, and the ff ff behind them is
    // left out.
    QTest::newRow("le features oversized")
        << Query::LeFeatures << complete(0x2003, bytes("0001000000000000ffff")) << true << QString()
        << "features 0000000000000100";

    // The address is kept in the order received; addressText() turns it round for display.
    QTest::newRow("address") << Query::Address << complete(0x1009, bytes("5a4b3c2b1a00")) << true
                             << QString() << "address 5a4b3c2b1a00";
    QTest::newRow("address truncated") << Query::Address << complete(0x1009, bytes("5a4b3c"))
                                       << false << "reply too short (10 of 13 bytes)" << QString();
    QTest::newRow("address oversized")
        << Query::Address << complete(0x1009, bytes("5a4b3c2b1a00ffff")) << true << QString()
        << "address 5a4b3c2b1a00";
}

void tst_probe::decode()
{
    QFETCH(Query, query);
    QFETCH(QByteArray, reply);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(QString, decoded);

    // A fresh info for each row, so whatever summary() shows came from this one reply.
    zt_probe::DeviceInfo info;
    const zt_probe::Decoded result = zt_probe::decode(query, reply, &info);
    QCOMPARE(result.ok, ok);
    QCOMPARE(result.error, error);
    QCOMPARE(summary(info), decoded);
    // A rejected reply must leave the info as if nothing had been answered, which the empty
    // summary above also checks.
    QCOMPARE(info.answered(), ok);
}

void tst_probe::versionNames_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("name");
    QTest::newRow("0x00") << 0x00 << "1.0b";
    QTest::newRow("0x03") << 0x03 << "2.0 + EDR";
    QTest::newRow("0x06") << 0x06 << "4.0";
    QTest::newRow("0x09") << 0x09 << "5.0";
    QTest::newRow("0x0b") << 0x0B << "5.2";
    QTest::newRow("0x0d") << 0x0D << "5.4";
    QTest::newRow("0x0e") << 0x0E << "6.0";
    // Codes without a name give "unknown", not an empty text.
    QTest::newRow("0x10 unknown") << 0x10 << "unknown";
    QTest::newRow("0xff unknown") << 0xFF << "unknown";
}

void tst_probe::versionNames()
{
    QFETCH(int, version);
    QFETCH(QString, name);
    QCOMPARE(zt_probe::coreVersionName(quint8(version)), name);
}

void tst_probe::addressText()
{
    // The bytes arrive lowest first, so the text lists them backwards, in capitals and with
    // leading zeros kept.
    QCOMPARE(zt_probe::addressText(bytes("5a4b3c2b1a00")), QStringLiteral("00:1A:2B:3C:4B:5A"));
    QCOMPARE(zt_probe::addressText(bytes("0f0e0d0c0b0a")), QStringLiteral("0A:0B:0C:0D:0E:0F"));
}

void tst_probe::companyText()
{
    // The expected text is built from whatever companyName() returns, so the loop holds whether or
    // not an identifier has a name; without one, the code stands alone.
    for (const quint16 identifier : {quint16(0x000F), quint16(0x0002), quint16(0xFFFF)}) {
        const QString code = QStringLiteral("0x%1").arg(identifier, 4, 16, QLatin1Char('0'));
        const QString name = zt_company::companyName(identifier);
        QCOMPARE(zt_probe::companyText(identifier),
                 name.isEmpty() ? code : QStringLiteral("%1 (%2)").arg(name, code));
    }
#ifndef Q_OS_WIN
    // The system library knows the long-assigned identifiers.
    QVERIFY(!zt_company::companyName(0x000F).isEmpty());
    QVERIFY(zt_probe::companyText(0x000F).endsWith(QStringLiteral(" (0x000f)")));
    // An identifier nobody holds yet shows as the bare number.
    QCOMPARE(zt_probe::companyText(0xFFFE), QStringLiteral("0xfffe"));
#endif
}

void tst_probe::commandSupport_data()
{
    QTest::addColumn<bool>("probed");
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<BleCommand>("command");
    QTest::addColumn<Support>("support");

    const QByteArray all = commandList(kAllTests);
    const QByteArray v1 = commandList(kV1Tests);
    QTest::newRow("v1 receiver listed") << true << v1 << BleCommand::RxTest << Support::Yes;
    QTest::newRow("v1 transmitter listed") << true << v1 << BleCommand::TxTest << Support::Yes;
    QTest::newRow("test end listed") << true << v1 << BleCommand::TestEnd << Support::Yes;
    QTest::newRow("reset listed") << true << v1 << BleCommand::LeReset << Support::Yes;
    // The list was read and lacks the bit, so the answer is a firm No; Unknown is kept for cases
    // where the list cannot tell.
    QTest::newRow("v2 receiver not listed") << true << v1 << BleCommand::EnRxTest << Support::No;
    QTest::newRow("v2 transmitter not listed") << true << v1 << BleCommand::EnTxTest << Support::No;
    QTest::newRow("v2 receiver listed") << true << all << BleCommand::EnRxTest << Support::Yes;
    QTest::newRow("v2 transmitter listed") << true << all << BleCommand::EnTxTest << Support::Yes;
    // Neighbouring bits must not stand in for each other.
    QTest::newRow("only octet 35 bit 6")
        << true << commandList({{35, 6}}) << BleCommand::EnRxTest << Support::No;
    QTest::newRow("only octet 36 bit 1")
        << true << commandList({{36, 1}}) << BleCommand::EnTxTest << Support::No;
    // A vendor command has no bit of its own in the list, so its absence says nothing.
    QTest::newRow("vendor command is never listed")
        << true << v1 << BleCommand::PowerTest << Support::Unknown;
    QTest::newRow("not probed") << false << QByteArray() << BleCommand::EnRxTest
                                << Support::Unknown;
    // Thirty octets end at number 29, before octet 36, which holds the bit. A list too short to
    // tell gives Unknown, not No, and must not be read past its end.
    QTest::newRow("short list") << true << v1.left(30) << BleCommand::EnTxTest << Support::Unknown;
}

void tst_probe::commandSupport()
{
    QFETCH(bool, probed);
    QFETCH(QByteArray, list);
    QFETCH(BleCommand, command);
    QFETCH(Support, support);

    zt_probe::DeviceInfo info;
    info.hasCommands = probed;
    info.supportedCommands = list;
    QCOMPARE(zt_probe::bleCommandSupport(info, command), support);
    // A reason goes with No alone. Unknown gives none, so a device that was never probed is not
    // held back.
    QCOMPARE(zt_probe::commandReason(info, command).isEmpty(), support != Support::No);
}

void tst_probe::phySupport_data()
{
    QTest::addColumn<bool>("probed");
    QTest::addColumn<quint64>("features");
    QTest::addColumn<int>("phy");
    QTest::addColumn<Support>("support");

    // 1M needs no feature bit: the mask is zero and the answer is still Yes.
    QTest::newRow("1M always") << true << quint64(0) << 1 << Support::Yes;
    QTest::newRow("2M present") << true << k2m << 2 << Support::Yes;
    QTest::newRow("2M absent") << true << kCoded << 2 << Support::No;
    QTest::newRow("coded S=8 present") << true << kCoded << 3 << Support::Yes;
    // Codes 3 and 4 are two codings of one PHY and hang on the same feature bit.
    QTest::newRow("coded S=2 present") << true << kCoded << 4 << Support::Yes;
    QTest::newRow("coded absent") << true << k2m << 3 << Support::No;
    QTest::newRow("coded S=2 absent") << true << k2m << 4 << Support::No;
    QTest::newRow("2M not probed") << false << quint64(0) << 2 << Support::Unknown;
    // Both bits are set, so the Unknown comes from the code 5 itself.
    QTest::newRow("unknown code") << true << (k2m | kCoded) << 5 << Support::Unknown;
}

void tst_probe::phySupport()
{
    QFETCH(bool, probed);
    QFETCH(quint64, features);
    QFETCH(int, phy);
    QFETCH(Support, support);

    zt_probe::DeviceInfo info;
    info.hasLeFeatures = probed;
    info.leFeatures = features;
    QCOMPARE(zt_probe::phySupport(info, quint8(phy)), support);
    // As with commands, there is a reason to show only when the answer is No.
    QCOMPARE(zt_probe::phyReason(info, quint8(phy)).isEmpty(), support != Support::No);
}

void tst_probe::refusal_data()
{
    QTest::addColumn<zt_probe::DeviceInfo>("info");
    QTest::addColumn<BleCommand>("command");
    QTest::addColumn<int>("phy");
    QTest::addColumn<QString>("refusal");

    // The other three infos each lack one thing this one has, so a refusal can be traced to that
    // gap.
    const zt_probe::DeviceInfo full = probed(kAllTests, k2m | kCoded);
    const zt_probe::DeviceInfo v1 = probed(kV1Tests, k2m | kCoded);
    const zt_probe::DeviceInfo no2m = probed(kAllTests, kCoded);
    const zt_probe::DeviceInfo noCoded = probed(kAllTests, k2m);
    QTest::newRow("full device, coded tx") << full << BleCommand::EnTxTest << 4 << QString();
    // An empty info refuses nothing: what is not known to be missing may be sent.
    QTest::newRow("nothing known")
        << zt_probe::DeviceInfo() << BleCommand::EnTxTest << 4 << QString();
    // PHY 1 is always supported, so only the missing command bit can cause this refusal.
    QTest::newRow("v1 only, enhanced rx")
        << v1 << BleCommand::EnRxTest << 1
        << "ERROR: EN_RX_TEST_CMD was not sent: the device does not list LE Receiver Test "
           "(version 2) among its supported commands";
    QTest::newRow("v1 only, plain rx") << v1 << BleCommand::RxTest << 1 << QString();
    // The command is listed here, so the refusal comes from the PHY alone; the next row sends the
    // same command on 1M and passes.
    QTest::newRow("no 2M, enhanced tx on 2M")
        << no2m << BleCommand::EnTxTest << 2
        << "ERROR: EN_TX_TEST_CMD was not sent: the device's LE features do not include the LE "
           "2M PHY";
    QTest::newRow("no 2M, enhanced tx on 1M") << no2m << BleCommand::EnTxTest << 1 << QString();
    QTest::newRow("no coded, enhanced rx coded")
        << noCoded << BleCommand::EnRxTest << 3
        << "ERROR: EN_RX_TEST_CMD was not sent: the device's LE features do not include the LE "
           "Coded PHY";
    // The version 1 tests always run on 1M, whatever the parameters hold.
    QTest::newRow("no 2M, plain tx ignores the phy field")
        << no2m << BleCommand::TxTest << 2 << QString();
}

void tst_probe::refusal()
{
    QFETCH(zt_probe::DeviceInfo, info);
    QFETCH(BleCommand, command);
    QFETCH(int, phy);
    QFETCH(QString, refusal);
    QCOMPARE(zt_probe::refusal(info, command, withPhy(quint8(phy))), refusal);
}

void tst_probe::describe()
{
    // decode() adds to an info that already holds commands and features, so the two replies below
    // build up one full description.
    zt_probe::DeviceInfo info = probed(kV1Tests, k2m);
    QVERIFY(
        zt_probe::decode(Query::LocalVersion, complete(0x1001, bytes("0b00010a0f003412")), &info)
            .ok);
    QVERIFY(zt_probe::decode(Query::Address, complete(0x1009, bytes("5a4b3c2b1a00")), &info).ok);
    // HCI version 0x0b and LMP version 0x0a differ on purpose, so swapping the two would show. The
    // order of the lines is checked too.
    const QStringList expected{
        "HCI version: 5.2 (0x0b), revision 0x0100",
        "LMP version: 5.1 (0x0a), subversion 0x1234",
        "Manufacturer: " + zt_probe::companyText(0x000F),
        "Address: 00:1A:2B:3C:4B:5A",
        "LE PHYs: 1M, 2M",
        "Test commands not listed: EN_RX_TEST_CMD, EN_TX_TEST_CMD",
    };
    QCOMPARE(zt_probe::describe(info), expected);
    // Without a decoded version or address, their lines are left out, not shown with empty values.
    QCOMPARE(zt_probe::describe(probed(kAllTests, k2m | kCoded)),
             (QStringList{"LE PHYs: 1M, 2M, Coded", "Test commands: all listed"}));
    QVERIFY(zt_probe::describe(zt_probe::DeviceInfo()).isEmpty());
}

void tst_probe::identityText_data()
{
    QTest::addColumn<bool>("version");
    QTest::addColumn<bool>("address");
    QTest::addColumn<int>("phys"); // LE feature bits, -1 for none learned
    QTest::addColumn<QString>("text");

    const QString maker = zt_probe::companyText(0x000F);
    QTest::newRow("nothing learned") << false << false << -1 << "";
    // The short text names the LMP version: the reply used here holds HCI 0x0b (5.2) and LMP 0x0a
    // (5.1), and 5.1 is expected.
    QTest::newRow("version only") << true << false << -1
                                  << "Bluetooth 5.1, " + maker + ", LMP subversion 0x1234";
    QTest::newRow("everything")
        << true << true << int(k2m | kCoded)
        << "Bluetooth 5.1, " + maker
               + ", LMP subversion 0x1234, address 00:1A:2B:3C:4B:5A, LE 1M/2M/Coded";
    // Zero means that the features were read and no bit was set, which still leaves 1M; -1 drops
    // the LE part from the text.
    QTest::newRow("address and 1M only")
        << false << true << 0 << "address 00:1A:2B:3C:4B:5A, LE 1M";
}

void tst_probe::identityText()
{
    QFETCH(bool, version);
    QFETCH(bool, address);
    QFETCH(int, phys);
    QFETCH(QString, text);
    zt_probe::DeviceInfo info;
    // Must come before the decodes below, since it replaces the whole info and would wipe what
    // they learned.
    if (phys >= 0)
        info = probed(kAllTests, quint64(phys));
    // probed() also sets a command list; clearing the flag leaves just the parts this row asks
    // for.
    info.hasCommands = false;
    if (version)
        QVERIFY(zt_probe::decode(Query::LocalVersion, complete(0x1001, bytes("0b00010a0f003412")),
                                 &info)
                    .ok);
    if (address)
        QVERIFY(
            zt_probe::decode(Query::Address, complete(0x1009, bytes("5a4b3c2b1a00")), &info).ok);
    QCOMPARE(zt_probe::identityText(info), text);
}

QTEST_GUILESS_MAIN(tst_probe)
#include "tst_probe.moc"
