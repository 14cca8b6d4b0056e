#pragma once

#include "zt_per.h"
#include "zt_plan_result.h"

#include <QList>
#include <QString>

// What a PER chart shows, whoever draws it: the window's chart and its picture, the report's
// SVG and the plan PDF all render this, so they cannot differ in sets, colours, heights, axis,
// limit or legend. Colours are "#rrggbb" names; captions are the window's source texts in the
// zt_per_chart context (the report writes them as they are, the window translates them).
namespace zt_per_chart_model {

// Stacking and legend order.
enum class BarSet { Pass, Fail, Error, Excess, Undecided };

QList<BarSet> barSets();
QString colour(BarSet set);
const char *caption(BarSet set); // "Pass", ..., "More received than sent", "Undecided"
// An over-count first, then a channel screened to its longest dwell, then the verdict.
BarSet barSet(const zt_per::ChannelRow &row);
QString rowColour(const zt_per::ChannelRow &row);

QString limitColour();
QString intervalColour();
QString gridColour();
// The undecided bar's outline in the report, where bars are not stacked sets.
QString undecidedOutline();

struct Bar
{
    int channel = 0;
    BarSet set = BarSet::Error;
    double height = 0;        // an error stands full height: nothing was measured there
    bool hasInterval = false; // the timing allowed a range of counts
    double intervalLow = 0;
    double intervalHigh = 0;
    bool flagged = false; // not a pass: its axis label takes the bar's colour
};

struct Chart
{
    QList<Bar> bars; // in the rows' order; an unmeasured channel has no bar
    double limitPercent = zt_per::DefaultLimitPercent;
    double axisTop = 100;
    QList<double> ticks;  // value-axis ticks, 0 .. axisTop
    QList<BarSet> legend; // the sets the legend lists: over-count and undecided only when seen
};

Chart describe(const QList<zt_per::ChannelRow> &rows, double limitPercent);
// The limit a plan's PER step drew its line at: its "limit_percent", else the default.
double limitOf(const zt_plan::StepResult &step);

const char *limitCaption();     // "Limit"
const char *limitLabel();       // "Limit %1 %"
const char *perAxisTitle();     // "PER (%)"
const char *channelAxisTitle(); // "Channel"

} // namespace zt_per_chart_model
