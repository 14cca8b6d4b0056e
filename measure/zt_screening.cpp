/*
 * Decides after any slice of a measurement whether a channel's loss rate already settles pass or
 * fail. check() guards the settings, because the logarithms used by decide() and packetsToPass()
 * need both band ends strictly between 0 and 100 %. decide() weighs the counts with
 * logLikelihoodRatio() and confirms the outcome against the plain PER, while interval() separately
 * gives Wilson bounds for the true rate. Nothing is kept between calls, so callers pass the total
 * counts each time.
 */
#include "zt_screening.h"

#include "zt_per.h"

#include <cmath>

namespace zt_screening {

namespace {

bool riskValid(double percent)
{
    return percent > 0 && percent < 50; // NaN fails both
}

// One-sided normal quantile: the z with P(Z > z) = risk.
double upperQuantile(double risk)
{
    // Bisection from 0 upwards, which suffices because a risk of at most 0.5 has z >= 0. The tail
    // shrinks as z grows, so too large a tail moves the lower end up. The width of 40 falls below
    // 1e-12 after 46 halvings; a risk of 0.001 ends near 3.09.
    double low = 0;
    double high = 40;
    for (int i = 0; i < 200 && high - low > 1e-12; ++i) {
        const double middle = (low + high) / 2;
        if (0.5 * std::erfc(middle / std::sqrt(2.0)) > risk)
            low = middle;
        else
            high = middle;
    }
    return (low + high) / 2;
}

// Wilson score bound on the loss rate, lower (sign -1) or upper (+1).
double wilson(qint64 lost, qint64 packets, double z, int sign)
{
    // Without packets nothing is known, so the bounds are the full range 0 to 1. With no loss the
    // lower bound is exactly 0.
    if (packets <= 0 || (sign < 0 && lost <= 0))
        return sign < 0 ? 0.0 : 1.0;
    if (sign > 0 && lost >= packets)
        return 1.0;
    const double n = double(packets);
    const double p = qBound(0.0, double(lost) / n, 1.0);
    const double z2 = z * z;
    const double centre = (p + z2 / (2 * n)) / (1 + z2 / n);
    const double half = z / (1 + z2 / n) * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n));
    return qBound(0.0, centre + sign * half, 1.0);
}

} // namespace

QString check(const Settings &settings, double limitPercent)
{
    if (!riskValid(settings.alphaPercent) || !riskValid(settings.betaPercent))
        return QStringLiteral("ERROR: The screening risk must lie between 0 and 50 %");
    // Written as a negated comparison so that NaN is refused too; the next test does the same for
    // the limit.
    if (!(settings.bandPercent > 0))
        return QStringLiteral("ERROR: The screening band must be above 0 percentage points");
    if (!(limitPercent - settings.bandPercent > 0 && limitPercent + settings.bandPercent < 100))
        return QStringLiteral("ERROR: The screening band %1 .. %2 % must lie inside 0 .. 100 %")
            .arg(limitPercent - settings.bandPercent)
            .arg(limitPercent + settings.bandPercent);
    if (settings.maxDwellMs < 0)
        return QStringLiteral("ERROR: The screening maximum dwell must not be negative");
    return QString();
}

double
logLikelihoodRatio(const Settings &settings, double limitPercent, qint64 expected, qint64 received)
{
    const double p0 = (limitPercent - settings.bandPercent) / 100;
    const double p1 = (limitPercent + settings.bandPercent) / 100;
    const double lost = double(qMax<qint64>(0, expected - received));
    const double heard = double(qMax<qint64>(0, qMin(received, expected)));
    // Each lost packet raises the ratio and each received one lowers it. With limit 30 and band 5
    // the rates are 0.25 and 0.35: a loss adds ln(1.4) = 0.336, a received packet adds ln(0.65 /
    // 0.75) = -0.143.
    return lost * std::log(p1 / p0) + heard * std::log((1 - p1) / (1 - p0));
}

Decision decide(const Settings &settings,
                double limitPercent,
                qint64 received,
                qint64 expectedMin,
                qint64 expectedMax)
{
    if (!check(settings, limitPercent).isEmpty() || received < 0 || expectedMax <= 0
        || expectedMin > expectedMax || received > expectedMax)
        return Decision::Continue;
    // Wald's bounds in the form that needs no approximation: under either hypothesis the
    // likelihood ratio (or its inverse) is a martingale of mean 1, so the chance it ever
    // crosses 1/risk is at most the risk, however often it is looked at.
    const double passBound = std::log(settings.alphaPercent / 100);
    // The pass bound is negative and the fail bound positive: a risk of 0.1 % gives -6.91 and
    // 6.91.
    const double failBound = -std::log(settings.betaPercent / 100);
    if (logLikelihoodRatio(settings, limitPercent, expectedMax, received) <= passBound
        && zt_per::perPercent(received, expectedMax) <= limitPercent)
        return Decision::Pass;
    // The ratio changes sign near the limit but not at it: for limit 30 and band 5 at about 29.84
    // % loss. A long run just below 30 % could therefore cross the fail bound, and the PER
    // condition holds that back.
    if (expectedMin > 0 && received <= expectedMin
        && logLikelihoodRatio(settings, limitPercent, expectedMin, received) >= failBound
        && zt_per::perPercent(received, expectedMin) > limitPercent)
        return Decision::Fail;
    return Decision::Continue;
}

qint64 packetsToPass(const Settings &settings, double limitPercent)
{
    if (!check(settings, limitPercent).isEmpty())
        return 0;
    const double p0 = (limitPercent - settings.bandPercent) / 100;
    const double p1 = (limitPercent + settings.bandPercent) / 100;
    const double perPacket = std::log((1 - p1) / (1 - p0));
    // Solves n * perPacket <= ln(alpha) for a run without loss: -6.908 / -0.1431 = 48.3 gives 49
    // packets for limit 30, band 5 and risk 0.1 %. The 1e-9 keeps rounding noise on a whole
    // quotient from adding a packet.
    return qint64(std::ceil(std::log(settings.alphaPercent / 100) / perPacket - 1e-9));
}

Interval interval(const Settings &settings, qint64 received, qint64 expectedMin, qint64 expectedMax)
{
    Interval out;
    const double zLow = upperQuantile(qBound(1e-12, settings.betaPercent / 100, 0.5));
    const double zHigh = upperQuantile(qBound(1e-12, settings.alphaPercent / 100, 0.5));
    // More packets than expectedMin count as no loss there instead of a negative one. With 95
    // received and 90 to 100 expected, the low bound uses 0 lost of 90, the high one 5 lost of
    // 100.
    const qint64 heardLow = qMin(received, expectedMin);
    out.lowPercent = 100 * wilson(expectedMin - heardLow, expectedMin, zLow, -1);
    out.highPercent
        = 100 * wilson(expectedMax - qMin(received, expectedMax), expectedMax, zHigh, 1);
    return out;
}

QString decisionName(Decision decision)
{
    switch (decision) {
    case Decision::Pass:
        return QStringLiteral("pass");
    case Decision::Fail:
        return QStringLiteral("fail");
    case Decision::Continue:
        break;
    }
    return QStringLiteral("continue");
}

} // namespace zt_screening
