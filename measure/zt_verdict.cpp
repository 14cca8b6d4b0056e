#include "zt_verdict.h"

#include <QCoreApplication>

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

const char *caption(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Pass:
        return QT_TRANSLATE_NOOP("zt_verdict", "Pass");
    case Verdict::Fail:
        return QT_TRANSLATE_NOOP("zt_verdict", "Fail");
    case Verdict::Error:
        return QT_TRANSLATE_NOOP("zt_verdict", "Error");
    case Verdict::Skipped:
        break;
    }
    return QT_TRANSLATE_NOOP("zt_verdict", "Skipped");
}

QString text(Verdict verdict)
{
    return QCoreApplication::translate("zt_verdict", caption(verdict));
}

} // namespace zt_verdict
