/*
 * Runs whole test plans against virtual controllers and checks what comes out: step verdicts, exit
 * codes, the frames a device received, the report files and the stored rows. A plan is JSON text
 * that goes through planOf() to a zt_plan_runner for one port or a zt_plan_station for one or
 * more, or in a file to the command line program. The devices answer even while the test blocks on
 * that program, but their signals are delivered only when this thread's event loop turns. Tests
 * that need PostgreSQL share one server through s_server, create it on first use and skip when it
 * cannot be had.
 */
#include "hostilenames.h"
#include "pgserver.h"
#include "workdir.h"
#include "zt_controller_identity.h"
#include "zt_plan.h"
#include "zt_plan_runner.h"
#include "zt_plan_station.h"
#include "zt_results_store.h"
#include "zt_sondry_test.h"
#include "zt_text.h"
#include "zt_virtual_pair.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>

#include <atomic>
#include <csignal>
#include <memory>

using Fault = zt_virtual_controller::Fault;
using zt_plan::Verdict;

// Lets an identity be a column of a data table: QTest::addColumn and QFETCH need the type known to
// Qt's meta type system, and the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(zt_controller_identity)

namespace {

// A plan with errors gives only a warning here and is returned as it came out of the parser, so a
// mistyped plan shows up later as a run that does not start or has other verdicts.
zt_plan::Plan planOf(const QByteArray &qbaJson)
{
    const zt_plan::LoadResult loaded = zt_plan::parse(qbaJson);
    if (!loaded.ok)
        qWarning("%s", qPrintable(loaded.errors.join('\n')));
    return loaded.plan;
}

// Names in the order of the steps, so one comparison checks the number of steps, their order and
// each verdict.
QStringList verdicts(const zt_plan::RunResult &run)
{
    QStringList out;
    for (const zt_plan::StepResult &step : run.steps)
        out << zt_plan::verdictName(step.verdict);
    return out;
}

// A file that cannot be opened reads as empty. Together with onlyFile() this turns a missing
// report into a failed check on its content.
QByteArray readAll(const QString &qsPath)
{
    QFile file(qsPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives a path only when exactly one file matches. With none or with two the result is empty, so a
// stray second report fails a test just as a missing one does.
QString onlyFile(const QString &qsFolder, const QString &qsPattern)
{
    const QStringList files = QDir(qsFolder).entryList({qsPattern}, QDir::Files);
    return files.size() == 1 ? QDir(qsFolder).filePath(files.first()) : QString();
}

// Attribute values or texts of elements, for a parsed look at a report.
QStringList
elementTexts(const QByteArray &qbaXml, const QString &qsElement, const QString &qsAttribute)
{
    // One entry for each matching element in document order; with an attribute asked for, an
    // element lacking it gives an empty entry, so positions still match the elements.
    QStringList out;
    QXmlStreamReader xml(qbaXml);
    while (!xml.atEnd()) {
        xml.readNext();
        // Reading the text moves the reader on to the element's end, so an element of the same
        // name inside it adds to the outer text and gets no entry of its own. Runs of white space
        // become one space, which is why the expected table rows are written as plain sentences.
        if (xml.isStartElement() && xml.name() == qsElement)
            out << (qsAttribute.isEmpty()
                        ? xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified()
                        : xml.attributes().value(qsAttribute).toString());
    }
    // A parse error becomes an extra entry, so comparing the whole list with the expected one
    // fails on malformed XML without a check of its own.
    if (xml.hasError())
        out << QStringLiteral("XML error: ") + xml.errorString();
    return out;
}

// The test below refers to these steps by position: 3 is "tx end", whose count may be 0 at most
// because a transmitter test counts no received packets, and 4 is the sweep over two channels.
// Adding or moving a step shifts those positions, the numbers in the reports and the rows of the
// database.
const QByteArray kGoldenPlan = R"({
    "name": "golden line", "settings": {"repeat_count": 2, "repeat_interval_ms": 300},
    "steps": [
      {"type": "reset"},
      {"type": "ble_tx", "channel": 5, "length": 37},
      {"type": "wait", "ms": 50},
      {"type": "test_end", "name": "tx end", "expect": {"max": 0}},
      {"type": "per_sweep", "name": "per", "mode": "golden", "channels": [0, 17], "dwell_ms": 150},
      {"type": "probe", "required": false}
    ]})";

// Receiver and end on a virtual device; the count at the end is whatever the time gave.
const QByteArray kShortPlan = R"({
    "name": "short", "settings": {"repeat_count": 2, "repeat_interval_ms": 300},
    "steps": [
      {"type": "reset"},
      {"type": "ble_rx", "channel": 1},
      {"type": "wait", "ms": 100},
      {"type": "test_end"},
      {"type": "reset"}
    ]})";

} // namespace

// Each test sets up its own folder, devices and store, and a slot ending in _data feeds the one of
// the same name. What outlives a test is the PostgreSQL server, including anything a test changes
// in its tables.
class tst_plan_run : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();
    void goldenRunWithReports_data();
    void goldenRunWithReports();
    void screenedSweepInAPlan();
    void goldenCodedS2();
    void fourPortsOneUnplugged();
    void chattyDevicesStayConnected();
    void stopEndsTheDeviceTest();
    void stopCutsASilentWaitShort();
    void stopAfterTheExchangeEndedSpareTheEnd();
    void portThatCannotOpen();
    void oneDeviceUnderTwoNames_data();
    void oneDeviceUnderTwoNames();
    void probeDecidesWhatRuns_data();
    void probeDecidesWhatRuns();
    void overCountingDeviceIsAnError_data();
    void overCountingDeviceIsAnError();
    void commandLine();
    void commandLineInterrupted();
    void hostileNamesOnTheCommandLine_data();
    void hostileNamesOnTheCommandLine();
    void quickRerunsKeepTheirOwnFiles();
    void longNamesStillRun_data();
    void longNamesStillRun();
    void commandLineStalledServer();
    void rejectedRowsFailTheRun();

private:
    // Null until a test needs the server. Each test that uses it has the same creating lines, so
    // it can also be run by itself.
    static PgServer *s_server;
};

PgServer *tst_plan_run::s_server = nullptr;

// Qt Test calls this once after the last test. Deleting null does nothing, so it also fits a run
// in which no server was created.
void tst_plan_run::cleanupTestCase()
{
    delete s_server;
    s_server = nullptr;
}

void tst_plan_run::goldenRunWithReports_data()
{
    // The same body runs on both stores, so the checks on reports and rows must hold whichever of
    // them keeps the results.
    QTest::addColumn<bool>("server");
    QTest::newRow("SQLite") << false;
    QTest::newRow("PostgreSQL") << true;
}

