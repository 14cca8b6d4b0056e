/*
 * Checks zt_results_store with Qt Test, both on its local SQLite file and against a PostgreSQL
 * server. Rows come from sampleRun() through zt_result_rows::fromRun(); they go in by record(), or
 * by post() and drain() with the outcome in signals, and are read back by query(), by another
 * store or by a separate database session. Each test gets a new working directory, so its local
 * results file starts out absent. The server is created on first need and shared by the tests, so
 * its table keeps growing: a test that compares the whole table takes serverIds() first and
 * expects that list plus its own rows. A server test starts with NEED_SERVER(), ahead of
 * serverConfig(), serverIds() and serverSession(), which use s_server unchecked.
 */
#include "pgserver.h"
#include "workdir.h"
#include "zt_results_store.h"
#include "zt_settings.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds a finished run with a new run id on each call, so two runs of the same unit stay apart.
// Verdicts alternate from Pass: 3 steps give pass, fail, pass and 2 steps give pass, fail. The
// counts in filters_data() rest on this.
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
        // A single key keeps the stored JSON text predictable; rowsRoundTrip() compares it
        // character by character.
        step.parameters = QJsonObject{{"type", "test_end"}};
        // The time of the call, in UTC: the "since" filters count on these rows being newer than
        // yesterday and older than tomorrow.
        step.finished = QDateTime::currentDateTimeUtc();
        step.count = 1500 + i;
        step.verdict = i % 2 ? zt_plan::Verdict::Fail : zt_plan::Verdict::Pass;
        run.steps << step;
    }
    return run;
}

// Keeps the order of the rows, so one comparison of two id lists catches a missing row, a doubled
// row and a wrong order.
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
    void credentialsFileKinds_data();
    void credentialsFileKinds();
    void unsafeLocalFile_data();
    void unsafeLocalFile();
    void lockedLocalFileKeepsRows();
    void readOnlyMedium();
    void writerStoresInOrder();
    void rowsOfManyPortsTogether();
    void lockedServerTable();
    void rejectedRowSetAside();
    void rejectedKeptRowSetAside();

private:
    // A store on the suite's server, the local file in the working directory.
    zt_results_store::Config serverConfig() const;
    QStringList serverIds();
    // A second session on the suite's server, for locks and checks.
    QSqlDatabase serverSession(const QString &qsName);

    // Owned; made in init() and deleted in cleanup(), so it lives for one test or one data row.
    WorkDir *m_workDir = nullptr;
    // Owned by the suite: made by the first NEED_SERVER() that finds it null, kept between tests
    // with its rows, deleted in cleanupTestCase().
    static PgServer *s_server;
};

PgServer *tst_results_store::s_server = nullptr;

// Runs once after the last test. Where the server tests were skipped the pointer is still null,
// and delete does nothing.
void tst_results_store::cleanupTestCase()
{
    delete s_server;
    s_server = nullptr;
}

// Runs before each test and each data row. If the check fails, Qt Test does not run the test
// itself. The tests name files both relatively and through filePath(), so the two must lead to the
// same folder.
void tst_results_store::init()
{
    m_workDir = new WorkDir;
    QVERIFY(m_workDir->isValid());
}

// Runs after a failed test too, since a failing QVERIFY only returns from the test function; the
// next test therefore does not meet this one's files.
void tst_results_store::cleanup()
{
    delete m_workDir;
    m_workDir = nullptr;
}

