/*
 * Reduces a run's step results to one verdict and derives the name of the reference capture from
 * the unit's.
 */
#include "zt_plan_result.h"

namespace zt_plan {

Verdict overall(const QList<StepResult> &steps)
{
    // Without this an empty list would come out as Pass.
    if (steps.isEmpty())
        return Verdict::Skipped;
    Verdict worst = Verdict::Pass;
    for (const StepResult &step : steps) {
        if (step.verdict == Verdict::Error || step.verdict == Verdict::Skipped)
            return Verdict::Error;
        if (step.verdict == Verdict::Fail)
            worst = Verdict::Fail;
    }
    return worst;
}

QString referenceCaptureName(const QString &qsCaptureFile)
{
    if (qsCaptureFile.isEmpty())
        return QString();
    const QString suffix = QStringLiteral(".btsnoop");
    // A name without the suffix is kept whole: "run.log" gives "run.log.reference.btsnoop".
    const QString base
        = qsCaptureFile.endsWith(suffix) ? qsCaptureFile.chopped(suffix.size()) : qsCaptureFile;
    return base + QStringLiteral(".reference") + suffix;
}

} // namespace zt_plan
