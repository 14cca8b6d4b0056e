#include "pgserver.h"
#include "workdir.h"
#include "zt_results_store.h"
#include "zt_settings.h"

#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

namespace {

zt_plan::RunResult sampleRun(const QString &qsUnit, int steps)
{
    zt_plan::RunResult run;
    run.runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    run.plan = QStringLiteral("line check");
    run.unit = qsUnit;
    run.station = QStringLiteral("station 3");
    run.port = QStringLiteral("/dev/ttyUSB0");
    run.softwareVersion = QStringLiteral("1.0.4");
    for (int i = 0; i < steps; ++i) {
        zt_plan::StepResult step;
        step.index = i;
        step.name = QStringLiteral("step %1").arg(i + 1);
        step.kind = QStringLiteral("test_end");
        step.parameters = QJsonObject{{"type", "test_end"}};
        step.finished = QDateTime::currentDateTimeUtc();
        step.count = 1500 + i;
        step.verdict = i % 2 ? zt_plan::Verdict::Fail : zt_plan::Verdict::Pass;
        run.steps << step;
    }
    return run;
}

QStringList ids(const QList<zt_result_row> &rows)
{
    QStringList out;
    for (const zt_result_row &row : rows)
        out << row.id;
    return out;
}

} // namespace

class tst_results_store : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();
    void init();
    void cleanup();
    void localFileByDefault();
    void rowsRoundTrip();
    void sameRowOnce();
    void filters_data();
    void filters();
    void serverSettings_data();
    void serverSettings();
    void serverReceivesRows();
    void serverDownThenUp();
    void wrongPasswordKeepsRows();
    void retryWaitsAfterFailure();

private:
    // A store on the suite's server, the local file in the working directory.
    zt_results_store::Config serverConfig() const;
    QStringList serverIds();

    WorkDir *m_workDir = nullptr;
    static PgServer *s_server;
};

PgServer *tst_results_store::s_server = nullptr;

void tst_results_store::cleanupTestCase()
{
    delete s_server;
    s_server = nullptr;
}

void tst_results_store::init()
{
    m_workDir = new WorkDir;
    QVERIFY(m_workDir->isValid());
}

void tst_results_store::cleanup()
{
    delete m_workDir;
    m_workDir = nullptr;
}

void tst_results_store::localFileByDefault()
{
    QString error;
    const zt_results_store::Config config = zt_results_store::configFromSettings(&error);
    QCOMPARE(error, QString());
    QVERIFY(!config.bServer);
    QCOMPARE(config.localFile, QStringLiteral("sondry-results.sqlite"));
    {
        zt_results_store store(config);
        QVERIFY2(store.open(&error), qPrintable(error));
        QVERIFY(store.record(zt_result_rows::fromRun(sampleRun("SN1", 1)), &error));
    }
    QVERIFY(QFile::exists(m_workDir->filePath("sondry-results.sqlite")));
}

void tst_results_store::rowsRoundTrip()
{
    zt_plan::RunResult run = sampleRun("SN2", 2);
    zt_plan::StepResult per;
    per.index = 2;
    per.name = "per";
    per.kind = "per_sweep";
    per.parameters = QJsonObject{{"type", "per_sweep"}, {"mode", "tester"}, {"packets", 1500}};
    per.finished = QDateTime::currentDateTimeUtc();
    per.verdict = zt_plan::Verdict::Error;
    per.per << zt_per::measuredRow(0, 1500, 1500, 1500, 1400, 30.8)
            << zt_per::errorRow(1, "ERROR: Device response timeout");
    run.steps << per;
    const QList<zt_result_row> written = zt_result_rows::fromRun(run);
    QCOMPARE(written.size(), 4);

    QString error;
    zt_results_store::Config config;
    {
        zt_results_store store(config);
        QVERIFY(store.open(&error));
        QVERIFY2(store.record(written, &error), qPrintable(error));
    }
    // A second store on the same file: what the first wrote is on disk.
    zt_results_store store(config);
    QVERIFY(store.open(&error));
    QList<zt_result_row> read;
    QVERIFY2(store.query({}, &read, &error), qPrintable(error));
    QCOMPARE(ids(read), ids(written));
    QCOMPARE(zt_result_rows::csv(read), zt_result_rows::csv(written));
    QCOMPARE(read.at(2).channel, 0);
    QCOMPARE(read.at(2).expected, 1500);
    QCOMPARE(read.at(2).received, 1400);
    QCOMPARE(read.at(3).channel, 1);
    QCOMPARE(read.at(3).received, -1);
    QCOMPARE(read.at(3).message, QStringLiteral("ERROR: Device response timeout"));
    QCOMPARE(read.at(0).parameters, QStringLiteral("{\"type\":\"test_end\"}"));
}

