#include "zt_results_store.h"

#include "zt_credentials.h"
#include "zt_safefile.h"
#include "zt_settings.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUuid>

namespace {

const char *const kLocalTable = "results";
const char *const kKeptTable = "kept_results";

// Columns after the sequence number; text times in UTC ISO form sort as they read.
QString tableSql(const QString &qsTable, bool bServer)
{
    const QString integer = bServer ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER");
    const QString real = bServer ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL");
    const QString seq = bServer ? QStringLiteral("seq BIGSERIAL PRIMARY KEY")
                                : QStringLiteral("seq INTEGER PRIMARY KEY AUTOINCREMENT");
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2, id TEXT NOT NULL UNIQUE, "
                          "run_id TEXT, recorded_at TEXT NOT NULL, station TEXT, unit TEXT, "
                          "port TEXT, plan TEXT, step_index INTEGER, step TEXT, kind TEXT, "
                          "parameters TEXT, channel INTEGER, expected %3, received %3, "
                          "per_percent %4, verdict TEXT, message TEXT, software_version TEXT)")
        .arg(qsTable, seq, integer, real);
}

QString columnList()
{
    return zt_result_rows::columns().join(QStringLiteral(", "));
}

QString sqlError(const QSqlError &error)
{
    QString text = error.text().trimmed();
    // The server's pointer into the statement says nothing to an operator.
    const int context = text.indexOf(QLatin1String("\nLINE "));
    if (context > 0)
        text = QStringLiteral("%1 (%2) %3")
                   .arg(text.left(context).trimmed(), error.nativeErrorCode(), error.driverText());
    return text.isEmpty() ? QStringLiteral("unknown database error") : text;
}

QColor warningColour()
{
    return QColor(Qt::darkYellow);
}

// The server gave up waiting for a lock or for the statement: it answers, but not in time.
bool isTimeout(const QSqlError &error)
{
    const QString state = error.nativeErrorCode();
    return state == QLatin1String("57014") || state == QLatin1String("55P03");
}

// Binds one row's values to the statement's marks.
void bindRow(QSqlQuery &query, const zt_result_row &row)
{
    const int count = zt_result_rows::columns().size();
    for (int c = 0; c < count; ++c)
        query.bindValue(c, zt_result_rows::value(row, c));
}

} // namespace

QString zt_results_store::Config::serverName() const
{
    return QStringLiteral("%1:%2/%3").arg(host).arg(port).arg(database);
}

zt_results_store::Config zt_results_store::configFromSettings(QString *qsError)
{
    Config config;
    const QString file = readSetting(QStringLiteral("RESULTS/file"));
    if (!file.isEmpty())
        config.localFile = file;
    const QString driver = readSetting(QStringLiteral("RESULTS/driver")).trimmed().toLower();
    if (driver.isEmpty() || driver == QLatin1String("sqlite"))
        return config;
    if (driver != QLatin1String("postgresql")) {
        *qsError = QStringLiteral("ERROR: RESULTS/driver \"%1\" is unknown, accepted: sqlite, "
                                  "postgresql; results stay in %2")
                       .arg(driver, config.localFile);
        return config;
    }
    config.host = readSetting(QStringLiteral("RESULTS/host"));
    bool ok = false;
    const int port = readSetting(QStringLiteral("RESULTS/port")).toInt(&ok);
    if (ok && port > 0 && port < 65536)
        config.port = port;
    config.database = readSetting(QStringLiteral("RESULTS/database"));
    config.user = readSetting(QStringLiteral("RESULTS/user"));
    config.options = readSetting(QStringLiteral("RESULTS/options"));
    const QString credentials = readSetting(QStringLiteral("RESULTS/credentials_file"));
    if (!credentials.isEmpty()) {
        QMap<QString, QString> values;
        const QString problem = zt_credentials::read(credentials, &values);
        if (!problem.isEmpty()) {
            *qsError = QStringLiteral("ERROR: Results server not used: %1; results stay in %2")
                           .arg(problem, config.localFile);
            return config;
        }
        config.password = values.value(QStringLiteral("results_password"));
    }
    config.bServer = true;
    return config;
}

QString zt_results_store::stationName()
{
    const QString station = readSetting(QStringLiteral("RESULTS/station")).trimmed();
    return station.isEmpty() ? QSysInfo::machineHostName() : station;
}

