// sondry-cli on the 2-wire test interface: every command that opens a port, probes, PER sweeps
// with the reference on either interface and plans, against virtual controllers on
// pseudo-terminals.
#include "processrun.h"
#include "zt_serial_line.h"
#include "zt_virtual_pair.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using zt_serial_line::Interface;

// What one run of the program left behind. The exit code starts at -1, which no row expects, and
// objects is filled from standard output alone, while out also holds the error text.
struct Run
{
    int exitCode = -1;
    QList<QJsonObject> objects; // every JSON line of a --json run
    QByteArray out;

    // Keeps the order of printing, so rows.at(0) is the first channel reported. With no match the
    // list is empty, which is why callers check its size before they use first() or at().
    QList<QJsonObject> ofType(const QString &qsType) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &object : objects) {
            if (object.value(QStringLiteral("type")).toString() == qsType)
                found << object;
        }
        return found;
    }
};

// Runs the program to its end and sorts its output. A line that does not parse as a JSON object
// gives a null document and is skipped, so the same helper serves runs with and without --json.
Run runCli(const QStringList &arguments)
{
    const ProcessRun process = runProgram(QStringLiteral(SONDRY_CLI_BIN), arguments);
    Run run;
    run.exitCode = process.exitCode;
    // Error text is appended after all of standard output, not interleaved with it: a test can
    // look for a message in either stream but cannot judge their order.
    run.out = process.out + process.err;
    for (const QByteArray &line : process.out.split('\n')) {
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (document.isObject())
            run.objects << document.object();
    }
    return run;
}

// The spelling the command line accepts and the probe prints back in its "interface" field, so one
// helper serves both the argument and the expected value.
QString interfaceOption(Interface lineInterface)
{
    return lineInterface == Interface::TwoWire ? QStringLiteral("two-wire") : QStringLiteral("hci");
}

} // namespace

// Lets the enum travel through QTest's data tables, as a column type in addColumn() and again in
// QFETCH().
Q_DECLARE_METATYPE(zt_serial_line::Interface)

class tst_cli_two_wire : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void testsOverTwoWire_data();
    void testsOverTwoWire();
    void probeSaysWhatTheInterfaceCan_data();
    void probeSaysWhatTheInterfaceCan();
    void perOnEitherInterface_data();
    void perOnEitherInterface();
    void testerCountOnTwoWire_data();
    void testerCountOnTwoWire();
    void sweepSplitByTheCounter_data();
    void sweepSplitByTheCounter();
    void planOnTwoWire_data();
    void planOnTwoWire();

private:
    // Sets what the virtual controllers speak, not what the program is told. A test has to pass
    // the matching --interface itself, or rely on a default or a plan.
    void setInterfaces(Interface dut, Interface reference);

    // One pair serves the whole class, so anything a test sets on it lasts until init() puts it
    // back.
    zt_virtual_pair m_pair{5};
    QString m_reference;
    QString m_dut;
};

// Runs once before the first test. If the pair does not start, the failed QVERIFY makes QTest skip
// the tests that need it.
void tst_cli_two_wire::initTestCase()
{
    // Plans record into a results database and read settings: both stay in the test's folder.
    qputenv("HOME", QDir::currentPath().toUtf8());
    qputenv("XDG_DATA_HOME", QDir::currentPath().toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir::currentPath().toUtf8());
    QVERIFY(m_pair.start());
    // The port paths are read after start() and kept, since every run of the program names at
    // least the DUT's port.
    m_reference = m_pair.portPath(zt_virtual_pair::Reference);
    m_dut = m_pair.portPath(zt_virtual_pair::DeviceUnderTest);
}

// QTest calls this before each data row, not just each function. It clears the loss, the fixed
// count and the interfaces a previous row left, with -1 meaning that the receiver reports what it
// heard.
void tst_cli_two_wire::init()
{
    m_pair.setLoss({});
    m_pair.controller(zt_virtual_pair::DeviceUnderTest)->setFixedCount(-1);
    // The default for tests that do not choose: a 2-wire DUT beside an HCI reference. Tests with
    // an interface column override it at their start.
    setInterfaces(Interface::TwoWire, Interface::Hci);
}

void tst_cli_two_wire::setInterfaces(Interface dut, Interface reference)
{
    m_pair.controller(zt_virtual_pair::DeviceUnderTest)->setTestInterface(dut);
    m_pair.controller(zt_virtual_pair::Reference)->setTestInterface(reference);
}

