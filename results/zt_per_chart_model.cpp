/*
 * Reduces per-channel packet error rows to a chart description that holds numbers and set names
 * but draws nothing. describe() sorts the rows into bar sets through barSet(), sizes their bars,
 * then picks one axis, its ticks and a legend for the whole chart. Set colours and captions come
 * from one table, looked up by set, and the captions are untranslated source texts. There is no
 * state beyond that constant table, so calls may come in any order.
 */
#include "zt_per_chart_model.h"

#include "zt_plan_keys.h"

#include <QtGlobal>

namespace zt_per_chart_model {

namespace {

struct SetInfo
{
    BarSet set;
    const char *colour;
    const char *caption;
};

// In stacking and legend order. More counted than sent is an error that must not look like a
// quiet gap: dark red, not grey.
const SetInfo kSets[] = {
    {BarSet::Pass, "#2e7d32", QT_TRANSLATE_NOOP("zt_per_chart", "Pass")},
    {BarSet::Fail, "#c62828", QT_TRANSLATE_NOOP("zt_per_chart", "Fail")},
    {BarSet::Error, "#757575", QT_TRANSLATE_NOOP("zt_per_chart", "Error")},
    {BarSet::Excess, "#8e0000", QT_TRANSLATE_NOOP("zt_per_chart", "More received than sent")},
    {BarSet::Undecided, "#f9a825", QT_TRANSLATE_NOOP("zt_per_chart", "Undecided")},
};

// The fallback indexes the table by enum value, so the entries up to Error must stay in enum
// order: Error has the value 2 and sits at index 2.
const SetInfo &info(BarSet set)
{
    for (const SetInfo &entry : kSets) {
        if (entry.set == set)
            return entry;
    }
    return kSets[int(BarSet::Error)];
}

} // namespace

QList<BarSet> barSets()
{
    QList<BarSet> sets;
    for (const SetInfo &entry : kSets)
        sets << entry.set;
    return sets;
}

QString colour(BarSet set)
{
    return QString::fromLatin1(info(set).colour);
}

const char *caption(BarSet set)
{
    return info(set).caption;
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
    // A skipped row has no set of its own and is shown with the errors.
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
        // Both pairs must differ: a range of expected counts may still give one and the same rate,
        // and a line of no length would show nothing.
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
        // Takes the first step at least 15 % above the highest value, so neither the limit nor a
        // bar touches the top: 30.8 needs 35.42 and gets 40. Above about 87 no step fits (90 needs
        // 103.5) and the default of 100 stays, as it does when an error bar is present.
        for (const double nice : {5.0, 10.0, 20.0, 25.0, 40.0, 50.0, 60.0, 80.0, 100.0}) {
            if (nice >= top * 1.15) {
                chart.axisTop = nice;
                break;
            }
        }
    }
    // Five ticks in quarters of the axis: 40 gives 0, 10, 20, 30 and 40.
    for (int i = 0; i <= 4; ++i)
        chart.ticks << chart.axisTop * i / 4;
    chart.legend = {BarSet::Pass, BarSet::Fail, BarSet::Error};
    if (excess)
        chart.legend << BarSet::Excess;
    if (undecided)
        chart.legend << BarSet::Undecided;
    return chart;
}

double limitOf(const zt_plan::StepResult &step)
{
    return step.parameters.value(zt_plan_keys::key(zt_plan_keys::Parameter::LimitPercent))
        .toDouble(zt_per::DefaultLimitPercent);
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
