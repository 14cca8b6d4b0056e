#include "zt_plan_result.h"

namespace zt_plan {

QString verdictName(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Pass:
        return QStringLiteral("pass");
    case Verdict::Fail:
        return QStringLiteral("fail");
    case Verdict::Error:
        return QStringLiteral("error");
    case Verdict::Skipped:
        break;
    }
    return QStringLiteral("skipped");
}

bool verdictFromName(const QString &qsName, Verdict *verdict)
{
    for (const Verdict v : {Verdict::Pass, Verdict::Fail, Verdict::Error, Verdict::Skipped}) {
        if (qsName.compare(verdictName(v), Qt::CaseInsensitive) == 0) {
            *verdict = v;
            return true;
        }
    }
    return false;
}

Verdict overall(const QList<StepResult> &steps)
{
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
    const QString base
        = qsCaptureFile.endsWith(suffix) ? qsCaptureFile.chopped(suffix.size()) : qsCaptureFile;
    return base + QStringLiteral(".reference") + suffix;
}

} // namespace zt_plan
