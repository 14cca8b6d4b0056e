#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class QSqlQuery;

// Statements that summarise the results table in the database itself (one row per run, per
// day, per step, per channel), so that a view over a line's whole history reads a few hundred
// rows however many the store holds. Every value a user typed travels as a bound value; the
// statements run unchanged on SQLite and PostgreSQL.
namespace zt_results_query {

struct Filter
{
    QString unit;    // empty: any
    QString plan;    // empty: any
    QString station; // empty: any
    QString verdict; // a run's verdict: "pass", "fail", "error", "skipped"; empty: any
    QDateTime from;  // rows recorded at or after; invalid: from the start
    QDateTime to;    // rows recorded before; invalid: up to now
};

struct Statement
{
    QString sql;
    QList<QVariant> values; // in the order of the statement's marks
};

// A run fails when any of its rows failed, else is in error when any row is, else counts as
// skipped when a step was not reached; otherwise it passed.
QString runVerdictSql();

// run_id, started, unit, plan, station, port, verdict, rows, failed (rows that failed or
// erred); newest first.
Statement runs(const Filter &filter);
// day ("yyyy-MM-dd", UTC), runs, passed; oldest first. The verdict is not a filter here.
Statement dailyYield(const Filter &filter);
// plan, step, runs (in which the step failed or erred), the most first; at most iLimit.
Statement failingSteps(const Filter &filter, int iLimit);
// channel, rows (channel rows that failed), the most first.
Statement failingChannels(const Filter &filter);
// unit, channel, mean_per, max_per, rows, last (recorded_at), for the filter's plan (which
// must be set) and the iUnits units tested last.
Statement channelMap(const Filter &filter, int iUnits);
// The distinct values of a column ("unit", "plan" or "station"), sorted; at most iLimit.
Statement distinct(const QString &qsColumn, int iLimit);

// Prepares and runs a statement on the query's connection.
bool exec(QSqlQuery &query, const Statement &statement);

// The HTML report of a run in qsFolder: among the files named for its plan, unit and port,
// the one that names the run. Empty when there is none.
QString reportFile(const QString &qsFolder,
                   const QString &qsPlan,
                   const QString &qsUnit,
                   const QString &qsPort,
                   const QString &qsRunId);

} // namespace zt_results_query