// The rows tell two kinds of refusal apart by exit code: 1 when the options are valid but the test
// has no 2-wire form, 2 when the options themselves are wrong or do not go together.
void tst_cli_two_wire::testsOverTwoWire_data()
{
    QTest::addColumn<QStringList>("arguments"); // after -p DUT --interface two-wire
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("line"); // a line the run prints

    // The length is given in hex and expected in decimal: 0x25 is 2 * 16 + 5 = 37.
    QTest::newRow("transmitter")
        << QStringList{"ble",      "TX_TEST_CMD", "--channel", "19",
                       "--length", "0x25",        "--payload", "10101010"}
        << 0 << "2-wire command: LE_Transmitter_Test channel 19, length 37, payload 10101010";
    QTest::newRow("receiver on LE 2M")
        << QStringList{"ble", "EN_RX_TEST_CMD", "--channel", "5", "--phy", "LE 2M PHY"} << 0
        << "2-wire command: LE_Receiver_Test channel 5";
    QTest::newRow("test end counts")
        << QStringList{"ble", "TEST_END_CMD"} << 0 << "2-wire event: LE_Packet_Report";
    QTest::newRow("reset") << QStringList{"ble", "LE_RESET_CMD"} << 0
                           << "2-wire command: LE_Test_Setup reset (00 00)";
    QTest::newRow("vendor power refused")
        << QStringList{"ble", "POWER_TEST_CMD"} << 1
        << "ERROR: The vendor transmit power command has no 2-wire form";
    QTest::newRow("BR/EDR refused") << QStringList{"edr", "--channel", "3"} << 1 << "ERROR: ";
    QTest::newRow("PRBS15 refused")
        << QStringList{"ble", "TX_TEST_CMD", "--payload", "PRBS15"} << 1 << "ERROR: ";
    QTest::newRow("capture refused before the port opens")
        << QStringList{"ble", "TEST_END_CMD", "--capture", "run.btsnoop"} << 2
        << "ERROR: --capture cannot be written on a two-wire line";
    // This row names hci again to undo the two-wire that the test puts in front, so the refusal
    // can come only from the reference's interface.
    QTest::newRow("capture refused for a 2-wire reference")
        << QStringList{"--interface",           "hci",      "per",       "--reference", "REF",
                       "--reference-interface", "two-wire", "--capture", "run.btsnoop"}
        << 2 << "ERROR: --capture cannot be written for a two-wire reference";
    // The bad value comes second and replaces the valid one before it, so it is the one named in
    // the message.
    QTest::newRow("unknown interface")
        << QStringList{"--interface", "2wire", "ble", "TEST_END_CMD"} << 2
        << "ERROR: Invalid --interface \"2wire\", accepted: hci, two-wire";
    QTest::newRow("reference interface without a reference")
        << QStringList{"per", "--expected", "100", "--reference-interface", "hci"} << 2
        << "ERROR: --reference-interface goes with --reference";
    QTest::newRow("reference interface outside per")
        << QStringList{"ble", "TEST_END_CMD", "--reference-interface", "hci"} << 2
        << "ERROR: --reference-interface belongs to per";
}

// The line each test says over 2-wire, and a refusal fails as any failed test does.
void tst_cli_two_wire::testsOverTwoWire()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, line);

    QTemporaryDir dir;
    // The match is on substrings and case sensitive: "REF" turns into the port's path, while
    // "--reference" and "--reference-interface" stay as they are.
    arguments.replaceInStrings(QStringLiteral("REF"), m_reference);
    // Points the capture into the temporary folder, where the check for a leftover file below
    // looks for it.
    arguments.replaceInStrings(QStringLiteral("run.btsnoop"), dir.filePath("run.btsnoop"));
    // A later --interface goes over the first.
    const Run run = runCli(QStringList{"-p", m_dut, "--interface", "two-wire", "--color", "never"}
                           + arguments);
    // Checked before the exit code so that a failure prints the program's whole output instead of
    // two numbers.
    QVERIFY2(run.out.contains(line.toUtf8()), run.out.constData());
    QCOMPARE(run.exitCode, exitCode);
    // Holds for every row: a refused capture must not leave even an empty file behind.
    QVERIFY(!QFile::exists(dir.filePath("run.btsnoop")));
    // No row may leave the reference transmitting, including the refused ones that name its port.
    QVERIFY(!m_pair.testRunning(zt_virtual_pair::Reference));
}

