/*
 * Tests the command line tool from two sides. Some slots call its parser and line formatting in
 * this process and compare frames, error texts or printed bytes; others start the built programs
 * and look at exit codes, output and files. init and cleanup give every row its own directory, in
 * which the programs run, and its own virtual controller, so that no file, fault or command count
 * carries over. One slot holds the parser against the window's BLE page, where both must give the
 * same entries, frame and echo.
 */
#include "processrun.h"
#include "sondry_version.h"
#include "zt_ble_widget.h"
#include "zt_btsnoop.h"
#include "zt_cli_options.h"
#include "zt_cli_output.h"
#include "zt_hci.h"
#include "zt_test_values.h"
#include "zt_virtual_controller.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Run = ProcessRun;

Run runCli(const QStringList &arguments, const QString &workingDir)
{
    return runProgram(QStringLiteral(SONDRY_CLI_BIN), arguments, workingDir);
}

// Turns the output of --json, one object per line, into a list in the same order. The empty piece
// after the last newline is dropped. A line that is not a JSON object becomes an empty object, so
// it still counts and its missing values fail the comparisons.
QList<QJsonObject> jsonLines(const QByteArray &qbaOut)
{
    QList<QJsonObject> objects;
    const QList<QByteArray> lines = qbaOut.split('\n');
    for (const QByteArray &line : lines) {
        if (!line.isEmpty())
            objects << QJsonDocument::fromJson(line).object();
    }
    return objects;
}

// fromHex skips characters that are not hex digits, so rows may set blanks between groups:
// "0101fc06 0027 0500 0a00" is ten bytes with or without them.
QByteArray bytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}

} // namespace

// Exit codes the slots expect: 0 for a passed test and for help or version, 1 for a test that
// failed at the device, 2 for refused arguments or a plan that cannot be loaded, 3 for a port that
// does not open, 4 for a capture file that exists already.
class tst_cli : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void acceptedValues_data();
    void acceptedValues();
    void refusedArguments_data();
    void refusedArguments();
    void listsMatchTheBlePage();
    void lineSettingsReadAsTheWindow_data();
    void lineSettingsReadAsTheWindow();

    void runsEachCommandKind_data();
    void runsEachCommandKind();
    void jsonOutputAndLogFile();
    void silentDeviceFails();
    void badValueRefusedBeforeThePortOpens();
    void unopenablePort();
    void colourOnlyWhenAsked();
    void controlsEscapedInLines_data();
    void controlsEscapedInLines();
    void existingCapture_data();
    void existingCapture();
    void helpDocumentsOptions();
    void kindsAndVersion_data();
    void kindsAndVersion();
    void simulatorTool_data();
    void simulatorTool();

private:
    QTemporaryDir *m_dir = nullptr;
    zt_virtual_controller *m_controller = nullptr;
};

// Qt Test calls this before every row, also for rows that just use the parser. The controller is
// running when a test starts, so a test that needs a fault or a packet rate sets it before it
// starts the tool.
void tst_cli::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_controller = new zt_virtual_controller;
    QVERIFY(m_controller->start());
}

void tst_cli::cleanup()
{
    m_controller->stop();
    delete m_controller;
    m_controller = nullptr;
    delete m_dir;
    m_dir = nullptr;
}

