/*
 * Tests a sequential pass/fail screening of packet loss against fixed counts, refused settings,
 * simulated channels and the interval it reports. The fixed rows take their edge counts from the
 * screening functions themselves, so they follow the default settings. The simulation feeds
 * growing totals to the decision until it settles or the packets run out, then holds the share of
 * wrong verdicts to the configured risk. The expected packet count is a range throughout, so a
 * pass has to hold at its high end and a fail at its low end.
 */
#include "zt_per.h"
#include "zt_screening.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>

using zt_screening::Decision;
// Lets QTest store and fetch a Decision as a column type. The macro has to stay at global scope.
Q_DECLARE_METATYPE(zt_screening::Decision)

class tst_screening : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a test with its table by name: the slot ending in _data runs first, then the
    // test runs once per row.
    void decisionsAtEdges_data();
    void decisionsAtEdges();
    void settingsRefused_data();
    void settingsRefused();
    void seededStreams_data();
    void seededStreams();
    void intervalHoldsTheCounts();
};

namespace {

// One value serves as both risks, so wrong passes and wrong fails are bounded alike.
zt_screening::Settings settings(double riskPercent = 0.1, double bandPercent = 5.0)
{
    zt_screening::Settings s;
    s.enabled = true;
    s.alphaPercent = s.betaPercent = riskPercent;
    s.bandPercent = bandPercent;
    return s;
}

// The rows with written-out counts near the limit fit only a limit between 30.7 % and 31 %.
// Recompute them if the default moves outside that.
constexpr double Limit = zt_per::DefaultLimitPercent;

// Fewest packets, all lost, that fail at the defaults.
qint64 packetsToFailWhenAllLost()
{
    const zt_screening::Settings s = settings();
    qint64 n = 1;
    // The bound at 0.1 % is -ln(0.001), about 6.91. The loop ends because each further lost packet
    // raises the ratio, and it stops at the first count reaching the bound, so one packet fewer is
    // still undecided.
    while (zt_screening::logLikelihoodRatio(s, Limit, n, 0) < -std::log(s.betaPercent / 100))
        ++n;
    return n;
}

} // namespace

void tst_screening::decisionsAtEdges_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("expectedMin");
    QTest::addColumn<qint64>("expectedMax");
    QTest::addColumn<Decision>("decision");

    const qint64 pass = zt_screening::packetsToPass(settings(), Limit);
    const qint64 fail = packetsToFailWhenAllLost();
    // The qint64 casts are needed: QTest requires each streamed value to have exactly its column's
    // type, and a plain 0 is an int.
    QTest::newRow("nothing expected") << qint64(0) << qint64(0) << qint64(0) << Decision::Continue;
    QTest::newRow("more received than the range")
        << qint64(101) << qint64(90) << qint64(100) << Decision::Continue;
    QTest::newRow("range upside down")
        << qint64(50) << qint64(60) << qint64(55) << Decision::Continue;
    QTest::newRow("clean channel at the pass count") << pass << pass << pass << Decision::Pass;
    QTest::newRow("clean channel one short")
        << pass - 1 << pass - 1 << pass - 1 << Decision::Continue;
    // Passes against the lowest count of the range, not against its highest.
    QTest::newRow("pass only at the range's low end")
        << pass << pass << pass + 2 << Decision::Continue;
    QTest::newRow("all lost at the fail count") << qint64(0) << fail << fail << Decision::Fail;
    QTest::newRow("all lost one short") << qint64(0) << fail - 1 << fail - 1 << Decision::Continue;
    // At the high end enough packets are lost to fail, but the low end is one short, and a fail
    // has to hold there too.
    QTest::newRow("fail only at the range's high end")
        << qint64(0) << fail - 1 << fail + 5 << Decision::Continue;
    QTest::newRow("far below the limit, long run")
        << qint64(1485) << qint64(1498) << qint64(1502) << Decision::Pass;
    QTest::newRow("far above the limit, long run")
        << qint64(300) << qint64(1498) << qint64(1502) << Decision::Fail;
    // The range gives 30.7 % loss at 1498 and 30.9 % at 1502, so even a long run stays open this
    // close to the limit.
    QTest::newRow("at the limit, long run")
        << qint64(1038) << qint64(1498) << qint64(1502) << Decision::Continue;
    // 30.7 % lost of 40000: the ratio alone would fail it, the count is within the limit.
    QTest::newRow("ratio fails, PER within the limit")
        << qint64(27720) << qint64(40000) << qint64(40000) << Decision::Continue;
    // 12400 of 40000 lost is 31 %. Unlike the row before, the measured loss is itself over the
    // limit, so the fail stands.
    QTest::newRow("just above the limit, very long run")
        << qint64(27600) << qint64(40000) << qint64(40000) << Decision::Fail;
}

