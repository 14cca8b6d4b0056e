// The shipped example plans, each run by the command-line tool on the device it says it is for.
#include "workdir.h"
#include "zt_le_timing.h"
#include "zt_plan.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QtTest>

namespace {

const QString kExamples = QStringLiteral(SONDRY_SOURCE_DIR "/docs/examples");

// A sondry-sim process and the ports it printed: one, or the reference's and the device's.
class Simulator
{
public:
    ~Simulator()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000))
                m_process.kill();
        }
    }

    bool start(const QStringList &arguments, int ports)
    {
        m_process.start(QStringLiteral(SONDRY_SIM_BIN), arguments);
        if (!m_process.waitForStarted(10000))
            return false;
        QByteArray out;
        while (out.count('\n') < ports && m_process.waitForReadyRead(10000))
            out += m_process.readAllStandardOutput();
        m_ports = QString::fromUtf8(out).split(QLatin1Char('\n')).mid(0, ports);
        return m_ports.size() == ports && m_ports.last().startsWith(QLatin1String("/dev/"));
    }

    QStringList ports() const { return m_ports; }

private:
    QProcess m_process;
    QStringList m_ports;
};

struct PlanRun
{
    int exitCode = -1;
    QStringList verdicts; // the summary's verdict of each port
    QByteArray out;
};

PlanRun runPlan(const QString &qsFile, const QStringList &extra)
{
    QProcess cli;
    // The results database and the settings stay inside the test's folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QDir::currentPath());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QDir::currentPath());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir::currentPath());
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(SONDRY_CLI_BIN),
              QStringList{"plan", qsFile, "--no-capture", "--report-dir", "reports", "--json"}
                  + extra);
    PlanRun run;
    // The tester example dwells 1.2 s on each of 40 channels.
    if (!cli.waitForFinished(300000)) {
        cli.kill();
        cli.waitForFinished();
        return run;
    }
    run.exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -2;
    run.out = cli.readAllStandardOutput() + cli.readAllStandardError();
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    const QJsonObject summary = QJsonDocument::fromJson(lines.last()).object();
    for (const QJsonValue &port : summary.value(QStringLiteral("runs")).toArray())
        run.verdicts << port.toObject().value(QStringLiteral("verdict")).toString();
    return run;
}

struct ExampleRow
{
    const char *name;
    QString file;
    QString device;
    QStringList simArguments;
    QString verdict;
};

// Devices: "simulator" (sondry-sim), "virtual device" (the device under test of a pair whose
// reference stays silent, as the window's --virtual-device), "pair" (the pair's device under
// test with its reference given to the plan).
const QList<ExampleRow> &exampleRows()
{
    static const QStringList none;
    static const QStringList pair{"--pair"};
    static const QList<ExampleRow> rows{
        {"first plan on the virtual device", "first-plan.json", "virtual device", pair, "pass"},
        {"first plan on the simulator", "first-plan.json", "simulator", none, "pass"},
        {"production on the simulator", "production-ble.json", "simulator", none, "pass"},
        {"v2 PHYs on the simulator", "ble-v2-phys.json", "simulator", none, "pass"},
        {"BR/EDR on the simulator", "edr-transmitter.json", "simulator", none, "pass"},
        {"BR/EDR on the virtual device", "edr-transmitter.json", "virtual device", pair, "pass"},
        {"tester PER on the simulator", "per-tester.json", "simulator",
         QStringList{"--packet-rate", "1100"}, "pass"},
        {"golden PER on the pair", "per-golden.json", "pair", pair, "pass"},
        {"2-wire golden PER on the mixed pair", "two-wire-golden.json", "pair",
         QStringList{"--pair", "--two-wire"}, "pass"},
        // Not its device: without a tester the receiver counts nothing, as the README says.
        {"production on the virtual device fails", "production-ble.json", "virtual device", pair,
         "fail"},
    };
    return rows;
}

} // namespace