// No setting is written here, so the configuration must come out as the local file, with no error
// text.
void tst_results_store::localFileByDefault()
{
    QString error;
    const zt_results_store::Config config = zt_results_store::configFromSettings(&error);
    QCOMPARE(error, QString());
    QVERIFY(!config.bServer);
    QCOMPARE(config.localFile, QStringLiteral("sondry-results.sqlite"));
    {
        // The block ends the store, so the check after it sees what is left once the store is
        // gone.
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
    // Each plain step gives one row and the per_sweep step one row for each entry in its list: 2 +
    // 2 = 4. The entries are therefore rows 2 and 3 in the checks below.
    QCOMPARE(written.size(), 4);

    QString error;
    zt_results_store::Config config;
    {
        // An untouched Config means the local file; both stores in this test use the same one.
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
    // The CSV comparison would pass if writing and reading shared a mistake, so some fields are
    // also held against fixed values.
    QCOMPARE(read.at(2).channel, 0);
    QCOMPARE(read.at(2).expected, 1500);
    QCOMPARE(read.at(2).received, 1400);
    QCOMPARE(read.at(3).channel, 1);
    // The row of a failed measurement reads back as -1, not 0, which keeps "no measurement" apart
    // from "no packet received".
    QCOMPARE(read.at(3).received, -1);
    QCOMPARE(read.at(3).message, QStringLiteral("ERROR: Device response timeout"));
    QCOMPARE(read.at(0).parameters, QStringLiteral("{\"type\":\"test_end\"}"));
}

// The second record() repeats rows 1 and 2 of three. It must succeed rather than report
// duplicates, and the file must still hold three rows in their first order.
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

// The counts follow from the five rows filters() stores: A7 has pass, fail, pass and B8 has pass,
// fail. So "fail" finds 1 + 1 = 2, and B8 with "pass" finds 1.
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
    // An empty unit, an empty verdict and an unset time each mean no limit, which is why the
    // values of the data row can be assigned without a check, and only the time needs one.
    zt_results_store::Filter filter;
    filter.unit = unit;
    filter.verdict = verdict;
    if (sinceDays)
        filter.since = QDateTime::currentDateTimeUtc().addDays(sinceDays);
    QList<zt_result_row> read;
    QVERIFY2(store.query(filter, &read, &error), qPrintable(error));
    QCOMPARE(read.size(), expected);
    // The right number of rows could still be the wrong rows, so each one is held against the
    // filter that was set.
    for (const zt_result_row &row : read) {
        if (!unit.isEmpty())
            QCOMPARE(row.unit, unit);
        if (!verdict.isEmpty())
            QCOMPARE(row.verdict, verdict);
    }
}

// Where the server is refused, the expected password is empty as well: the configuration falls
// back to the local file with an error text and carries no secret along.
void tst_results_store::serverSettings_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<int>("permissions");
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("error");

    const int owner = int(QFile::ReadOwner | QFile::WriteOwner);
    QTest::newRow("postgresql") << "postgresql" << owner << true << "s3cret" << QString();
    // The driver name is matched without regard to case.
    QTest::newRow("upper case driver") << "PostgreSQL" << owner << true << "s3cret" << QString();
    // The group's read bit alone, added to the owner's, is enough for a refusal.
    QTest::newRow("group may read")
        << "postgresql" << int(owner | QFile::ReadGroup) << false << QString()
        << "ERROR: Results server not used: the credentials file(secrets.txt) may be read by "
           "other users, allow only its owner (chmod 600); results stay in sondry-results.sqlite";
    // The credentials file is a good one here, so the driver name is the only thing that can be
    // refused.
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
    // A comment line and spaces around the equals sign are part of the check: the password must
    // come out as "s3cret" with neither.
    secrets.write("# results\nresults_password = s3cret\n");
    secrets.close();
    // Set explicitly, because the mode of a newly created file depends on the umask of the machine
    // running the suite.
    QVERIFY(secrets.setPermissions(QFile::Permissions(permissions)));
    writeSetting("RESULTS/driver", driver);
    writeSetting("RESULTS/host", "db.lab");
    writeSetting("RESULTS/port", "6543");
    writeSetting("RESULTS/database", "line");
    writeSetting("RESULTS/user", "station");
    // A relative name; the error texts quote it just as it is written here.
    writeSetting("RESULTS/credentials_file", "secrets.txt");

    QString problem;
    const zt_results_store::Config config = zt_results_store::configFromSettings(&problem);
    QCOMPARE(problem, error);
    QCOMPARE(config.bServer, server);
    QCOMPARE(config.password, password);
    // The name shown in messages is host:port/database. After a refusal these fields are left
    // unchecked, as the server is not used then.
    if (server) {
        QCOMPARE(config.serverName(), QStringLiteral("db.lab:6543/line"));
        QCOMPARE(config.user, QStringLiteral("station"));
    }
}

// The host is a folder: PostgreSQL's client library takes a host that begins with a slash as the
// directory of a Unix socket. Each call returns a new Config, so a test may spoil the password in
// its copy without touching the others. The local file keeps its default name.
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