// The writer thread's side. Only the thread and the context object are touched from the
// owner's thread; the rest only from the lambdas that run in the writer thread.
class zt_results_store::Writer
{
public:
    QThread thread;
    QObject *context = nullptr;
    std::unique_ptr<zt_results_store> engine;
    QString openError;
    QList<QList<zt_result_row>> pending;
    QTimer *retry = nullptr;
    bool busySaid = false;
    bool drainWanted = false;
    bool sendingKept = false;
    bool flushQueued = false;
    QElapsedTimer drainClock;
};

zt_results_store::zt_results_store(const Config &config, QObject *parent)
    : QObject(parent)
    , m_config(config)
{
    // Its lines cross from the writer thread.
    qRegisterMetaType<zt_test_result::Severity>("zt_test_result::Severity");
    const QString tag = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_localName = QStringLiteral("results-local-") + tag;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_localName);
    db.setDatabaseName(m_config.localFile);
    // Another program writing the file must not hold a step up; the writer waits between
    // short tries instead.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    if (m_config.bServer) {
        m_serverName = QStringLiteral("results-server-") + tag;
        QSqlDatabase pg = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_serverName);
        pg.setHostName(m_config.host);
        pg.setPort(m_config.port);
        pg.setDatabaseName(m_config.database);
        pg.setUserName(m_config.user);
        pg.setPassword(m_config.password);
        // An unreachable server must not hold a run up for the system's TCP time-out.
        QString options = QStringLiteral("connect_timeout=5");
        if (!m_config.options.trimmed().isEmpty())
            options += QLatin1Char(';') + m_config.options.trimmed();
        pg.setConnectOptions(options);
    }
}

