#pragma once

#include "zt_verdict.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QtGlobal>

// Packet error rate of a receiver from the packets it counted and the packets that were sent,
// a verdict against a limit, and the per-channel rows every view and report is made from.
namespace zt_per {

// The receiver sensitivity limit for a 37-byte payload.
constexpr double DefaultLimitPercent = 30.8;

using zt_verdict::Verdict;
using zt_verdict::verdictName;

// PER in percent, 1 - received / expected, never below 0; 100 when nothing was expected.
double perPercent(qint64 received, qint64 expected);
// Passes at or below the limit.
Verdict verdict(double perPercent, double limitPercent);

// How a screened channel ended (docs/screening.md); None for a fixed-dwell row.
enum class Decision { None, Pass, Fail, Undecided };
QString decisionName(Decision decision); // "", "pass", "fail", "undecided"

struct ChannelRow
{
    int channel = 0;
    int mhz = 0;
    // Expected packets and the range the timing of the exchanges allows (equal to expected
    // when an external tester states the count).
    qint64 expected = 0;
    qint64 expectedMin = 0;
    qint64 expectedMax = 0;
    qint64 received = 0;
    double perPercent = 0;
    double perMinPercent = 0; // PER against expectedMin
    double perMaxPercent = 0; // PER against expectedMax
    // More packets came than could have been sent: an error row that keeps its figures.
    bool excess = false;
    Verdict verdict = Verdict::Error;
    QString error; // "ERROR: ..." when the channel could not be measured
    int segments = 0;
    qint64 transmitUs = 0; // the reference's measured transmit time, 0 without one
    // Screening: the decision, and bounds on the true PER when it was made. The packets the
    // channel took are its expected count.
    Decision decision = Decision::None;
    double intervalLowPercent = 0;
    double intervalHighPercent = 0;
};

ChannelRow measuredRow(int channel,
                       qint64 expected,
                       qint64 expectedMin,
                       qint64 expectedMax,
                       qint64 received,
                       double limitPercent);
ChannelRow errorRow(int channel, const QString &qsError);
// The error of a count above the most packets that could have been sent.
QString excessError(int channel, qint64 received, qint64 mostSent);

bool allPassed(const QList<ChannelRow> &rows);

// "12.34 %" and, with a range, "12.34 % (12.30 .. 12.40)"; "-" for an error, "more received
// than sent" for an over-count.
QString perText(const ChannelRow &row);
// "screened: pass, PER 0.00 .. 9.52 %" for a screened row, empty for a fixed-dwell one.
QString decisionText(const ChannelRow &row);
// "1500", "1500 ±2", or "1122–1123" when the range is not the same both ways.
QString expectedText(const ChannelRow &row);

// "PER sweep finished: 38 of 40 channels passed", or after a stop
// "PER sweep stopped after 5 of 40 channels; 5 passed".
QString sweepSummary(const QList<ChannelRow> &rows, int channelCount, bool bStopped);

// Header "channel,frequency_mhz,expected,expected_min,expected_max,received,per_percent,
// verdict,error", then one line per row; screened rows add decision,interval_low_percent,
// interval_high_percent.
QString csv(const QList<ChannelRow> &rows);
QString table(const QList<ChannelRow> &rows);
QJsonObject json(const ChannelRow &row);

} // namespace zt_per
