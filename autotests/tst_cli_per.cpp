/*
 * Runs the command-line program as a child process against a pair of simulated controllers and
 * checks what a packet error rate sweep leaves behind: exit code, JSON lines, CSV, plain text and
 * frame captures. The pair is started once and shared by the tests, so a test that changes its
 * loss, count, identity or fault has to set that up before launching the program and undo what
 * later tests do not overwrite. Where a test has a data function, it supplies the rows, and
 * placeholders such as REF are swapped for real port paths in the test body. Refused argument
 * lists are the exception: they go straight to the parser in this process, with neither child nor
 * controller involved.
 */
#include "processrun.h"
#include "zt_cli_options.h"
#include "zt_virtual_pair.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Result of one program run. The rows hold just the channel objects, in output order; the raw
// output stays beside them for tests that look at other lines or at plain text.
struct Run
{
    int exitCode = -1;
    QList<QJsonObject> rows; // the per-channel objects of a --json run
    QByteArray out;
};

// Runs the program to its end and sorts its output. Works for text runs too: the rows are then
// empty and the caller reads the raw output.
Run runCli(const QStringList &arguments)
{
    const ProcessRun process = runProgram(QStringLiteral(SONDRY_CLI_BIN), arguments);
    Run run;
    run.exitCode = process.exitCode;
    run.out = process.out;
    const QList<QByteArray> lines = run.out.split('\n');
    for (const QByteArray &line : lines) {
        // A line that is not JSON, or the empty piece after the last newline, gives a null
        // document and so an empty object. It has no "type" and drops out here without an error;
        // everyObjectSaysWhatItIs is the test that insists on each line parsing.
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.value(QStringLiteral("type")) == QLatin1String("channel"))
            run.rows << object;
    }
    return run;
}

} // namespace

// QtTest runs the private slots in the order declared, calling initTestCase first and each _data
// function ahead of the test of the same name. Since the pair outlives each test, a setting left
// behind would reach the tests declared further down.
class tst_cli_per : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sweepsThePair_data();
    void sweepsThePair();
    void overCountIsAnError_data();
    void overCountIsAnError();
    void interruptedSweepEndsBothDevices();
    void refusedArguments_data();
    void refusedArguments();
    void referenceIsTheDeviceUnderAnotherName_data();
    void referenceIsTheDeviceUnderAnotherName();
    void statusNamedInJsonLines();
    void capabilitiesDecideBeforeSending_data();
    void capabilitiesDecideBeforeSending();
    void everyObjectSaysWhatItIs_data();
    void everyObjectSaysWhatItIs();
    void textEndsWithTheSummary_data();
    void textEndsWithTheSummary();
    void referenceFramesCaptured();

private:
    zt_virtual_pair m_pair{11};
    // Both paths are read from the pair after it has started and stay fixed for the whole run.
    QString m_reference;
    QString m_dut;
};

// A failure in here makes QtTest skip the test functions, so none of them runs with an empty port
// path.
void tst_cli_per::initTestCase()
{
    QVERIFY(m_pair.start());
    m_reference = m_pair.portPath(zt_virtual_pair::Reference);
    m_dut = m_pair.portPath(zt_virtual_pair::DeviceUnderTest);
}