// Reads through a connection of its own, so it sees only what has been committed, whatever the
// store reports. The order is that of seq. The list is empty when the connection fails, and also
// when the results table does not exist yet, so it can serve as the "before" of the first server
// test.
QStringList tst_results_store::serverIds()
{
    QStringList out;
    {
        // The inner block destroys the query and the connection handle before removeDatabase(); Qt
        // warns that a connection is still in use if a handle is left at that point.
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

// A macro rather than a function, because QSKIP and QVERIFY2 return from the function they stand
// in: from a helper they would leave only the helper and the test would go on. It skips the test
// when missingReason() has a text, creates the server the first time, and starts it again if an
// earlier test stopped it and failed before its own restart.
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
    // record() has delivered the rows by the time it returns: nothing is kept locally and no
    // message was sent, without waiting for an event.
    QCOMPARE(store.keptCount(), 0);
    QCOMPARE(messages.count(), 0);
    QCOMPARE(serverIds(), before + ids(rows));

    zt_results_store::Filter filter;
    // The server's table also holds rows of other tests, so the query is narrowed to a unit that
    // only this test uses.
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
    // With no wait between attempts, the first write after the restart goes to the server. With
    // the default interval it would be kept locally, as retryWaitsAfterFailure() shows.
    store.setRetryInterval(0);
    QSignalSpy messages(&store, &zt_results_store::message);
    QVERIFY(store.open(&error));
    QVERIFY2(store.record(rows.mid(0, 2), &error), qPrintable(error));

    QVERIFY2(s_server->stop(&error), qPrintable(error));
    // A write that only reaches the local file still counts as a success. One row here and two in
    // the next call make the 3 kept rows, with one warning for both calls.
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
    // Empty because serverIds() cannot connect, which confirms that the server is really down; the
    // two rows sent earlier are still in its table.
    QCOMPARE(serverIds(), QStringList());

    QVERIFY2(s_server->start(&error), qPrintable(error));
    // This write carries only the sixth row, but the three kept ones must go ahead of it for the
    // order to hold. The message counts those three and not the new row.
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

// A refused login is handled like a server out of reach: open() and record() succeed, the rows
// stay in the local file, and two writes bring one warning, which passes on the server's complaint
// about the password.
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
    // sendKept() returns how many rows are still in the local file afterwards, so 0 means that
    // everything went out. Rejected rows count as left behind; see rejectedRowSetAside().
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
    // The retry interval stays at its default here, since that wait is what is being tested. It
    // has to outlast the stop and start of the server below.
    zt_results_store store(serverConfig());
    QVERIFY(store.open(&error));
    QVERIFY2(s_server->stop(&error), qPrintable(error));
    QVERIFY(store.record(rows.mid(0, 1), &error));
    QVERIFY2(s_server->start(&error), qPrintable(error));
    // The server is up again, yet this row joins the first one in the local file, 1 + 1 = 2 kept,
    // because the interval since the failure has not passed.
    QVERIFY(store.record(rows.mid(1, 1), &error));
    QCOMPARE(store.keptCount(), 2);
    QVERIFY(!serverIds().contains(rows.at(1).id));
    // A successful sendKept() also ends the wait: the third row, written right after it, goes
    // straight to the server and lands behind the other two.
    QCOMPARE(store.sendKept(), 0);
    QVERIFY(store.record(rows.mid(2), &error));
    const QStringList onServer = serverIds();
    QCOMPARE(onServer.mid(onServer.size() - 3), ids(rows));
}

// Opens a connection under the caller's name. A failed open() is not reported here, so the caller
// checks isOpen(). The caller must also let go of its handles before it calls removeDatabase()
// with that name.
QSqlDatabase tst_results_store::serverSession(const QString &qsName)
{
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", qsName);
    db.setHostName(s_server->socketFolder());
    db.setPort(s_server->port());
    db.setDatabaseName(s_server->database());
    db.setUserName(s_server->user());
    db.setPassword(s_server->password());
    db.open();
    return db;
}

// An empty error text stands for a file that is accepted; credentialsFileKinds() derives the
// expected server flag and password from it.
void tst_results_store::credentialsFileKinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");

    QTest::newRow("pipe") << "fifo"
                          << "ERROR: Results server not used: the credentials file(secrets.txt) is "
                             "not a regular file; results stay in sondry-results.sqlite";
    QTest::newRow("folder") << "folder"
                            << "ERROR: Results server not used: the credentials file(secrets.txt) "
                               "is not a regular file; results stay in sondry-results.sqlite";
    QTest::newRow("missing") << "missing"
                             << "ERROR: Results server not used: the credentials file(secrets.txt) "
                                "cannot be read; results stay in sondry-results.sqlite";
    QTest::newRow("too large") << "large"
                               << "ERROR: Results server not used: the credentials "
                                  "file(secrets.txt) is larger than 64 KiB; results stay in "
                                  "sondry-results.sqlite";
    QTest::newRow("link to a good file") << "link" << QString();
}