zt_results_store::~zt_results_store()
{
    if (m_writer) {
        Writer *w = m_writer;
        QMetaObject::invokeMethod(
            w->context,
            [w] {
                // A last try for rows a busy file held back; the owner drains before this.
                for (const QList<zt_result_row> &rows : qAsConst(w->pending)) {
                    QString ignored;
                    if (w->engine)
                        w->engine->recordRows(rows, &ignored, nullptr);
                }
                w->pending.clear();
                delete w->retry;
                w->retry = nullptr;
                w->engine.reset();
            },
            // Waited for: the connections must close in the thread that made them. The writer
            // never waits for this thread, and each of its statements is bounded.
            Qt::BlockingQueuedConnection);
        w->thread.quit();
        w->thread.wait();
        delete w->context;
        delete w;
    }
    for (const QString &name : {m_localName, m_serverName}) {
        if (name.isEmpty())
            continue;
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
}

QSqlDatabase zt_results_store::local() const
{
    return QSqlDatabase::database(m_localName, false);
}

QSqlDatabase zt_results_store::server() const
{
    return QSqlDatabase::database(m_serverName, false);
}

zt_results_store::Refusal zt_results_store::refusalOf(const QSqlError &error)
{
    if (!error.isValid())
        return Refusal::None;
    // The server looked at the row and said no: bad text or number, a constraint, a statement
    // it cannot run. Anything else (the line, the server's state, a time-out) may pass.
    const QString state = error.nativeErrorCode();
    static const QStringList refusing{QStringLiteral("22"), QStringLiteral("23"),
                                      QStringLiteral("42"), QStringLiteral("44")};
    if (state.size() == 5 && refusing.contains(state.left(2)))
        return Refusal::Rejected;
    return Refusal::Connection;
}

bool zt_results_store::isBusy(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("5") || code == QLatin1String("6")
           || error.text().contains(QLatin1String("database is locked"));
}

bool zt_results_store::open(QString *qsError)
{
    if (!openLocal(true, qsError))
        return false;
    if (m_config.bServer && !server().isValid()) {
        *qsError = QStringLiteral("ERROR: The PostgreSQL driver is missing; results are kept in %1")
                       .arg(m_config.localFile);
        return false;
    }
    return true;
}

bool zt_results_store::openLocal(bool bCheck, QString *qsError)
{
    QSqlDatabase db = local();
    if (!db.isValid()) {
        *qsError = QStringLiteral("ERROR: The SQLite driver is missing");
        return false;
    }
    if (db.isOpen())
        return true;
    // SQLite follows a link at the name, and creates a dangling link's target; it would wait
    // for ever on a pipe. Its side files are opened by name too.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        const QString path = m_config.localFile + QLatin1String(suffix);
        const zt_safefile::Kind kind = zt_safefile::kindOf(path);
        if (kind == zt_safefile::Kind::Link || kind == zt_safefile::Kind::Special) {
            *qsError = QStringLiteral("ERROR: Cannot open the results file %1: %2")
                           .arg(m_config.localFile, kind == zt_safefile::Kind::Link
                                                        ? zt_safefile::linkRefusal(path)
                                                        : zt_safefile::specialRefusal(path));
            return false;
        }
    }
    const bool existed = QFileInfo(m_config.localFile).size() > 0;
    if (!db.open()) {
        *qsError = QStringLiteral("ERROR: Cannot open the results file %1: %2")
                       .arg(m_config.localFile, sqlError(db.lastError()));
        return false;
    }
    QSqlQuery query(db);
    // Before anything is written: a damaged file is not made worse, nor replaced.
    if (bCheck && existed) {
        const bool ran = query.exec(QStringLiteral("PRAGMA quick_check")) && query.next();
        const QString verdict = ran ? query.value(0).toString() : sqlError(query.lastError());
        const bool busy = !ran && isBusy(query.lastError());
        query.finish();
        if (verdict != QLatin1String("ok") && !busy) {
            db.close();
            *qsError = tr("ERROR: The results file %1 is damaged (%2); it is left as "
                          "it is: move it aside to start a new one")
                           .arg(m_config.localFile, verdict.simplified().left(200));
            return false;
        }
    }
    // A write-ahead log makes each commit one append and one sync instead of a journal's
    // several, and lets sondry-cli results read while a run writes.
    query.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // Each commit synced, whatever the library was built to do: a row reported as stored must
    // survive a crash or a power cut.
    query.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    for (const char *table : {kLocalTable, kKeptTable}) {
        if (!query.exec(tableSql(QLatin1String(table), false))) {
            *qsError = QStringLiteral("ERROR: Cannot prepare the results file %1: %2")
                           .arg(m_config.localFile, sqlError(query.lastError()));
            db.close();
            return false;
        }
    }
    // Files from before rows could be refused lack the mark.
    bool marked = false;
    query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(kKeptTable)));
    while (query.next())
        marked = marked || query.value(1).toString() == QLatin1String("rejected");
    if (!marked
        && !query.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN rejected TEXT")
                           .arg(QLatin1String(kKeptTable)))) {
        *qsError = QStringLiteral("ERROR: Cannot prepare the results file %1: %2")
                       .arg(m_config.localFile, sqlError(query.lastError()));
        db.close();
        return false;
    }
    return true;
}

bool zt_results_store::openForReading(QString *qsError)
{
    QSqlDatabase db = local();
    if (!db.isValid()) {
        *qsError = QStringLiteral("ERROR: The SQLite driver is missing");
        return false;
    }
    const zt_safefile::Kind kind = zt_safefile::targetKindOf(m_config.localFile);
    if (kind == zt_safefile::Kind::Missing)
        return true;
    if (kind == zt_safefile::Kind::Special) {
        *qsError = QStringLiteral("ERROR: Cannot open the results file %1: %2")
                       .arg(m_config.localFile, zt_safefile::specialRefusal(m_config.localFile));
        return false;
    }
    const auto tryOpen = [&db] {
        if (!db.open())
            return false;
        QSqlQuery probe(db);
        if (probe.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")) && probe.next())
            return true;
        probe.finish();
        db.close();
        return false;
    };
    db.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    if (tryOpen())
        return true;
    const QString reason = sqlError(db.lastError());
    // On a read-only medium a file in write-ahead mode cannot be opened the usual way: its
    // shared-memory file cannot be made. Nothing can change it there, so read it as it is.
    const QString path = QFileInfo(m_config.localFile).absoluteFilePath();
    db.setDatabaseName(QStringLiteral("file:")
                       + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"))
                       + QStringLiteral("?immutable=1"));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
    if (tryOpen())
        return true;
    *qsError = QStringLiteral("ERROR: Cannot open the results file %1: %2")
                   .arg(m_config.localFile, reason);
    return false;
}

bool zt_results_store::insert(QSqlDatabase db,
                              const QString &qsTable,
                              const QList<zt_result_row> &rows,
                              bool bServer,
                              QString *qsError,
                              QSqlError *sqlError_)
{
    if (rows.isEmpty())
        return true;
    const int count = zt_result_rows::columns().size();
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    const QString sql = bServer ? QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) "
                                                 "ON CONFLICT (id) DO NOTHING")
                                : QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (%3)");
    const auto fail = [&](const QSqlError &error) {
        *qsError = sqlError(error);
        if (sqlError_)
            *sqlError_ = error;
        return false;
    };
    if (!db.transaction())
        return fail(db.lastError());
    QSqlQuery query(db);
    bool ok = query.prepare(sql.arg(qsTable, columnList(), marks.join(QStringLiteral(", "))));
    for (int r = 0; ok && r < rows.size(); ++r) {
        bindRow(query, rows.at(r));
        ok = query.exec();
    }
    if (!ok || !db.commit()) {
        const QSqlError error = query.lastError().isValid() ? query.lastError() : db.lastError();
        query.finish();
        db.rollback();
        return fail(error);
    }
    return true;
}

