/*
 * Estimates the time left from planned times plus a per-exchange overhead. stepNominalMs() and
 * stepUnits() turn a plan step into the two figures a Work sums up, timeLeftMs() prices them, and
 * durationText() words the result.
 */
#include "zt_progress.h"

#include <QCoreApplication>

namespace zt_progress {

qint64 overheadMs(const Work &work)
{
    if (work.doneUnits <= 0)
        return DefaultOverheadMs;
    // Pieces that ran faster than planned would give a negative overhead, so it stops at 0.
    return qMax<qint64>(0, (work.doneElapsedMs - work.doneNominalMs) / work.doneUnits);
}

qint64 timeLeftMs(const Work &work)
{
    const qint64 overhead = overheadMs(work);
    // A piece that overruns counts as 0 left and takes nothing from the rest.
    const qint64 current = qMax<qint64>(0, work.currentNominalMs + work.currentUnits * overhead
                                               - work.currentElapsedMs);
    return current + work.restNominalMs + work.restUnits * overhead;
}

qint64 stepNominalMs(const zt_plan::Step &step)
{
    switch (step.kind) {
    case zt_plan::StepKind::PerSweep:
        return qint64(step.channels.size()) * step.dwellMs;
    case zt_plan::StepKind::Wait:
        return step.waitMs;
    default:
        return 0;
    }
}

int stepUnits(const zt_plan::Step &step)
{
    switch (step.kind) {
    case zt_plan::StepKind::PerSweep:
        return step.channels.size();
    case zt_plan::StepKind::Wait:
        return 0;
    default:
        return 1;
    }
}

QString durationText(qint64 ms)
{
    // Rounds up, so 1 ms still reads "1 s" and 59001 ms becomes 60 s, shown as "1 min 00 s".
    const qint64 seconds = (qMax<qint64>(0, ms) + 999) / 1000;
    if (seconds < 60)
        return QCoreApplication::translate("zt_progress", "%1 s").arg(seconds);
    if (seconds < 3600)
        return QCoreApplication::translate("zt_progress", "%1 min %2 s")
            .arg(seconds / 60)
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QCoreApplication::translate("zt_progress", "%1 h %2 min")
        .arg(seconds / 3600)
        .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'));
}

} // namespace zt_progress