// A plan on the virtual pair end to end: the air loses everything on channel 17, so that
// channel fails and the rest passes; the reports and the database show the same rows.
void tst_plan_run::goldenRunWithReports()
{
    QFETCH(bool, server);
    WorkDir workDir;
    QVERIFY(workDir.isValid());
    zt_results_store::Config config;
    if (server) {
        // An empty reason means that the server can be used; otherwise the row is skipped with
        // that reason and does not count as a failure.
        const QString missing = PgServer::missingReason();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        if (!s_server) {
            s_server = new PgServer;
            QString failure;
            QVERIFY2(s_server->create(&failure), qPrintable(failure));
        }
        // Without these settings the default configuration stands, which is the SQLite case.
        config.bServer = true;
        config.host = s_server->socketFolder();
        config.port = s_server->port();
        config.database = s_server->database();
        config.user = s_server->user();
        config.password = s_server->password();
    }

    zt_virtual_pair pair(3);
    QVERIFY(pair.start());
    // One share of lost packets for each channel, from 0.0 for none to 1.0 for all.
    QVector<double> loss(zt_sim_air::ChannelCount, 0.0);
    loss[17] = 1.0;
    pair.setLoss(loss);

    QString error;
    // Declared before the station, which holds a pointer to it: locals are destroyed in reverse
    // order, so the station goes first.
    zt_results_store store(config);
    // Set up before the store is opened, so a complaint from opening would be counted too; the run
    // must end with none.
    QSignalSpy storeMessages(&store, &zt_results_store::message);
    QVERIFY2(store.open(&error), qPrintable(error));
    zt_plan_station station(&store);
    QSignalSpy finished(&station, &zt_plan_station::finished);
    zt_plan_station::Options options;
    options.units = QStringList{"SN-0042"};
    options.station = "bench 1";
    options.softwareVersion = "9.9.9";
    options.reportFolder = "reports";
    // The sweep in the plan names no reference port of its own, so the golden unit comes from
    // here.
    options.referencePort = pair.portPath(zt_virtual_pair::Reference);
    const QString port = pair.portPath(zt_virtual_pair::DeviceUnderTest);
    QVERIFY2(station.start(planOf(kGoldenPlan), {port}, options, &error), qPrintable(error));
    QVERIFY(finished.wait(60000));
    QCOMPARE(storeMessages.count(), 0);
    // The sweep starts a test on both devices, and neither may be left transmitting or receiving
    // once the run is over.
    QVERIFY(!pair.testRunning(zt_virtual_pair::Reference));
    QVERIFY(!pair.testRunning(zt_virtual_pair::DeviceUnderTest));

    QCOMPARE(station.results().size(), 1);
    const zt_plan::RunResult run = station.results().first();
    QCOMPARE(run.failure, QString());
    // The sweep fails in fifth place and the probe after it still passes: a failed step does not
    // end the run, though it does decide the verdict.
    QCOMPARE(verdicts(run), (QStringList{"pass", "pass", "pass", "pass", "fail", "pass"}));
    QCOMPARE(run.verdict, Verdict::Fail);
    // A run that completed with a failing step gives 1; a lost or unopened device gives 3 in the
    // tests further down.
    QCOMPARE(station.exitCode(), 1);
    QCOMPARE(run.steps.at(3).count, 0);
    QCOMPARE(run.steps.at(4).message, QStringLiteral("PER above 30.8 % on channel 17"));
    QCOMPARE(run.steps.at(4).per.size(), 2);
    // Nothing lost on channel 0: only the timing's uncertainty of what was sent.
    QCOMPARE(run.steps.at(4).per.at(0).verdict, zt_per::Verdict::Pass);
    QVERIFY(run.steps.at(4).per.at(0).received > 0);
    // Exact although the number sent is only estimated from the time: with 0 received, the loss is
    // 100 % of whatever was sent.
    QCOMPARE(run.steps.at(4).per.at(1).perPercent, 100.0);
    QCOMPARE(run.steps.at(4).per.at(1).received, 0);

    // HTML: parsed as the XML it is written as.
    const QByteArray html = readAll(onlyFile("reports", "*.html"));
    QVERIFY(!html.isEmpty());
    // The overall verdict is the one span in the page, so this also shows that no second verdict
    // is printed.
    QCOMPARE(elementTexts(html, "span", ""), QStringList{"FAIL"});
    const QStringList cells = elementTexts(html, "td", "");
    for (const QString &fact :
         {QStringLiteral("SN-0042"), QStringLiteral("bench 1"), QStringLiteral("9.9.9"), port})
        QVERIFY2(cells.contains(fact), qPrintable(fact));
    // A row's text is its cells joined with spaces. The step number is counted from 1 there, so
    // steps.at(4) appears as 5.
    const QStringList rows = elementTexts(html, "tr", "");
    QVERIFY2(rows.contains("5 per per_sweep golden unit, channels 0, 17, 0 bytes, PRBS9, dwell "
                           "150 ms, limit 30.8 % fail PER above 30.8 % on channel 17"),
             qPrintable(rows.join('\n')));
    // Both devices named: the unit from the plan's probe, the golden unit from its own.
    const QString maker = QStringLiteral("Bluetooth ");
    QVERIFY2(std::any_of(rows.begin(), rows.end(),
                         [&](const QString &row) {
                             return row.startsWith("Unit identity " + maker)
                                    && row.contains(", address ");
                         }),
             qPrintable(rows.join('\n')));
    QVERIFY(rows.contains("Golden unit port " + options.referencePort));
    QVERIFY(std::any_of(rows.begin(), rows.end(), [&](const QString &row) {
        return row.startsWith("Golden unit identity " + maker);
    }));
    QVERIFY(!run.referenceIdentity.isEmpty());
    QCOMPARE(run.referencePort, options.referencePort);
    // One bar for each channel in the plan's order: channel 0 passes and channel 17 fails.
    QCOMPARE(elementTexts(html, "rect", "class"), (QStringList{"pass", "fail"}));

    // JUnit: one case per step, the sweep a failure.
    const QByteArray junit = readAll(onlyFile("reports", "*.xml"));
    // A case is named by its number from 1 and the step's name; a step without a name, such as the
    // first, is shown by its type.
    QCOMPARE(elementTexts(junit, "testcase", "name"),
             (QStringList{"1. reset", "2. ble_tx", "3. wait", "4. tx end", "5. per", "6. probe"}));
    QCOMPARE(elementTexts(junit, "failure", "message"),
             QStringList{"PER above 30.8 % on channel 17"});
    QCOMPARE(elementTexts(junit, "testsuite", "failures"), QStringList{"1"});

    // CSV and database: the same rows, every completed step once, a sweep one row per channel.
    const QStringList csv
        = QString::fromUtf8(readAll(onlyFile("reports", "*.csv"))).split('\n', Qt::SkipEmptyParts);
    // The header and seven rows: five steps give one row each and the sweep gives two, one for
    // channel 0 and one for channel 17.
    QCOMPARE(csv.size(), 1 + 7);
    QList<zt_result_row> stored;
    zt_results_store::Filter filter;
    filter.unit = "SN-0042";
    QVERIFY2(store.query(filter, &stored, &error), qPrintable(error));
    // The stored rows go through the same CSV writer as the report, so this compares every column,
    // and the order of the query as well.
    QCOMPARE(zt_result_rows::csv(stored).split('\n', Qt::SkipEmptyParts), csv);
    // Rows 0 to 3 are the first four steps, row 4 is the sweep on channel 0, row 5 the sweep on
    // channel 17 and row 6 the probe. Row 3 is therefore "tx end" with its count of 0.
    QCOMPARE(stored.at(5).channel, 17);
    QCOMPARE(stored.at(5).verdict, QStringLiteral("fail"));
    QCOMPARE(stored.at(5).station, QStringLiteral("bench 1"));
    QCOMPARE(stored.at(5).port, port);
    QCOMPARE(stored.at(5).softwareVersion, QStringLiteral("9.9.9"));
    QCOMPARE(stored.at(3).received, 0);

    // Log and capture of the port beside the reports.
    QVERIFY(
        readAll(onlyFile("reports", "*.log")).contains("Plan \"golden line\" on " + port.toUtf8()));
    // The pattern asks for a digit right before the suffix. The reference capture ends in
    // ".reference.btsnoop" and would otherwise match as well, and onlyFile() would then give
    // nothing.
    QVERIFY(readAll(onlyFile("reports", "*[0-9].btsnoop")).startsWith("btsnoop"));
    // The golden unit's frames beside the unit's, its transmitter among them.
    const QByteArray reference = readAll(onlyFile("reports", "*.reference.btsnoop"));
    QVERIFY(reference.startsWith("btsnoop"));
    // The opcode is sent low byte first, so the transmitter command 0x201E reads 1E 20, followed
    // by its length of 3 parameter bytes.
    QVERIFY(reference.contains(QByteArray::fromHex("1e2003")));
    // Takes off ".btsnoop", which is 8 characters, so a capture named "x1.btsnoop" has
    // "x1.reference.btsnoop" beside it.
    QCOMPARE(run.referenceCaptureFile, run.captureFile.chopped(8) + ".reference.btsnoop");
}

// The plan asks the golden unit for the S=2 coding, as the command line can: the reference
// transmits coded S=2, the unit receives coded, and the channel is measured.
void tst_plan_run::goldenCodedS2()
{
    WorkDir workDir;
    QVERIFY(workDir.isValid());
    zt_virtual_pair pair(5);
    QVERIFY(pair.start());
    pair.setLoss({});
    zt_results_store store(zt_results_store::Config{});
    QString error;
    QVERIFY(store.open(&error));
    zt_plan_station station(&store);
    QSignalSpy finished(&station, &zt_plan_station::finished);
    zt_plan_station::Options options;
    options.units = QStringList{"S2-1"};
    options.reportFolder = "reports";
    options.referencePort = pair.portPath(zt_virtual_pair::Reference);
    // The coding is given by its name, and the bytes in the two captures show how it was turned
    // into numbers for each side. Version 2 of the test commands is asked for because version 1
    // has no PHY parameter.
    const QByteArray plan = R"({"name": "coded", "steps": [
        {"type": "per_sweep", "mode": "golden", "channels": [5], "dwell_ms": 200, "version": 2,
         "phy": "LE Coded PHY with S=2", "length": 37}]})";
    QVERIFY2(station.start(planOf(plan), {pair.portPath(zt_virtual_pair::DeviceUnderTest)}, options,
                           &error),
             qPrintable(error));
    QVERIFY(finished.wait(60000));
    const zt_plan::RunResult run = station.results().first();
    QCOMPARE(verdicts(run), QStringList{"pass"});
    QCOMPARE(run.steps.first().per.size(), 1);
    QVERIFY(run.steps.first().per.first().received > 0);
    // Transmitter: EN_TX_TEST_CMD channel 5, 37 bytes, PRBS9, PHY 4; receiver: coded (3).
    QVERIFY(readAll(run.referenceCaptureFile)
                .contains(QByteArray::fromHex("342004052500"
                                              "04")));
    // Opcode 0x2033 low byte first, 3 parameter bytes, channel 05 and PHY 03. The third parameter
    // is left out of the pattern, so its value is not checked. The receiver has one value for
    // coded, while the transmitter's 4 also picks S=2.
    QVERIFY(readAll(run.captureFile).contains(QByteArray::fromHex("3320030503")));
    QVERIFY(readAll(onlyFile("reports", "*.html")).contains("LE Coded S=2"));
}

