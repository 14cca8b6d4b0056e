#pragma once

#include "zt_plan_result.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

// One recorded result: a step, or one channel of a PER sweep. The store, the CSV and the
// listings of sondry-cli results all carry these.
struct zt_result_row
{
    QString id; // unique, made once, so a row sent twice is stored once
    QString runId;
    QDateTime recordedAt; // UTC
    QString station;
    QString unit;
    QString port;
    QString plan;
    int stepIndex = 0; // 1-based, as the plan's faults count them
    QString step;
    QString kind;
    QString parameters; // the step's JSON, compact
    int channel = -1;   // -1: not a channel row
    qint64 expected = -1;
    qint64 received = -1;
    double perPercent = -1;
    QString verdict;
    QString message;
    QString softwareVersion;
    // Not columns: where a listing found the row.
    bool bKept = false; // still in the local file, waiting for the server
    QString rejected;   // the server's reason for refusing it
};

namespace zt_result_rows {

// The rows a run records, in plan order, each with a new id.
QList<zt_result_row> fromRun(const zt_plan::RunResult &run);
QList<zt_result_row> fromStep(const zt_plan::RunResult &run, const zt_plan::StepResult &step);

// Column names in table order; the CSV header is these joined by commas.
QStringList columns();
QVariant value(const zt_result_row &row, int column); // null for an absent number
zt_result_row fromValues(const QList<QVariant> &values);

QString csv(const QList<zt_result_row> &rows);
// The header line and one row's line of csv(), each ending in a newline, for writing rows as
// they are read.
QString csvHeader();
QString csvLine(const zt_result_row &row);
QByteArray json(const QList<zt_result_row> &rows); // one object per line
QByteArray jsonLine(const zt_result_row &row);

} // namespace zt_result_rows