bool zt_results_store::keep(const QList<zt_result_row> &rows,
                            const QString &qsRejected,
                            QString *qsError,
                            QSqlError *error)
{
    if (!insert(local(), QLatin1String(kKeptTable), rows, false, qsError, error))
        return false;
    if (qsRejected.isEmpty())
        return true;
    QSqlQuery mark(local());
    mark.prepare(
        QStringLiteral("UPDATE %1 SET rejected = ? WHERE id = ?").arg(QLatin1String(kKeptTable)));
    for (const zt_result_row &row : rows) {
        mark.addBindValue(qsRejected);
        mark.addBindValue(row.id);
        if (!mark.exec()) {
            *qsError = sqlError(mark.lastError());
            if (error)
                *error = mark.lastError();
            return false;
        }
    }
    return true;
}

bool zt_results_store::serverReady()
{
    QSqlDatabase db = server();
    if (!db.isOpen()) {
        m_serverTableReady = false;
        m_shared->serverBusy = true;
        const bool opened = db.open();
        m_shared->serverBusy = false;
        if (!opened) {
            serverFailed(sqlError(db.lastError()));
            return false;
        }
        QSqlQuery setup(db);
        // Every statement bounded: a table another session locks, or a server that stalls,
        // costs a second or few and then counts as an outage.
        setup.exec(QStringLiteral("SET statement_timeout = %1").arg(StatementTimeoutMs));
        setup.exec(QStringLiteral("SET lock_timeout = %1").arg(LockTimeoutMs));
    }
    if (!m_serverTableReady) {
        QSqlQuery query(db);
        // The server's notices (the table is there already) would land on stderr.
        query.exec(QStringLiteral("SET client_min_messages TO WARNING"));
        m_shared->serverBusy = true;
        const bool made = query.exec(tableSql(QLatin1String(kLocalTable), true));
        m_shared->serverBusy = false;
        if (!made) {
            serverFailed(sqlError(query.lastError()), isTimeout(query.lastError()));
            return false;
        }
        m_serverTableReady = true;
    }
    return true;
}

void zt_results_store::serverFailed(const QString &qsReason, bool bTimeout)
{
    // A broken connection stays "open" on our side; the next try starts a new one.
    server().close();
    m_serverTableReady = false;
    m_sinceFailure.start();
    if (m_offline)
        return;
    m_offline = true;
    const QString text = bTimeout ? tr("WARNING: The results server %1 does not answer in time "
                                       "(%2); results are kept in %3 and sent when it answers")
                                  : QStringLiteral("WARNING: The results server %1 cannot be "
                                                   "reached (%2); results are kept in %3 and sent "
                                                   "when it answers");
    const QString warning
        = text.arg(m_config.serverName(), qsReason.simplified(), m_config.localFile);
    emit message(warning, warningColour());
    emit line(warning, zt_test_result::Severity::Info);
}