// Loss is text for parseLoss, channel or channel range first, then the lost fraction: "4:1" loses
// everything on channel 4, "0-39:0.05" loses 5 % on channels 0 to 39. The verdicts are listed in
// channel order, joined by commas.
void tst_cli_per::sweepsThePair_data()
{
    QTest::addColumn<QString>("loss");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("verdicts");

    QTest::newRow("golden unit, every channel passes")
        << "" << QStringList{"--reference", "REF", "--channels", "3,4"} << 0 << "pass,pass";
    // Channel 3 is untouched and passes, channel 4 loses every packet and fails; one failed
    // channel is enough for exit code 1.
    QTest::newRow("golden unit, one channel lost")
        << "4:1" << QStringList{"--reference", "REF", "--channels", "3,4"} << 1 << "pass,fail";
    // The limit is a percentage while the loss is a fraction: 0.05 means about 5 %, far above the
    // 0.001 % allowed.
    QTest::newRow("golden unit, coded, a stricter limit")
        << "0-39:0.05"
        << QStringList{"--reference", "REF", "--channels", "9", "--phy", "4", "--limit", "0.001"}
        << 1 << "fail";
    QTest::newRow("golden unit, screened")
        << "4:1" << QStringList{"--reference", "REF", "--channels", "3,4", "--screen"} << 1
        << "pass,fail";
    QTest::newRow("golden unit, screened at a stated risk and band")
        << "" << QStringList{"--reference", "REF", "--channels",  "7",  "--screen", "--risk", "1",
                             "--band",      "8",   "--max-dwell", "150"}
        << 0 << "pass";
    // Nobody transmits here, so the receiver has nothing to count against the 1500 packets
    // promised and the channel fails. This is a measured failure, not an error verdict.
    QTest::newRow("external tester that sends nothing")
        << "" << QStringList{"--expected", "1500", "--channels", "20"} << 1 << "fail";
}

// One run writes both JSON and CSV, so the two can be held against each other: same number of
// channels, and the screening columns present in both or in neither.
void tst_cli_per::sweepsThePair()
{
    QFETCH(QString, loss);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, verdicts);

    QVector<double> table;
    QString error;
    QVERIFY(zt_sim_air::parseLoss(loss, &table, &error));
    m_pair.setLoss(table);
    // Replaces the text inside every list entry and minds the case, which is why "--reference"
    // itself is left alone. An option value containing capital "REF" would be altered too.
    options.replaceInStrings(QStringLiteral("REF"), m_reference);
    QTemporaryDir dir;
    const QString csvFile = dir.filePath(QStringLiteral("per.csv"));
    const Run run = runCli(
        QStringList{"-p", m_dut, "per", "--dwell", "200", "--json", "--csv", csvFile} + options);
    QCOMPARE(run.exitCode, exitCode);

    QStringList seen;
    for (const QJsonObject &row : run.rows) {
        seen << row.value("verdict").toString();
        // Numbers, not text.
        QVERIFY(row.value("per_percent").isDouble());
        QVERIFY(row.value("expected").isDouble());
        QVERIFY(row.value("received").isDouble());
        // Channels lie 2 MHz apart starting at 2402 MHz: channel 9 must report 2402 + 2 * 9 =
        // 2420.
        QCOMPARE(row.value("frequency_mhz").toInt(), 2402 + 2 * row.value("channel").toInt());
    }
    QCOMPARE(seen.join(QLatin1Char(',')), verdicts);
    // The "decision" key may appear only in a screened run, where it has to agree with the
    // verdict. An unscreened run must omit the key, not leave it empty.
    const bool screened = options.contains(QStringLiteral("--screen"));
    for (const QJsonObject &row : run.rows) {
        QCOMPARE(row.contains("decision"), screened);
        if (screened)
            QCOMPARE(row.value("decision").toString(), row.value("verdict").toString());
    }

    QFile csv(csvFile);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // Dropping empty parts removes the piece after the final newline, leaving the header and one
    // line per channel: channels 3,4 give three lines.
    const QStringList lines = QString::fromUtf8(csv.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), run.rows.size() + 1);
    QVERIFY(lines.first().startsWith(QStringLiteral("channel,frequency_mhz,expected")));
    QCOMPARE(lines.first().endsWith(
                 QStringLiteral(",decision,interval_low_percent,interval_high_percent")),
             screened);
    // A sweep has to leave both devices idle, whatever its verdicts. A test still running would
    // also carry over into the next sweep on this shared pair.
    QVERIFY(!m_pair.testRunning(zt_virtual_pair::Reference));
    QVERIFY(!m_pair.testRunning(zt_virtual_pair::DeviceUnderTest));
}

