#include "zt_verdict.h"

namespace zt_verdict {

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

} // namespace zt_verdict
