#pragma once

#include "zt_plan.h"

#include <QString>
#include <QtGlobal>

// How long a sweep or a plan still needs: each piece of work takes its nominal time (a dwell,
// a wait) plus an overhead per exchange that is measured as the run goes.
namespace zt_progress {

// Used until the first piece of work is done.
constexpr qint64 DefaultOverheadMs = 200;

struct Work
{
    qint64 doneNominalMs = 0; // nominal time of the pieces done
    qint64 doneElapsedMs = 0; // what they really took
    int doneUnits = 0;        // exchanges (channels, steps) among them
    qint64 currentNominalMs = 0;
    qint64 currentElapsedMs = 0; // since the piece under way began
    int currentUnits = 0;
    qint64 restNominalMs = 0; // the pieces not begun
    int restUnits = 0;
};

// The measured overhead per unit, never below 0; the default before anything was done.
qint64 overheadMs(const Work &work);
qint64 timeLeftMs(const Work &work);

// A plan step's nominal time and exchanges: a sweep dwells on each channel, a wait waits.
qint64 stepNominalMs(const zt_plan::Step &step);
int stepUnits(const zt_plan::Step &step);

// "45 s", "3 min 05 s", "1 h 02 min".
QString durationText(qint64 ms);

} // namespace zt_progress
