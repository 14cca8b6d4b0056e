#include "zt_per_chart_model.h"

#include <QtGlobal>

namespace zt_per_chart_model {

QList<BarSet> barSets()
{
    return {BarSet::Pass, BarSet::Fail, BarSet::Error, BarSet::Excess, BarSet::Undecided};
}

QString colour(BarSet set)
{
    switch (set) {
    case BarSet::Pass:
        return QStringLiteral("#2e7d32");
    case BarSet::Fail:
        return QStringLiteral("#c62828");
    case BarSet::Error:
        break;
    case BarSet::Excess:
        // More counted than sent is an error that must not look like a quiet gap.
        return QStringLiteral("#8e0000");
    case BarSet::Undecided:
        return QStringLiteral("#f9a825");
    }
    return QStringLiteral("#757575");
}

const char *caption(BarSet set)
{
    switch (set) {
    case BarSet::Pass:
        return QT_TRANSLATE_NOOP("zt_per_chart", "Pass");
    case BarSet::Fail:
        return QT_TRANSLATE_NOOP("zt_per_chart", "Fail");
    case BarSet::Error:
        break;
    case BarSet::Excess:
        return QT_TRANSLATE_NOOP("zt_per_chart", "More received than sent");
    case BarSet::Undecided:
        return QT_TRANSLATE_NOOP("zt_per_chart", "Undecided");
    }
    return QT_TRANSLATE_NOOP("zt_per_chart", "Error");
}

BarSet barSet(const zt_per::ChannelRow &row)
{
    if (row.excess)
        return BarSet::Excess;
    if (row.decision == zt_per::Decision::Undecided)
        return BarSet::Undecided;
    switch (row.verdict) {
    case zt_per::Verdict::Pass:
        return BarSet::Pass;
    case zt_per::Verdict::Fail:
        return BarSet::Fail;
    case zt_per::Verdict::Error:
    case zt_per::Verdict::Skipped:
        break;
    }
    return BarSet::Error;
}

QString rowColour(const zt_per::ChannelRow &row)
{
    return colour(barSet(row));
}

QString limitColour()
{
    return QStringLiteral("#ef6c00");
}

QString intervalColour()
{
    return QStringLiteral("#212121");
}

QString gridColour()
{
    return QStringLiteral("#dddddd");
}

QString undecidedOutline()
{
    return QStringLiteral("#e80");
}

Chart describe(const QList<zt_per::ChannelRow> &rows, double limitPercent)
{
    Chart chart;
    chart.limitPercent = limitPercent;
    bool excess = false;
    bool undecided = false;
    bool fullHeight = false;
    double top = limitPercent;
    for (const zt_per::ChannelRow &row : rows) {
        Bar bar;
        bar.channel = row.channel;
        bar.set = barSet(row);
        const bool measured = row.verdict != zt_per::Verdict::Error;
        bar.height = measured ? row.perPercent : 100.0;
        bar.hasInterval = measured && row.expectedMin != row.expectedMax
                          && row.perMinPercent != row.perMaxPercent;
        bar.intervalLow = qMin(row.perMinPercent, row.perMaxPercent);
        bar.intervalHigh = qMax(row.perMinPercent, row.perMaxPercent);
        bar.flagged = row.verdict != zt_per::Verdict::Pass;
        chart.bars << bar;
        excess = excess || bar.set == BarSet::Excess;
        undecided = undecided || bar.set == BarSet::Undecided;
        if (!measured)
            fullHeight = true;
        else
            top = qMax(top, qMax(row.perMaxPercent, qMax(row.perPercent, row.perMinPercent)));
    }
    // Small rates get the height they need to be seen; an error bar stands full height.
    if (!fullHeight) {
        for (const double nice : {5.0, 10.0, 20.0, 25.0, 40.0, 50.0, 60.0, 80.0, 100.0}) {
            if (nice >= top * 1.15) {
                chart.axisTop = nice;
                break;
            }
        }
    }
    for (int i = 0; i <= 4; ++i)
        chart.ticks << chart.axisTop * i / 4;
    chart.legend = {BarSet::Pass, BarSet::Fail, BarSet::Error};
    if (excess)
        chart.legend << BarSet::Excess;
    if (undecided)
        chart.legend << BarSet::Undecided;
    return chart;
}

const char *limitCaption()
{
    return QT_TRANSLATE_NOOP("zt_per_chart", "Limit");
}

const char *limitLabel()
{
    return QT_TRANSLATE_NOOP("zt_per_chart", "Limit %1 %");
}

const char *perAxisTitle()
{
    return QT_TRANSLATE_NOOP("zt_per_chart", "PER (%)");
}

const char *channelAxisTitle()
{
    return QT_TRANSLATE_NOOP("zt_per_chart", "Channel");
}

} // namespace zt_per_chart_model