void tst_results_store::sameRowOnce()
{
    const QList<zt_result_row> rows = zt_result_rows::fromRun(sampleRun("SN3", 3));
    QString error;
    zt_results_store store(zt_results_store::Config{});
    QVERIFY(store.open(&error));
    QVERIFY(store.record(rows, &error));
    QVERIFY(store.record(rows.mid(1), &error));
    QList<zt_result_row> read;
    QVERIFY(store.query({}, &read, &error));
    QCOMPARE(ids(read), ids(rows));
}

void tst_results_store::filters_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("sinceDays"); // 0: no limit; else days from now
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<int>("expected");

    QTest::newRow("all") << QString() << 0 << QString() << 5;
    QTest::newRow("one unit") << "A7" << 0 << QString() << 3;
    QTest::newRow("failed steps") << QString() << 0 << "fail" << 2;
    QTest::newRow("unit and verdict") << "B8" << 0 << "pass" << 1;
    QTest::newRow("since yesterday") << QString() << -1 << QString() << 5;
    QTest::newRow("since tomorrow") << QString() << 1 << QString() << 0;
    QTest::newRow("unknown unit") << "Z0" << 0 << QString() << 0;
}

void tst_results_store::filters()
{
    QFETCH(QString, unit);
    QFETCH(int, sinceDays);
    QFETCH(QString, verdict);
    QFETCH(int, expected);
    QString error;
    zt_results_store store(zt_results_store::Config{});
    QVERIFY(store.open(&error));
    QVERIFY(store.record(zt_result_rows::fromRun(sampleRun("A7", 3)), &error));
    QVERIFY(store.record(zt_result_rows::fromRun(sampleRun("B8", 2)), &error));
    zt_results_store::Filter filter;
    filter.unit = unit;
    filter.verdict = verdict;
    if (sinceDays)
        filter.since = QDateTime::currentDateTimeUtc().addDays(sinceDays);
    QList<zt_result_row> read;
    QVERIFY2(store.query(filter, &read, &error), qPrintable(error));
    QCOMPARE(read.size(), expected);
    for (const zt_result_row &row : read) {
        if (!unit.isEmpty())
            QCOMPARE(row.unit, unit);
        if (!verdict.isEmpty())
            QCOMPARE(row.verdict, verdict);
    }
}

void tst_results_store::serverSettings_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<int>("permissions");
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("error");

    const int owner = int(QFile::ReadOwner | QFile::WriteOwner);
    QTest::newRow("postgresql") << "postgresql" << owner << true << "s3cret" << QString();
    QTest::newRow("upper case driver") << "PostgreSQL" << owner << true << "s3cret" << QString();
    QTest::newRow("group may read")
        << "postgresql" << int(owner | QFile::ReadGroup) << false << QString()
        << "ERROR: Results server not used: the credentials file(secrets.txt) may be read by "
           "other users, allow only its owner (chmod 600); results stay in sondry-results.sqlite";
    QTest::newRow("unknown driver")
        << "mysql" << owner << false << QString()
        << "ERROR: RESULTS/driver \"mysql\" is unknown, accepted: sqlite, postgresql; results "
           "stay in sondry-results.sqlite";
}