void tst_cli_per::overCountIsAnError_data()
{
    QTest::addColumn<int>("count"); // what the device under test reports at every Test End
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("error");

    QTest::newRow("tester, 60000 against 1500")
        << 60000 << QStringList{"--expected", "1500"}
        << "ERROR: DUT on channel 20 counted 60000 packets, more than the 1500 that could have "
           "been sent";
    // With a reference the number of packets sent is not fixed by the row, so the expected text
    // stops right before that figure. The test compares beginnings for this reason.
    QTest::newRow("golden unit, 60000 after 100 ms")
        << 60000 << QStringList{"--reference", "REF"}
        << "ERROR: DUT on channel 20 counted 60000 packets, more than the ";
    // 65535 is the largest value a 16-bit counter can show. It also exceeds 1500, so this row
    // settles which message wins: the one about the counter, not the one about too many packets.
    QTest::newRow("tester, counter at its top")
        << 65535 << QStringList{"--expected", "1500"}
        << "ERROR: DUT on channel 20: the packet counter reached 65535, the count is not usable";
}

// A device counting more than was sent fails the run (exit 1) with the channel an error in the
// JSON, the CSV and the table, never a pass at 0 %.
void tst_cli_per::overCountIsAnError()
{
    QFETCH(int, count);
    QFETCH(QStringList, options);
    QFETCH(QString, error);

    m_pair.setLoss({});
    // The fixed count has to stay in force for both runs below, the JSON and CSV one and the plain
    // text one.
    m_pair.controller(zt_virtual_pair::DeviceUnderTest)->setFixedCount(count);
    options.replaceInStrings(QStringLiteral("REF"), m_reference);
    QTemporaryDir dir;
    const QString csvFile = dir.filePath(QStringLiteral("per.csv"));
    const Run json = runCli(QStringList{"-p", m_dut, "per", "--channels", "20", "--dwell", "100",
                                        "--json", "--csv", csvFile}
                            + options);
    const Run text
        = runCli(QStringList{"-p", m_dut, "per", "--channels", "20", "--dwell", "100"} + options);
    // Reset ahead of the first check: a failing QCOMPARE returns from the function at once and
    // would leave the fixed count on the pair for later tests.
    m_pair.controller(zt_virtual_pair::DeviceUnderTest)->setFixedCount(-1);

    QCOMPARE(json.exitCode, 1);
    // The size is checked before first() is called, since that is not allowed on an empty list.
    QCOMPARE(json.rows.size(), 1);
    const QJsonObject row = json.rows.first();
    QCOMPARE(row.value("verdict").toString(), QStringLiteral("error"));
    QCOMPARE(row.value("excess").toBool(), true);
    QCOMPARE(row.value("received").toInt(), count);
    QVERIFY2(row.value("error").toString().startsWith(error),
             qPrintable(row.value("error").toString()));
    // The rate reads 100 for an unusable count, so a reader that looks at this number alone does
    // not take the channel for a good one.
    QCOMPARE(row.value("per_percent").toDouble(), 100.0);

    QFile csv(csvFile);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    // For the first row this looks for ,60000,100.00,error," followed by the message. The opening
    // quote is required because the messages contain commas, which would otherwise split the CSV
    // field. The count is filled in before the message is appended, so arg() never touches the
    // message text.
    QVERIFY2(lines.at(1).contains(QStringLiteral(",%1,100.00,error,\"").arg(count) + error),
             qPrintable(lines.at(1)));

    QCOMPARE(text.exitCode, 1);
    QVERIFY2(text.out.contains(error.toUtf8()), text.out.right(800));
    QVERIFY(text.out.contains("more received than sent"));
    // No channel reads as passed; the summary line that ends the run says none did.
    QVERIFY(text.out.trimmed().endsWith("PER sweep finished: 0 of 1 channels passed"));
    // The summary line itself contains "passed", so the search covers only the output in front of
    // it. The check above has already made sure that the summary is there.
    QVERIFY(!text.out.left(text.out.lastIndexOf("PER sweep finished")).contains("pass"));
    QVERIFY(!m_pair.testRunning(zt_virtual_pair::Reference));
    QVERIFY(!m_pair.testRunning(zt_virtual_pair::DeviceUnderTest));
}