// Whatever is at the name, the start goes on at once: a pipe nobody writes must not hold it.
void tst_results_store::credentialsFileKinds()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    const QByteArray name = QFile::encodeName(m_workDir->filePath("secrets.txt"));
    // The kind "missing" matches no branch, so nothing is created for it. The pipe and the folder
    // are open to their owner alone, so they are refused for what they are and not for their
    // permissions.
    if (kind == "fifo")
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    else if (kind == "folder")
        QCOMPARE(::mkdir(name.constData(), 0700), 0);
    else if (kind == "large")
        QVERIFY(putFile(name, "results_password = s3cret\n" + QByteArray(70000, '#')));
    // The large file starts with a valid password line of 26 bytes and goes on with 70000 more,
    // 70026 in all against a limit of 65536, so its size is the only reason to refuse it. The link
    // gets a good target, named relative to the link's own folder. A link is accepted here, while
    // unsafeLocalFile() expects one at the results file's name to be refused.
    if (kind == "large" || kind == "link") {
        QVERIFY(putFile(m_workDir->filePath("real.txt"), "results_password = s3cret\n"));
        QVERIFY(QFile::setPermissions(m_workDir->filePath("real.txt"),
                                      QFile::ReadOwner | QFile::WriteOwner));
        if (kind == "large")
            QVERIFY(QFile::setPermissions(name, QFile::ReadOwner | QFile::WriteOwner));
        else
            QVERIFY(QFile::link("real.txt", name));
    }
    writeSetting("RESULTS/driver", "postgresql");
    writeSetting("RESULTS/credentials_file", "secrets.txt");
    QString problem;
    const zt_results_store::Config config = zt_results_store::configFromSettings(&problem);
    QCOMPARE(problem, error);
    QCOMPARE(config.bServer, error.isEmpty());
    QCOMPARE(config.password, error.isEmpty() ? QStringLiteral("s3cret") : QString());
}

void tst_results_store::unsafeLocalFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");

    QTest::newRow("dangling link")
        << "dangling"
        << "ERROR: Cannot open the results file sondry-results.sqlite: sondry-results.sqlite is "
           "a symbolic link; nothing is written through it";
    QTest::newRow("link to a results file")
        << "link"
        << "ERROR: Cannot open the results file sondry-results.sqlite: sondry-results.sqlite is "
           "a symbolic link; nothing is written through it";
    QTest::newRow("pipe") << "fifo"
                          << "ERROR: Cannot open the results file sondry-results.sqlite: "
                             "sondry-results.sqlite is not a regular file; it is left alone";
    // SQLite names its write-ahead log by adding "-wal" to the database name, so a link there
    // would be written through even though the main name is free.
    QTest::newRow("link at the write-ahead log")
        << "wal link"
        << "ERROR: Cannot open the results file sondry-results.sqlite: "
           "sondry-results.sqlite-wal is a symbolic link; nothing is written through it";
    // For a damaged file, the start of the text; SQLite's own words follow.
    QTest::newRow("not a database")
        << "garbage"
        << "ERROR: The results file sondry-results.sqlite is damaged (file is not a database";
    // The expected text stops at the bracket, because SQLite's words depend on which damage it
    // meets first.
    QTest::newRow("damaged pages") << "damaged"
                                   << "ERROR: The results file sondry-results.sqlite is damaged (";
}

// What is at the results file's name is looked at before SQLite opens it; a damaged file is
// refused and left exactly as it was.
void tst_results_store::unsafeLocalFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    const QString name = m_workDir->filePath("sondry-results.sqlite");
    // The target does not exist. Opening the database through this link would create it, which the
    // checks at the end look for.
    if (kind == "dangling") {
        QVERIFY(QFile::link("elsewhere.sqlite", name));
    } else if (kind == "link" || kind == "damaged") {
        // For "link" a sound results file is made under another name, so the link is refused
        // although its target is good. For "damaged" the file is made under the real name, to be
        // spoiled below.
        zt_results_store::Config config;
        config.localFile = kind == "link" ? QStringLiteral("real.sqlite") : name;
        zt_results_store store(config);
        QString ignored;
        QVERIFY(store.open(&ignored));
        QList<zt_result_row> rows;
        // 40 runs of 50 steps make 2000 rows, enough pages for damage in the middle of the file.
        for (int i = 0; i < 40; ++i)
            rows << zt_result_rows::fromRun(sampleRun("D1", 50));
        QVERIFY(store.record(rows, &ignored));
        if (kind == "link")
            QVERIFY(QFile::link("real.sqlite", name));
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
    } else if (kind == "wal link") {
        QVERIFY(QFile::link("elsewhere-wal", name + "-wal"));
    } else if (kind == "garbage") {
        QVERIFY(putFile(name, QByteArray(8192, 'x')));
    }
    if (kind == "damaged") {
        // The file closed cleanly; scribble over the middle of its pages.
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Above 40000 bytes the damage stays inside the file: at 40001 it starts at 20000 and ends
        // at 36384. The length and the header at the start are unchanged, so the file still looks
        // like a database, unlike the "garbage" one.
        QVERIFY(file.size() > 40000);
        file.seek(file.size() / 2);
        file.write(QByteArray(16384, '\x5a'));
        file.close();
    }
    // The pipe is not read, since opening a pipe that has no writer would block the test.
    const QByteArray before = kind == "fifo" ? QByteArray() : contentOf(name);
    QString problem;
    zt_results_store store(zt_results_store::Config{});
    QVERIFY(!store.open(&problem));
    if (kind == "damaged" || kind == "garbage")
        QVERIFY2(problem.startsWith(error)
                     && problem.endsWith("); it is left as it is: move it aside to start a new "
                                         "one"),
                 qPrintable(problem));
    else
        QCOMPARE(problem, error);
    // These are the targets of the dangling links; had either been followed for writing, its file
    // would now exist.
    QVERIFY(!QFile::exists(m_workDir->filePath("elsewhere.sqlite")));
    QVERIFY(!QFile::exists(m_workDir->filePath("elsewhere-wal")));
    if (kind != "fifo")
        QCOMPARE(contentOf(name), before);
}

