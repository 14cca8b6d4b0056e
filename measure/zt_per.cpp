/*
 * Turns packet counts into a packet error rate, judges it against a limit and renders the outcome
 * as text, CSV, a plain table and JSON. A row begins in measuredRow, or in errorRow when a channel
 * gave no usable count, and the output functions only read it. The caller may fill in the segment,
 * transmit time and screening fields afterwards. Nothing is kept between calls, so rows can be
 * formatted in any order.
 */
#include "zt_per.h"

#include "zt_sweep.h"
#include "zt_text.h"

#include <QStringList>

namespace zt_per {

namespace {

using zt_text::csvField;

// QString::number writes a point as the decimal separator whatever the locale, so the result
// cannot split a CSV field. Only the text is rounded: 30.804 shows as 30.80 yet fails a limit of
// 30.8.
QString percent(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

double perPercent(qint64 received, qint64 expected)
{
    // Tested first, as it guards the division and keeps 0 received of 0 expected from passing the
    // next test as a perfect 0 %.
    if (expected <= 0)
        return 100.0;
    // An over-count also gives 0 here, so a caller has to detect it separately, as measuredRow
    // does.
    if (received >= expected)
        return 0.0;
    // With 1038 received of 1500 expected this is 100 * 462 / 1500 = 30.8. A negative count is
    // taken as 0 and gives 100.
    return 100.0 * double(expected - qMax<qint64>(0, received)) / double(expected);
}

Verdict verdict(double perPercent, double limitPercent)
{
    // A NaN rate compares false and therefore fails.
    return perPercent <= limitPercent ? Verdict::Pass : Verdict::Fail;
}

QString decisionName(Decision decision)
{
    switch (decision) {
    case Decision::Pass:
        return QStringLiteral("pass");
    case Decision::Fail:
        return QStringLiteral("fail");
    case Decision::Undecided:
        return QStringLiteral("undecided");
    case Decision::None:
        // None falls out of the switch to the empty string, which csv writes as an empty cell.
        break;
    }
    return QString();
}

ChannelRow measuredRow(int channel,
                       qint64 expected,
                       qint64 expectedMin,
                       qint64 expectedMax,
                       qint64 received,
                       double limitPercent)
{
    ChannelRow row;
    row.channel = channel;
    row.mhz = zt_sweep::bleChannelMhz(channel);
    row.expected = expected;
    // Widening the range to include expected keeps perMinPercent <= perPercent <= perMaxPercent.
    // With 1490 received and 1500 expected in 1498..1502, the three are 0.53, 0.67 and 0.80 %.
    row.expectedMin = qMin(expectedMin, expected);
    row.expectedMax = qMax(expectedMax, expected);
    row.received = received;
    row.perPercent = perPercent(received, expected);
    row.perMinPercent = perPercent(received, row.expectedMin);
    row.perMaxPercent = perPercent(received, row.expectedMax);
    // Measured against the top of the range, not expected: at 1500 ±2, a count of 1502 is still a
    // valid 0 %, while 1503 is an excess.
    row.excess = received > row.expectedMax;
    if (expected <= 0) {
        row.error = QStringLiteral("ERROR: No packets were expected on channel %1").arg(channel);
        row.verdict = Verdict::Error;
    } else if (row.excess) {
        // A receiver that counts what was never sent cannot be trusted with what it missed
        // either: the channel is not measured, and no PER of it may read as good.
        row.error = excessError(channel, received, row.expectedMax);
        row.verdict = Verdict::Error;
        row.perPercent = row.perMinPercent = row.perMaxPercent = 100.0;
    } else {
        row.verdict = verdict(row.perPercent, limitPercent);
    }
    return row;
}

QString excessError(int channel, qint64 received, qint64 mostSent)
{
    return QStringLiteral("ERROR: DUT on channel %1 counted %2 packets, more than the %3 that "
                          "could have been sent")
        .arg(channel)
        .arg(received)
        .arg(mostSent);
}

// The counts stay 0, and expectedText relies on that to tell such a row from a measured one.
ChannelRow errorRow(int channel, const QString &qsError)
{
    ChannelRow row;
    row.channel = channel;
    row.mhz = zt_sweep::bleChannelMhz(channel);
    row.perPercent = row.perMinPercent = row.perMaxPercent = 100.0;
    row.verdict = Verdict::Error;
    row.error = qsError;
    return row;
}

bool allPassed(const QList<ChannelRow> &rows)
{
    for (const ChannelRow &row : rows) {
        if (row.verdict != Verdict::Pass)
            return false;
    }
    // An empty list has no failed row but must not read as a pass.
    return !rows.isEmpty();
}

QString perText(const ChannelRow &row)
{
    // Has to come before the verdict test, because measuredRow also marks an over-count as an
    // Error and it would show as "-".
    if (row.excess)
        return QStringLiteral("more received than sent");
    if (row.verdict == Verdict::Error)
        return QStringLiteral("-");
    QString text = percent(row.perPercent) + QStringLiteral(" %");
    if (row.expectedMin != row.expectedMax)
        text += QStringLiteral(" (%1 .. %2)")
                    .arg(percent(row.perMinPercent), percent(row.perMaxPercent));
    return text;
}

QString decisionText(const ChannelRow &row)
{
    if (row.decision == Decision::None)
        return QString();
    return QStringLiteral("screened: %1, PER %2 .. %3 %")
        .arg(decisionName(row.decision), percent(row.intervalLowPercent),
             percent(row.intervalHighPercent));
}

QString expectedText(const ChannelRow &row)
{
    // An Error row with a nonzero expected count, such as an over-count, still shows its figures.
    if (row.verdict == Verdict::Error && row.expected == 0)
        return QStringLiteral("-");
    if (row.expectedMin == row.expectedMax)
        return QString::number(row.expected);
    // "±" only when it is true both ways; a lopsided range reads as the range itself.
    const qint64 below = row.expected - row.expectedMin;
    // For 1500 in 1498..1502 both sides are 2, giving "1500 ±2". For 1122 in 1122..1123 they are 0
    // and 1, so the range is printed.
    if (below == row.expectedMax - row.expected)
        return QStringLiteral("%1 \u00B1%2").arg(row.expected).arg(below);
    return QStringLiteral("%1\u2013%2").arg(row.expectedMin).arg(row.expectedMax);
}

QString sweepSummary(const QList<ChannelRow> &rows, int channelCount, bool bStopped)
{
    int passed = 0;
    for (const ChannelRow &row : rows)
        passed += row.verdict == Verdict::Pass ? 1 : 0;
    // A stopped sweep says how far it got, so the channels not reached do not read as failed.
    if (bStopped)
        return QStringLiteral("PER sweep stopped after %1 of %2 channels; %3 passed")
            .arg(rows.size())
            .arg(channelCount)
            .arg(passed);
    // The total is channelCount, not the number of rows, so a channel without a row still counts
    // against the result.
    return QStringLiteral("PER sweep finished: %1 of %2 channels passed")
        .arg(passed)
        .arg(channelCount);
}

QString csv(const QList<ChannelRow> &rows)
{
    // Decided over all rows before the header is written, so every line has the same columns. One
    // screened row is enough; fixed-dwell rows beside it get an empty decision and their stored
    // bounds.
    bool screened = false;
    for (const ChannelRow &r : rows)
        screened = screened || r.decision != Decision::None;
    QString out = QStringLiteral("channel,frequency_mhz,expected,expected_min,expected_max,"
                                 "received,per_percent,verdict,error");
    out += screened ? QStringLiteral(",decision,interval_low_percent,interval_high_percent\n")
                    : QStringLiteral("\n");
    for (const ChannelRow &r : rows) {
        // The order must match the header above. The error goes through csvField because its text
        // can hold commas, as the one from excessError does.
        QStringList fields{QString::number(r.channel),
                           QString::number(r.mhz),
                           QString::number(r.expected),
                           QString::number(r.expectedMin),
                           QString::number(r.expectedMax),
                           QString::number(r.received),
                           percent(r.perPercent),
                           verdictName(r.verdict),
                           csvField(r.error)};
        if (screened)
            fields << decisionName(r.decision) << percent(r.intervalLowPercent)
                   << percent(r.intervalHighPercent);
        out += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return out;
}

QString table(const QList<ChannelRow> &rows)
{
    QString out = QStringLiteral("channel   MHz      expected  received  PER\n");
    for (const ChannelRow &r : rows) {
        // Widths are minimums: a PER with a range is longer than 8 characters and pushes the last
        // column right. The error text goes in last, so nothing in it can be taken for a
        // placeholder.
        out += QStringLiteral("%1  %2  %3  %4  %5  %6\n")
                   .arg(r.channel, 7)
                   .arg(r.mhz, 4)
                   .arg(expectedText(r), 12)
                   .arg(r.received, 8)
                   .arg(perText(r), -8)
                   .arg(r.verdict == Verdict::Error ? r.error
                        : r.decision == Decision::Undecided
                            ? verdictName(r.verdict) + QStringLiteral(" (undecided)")
                        : r.decision != Decision::None
                            ? verdictName(r.verdict) + QStringLiteral(" (screened)")
                            : verdictName(r.verdict));
    }
    return out;
}

QJsonObject json(const ChannelRow &row)
{
    // The rates go in unrounded, unlike the two decimals of the text and CSV forms.
    QJsonObject object{{"channel", row.channel},
                       {"frequency_mhz", row.mhz},
                       {"expected", row.expected},
                       {"expected_min", row.expectedMin},
                       {"expected_max", row.expectedMax},
                       {"received", row.received},
                       {"per_percent", row.perPercent},
                       {"per_min_percent", row.perMinPercent},
                       {"per_max_percent", row.perMaxPercent},
                       {"excess", row.excess},
                       {"verdict", verdictName(row.verdict)},
                       {"segments", row.segments}};
    // From here on keys are left out when they do not apply, so a reader must test for their
    // presence rather than for 0 or an empty string.
    if (row.transmitUs > 0)
        object.insert(QStringLiteral("transmit_us"), row.transmitUs);
    if (!row.error.isEmpty())
        object.insert(QStringLiteral("error"), row.error);
    if (row.decision != Decision::None) {
        object.insert(QStringLiteral("decision"), decisionName(row.decision));
        object.insert(QStringLiteral("interval_low_percent"), row.intervalLowPercent);
        object.insert(QStringLiteral("interval_high_percent"), row.intervalHighPercent);
    }
    return object;
}

} // namespace zt_per