// The password comes only from a file its owner alone may read, as the update secrets do.
void tst_results_store::serverSettings()
{
    QFETCH(QString, driver);
    QFETCH(int, permissions);
    QFETCH(bool, server);
    QFETCH(QString, password);
    QFETCH(QString, error);
    QFile secrets(m_workDir->filePath("secrets.txt"));
    QVERIFY(secrets.open(QIODevice::WriteOnly));
    secrets.write("# results\nresults_password = s3cret\n");
    secrets.close();
    QVERIFY(secrets.setPermissions(QFile::Permissions(permissions)));
    writeSetting("RESULTS/driver", driver);
    writeSetting("RESULTS/host", "db.lab");
    writeSetting("RESULTS/port", "6543");
    writeSetting("RESULTS/database", "line");
    writeSetting("RESULTS/user", "station");
    writeSetting("RESULTS/credentials_file", "secrets.txt");

    QString problem;
    const zt_results_store::Config config = zt_results_store::configFromSettings(&problem);
    QCOMPARE(problem, error);
    QCOMPARE(config.bServer, server);
    QCOMPARE(config.password, password);
    if (server) {
        QCOMPARE(config.serverName(), QStringLiteral("db.lab:6543/line"));
        QCOMPARE(config.user, QStringLiteral("station"));
    }
}

zt_results_store::Config tst_results_store::serverConfig() const
{
    zt_results_store::Config config;
    config.bServer = true;
    config.host = s_server->socketFolder();
    config.port = s_server->port();
    config.database = s_server->database();
    config.user = s_server->user();
    config.password = s_server->password();
    return config;
}

QStringList tst_results_store::serverIds()
{
    QStringList out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "check");
        db.setHostName(s_server->socketFolder());
        db.setPort(s_server->port());
        db.setDatabaseName(s_server->database());
        db.setUserName(s_server->user());
        db.setPassword(s_server->password());
        if (db.open()) {
            QSqlQuery query("SELECT id FROM results ORDER BY seq", db);
            while (query.next())
                out << query.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("check");
    return out;
}

#define NEED_SERVER()                                                                              \
    do {                                                                                           \
        const QString missing = PgServer::missingReason();                                         \
        if (!missing.isEmpty())                                                                    \
            QSKIP(qPrintable(missing));                                                            \
        if (!s_server) {                                                                           \
            s_server = new PgServer;                                                               \
            QString failure;                                                                       \
            QVERIFY2(s_server->create(&failure), qPrintable(failure));                             \
        }                                                                                          \
        QString failure;                                                                           \
        if (!s_server->isRunning())                                                                \
            QVERIFY2(s_server->start(&failure), qPrintable(failure));                              \
    } while (false)

void tst_results_store::serverReceivesRows()
{
    NEED_SERVER();
    const QStringList before = serverIds();
    const QList<zt_result_row> rows = zt_result_rows::fromRun(sampleRun("PG1", 4));
    QString error;
    zt_results_store store(serverConfig());
    QSignalSpy messages(&store, &zt_results_store::message);
    QVERIFY2(store.open(&error), qPrintable(error));
    QVERIFY2(store.record(rows, &error), qPrintable(error));
    QCOMPARE(store.keptCount(), 0);
    QCOMPARE(messages.count(), 0);
    QCOMPARE(serverIds(), before + ids(rows));

    zt_results_store::Filter filter;
    filter.unit = "PG1";
    QList<zt_result_row> read;
    QVERIFY2(store.query(filter, &read, &error), qPrintable(error));
    QCOMPARE(zt_result_rows::csv(read), zt_result_rows::csv(rows));
}