// A frame is an H4 command: 01, the opcode with its low byte first, the number of parameter bytes,
// then the parameters. 01 1d20 01 00 is opcode 0x201d with one parameter, channel 0. Options left
// out take defaults, as the zeros for channel and length in the payload rows show.
void tst_cli::acceptedValues_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("frame");

    QTest::newRow("receiver defaults") << QStringList{"ble", "RX_TEST_CMD"} << bytes("011d200100");
    QTest::newRow("channel as number")
        << QStringList{"ble", "RX_TEST_CMD", "--channel", "19"} << bytes("011d200113");
    // The parameters come in the order channel, length, payload, PHY: the texts give 13 (19), 25,
    // f0 and 04. The next row gives the last two as plain codes, with channel 39 as 27 and length
    // 255 as ff.
    QTest::newRow("list texts of the page") << QStringList{"ble",       "EN_TX_TEST_CMD",
                                                           "--channel", "(19 - 2440)",
                                                           "--length",  "0x25",
                                                           "--payload", "single carrier",
                                                           "--phy",     "LE Coded PHY with S=2"}
                                            << bytes("0134200413 25f004");
    QTest::newRow("codes as numbers")
        << QStringList{"ble", "EN_TX_TEST_CMD", "--channel", "39",    "--length",
                       "255", "--payload",      "0xf0",      "--phy", "4"}
        << bytes("01342004 27fff004");
    // An entry of the list wins over a number. 00001111 is made of digits, but it has to mean the
    // bit pattern with code 06 and must not be converted as a value.
    QTest::newRow("payload text that looks like a number")
        << QStringList{"ble", "TX_TEST_CMD", "--payload", "00001111"} << bytes("011e2003000006");
    QTest::newRow("pattern 11110000")
        << QStringList{"ble", "TX_TEST_CMD", "--payload", "11110000"} << bytes("011e2003000001");
    QTest::newRow("pattern 11110000 in its old spelling")
        << QStringList{"ble", "TX_TEST_CMD", "--payload", "1111000"} << bytes("011e2003000001");
    // Blanks inside the entry are ignored too, not just those at its ends: " ( 19-2440 ) " still
    // finds "(19 - 2440)", channel 0x13.
    QTest::newRow("blanks in an entry ignored")
        << QStringList{"ble", "RX_TEST_CMD", "--channel", " ( 19-2440 ) "} << bytes("011d200113");
    QTest::newRow("letter case ignored")
        << QStringList{"ble", "EN_RX_TEST_CMD", "--phy", "le coded phy", "--modulation", "STABLE"}
        << bytes("013320030003 01");
    QTest::newRow("power") << QStringList{"ble", "POWER_TEST_CMD", "--power", "10"}
                           << bytes("0185f8010a");
    // --level is a second name for --power with ble, so this row expects the same frame as the one
    // before.
    QTest::newRow("power by the plan's name")
        << QStringList{"ble", "POWER_TEST_CMD", "--level", "10"} << bytes("0185f8010a");
    QTest::newRow("test end") << QStringList{"ble", "TEST_END_CMD"} << bytes("011f2000");
    // The block holds mode, channel, packet type, hopping, power and data type, whatever the order
    // of the options. Here --power 10 stands before --packet-type, yet 2-DH5 gives the third byte,
    // 05, and the power the fifth, 0a. The options left out give 00.
    QTest::newRow("edr block") << QStringList{"edr", "--channel",     "39",   "--power",
                                              "10",  "--packet-type", "2-DH5"}
                               << bytes("0101fc06 0027 0500 0a00");
    QTest::newRow("edr every field") << QStringList{"edr",
                                                    "--mode",
                                                    "RX",
                                                    "--channel",
                                                    "78",
                                                    "--power",
                                                    "3",
                                                    "--packet-type",
                                                    "8",
                                                    "--hopping",
                                                    "ON",
                                                    "--data-type",
                                                    "single carrier"}
                                     << bytes("0101fc06 014e 0801 0301");
}

void tst_cli::acceptedValues()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, frame);
    const zt_cli::ParseResult result
        = zt_cli::parseArguments(QStringList{"sondry-cli", "--port", "/dev/null"} + arguments);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.request.test.frame.toHex(' '), frame.toHex(' '));
}

