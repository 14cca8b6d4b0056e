#pragma once

#include <QString>
#include <QtGlobal>

// The screening decision: a sequential probability ratio test on a channel's loss rate that
// may be looked at after every slice and still keeps its stated risks (docs/screening.md).
namespace zt_screening {

constexpr double DefaultRiskPercent = 0.1;
constexpr double DefaultBandPercent = 5.0;

struct Settings
{
    bool enabled = false;
    // Risk of passing a board whose true PER is at or above limit + band.
    double alphaPercent = DefaultRiskPercent;
    // Risk of failing a board whose true PER is at or below limit - band.
    double betaPercent = DefaultRiskPercent;
    double bandPercent = DefaultBandPercent;
    // After this long an undecided channel takes the fixed test's verdict; 0: the sweep's dwell.
    int maxDwellMs = 0;
};

enum class Decision { Continue, Pass, Fail };

// Empty when the test can run for that limit, else "ERROR: ...": risks in (0, 50) %, a band
// above 0 whose both ends lie strictly inside 0..100 %.
QString check(const Settings &settings, double limitPercent);

// Log of the likelihood ratio (true PER limit + band against limit - band) after expected
// packets of which received arrived.
double
logLikelihoodRatio(const Settings &settings, double limitPercent, qint64 expected, qint64 received);

// Pass only when the test passes for the highest expected count and the PER counted against it
// is within the limit; fail only when it fails for the lowest and the PER against that is
// above the limit; otherwise (also for a count above expectedMax, or settings check() refuses)
// continue.
Decision decide(const Settings &settings,
                double limitPercent,
                qint64 received,
                qint64 expectedMin,
                qint64 expectedMax);

// The fewest packets a channel that loses none needs to pass; 0 when check() refuses.
qint64 packetsToPass(const Settings &settings, double limitPercent);

struct Interval
{
    double lowPercent = 0;
    double highPercent = 100;
};
// Bounds on the true PER at the decision, one-sided Wilson bounds at the stated risks: the low
// one counted against expectedMin (risk beta), the high one against expectedMax (risk alpha).
Interval
interval(const Settings &settings, qint64 received, qint64 expectedMin, qint64 expectedMax);

QString decisionName(Decision decision); // "pass", "fail", "continue"

} // namespace zt_screening