// Another program holds the file's write lock for a while: rows wait in the writer, one
// warning says so, and every row is there once the lock goes.
void tst_results_store::lockedLocalFileKeepsRows()
{
    QString error;
    // Opened before the lock is taken, so that only the writes run into it.
    zt_results_store store(zt_results_store::Config{});
    QVERIFY(store.open(&error));
    QSignalSpy messages(&store, &zt_results_store::message);
    QSignalSpy failures(&store, &zt_results_store::failed);
    QSignalSpy drained(&store, &zt_results_store::drained);
    const QList<zt_result_row> rows = zt_result_rows::fromRun(sampleRun("L1", 4));
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other writer");
        other.setDatabaseName("sondry-results.sqlite");
        QVERIFY(other.open());
        QSqlQuery lock(other);
        // IMMEDIATE takes SQLite's write lock at once. A plain BEGIN would take none until the
        // first write, and the store would not be held up.
        QVERIFY(lock.exec("BEGIN IMMEDIATE"));
        for (const zt_result_row &row : rows)
            store.post({row});
        // drain() returns without waiting; the end is told by the drained signal, which must not
        // come while rows still wait for the lock.
        store.drain();
        QTRY_COMPARE(messages.count(), 1);
        QCOMPARE(messages.at(0).at(0).toString(),
                 QStringLiteral("WARNING: The results file sondry-results.sqlite is locked by "
                                "another program; results wait and are written when it is free"));
        QCOMPARE(drained.count(), 0);
        QVERIFY(lock.exec("COMMIT"));
        other.close();
    }
    QSqlDatabase::removeDatabase("other writer");
    QVERIFY(drained.wait(20000));
    QCOMPARE(failures.count(), 0);
    // The end of the lock is not announced, so the warning remains the only message.
    QCOMPARE(messages.count(), 1);
    QList<zt_result_row> read;
    QVERIFY(store.query({}, &read, &error));
    QCOMPARE(ids(read), ids(rows));

    // A lock that outlasts the drain's limit: the rows are reported lost, never silently.
    store.setDrainLimit(0);
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "stubborn writer");
    other.setDatabaseName("sondry-results.sqlite");
    QVERIFY(other.open());
    QSqlQuery lock(other);
    QVERIFY(lock.exec("BEGIN IMMEDIATE"));
    // Posted as one list, so the loss is told by one failed signal that counts all three rows and
    // carries the port of their run.
    store.post(zt_result_rows::fromRun(sampleRun("L2", 3)));
    store.drain();
    QVERIFY(drained.wait(20000));
    QCOMPARE(failures.count(), 1);
    QCOMPARE(failures.at(0).at(0).toString(),
             QStringLiteral("ERROR: Cannot write the results file sondry-results.sqlite: another "
                            "program keeps it locked; 3 results not stored"));
    QCOMPARE(failures.at(0).at(1).toString(), QStringLiteral("/dev/ttyUSB0"));
    lock.exec("ROLLBACK");
    lock.finish();
    other.close();
    // This handle lives as long as the function, so it is emptied by hand before removeDatabase();
    // the first lock used an inner block for that.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("stubborn writer");
}