// message is a part of the expected error, picked to show the reason for the refusal, such as the
// accepted entries or the range. An option with two names is reported under the one that was
// typed, so --dwell-ms does not turn into --dwell.
void tst_cli::refusedArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("S=2 is a transmitter PHY")
        << QStringList{"ble", "EN_RX_TEST_CMD", "--phy", "LE Coded PHY with S=2"}
        << "accepted: \"LE 1M PHY\", \"LE 2M PHY\", \"LE Coded PHY\" or a number 1..3";
    QTest::newRow("single carrier only for transmitters")
        << QStringList{"ble", "TX_TEST_CMD", "--payload", "0xf1"} << "or 0xf0";
    QTest::newRow("parameter the command has not")
        << QStringList{"ble", "RX_TEST_CMD", "--power", "3"}
        << "RX_TEST_CMD takes no Transmit_Power";
    // A value has to match an entry to its end. "LE Coded PHY with S=2" is a valid beginning of
    // this one, so a comparison by prefix would accept it.
    QTest::newRow("entry with more behind it")
        << QStringList{"ble", "EN_TX_TEST_CMD", "--phy", "LE Coded PHY with S=22"}
        << "ERROR: Invalid PHY \"LE Coded PHY with S=22\" for EN_TX_TEST_CMD";
    // The value starts with a valid entry and runs on for 300 characters. It must get the ordinary
    // refusal and not be cut down to the entry.
    QTest::newRow("entry far longer than any")
        << QStringList{"ble", "RX_TEST_CMD", "--channel", "(19 - 2440)" + QString(300, 'x')}
        << "\"(39 - 2480)\" or a number 0..39";
    QTest::newRow("channel 40") << QStringList{"ble", "RX_TEST_CMD", "--channel", "40"}
                                << "\"(39 - 2480)\" or a number 0..39";
    QTest::newRow("edr option on ble")
        << QStringList{"ble", "TX_TEST_CMD", "--packet-type", "2-DH5"} << "BR/EDR option";
    QTest::newRow("edr packet type")
        << QStringList{"edr", "--packet-type", "4-DH5"} << "\"1-DH1\", \"1-DH3\"";
    QTest::newRow("unknown command")
        << QStringList{"ble", "RX_TEST"} << "RX_TEST_CMD, EN_RX_TEST_CMD";
    QTest::newRow("sweep of test end")
        << QStringList{"sweep", "TEST_END_CMD"} << "not TEST_END_CMD";
    QTest::newRow("bad baud") << QStringList{"--baud", "fast", "edr"}
                              << "ERROR: Invalid Baudrate fast";
    // The serial port takes the rate signed; this one turned into -1.
    QTest::newRow("baud beyond a signed rate")
        << QStringList{"--baud", "0xFFFFFFFF", "edr"}
        << "ERROR: Invalid Baudrate 0xFFFFFFFF, expected 0..2147483647";
    // The worker bounded these quietly to its own limits.
    QTest::newRow("repeat count above 100")
        << QStringList{"--repeat-count", "101", "edr"}
        << "ERROR: Invalid --repeat-count \"101\", expected a whole number 1..100";
    QTest::newRow("repeat interval above a minute")
        << QStringList{"--repeat-interval", "60001", "edr"}
        << "ERROR: Invalid --repeat-interval \"60001\", expected a whole number 1..60000";
    QTest::newRow("repeat count 0")
        << QStringList{"--repeat-count", "0", "edr"} << "expected a whole number 1..100";
    QTest::newRow("sweep dwell above an hour")
        << QStringList{"sweep", "RX_TEST_CMD", "--dwell", "3600001"}
        << "ERROR: Invalid --dwell \"3600001\", expected a whole number 1..3600000";
    QTest::newRow("sweep dwell by the plan's name")
        << QStringList{"sweep", "RX_TEST_CMD", "--dwell-ms", "0"}
        << "ERROR: Invalid --dwell-ms \"0\", expected a whole number 1..3600000";
    QTest::newRow("repeat interval by the plan's name")
        << QStringList{"--repeat-interval-ms", "60001", "edr"}
        << "ERROR: Invalid --repeat-interval-ms \"60001\", expected a whole number 1..60000";
    // edr takes --power but not its other name --level, which is why the latter has a refusal of
    // its own.
    QTest::newRow("level is a BLE option")
        << QStringList{"edr", "--level", "3"}
        << "ERROR: --level is a BLE option, edr does not take it";
    QTest::newRow("older spelling named as given")
        << QStringList{"ble", "RX_TEST_CMD", "--limit", "3"} << "ERROR: --limit belongs to per";
    QTest::newRow("bad parity") << QStringList{"--parity", "none", "edr"}
                                << "ERROR: Invalid Parity none";
    QTest::newRow("no kind") << QStringList{} << "Missing test kind";
    QTest::newRow("overwrite without capture")
        << QStringList{"--overwrite", "edr"} << "--overwrite goes with --capture";
}

void tst_cli::refusedArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const zt_cli::ParseResult result
        = zt_cli::parseArguments(QStringList{"sondry-cli", "--port", "/dev/null"} + arguments);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.startsWith("ERROR: "), qPrintable(result.error));
    QVERIFY2(result.error.contains(message), qPrintable(result.error));
}

// The command line accepts what the page offers: the same entries and the same echo.
void tst_cli::listsMatchTheBlePage()
{
    // The page's children must come in this order: the command list, then one list per item of
    // fields. fields, options and lists.at(f + 1) belong together by index, so a list moved on the
    // page or a field added to one array must be followed in the others. The count of 7 catches an
    // added or removed list, not a moved one.
    zt_ble_widget page;
    const QList<QComboBox *> lists = page.findChildren<QComboBox *>();
    QCOMPARE(lists.size(), 7);
    const auto items = [](QComboBox *list) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
        return texts;
    };
    QCOMPARE(items(lists.at(0)), zt_hci::bleCommandNames());
    using zt_test_values::BleField;
    const QList<BleField> fields{BleField::Channel, BleField::Length,          BleField::Payload,
                                 BleField::Phy,     BleField::ModulationIndex, BleField::Power};
    QSignalSpy echo(&page, qOverload<QString, QColor>(&zt_ble_widget::testMessage));
    for (const QString &name : zt_hci::bleCommandNames()) {
        zt_hci::BleCommand command;
        QVERIFY(zt_hci::bleCommandFromName(name, &command));
        lists.at(0)->setCurrentText(name);
        // setCurrentText emits no change signal if the name is already shown, which can be so for
        // the first command. The direct call fills the lists for the command in that case too.
        page.commandTypeChanged(name);
        // Lists a command does not use keep whatever they showed before.
        for (int f = 0; f < fields.size(); ++f) {
            if (zt_test_values::bleFields(command).contains(fields.at(f)))
                QCOMPARE(items(lists.at(f + 1)), zt_test_values::bleTexts(command, fields.at(f)));
        }
        // With the last entries chosen, a field that one side left at its first entry shows up as
        // a different frame, provided the list has more than one.
        for (int f = 0; f < fields.size(); ++f)
            lists.at(f + 1)->setCurrentIndex(lists.at(f + 1)->count() - 1);

        // Changing the lists may have produced messages as well; the comparison below is about
        // those of buildCommand.
        echo.clear();
        const QByteArray frame = page.buildCommand();
        QStringList arguments{"sondry-cli", "--port", "/dev/null", "ble", name};
        const QStringList options{"--channel", "--length",     "--payload",
                                  "--phy",     "--modulation", "--power"};
        // Options of unused fields have to stay out, as the parser refuses them: RX_TEST_CMD with
        // --power, for example, is an error.
        for (int f = 0; f < fields.size(); ++f) {
            if (zt_test_values::bleFields(command).contains(fields.at(f)))
                arguments << options.at(f) << lists.at(f + 1)->currentText();
        }
        const zt_cli::ParseResult parsed = zt_cli::parseArguments(arguments);
        QVERIFY2(parsed.ok, qPrintable(parsed.error));
        QCOMPARE(parsed.request.test.frame, frame);
        QStringList pageEcho;
        for (const QList<QVariant> &signal : qAsConst(echo))
            pageEcho << signal.at(0).toString();
        QCOMPARE(parsed.request.test.echo, pageEcho);
    }
}