// A plan's per_sweep with "screening": the rows carry the decisions, and the stored rows and
// the CSV report carry them in the message.
void tst_plan_run::screenedSweepInAPlan()
{
    WorkDir workDir;
    QVERIFY(workDir.isValid());
    zt_virtual_pair pair(5);
    QVERIFY(pair.start());
    // No loss at all on channel 0 and a total loss on channel 17 lie far from the limit on either
    // side, so the screening can decide on few packets.
    QVector<double> loss(zt_sim_air::ChannelCount, 0.0);
    loss[17] = 1.0;
    pair.setLoss(loss);

    QString error;
    zt_results_store store(zt_results_store::Config{});
    QVERIFY2(store.open(&error), qPrintable(error));
    zt_plan_station station(&store);
    QSignalSpy finished(&station, &zt_plan_station::finished);
    zt_plan_station::Options options;
    options.units = QStringList{"SN-7"};
    options.reportFolder = "reports";
    options.referencePort = pair.portPath(zt_virtual_pair::Reference);
    // The dwell of 2 s is the longest a channel may take. It is set much longer than the decisions
    // need, so that ending early can be told from running to the end.
    const QByteArray plan = R"({"name": "screened", "steps": [
        {"type": "per_sweep", "mode": "golden", "channels": [0, 17], "dwell_ms": 2000,
         "screening": {"risk_percent": 0.1, "band_percent": 5}}]})";
    QVERIFY2(station.start(planOf(plan), {pair.portPath(zt_virtual_pair::DeviceUnderTest)}, options,
                           &error),
             qPrintable(error));
    QVERIFY(finished.wait(60000));
    QVERIFY(!pair.testRunning(zt_virtual_pair::Reference));
    QVERIFY(!pair.testRunning(zt_virtual_pair::DeviceUnderTest));

    const zt_plan::RunResult run = station.results().first();
    QCOMPARE(run.steps.size(), 1);
    // At the standard's spacing of 625 µs for short test packets, a full dwell of 2 s would mean
    // about 3200 expected packets. A figure under 1000 therefore shows that the channel was cut
    // short by its decision.
    const QList<zt_per::ChannelRow> &rows = run.steps.at(0).per;
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).decision, zt_per::Decision::Pass);
    QCOMPARE(rows.at(1).decision, zt_per::Decision::Fail);
    // Both decided long before the 2 s dwell: a few dozen packets each.
    QVERIFY2(
        rows.at(0).expected < 1000 && rows.at(1).expected < 1000,
        qPrintable(QStringLiteral("%1, %2").arg(rows.at(0).expected).arg(rows.at(1).expected)));

    QList<zt_result_row> stored;
    QVERIFY2(store.query(zt_results_store::Filter{}, &stored, &error), qPrintable(error));
    // The plan's single step is stored as one row per channel, with channel 0 first.
    QCOMPARE(stored.size(), 2);
    QVERIFY2(stored.at(0).message.startsWith(QStringLiteral("screened: pass, PER ")),
             qPrintable(stored.at(0).message));
    QVERIFY2(stored.at(1).message.startsWith(QStringLiteral("screened: fail, PER ")),
             qPrintable(stored.at(1).message));
    QCOMPARE(stored.at(1).verdict, QStringLiteral("fail"));
    const QByteArray csv = readAll(onlyFile("reports", "*.csv"));
    QVERIFY(csv.contains("screened: pass, PER "));
}

// Four devices at once; one goes away at its third command. Its run ends with the error,
// the others finish every step.
void tst_plan_run::fourPortsOneUnplugged()
{
    WorkDir workDir;
    // The controllers are QObjects, which can be neither copied nor moved, so the vector holds
    // pointers to them.
    std::vector<std::unique_ptr<zt_virtual_controller>> devices;
    QStringList ports;
    for (int i = 0; i < 4; ++i) {
        devices.push_back(std::make_unique<zt_virtual_controller>());
        QVERIFY(devices.back()->start());
        ports << devices.back()->portPath();
    }
    // The device answers two commands and closes the line at the third. In this plan the commands
    // are reset, ble_rx, test_end and reset, as the wait sends none, so the loss falls on
    // test_end, the step at position 3.
    devices.at(2)->setFault(Fault::CloseLine, 2);

    zt_results_store store(zt_results_store::Config{});
    QString error;
    QVERIFY(store.open(&error));
    zt_plan_station station(&store);
    QSignalSpy finished(&station, &zt_plan_station::finished);
    // runFinished comes once for each port, while finished comes once when the last run is over.
    QSignalSpy runs(&station, &zt_plan_station::runFinished);
    zt_plan_station::Options options;
    // Units go to ports by position, so "U3" belongs to the device that is unplugged.
    options.units = QStringList{"U1", "U2", "U3", "U4"};
    QVERIFY2(station.start(planOf(kShortPlan), ports, options, &error), qPrintable(error));
    QVERIFY(finished.wait(60000));
    QCOMPARE(runs.count(), 4);
    // One lost device sets the exit code for the whole station, even though the other three runs
    // passed.
    QCOMPARE(station.exitCode(), 3);

    // Looked up by port, so the checks do not depend on the order in which the runs happened to
    // end.
    QMap<QString, zt_plan::RunResult> byPort;
    for (const zt_plan::RunResult &run : station.results())
        byPort.insert(run.port, run);
    for (int i = 0; i < 4; ++i) {
        const zt_plan::RunResult run = byPort.value(ports.at(i));
        QCOMPARE(run.unit, options.units.at(i));
        if (i == 2) {
            QCOMPARE(run.failure, "ERROR: The device on " + ports.at(i) + " is gone");
            QCOMPARE(verdicts(run), (QStringList{"pass", "pass", "pass", "error", "skipped"}));
            QCOMPARE(run.verdict, Verdict::Error);
            // The skipped step repeats the run's failure after "not run: ", so its row explains
            // itself without the one before it.
            QCOMPARE(run.steps.at(4).message,
                     "not run: ERROR: The device on " + ports.at(i) + " is gone");
        } else {
            QCOMPARE(run.failure, QString());
            QCOMPARE(verdicts(run), (QStringList{"pass", "pass", "pass", "pass", "pass"}));
            QCOMPARE(run.verdict, Verdict::Pass);
            // Five steps less the wait. Being exact, this also shows that no command was sent a
            // second time, though the plan allows two attempts.
            QCOMPARE(devices.at(i)->commandCount(), 4);
        }
        // Each port's own log: its lines only.
        const QByteArray log = readAll(run.logFile);
        QVERIFY(log.contains("Plan \"short\" on " + ports.at(i).toUtf8()));
        // The comma after the path matters: without it, a port whose path is the beginning of
        // another's, as /dev/x1 is of /dev/x10, would seem to be in the wrong log.
        for (int j = 0; j < 4; ++j) {
            if (j != i)
                QVERIFY(!log.contains("on " + ports.at(j).toUtf8() + ","));
        }
    }
    // Every step of every run: three full runs of five, and on the lost port the three steps
    // that passed, the one that failed with the loss and the one it never reached, skipped.
    QList<zt_result_row> stored;
    QVERIFY(store.query({}, &stored, &error));
    QCOMPARE(stored.size(), 3 * 5 + 5);
    // The filter picks rows by the stored verdict name, and the unplugged device's last step is
    // the only one that never ran.
    zt_results_store::Filter skipped;
    skipped.verdict = QStringLiteral("skipped");
    stored.clear();
    QVERIFY(store.query(skipped, &stored, &error));
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.at(0).unit, QStringLiteral("U3"));
    // Stored rows count steps from 1, so the step at position 4 of the run is number 5 here.
    QCOMPARE(stored.at(0).stepIndex, 5);
    QCOMPARE(stored.at(0).message, "not run: ERROR: The device on " + ports.at(2) + " is gone");
}

// Seven devices: five chatty (unsolicited events after every reply, which the port reads while
// idle), three of those refusing every command; one quiet, one that goes away. Only the one
// that went away is gone: a refused step is an error, the rest of its plan runs.
void tst_plan_run::chattyDevicesStayConnected()
{
    // The waits between the commands leave the line idle for 150 ms at a time, so unsolicited
    // events arrive when no command is waiting for a reply.
    const QByteArray plan = R"({
        "name": "chatty", "settings": {"repeat_count": 2, "repeat_interval_ms": 300},
        "steps": [
          {"type": "reset"},
          {"type": "wait", "ms": 150},
          {"type": "ble_rx", "channel": 1},
          {"type": "wait", "ms": 150},
          {"type": "test_end"},
          {"type": "wait", "ms": 150},
          {"type": "reset"}
        ]})";
    WorkDir workDir;
    std::vector<std::unique_ptr<zt_virtual_controller>> devices;
    QStringList ports;
    QStringList units;
    // Positions in the list of devices: 0 is in neither list and stays quiet, 1 to 3 are chatty
    // and refuse, 4 and 5 are only chatty, and 6 is unplugged.
    const QList<int> chatty{1, 2, 3, 4, 5};
    const QList<int> refusing{1, 2, 3};
    const int unplugged = 6;
    for (int i = 0; i < 7; ++i) {
        devices.push_back(std::make_unique<zt_virtual_controller>());
        if (chatty.contains(i))
            devices.back()->setChatter(1000, 1);
        if (refusing.contains(i))
            devices.back()->setFault(Fault::ErrorStatus, 0x0C);
        QVERIFY(devices.back()->start());
        ports << devices.back()->portPath();
        units << QStringLiteral("U%1").arg(i + 1);
    }
    // The third command is test_end at position 4, because two waits stand before it. That gives
    // four passes, one error and two skipped steps.
    devices.at(unplugged)->setFault(Fault::CloseLine, 2);

    zt_results_store store(zt_results_store::Config{});
    QString error;
    QVERIFY(store.open(&error));
    zt_plan_station station(&store);
    QSignalSpy finished(&station, &zt_plan_station::finished);
    QSignalSpy runs(&station, &zt_plan_station::runFinished);
    zt_plan_station::Options options;
    options.units = units;
    QVERIFY2(station.start(planOf(plan), ports, options, &error), qPrintable(error));
    QVERIFY(finished.wait(60000));
    QCOMPARE(runs.count(), 7);
    QCOMPARE(station.exitCode(), 3);

    QMap<QString, zt_plan::RunResult> byPort;
    for (const zt_plan::RunResult &run : station.results())
        byPort.insert(run.port, run);
    for (int i = 0; i < 7; ++i) {
        const zt_plan::RunResult run = byPort.value(ports.at(i));
        if (i == unplugged) {
            QCOMPARE(run.failure, "ERROR: The device on " + ports.at(i) + " is gone");
            QCOMPARE(verdicts(run),
                     (QStringList{"pass", "pass", "pass", "pass", "error", "skipped", "skipped"}));
            continue;
        }
        // A refusal is the result of one step, so the run itself has no failure. That is kept for
        // causes that end the run, such as a lost port.
        QCOMPARE(run.failure, QString());
        if (refusing.contains(i)) {
            // The four commands are errors and the three waits between them pass, as a wait asks
            // nothing of the device.
            QCOMPARE(verdicts(run),
                     (QStringList{"error", "pass", "error", "pass", "error", "pass", "error"}));
            // Each command once at least, mostly twice (the repeat count): when an event
            // crossed a reply, the next attempt's flush of the line may take the command before
            // the device read it.
            QTRY_VERIFY(devices.at(i)->commandCount() >= 4);
            // Four commands with at most two attempts each give the upper bound of 8.
            QVERIFY(devices.at(i)->commandCount() <= 8);
        } else {
            QCOMPARE(verdicts(run),
                     (QStringList{"pass", "pass", "pass", "pass", "pass", "pass", "pass"}));
            // A chatty one may have needed a second attempt when an event crossed a reply.
            if (!chatty.contains(i))
                QCOMPARE(devices.at(i)->commandCount(), 4);
        }
        // Checked in both directions: a chatty device that sent nothing would make the test
        // meaningless, and a quiet one must have sent nothing.
        QCOMPARE(devices.at(i)->chatterSent() > 0, chatty.contains(i));
    }
}