void zt_results_store::serverRejected(int i32Rows, const QString &qsReason)
{
    if (m_rejectedSaid)
        return;
    m_rejectedSaid = true;
    const QString error = tr("ERROR: The results server %1 rejected %2 result(s) (%3); they are "
                             "kept in %4, marked rejected, and the others are sent")
                              .arg(m_config.serverName())
                              .arg(i32Rows)
                              .arg(qsReason.simplified(), m_config.localFile);
    emit message(error, zt_test_result::colourOf(zt_test_result::Severity::Error));
    emit line(error, zt_test_result::Severity::Error);
}

bool zt_results_store::sendEach(const QList<zt_result_row> &rows,
                                QList<QPair<zt_result_row, QString>> *rejected)
{
    for (const zt_result_row &row : rows) {
        QString reason;
        QSqlError error;
        m_shared->serverBusy = true;
        const bool ok = insert(server(), QLatin1String(kLocalTable), {row}, true, &reason, &error);
        m_shared->serverBusy = false;
        if (ok)
            continue;
        if (refusalOf(error) != Refusal::Rejected) {
            serverFailed(reason, isTimeout(error));
            return false;
        }
        rejected->append(qMakePair(row, reason));
    }
    return true;
}

bool zt_results_store::sendKeptRows(QString *qsError, bool *more)
{
    if (more)
        *more = false;
    QSqlQuery select(local());
    select.setForwardOnly(true);
    if (!select.exec(QStringLiteral("SELECT seq, %1 FROM %2 WHERE rejected IS NULL ORDER BY seq "
                                    "LIMIT %3")
                         .arg(columnList(), QLatin1String(kKeptTable))
                         .arg(BatchRows + 1))) {
        *qsError = sqlError(select.lastError());
        return false;
    }
    QList<zt_result_row> rows;
    qint64 lastSeq = -1;
    while (select.next()) {
        if (rows.size() == BatchRows) {
            if (more)
                *more = true;
            break;
        }
        QList<QVariant> values;
        for (int c = 1; c < select.record().count(); ++c)
            values << select.value(c);
        rows << zt_result_rows::fromValues(values);
        lastSeq = select.value(0).toLongLong();
    }
    select.finish();
    if (rows.isEmpty())
        return true;
    QString reason;
    QSqlError error;
    m_shared->serverBusy = true;
    bool sent = insert(server(), QLatin1String(kLocalTable), rows, true, &reason, &error);
    m_shared->serverBusy = false;
    QList<QPair<zt_result_row, QString>> rejected;
    if (!sent && refusalOf(error) == Refusal::Rejected)
        sent = sendEach(rows, &rejected);
    else if (!sent)
        serverFailed(reason, isTimeout(error));
    if (!sent) {
        if (more)
            *more = false;
        return false;
    }
    // Set aside before the rest is forgotten, so that a refused row stays in the file.
    QSqlQuery mark(local());
    mark.prepare(
        QStringLiteral("UPDATE %1 SET rejected = ? WHERE id = ?").arg(QLatin1String(kKeptTable)));
    for (const auto &refused : qAsConst(rejected)) {
        mark.addBindValue(refused.second);
        mark.addBindValue(refused.first.id);
        if (!mark.exec()) {
            *qsError = sqlError(mark.lastError());
            return false;
        }
    }
    if (!rejected.isEmpty())
        serverRejected(rejected.size(), rejected.first().second);
    // Sent first, forgotten after: a row lost between the two is sent again and ignored there.
    QSqlQuery forget(local());
    forget.prepare(QStringLiteral("DELETE FROM %1 WHERE seq <= ? AND rejected IS NULL")
                       .arg(QLatin1String(kKeptTable)));
    forget.addBindValue(lastSeq);
    if (!forget.exec()) {
        *qsError = sqlError(forget.lastError());
        return false;
    }
    m_sentKept += rows.size() - rejected.size();
    if ((!more || !*more) && m_sentKept > 0) {
        const QString text = QStringLiteral("The results server %1 answers again: %2 kept "
                                            "results sent")
                                 .arg(m_config.serverName())
                                 .arg(m_sentKept);
        emit message(text, QColor(Qt::black));
        emit line(text, zt_test_result::Severity::Info);
        m_sentKept = 0;
    }
    return true;
}

bool zt_results_store::record(const QList<zt_result_row> &rows, QString *qsError)
{
    return recordRows(rows, qsError, nullptr);
}