// The two rows mirror each other: what 2-wire alone can tell is absent over HCI, and the identity
// fields HCI reads are absent over 2-wire.
void tst_cli_two_wire::probeSaysWhatTheInterfaceCan_data()
{
    QTest::addColumn<Interface>("lineInterface");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    QTest::newRow("2-wire: PHYs and longest packets, no HCI questions")
        << Interface::TwoWire
        << QStringList{"le_2m_phy",     "le_coded_phy",   "le_stable_modulation_index",
                       "max_tx_octets", "max_tx_time_us", "max_rx_octets",
                       "max_rx_time_us"}
        << QStringList{"hci_version", "manufacturer", "address", "test_commands"};
    QTest::newRow("HCI: all it asks, no 2-wire maximums")
        << Interface::Hci
        << QStringList{"le_2m_phy",    "le_coded_phy", "le_stable_modulation_index",
                       "hci_version",  "manufacturer", "address",
                       "test_commands"}
        << QStringList{"max_tx_octets", "max_rx_time_us"};
}

void tst_cli_two_wire::probeSaysWhatTheInterfaceCan()
{
    QFETCH(Interface, lineInterface);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);

    // Only the DUT changes. The probe opens that one port, so the reference's interface has no
    // part in the result.
    setInterfaces(lineInterface, Interface::Hci);
    const Run run
        = runCli({"-p", m_dut, "--interface", interfaceOption(lineInterface), "probe", "--json"});
    QCOMPARE(run.exitCode, 0);
    // A probe prints one JSON object and nothing else that parses as one.
    QCOMPARE(run.objects.size(), 1);
    const QJsonObject probe = run.objects.first();
    QCOMPARE(probe.value("interface").toString(), interfaceOption(lineInterface));
    QCOMPARE(probe.value("answered").toBool(), true);
    for (const QString &field : present)
        QVERIFY2(probe.contains(field), qPrintable(field));
    // An unasked question must leave its key out. A null or zero value would still count as
    // contained and fail here, since a reader could take it for an answer.
    for (const QString &field : absent)
        QVERIFY2(!probe.contains(field), qPrintable(field));
    QCOMPARE(probe.value("le_2m_phy").toBool(), true);
}

// The options name only what differs from the defaults. Without --interface the DUT is HCI, and
// without --reference-interface the reference takes the DUT's interface.
void tst_cli_two_wire::perOnEitherInterface_data()
{
    QTest::addColumn<Interface>("dut");
    QTest::addColumn<Interface>("reference");
    QTest::addColumn<QStringList>("options");

    QTest::newRow("2-wire DUT, HCI reference")
        << Interface::TwoWire << Interface::Hci
        << QStringList{"--interface", "two-wire", "--reference-interface", "hci"};
    QTest::newRow("HCI DUT, 2-wire reference")
        << Interface::Hci << Interface::TwoWire << QStringList{"--reference-interface", "two-wire"};
    QTest::newRow("both 2-wire, the reference follows the DUT")
        << Interface::TwoWire << Interface::TwoWire << QStringList{"--interface", "two-wire"};
}

// A golden-unit sweep measures the same on any mix of interfaces.
void tst_cli_two_wire::perOnEitherInterface()
{
    QFETCH(Interface, dut);
    QFETCH(Interface, reference);
    QFETCH(QStringList, options);

    setInterfaces(dut, reference);
    // The index is the channel, one entry for each of the 40 LE channels 0 to 39, and the value is
    // the share of packets lost, so 1.0 loses them all.
    QVector<double> loss(40, 0.0);
    loss[4] = 1.0; // channel 4 hears nothing
    m_pair.setLoss(loss);
    const Run run = runCli(QStringList{"-p", m_dut, "per", "--reference", m_reference, "--channels",
                                       "3,4", "--dwell", "200", "--json"}
                           + options);
    // One failed channel fails the run, although channel 3 passes.
    QCOMPARE(run.exitCode, 1);
    const QList<QJsonObject> rows = run.ofType("channel");
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).value("verdict").toString(), QStringLiteral("pass"));
    // Only "more than none" is asked of the good channel, as the number sent depends on how long
    // the dwell really lasts.
    QVERIFY(rows.at(0).value("received").toInt() > 0);
    QCOMPARE(rows.at(1).value("verdict").toString(), QStringLiteral("fail"));
    QCOMPARE(rows.at(1).value("received").toInt(), 0);
    // Both ends must be stopped once the program exits, also after a failed channel, or the next
    // row would start on a busy controller.
    QVERIFY(!m_pair.testRunning(zt_virtual_pair::Reference));
    QVERIFY(!m_pair.testRunning(zt_virtual_pair::DeviceUnderTest));
}