// A results file on a medium mounted read-only still lists, through the command line too.
void tst_results_store::readOnlyMedium()
{
    // Besides being needed for mount, root is not held back by permission bits, so clearing the
    // write bit on the file would not stand in for a read-only medium.
    if (::geteuid() != 0)
        QSKIP("mounting a file system needs root");
    const QString folder = m_workDir->filePath("medium");
    QVERIFY(QDir().mkpath(folder));
    QProcess mount;
    mount.start("mount", {"-t", "tmpfs", "-o", "size=4m", "tmpfs", folder});
    if (!mount.waitForFinished(10000) || mount.exitCode() != 0)
        QSKIP("this machine does not let the suite mount a file system");
    // Declared ahead of the reading store, so it runs after that store is destroyed: a file system
    // with an open file on it cannot be unmounted.
    const auto unmount = qScopeGuard([&folder] { QProcess::execute("umount", {folder}); });
    const QList<zt_result_row> rows = zt_result_rows::fromRun(sampleRun("RO1", 3));
    zt_results_store::Config config;
    config.localFile = folder + "/sondry-results.sqlite";
    QString error;
    {
        zt_results_store store(config);
        QVERIFY(store.open(&error));
        QVERIFY(store.record(rows, &error));
    }
    // The writing store is gone by now. A file still open for writing would make the change to
    // read-only fail.
    QCOMPARE(QProcess::execute("mount", {"-o", "remount,ro", folder}), 0);
    zt_results_store store(config);
    QVERIFY2(store.openForReading(&error), qPrintable(error));
    QList<zt_result_row> read;
    QVERIFY2(store.query({}, &read, &error), qPrintable(error));
    QCOMPARE(ids(read), ids(rows));

    // The command line program runs in the same working directory as the test, and this settings
    // file points it to the file on the medium.
    QVERIFY(putFile("sondry-assist.ini", "[RESULTS]\nfile=" + config.localFile.toUtf8() + "\n"));
    QProcess cli;
    cli.start(QStringLiteral(SONDRY_CLI_BIN), {"results", "--csv"});
    QVERIFY(cli.waitForFinished(30000));
    // Reading from such a medium is not worth even a warning: standard error stays empty and
    // standard output holds only the CSV.
    QCOMPARE(cli.readAllStandardError(), QByteArray());
    QCOMPARE(cli.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()), zt_result_rows::csv(rows));
}

// Posted rows arrive in order and once, after what was kept from before, however many
// batches the backlog takes.
void tst_results_store::writerStoresInOrder()
{
    NEED_SERVER();
    const QStringList before = serverIds();
    QList<zt_result_row> old;
    // Each run is just over half a batch, so three of them cannot fit into one. If BatchRows were
    // 100, they would make 3 x 51 = 153 rows, with a batch border inside a run.
    for (int i = 0; i < 3; ++i)
        old << zt_result_rows::fromRun(sampleRun("W1", zt_results_store::BatchRows / 2 + 1));
    zt_results_store::Config config = serverConfig();
    // A wrong password fills the local file without having to stop the server.
    config.password = "not it";
    QString error;
    {
        zt_results_store store(config);
        QVERIFY(store.open(&error));
        QVERIFY(store.record(old, &error));
        QCOMPARE(store.keptCount(), old.size());
    }
    const QList<zt_result_row> rows = zt_result_rows::fromRun(sampleRun("W2", 5));
    zt_results_store store(serverConfig());
    QVERIFY(store.open(&error));
    QSignalSpy drained(&store, &zt_results_store::drained);
    QSignalSpy failures(&store, &zt_results_store::failed);
    // Asked for before the new rows are posted; the old rows must then reach the server ahead of
    // them.
    store.sendKeptLater();
    for (const zt_result_row &row : rows)
        store.post({row});
    store.drain();
    QVERIFY(drained.wait(30000));
    // The drain may end while the backlog is still on its way, so this waits for the count to
    // reach 0 instead of checking it once.
    QTRY_COMPARE(store.keptCount(), 0);
    QCOMPARE(failures.count(), 0);
    QCOMPARE(serverIds(), before + ids(old) + ids(rows));
}