class tst_examples : public QObject
{
    Q_OBJECT

private slots:
    void runsOnItsDevice_data();
    void runsOnItsDevice();
    void everyExampleHasItsDevice();
    void productionRangeFollowsThePacketTiming();
};

void tst_examples::runsOnItsDevice_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<QString>("verdict");
    for (const ExampleRow &row : exampleRows())
        QTest::newRow(row.name) << row.file << row.device << row.simArguments << row.verdict;
}

void tst_examples::runsOnItsDevice()
{
    QFETCH(QString, file);
    QFETCH(QString, device);
    QFETCH(QStringList, simArguments);
    QFETCH(QString, verdict);

    WorkDir workDir;
    QVERIFY(workDir.isValid());
    Simulator simulator;
    const bool bPair = simArguments.contains(QStringLiteral("--pair"));
    QVERIFY(simulator.start(simArguments, bPair ? 2 : 1));
    const QStringList ports = simulator.ports();
    QStringList extra{"--port", ports.last()};
    if (device == QLatin1String("pair"))
        extra << "--reference" << ports.first();

    const PlanRun run = runPlan(QDir(kExamples).filePath(file), extra);
    QVERIFY2(run.verdicts == QStringList{verdict}, run.out.constData());
    QCOMPARE(run.exitCode, verdict == QLatin1String("pass") ? 0 : 1);
}

// A new example is shipped only with a device it passes on, and the README's table names it.
void tst_examples::everyExampleHasItsDevice()
{
    QSet<QString> passing;
    for (const ExampleRow &row : exampleRows()) {
        if (row.verdict == QLatin1String("pass"))
            passing.insert(row.file);
    }
    const QStringList files = QDir(kExamples).entryList({"*.json"}, QDir::Files, QDir::Name);
    QVERIFY(!files.isEmpty());
    const QByteArray readme = contentOf(kExamples + QStringLiteral("/README.md"));
    for (const QString &file : files) {
        QVERIFY2(passing.contains(file), qPrintable(file));
        QVERIFY2(readme.contains("| `" + file.toUtf8() + "` |"), qPrintable(file));
    }
}

// The production count follows the LE packet timing of the tester it names: 37-byte packets
// on 1M every 625 us, for the wait and the exchanges around it.
void tst_examples::productionRangeFollowsThePacketTiming()
{
    const zt_plan::LoadResult loaded = zt_plan::load(kExamples + "/production-ble.json");
    QVERIFY(loaded.ok);
    const QList<zt_plan::Step> &steps = loaded.plan.steps;
    const int last = int(steps.size()) - 1;
    QCOMPARE(steps.at(last).kind, zt_plan::StepKind::TestEnd);
    QVERIFY(steps.at(last).hasExpectation);
    QCOMPARE(steps.at(last - 1).kind, zt_plan::StepKind::Wait);
    QCOMPARE(steps.at(last - 2).kind, zt_plan::StepKind::BleRx);

    const qint64 interval = zt_le_timing::packetIntervalUs(zt_le_timing::Phy::Le1M, 37);
    QCOMPARE(interval, qint64(625));
    const qint64 waitUs = qint64(steps.at(last - 1).waitMs) * 1000;
    const qint64 duringWait = zt_le_timing::packetsInDuration(waitUs, interval);
    const qint64 withExchanges = zt_le_timing::packetsInDuration(waitUs + 100000, interval);
    QVERIFY2(steps.at(last).expectMin <= duringWait, qPrintable(QString::number(duringWait)));
    QVERIFY2(steps.at(last).expectMax >= withExchanges, qPrintable(QString::number(withExchanges)));
    // Not so wide that a receiver losing a tenth of the packets still passes.
    QVERIFY(steps.at(last).expectMin > duringWait * 9 / 10);
}

QTEST_GUILESS_MAIN(tst_examples)
#include "tst_examples.moc"