// Numbers follow the C prefixes: 0x1C200 is 115200, and 0300 with its leading zero is octal, 3 *
// 64 = 192. A sign or blanks around the digits are refused. Rows without --data-bits expect the
// default 8. Where accepted is false, the two zeros are fillers, since the test returns before it
// compares them.
void tst_cli::lineSettingsReadAsTheWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<qint32>("baud");
    QTest::addColumn<qint32>("dataBits");

    QTest::newRow("hexadecimal baud")
        << QStringList{"--baud", "0x1C200", "--data-bits", "5"} << true << 115200 << 5;
    QTest::newRow("octal baud") << QStringList{"--baud", "0300"} << true << 192 << 8;
    QTest::newRow("zero baud as the window") << QStringList{"--baud", "0"} << true << 0 << 8;
    QTest::newRow("signed baud") << QStringList{"--baud", "+115200"} << false << 0 << 0;
    QTest::newRow("blanks around baud") << QStringList{"--baud", " 9600 "} << false << 0 << 0;
    QTest::newRow("data bits not listed") << QStringList{"--data-bits", "9"} << false << 0 << 0;
    QTest::newRow("stop bits not listed") << QStringList{"--stop-bits", "1.0"} << false << 0 << 0;
    QTest::newRow("flow in other case") << QStringList{"--flow", "hardware"} << false << 0 << 0;
}

// edr follows the row's arguments because the parser wants a test kind; without one, even good
// line settings would end in an error.
void tst_cli::lineSettingsReadAsTheWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, accepted);
    QFETCH(qint32, baud);
    QFETCH(qint32, dataBits);
    const zt_cli::ParseResult result = zt_cli::parseArguments(
        QStringList{"sondry-cli", "--port", "/dev/null"} + arguments + QStringList{"edr"});
    QCOMPARE(result.ok, accepted);
    if (!accepted) {
        QVERIFY2(result.error.startsWith("ERROR: Invalid "), qPrintable(result.error));
        return;
    }
    QCOMPARE(result.request.line.baudRate, baud);
    QCOMPARE(qint32(result.request.line.dataBits), dataBits);
}

// expectedLines are whole output lines, including a leading tab, and their order is not checked.
// The reply 04 0E 04 01 1D 20 00 is a Command Complete event: 4 bytes follow, namely the number of
// commands allowed, the opcode with its low byte first, and status 0, which the tool prints as
// return code 0x0.
void tst_cli::runsEachCommandKind_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expectedLines");

    QTest::newRow("receiver test") << QStringList{"ble", "RX_TEST_CMD", "--channel", "19"}
                                   << QStringList{"01 1D 20 01 13", "\t ch_index: (19 - 2440)",
                                                  "reply data: 04 0E 04 01 1D 20 00",
                                                  "return code: 0x0", "Sent successfully!"};
    QTest::newRow("transmitter test v2")
        << QStringList{"ble",       "EN_TX_TEST_CMD",
                       "--channel", "(19 - 2440)",
                       "--length",  "0x25",
                       "--payload", "single carrier",
                       "--phy",     "LE Coded PHY with S=2"}
        << QStringList{"01 34 20 04 13 25 F0 04", "reply data: 04 0E 04 01 34 20 00",
                       "Sent successfully!"};
    QTest::newRow("test end") << QStringList{"ble", "TEST_END_CMD"}
                              << QStringList{"\t Command_Type:TEST_END_CMD", "Number_Of_Packets: 0",
                                             "Sent successfully!"};
    QTest::newRow("reset") << QStringList{"ble", "LE_RESET_CMD"}
                           << QStringList{"reply data: 04 0E 04 01 03 0C 00", "Sent successfully!"};
    QTest::newRow("power") << QStringList{"ble", "POWER_TEST_CMD", "--power", "7"}
                           << QStringList{"01 85 F8 01 07", "Sent successfully!"};
    QTest::newRow("edr") << QStringList{"edr", "--channel",     "39",   "--power",
                                        "10",  "--packet-type", "2-DH5"}
                         << QStringList{"\t TEST BR/EDR", "\t Packet_Type: 2-DH5",
                                        "reply data: 04 0E 04 01 01 FC 00", "return code: 0x0",
                                        "Configuration data sent successfully!"};
}