bool zt_results_store::recordRows(const QList<zt_result_row> &rows, QString *qsError, bool *busy)
{
    QString reason;
    QSqlError error;
    if (busy)
        *busy = false;
    if (!m_config.bServer) {
        if (insert(local(), QLatin1String(kLocalTable), rows, false, &reason, &error))
            return true;
        if (busy)
            *busy = isBusy(error);
        *qsError = QStringLiteral("ERROR: Cannot write the results file %1: %2")
                       .arg(m_config.localFile, reason);
        return false;
    }
    const bool waiting
        = m_offline && m_sinceFailure.isValid() && m_sinceFailure.elapsed() < m_retryMs;
    m_backlog = false;
    bool more = false;
    if (!m_shared->hold && !waiting && serverReady() && sendKeptRows(&reason, &more)) {
        if (more) {
            // Older rows still wait: these go behind them, in order.
            m_backlog = true;
        } else {
            m_shared->serverBusy = true;
            bool sent = insert(server(), QLatin1String(kLocalTable), rows, true, &reason, &error);
            m_shared->serverBusy = false;
            if (sent) {
                m_offline = false;
                return true;
            }
            QList<QPair<zt_result_row, QString>> rejected;
            if (refusalOf(error) == Refusal::Rejected) {
                sent = sendEach(rows, &rejected);
            } else {
                serverFailed(reason, isTimeout(error));
            }
            if (sent) {
                m_offline = false;
                for (const auto &refused : qAsConst(rejected)) {
                    if (!keep({refused.first}, refused.second, &reason, &error)) {
                        if (busy)
                            *busy = isBusy(error);
                        *qsError = QStringLiteral("ERROR: Cannot keep results in %1: %2")
                                       .arg(m_config.localFile, reason);
                        return false;
                    }
                }
                serverRejected(rejected.size(), rejected.value(0).second);
                return true;
            }
        }
    }
    if (keep(rows, QString(), &reason, &error))
        return true;
    if (busy)
        *busy = isBusy(error);
    *qsError
        = QStringLiteral("ERROR: Cannot keep results in %1: %2").arg(m_config.localFile, reason);
    return false;
}

int zt_results_store::sendKept()
{
    QString reason;
    bool more = true;
    if (m_config.bServer && serverReady()) {
        bool ok = true;
        while (ok && more)
            ok = sendKeptRows(&reason, &more);
        if (ok)
            m_offline = false;
    }
    return keptCount();
}

int zt_results_store::keptCount()
{
    QSqlQuery query(local());
    if (!local().isOpen()
        || !query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(kKeptTable)))
        || !query.next())
        return 0;
    return query.value(0).toInt();
}

int zt_results_store::rejectedCount()
{
    QSqlQuery query(local());
    if (!local().isOpen()
        || !query.exec(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE rejected IS NOT NULL")
                           .arg(QLatin1String(kKeptTable)))
        || !query.next())
        return 0;
    return query.value(0).toInt();
}

void zt_results_store::setDrainLimit(int i32Ms)
{
    m_shared->drainLimitMs = i32Ms;
}

void zt_results_store::holdServer(bool bHold)
{
    m_shared->hold = bHold;
}

void zt_results_store::startWriter()
{
    if (m_writer)
        return;
    m_writer = new Writer;
    Writer *w = m_writer;
    w->context = new QObject;
    w->context->moveToThread(&w->thread);
    w->thread.setObjectName(QStringLiteral("results writer"));
    w->thread.start();
    QMetaObject::invokeMethod(
        w->context,
        [this, w, config = m_config, shared = m_shared, retryMs = m_retryMs] {
            // The connections are this thread's own; the file was checked by open().
            w->engine = std::make_unique<zt_results_store>(config);
            w->engine->m_shared = shared;
            w->engine->m_retryMs = retryMs;
            connect(w->engine.get(), &zt_results_store::message, this, &zt_results_store::message,
                    Qt::QueuedConnection);
            connect(w->engine.get(), &zt_results_store::line, this, &zt_results_store::line,
                    Qt::QueuedConnection);
            if (!w->engine->openLocal(false, &w->openError))
                w->engine.reset();
            w->retry = new QTimer;
            w->retry->setSingleShot(true);
            QObject::connect(w->retry, &QTimer::timeout, w->context, [this] { flushPending(); });
        },
        Qt::QueuedConnection);
}

