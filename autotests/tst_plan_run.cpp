#include "pgserver.h"
#include "workdir.h"
#include "zt_controller_identity.h"
#include "zt_plan.h"
#include "zt_plan_runner.h"
#include "zt_plan_station.h"
#include "zt_results_store.h"
#include "zt_sondry_test.h"
#include "zt_virtual_pair.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QXmlStreamReader>
#include <QtTest>

#include <atomic>
#include <memory>

using Fault = zt_virtual_controller::Fault;
using zt_plan::Verdict;

Q_DECLARE_METATYPE(zt_controller_identity)

namespace {

zt_plan::Plan planOf(const QByteArray &qbaJson)
{
    const zt_plan::LoadResult loaded = zt_plan::parse(qbaJson);
    if (!loaded.ok)
        qWarning("%s", qPrintable(loaded.errors.join('\n')));
    return loaded.plan;
}

QStringList verdicts(const zt_plan::RunResult &run)
{
    QStringList out;
    for (const zt_plan::StepResult &step : run.steps)
        out << zt_plan::verdictName(step.verdict);
    return out;
}

QByteArray readAll(const QString &qsPath)
{
    QFile file(qsPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString onlyFile(const QString &qsFolder, const QString &qsPattern)
{
    const QStringList files = QDir(qsFolder).entryList({qsPattern}, QDir::Files);
    return files.size() == 1 ? QDir(qsFolder).filePath(files.first()) : QString();
}

// Attribute values or texts of elements, for a parsed look at a report.
QStringList
elementTexts(const QByteArray &qbaXml, const QString &qsElement, const QString &qsAttribute)
{
    QStringList out;
    QXmlStreamReader xml(qbaXml);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == qsElement)
            out << (qsAttribute.isEmpty()
                        ? xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified()
                        : xml.attributes().value(qsAttribute).toString());
    }
    if (xml.hasError())
        out << QStringLiteral("XML error: ") + xml.errorString();
    return out;
}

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

class tst_plan_run : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();
    void goldenRunWithReports_data();
    void goldenRunWithReports();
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
    void commandLine();
    void commandLineInterrupted();

private:
    static PgServer *s_server;
};

PgServer *tst_plan_run::s_server = nullptr;

void tst_plan_run::cleanupTestCase()
{
    delete s_server;
    s_server = nullptr;
}