// The steps of many ports end together and their rows share a commit; rows the file refuses
// for one port fail alone, named with their port, and the others are all stored, in order.
void tst_results_store::rowsOfManyPortsTogether()
{
    QString error;
    zt_results_store store(zt_results_store::Config{});
    // Opening the store creates the results table, which the trigger below needs.
    QVERIFY(store.open(&error));
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "refusing");
        other.setDatabaseName("sondry-results.sqlite");
        QVERIFY(other.open());
        QSqlQuery trigger(other);
        // The trigger is stored in the database file, so it also acts on the store's own
        // connection. ABORT undoes the refused insert but leaves the surrounding transaction open,
        // so rows sharing that commit can still be stored.
        QVERIFY(trigger.exec("CREATE TRIGGER refuse BEFORE INSERT ON results WHEN NEW.unit = "
                             "'REFUSED' BEGIN SELECT RAISE(ABORT, 'refused here'); END"));
        other.close();
    }
    QSqlDatabase::removeDatabase("refusing");
    QSignalSpy failures(&store, &zt_results_store::failed);
    QSignalSpy drained(&store, &zt_results_store::drained);
    QList<zt_result_row> stored;
    // Port 7 is refused and the other 31 ports store 3 rows each, 93 in all. The rows are posted
    // without returning to the event loop, so that many are waiting at the same time.
    for (int port = 0; port < 32; ++port) {
        zt_plan::RunResult run = sampleRun(port == 7 ? "REFUSED" : QString("P%1").arg(port), 3);
        run.port = QStringLiteral("/dev/pts/%1").arg(port);
        const QList<zt_result_row> rows = zt_result_rows::fromRun(run);
        if (port != 7)
            stored << rows;
        store.post(rows);
    }
    store.drain();
    QVERIFY(drained.wait(20000));
    // The three refused rows belong to one port and make one failure, which carries SQLite's
    // reason and that port.
    QCOMPARE(failures.count(), 1);
    QVERIFY2(failures.at(0).at(0).toString().startsWith(
                 "ERROR: Cannot write the results file sondry-results.sqlite: "),
             qPrintable(failures.at(0).at(0).toString()));
    QVERIFY(failures.at(0).at(0).toString().contains("refused here"));
    QCOMPARE(failures.at(0).at(1).toString(), QStringLiteral("/dev/pts/7"));
    QList<zt_result_row> read;
    QVERIFY(store.query({}, &read, &error));
    QCOMPARE(ids(read), ids(stored));
}

// Another session holds the results table locked for far longer than any step may wait: each
// statement gives up after its bound, the rows are kept locally with one warning, a drain
// ends while the lock is still held, and the rows follow once it goes.
void tst_results_store::lockedServerTable()
{
    NEED_SERVER();
    QString error;
    {
        zt_results_store warmUp(serverConfig());
        QVERIFY(warmUp.open(&error));
        QCOMPARE(warmUp.sendKept(), 0); // the table exists before it is locked
    }
    const QStringList before = serverIds();
    const QList<zt_result_row> rows = zt_result_rows::fromRun(sampleRun("LK1", 4));
    {
        QSqlDatabase locker = serverSession("locker");
        QVERIFY(locker.isOpen());
        QSqlQuery lock(locker);
        QVERIFY(lock.exec("BEGIN"));
        // This mode conflicts with every other table lock, plain reads included, so serverIds()
        // would hang in this block; the list of earlier rows is taken before it. The lock lasts
        // until the transaction started above ends.
        QVERIFY(lock.exec("LOCK TABLE results IN ACCESS EXCLUSIVE MODE"));
        // Whatever fails below, the lock must not outlive this test.
        auto unlock = qScopeGuard([&lock] { lock.exec("ROLLBACK"); });

        zt_results_store store(serverConfig());
        QVERIFY(store.open(&error));
        QSignalSpy messages(&store, &zt_results_store::message);
        QSignalSpy drained(&store, &zt_results_store::drained);
        QSignalSpy failures(&store, &zt_results_store::failed);
        for (const zt_result_row &row : rows)
            store.post({row});
        store.drain();
        QVERIFY(drained.wait(20000));
        QCOMPARE(failures.count(), 0);
        QCOMPARE(store.keptCount(), rows.size());
        QTRY_COMPARE(messages.count(), 1);
        const QString warning = messages.at(0).at(0).toString();
        // Connecting works here and only the statements run out of time, so the text differs from
        // the "cannot be reached" of a stopped server.
        QVERIFY2(warning.startsWith("WARNING: The results server " + serverConfig().serverName()
                                    + " does not answer in time ("),
                 qPrintable(warning));
        // The guard is for early returns. On the normal path it is switched off, so that the
        // rollback can be checked and is not run twice.
        unlock.dismiss();
        QVERIFY(lock.exec("ROLLBACK"));
        lock.finish();
        locker.close();
    }
    QSqlDatabase::removeDatabase("locker");
    // A new store on the same local file finds the four kept rows and sends them, now that the
    // table is free.
    zt_results_store store(serverConfig());
    QVERIFY(store.open(&error));
    QCOMPARE(store.sendKept(), 0);
    QCOMPARE(serverIds(), before + ids(rows));
}