// In the writer thread.
void zt_results_store::flushPending()
{
    Writer *w = m_writer;
    const auto toOwner = [this](std::function<void()> f) {
        QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
    };
    // Everything waiting goes in one transaction, one sync: the steps of many ports end
    // together. Only after that fails are the batches tried one by one, so that a failure
    // names its own port and costs only its own rows.
    bool oneByOne = false;
    while (!w->pending.isEmpty()) {
        const bool grouped = !oneByOne && w->pending.size() > 1;
        QList<zt_result_row> rows;
        if (grouped) {
            for (const QList<zt_result_row> &batch : qAsConst(w->pending))
                rows << batch;
        } else {
            rows = w->pending.first();
        }
        const QString port = w->pending.first().value(0).port;
        QString error = w->openError;
        bool busy = false;
        if (w->engine && w->engine->recordRows(rows, &error, &busy)) {
            if (grouped)
                w->pending.clear();
            else
                w->pending.removeFirst();
            if (w->engine->m_backlog && !w->sendingKept) {
                w->sendingKept = true;
                QTimer::singleShot(0, w->context, [this] { sendKeptPass(); });
            }
            continue;
        }
        if (grouped && !busy) {
            oneByOne = true;
            continue;
        }
        const bool givenUp = w->drainWanted && w->drainClock.elapsed() > m_shared->drainLimitMs;
        if (busy && !givenUp) {
            if (!w->busySaid) {
                w->busySaid = true;
                const QString text = tr("WARNING: The results file %1 is locked by "
                                        "another program; results wait and are "
                                        "written when it is free")
                                         .arg(m_config.localFile);
                toOwner([this, text] {
                    emit message(text, warningColour());
                    emit line(text, zt_test_result::Severity::Info);
                });
            }
            w->retry->start(200);
            return;
        }
        if (busy) {
            int lost = 0;
            for (const QList<zt_result_row> &batch : qAsConst(w->pending))
                lost += batch.size();
            w->pending.clear();
            error = tr("ERROR: Cannot write the results file %1: another program "
                       "keeps it locked; %2 results not stored")
                        .arg(m_config.localFile)
                        .arg(lost);
        } else {
            w->pending.removeFirst();
        }
        toOwner([this, error, port] { emit failed(error, port); });
    }
    if (w->drainWanted) {
        w->drainWanted = false;
        toOwner([this] { emit drained(); });
    }
}

// In the writer thread: one batch of the backlog, then the event loop, so that rows posted
// meanwhile are not held up behind thousands of old ones.
void zt_results_store::sendKeptPass()
{
    Writer *w = m_writer;
    w->sendingKept = false;
    if (!w->engine || m_shared->hold || (!w->pending.isEmpty() && w->retry->isActive()))
        return;
    zt_results_store *engine = w->engine.get();
    const bool waiting = engine->m_offline && engine->m_sinceFailure.isValid()
                         && engine->m_sinceFailure.elapsed() < engine->m_retryMs;
    if (waiting || !engine->m_config.bServer || !engine->serverReady())
        return;
    QString reason;
    bool more = false;
    if (!engine->sendKeptRows(&reason, &more))
        return;
    engine->m_offline = false;
    if (more) {
        w->sendingKept = true;
        QTimer::singleShot(0, w->context, [this] { sendKeptPass(); });
    }
}