void tst_plan_run::goldenRunWithReports_data()
{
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
        const QString missing = PgServer::missingReason();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        if (!s_server) {
            s_server = new PgServer;
            QString failure;
            QVERIFY2(s_server->create(&failure), qPrintable(failure));
        }
        config.bServer = true;
        config.host = s_server->socketFolder();
        config.port = s_server->port();
        config.database = s_server->database();
        config.user = s_server->user();
        config.password = s_server->password();
    }

    zt_virtual_pair pair(3);
    QVERIFY(pair.start());
    QVector<double> loss(zt_sim_air::ChannelCount, 0.0);
    loss[17] = 1.0;
    pair.setLoss(loss);

    QString error;
    zt_results_store store(config);
    QSignalSpy storeMessages(&store, &zt_results_store::message);
    QVERIFY2(store.open(&error), qPrintable(error));
    zt_plan_station station(&store);
    QSignalSpy finished(&station, &zt_plan_station::finished);
    zt_plan_station::Options options;
    options.units = QStringList{"SN-0042"};
    options.station = "bench 1";
    options.softwareVersion = "9.9.9";
    options.reportFolder = "reports";
    options.referencePort = pair.portPath(zt_virtual_pair::Reference);
    const QString port = pair.portPath(zt_virtual_pair::DeviceUnderTest);
    QVERIFY2(station.start(planOf(kGoldenPlan), {port}, options, &error), qPrintable(error));
    QVERIFY(finished.wait(60000));
    QCOMPARE(storeMessages.count(), 0);
    QVERIFY(!pair.testRunning(zt_virtual_pair::Reference));
    QVERIFY(!pair.testRunning(zt_virtual_pair::DeviceUnderTest));

    QCOMPARE(station.results().size(), 1);
    const zt_plan::RunResult run = station.results().first();
    QCOMPARE(run.failure, QString());
    QCOMPARE(verdicts(run), (QStringList{"pass", "pass", "pass", "pass", "fail", "pass"}));
    QCOMPARE(run.verdict, Verdict::Fail);
    QCOMPARE(station.exitCode(), 1);
    QCOMPARE(run.steps.at(3).count, 0);
    QCOMPARE(run.steps.at(4).message, QStringLiteral("PER above 30.8 % on channel 17"));
    QCOMPARE(run.steps.at(4).per.size(), 2);
    // Nothing lost on channel 0: only the timing's uncertainty of what was sent.
    QCOMPARE(run.steps.at(4).per.at(0).verdict, zt_per::Verdict::Pass);
    QVERIFY(run.steps.at(4).per.at(0).received > 0);
    QCOMPARE(run.steps.at(4).per.at(1).perPercent, 100.0);
    QCOMPARE(run.steps.at(4).per.at(1).received, 0);

    // HTML: parsed as the XML it is written as.
    const QByteArray html = readAll(onlyFile("reports", "*.html"));
    QVERIFY(!html.isEmpty());
    QCOMPARE(elementTexts(html, "span", ""), QStringList{"FAIL"});
    const QStringList cells = elementTexts(html, "td", "");
    for (const QString &fact :
         {QStringLiteral("SN-0042"), QStringLiteral("bench 1"), QStringLiteral("9.9.9"), port})
        QVERIFY2(cells.contains(fact), qPrintable(fact));
    const QStringList rows = elementTexts(html, "tr", "");
    QVERIFY(
        rows.contains("5 per per_sweep {\"channels\":[0,17],\"dwell_ms\":150,\"mode\":\"golden\"} "
                      "fail PER above 30.8 % on channel 17"));
    QCOMPARE(elementTexts(html, "rect", "class"), (QStringList{"pass", "fail"}));

    // JUnit: one case per step, the sweep a failure.
    const QByteArray junit = readAll(onlyFile("reports", "*.xml"));
    QCOMPARE(elementTexts(junit, "testcase", "name"),
             (QStringList{"1. reset", "2. ble_tx", "3. wait", "4. tx end", "5. per", "6. probe"}));
    QCOMPARE(elementTexts(junit, "failure", "message"),
             QStringList{"PER above 30.8 % on channel 17"});
    QCOMPARE(elementTexts(junit, "testsuite", "failures"), QStringList{"1"});

    // CSV and database: the same rows, every completed step once, a sweep one row per channel.
    const QStringList csv
        = QString::fromUtf8(readAll(onlyFile("reports", "*.csv"))).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(csv.size(), 1 + 7);
    QList<zt_result_row> stored;
    zt_results_store::Filter filter;
    filter.unit = "SN-0042";
    QVERIFY2(store.query(filter, &stored, &error), qPrintable(error));
    QCOMPARE(zt_result_rows::csv(stored).split('\n', Qt::SkipEmptyParts), csv);
    QCOMPARE(stored.at(5).channel, 17);
    QCOMPARE(stored.at(5).verdict, QStringLiteral("fail"));
    QCOMPARE(stored.at(5).station, QStringLiteral("bench 1"));
    QCOMPARE(stored.at(5).port, port);
    QCOMPARE(stored.at(5).softwareVersion, QStringLiteral("9.9.9"));
    QCOMPARE(stored.at(3).received, 0);

    // Log and capture of the port beside the reports.
    QVERIFY(
        readAll(onlyFile("reports", "*.log")).contains("Plan \"golden line\" on " + port.toUtf8()));
    QVERIFY(readAll(onlyFile("reports", "*.btsnoop")).startsWith("btsnoop"));
}

// Four devices at once; one goes away at its third command. Its run ends with the error,
// the others finish every step.
void tst_plan_run::fourPortsOneUnplugged()
{
    WorkDir workDir;
    std::vector<std::unique_ptr<zt_virtual_controller>> devices;
    QStringList ports;
    for (int i = 0; i < 4; ++i) {
        devices.push_back(std::make_unique<zt_virtual_controller>());
        QVERIFY(devices.back()->start());
        ports << devices.back()->portPath();
    }
    devices.at(2)->setFault(Fault::CloseLine, 2);

    zt_results_store store(zt_results_store::Config{});
    QString error;
    QVERIFY(store.open(&error));
    zt_plan_station station(&store);
    QSignalSpy finished(&station, &zt_plan_station::finished);
    QSignalSpy runs(&station, &zt_plan_station::runFinished);
    zt_plan_station::Options options;
    options.units = QStringList{"U1", "U2", "U3", "U4"};
    QVERIFY2(station.start(planOf(kShortPlan), ports, options, &error), qPrintable(error));
    QVERIFY(finished.wait(60000));
    QCOMPARE(runs.count(), 4);
    QCOMPARE(station.exitCode(), 3);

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
            QCOMPARE(run.steps.at(4).message,
                     "not run: ERROR: The device on " + ports.at(i) + " is gone");
        } else {
            QCOMPARE(run.failure, QString());
            QCOMPARE(verdicts(run), (QStringList{"pass", "pass", "pass", "pass", "pass"}));
            QCOMPARE(run.verdict, Verdict::Pass);
            QCOMPARE(devices.at(i)->commandCount(), 4);
        }
        // Each port's own log: its lines only.
        const QByteArray log = readAll(run.logFile);
        QVERIFY(log.contains("Plan \"short\" on " + ports.at(i).toUtf8()));
        for (int j = 0; j < 4; ++j) {
            if (j != i)
                QVERIFY(!log.contains("on " + ports.at(j).toUtf8() + ","));
        }
    }
    // Completed steps only: three full runs of five, and the three steps that passed before
    // the loss plus the one that failed with it.
    QList<zt_result_row> stored;
    QVERIFY(store.query({}, &stored, &error));
    QCOMPARE(stored.size(), 3 * 5 + 4);
}