// A row the server refuses (a NUL in its text) is set aside with the server's reason; the
// rows around it and every later one reach the server, and the server is never called
// unreachable.
void tst_results_store::rejectedRowSetAside()
{
    NEED_SERVER();
    const QStringList before = serverIds();
    QList<zt_result_row> rows = zt_result_rows::fromRun(sampleRun("RJ1", 3));
    // PostgreSQL text cannot hold a NUL character, while the local file can keep the row. It is
    // the middle one of three, so there is a good row on each side of it.
    rows[1].unit = QStringLiteral("RJ1") + QChar(0) + QStringLiteral("x");
    QString error;
    zt_results_store store(serverConfig());
    store.setRetryInterval(0);
    QVERIFY(store.open(&error));
    QSignalSpy messages(&store, &zt_results_store::message);
    QVERIFY2(store.record(rows, &error), qPrintable(error));
    QCOMPARE(messages.count(), 1);
    const QString said = messages.at(0).at(0).toString();
    QVERIFY2(said.startsWith("ERROR: The results server " + serverConfig().serverName()
                             + " rejected 1 result(s) ("),
             qPrintable(said));
    QVERIFY2(said.endsWith("); they are kept in sondry-results.sqlite, marked rejected, and the "
                           "others are sent"),
             qPrintable(said));
    QCOMPARE(serverIds(), before + (QStringList{rows.at(0).id, rows.at(2).id}));
    // A rejected row still counts as kept: the same single row appears in both numbers.
    QCOMPARE(store.keptCount(), 1);
    QCOMPARE(store.rejectedCount(), 1);

    const QList<zt_result_row> later = zt_result_rows::fromRun(sampleRun("RJ1", 2));
    QVERIFY(store.record(later, &error));
    // The rejected row is what is left. Neither the later write nor this call reports it again, so
    // the message count stays at 1.
    QCOMPARE(store.sendKept(), 1);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(serverIds(), before + (QStringList{rows.at(0).id, rows.at(2).id}) + ids(later));

    QList<zt_result_row> kept;
    QVERIFY(store.queryKept(
        {},
        [&kept](const zt_result_row &row) {
            kept << row;
            return true;
        },
        &error));
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.at(0).id, rows.at(1).id);
    // A row read from the local file is marked as kept, and its rejected field holds the reason,
    // so a listing can tell it from a row that merely waits.
    QVERIFY(kept.at(0).bKept);
    QVERIFY(!kept.at(0).rejected.isEmpty());
}

// The same row in the backlog of an outage: once the server answers, the backlog goes on
// past it.
void tst_results_store::rejectedKeptRowSetAside()
{
    NEED_SERVER();
    const QStringList before = serverIds();
    QList<zt_result_row> rows = zt_result_rows::fromRun(sampleRun("RJ2", 4));
    // The bad row is the first of the backlog, so a store that stopped at the first refusal would
    // send none of the other three.
    rows[0].step = QStringLiteral("bad") + QChar(0);
    zt_results_store::Config config = serverConfig();
    config.password = "not it";
    QString error;
    {
        zt_results_store store(config);
        QVERIFY(store.open(&error));
        QVERIFY(store.record(rows, &error));
    }
    zt_results_store store(serverConfig());
    QVERIFY(store.open(&error));
    QSignalSpy messages(&store, &zt_results_store::message);
    // Only now does the server see the rows, as the first store could not log in. Of the 4 kept, 1
    // is rejected and remains, and 3 are sent.
    QCOMPARE(store.sendKept(), 1);
    QCOMPARE(serverIds(), before + ids(rows.mid(1)));
    // The rejection is told first, then the return of the server, whose count leaves out the
    // rejected row: 4 - 1 = 3.
    QCOMPARE(messages.count(), 2);
    QVERIFY2(messages.at(0).at(0).toString().contains(" rejected 1 result(s) ("),
             qPrintable(messages.at(0).at(0).toString()));
    QCOMPARE(messages.at(1).at(0).toString(), "The results server " + serverConfig().serverName()
                                                  + " answers again: 3 kept results sent");
    QCOMPARE(store.rejectedCount(), 1);
}

// Runs the suite on a QCoreApplication: no display is needed, and there is still an event loop for
// the signal spies to wait in. The moc file is included below because the Q_OBJECT class is
// declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_results_store)
#include "tst_results_store.moc"