void tst_screening::decisionsAtEdges()
{
    QFETCH(qint64, received);
    QFETCH(qint64, expectedMin);
    QFETCH(qint64, expectedMax);
    QFETCH(Decision, decision);
    QCOMPARE(zt_screening::decide(settings(), Limit, received, expectedMin, expectedMax), decision);
    // Matched by the row's text, so renaming the row without this string would silently drop the
    // check.
    if (QByteArray(QTest::currentDataTag()) == "ratio fails, PER within the limit") {
        // The row is only worth its name while the ratio is past the fail bound.
        QVERIFY(zt_screening::logLikelihoodRatio(settings(), Limit, expectedMin, received)
                >= -std::log(settings().betaPercent / 100));
    }
}

void tst_screening::settingsRefused_data()
{
    QTest::addColumn<double>("risk");
    QTest::addColumn<double>("band");
    QTest::addColumn<double>("limit");
    QTest::addColumn<bool>("refused");

    QTest::newRow("defaults") << 0.1 << 5.0 << Limit << false;
    QTest::newRow("risk 0") << 0.0 << 5.0 << Limit << true;
    QTest::newRow("risk 50") << 50.0 << 5.0 << Limit << true;
    // NaN compares false with everything, so a range check written as "too low or too high" would
    // let it through.
    QTest::newRow("risk NaN") << qQNaN() << 5.0 << Limit << true;
    QTest::newRow("band 0") << 0.1 << 0.0 << Limit << true;
    QTest::newRow("band reaches 0 %") << 0.1 << 5.0 << 5.0 << true;
    QTest::newRow("band reaches 100 %") << 0.1 << 5.0 << 95.0 << true;
    QTest::newRow("narrow band near 0 %") << 0.1 << 0.5 << 1.0 << false;
}

void tst_screening::settingsRefused()
{
    QFETCH(double, risk);
    QFETCH(double, band);
    QFETCH(double, limit);
    QFETCH(bool, refused);
    const QString error = zt_screening::check(settings(risk, band), limit);
    QCOMPARE(!error.isEmpty(), refused);
    if (refused) {
        // Losing all of 100000 packets would be a plain fail under accepted settings, so Continue
        // here can only come from the refusal.
        QVERIFY(error.startsWith(QLatin1String("ERROR: ")));
        // A refused setup never decides.
        QCOMPARE(zt_screening::decide(settings(risk, band), limit, 0, 100000, 100000),
                 Decision::Continue);
        QCOMPARE(zt_screening::packetsToPass(settings(risk, band), limit), qint64(0));
    }
}

void tst_screening::seededStreams_data()
{
    QTest::addColumn<double>("risk");
    QTest::addColumn<double>("truePer");
    QTest::addColumn<quint32>("seed");

    // The risk is part of the row name to keep the tags distinct between the two passes.
    for (const double risk : {0.1, 5.0}) {
        const QByteArray r = QByteArray::number(risk);
        QTest::newRow("risk " + r + ", PER at limit - band") << risk << Limit - 5 << 11u;
        QTest::newRow("risk " + r + ", PER at the limit") << risk << Limit << 12u;
        QTest::newRow("risk " + r + ", PER at limit + band") << risk << Limit + 5 << 13u;
        QTest::newRow("risk " + r + ", PER 1 %") << risk << 1.0 << 14u;
        QTest::newRow("risk " + r + ", PER 80 %") << risk << 80.0 << 15u;
    }
}