void tst_plan_run::stopEndsTheDeviceTest()
{
    WorkDir workDir;
    zt_virtual_controller device;
    QVERIFY(device.start());
    // Watches the device from before the run, so the first frame cannot be missed.
    QSignalSpy frames(&device, &zt_virtual_controller::frameReceived);
    zt_plan_context context;
    // The wait lasts ten minutes while the test allows 20 s, so the run can end in time only if
    // stop() breaks the wait off.
    zt_plan_runner runner(planOf(R"({"name": "long", "steps": [
        {"type": "ble_rx", "channel": 3}, {"type": "wait", "ms": 600000}, {"type": "test_end"}]})"),
                          device.portPath(), context);
    QSignalSpy started(&runner, &zt_plan_runner::stepStarted);
    QSignalSpy finished(&runner, &zt_plan_runner::finished);
    runner.start();
    // The second stepStarted belongs to the wait, so by then the receiver test has been started on
    // the device.
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 2, 20000);
    runner.stop();
    QVERIFY(finished.wait(20000));
    const zt_plan::RunResult run = finished.at(0).at(0).value<zt_plan::RunResult>();
    // The interrupted step is an error, and what comes after it is skipped with a reason of its
    // own.
    QCOMPARE(verdicts(run), (QStringList{"pass", "error", "skipped"}));
    QCOMPARE(run.steps.at(1).message, QStringLiteral("ERROR: Stopped by the operator"));
    QCOMPARE(run.steps.at(2).message, QStringLiteral("not run: stopped by the operator"));
    QCOMPARE(run.failure, QStringLiteral("ERROR: Stopped by the operator"));
    // The receiver test was ended on the device before the run returned.
    QCOMPARE(frames.count(), 2);
    // The plan's test_end was skipped, so this frame was sent by the stop itself: 01 marks a
    // command, 1F 20 is opcode 0x201F low byte first, and 00 says that no parameters follow.
    QCOMPARE(frames.last().at(0).toByteArray(), QByteArray::fromHex("011F2000"));
}

void tst_plan_run::stopCutsASilentWaitShort()
{
    WorkDir workDir;
    zt_virtual_controller device;
    QVERIFY(device.start());
    // The device takes the command in but sends no reply, so frameReceived is the only sign that
    // the step is under way.
    device.setFault(zt_virtual_controller::Fault::Silent);
    QSignalSpy frames(&device, &zt_virtual_controller::frameReceived);
    zt_plan_context context;
    // A minute of waiting for a device that never answers, unless the stop cuts it short.
    zt_plan_runner runner(planOf(R"({"name": "silent",
        "settings": {"repeat_count": 1, "repeat_interval_ms": 60000},
        "steps": [{"type": "ble_rx", "channel": 3}]})"),
                          device.portPath(), context);
    QSignalSpy finished(&runner, &zt_plan_runner::finished);
    runner.start();
    // Once the frame has arrived, the runner is waiting for the answer, which is the moment the
    // stop has to cut short.
    QTRY_COMPARE_WITH_TIMEOUT(frames.count(), 1, 20000);
    runner.stop();
    // Less than the 60 s reply interval, so the run cannot pass this by simply timing out.
    QVERIFY(finished.wait(20000));
    const zt_plan::RunResult run = finished.at(0).at(0).value<zt_plan::RunResult>();
    QCOMPARE(verdicts(run), QStringList{"error"});
    QCOMPARE(run.failure, QStringLiteral("ERROR: Stopped by the operator"));
    // The receiver may have started though it did not say so: its end is sent all the same.
    QTRY_COMPARE(frames.count(), 2);
    QCOMPARE(frames.last().at(0).toByteArray(), QByteArray::fromHex("011F2000"));
}

// The stop lands after the worker has ended the step's exchange but before the runner has
// heard of it: the abort asked for then must not stop the command that ends the device's test.
void tst_plan_run::stopAfterTheExchangeEndedSpareTheEnd()
{
    WorkDir workDir;
    zt_virtual_controller device;
    QVERIFY(device.start());
    QSignalSpy frames(&device, &zt_virtual_controller::frameReceived);
    zt_plan_context context;
    zt_plan_runner runner(planOf(R"({"name": "late stop",
        "steps": [{"type": "ble_rx", "channel": 3}, {"type": "test_end"}]})"),
                          device.portPath(), context);
    QSignalSpy finished(&runner, &zt_plan_runner::finished);
    QStringList lines;
    connect(&runner, &zt_plan_runner::message, this,
            [&lines](const QString &qsText) { lines << qsText; });
    // Raised in the thread that emits testFinish and read in this one, hence atomic.
    std::atomic<int> exchangesEnded{0};
    bool stopped = false;
    // Acts on the first step only, so the counter is connected once and the stop is asked for
    // once.
    connect(&runner, &zt_plan_runner::stepStarted, this, [&](int i32Index) {
        if (i32Index != 0)
            return;
        // A direct connection runs the counter inside the emitting thread. A queued one would need
        // this thread's event loop, which the loop below holds up, and the count would stay at 0.
        connect(
            runner.worker(), &zt_sondry_test::testFinish, this,
            [&exchangesEnded] { ++exchangesEnded; }, Qt::DirectConnection);
        // Once the step's request is on its way, and before its result is delivered here.
        QTimer::singleShot(0, this, [&] {
            // Spinning here without returning to the event loop keeps the step's result
            // undelivered, which holds open the gap that the test is about. The deadline keeps a
            // missing signal from hanging the test.
            QDeadlineTimer deadline(20000);
            while (exchangesEnded.load() == 0 && !deadline.hasExpired())
                QThread::yieldCurrentThread();
            runner.stop();
            stopped = true;
        });
    });
    runner.start();
    QVERIFY(finished.wait(20000));
    // Shows that the late stop really took place; without it the run could end some other way and
    // the checks below would say little.
    QVERIFY(stopped);
    // One exchange for ble_rx and one for the command that ends the device's test.
    QCOMPARE(exchangesEnded.load(), 2);
    const zt_plan::RunResult run = finished.at(0).at(0).value<zt_plan::RunResult>();
    QCOMPARE(run.failure, QStringLiteral("ERROR: Stopped by the operator"));
    // The receiver test was ended on the device, and its end was not cut short.
    QCOMPARE(frames.count(), 2);
    QCOMPARE(frames.last().at(0).toByteArray(), QByteArray::fromHex("011F2000"));
    // The worker's line for an exchange that was aborted; seeing it would mean that the abort had
    // hit the ending command.
    QVERIFY2(!lines.contains(QStringLiteral("ERROR: The test was stopped")),
             qPrintable(lines.join('\n')));
}

void tst_plan_run::portThatCannotOpen()
{
    WorkDir workDir;
    // A station also runs without a results store, which null stands for here; the report files
    // are still written.
    zt_plan_station station(nullptr);
    QSignalSpy finished(&station, &zt_plan_station::finished);
    QString error;
    QVERIFY(station.start(planOf(kShortPlan), {"/dev/no-such-port"}, {}, &error));
    QVERIFY(finished.wait(20000));
    const zt_plan::RunResult run = station.results().first();
    QVERIFY2(run.failure.startsWith("ERROR: Failed to open device[/dev/no-such-port], "),
             qPrintable(run.failure));
    // Nothing was sent, so every step is skipped and none is an error. The cause is in the run's
    // failure.
    QCOMPARE(verdicts(run), (QStringList{"skipped", "skipped", "skipped", "skipped", "skipped"}));
    QCOMPARE(station.exitCode(), 3);
    // Even a run that never began has its reports.
    QCOMPARE(station.reportFiles().size(), 3);

    // Refused by start() itself, with the reason in error and no run begun. The ports do not
    // exist, yet the message is about the list and not about opening them.
    QVERIFY(!station.start(planOf(kShortPlan), {"/dev/a", "/dev/a"}, {}, &error));
    QCOMPARE(error, QStringLiteral("ERROR: Port /dev/a is given twice"));
    zt_plan_station::Options twoUnits;
    twoUnits.units = QStringList{"1", "2"};
    // One unit would serve all three ports and three would go one to each, but two leave it open
    // which port gets which.
    QVERIFY(!station.start(planOf(kShortPlan), {"/dev/a", "/dev/b", "/dev/c"}, twoUnits, &error));
    QCOMPARE(error,
             QStringLiteral("ERROR: 2 units for 3 ports; give one unit for each port, or one "
                            "for all"));
}

// A link to a device, or its path spelt another way, is the same device: never two units, never
// its own reference. {A}, {B}: two devices' paths; {a}: A's path without /dev/; {dir}: a folder
// holding "link", a link to A.
void tst_plan_run::oneDeviceUnderTwoNames_data()
{
    // An empty error means that the run must start and pass. An empty reference or stepReference
    // means that none is given.
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("stepReference");
    QTest::addColumn<QString>("error");

    QTest::newRow("link and its target") << QStringList{"{A}", "{dir}/link"} << ""
                                         << ""
                                         << "ERROR: {A} and {dir}/link are the same device";
    QTest::newRow("dot-dot spelling") << QStringList{"{B}", "{A}", "/dev/../dev/{a}"} << ""
                                      << ""
                                      << "ERROR: {A} and /dev/../dev/{a} are the same device";
    // The two names of the same device stand first and last with another between them, so
    // comparing neighbours in the list is not enough.
    QTest::newRow("name without /dev") << QStringList{"{a}", "{B}", "{A}"} << ""
                                       << ""
                                       << "ERROR: {a} and {A} are the same device";
    QTest::newRow("reference through a link")
        << QStringList{"{A}"} << "{dir}/link"
        << ""
        << "ERROR: The reference port {dir}/link and the device port {A} are the same device";
    QTest::newRow("step's reference spelt another way")
        << QStringList{"{dir}/link"} << ""
        << "/dev/../dev/{a}"
        << "ERROR: The reference port /dev/../dev/{a} and the device port {dir}/link are the "
           "same device";
    // A link is refused only when it leads to a device already named; on its own it is a valid
    // port.
    QTest::newRow("a link to one of two devices") << QStringList{"{dir}/link", "{B}"} << ""
                                                  << ""
                                                  << "";
}

