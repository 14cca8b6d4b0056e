/*
 * Maps each verdict to its stored name and its displayed caption through one table. Lookups by
 * verdict go through row(), verdictFromName() searches the same rows, and only text() translates.
 */
#include "zt_verdict.h"

#include <QCoreApplication>

#include <iterator>

namespace zt_verdict {

namespace {

struct Row
{
    Verdict verdict;
    const char *name;
    const char *caption;
};

// The captions are only marked for translation here; text() looks them up at run time under the
// same context, so the two context strings must match.
const Row kRows[] = {
    {Verdict::Pass, "pass", QT_TRANSLATE_NOOP("zt_verdict", "Pass")},
    {Verdict::Fail, "fail", QT_TRANSLATE_NOOP("zt_verdict", "Fail")},
    {Verdict::Error, "error", QT_TRANSLATE_NOOP("zt_verdict", "Error")},
    {Verdict::Skipped, "skipped", QT_TRANSLATE_NOOP("zt_verdict", "Skipped")},
};

const Row &row(Verdict verdict)
{
    for (const Row &entry : kRows) {
        if (entry.verdict == verdict)
            return entry;
    }
    // A value without a row reads as the last one, so Skipped has to stay last.
    return kRows[std::size(kRows) - 1];
}

} // namespace

QString verdictName(Verdict verdict)
{
    return QString::fromLatin1(row(verdict).name);
}

bool verdictFromName(const QString &qsName, Verdict *verdict)
{
    for (const Row &entry : kRows) {
        if (qsName.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) {
            *verdict = entry.verdict;
            return true;
        }
    }
    // *verdict is left untouched when nothing matches.
    return false;
}

const char *caption(Verdict verdict)
{
    return row(verdict).caption;
}

QString text(Verdict verdict)
{
    return QCoreApplication::translate("zt_verdict", caption(verdict));
}

} // namespace zt_verdict
