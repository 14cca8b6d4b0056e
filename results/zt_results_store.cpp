#include "zt_results_store.h"

#include "zt_credentials.h"
#include "zt_settings.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSysInfo>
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
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("unknown database error") : text;
}

QColor warningColour()
{
    return QColor(Qt::darkYellow);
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

zt_results_store::zt_results_store(const Config &config, QObject *parent)
    : QObject(parent)
    , m_config(config)
{
    const QString tag = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_localName = QStringLiteral("results-local-") + tag;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_localName);
    db.setDatabaseName(m_config.localFile);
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

bool zt_results_store::open(QString *qsError)
{
    QSqlDatabase db = local();
    if (!db.isValid()) {
        *qsError = QStringLiteral("ERROR: The SQLite driver is missing");
        return false;
    }
    if (!db.isOpen() && !db.open()) {
        *qsError = QStringLiteral("ERROR: Cannot open the results file %1: %2")
                       .arg(m_config.localFile, sqlError(db.lastError()));
        return false;
    }
    QSqlQuery query(db);
    // A write-ahead log makes each commit one append and one sync instead of a journal's
    // several, and lets sondry-cli results read while a run writes.
    query.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    for (const char *table : {kLocalTable, kKeptTable}) {
        if (!query.exec(tableSql(QLatin1String(table), false))) {
            *qsError = QStringLiteral("ERROR: Cannot prepare the results file %1: %2")
                           .arg(m_config.localFile, sqlError(query.lastError()));
            return false;
        }
    }
    if (m_config.bServer && !server().isValid()) {
        *qsError = QStringLiteral("ERROR: The PostgreSQL driver is missing; results are kept in %1")
                       .arg(m_config.localFile);
        return false;
    }
    return true;
}

bool zt_results_store::insert(QSqlDatabase db,
                              const QString &qsTable,
                              const QList<zt_result_row> &rows,
                              bool bServer,
                              QString *qsError)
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
    if (!db.transaction()) {
        *qsError = sqlError(db.lastError());
        return false;
    }
    QSqlQuery query(db);
    bool ok = query.prepare(sql.arg(qsTable, columnList(), marks.join(QStringLiteral(", "))));
    for (int r = 0; ok && r < rows.size(); ++r) {
        for (int c = 0; c < count; ++c)
            query.bindValue(c, zt_result_rows::value(rows.at(r), c));
        ok = query.exec();
    }
    if (!ok || !db.commit()) {
        *qsError = sqlError(query.lastError().isValid() ? query.lastError() : db.lastError());
        db.rollback();
        return false;
    }
    return true;
}

bool zt_results_store::serverReady()
{
    QSqlDatabase db = server();
    if (!db.isOpen()) {
        m_serverTableReady = false;
        if (!db.open()) {
            serverFailed(sqlError(db.lastError()));
            return false;
        }
    }
    if (!m_serverTableReady) {
        QSqlQuery query(db);
        // The server's notices (the table is there already) would land on stderr.
        query.exec(QStringLiteral("SET client_min_messages TO WARNING"));
        if (!query.exec(tableSql(QLatin1String(kLocalTable), true))) {
            serverFailed(sqlError(query.lastError()));
            return false;
        }
        m_serverTableReady = true;
    }
    return true;
}

void zt_results_store::serverFailed(const QString &qsReason)
{
    // A broken connection stays "open" on our side; the next try starts a new one.
    server().close();
    m_serverTableReady = false;
    m_sinceFailure.start();
    if (m_offline)
        return;
    m_offline = true;
    emit message(QStringLiteral("WARNING: The results server %1 cannot be reached (%2); results "
                                "are kept in %3 and sent when it answers")
                     .arg(m_config.serverName(), qsReason.simplified(), m_config.localFile),
                 warningColour());
}

bool zt_results_store::sendKeptRows(QString *qsError)
{
    QSqlQuery select(local());
    if (!select.exec(QStringLiteral("SELECT seq, %1 FROM %2 ORDER BY seq")
                         .arg(columnList(), QLatin1String(kKeptTable)))) {
        *qsError = sqlError(select.lastError());
        return false;
    }
    QList<zt_result_row> rows;
    qint64 lastSeq = -1;
    while (select.next()) {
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
    if (!insert(server(), QLatin1String(kLocalTable), rows, true, &reason)) {
        serverFailed(reason);
        return false;
    }
    // Sent first, forgotten after: a row lost between the two is sent again and ignored there.
    QSqlQuery forget(local());
    forget.prepare(QStringLiteral("DELETE FROM %1 WHERE seq <= ?").arg(QLatin1String(kKeptTable)));
    forget.addBindValue(lastSeq);
    if (!forget.exec()) {
        *qsError = sqlError(forget.lastError());
        return false;
    }
    emit message(QStringLiteral("The results server %1 answers again: %2 kept results sent")
                     .arg(m_config.serverName())
                     .arg(rows.size()),
                 QColor(Qt::black));
    return true;
}

bool zt_results_store::record(const QList<zt_result_row> &rows, QString *qsError)
{
    QString reason;
    if (!m_config.bServer) {
        if (insert(local(), QLatin1String(kLocalTable), rows, false, &reason))
            return true;
        *qsError = QStringLiteral("ERROR: Cannot write the results file %1: %2")
                       .arg(m_config.localFile, reason);
        return false;
    }
    const bool waiting
        = m_offline && m_sinceFailure.isValid() && m_sinceFailure.elapsed() < m_retryMs;
    if (!waiting && serverReady() && sendKeptRows(&reason)) {
        if (insert(server(), QLatin1String(kLocalTable), rows, true, &reason)) {
            m_offline = false;
            return true;
        }
        serverFailed(reason);
    }
    if (insert(local(), QLatin1String(kKeptTable), rows, false, &reason))
        return true;
    *qsError
        = QStringLiteral("ERROR: Cannot keep results in %1: %2").arg(m_config.localFile, reason);
    return false;
}

int zt_results_store::sendKept()
{
    QString reason;
    if (m_config.bServer && serverReady() && sendKeptRows(&reason))
        m_offline = false;
    return keptCount();
}

int zt_results_store::keptCount()
{
    QSqlQuery query(local());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(kKeptTable)))
        || !query.next())
        return 0;
    return query.value(0).toInt();
}

bool zt_results_store::query(const Filter &filter, QList<zt_result_row> *rows, QString *qsError)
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
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columnList(), QLatin1String(kLocalTable));
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY recorded_at, seq");
    QSqlQuery query(bServer ? server() : local());
    query.setForwardOnly(true);
    bool ok = query.prepare(sql);
    for (const QVariant &value : qAsConst(values))
        query.addBindValue(value);
    ok = ok && query.exec();
    if (!ok) {
        *qsError
            = QStringLiteral("ERROR: Cannot read the results: %1").arg(sqlError(query.lastError()));
        if (bServer)
            serverFailed(sqlError(query.lastError()));
        return false;
    }
    while (query.next()) {
        QList<QVariant> row;
        for (int c = 0; c < query.record().count(); ++c)
            row << query.value(c);
        rows->append(zt_result_rows::fromValues(row));
    }
    return true;
}
