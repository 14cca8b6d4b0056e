#pragma once

#include "zt_per.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

// What a plan run on one port produced: one result per step, in plan order. The reports, the
// CSV and the results store are all written from these.
namespace zt_plan {

using zt_verdict::Verdict;
using zt_verdict::verdictFromName;
using zt_verdict::verdictName;

struct StepResult
{
    int index = 0; // 0-based position in the plan
    QString name;
    QString kind; // the step's "type"
    QJsonObject parameters;
    QDateTime started;
    QDateTime finished;
    Verdict verdict = Verdict::Skipped;
    qint32 code = 0;   // the worker's result code of the last exchange
    qint64 count = -1; // packets counted at a test end, -1 for none
    QList<zt_per::ChannelRow> per;
    QString message; // why it failed, or a note
};

struct RunResult
{
    QString runId;
    QString plan;
    QString planFile;
    QString unit;
    QString station;
    QString port;
    QString softwareVersion;
    QDateTime started;
    QDateTime finished;
    QList<StepResult> steps;
    Verdict verdict = Verdict::Skipped;
    QString logFile;
    QString captureFile;
    QString dutIdentity;          // what the plan's probe step learned of the unit, else empty
    QString referencePort;        // the golden unit of a PER sweep, empty when none was used
    QString referenceIdentity;    // what the golden unit said of itself when it was opened
    QString referenceCaptureFile; // its frames, beside the unit's capture
    QString failure;       // why the run ended before its last step ("ERROR: ..."), else empty
    bool bStopped = false; // the operator stopped it
};

// The golden unit's capture beside a unit's: "run.btsnoop" gives "run.reference.btsnoop".
QString referenceCaptureName(const QString &qsCaptureFile);

// Pass when every step passed; an error, or a step that never ran, outranks a fail.
Verdict overall(const QList<StepResult> &steps);

} // namespace zt_plan

Q_DECLARE_METATYPE(zt_plan::StepResult)
Q_DECLARE_METATYPE(zt_plan::RunResult)