// Stopping the program midway must still end the tests on both devices. QProcess is used directly,
// because the program has to be signalled while it is running.
void tst_cli_per::interruptedSweepEndsBothDevices()
{
    m_pair.setLoss({});
    QProcess process;
    // A dwell of 600000 ms is ten minutes, far beyond the 20 s waits below, so the sweep cannot
    // finish by itself and hide a missing reaction to the signal.
    process.start(QStringLiteral(SONDRY_CLI_BIN),
                  {"-p", m_dut, "per", "--reference", m_reference, "--channels", "12", "--dwell",
                   "600000", "--json"});
    // Both devices must be in a test before the signal is sent; otherwise the checks for idle
    // devices at the end would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(m_pair.testRunning(zt_virtual_pair::Reference)
                                 && m_pair.testRunning(zt_virtual_pair::DeviceUnderTest),
                             20000);
    process.terminate();
    QVERIFY(process.waitForFinished(20000));
    // On Unix, terminate() sends SIGTERM, and a process killed by it would count as crashed. A
    // normal exit therefore shows that the program caught the signal and finished its own cleanup.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(!m_pair.testRunning(zt_virtual_pair::Reference));
    QVERIFY(!m_pair.testRunning(zt_virtual_pair::DeviceUnderTest));
    // The JSON output must still be closed with its result, and that result equals the exit code.
    QVERIFY(process.readAllStandardOutput().contains("\"result\":1"));
}

// The error column is a fragment looked for anywhere in the message. /dev/null and /dev/zero serve
// as two distinct ports, so that rows about other options do not trip over the refusal of a
// reference equal to the port.
void tst_cli_per::refusedArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    QTest::newRow("neither reference nor count")
        << QStringList{"-p", "/dev/null", "per"} << "needs --reference PORT";
    QTest::newRow("count with a reference")
        << QStringList{"-p", "/dev/null", "per", "--reference", "/dev/zero", "--expected", "9"}
        << "--expected is for an external tester";
    QTest::newRow("packets with a reference")
        << QStringList{"-p", "/dev/null", "per", "--reference", "/dev/zero", "--packets", "9"}
        << "--packets is for an external tester";
    QTest::newRow("limit above 100")
        << QStringList{"-p", "/dev/null", "per", "--expected", "9", "--limit", "120"}
        << "Invalid --limit";
    // Qt converts "nan" to a double without complaint, and NaN is neither below 0 nor above 100,
    // so a plain range comparison would not catch it. The infinite row likewise is a valid double
    // that must be refused.
    QTest::newRow("limit not a number")
        << QStringList{"-p", "/dev/null", "per", "--expected", "9", "--limit", "nan"}
        << "Invalid --limit \"nan\", expected a percentage 0..100 such as 30.8";
    QTest::newRow("limit infinite")
        << QStringList{"-p", "/dev/null", "per", "--expected", "9", "--limit", "inf"}
        << "Invalid --limit \"inf\", expected a percentage 0..100";
    QTest::newRow("limit negative")
        << QStringList{"-p", "/dev/null", "per", "--expected", "9", "--limit", "-0.5"}
        << "Invalid --limit \"-0.5\", expected a percentage 0..100";
    // One above the upper bound: 3600000 ms is exactly one hour and is the last value the message
    // allows.
    QTest::newRow("dwell above an hour")
        << QStringList{"-p", "/dev/null", "per", "--expected", "9", "--dwell", "3600001"}
        << "Invalid --dwell \"3600001\", expected a whole number 1..3600000";
    QTest::newRow("single channel option")
        << QStringList{"-p", "/dev/null", "per", "--expected", "9", "--channel", "3"}
        << "per does not take --channel";
    QTest::newRow("single carrier")
        << QStringList{"-p", "/dev/null", "per", "--expected", "9", "--payload", "single carrier"}
        << "single carrier has no packets";
    QTest::newRow("reference on the same port")
        << QStringList{"-p", "/dev/null", "per", "--reference", "/dev/null"} << "names the --port";
    QTest::newRow("reference for a sweep")
        << QStringList{"-p", "/dev/null", "sweep", "RX_TEST_CMD", "--reference", "/dev/zero"}
        << "--reference belongs to per";
    QTest::newRow("screening with an external tester")
        << QStringList{"-p", "/dev/null", "per", "--expected", "9", "--screen"}
        << "--screen needs --reference";
    QTest::newRow("risk without screening")
        << QStringList{"-p", "/dev/null", "per", "--reference", "/dev/zero", "--risk", "1"}
        << "--risk goes with --screen";
    // The bounds of the risk are exclusive, so 50 itself is refused.
    QTest::newRow("risk 50 %") << QStringList{"-p",        "/dev/null", "per",    "--reference",
                                              "/dev/zero", "--screen",  "--risk", "50"}
                               << "screening risk must lie between 0 and 50";
    QTest::newRow("band not a number")
        << QStringList{"-p",        "/dev/null", "per",    "--reference",
                       "/dev/zero", "--screen",  "--band", "x"}
        << "Invalid --band \"x\"";
    // No --band is given: the band that applies by default has to be checked against the limit as
    // well, and around 4 % it does not fit.
    QTest::newRow("band past 0 %")
        << QStringList{"-p",        "/dev/null", "per",     "--reference",
                       "/dev/zero", "--screen",  "--limit", "4"}
        << "must lie inside 0 .. 100 %";
    QTest::newRow("maximum dwell 0")
        << QStringList{"-p",        "/dev/null", "per",         "--reference",
                       "/dev/zero", "--screen",  "--max-dwell", "0"}
        << "Invalid --max-dwell";
    QTest::newRow("zero packets") << QStringList{"-p", "/dev/null", "per", "--expected", "0"}
                                  << "Invalid --expected";
}