// Channels as the runner measures them: slices doubling from 48 packets, each with a count
// range of +-2 around the packets sent, up to 1500 packets; then undecided.
void tst_screening::seededStreams()
{
    QFETCH(double, risk);
    QFETCH(double, truePer);
    QFETCH(quint32, seed);
    const zt_screening::Settings s = settings(risk);
    // One generator runs through all trials of a row, so a fixed seed repeats the same outcome on
    // every run.
    QRandomGenerator random(seed);
    const int trials = 4000;
    const qint64 maxPackets = 1500;
    int passed = 0;
    int failed = 0;
    int undecided = 0;
    for (int trial = 0; trial < trials; ++trial) {
        qint64 sent = 0;
        qint64 received = 0;
        qint64 expectedMin = 0;
        qint64 expectedMax = 0;
        Decision decision = Decision::Continue;
        for (qint64 slice = 48; decision == Decision::Continue && sent < maxPackets; slice *= 2) {
            // The last slice is cut to what is left: 48, 96, 192, 384 and 768 make 1488, then 12
            // packets reach 1500.
            const qint64 packets = qMin(slice, maxPackets - sent);
            // The draw lies in 0 to just under 100, so a packet is lost with a probability of
            // truePer percent.
            for (qint64 i = 0; i < packets; ++i)
                received += random.generateDouble() * 100 >= truePer ? 1 : 0;
            sent += packets;
            // The uncertainty adds up by slice: after six slices the range is 1488 to 1512 for
            // 1500 packets sent.
            expectedMin += packets - 2;
            expectedMax += packets + 2;
            decision = zt_screening::decide(s, Limit, received, expectedMin, expectedMax);
        }
        // Never a verdict against the counts it was drawn from.
        if (decision == Decision::Pass)
            QVERIFY2(zt_per::perPercent(received, expectedMax) <= Limit,
                     qPrintable(QStringLiteral("pass at %1 of %2").arg(received).arg(expectedMax)));
        if (decision == Decision::Fail)
            QVERIFY2(zt_per::perPercent(received, expectedMin) > Limit,
                     qPrintable(QStringLiteral("fail at %1 of %2").arg(received).arg(expectedMin)));
        passed += decision == Decision::Pass;
        failed += decision == Decision::Fail;
        undecided += decision == Decision::Continue;
    }
    // The run's own sampling error: three standard deviations of a binomial count at the risk.
    const double p = risk / 100;
    // With 4000 trials this allows 10 wrong verdicts at a risk of 0.1 % (4 + 6.0 + 1) and 242 at 5
    // % (200 + 41.4 + 1).
    const double allowed = trials * p + 3 * std::sqrt(trials * p * (1 - p)) + 1;
    const QString counts = QStringLiteral("passed %1, failed %2, undecided %3 of %4")
                               .arg(passed)
                               .arg(failed)
                               .arg(undecided)
                               .arg(trials);
    // The risk is promised only outside the band. For the row at the limit neither this check nor
    // the next applies, as either verdict is acceptable there.
    if (truePer <= Limit - s.bandPercent)
        QVERIFY2(failed <= allowed, qPrintable(counts));
    if (truePer >= Limit + s.bandPercent)
        QVERIFY2(passed <= allowed, qPrintable(counts));
    // Far from the limit every channel is decided, and rightly.
    if (truePer < 5)
        QVERIFY2(passed == trials, qPrintable(counts));
    if (truePer > 70)
        QVERIFY2(failed == trials, qPrintable(counts));
    qDebug("%s", qPrintable(counts));
}

void tst_screening::intervalHoldsTheCounts()
{
    const zt_screening::Settings s = settings();
    for (const qint64 received : {0, 10, 700, 1000, 1498}) {
        const zt_screening::Interval i = zt_screening::interval(s, received, 1498, 1502);
        QVERIFY(i.lowPercent >= 0 && i.highPercent <= 100);
        // The smaller expected count gives the lower loss and the larger one the higher, so these
        // two checks make the interval span the whole range: for 700 received, 53.3 % to 53.4 %.
        // With 1498 received the low end has to be exactly 0.
        QVERIFY(i.lowPercent <= zt_per::perPercent(received, 1498));
        QVERIFY(i.highPercent >= zt_per::perPercent(received, 1502));
    }
    // With nothing expected there is no evidence, so the interval has to be the full 0 to 100 %
    // rather than a division by zero.
    const zt_screening::Interval none = zt_screening::interval(s, 0, 0, 0);
    QCOMPARE(none.lowPercent, 0.0);
    QCOMPARE(none.highPercent, 100.0);
}

// Runs the tests without a GUI. The moc include after it is needed because the Q_OBJECT class is
// defined in a source file.
QTEST_GUILESS_MAIN(tst_screening)
#include "tst_screening.moc"