void tst_cli::runsEachCommandKind()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expectedLines);
    QSignalSpy frames(m_controller, &zt_virtual_controller::frameReceived);
    const Run run
        = runCli(QStringList{"--port", m_controller->portPath()} + arguments, m_dir->path());
    QCOMPARE(run.exitCode, 0);
    const QStringList lines = QString::fromUtf8(run.out).split('\n');
    QCOMPARE(lines.first(),
             QStringLiteral("Open device[%1] successfully").arg(m_controller->portPath()));
    for (const QString &expected : expectedLines)
        QVERIFY2(lines.contains(expected), qPrintable(expected + " not in:\n" + run.out));
    // QTRY_COMPARE runs the event loop while it waits, so a signal delivered after the tool has
    // ended still counts. A passed test must not be repeated, hence one frame.
    QTRY_COMPARE(frames.size(), 1);
    // The window's defaults are not written into a settings file the run never had.
    QVERIFY(!QFile::exists(m_dir->filePath("sondry-assist.ini")));
}

// Two runs write to the same log file, and each success line has to be there twice, so the tool
// appends to an existing log. Lines in the log end in CR LF.
void tst_cli::jsonOutputAndLogFile()
{
    m_controller->setPacketRate(0);
    const QString log = m_dir->filePath("run.log");
    for (int round = 0; round < 2; ++round) {
        const Run run = runCli(
            {"--port", m_controller->portPath(), "--json", "--log", log, "ble", "TEST_END_CMD"},
            m_dir->path());
        QCOMPARE(run.exitCode, 0);
        const QList<QJsonObject> objects = jsonLines(run.out);
        // Guards the fixed positions used below: object 1 is the frame, the last but one is the
        // result line and the last is the summary.
        QVERIFY(objects.size() > 3);
        QCOMPARE(objects.at(1).value("severity").toString(), QStringLiteral("echo"));
        QCOMPARE(objects.at(1).value("text").toString(), QStringLiteral("01 1F 20 00"));
        QCOMPARE(objects.at(objects.size() - 2).value("text").toString(),
                 QStringLiteral("Sent successfully!"));
        QCOMPARE(objects.at(objects.size() - 2).value("severity").toString(),
                 QStringLiteral("success"));
        // The default -1 keeps a missing value, or one that is not a number, from passing as 0.
        QCOMPARE(objects.last().value("result").toInt(-1), 0);
        QCOMPARE(objects.last().value("type").toString(), QStringLiteral("summary"));
        for (int n = 0; n < objects.size() - 1; ++n)
            QCOMPARE(objects.at(n).value("type").toString(), QStringLiteral("line"));
        // The count as a number, not only inside the text of a line.
        QVERIFY(objects.last().value("packets").isDouble());
        QCOMPARE(objects.last().value("packets").toInt(-1), 0);
    }
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QCOMPARE(content.count("Sent successfully!\r\n"), 2);
    QCOMPARE(content.count("Number_Of_Packets: 0\r\n"), 2);
}

// The settings file is written before the run, with repeat values other than those of the command
// line. A controller that does not answer must make the run fail with exit code 1 and the timeout
// error, and the file has to stay the same byte for byte.
void tst_cli::silentDeviceFails()
{
    // The user's own repeat settings must survive an override on the command line.
    QFile ini(m_dir->filePath("sondry-assist.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[General]\nrepeat_count=5\nrepeat_interval=700\n");
    ini.close();
    m_controller->setFault(zt_virtual_controller::Fault::Silent);
    const Run run = runCli({"--port", m_controller->portPath(), "--json", "--repeat-count", "2",
                            "--repeat-interval", "50", "ble", "RX_TEST_CMD"},
                           m_dir->path());
    QCOMPARE(run.exitCode, 1);
    const QList<QJsonObject> objects = jsonLines(run.out);
    QVERIFY(objects.size() >= 2);
    const QJsonObject error = objects.at(objects.size() - 2);
    QCOMPARE(error.value("text").toString(),
             QStringLiteral("ERROR: Timeout waiting for device response, please try again!"));
    QCOMPARE(error.value("severity").toString(), QStringLiteral("error"));
    QCOMPARE(objects.last().value("result").toInt(), 1);
    QCOMPARE(objects.last().value("code").toInt(), -51);
    // A command without a reply has no packet count; a 0 here could be mistaken for a measured
    // one.
    QVERIFY(!objects.last().contains("packets"));
    // Two attempts, as asked, not the settings' three.
    QTRY_COMPARE(m_controller->commandCount(), 2);
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QCOMPARE(ini.readAll(), QByteArray("[General]\nrepeat_count=5\nrepeat_interval=700\n"));
}

// The parser catches this one, so the reason goes to the error output and standard output stays
// empty. The PHY is valid for EN_TX_TEST_CMD but not for the receiver command, and the message
// lists the three that are.
void tst_cli::badValueRefusedBeforeThePortOpens()
{
    const Run run = runCli({"--port", m_controller->portPath(), "ble", "EN_RX_TEST_CMD", "--phy",
                            "LE Coded PHY with S=2"},
                           m_dir->path());
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains("\"LE 1M PHY\", \"LE 2M PHY\", \"LE Coded PHY\""), run.err);
    QCOMPARE(m_controller->commandCount(), 0);
    // Nothing was set up either: no settings file written on the way out.
    QVERIFY(!QFile::exists(m_dir->filePath("sondry-assist.ini")));
}