// Seven devices: five chatty (unsolicited events after every reply, which the port reads while
// idle), three of those refusing every command; one quiet, one that goes away. Only the one
// that went away is gone: a refused step is an error, the rest of its plan runs.
void tst_plan_run::chattyDevicesStayConnected()
{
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
        QCOMPARE(run.failure, QString());
        if (refusing.contains(i)) {
            QCOMPARE(verdicts(run),
                     (QStringList{"error", "pass", "error", "pass", "error", "pass", "error"}));
            // Each command once at least, mostly twice (the repeat count): when an event
            // crossed a reply, the next attempt's flush of the line may take the command before
            // the device read it.
            QTRY_VERIFY(devices.at(i)->commandCount() >= 4);
            QVERIFY(devices.at(i)->commandCount() <= 8);
        } else {
            QCOMPARE(verdicts(run),
                     (QStringList{"pass", "pass", "pass", "pass", "pass", "pass", "pass"}));
            // A chatty one may have needed a second attempt when an event crossed a reply.
            if (!chatty.contains(i))
                QCOMPARE(devices.at(i)->commandCount(), 4);
        }
        QCOMPARE(devices.at(i)->chatterSent() > 0, chatty.contains(i));
    }
}

void tst_plan_run::stopEndsTheDeviceTest()
{
    WorkDir workDir;
    zt_virtual_controller device;
    QVERIFY(device.start());
    QSignalSpy frames(&device, &zt_virtual_controller::frameReceived);
    zt_plan_context context;
    zt_plan_runner runner(planOf(R"({"name": "long", "steps": [
        {"type": "ble_rx", "channel": 3}, {"type": "wait", "ms": 600000}, {"type": "test_end"}]})"),
                          device.portPath(), context);
    QSignalSpy started(&runner, &zt_plan_runner::stepStarted);
    QSignalSpy finished(&runner, &zt_plan_runner::finished);
    runner.start();
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 2, 20000);
    runner.stop();
    QVERIFY(finished.wait(20000));
    const zt_plan::RunResult run = finished.at(0).at(0).value<zt_plan::RunResult>();
    QCOMPARE(verdicts(run), (QStringList{"pass", "error", "skipped"}));
    QCOMPARE(run.steps.at(1).message, QStringLiteral("ERROR: Stopped by the operator"));
    QCOMPARE(run.steps.at(2).message, QStringLiteral("not run: stopped by the operator"));
    QCOMPARE(run.failure, QStringLiteral("ERROR: Stopped by the operator"));
    // The receiver test was ended on the device before the run returned.
    QCOMPARE(frames.count(), 2);
    QCOMPARE(frames.last().at(0).toByteArray(), QByteArray::fromHex("011F2000"));
}