// Calls the parser directly, without a child process. The program name is put in front because the
// parser expects a full argument list, as main receives it.
void tst_cli_per::refusedArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);

    const zt_cli::ParseResult parsed
        = zt_cli::parseArguments(QStringList{"sondry-cli"} + arguments);
    QVERIFY(!parsed.ok);
    QVERIFY2(parsed.error.startsWith(QStringLiteral("ERROR: ")) && parsed.error.contains(error),
             qPrintable(parsed.error));
}

// The device under test under another name (a link in a folder, a path spelt another way) is
// refused as its own reference before either port is opened. {dut}: its path, {bare}: the
// path without /dev/, {dir}: a folder holding "link", a link to it.
void tst_cli_per::referenceIsTheDeviceUnderAnotherName_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("reference");

    QTest::newRow("link to the device under test") << "{dut}"
                                                   << "{dir}/link";
    QTest::newRow("device under test by its link") << "{dir}/link"
                                                   << "{dut}";
    // No link is involved here: the path only takes a detour through the parent folder, so
    // comparing the two strings would not reveal the match.
    QTest::newRow("dot-dot spelling") << "{dut}"
                                      << "/dev/../dev/{bare}";
    QTest::newRow("name without /dev") << "{bare}"
                                       << "{dir}/link";
}

void tst_cli_per::referenceIsTheDeviceUnderAnotherName()
{
    QFETCH(QString, port);
    QFETCH(QString, reference);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The expansion below cuts five characters, the length of "/dev/", from this path. For
    // /dev/pts/3 the bare name is pts/3; with another prefix the cut would give nonsense, hence
    // the check.
    QVERIFY(m_dut.startsWith("/dev/"));
    QVERIFY(QFile::link(m_dut, dir.filePath("link")));
    const auto expand = [&](QString text) {
        return text.replace("{dut}", m_dut)
            .replace("{bare}", m_dut.mid(5))
            .replace("{dir}", dir.path());
    };
    port = expand(port);
    reference = expand(reference);
    zt_virtual_controller *dut = m_pair.controller(zt_virtual_pair::DeviceUnderTest);
    // Compared again after the run. An unchanged count shows that no command reached the device,
    // which the error message alone would not prove.
    const int commandsBefore = dut->commandCount();

    const ProcessRun run
        = runProgram(QStringLiteral(SONDRY_CLI_BIN), {"-p", port, "per", "--reference", reference,
                                                      "--channels", "5", "--dwell", "100"});
    QCOMPARE(run.exitCode, int(zt_cli::ExitBadArguments));
    // The message must repeat both ports as they were typed, not the path they resolve to, so that
    // the user recognises the arguments.
    const QString expected = "ERROR: The reference port " + reference + " and the device port "
                             + port + " are the same device";
    // Output and error stream are searched together, so the test does not depend on which of them
    // carries the message.
    QVERIFY2(QString::fromUtf8(run.out + run.err).contains(expected),
             (run.out + run.err).constData());
    QCOMPARE(dut->commandCount(), commandsBefore);
}