// Runs without and with --capture, since asking for a capture must not change the answer: both
// runs start their output with the port's error and end with 3, not with the 4 of a refused
// capture file.
void tst_cli::unopenablePort()
{
    const QString missing = m_dir->filePath("no-such-port");
    for (const QStringList &extra : {QStringList{}, QStringList{"--capture", "c.btsnoop"}}) {
        const Run run
            = runCli(QStringList{"--port", missing} + extra + QStringList{"edr"}, m_dir->path());
        QCOMPARE(run.exitCode, 3);
        QVERIFY2(run.out.startsWith("ERROR: Failed to open device[" + missing.toUtf8() + "], "),
                 run.out);
    }
}

void tst_cli::existingCapture_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("new file") << false << false << 0;
    QTest::newRow("existing file kept") << true << false << 4;
    QTest::newRow("existing file replaced with --overwrite") << true << true << 0;
}

void tst_cli::existingCapture()
{
    QFETCH(bool, exists);
    QFETCH(bool, overwrite);
    QFETCH(int, exitCode);
    const QString capture = m_dir->filePath("run.btsnoop");
    // This text is no btsnoop data. If --overwrite added to the file instead of replacing it, the
    // parser would refuse the result.
    const QByteArray earlier("an earlier capture");
    // Leaving this block destroys file, which closes it and writes out its buffer before the tool
    // looks at the path.
    if (exists) {
        QFile file(capture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }
    QStringList arguments{"--port", m_controller->portPath(), "--capture", capture};
    if (overwrite)
        arguments << "--overwrite";
    const Run run = runCli(arguments + QStringList{"ble", "LE_RESET_CMD"}, m_dir->path());
    QCOMPARE(run.exitCode, exitCode);

    QFile file(capture);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // A refused capture ends the run before a command is sent, so the count is 0 and the old
    // content remains. In the other rows the file holds two records, the reset command and its
    // reply.
    if (exitCode != 0) {
        QCOMPARE(content, earlier);
        QVERIFY2(run.out.contains("exists; give --overwrite to replace it"), run.out);
        QCOMPARE(m_controller->commandCount(), 0);
        return;
    }
    QList<zt_btsnoop::Record> records;
    QString error;
    QVERIFY2(zt_btsnoop::parse(content, &records, &error), qPrintable(error));
    QCOMPARE(records.size(), 2);
    QVERIFY2(run.out.contains("\nCapturing frames to " + capture.toUtf8() + "\n"), run.out);
}

// Output is collected by the test and does not go to a terminal, so without --color it must hold
// no escape character. With always, the frame is blue (34) and the success line green (32), both
// closed by a reset. The reply line, found directly between two newlines, shows that a line may
// also stay without codes.
void tst_cli::colourOnlyWhenAsked()
{
    const QStringList arguments{"--port", m_controller->portPath(), "ble", "LE_RESET_CMD"};
    const Run piped = runCli(arguments, m_dir->path());
    QCOMPARE(piped.exitCode, 0);
    QVERIFY(!piped.out.contains('\033'));
    const Run coloured = runCli(arguments + QStringList{"--color", "always"}, m_dir->path());
    QCOMPARE(coloured.exitCode, 0);
    QVERIFY(coloured.out.contains("\033[34m01 03 0C 00\033[0m\n"));
    QVERIFY(coloured.out.contains("\033[32mSent successfully!\033[0m\n"));
    QVERIFY(coloured.out.contains("\nreply data: 04 0E 04 01 03 0C 00\n"));
}

// A control becomes visible characters, ESC for example the four of \x1b, so a text cannot clear
// the screen, set a title or break into a second line. Tab is the exception, because the tool's
// own lines begin with one. U+009B is escaped although it is not ASCII: it is the one-character
// form of ESC [.
void tst_cli::controlsEscapedInLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("shown");

    QTest::newRow("plain") << QString::fromUtf8("Step 1 第二: PASS")
                           << QByteArray("Step 1 第二: PASS");
    QTest::newRow("tab kept") << "\t TEST BLE" << QByteArray("\t TEST BLE");
    QTest::newRow("ESC sequence") << "\x1b[2J\x1b]0;t\x07" << QByteArray("\\x1b[2J\\x1b]0;t\\x07");
    QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + "b" << QByteArray("a\\x00b");
    QTest::newRow("CR and LF") << "a\rb\nc" << QByteArray("a\\x0db\\x0ac");
    QTest::newRow("DEL") << "a\x7f" << QByteArray("a\\x7f");
    QTest::newRow("C1 CSI") << QString(QChar(0x9B)) + "2J" << QByteArray("\\x9b2J");
    // A lone surrogate has no UTF-8 form and turns into U+FFFD, the bytes EF BF BD. The literal is
    // split before b because b is a hex digit and would be read as part of \xBD.
    QTest::newRow("unpaired surrogate") << QStringLiteral("a") + QChar(0xD800) + "b"
                                        << QByteArray("a\xEF\xBF\xBD"
                                                      "b");
    // Backslashes are not doubled, so this text looks the same in the output as an escaped ESC.
    QTest::newRow("backslash as it is") << "C:\\x1b" << QByteArray("C:\\x1b");
}

