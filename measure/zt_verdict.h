#pragma once

#include <QString>

// The one verdict of a channel, a step and a run. Its names are what files, reports and the
// results store hold, so they never change.
namespace zt_verdict {

enum class Verdict {
    Pass,
    Fail,    // the device answered, the result is outside what was expected
    Error,   // the exchange failed, the port is gone, or the run was stopped
    Skipped, // not run: an earlier fault ended the port's run (never a PER row's)
};

QString verdictName(Verdict verdict); // "pass", "fail", "error", "skipped"
// Any letter case; false for a text that names no verdict.
bool verdictFromName(const QString &qsName, Verdict *verdict);
// The word a person reads, in the zt_verdict context: "Pass", "Fail", "Error", "Skipped";
// caption() is the source text, text() its translation.
const char *caption(Verdict verdict);
QString text(Verdict verdict);

} // namespace zt_verdict