// Each refusing row takes away the one ability its side needs for the 2M PHY and expects the
// message to name that side. The last row takes away both and still passes, since 1M depends on
// neither. An empty refusal marks a row that must run.
void tst_cli_per::capabilitiesDecideBeforeSending_data()
{
    QTest::addColumn<bool>("dutLe2m");
    QTest::addColumn<bool>("referenceV2");
    QTest::addColumn<QString>("phy");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("receiver without LE 2M") << false << true << "2" << 1 << "(DUT)";
    QTest::newRow("reference without the v2 tests") << true << false << "2" << 1 << "(Reference)";
    QTest::newRow("1M needs neither") << false << false << "1" << 0 << "";
}

void tst_cli_per::capabilitiesDecideBeforeSending()
{
    QFETCH(bool, dutLe2m);
    QFETCH(bool, referenceV2);
    QFETCH(QString, phy);
    QFETCH(int, exitCode);
    QFETCH(QString, refusal);

    m_pair.setLoss({});
    // Starts from a default identity and changes a single flag, so a refusal can only stem from
    // that flag.
    zt_controller_identity dut;
    dut.le2m = dutLe2m;
    zt_controller_identity reference;
    reference.v2Tests = referenceV2;
    m_pair.controller(zt_virtual_pair::DeviceUnderTest)->setIdentity(dut);
    m_pair.controller(zt_virtual_pair::Reference)->setIdentity(reference);
    const Run run = runCli({"-p", m_dut, "per", "--reference", m_reference, "--channels", "5",
                            "--dwell", "100", "--phy", phy, "--json"});
    // Default identities go back before any check can return early; a controller left without
    // these abilities would upset later tests.
    m_pair.controller(zt_virtual_pair::DeviceUnderTest)->setIdentity({});
    m_pair.controller(zt_virtual_pair::Reference)->setIdentity({});

    QCOMPARE(run.exitCode, exitCode);
    if (refusal.isEmpty()) {
        QCOMPARE(run.rows.size(), 1);
        return;
    }
    // Refused before the first test command: no channel was measured.
    QVERIFY(run.rows.isEmpty());
    const QString out = QString::fromUtf8(run.out);
    QVERIFY2(out.contains(QStringLiteral("was not sent")) && out.contains(refusal),
             qPrintable(out));
    // The sweep's first exchange ends whatever test a device was in; refused, none was sent.
    QVERIFY(!out.contains(QStringLiteral("TEST_END_CMD")));
}

// The device answers with error status 0x12, and the JSON output has to give the name of the
// status next to its number.
void tst_cli_per::statusNamedInJsonLines()
{
    m_pair.setLoss({});
    zt_virtual_controller *dut = m_pair.controller(zt_virtual_pair::DeviceUnderTest);
    dut->setFault(zt_virtual_controller::Fault::ErrorStatus, 0x12);
    const Run run = runCli(
        {"-p", m_dut, "per", "--expected", "100", "--channels", "7", "--dwell", "100", "--json"});
    // Cleared before the checks, as a failing one would leave the device faulty for the tests that
    // follow.
    dut->setFault(zt_virtual_controller::Fault::None);

    QCOMPARE(run.exitCode, 1);
    bool named = false;
    for (const QByteArray &line : run.out.split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        // JSON carries the status as a plain number, 18 for 0x12. One line that has both the
        // number and the right name is enough; a line with the number alone does not fail the
        // test, the search just goes on.
        if (object.value("status").toInt(-1) == 0x12)
            named = object.value("status_name").toString()
                    == QLatin1String("Invalid HCI Command Parameters");
        if (named)
            break;
    }
    QVERIFY2(named, run.out.constData());
}