void tst_plan_run::oneDeviceUnderTwoNames()
{
    QFETCH(QStringList, ports);
    QFETCH(QString, reference);
    QFETCH(QString, stepReference);
    QFETCH(QString, error);

    WorkDir workDir;
    zt_virtual_controller deviceA;
    zt_virtual_controller deviceB;
    QVERIFY(deviceA.start());
    QVERIFY(deviceB.start());
    // The spellings built below take the path without its first five characters, so they are right
    // only if those are "/dev/".
    QVERIFY(deviceA.portPath().startsWith("/dev/"));
    QVERIFY(QFile::link(deviceA.portPath(), workDir.filePath("link")));
    // Fills the placeholders in. The text is taken by value because replace() changes it in place,
    // and matching is case-sensitive, so {A} and {a} stay apart. For a path "/dev/x/3" the latter
    // becomes "x/3".
    const auto expand = [&](QString text) {
        return text.replace("{A}", deviceA.portPath())
            .replace("{B}", deviceB.portPath())
            .replace("{a}", deviceA.portPath().mid(5))
            .replace("{dir}", workDir.path());
    };
    for (QString &port : ports)
        port = expand(port);

    // The short plan uses no reference. A row with a reference in the step needs a golden sweep in
    // its place, as that is the step which takes one.
    QByteArray plan = kShortPlan;
    if (!stepReference.isEmpty())
        plan = R"({"name": "golden", "steps": [{"type": "per_sweep", "mode": "golden",
                   "channels": [0], "dwell_ms": 100, "reference": ")"
               + expand(stepReference).toUtf8() + R"("}]})";
    zt_plan_station station(nullptr);
    QSignalSpy finished(&station, &zt_plan_station::finished);
    zt_plan_station::Options options;
    options.referencePort = expand(reference);
    QString message;
    const bool started = station.start(planOf(plan), ports, options, &message);
    if (!error.isEmpty()) {
        QVERIFY(!started);
        QCOMPARE(message, expand(error));
        // The refusal comes before anything is sent, so neither device has seen a command.
        QCOMPARE(deviceA.commandCount() + deviceB.commandCount(), 0);
        return;
    }
    QVERIFY2(started, qPrintable(message));
    QVERIFY(finished.wait(20000));
    QCOMPARE(station.exitCode(), 0);
    // The four commands of the short plan reached each device, so the one opened through the link
    // ran its whole plan.
    QCOMPARE(deviceA.commandCount(), 4);
    QCOMPARE(deviceB.commandCount(), 4);
}

void tst_plan_run::probeDecidesWhatRuns_data()
{
    QTest::addColumn<zt_controller_identity>("identity");
    QTest::addColumn<bool>("required");
    QTest::addColumn<QStringList>("verdicts");
    QTest::addColumn<int>("testFrames"); // test commands that reached the device

    zt_controller_identity full;
    // Both test commands reach the device: the transmitter start and the Test End.
    QTest::newRow("everything supported")
        << full << true << QStringList{"pass", "pass", "pass"} << 2;
    zt_controller_identity v1Only;
    // The transmitter step asks for version 2, so it is refused before it is sent. The Test End
    // still goes out and is the one frame counted.
    v1Only.v2Tests = false;
    QTest::newRow("version 1 only") << v1Only << true << QStringList{"pass", "error", "pass"} << 1;
    zt_controller_identity no2m;
    no2m.le2m = false;
    QTest::newRow("no LE 2M") << no2m << true << QStringList{"pass", "error", "pass"} << 1;
    zt_controller_identity silent;
    // With no answers there is nothing to refuse a step by, so both commands are sent. The
    // required setting decides only whether the probe itself is an error.
    silent.answersProbe = false;
    QTest::newRow("silent, probe optional")
        << silent << false << QStringList{"pass", "pass", "pass"} << 2;
    QTest::newRow("silent, probe required")
        << silent << true << QStringList{"error", "pass", "pass"} << 2;
}

// What the probe learns refuses, unsent, a later step the device cannot run; a device silent
// to the probe keeps every step.
void tst_plan_run::probeDecidesWhatRuns()
{
    QFETCH(zt_controller_identity, identity);
    QFETCH(bool, required);
    QFETCH(QStringList, verdicts);
    QFETCH(int, testFrames);
    WorkDir workDir;
    zt_virtual_controller device;
    device.setIdentity(identity);
    QVERIFY(device.start());
    QSignalSpy frames(&device, &zt_virtual_controller::frameReceived);
    // The transmitter step uses version 2 and PHY 2 together, so a device lacking either of them
    // cannot run it.
    const QByteArray plan = QByteArray(R"({"name": "probe", "settings": {"repeat_count": 1,
        "repeat_interval_ms": 200}, "steps": [{"type": "probe", "required": )")
                            + (required ? "true" : "false") + R"(},
        {"type": "ble_tx", "version": 2, "channel": 3, "phy": 2},
        {"type": "test_end"}]})";
    zt_plan_runner runner(planOf(plan), device.portPath(), {});
    QSignalSpy finished(&runner, &zt_plan_runner::finished);
    QStringList lines;
    connect(&runner, &zt_plan_runner::message, this,
            [&lines](const QString &qsText) { lines << qsText; });
    runner.start();
    QVERIFY(finished.wait(30000));
    const zt_plan::RunResult run = finished.at(0).at(0).value<zt_plan::RunResult>();
    // The column fetched above has the same name as the helper and hides it here, so the function
    // is reached through the global scope.
    QCOMPARE(::verdicts(run), verdicts);
    // Only the Test End's reply carries a count; the identity replies carry none.
    QCOMPARE(lines.filter(QStringLiteral("Number_Of_Packets")).size(), 1);
    int sent = 0;
    for (const QList<QVariant> &frame : qAsConst(frames)) {
        const QByteArray bytes = frame.at(0).toByteArray();
        // Counts only the version 2 transmitter command and the Test End, each with the leading 01
        // of a command. The probe's own questions also arrive as frames and must not be counted.
        sent += bytes.startsWith(QByteArray::fromHex("013420"))
                || bytes.startsWith(QByteArray::fromHex("011F20"));
    }
    QCOMPARE(sent, testFrames);
    // The refusal has to give its reason in the step's message, as nothing on the line shows it.
    if (verdicts.at(1) == "error")
        QVERIFY2(run.steps.at(1).message.startsWith("ERROR: "),
                 qPrintable(run.steps.at(1).message));
    if (identity.answersProbe)
        QVERIFY2(run.steps.at(0).message.contains("5.2"), qPrintable(run.steps.at(0).message));
}

void tst_plan_run::overCountingDeviceIsAnError_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("count"); // what the device under test reports at every Test End
    QTest::addColumn<QString>("error");

    // In tester mode the number of packets is part of the plan, so the message can be compared
    // with its exact figure of 1500.
    QTest::newRow("tester, 60000 against 1500")
        << "tester" << 60000
        << "ERROR: DUT on channel 20 counted 60000 packets, more than the 1500 that could have "
           "been sent";
    // With a golden unit the number sent follows from the time measured, so the expected text
    // stops before the figure.
    QTest::newRow("golden unit, 60000 after 100 ms")
        << "golden" << 60000 << "ERROR: DUT on channel 20 counted 60000 packets, more than the ";
    // 65535 is the most that a 16-bit count can hold, so it may stand for any larger number. It
    // gets a message of its own, ahead of the comparison with what was sent.
    QTest::newRow("tester, counter at its top")
        << "tester" << 65535
        << "ERROR: DUT on channel 20: the packet counter reached 65535, the count is not usable";
}