// The reported count is fixed, so each row's result follows from its numbers alone: 1500 received
// of 1500 expected passes, and 40000 does not fit 15 bits and stops at 32767, which is 2^15 - 1.
void tst_cli_two_wire::testerCountOnTwoWire_data()
{
    QTest::addColumn<int>("count"); // what the DUT reports at every Test End
    QTest::addColumn<int>("dwellMs");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<int>("segments");
    QTest::addColumn<QString>("error");

    QTest::newRow("a count") << 1500 << 200 << "pass" << 1 << "";
    QTest::newRow("the 15-bit top is no count")
        << 40000 << 200 << "error" << 1
        << "ERROR: DUT on channel 20: The packet counter reached 32767; the count is not usable";
    // 19 s at the tester's 1600 packets/s fit HCI's counter in one run, not 2-wire's.
    QTest::newRow("a dwell split for the 15-bit counter") << 750 << 19000 << "pass" << 2 << "";
}

// Against an external tester on 2-wire: dwells are cut for 15 bits, a stopped counter is an
// error, never a measured channel.
void tst_cli_two_wire::testerCountOnTwoWire()
{
    QFETCH(int, count);
    QFETCH(int, dwellMs);
    QFETCH(QString, verdict);
    QFETCH(int, segments);
    QFETCH(QString, error);

    m_pair.controller(zt_virtual_pair::DeviceUnderTest)->setFixedCount(count);
    const Run run = runCli({"-p", m_dut, "--interface", "two-wire", "per", "--expected", "1500",
                            "--channels", "20", "--dwell", QString::number(dwellMs), "--json"});
    // A count that cannot be used ends in the same exit code 1 as a failed channel; the row's
    // verdict, "error", tells them apart.
    QCOMPARE(run.exitCode, verdict == QLatin1String("pass") ? 0 : 1);
    const QList<QJsonObject> rows = run.ofType("channel");
    QCOMPARE(rows.size(), 1);
    const QJsonObject row = rows.first();
    QCOMPARE(row.value("verdict").toString(), verdict);
    QCOMPARE(row.value("segments").toInt(), segments);
    // A missing "error" key reads as an empty string, so the passing rows accept either an absent
    // or an empty message.
    QCOMPARE(row.value("error").toString(), error);
    // The DUT reports the same count at every Test End, so the segments must be added up: two of
    // 750 give 1500, the expected number. Keeping only the last segment would give 750 and half
    // the packets lost.
    if (verdict == QLatin1String("pass"))
        QCOMPARE(row.value("received").toInt(), count * segments);
}

// Both interfaces get the same dwell and rate. 40000 packets are below HCI's 65535 and above
// 32767, and two runs of about 20000 each fit the 15-bit counter.
void tst_cli_two_wire::sweepSplitByTheCounter_data()
{
    QTest::addColumn<Interface>("lineInterface");
    QTest::addColumn<int>("count"); // -1: what the receiver heard
    QTest::addColumn<int>("segments");
    QTest::addColumn<bool>("saturated");

    // 2 s at 20000 packets/s: 40000 packets, within HCI's 16 bits, not 2-wire's 15.
    QTest::newRow("HCI: one run") << Interface::Hci << -1 << 1 << false;
    QTest::newRow("2-wire: two runs") << Interface::TwoWire << -1 << 2 << false;
    // The split does not help here: the DUT claims 40000 in each of the two runs, so the counter
    // stands at its top although both were short enough.
    QTest::newRow("2-wire: a stopped counter") << Interface::TwoWire << 40000 << 2 << true;
}

