#include "zt_results_query.h"

#include "zt_report.h"
#include "zt_safefile.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

namespace zt_results_query {

namespace {

QString timeText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// The conditions on single rows; the verdict is a run's, so it is not among them.
QString rowConditions(const Filter &filter, QList<QVariant> *values, bool bWithPlan = true)
{
    QStringList conditions;
    const auto equal = [&](const char *column, const QString &value) {
        if (value.isEmpty())
            return;
        conditions << QStringLiteral("%1 = ?").arg(QLatin1String(column));
        values->append(value);
    };
    equal("unit", filter.unit);
    if (bWithPlan)
        equal("plan", filter.plan);
    equal("station", filter.station);
    if (filter.from.isValid()) {
        conditions << QStringLiteral("recorded_at >= ?");
        values->append(timeText(filter.from));
    }
    if (filter.to.isValid()) {
        conditions << QStringLiteral("recorded_at < ?");
        values->append(timeText(filter.to));
    }
    return conditions.join(QStringLiteral(" AND "));
}

QString where(const QString &qsConditions, const QString &qsMore = QString())
{
    QStringList parts;
    if (!qsConditions.isEmpty())
        parts << qsConditions;
    if (!qsMore.isEmpty())
        parts << qsMore;
    return parts.isEmpty() ? QString()
                           : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

} // namespace

QString runVerdictSql()
{
    // The same rule as a run's report (zt_plan::overall): a step that could not be measured, or
    // was not reached, makes the run an error even beside a failed step.
    return QStringLiteral("CASE WHEN SUM(CASE WHEN verdict IN ('error', 'skipped') THEN 1 ELSE 0 "
                          "END) > 0 THEN 'error' "
                          "WHEN SUM(CASE WHEN verdict = 'fail' THEN 1 ELSE 0 END) > 0 "
                          "THEN 'fail' ELSE 'pass' END");
}

Statement runs(const Filter &filter)
{
    Statement s;
    const QString conditions = rowConditions(filter, &s.values);
    s.sql = QStringLiteral("SELECT run_id, MIN(recorded_at) AS started, MAX(unit) AS unit, "
                           "MAX(plan) AS plan, MAX(station) AS station, MAX(port) AS port, "
                           "%1 AS verdict, COUNT(*) AS row_count, "
                           "SUM(CASE WHEN verdict IN ('fail', 'error') THEN 1 ELSE 0 END) "
                           "AS failed FROM results%2 GROUP BY run_id")
                .arg(runVerdictSql(), where(conditions));
    if (!filter.verdict.isEmpty()) {
        // The server does not see the column's name in HAVING; the expression is repeated.
        s.sql += QStringLiteral(" HAVING %1 = ?").arg(runVerdictSql());
        s.values << filter.verdict;
    }
    s.sql += QStringLiteral(" ORDER BY started DESC, run_id");
    return s;
}

Statement dailyYield(const Filter &filter)
{
    Statement s;
    const QString conditions = rowConditions(filter, &s.values);
    // The day a run started, from the text time, which is UTC in ISO form.
    s.sql = QStringLiteral("SELECT day, COUNT(*) AS runs, "
                           "SUM(CASE WHEN run_verdict = 'pass' THEN 1 ELSE 0 END) AS passed "
                           "FROM (SELECT substr(MIN(recorded_at), 1, 10) AS day, %1 AS run_verdict "
                           "FROM results%2 GROUP BY run_id) AS per_run "
                           "GROUP BY day ORDER BY day")
                .arg(runVerdictSql(), where(conditions));
    return s;
}

Statement failingSteps(const Filter &filter, int iLimit)
{
    Statement s;
    const QString conditions = rowConditions(filter, &s.values);
    s.sql = QStringLiteral("SELECT plan, step, COUNT(DISTINCT run_id) AS runs FROM results%1 "
                           "GROUP BY plan, step ORDER BY runs DESC, plan, step LIMIT ?")
                .arg(where(conditions, QStringLiteral("verdict IN ('fail', 'error')")));
    s.values << iLimit;
    return s;
}

Statement failingChannels(const Filter &filter)
{
    Statement s;
    const QString conditions = rowConditions(filter, &s.values);
    s.sql = QStringLiteral("SELECT channel, COUNT(*) AS row_count FROM results%1 "
                           "GROUP BY channel ORDER BY row_count DESC, channel")
                .arg(where(conditions, QStringLiteral("channel IS NOT NULL AND verdict = 'fail'")));
    return s;
}

Statement channelMap(const Filter &filter, int iUnits)
{
    Statement s;
    QList<QVariant> inner;
    const QString conditions = rowConditions(filter, &s.values);
    const QString innerConditions = rowConditions(filter, &inner);
    s.sql = QStringLiteral("SELECT unit, channel, AVG(per_percent) AS mean_per, "
                           "MAX(per_percent) AS max_per, COUNT(*) AS row_count, "
                           "MAX(recorded_at) AS last FROM results%1 "
                           "AND unit IN (SELECT unit FROM results%2 GROUP BY unit "
                           "ORDER BY MAX(recorded_at) DESC LIMIT ?) "
                           "GROUP BY unit, channel ORDER BY unit, channel")
                .arg(where(conditions, QStringLiteral("channel IS NOT NULL AND "
                                                      "per_percent IS NOT NULL")),
                     where(innerConditions, QStringLiteral("channel IS NOT NULL")));
    s.values << inner << iUnits;
    return s;
}

Statement distinct(const QString &qsColumn, int iLimit)
{
    // Only our own column names reach the text.
    static const QStringList known{QStringLiteral("unit"), QStringLiteral("plan"),
                                   QStringLiteral("station")};
    const QString column = known.contains(qsColumn) ? qsColumn : known.first();
    Statement s;
    s.sql = QStringLiteral("SELECT DISTINCT %1 FROM results WHERE %1 IS NOT NULL AND %1 <> '' "
                           "ORDER BY %1 LIMIT ?")
                .arg(column);
    s.values << iLimit;
    return s;
}

bool exec(QSqlQuery &query, const Statement &statement)
{
    if (!query.prepare(statement.sql))
        return false;
    for (const QVariant &value : statement.values)
        query.addBindValue(value);
    return query.exec();
}

QString reportFile(const QString &qsFolder,
                   const QString &qsPlan,
                   const QString &qsUnit,
                   const QString &qsPort,
                   const QString &qsRunId)
{
    if (qsRunId.isEmpty())
        return QString();
    // The names carry the start time of the station, not of the run; the run's id is inside.
    zt_plan::RunResult naming;
    naming.plan = qsPlan;
    naming.unit = qsUnit;
    naming.port = qsPort;
    const QString prefix = zt_report::baseName(naming);
    const QDir folder(qsFolder.isEmpty() ? QStringLiteral(".") : qsFolder);
    const QStringList names = folder.entryList({prefix + QStringLiteral("*.html")}, QDir::Files,
                                               QDir::Name | QDir::Reversed);
    const QByteArray id = qsRunId.toUtf8();
    for (const QString &name : names) {
        const QString path = folder.filePath(name);
        if (zt_safefile::kindOf(path) != zt_safefile::Kind::Regular)
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The run's facts come before its steps.
        if (file.read(256 * 1024).contains(id))
            return path;
    }
    return QString();
}

} // namespace zt_results_query