// A per_sweep on a device that counts more than was sent: the step is an error (exit 1), and
// the reports and the database say which channel, what it counted and what could have come.
void tst_plan_run::overCountingDeviceIsAnError()
{
    QFETCH(QString, mode);
    QFETCH(int, count);
    QFETCH(QString, error);
    WorkDir workDir;
    QVERIFY(workDir.isValid());
    zt_virtual_pair pair(5);
    // Set before the pair starts, so the false count is in place for the first Test End.
    pair.controller(zt_virtual_pair::DeviceUnderTest)->setFixedCount(count);
    QVERIFY(pair.start());
    // Joined from pieces: mode "tester" ends as "dwell_ms": 100, "packets": 1500}]} and mode
    // "golden" leaves the packets out.
    const QByteArray plan = R"({"name": "over", "settings": {"repeat_count": 2,
        "repeat_interval_ms": 300}, "steps": [{"type": "per_sweep", "name": "per", "mode": ")"
                            + mode.toUtf8() + R"(", "channels": [20], "dwell_ms": 100)"
                            + (mode == "tester" ? R"(, "packets": 1500)" : "") + "}]}";
    QVERIFY(putFile("over.json", plan));
    QProcess cli;
    cli.start(QStringLiteral(SONDRY_CLI_BIN),
              {"plan", "over.json", "--port", pair.portPath(zt_virtual_pair::DeviceUnderTest),
               "--reference", pair.portPath(zt_virtual_pair::Reference), "--unit", "U1",
               "--report-dir", "out", "--no-capture"});
    QVERIFY(cli.waitForFinished(60000));
    const QByteArray out = cli.readAllStandardOutput();
    // The device answered throughout, so this is the exit code of a bad result and not that of a
    // lost device.
    QCOMPARE(cli.exitCode(), 1);
    QVERIFY2(out.contains("Step 1 per: ERROR (channel 20: " + error.toUtf8()), out.right(800));
    QVERIFY(!pair.testRunning(zt_virtual_pair::Reference));
    QVERIFY(!pair.testRunning(zt_virtual_pair::DeviceUnderTest));

    // Both conditions must hold for the same text, so the error has to stand in the row of its own
    // channel and not merely somewhere in the report.
    const auto named = [&error](const QStringList &texts, const QString &qsFigures) {
        for (const QString &text : texts) {
            if (text.startsWith(qsFigures) && text.contains(error))
                return true;
        }
        return false;
    };
    // HTML: the channel's row names the error beside its figures; its bar is red.
    const QByteArray html = readAll(onlyFile("out", "*.html"));
    QCOMPARE(elementTexts(html, "span", ""), QStringList{"ERROR"});
    const QStringList htmlRows = elementTexts(html, "tr", "");
    // The row starts with the channel and its frequency in MHz: 2402 + 2 × 20 = 2442.
    QVERIFY2(named(htmlRows, QStringLiteral("20 2442 ")), qPrintable(htmlRows.join('\n')));
    // The count is shown as the device gave it, even though it is not accepted.
    QVERIFY(elementTexts(html, "td", "").contains(QString::number(count)));
    QCOMPARE(elementTexts(html, "rect", "class"), QStringList{"error"});
    // Dark red, as in the window: an over-count is not a quiet grey gap.
    QCOMPARE(elementTexts(html, "rect", "fill"), QStringList{"#8e0000"});
    // JUnit: the step is an error whose message names the channel's fault.
    const QByteArray junit = readAll(onlyFile("out", "*.xml"));
    QCOMPARE(elementTexts(junit, "testsuite", "errors"), QStringList{"1"});
    QVERIFY2(named(elementTexts(junit, "error", "message"), QStringLiteral("channel 20: ")),
             junit.right(800));
    // CSV and the database: the channel row is an error with the reason and the count.
    const QString csv = QString::fromUtf8(readAll(onlyFile("out", "*.csv")));
    QVERIFY2(csv.contains(QStringLiteral(",20,")) && csv.contains(error), qPrintable(csv));
    // The same QProcess object is used again, which is allowed once the earlier process has
    // finished. The second program reads what the first one stored.
    cli.start(QStringLiteral(SONDRY_CLI_BIN), {"results", "--unit", "U1", "--json"});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 0);
    const QList<QByteArray> rows = cli.readAllStandardOutput().split('\n');
    // One JSON object per line; the sweep covered a single channel, so the first line is the row
    // wanted.
    const QJsonObject row = QJsonDocument::fromJson(rows.first()).object();
    QCOMPARE(row.value("channel").toInt(), 20);
    QCOMPARE(row.value("verdict").toString(), QStringLiteral("error"));
    QCOMPARE(row.value("received").toInt(), count);
    QVERIFY2(row.value("message").toString().startsWith(error),
             qPrintable(row.value("message").toString()));
    cli.start(QStringLiteral(SONDRY_CLI_BIN), {"results", "--verdict", "pass", "--csv"});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.readAllStandardOutput().trimmed().split('\n').size(), 1); // the header only
}

void tst_plan_run::commandLine()
{
    WorkDir workDir;
    QFile bad("bad.json");
    QVERIFY(bad.open(QIODevice::WriteOnly));
    // Two mistakes in different steps, to show that loading goes on past the first one.
    bad.write(R"({"name": "bad", "steps": [{"type": "ble_rx", "channel": 40}, {"type": "wiat"}]})");
    bad.close();
    QProcess cli;
    cli.start(QStringLiteral(SONDRY_CLI_BIN), {"plan", "bad.json", "--port", "/dev/null"});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 2);
    // The order of the types is part of the expected text, so a new step type changes this line
    // too.
    QCOMPARE(QString::fromUtf8(cli.readAllStandardError()).split('\n', Qt::SkipEmptyParts),
             (QStringList{"ERROR: bad.json: step 1: channel 40 is outside 0..39",
                          "ERROR: bad.json: step 2: type \"wiat\" is unknown, accepted: reset, "
                          "ble_tx, ble_rx, test_end, power, edr, wait, per_sweep, probe"}));

    zt_virtual_controller first;
    zt_virtual_controller second;
    QVERIFY(first.start());
    QVERIFY(second.start());
    QFile plan("short.json");
    QVERIFY(plan.open(QIODevice::WriteOnly));
    plan.write(kShortPlan);
    plan.close();
    // The units are taken in the order of the ports, so "C2" is the second device, which the
    // results are asked for further down.
    cli.start(QStringLiteral(SONDRY_CLI_BIN),
              {"plan", "short.json", "--port", first.portPath(), "--port", second.portPath(),
               "--unit", "C1", "--unit", "C2", "--report-dir", "out", "--json"});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);
    const QList<QByteArray> lines = cli.readAllStandardOutput().split('\n');
    // The output ends with a line break, so the last piece of the split is empty and the summary
    // is the one before it.
    const QJsonObject summary = QJsonDocument::fromJson(lines.value(lines.size() - 2)).object();
    QCOMPARE(summary.value("type").toString(), QStringLiteral("summary"));
    // Every object before the summary is a log line of a port, and says so.
    for (int n = 0; n < lines.size() - 2; ++n) {
        const QJsonObject object = QJsonDocument::fromJson(lines.at(n)).object();
        QCOMPARE(object.value("type").toString(), QStringLiteral("line"));
        QVERIFY(object.contains("port"));
    }
    QCOMPARE(summary.value("result").toInt(), 0);
    QCOMPARE(summary.value("runs").toArray().size(), 2);
    QCOMPARE(QDir("out").entryList({"*.html"}, QDir::Files).size(), 2);
    QCOMPARE(QDir("out").entryList({"*.xml"}, QDir::Files).size(), 2);

    cli.start(QStringLiteral(SONDRY_CLI_BIN), {"results", "--unit", "C2", "--json"});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 0);
    const QList<QByteArray> rows = cli.readAllStandardOutput().split('\n');
    // Five steps of unit C2, and the empty piece after the last line break. The rows of C1 are
    // left out by the filter.
    QCOMPARE(rows.size(), 5 + 1);
    // The fourth step, at position 3. It has no name in the plan, so its type stands in the "step"
    // field.
    const QJsonObject row = QJsonDocument::fromJson(rows.at(3)).object();
    QCOMPARE(row.value("unit").toString(), QStringLiteral("C2"));
    QCOMPARE(row.value("step").toString(), QStringLiteral("test_end"));
    QCOMPARE(row.value("port").toString(), second.portPath());
    QVERIFY(row.value("received").toInt() >= 0);

    cli.start(QStringLiteral(SONDRY_CLI_BIN), {"results", "--verdict", "fail", "--csv"});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 0);
    // Even with no matching row the header is printed and the exit code stays 0: finding nothing
    // is not an error.
    QCOMPARE(cli.readAllStandardOutput().trimmed().split('\n').size(), 1); // the header only

    cli.start(QStringLiteral(SONDRY_CLI_BIN), {"results", "--since", "yesterday"});
    QVERIFY(cli.waitForFinished(30000));
    // Wrong arguments give the same exit code as a plan that does not load.
    QCOMPARE(cli.exitCode(), 2);
}

// A terminated run still ends the device's test and leaves its reports.
void tst_plan_run::commandLineInterrupted()
{
    WorkDir workDir;
    zt_virtual_controller device;
    QVERIFY(device.start());
    QSignalSpy frames(&device, &zt_virtual_controller::frameReceived);
    QFile plan("long.json");
    QVERIFY(plan.open(QIODevice::WriteOnly));
    // A wait of ten minutes, so the program is certain to be in the middle of the plan when the
    // signal arrives.
    plan.write(R"({"name": "long", "steps": [{"type": "ble_rx", "channel": 9},
        {"type": "wait", "ms": 600000}, {"type": "test_end"}]})");
    plan.close();
    QProcess cli;
    // Colours are off so that escape sequences cannot split the text searched for below.
    cli.start(QStringLiteral(SONDRY_CLI_BIN), {"plan", "long.json", "--port", device.portPath(),
                                               "--unit", "INT1", "--color", "never"});
    QByteArray out;
    // Ends when the second step is announced, or when nothing arrives for 20 s. In that case the
    // check after it fails and shows what was printed so far.
    while (!out.contains("Step 2/3: wait") && cli.waitForReadyRead(20000))
        out += cli.readAllStandardOutput();
    QVERIFY2(out.contains("Step 2/3: wait"), out.constData());
    // Sends SIGTERM on Unix, so the program can still clean up; kill() would give it no chance.
    cli.terminate();
    QVERIFY(cli.waitForFinished(20000));
    out += cli.readAllStandardOutput();
    // The program handled the signal and returned by itself; dying from it would be reported as a
    // crash exit.
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 1);
    QVERIFY2(out.contains("Plan \"long\" on " + device.portPath().toUtf8() + ": ERROR"),
             out.constData());
    // The controller's signals arrive through this thread's event loop.
    QTRY_COMPARE(frames.count(), 2);
    QCOMPARE(frames.last().at(0).toByteArray(), QByteArray::fromHex("011F2000"));
    // No report folder was given, so the reports are looked for in the working folder.
    const QByteArray junit = readAll(onlyFile(".", "*.xml"));
    QCOMPARE(elementTexts(junit, "error", "message"),
             QStringList{"ERROR: Stopped by the operator"});
    QCOMPARE(elementTexts(junit, "skipped", "message"),
             QStringList{"not run: stopped by the operator"});
}

void tst_plan_run::hostileNamesOnTheCommandLine_data()
{
    addHostileNameRows();
}