void tst_plan_run::stopCutsASilentWaitShort()
{
    WorkDir workDir;
    zt_virtual_controller device;
    QVERIFY(device.start());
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
    QTRY_COMPARE_WITH_TIMEOUT(frames.count(), 1, 20000);
    runner.stop();
    QVERIFY(finished.wait(20000));
    const zt_plan::RunResult run = finished.at(0).at(0).value<zt_plan::RunResult>();
    QCOMPARE(verdicts(run), QStringList{"error"});
    QCOMPARE(run.failure, QStringLiteral("ERROR: Stopped by the operator"));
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
    std::atomic<int> exchangesEnded{0};
    bool stopped = false;
    connect(&runner, &zt_plan_runner::stepStarted, this, [&](int i32Index) {
        if (i32Index != 0)
            return;
        connect(
            runner.worker(), &zt_sondry_test::testFinish, this,
            [&exchangesEnded] { ++exchangesEnded; }, Qt::DirectConnection);
        // Once the step's request is on its way, and before its result is delivered here.
        QTimer::singleShot(0, this, [&] {
            QDeadlineTimer deadline(20000);
            while (exchangesEnded.load() == 0 && !deadline.hasExpired())
                QThread::yieldCurrentThread();
            runner.stop();
            stopped = true;
        });
    });
    runner.start();
    QVERIFY(finished.wait(20000));
    QVERIFY(stopped);
    QCOMPARE(exchangesEnded.load(), 2);
    const zt_plan::RunResult run = finished.at(0).at(0).value<zt_plan::RunResult>();
    QCOMPARE(run.failure, QStringLiteral("ERROR: Stopped by the operator"));
    // The receiver test was ended on the device, and its end was not cut short.
    QCOMPARE(frames.count(), 2);
    QCOMPARE(frames.last().at(0).toByteArray(), QByteArray::fromHex("011F2000"));
    QVERIFY2(!lines.contains(QStringLiteral("ERROR: The test was stopped")),
             qPrintable(lines.join('\n')));
}

void tst_plan_run::portThatCannotOpen()
{
    WorkDir workDir;
    zt_plan_station station(nullptr);
    QSignalSpy finished(&station, &zt_plan_station::finished);
    QString error;
    QVERIFY(station.start(planOf(kShortPlan), {"/dev/no-such-port"}, {}, &error));
    QVERIFY(finished.wait(20000));
    const zt_plan::RunResult run = station.results().first();
    QVERIFY2(run.failure.startsWith("ERROR: Failed to open device[/dev/no-such-port], "),
             qPrintable(run.failure));
    QCOMPARE(verdicts(run), (QStringList{"skipped", "skipped", "skipped", "skipped", "skipped"}));
    QCOMPARE(station.exitCode(), 3);
    // Even a run that never began has its reports.
    QCOMPARE(station.reportFiles().size(), 3);

    QVERIFY(!station.start(planOf(kShortPlan), {"/dev/a", "/dev/a"}, {}, &error));
    QCOMPARE(error, QStringLiteral("ERROR: Port /dev/a is given twice"));
    zt_plan_station::Options twoUnits;
    twoUnits.units = QStringList{"1", "2"};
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
    QVERIFY(deviceA.portPath().startsWith("/dev/"));
    QVERIFY(QFile::link(deviceA.portPath(), workDir.filePath("link")));
    const auto expand = [&](QString text) {
        return text.replace("{A}", deviceA.portPath())
            .replace("{B}", deviceB.portPath())
            .replace("{a}", deviceA.portPath().mid(5))
            .replace("{dir}", workDir.path());
    };
    for (QString &port : ports)
        port = expand(port);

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
        QCOMPARE(deviceA.commandCount() + deviceB.commandCount(), 0);
        return;
    }
    QVERIFY2(started, qPrintable(message));
    QVERIFY(finished.wait(20000));
    QCOMPARE(station.exitCode(), 0);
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
    QTest::newRow("everything supported")
        << full << true << QStringList{"pass", "pass", "pass"} << 2;
    zt_controller_identity v1Only;
    v1Only.v2Tests = false;
    QTest::newRow("version 1 only") << v1Only << true << QStringList{"pass", "error", "pass"} << 1;
    zt_controller_identity no2m;
    no2m.le2m = false;
    QTest::newRow("no LE 2M") << no2m << true << QStringList{"pass", "error", "pass"} << 1;
    zt_controller_identity silent;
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
    const QByteArray plan = QByteArray(R"({"name": "probe", "settings": {"repeat_count": 1,
        "repeat_interval_ms": 200}, "steps": [{"type": "probe", "required": )")
                            + (required ? "true" : "false") + R"(},
        {"type": "ble_tx", "version": 2, "channel": 3, "phy": 2},
        {"type": "test_end"}]})";
    zt_plan_runner runner(planOf(plan), device.portPath(), {});
    QSignalSpy finished(&runner, &zt_plan_runner::finished);
    runner.start();
    QVERIFY(finished.wait(30000));
    const zt_plan::RunResult run = finished.at(0).at(0).value<zt_plan::RunResult>();
    QCOMPARE(::verdicts(run), verdicts);
    int sent = 0;
    for (const QList<QVariant> &frame : qAsConst(frames)) {
        const QByteArray bytes = frame.at(0).toByteArray();
        sent += bytes.startsWith(QByteArray::fromHex("013420"))
                || bytes.startsWith(QByteArray::fromHex("011F20"));
    }
    QCOMPARE(sent, testFrames);
    if (verdicts.at(1) == "error")
        QVERIFY2(run.steps.at(1).message.startsWith("ERROR: "),
                 qPrintable(run.steps.at(1).message));
    if (identity.answersProbe)
        QVERIFY2(run.steps.at(0).message.contains("5.2"), qPrintable(run.steps.at(0).message));
}