void tst_cli_two_wire::sweepSplitByTheCounter()
{
    QFETCH(Interface, lineInterface);
    QFETCH(int, count);
    QFETCH(int, segments);
    QFETCH(bool, saturated);

    setInterfaces(lineInterface, Interface::Hci);
    // -1 keeps the receiver's own count, as init() set it; 40000 forces the counter to its limit.
    m_pair.controller(zt_virtual_pair::DeviceUnderTest)->setFixedCount(count);
    const Run run = runCli({"-p", m_dut, "--interface", interfaceOption(lineInterface), "sweep",
                            "RX_TEST_CMD", "--channels", "7", "--dwell-ms", "2000", "--packet-rate",
                            "20000", "--json"});
    QCOMPARE(run.exitCode, saturated ? 1 : 0);
    const QList<QJsonObject> rows = run.ofType("channel");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value("segments").toInt(), segments);
    QCOMPARE(rows.first().value("saturated").toBool(), saturated);
    // A saturated channel still gets its row, marked not ok, rather than being dropped from the
    // output.
    QCOMPARE(rows.first().value("ok").toBool(), !saturated);
    if (saturated)
        QVERIFY2(run.out.contains("ERROR: Channel 7: the packet counter reached 32767"),
                 run.out.constData());
}

// The settings column is a whole JSON object, put into the plan as it stands. The rows cover each
// source of the interface, plan and command line, and which one wins when they disagree.
void tst_cli_two_wire::planOnTwoWire_data()
{
    QTest::addColumn<Interface>("device");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("text"); // in the output

    QTest::newRow("the plan's interface")
        << Interface::TwoWire << QByteArray(R"({"interface": "two-wire"})") << QStringList() << 0
        << "2-wire command: LE_Receiver_Test channel 12";
    QTest::newRow("the command line's over an HCI plan")
        << Interface::TwoWire << QByteArray("{}") << QStringList{"--interface", "two-wire"} << 0
        << "2-wire command: LE_Receiver_Test channel 12";
    // The expected text is how an HCI run prints the count, so it shows that the command line's
    // choice reached the test and not just the option check.
    QTest::newRow("the command line's HCI over a 2-wire plan")
        << Interface::Hci << QByteArray(R"({"interface": "two-wire"})")
        << QStringList{"--interface", "hci"} << 0 << "Number_Of_Packets: 321";
    QTest::newRow("an unknown interface is refused")
        << Interface::TwoWire << QByteArray(R"({"interface": "uart"})") << QStringList() << 2
        << "settings: interface \"uart\" is not one of \"hci\", \"two-wire\"";
    QTest::newRow("an unknown interface option is refused")
        << Interface::TwoWire << QByteArray("{}") << QStringList{"--reference-interface", "usb"}
        << 2 << "ERROR: Invalid --reference-interface \"usb\", accepted: hci, two-wire";
}

// A plan's "interface" reaches every device of its run; the run writes no capture on 2-wire.
void tst_cli_two_wire::planOnTwoWire()
{
    QFETCH(Interface, device);
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, text);

    setInterfaces(device, Interface::Hci);
    // The plan's last step accepts 321 to 321, so the run passes only if this exact count comes
    // back through the chosen interface. It lies well below the 15-bit limit.
    m_pair.controller(zt_virtual_pair::DeviceUnderTest)->setFixedCount(321);
    QTemporaryDir dir;
    const QString planFile = dir.filePath(QStringLiteral("plan.json"));
    QFile file(planFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"name": "two-wire", "settings": )" + settings + R"(, "steps": [
        {"type": "probe"},
        {"type": "reset"},
        {"type": "ble_rx", "channel": 12},
        {"type": "test_end", "expect": {"min": 321, "max": 321}}]})");
    // Closing writes out what QFile still buffers; the program started below would otherwise find
    // an empty or cut plan.
    file.close();
    const QString reports = dir.filePath(QStringLiteral("reports"));
    const Run run
        = runCli(QStringList{"plan", planFile, "--port", m_dut, "--report-dir", reports, "--json"}
                 + options);
    QVERIFY2(run.out.contains(text.toUtf8()), run.out.constData());
    QCOMPARE(run.exitCode, exitCode);
    // The refused plans stop with exit code 2 and are judged by their message alone, as they have
    // no run to sum up.
    if (exitCode == 0) {
        const QList<QJsonObject> summary = run.ofType("summary");
        QCOMPARE(summary.size(), 1);
        QCOMPARE(summary.first().value("runs").toArray().first().toObject().value("verdict"),
                 QJsonValue("pass"));
        // A capture holds HCI packets: written for an HCI run only.
        QCOMPARE(QDir(reports).entryList({"*.btsnoop"}, QDir::Files).size(),
                 device == Interface::Hci ? 1 : 0);
    }
}

QTEST_GUILESS_MAIN(tst_cli_two_wire)
#include "tst_cli_two_wire.moc"