// A plan, its steps and the unit named to harm a terminal, a log, a report or a spreadsheet:
// the run goes on, the terminal and the log see controls escaped, the reports parse, the CSV
// starts no formula.
void tst_plan_run::hostileNamesOnTheCommandLine()
{
    QFETCH(QString, name);
    WorkDir workDir;
    zt_virtual_controller device;
    QVERIFY(device.start());
    // The plan and unit make the file names too; their length is bounded elsewhere.
    const QString label = name.size() > 100 ? name.right(40) : name;
    QVERIFY(putFile("hostile.json",
                    "{\"name\": " + jsonString(label) + ", \"steps\": [{\"type\": \"reset\", "
                        + "\"name\": " + jsonString(name) + "}, {\"type\": \"wait\", \"ms\": 10, "
                        + "\"name\": " + jsonString(name) + "}]}"));
    // An argument is bytes: it can carry no NUL and no half of a surrogate pair.
    const bool unitFits = !label.contains(QChar(0)) && QString::fromUtf8(label.toUtf8()) == label;
    // A label that cannot be passed as an argument still goes through as the plan's and the steps'
    // name, as those travel in the JSON file.
    const QString unit = unitFits ? label : QStringLiteral("U1");
    QProcess cli;
    cli.start(QStringLiteral(SONDRY_CLI_BIN),
              {"plan", "hostile.json", "--port", device.portPath(), "--unit", unit, "--report-dir",
               "out", "--color", "never"});
    QVERIFY(cli.waitForFinished(60000));
    const QByteArray out = cli.readAllStandardOutput();
    const QByteArray err = cli.readAllStandardError();
    // An empty answer means that no raw control character was found. It is checked before the exit
    // code, so it holds for refused plans as well.
    QCOMPARE(rawControl(err), QString());
    // Some names may be turned down by the parser. That is accepted as long as the reason names
    // the file, and there are no reports to look at then.
    if (cli.exitCode() == 2) {
        // Refused when loaded: the reason is on the terminal, escaped like any other line.
        QVERIFY2(err.startsWith("ERROR: hostile.json"), err.constData());
        return;
    }
    QVERIFY2(cli.exitCode() == 0, (out + err).constData());
    QCOMPARE(rawControl(out), QString());
    // The expected line is escaped as a whole after the name is put in, in the same way for the
    // plan and the unit.
    QVERIFY2(out.contains(zt_text::printable(QStringLiteral("Plan \"%1\" on %2, unit %3")
                                                 .arg(label, device.portPath(), unit))
                              .toUtf8()),
             out.constData());
    QVERIFY2(out.contains(zt_text::printable(name).toUtf8()), out.constData());
    QByteArray log = readAll(onlyFile("out", "*.log"));
    QVERIFY(!log.isEmpty());
    // The line ends of the log are made plain first, as the carriage return in them would count as
    // a raw control. The replacement changes log itself, which the next check then reads.
    QCOMPARE(rawControl(log.replace("\r\n", "\n")), QString());
    QVERIFY(log.contains(zt_text::printable(name).toUtf8()));

    const QByteArray html = readAll(onlyFile("out", "*.html"));
    QCOMPARE(badXmlText(html), QString());
    const QStringList heading = elementTexts(html, "h1", QString());
    // elementTexts() folds white space in element text, so the expected heading is folded too.
    // Attribute values, compared below, are not.
    QCOMPARE(heading, QStringList{(zt_text::xmlSafe(label) + ": PASS").simplified()});
    const QByteArray junit = readAll(onlyFile("out", "*.xml"));
    QCOMPARE(badXmlText(junit), QString());
    QCOMPARE(elementTexts(junit, "testcase", "name"),
             (QStringList{"1. " + zt_text::xmlSafe(name), "2. " + zt_text::xmlSafe(name)}));
    QCOMPARE(elementTexts(junit, "property", "value").first(), zt_text::xmlSafe(unit));

    // The report's CSV and the one results --csv prints from the results file.
    const QString formula = QStringLiteral("=+-@\t\r").contains(label.at(0)) ? "'" : "";
    const QByteArray cellBytes = (formula + label).toUtf8();
    // Goes to UTF-8 and back as the file's content does, so both sides show the same substitute
    // for what cannot be encoded. The size is given because a NUL within the text would otherwise
    // end it.
    const QString cell = QString::fromUtf8(cellBytes.constData(), cellBytes.size());
    const int planColumn = zt_result_rows::columns().indexOf("plan");
    cli.start(QStringLiteral(SONDRY_CLI_BIN), {"results", "--csv"});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 0);
    const QByteArray listed = cli.readAllStandardOutput();
    // Text UTF-8 cannot hold comes back from the results file changed in its own way.
    const bool storable = QString::fromUtf8(label.toUtf8()) == label
                          && !label.contains(QChar(0xFFFF)) && !label.contains(QChar(0xFFFE));
    for (const QByteArray &csv : {readAll(onlyFile("out", "*.csv")), listed}) {
        // Parsed as CSV and not split into lines, because a name may hold line breaks, commas and
        // quotes inside its cell.
        const QList<QStringList> records
            = csvRecords(QString::fromUtf8(csv.constData(), csv.size()));
        // The header and one record for each of the two steps.
        QCOMPARE(records.size(), 3);
        for (int i = 1; i < records.size(); ++i) {
            QCOMPARE(records.at(i).size(), zt_result_rows::columns().size());
            // The report's own file must match exactly. For the listing, a label that the results
            // file could not keep unchanged is only checked for not starting a formula.
            if (storable || csv != listed)
                QCOMPARE(records.at(i).at(planColumn), cell);
            else
                QVERIFY(!QStringLiteral("=+-@\t\r'").contains(records.at(i).at(planColumn).at(0)));
        }
    }
}

// One unit tested again and again within moments: each run has its own log and reports.
void tst_plan_run::quickRerunsKeepTheirOwnFiles()
{
    WorkDir workDir;
    zt_virtual_controller device;
    QVERIFY(device.start());
    zt_results_store store(zt_results_store::Config{});
    QString error;
    QVERIFY(store.open(&error));
    // One station does all three runs, so anything kept from an earlier run, such as a file name
    // or its list of reports, would show in the next.
    zt_plan_station station(&store);
    QSignalSpy finished(&station, &zt_plan_station::finished);
    zt_plan_station::Options options;
    options.units = QStringList{"R1"};
    QStringList logs;
    QStringList reports;
    for (int i = 0; i < 3; ++i) {
        QVERIFY2(station.start(planOf(R"({"name": "quick", "steps": [{"type": "reset"}]})"),
                               {device.portPath()}, options, &error),
                 qPrintable(error));
        // The next start has to wait for this, as the results and report files are read from the
        // station between the runs.
        QVERIFY(finished.wait(30000));
        QCOMPARE(station.exitCode(), 0);
        logs << station.results().first().logFile;
        reports << station.reportFiles();
    }
    // A set drops equal names, so its size is 3 only when no two runs shared a log. For the
    // reports it is 9: three runs with an HTML, an XML and a CSV file each.
    QCOMPARE(QSet<QString>(logs.begin(), logs.end()).size(), 3);
    QCOMPARE(QSet<QString>(reports.begin(), reports.end()).size(), 9);
    for (const char *suffix : {"*.log", "*.html", "*.xml", "*.csv", "*.btsnoop"})
        QCOMPARE(QDir(".").entryList({suffix}, QDir::Files).size(), 3);
    // Each log has the opening line exactly once, so no run wrote into the log of another.
    for (const QString &log : qAsConst(logs))
        QCOMPARE(
            readAll(log).count("Plan \"quick\" on " + device.portPath().toUtf8() + ", unit R1"), 1);
}

void tst_plan_run::longNamesStillRun_data()
{
    QTest::addColumn<QString>("plan");
    QTest::addColumn<QString>("unit");
    // 228 letters and a final digit. The digit is at the very end, so a name cut short in the
    // report would not contain the whole text.
    const QString longName = QString(228, QLatin1Char('P')) + QLatin1Char('1');
    QTest::newRow("229-character plan name") << longName << "U1";
    // In the row after this one, 229 characters of three bytes make 687 bytes, so cutting by
    // characters alone would not keep a file name within 255.
    QTest::newRow("229-character unit") << "long" << QString(228, QLatin1Char('U')) + "1";
    // Three bytes each in UTF-8.
    QTest::newRow("229 Chinese characters in the unit") << "long" << QString(229, QChar(0x5E8F));
}

// Name parts are cut in file names so they fit; the reports carry the whole name.
void tst_plan_run::longNamesStillRun()
{
    QFETCH(QString, plan);
    QFETCH(QString, unit);
    WorkDir workDir;
    zt_virtual_controller device;
    QVERIFY(device.start());
    zt_results_store store(zt_results_store::Config{});
    QString error;
    QVERIFY(store.open(&error));
    zt_plan_station station(&store);
    QSignalSpy finished(&station, &zt_plan_station::finished);
    zt_plan_station::Options options;
    options.units = QStringList{unit};
    // Built through Qt's JSON classes, which take care of the escaping whatever the name holds.
    const QByteArray json = QJsonDocument(QJsonObject{
                                              {"name", plan},
                                              {"steps", QJsonArray{QJsonObject{{"type", "reset"}}}},
                                          })
                                .toJson();
    QVERIFY2(station.start(planOf(json), {device.portPath()}, options, &error), qPrintable(error));
    QVERIFY(finished.wait(30000));
    QCOMPARE(station.exitCode(), 0);
    const zt_plan::RunResult run = station.results().first();
    QCOMPARE(run.failure, QString());
    QCOMPARE(verdicts(run), QStringList{"pass"});
    QCOMPARE(station.reportFiles().size(), 3);
    // Common Linux file systems limit a name to 255 bytes, not characters, so the length is taken
    // from the UTF-8 form and without the folder.
    for (const QString &file : station.reportFiles() + QStringList{run.logFile, run.captureFile})
        QVERIFY2(QFileInfo(file).fileName().toUtf8().size() <= 255, qPrintable(file));
    const QString html = QString::fromUtf8(readAll(onlyFile(".", "*.html")));
    QVERIFY(html.contains(plan));
    QVERIFY(html.contains(unit));
    QList<zt_result_row> stored;
    QVERIFY(store.query({}, &stored, &error));
    QCOMPARE(stored.size(), 1);
    // The cut applies to file names only; the database keeps the unit whole, so it can still be
    // searched for.
    QCOMPARE(stored.first().unit, unit);
}