// The server goes away mid-run and comes back: rows are kept in the local file with one
// warning, then arrive in order, each once.
void tst_results_store::serverDownThenUp()
{
    NEED_SERVER();
    const QStringList before = serverIds();
    const QList<zt_result_row> rows = zt_result_rows::fromRun(sampleRun("PG2", 6));
    QString error;
    zt_results_store store(serverConfig());
    store.setRetryInterval(0);
    QSignalSpy messages(&store, &zt_results_store::message);
    QVERIFY(store.open(&error));
    QVERIFY2(store.record(rows.mid(0, 2), &error), qPrintable(error));

    QVERIFY2(s_server->stop(&error), qPrintable(error));
    QVERIFY2(store.record(rows.mid(2, 1), &error), qPrintable(error));
    QVERIFY2(store.record(rows.mid(3, 2), &error), qPrintable(error));
    QCOMPARE(store.keptCount(), 3);
    QCOMPARE(messages.count(), 1);
    const QString warning = messages.at(0).at(0).toString();
    QVERIFY2(warning.startsWith("WARNING: The results server " + serverConfig().serverName()
                                + " cannot be reached ("),
             qPrintable(warning));
    QVERIFY2(warning.endsWith("results are kept in sondry-results.sqlite and sent when it answers"),
             qPrintable(warning));
    QCOMPARE(serverIds(), QStringList());

    QVERIFY2(s_server->start(&error), qPrintable(error));
    QVERIFY2(store.record(rows.mid(5), &error), qPrintable(error));
    QCOMPARE(store.keptCount(), 0);
    QCOMPARE(serverIds(), before + ids(rows));
    QCOMPARE(messages.count(), 2);
    QCOMPARE(messages.at(1).at(0).toString(), "The results server " + serverConfig().serverName()
                                                  + " answers again: 3 kept results sent");

    // Sending again what the server already holds changes nothing.
    QVERIFY(store.record(rows, &error));
    QCOMPARE(serverIds(), before + ids(rows));
}

void tst_results_store::wrongPasswordKeepsRows()
{
    NEED_SERVER();
    zt_results_store::Config config = serverConfig();
    config.password = "not it";
    QString error;
    const QList<zt_result_row> rows = zt_result_rows::fromRun(sampleRun("PG3", 2));
    {
        zt_results_store store(config);
        QSignalSpy messages(&store, &zt_results_store::message);
        QVERIFY(store.open(&error));
        QVERIFY(store.record(rows.mid(0, 1), &error));
        QVERIFY(store.record(rows.mid(1), &error));
        QCOMPARE(messages.count(), 1);
        QVERIFY2(messages.at(0).at(0).toString().contains("password"),
                 qPrintable(messages.at(0).at(0).toString()));
        QCOMPARE(store.keptCount(), 2);
    }
    // The next start with the right password sends what the local file kept.
    zt_results_store store(serverConfig());
    QVERIFY(store.open(&error));
    QCOMPARE(store.sendKept(), 0);
    QVERIFY(serverIds().contains(rows.at(0).id));
    QVERIFY(serverIds().contains(rows.at(1).id));
}

// Within the retry interval a write does not try the server again; sending the kept rows
// does, at once.
void tst_results_store::retryWaitsAfterFailure()
{
    NEED_SERVER();
    const QList<zt_result_row> rows = zt_result_rows::fromRun(sampleRun("PG4", 3));
    QString error;
    zt_results_store store(serverConfig());
    QVERIFY(store.open(&error));
    QVERIFY2(s_server->stop(&error), qPrintable(error));
    QVERIFY(store.record(rows.mid(0, 1), &error));
    QVERIFY2(s_server->start(&error), qPrintable(error));
    QVERIFY(store.record(rows.mid(1, 1), &error));
    QCOMPARE(store.keptCount(), 2);
    QVERIFY(!serverIds().contains(rows.at(1).id));
    QCOMPARE(store.sendKept(), 0);
    QVERIFY(store.record(rows.mid(2), &error));
    const QStringList onServer = serverIds();
    QCOMPARE(onServer.mid(onServer.size() - 3), ids(rows));
}

QTEST_GUILESS_MAIN(tst_results_store)
#include "tst_results_store.moc"