void tst_plan_run::commandLine()
{
    WorkDir workDir;
    QFile bad("bad.json");
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(R"({"name": "bad", "steps": [{"type": "ble_rx", "channel": 40}, {"type": "wiat"}]})");
    bad.close();
    QProcess cli;
    cli.start(QStringLiteral(SONDRY_CLI_BIN), {"plan", "bad.json", "--port", "/dev/null"});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 2);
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
    cli.start(QStringLiteral(SONDRY_CLI_BIN),
              {"plan", "short.json", "--port", first.portPath(), "--port", second.portPath(),
               "--unit", "C1", "--unit", "C2", "--report-dir", "out", "--json"});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);
    const QList<QByteArray> lines = cli.readAllStandardOutput().split('\n');
    const QJsonObject summary = QJsonDocument::fromJson(lines.value(lines.size() - 2)).object();
    QCOMPARE(summary.value("result").toInt(), 0);
    QCOMPARE(summary.value("runs").toArray().size(), 2);
    QCOMPARE(QDir("out").entryList({"*.html"}, QDir::Files).size(), 2);
    QCOMPARE(QDir("out").entryList({"*.xml"}, QDir::Files).size(), 2);

    cli.start(QStringLiteral(SONDRY_CLI_BIN), {"results", "--unit", "C2", "--json"});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 0);
    const QList<QByteArray> rows = cli.readAllStandardOutput().split('\n');
    QCOMPARE(rows.size(), 5 + 1);
    const QJsonObject row = QJsonDocument::fromJson(rows.at(3)).object();
    QCOMPARE(row.value("unit").toString(), QStringLiteral("C2"));
    QCOMPARE(row.value("step").toString(), QStringLiteral("test_end"));
    QCOMPARE(row.value("port").toString(), second.portPath());
    QVERIFY(row.value("received").toInt() >= 0);

    cli.start(QStringLiteral(SONDRY_CLI_BIN), {"results", "--verdict", "fail", "--csv"});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 0);
    QCOMPARE(cli.readAllStandardOutput().trimmed().split('\n').size(), 1); // the header only

    cli.start(QStringLiteral(SONDRY_CLI_BIN), {"results", "--since", "yesterday"});
    QVERIFY(cli.waitForFinished(30000));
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
    plan.write(R"({"name": "long", "steps": [{"type": "ble_rx", "channel": 9},
        {"type": "wait", "ms": 600000}, {"type": "test_end"}]})");
    plan.close();
    QProcess cli;
    cli.start(QStringLiteral(SONDRY_CLI_BIN), {"plan", "long.json", "--port", device.portPath(),
                                               "--unit", "INT1", "--color", "never"});
    QByteArray out;
    while (!out.contains("Step 2/3: wait") && cli.waitForReadyRead(20000))
        out += cli.readAllStandardOutput();
    QVERIFY2(out.contains("Step 2/3: wait"), out.constData());
    cli.terminate();
    QVERIFY(cli.waitForFinished(20000));
    out += cli.readAllStandardOutput();
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 1);
    QVERIFY2(out.contains("Plan \"long\" on " + device.portPath().toUtf8() + ": ERROR"),
             out.constData());
    // The controller's signals arrive through this thread's event loop.
    QTRY_COMPARE(frames.count(), 2);
    QCOMPARE(frames.last().at(0).toByteArray(), QByteArray::fromHex("011F2000"));
    const QByteArray junit = readAll(onlyFile(".", "*.xml"));
    QCOMPARE(elementTexts(junit, "error", "message"),
             QStringList{"ERROR: Stopped by the operator"});
    QCOMPARE(elementTexts(junit, "skipped", "message"),
             QStringList{"not run: stopped by the operator"});
}

QTEST_GUILESS_MAIN(tst_plan_run)
#include "tst_plan_run.moc"