// The results server accepts the connection and then stalls: another session holds the table
// locked for the whole test. The run goes on, Ctrl-C ends it at once with the device's test
// ended, and every row, the skipped one too, waits in the local file and is listed as kept.
void tst_plan_run::commandLineStalledServer()
{
    const QString missing = PgServer::missingReason();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    if (!s_server) {
        s_server = new PgServer;
        QString failure;
        QVERIFY2(s_server->create(&failure), qPrintable(failure));
    }
    WorkDir workDir;
    QVERIFY(putFile("secrets.txt", "results_password = " + s_server->password().toUtf8() + "\n"));
    QVERIFY(QFile::setPermissions("secrets.txt", QFile::ReadOwner | QFile::WriteOwner));
    // The program gets no option about the server, so it has to find this file in its working
    // folder, and the password through the file named in it.
    QVERIFY(putFile("sondry-assist.ini",
                    QStringLiteral("[RESULTS]\ndriver=postgresql\nhost=%1\nport=%2\ndatabase=%3\n"
                                   "user=%4\ncredentials_file=secrets.txt\n")
                        .arg(s_server->socketFolder())
                        .arg(s_server->port())
                        .arg(s_server->database(), s_server->user())
                        .toUtf8()));
    QString error;
    {
        // The table is there before it is locked.
        zt_results_store::Config config;
        config.bServer = true;
        config.host = s_server->socketFolder();
        config.port = s_server->port();
        config.database = s_server->database();
        config.user = s_server->user();
        config.password = s_server->password();
        // A local file of its own, so nothing from this preparation ends up in the one whose kept
        // rows are counted later.
        config.localFile = "warm-up.sqlite";
        zt_results_store store(config);
        QVERIFY(store.open(&error));
        QCOMPARE(store.sendKept(), 0);
    }
    // A named connection of its own, separate from those of the store. The lock belongs to this
    // session and lasts until its transaction ends.
    QSqlDatabase locker = QSqlDatabase::addDatabase("QPSQL", "locker");
    locker.setHostName(s_server->socketFolder());
    locker.setPort(s_server->port());
    locker.setDatabaseName(s_server->database());
    locker.setUserName(s_server->user());
    locker.setPassword(s_server->password());
    QVERIFY(locker.open());
    // Runs on every way out, including a failed check, so the table does not stay locked for the
    // tests that follow. The handle is emptied before removeDatabase(), because Qt complains about
    // a connection still in use; the query declared below is destroyed before this guard runs.
    const auto unlocked = qScopeGuard([&locker] {
        QSqlQuery(locker).exec("ROLLBACK");
        locker.close();
        locker = QSqlDatabase();
        QSqlDatabase::removeDatabase("locker");
    });
    QSqlQuery lock(locker);
    QVERIFY(lock.exec("BEGIN"));
    // The strongest table lock in PostgreSQL: it holds up plain reads as well as inserts, so any
    // statement on the table waits.
    QVERIFY(lock.exec("LOCK TABLE results IN ACCESS EXCLUSIVE MODE"));

    zt_virtual_controller device;
    QVERIFY(device.start());
    QVERIFY(putFile("long.json", R"({"name": "long", "steps": [{"type": "ble_rx", "channel": 9},
        {"type": "wait", "ms": 600000}, {"type": "test_end"}]})"));
    QProcess cli;
    cli.start(QStringLiteral(SONDRY_CLI_BIN), {"plan", "long.json", "--port", device.portPath(),
                                               "--unit", "STALL1", "--color", "never"});
    QByteArray out;
    // Waits for both texts, in whichever order they come: the plan has moved on to its second
    // step, and the trouble with the server has been reported.
    while (!(out.contains("Step 2/3: wait") && out.contains("does not answer in time"))
           && cli.waitForReadyRead(20000))
        out += cli.readAllStandardOutput();
    QVERIFY2(out.contains("Step 2/3: wait"), out.constData());
    QVERIFY2(out.contains("WARNING: The results server " + s_server->socketFolder().toUtf8()),
             out.constData());
    ::kill(cli.processId(), SIGINT);
    // Far less than the lock lasts: nothing waits for it.
    QVERIFY(cli.waitForFinished(20000));
    out += cli.readAllStandardOutput();
    QCOMPARE(cli.exitCode(), 1);
    QVERIFY2(out.contains("Plan \"long\" on " + device.portPath().toUtf8() + ": ERROR"),
             out.constData());
    // Rows that were kept locally are no error for the run, so no such line may appear.
    QVERIFY2(!out.contains("ERROR: Cannot"), out.constData());

    // The default configuration opens the local file alone, so the kept rows can be counted while
    // the server is still locked.
    zt_results_store::Config local;
    zt_results_store kept(local);
    QVERIFY(kept.open(&error));
    // One for each step: the receiver that passed, the wait that was interrupted and the Test End
    // that was skipped.
    QCOMPARE(kept.keptCount(), 3);

    // Listed after the lock goes, marked as kept; the skipped step among them.
    QVERIFY(lock.exec("ROLLBACK"));
    cli.start(QStringLiteral(SONDRY_CLI_BIN), {"results", "--unit", "STALL1"});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 0);
    const QStringList lines
        = QString::fromUtf8(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    for (const QString &line : lines)
        QVERIFY2(line.endsWith("[kept locally, not yet on the server]"), qPrintable(line));
    // The rows keep the plan's order, so the skipped step comes last.
    QVERIFY2(lines.at(2).contains("step 3 test_end  SKIPPED"), qPrintable(lines.at(2)));
    // Kept rows and rejected rows are counted apart. These are merely waiting to be sent, so the
    // second figure is 0.
    QCOMPARE(QString::fromUtf8(cli.readAllStandardError()).trimmed(),
             QStringLiteral("WARNING: 3 of these results are kept in sondry-results.sqlite and "
                            "not on the server %1 (0 rejected by it)")
                 .arg(QStringLiteral("%1:%2/%3")
                          .arg(s_server->socketFolder())
                          .arg(s_server->port())
                          .arg(s_server->database())));
}

// The server's own rule refuses every row of one unit: the run's steps all pass, the rows are
// kept aside with one line saying so, and the run does not count as a success.
void tst_plan_run::rejectedRowsFailTheRun()
{
    const QString missing = PgServer::missingReason();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    if (!s_server) {
        s_server = new PgServer;
        QString failure;
        QVERIFY2(s_server->create(&failure), qPrintable(failure));
    }
    WorkDir workDir;
    zt_results_store::Config config;
    config.bServer = true;
    config.host = s_server->socketFolder();
    config.port = s_server->port();
    config.database = s_server->database();
    config.user = s_server->user();
    config.password = s_server->password();
    QString error;
    zt_results_store store(config);
    QVERIFY(store.open(&error));
    QCOMPARE(store.sendKept(), 0); // makes the table
    QSqlDatabase admin = QSqlDatabase::addDatabase("QPSQL", "admin");
    admin.setHostName(config.host);
    admin.setPort(config.port);
    admin.setDatabaseName(config.database);
    admin.setUserName(config.user);
    admin.setPassword(config.password);
    QVERIFY(admin.open());
    // The server outlives this test, so the rule has to go on every way out. IF EXISTS lets the
    // guard also run when adding the rule has failed.
    const auto dropped = qScopeGuard([&admin] {
        QSqlQuery(admin).exec("ALTER TABLE results DROP CONSTRAINT IF EXISTS no_reject_unit");
        admin.close();
        admin = QSqlDatabase();
        QSqlDatabase::removeDatabase("admin");
    });
    // The rule refuses one unit and lets others through. Its name matters, since PostgreSQL gives
    // it in its error and the message is searched for it below.
    QVERIFY(QSqlQuery(admin).exec(
        "ALTER TABLE results ADD CONSTRAINT no_reject_unit CHECK (unit <> 'REJECT-ME')"));

    zt_virtual_controller device;
    QVERIFY(device.start());
    // Set up after the table was made, so only what the run itself causes is counted.
    QSignalSpy storeMessages(&store, &zt_results_store::message);
    zt_plan_station station(&store);
    QSignalSpy finished(&station, &zt_plan_station::finished);
    zt_plan_station::Options options;
    options.units = QStringList{"REJECT-ME"};
    QVERIFY2(station.start(planOf(kShortPlan), {device.portPath()}, options, &error),
             qPrintable(error));
    QVERIFY(finished.wait(60000));
    QCOMPARE(station.results().value(0).verdict, Verdict::Pass);
    // The device passed, but its results did not reach the server, and that has an exit code of
    // its own, apart from 1 for a bad result and 3 for a lost device.
    QCOMPARE(station.exitCode(), 4);
    // The short plan has five steps with one row each, and all of them carry the refused unit.
    QCOMPARE(store.rejectedCount(), 5);
    // Five refused rows give a single message, so a long plan does not flood the operator.
    QCOMPARE(storeMessages.count(), 1);
    const QString said = storeMessages.at(0).at(0).toString();
    QVERIFY2(said.startsWith("ERROR: The results server " + config.serverName() + " rejected ")
                 && said.contains("no_reject_unit"),
             qPrintable(said));
}

// A core application is enough here: the tests need an event loop for signals and timers but no
// display.
QTEST_GUILESS_MAIN(tst_plan_run)
#include "tst_plan_run.moc"