// Every line sondry-cli prints, plain or coloured, shows controls escaped; its own colours stay.
void tst_cli::controlsEscapedInLines()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, shown);
    QCOMPARE(zt_cli::plainLine(text), shown + '\n');
    QCOMPARE(zt_cli::ansiLine(text, zt_cli::Severity::Error), "\033[31m" + shown + "\033[0m\n");
}

void tst_cli::helpDocumentsOptions()
{
    const Run run = runCli({"--help"}, m_dir->path());
    QCOMPARE(run.exitCode, 0);
    const QStringList options{"--port",        "--baud",      "--data-bits",    "--parity",
                              "--stop-bits",   "--flow",      "--repeat-count", "--repeat-interval",
                              "--channel",     "--length",    "--payload",      "--phy",
                              "--modulation",  "--power",     "--mode",         "--packet-type",
                              "--hopping",     "--data-type", "--channels",     "--dwell",
                              "--packet-rate", "--csv",       "--json",         "--color",
                              "--log",         "--capture"};
    for (const QString &option : options)
        QVERIFY2(run.out.contains(option.toUtf8()), qPrintable(option));
    QVERIFY(run.out.contains("Examples:\n  sondry-cli -p /dev/ttyUSB0 ble RX_TEST_CMD"));
    // Every field of the JSON objects and the sweep table's columns are explained.
    for (const char *field :
         {"--overwrite", "text:", "severity:", "status, status_name:", "frequency_mhz", "segments:",
          "ok:", "result:", "code:", "packets:", "and segments, the number of receiver runs",
          "--screen", "--risk", "--band", "--max-dwell", "decision: pass, fail or undecided",
          "per --reference /dev/ttyUSB0 --screen"})
        QVERIFY2(run.out.contains(field), field);
}

// An option's value must not be taken for the kind: in --unit SN1 results, SN1 belongs to --unit
// and results is the kind. The plan row behind -b shows that the kind is found first and the line
// option refused afterwards. plans gets an error, so a kind has to match as a whole word.
void tst_cli::kindsAndVersion_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("text"); // in the output or the error output

    const QString cli = QStringLiteral(SONDRY_CLI_BIN);
    const QString sim = QStringLiteral(SONDRY_SIM_BIN);
    const QString version = QStringLiteral(SONDRY_VERSION);
    QTest::newRow("version") << cli << QStringList{"--version"} << 0
                             << "sondry-cli " + version + "\n";
    QTest::newRow("short version")
        << cli << QStringList{"-v"} << 0 << "sondry-cli " + version + "\n";
    QTest::newRow("simulator version")
        << sim << QStringList{"--version"} << 0 << "sondry-sim " + version + "\n";
    QTest::newRow("help lists every kind")
        << cli << QStringList{"--help"} << 0 << "ble, edr, sweep, per, probe, plan or results.";
    // The plan's own loader answers, so the kind was found behind the port.
    QTest::newRow("plan after the port")
        << cli << QStringList{"-p", "/dev/null", "plan", "missing.json"} << 2
        << "ERROR: missing.json: ";
    QTest::newRow("results after an option")
        << cli << QStringList{"--unit", "SN1", "results", "--verdict", "maybe"} << 2
        << "ERROR: Invalid --verdict \"maybe\"";
    QTest::newRow("plan after a line option") << cli << QStringList{"-b", "9600", "plan", "x.json"}
                                              << 2 << "ERROR: plan takes only its own options";
    QTest::newRow("unknown kind") << cli << QStringList{"-p", "/dev/null", "plans"} << 2
                                  << "accepted: ble, edr, sweep, per, probe, plan, results";
}