// An empty summary text stands for runs whose summary has no closing sentence: a port that does
// not open and a receiver sweep. The receiver sweep still yields its two channel objects.
void tst_cli_per::everyObjectSaysWhatItIs_data()
{
    QTest::addColumn<QString>("loss");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("channels"); // channel objects expected
    QTest::addColumn<QString>("summaryText");

    QTest::newRow("golden unit, one channel lost")
        << "4:1" << QStringList{"-p",         "DUT", "per",     "--reference", "REF",
                                "--channels", "3,4", "--dwell", "200"}
        << 2 << "PER sweep finished: 1 of 2 channels passed";
    QTest::newRow("external tester")
        << ""
        << QStringList{"-p", "DUT", "per", "--expected", "100", "--channels", "7", "--dwell", "100"}
        << 1 << "PER sweep finished: 0 of 1 channels passed";
    // Even a run that fails before measuring anything must end with a summary object, here with no
    // channel object before it.
    QTest::newRow("port that cannot open")
        << "" << QStringList{"-p", "/nonexistent/tty", "per", "--expected", "100"} << 0 << "";
    QTest::newRow("receiver sweep")
        << ""
        << QStringList{"-p", "DUT", "sweep", "RX_TEST_CMD", "--channels", "1,2", "--dwell", "100"}
        << 2 << "";
}

// Each JSON object names its kind, so a reader needs no guess from the keys; the summary comes
// last and once.
void tst_cli_per::everyObjectSaysWhatItIs()
{
    QFETCH(QString, loss);
    QFETCH(QStringList, arguments);
    QFETCH(int, channels);
    QFETCH(QString, summaryText);

    QVector<double> table;
    QString error;
    QVERIFY(zt_sim_air::parseLoss(loss, &table, &error));
    m_pair.setLoss(table);
    arguments.replaceInStrings(QStringLiteral("REF"), m_reference);
    arguments.replaceInStrings(QStringLiteral("DUT"), m_dut);
    const ProcessRun run
        = runProgram(QStringLiteral(SONDRY_CLI_BIN), QStringList{"--json"} + arguments);
    QList<QJsonObject> objects;
    for (const QByteArray &line : run.out.split('\n')) {
        // Only the empty piece behind the final newline is skipped; from here on each line has to
        // be valid JSON.
        if (line.isEmpty())
            continue;
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
        QVERIFY2(parseError.error == QJsonParseError::NoError, line.constData());
        objects << document.object();
    }
    QVERIFY(!objects.isEmpty());
    int channelObjects = 0;
    for (int n = 0; n < objects.size(); ++n) {
        const QString type = objects.at(n).value("type").toString();
        const bool last = n == objects.size() - 1;
        // Comparing the two booleans covers both directions: the last object must be a summary,
        // and no earlier one may be.
        QCOMPARE(type == QLatin1String("summary"), last);
        QVERIFY2(last || type == QLatin1String("line") || type == QLatin1String("channel"),
                 qPrintable(type));
        if (type == QLatin1String("line"))
            QVERIFY(objects.at(n).value("text").isString());
        if (type == QLatin1String("channel")) {
            QVERIFY(objects.at(n).value("channel").isDouble());
            ++channelObjects;
        }
    }
    QCOMPARE(channelObjects, channels);
    const QJsonObject summary = objects.last();
    // The defaults passed to the conversions here and below are values the check rejects, so a
    // missing key fails instead of passing as 0 or false.
    QCOMPARE(summary.value("result").toInt(-1), run.exitCode);
    QVERIFY(summary.value("code").isDouble());
    QCOMPARE(summary.value("text").toString(), summaryText);
    if (!summaryText.isEmpty()) {
        QCOMPARE(summary.value("measured").toInt(), channels);
        QCOMPARE(summary.value("channels").toInt(), channels);
        QCOMPARE(summary.value("stopped").toBool(true), false);
        // Splits the sentence at spaces, counting from 0: in "PER sweep finished: 1 of 2 channels
        // passed" section 3 is "1", which must equal the "passed" number.
        QCOMPARE(summary.value("passed").toInt(-1),
                 summaryText.section(QLatin1Char(' '), 3, 3).toInt());
    }
}