void zt_results_store::post(const QList<zt_result_row> &rows)
{
    if (rows.isEmpty())
        return;
    startWriter();
    QMetaObject::invokeMethod(
        m_writer->context,
        [this, rows] {
            m_writer->pending << rows;
            // Behind the posts already queued, so that they join the same commit.
            if (m_writer->flushQueued || m_writer->retry->isActive())
                return;
            m_writer->flushQueued = true;
            QMetaObject::invokeMethod(
                m_writer->context,
                [this] {
                    m_writer->flushQueued = false;
                    if (!m_writer->retry->isActive())
                        flushPending();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void zt_results_store::sendKeptLater()
{
    if (!m_config.bServer)
        return;
    startWriter();
    QMetaObject::invokeMethod(
        m_writer->context,
        [this] {
            if (m_writer->engine)
                m_writer->engine->m_rejectedSaid = false;
            if (!m_writer->sendingKept)
                sendKeptPass();
        },
        Qt::QueuedConnection);
}

void zt_results_store::drain()
{
    startWriter();
    QMetaObject::invokeMethod(
        m_writer->context,
        [this] {
            if (!m_writer->drainWanted)
                m_writer->drainClock.start();
            m_writer->drainWanted = true;
            flushPending();
        },
        Qt::QueuedConnection);
}

bool zt_results_store::select(
    bool bServer,
    const QString &qsTable,
    const Filter &filter,
    const std::function<bool(const zt_result_row &, const QSqlQuery &)> &each,
    QString *qsError)
{
    QStringList conditions;
    QList<QVariant> values;
    if (!filter.unit.isEmpty()) {
        conditions << QStringLiteral("unit = ?");
        values << filter.unit;
    }
    if (filter.since.isValid()) {
        conditions << QStringLiteral("recorded_at >= ?");
        values << filter.since.toUTC().toString(Qt::ISODateWithMs);
    }
    if (!filter.verdict.isEmpty()) {
        conditions << QStringLiteral("verdict = ?");
        values << filter.verdict;
    }
    const bool kept = qsTable == QLatin1String(kKeptTable);
    QString sql = QStringLiteral("SELECT %1%2 FROM %3")
                      .arg(columnList(), kept ? QStringLiteral(", rejected") : QString(), qsTable);
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    sql += kept ? QStringLiteral(" ORDER BY seq") : QStringLiteral(" ORDER BY recorded_at, seq");
    QSqlQuery query(bServer ? server() : local());
    // Row by row as they come: a listing of millions of rows must not sit in memory.
    query.setForwardOnly(true);
    bool ok = query.prepare(sql);
    for (const QVariant &value : qAsConst(values))
        query.addBindValue(value);
    ok = ok && query.exec();
    if (!ok) {
        *qsError
            = QStringLiteral("ERROR: Cannot read the results: %1").arg(sqlError(query.lastError()));
        if (bServer)
            serverFailed(sqlError(query.lastError()), isTimeout(query.lastError()));
        return false;
    }
    const int count = zt_result_rows::columns().size();
    QList<QVariant> row;
    while (query.next()) {
        row.clear();
        for (int c = 0; c < count; ++c)
            row << query.value(c);
        if (!each(zt_result_rows::fromValues(row), query))
            break;
    }
    if (query.lastError().isValid()) {
        *qsError
            = QStringLiteral("ERROR: Cannot read the results: %1").arg(sqlError(query.lastError()));
        return false;
    }
    return true;
}

bool zt_results_store::query(const Filter &filter,
                             const std::function<bool(const zt_result_row &)> &each,
                             QString *qsError)
{
    const bool bServer = m_config.bServer;
    if (bServer && !serverReady()) {
        *qsError = QStringLiteral("ERROR: The results server %1 cannot be reached; %2 results "
                                  "are kept in %3")
                       .arg(m_config.serverName())
                       .arg(keptCount())
                       .arg(m_config.localFile);
        return false;
    }
    if (!bServer && !local().isOpen())
        return true; // no file yet: nothing recorded
    if (bServer) {
        // A long listing may take its time; a lock still ends it after a second.
        QSqlQuery(server()).exec(QStringLiteral("SET statement_timeout = 0"));
    }
    return select(
        bServer, QLatin1String(kLocalTable), filter,
        [&each](const zt_result_row &row, const QSqlQuery &) { return each(row); }, qsError);
}

bool zt_results_store::query(const Filter &filter, QList<zt_result_row> *rows, QString *qsError)
{
    return query(
        filter,
        [rows](const zt_result_row &row) {
            rows->append(row);
            return true;
        },
        qsError);
}

bool zt_results_store::queryKept(const Filter &filter,
                                 const std::function<bool(const zt_result_row &)> &each,
                                 QString *qsError)
{
    if (!local().isOpen() || !local().tables().contains(QLatin1String(kKeptTable)))
        return true;
    const int rejectedColumn = zt_result_rows::columns().size();
    return select(
        false, QLatin1String(kKeptTable), filter,
        [&each, rejectedColumn](const zt_result_row &found, const QSqlQuery &query) {
            zt_result_row row = found;
            row.bKept = true;
            row.rejected = query.value(rejectedColumn).toString();
            return each(row);
        },
        qsError);
}