// Every kind is found wherever the options put it, and each tool tells the project's version.
void tst_cli::kindsAndVersion()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, text);
    const Run run = runProgram(program, arguments, m_dir->path());
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2((run.out + run.err).contains(text.toUtf8()), (run.out + run.err).constData());
}

// cliLine comes from the command line tool, simLines from the simulator, where <- marks a frame it
// received and -> its reply. The simulator's options decide the reply, and the row checks how the
// tool reports it.
void tst_cli::simulatorTool_data()
{
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<QStringList>("cliArguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("cliLine");
    QTest::addColumn<QStringList>("simLines");

    QTest::newRow("error status")
        << QStringList{"--error-status", "0x12"} << QStringList{"ble", "RX_TEST_CMD"} << 1
        << "ERROR: Test failed, return code = 0x12"
        << QStringList{"<- 01 1D 20 01 00    LE Receiver Test v1: channel 0 (2402 MHz)",
                       "-> 04 0E 04 01 1D 20 12"};
    // An unknown command is answered with Command Status (0F) instead of Command Complete (0E).
    // Here the status 01 comes first, then the number of commands allowed and the opcode 0xFC01
    // with its low byte first.
    QTest::newRow("le-only controller")
        << QStringList{"--le-only"} << QStringList{"edr"} << 1
        << "ERROR: Device response data error, please try again!"
        << QStringList{"<- 01 01 FC 06 00 00 00 00 00 00", "-> 04 0F 04 01 01 01 FC"};
    QTest::newRow("v1 only: version 2 test unknown")
        << QStringList{"--v1-only"} << QStringList{"ble", "EN_RX_TEST_CMD"} << 1
        << "The device answered Command Status 0x01 Unknown HCI Command: the device does not "
           "support this test command"
        << QStringList{
               "-> 04 0F 04 01 01 33 20    Command Status LE Receiver Test v2: status 0x01"};
    QTest::newRow("no 2M: test on 2M refused")
        << QStringList{"--no-le-2m"} << QStringList{"ble", "EN_TX_TEST_CMD", "--phy", "2"} << 1
        << "Status 0x11: Unsupported Feature or Parameter Value"
        << QStringList{"-> 04 0E 04 01 34 20 11"};
    // The packet count is the last two bytes of the reply, low byte first: 00 00 here, and 60 EA
    // in the next row, as 60000 is 0xEA60.
    QTest::newRow("packet rate") << QStringList{"--packet-rate", "0"}
                                 << QStringList{"ble", "TEST_END_CMD"} << 0
                                 << "Number_Of_Packets: 0"
                                 << QStringList{"-> 04 0E 06 01 1F 20 00 00 00"};
    // A receiver that miscounts, for trying the over-count and saturation checks by hand.
    QTest::newRow("fixed count") << QStringList{"--count", "60000"}
                                 << QStringList{"ble", "TEST_END_CMD"} << 0
                                 << "Number_Of_Packets: 60000"
                                 << QStringList{"-> 04 0E 06 01 1F 20 00 60 EA"};
}

// The simulator tool as the demonstration script uses it: path first, then the frames in words.
void tst_cli::simulatorTool()
{
    QFETCH(QStringList, simArguments);
    QFETCH(QStringList, cliArguments);
    QFETCH(int, exitCode);
    QFETCH(QString, cliLine);
    QFETCH(QStringList, simLines);

    // The simulator has to start first, because its first line is the path of the port that the
    // tool needs. The loop collects output until that line is complete, as a read may return just
    // a piece of it. If nothing arrives within ten seconds the loop ends and the check for /dev/
    // fails.
    QProcess sim;
    sim.start(QStringLiteral(SONDRY_SIM_BIN), simArguments);
    QVERIFY(sim.waitForStarted(10000));
    QByteArray simOut;
    while (!simOut.contains('\n') && sim.waitForReadyRead(10000))
        simOut += sim.readAllStandardOutput();
    const QString port = QString::fromUtf8(simOut.left(simOut.indexOf('\n')));
    QVERIFY2(port.startsWith("/dev/"), simOut);

    const Run run
        = runCli(QStringList{"--port", port, "--repeat-count", "1"} + cliArguments, m_dir->path());
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.out.contains(cliLine.toUtf8() + '\n'), run.out);
    // simOut keeps what was read before, and each try appends what is new, so a line is found even
    // if it arrives in pieces or came along with the port path.
    for (const QString &line : simLines) {
        QTRY_VERIFY2_WITH_TIMEOUT((simOut += sim.readAllStandardOutput()).contains(line.toUtf8()),
                                  simOut, 10000);
    }
    // On Unix terminate() sends SIGTERM. The simulator has to handle it and leave with code 0; a
    // process ended by the signal itself would be reported as CrashExit.
    sim.terminate();
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
}

// listsMatchTheBlePage creates a widget, so this test needs a full application object and not just
// a QCoreApplication.
QTEST_MAIN(tst_cli)
#include "tst_cli.moc"