void tst_cli_per::textEndsWithTheSummary_data()
{
    QTest::addColumn<QString>("loss");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("last");

    QTest::newRow("all pass") << "" << 0 << "PER sweep finished: 2 of 2 channels passed";
    QTest::newRow("one lost") << "4:1" << 1 << "PER sweep finished: 1 of 2 channels passed";
}

void tst_cli_per::textEndsWithTheSummary()
{
    QFETCH(QString, loss);
    QFETCH(int, exitCode);
    QFETCH(QString, last);

    QVector<double> table;
    QString error;
    QVERIFY(zt_sim_air::parseLoss(loss, &table, &error));
    m_pair.setLoss(table);
    // Colour is switched off so that no escape sequences end up in the last line, which is
    // compared as a whole.
    const ProcessRun run = runProgram(QStringLiteral(SONDRY_CLI_BIN),
                                      {"-p", m_dut, "per", "--reference", m_reference, "--channels",
                                       "3,4", "--dwell", "200", "--color", "never"});
    QCOMPARE(run.exitCode, exitCode);
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    QCOMPARE(QString::fromUtf8(lines.last()), last);
    QCOMPARE(run.out.count("PER sweep finished"), 1);
}

// Both sides of a golden-unit sweep are on record: the unit's receiver and the reference's
// transmitter, each in its own capture; an earlier capture is kept unless told.
void tst_cli_per::referenceFramesCaptured()
{
    m_pair.setLoss({});
    QTemporaryDir dir;
    const QString capture = dir.filePath(QStringLiteral("run.btsnoop"));
    // The test passes only the first name. The program derives the second by putting ".reference"
    // in front of the suffix, so run.btsnoop leads to run.reference.btsnoop.
    const QString referenceCapture = dir.filePath(QStringLiteral("run.reference.btsnoop"));
    const QStringList arguments{"-p",         m_dut,     "per",     "--reference", m_reference,
                                "--channels", "3",       "--dwell", "100",         "--capture",
                                capture,      "--color", "never"};
    const ProcessRun run = runProgram(QStringLiteral(SONDRY_CLI_BIN), arguments);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains("Capturing frames to " + referenceCapture.toUtf8()), run.out);
    // Returns an empty array if the file cannot be opened, so a missing capture fails at the
    // "btsnoop" check below.
    const auto read = [](const QString &qsPath) {
        QFile file(qsPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray unit = read(capture);
    const QByteArray reference = read(referenceCapture);
    QVERIFY(unit.startsWith("btsnoop"));
    QVERIFY(reference.startsWith("btsnoop"));
    // HCI commands start with the opcode, low byte first, then the parameter length and the
    // parameters. 1d 20 01 03 is thus the receiver test with one parameter, channel 3; 1e 20 03 03
    // is the transmitter test with three, of which only the channel is matched. The unit's file
    // must not contain the latter, or the two sides were mixed.
    QVERIFY(unit.contains(QByteArray::fromHex("1d200103"))); // receiver on channel 3
    QVERIFY(!unit.contains(QByteArray::fromHex("1e200303")));
    QVERIFY(reference.contains(QByteArray::fromHex("1e200303"))); // transmitter on channel 3

    // Same arguments again, with both files now in place: the run has to be refused.
    const ProcessRun again = runProgram(QStringLiteral(SONDRY_CLI_BIN), arguments);
    QCOMPARE(again.exitCode, 4);
    QVERIFY2(again.out.contains("ERROR: The capture file " + capture.toUtf8() + " exists"),
             again.out);
    // Refusing is not enough: the reference capture must still hold the same bytes, so it may not
    // be truncated before the refusal.
    QCOMPARE(read(referenceCapture), reference);
    QCOMPARE(
        runProgram(QStringLiteral(SONDRY_CLI_BIN), arguments + QStringList{"--overwrite"}).exitCode,
        0);
}

// Builds a main with QCoreApplication, so the tests need no display. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_cli_per)
#include "tst_cli_per.moc"
