// Screening against the fixed test on the virtual pair: 40 channels, LE 1M, 37-byte payload,
// a good board (1 % loss everywhere) and a marginal one (loss near the limit on a few
// channels). The fixed test takes 1500 packets per channel; screening stops each channel when
// its verdict is certain, at most the same dwell. Both run in one process, one after the other.
// Run by hand: bench_screening [seed]
#include "bench_pair_hosts.h"
#include "zt_le_timing.h"
#include "zt_per_runner.h"
#include "zt_virtual_pair.h"
#include "zt_worker_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// Opens both ends of a simulated pair, then measures each board's loss table twice with one
// runner, first with the fixed setup and then with its screened copy. runSweep turns the runner's
// asynchronous start and finished signal into a blocking call that returns time, rows and error
// together. main matches the two row lists by position, compares verdicts where the true loss lies
// clear of the limit, and sets the elapsed times against each other. The loss table has to be set
// before the sweeps that use it.
constexpr qint64 FixedPackets = 1500;

// When the runner refuses to start, seconds stays 0, rows stays empty and error holds the reason.
struct Sweep
{
    double seconds = 0;
    QList<zt_per::ChannelRow> rows;
    QString error;
};

Sweep runSweep(zt_per_runner &runner, const zt_per_setup &setup)
{
    Sweep sweep;
    QEventLoop loop;
    const QMetaObject::Connection done
        = QObject::connect(&runner, &zt_per_runner::finished, &loop, [&] { loop.exit(0); });
    QElapsedTimer clock;
    clock.start();
    if (!runner.start(setup, &sweep.error))
        return sweep;
    // The loop keeps this thread's events flowing while the sweep runs. finished has to arrive
    // after exec has begun, because an exit on a loop that is not yet running is lost.
    loop.exec();
    sweep.seconds = clock.nsecsElapsed() / 1e9;
    QObject::disconnect(done);
    sweep.rows = runner.rows();
    for (const zt_per::ChannelRow &row : qAsConst(sweep.rows)) {
        // The first failing row supplies the text; later ones do not overwrite it.
        if (row.verdict == zt_per::Verdict::Error && sweep.error.isEmpty())
            sweep.error = row.error;
    }
    return sweep;
}

QString verdictCell(const zt_per::ChannelRow &row)
{
    QString text = zt_per::verdictName(row.verdict);
    if (row.decision == zt_per::Decision::Undecided)
        text += QStringLiteral(" (undecided)");
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // Text that is not a number gives seed 0.
    const quint32 seed = argc > 1 ? QString::fromLocal8Bit(argv[1]).toUInt() : 1;

    // Relative paths used from here on land in a folder that is removed with dir.
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        return 1;
    zt_virtual_pair pair(seed);
    if (!pair.start()) {
        out << "cannot open a pseudo-terminal\n";
        return 1;
    }
    zt_worker_host reference;
    zt_worker_host dut;
    if (!openPairHosts(pair, reference, dut)) {
        out << "cannot open the pair's ports\n";
        return 1;
    }
    // Declared after the hosts, so it is destroyed before the workers it was given.
    zt_per_runner runner;
    runner.setWorkers(dut.worker(), reference.worker());

    zt_per_setup fixed;
    for (int channel = 0; channel < 40; ++channel)
        fixed.channels << channel;
    fixed.phy = 1;
    fixed.dataLength = 37;
    const qint64 intervalUs = zt_le_timing::packetIntervalUs(zt_le_timing::Phy::Le1M, 37);
    // Microseconds rounded up to whole milliseconds, so the dwell is never cut short: 1500001 us
    // gives 1501 ms.
    fixed.dwellMs = int((zt_le_timing::durationForPackets(FixedPackets, intervalUs) + 999) / 1000);
    // Copied once the dwell is set, so both setups differ in screening alone.
    zt_per_setup screened = fixed;
    screened.screening.enabled = true; // defaults: risk 0.1 %, band 5 points, max dwell = dwell
    const double limit = fixed.limitPercent;
    const double band = screened.screening.bandPercent;

    struct Board
    {
        const char *name;
        QVector<double> loss;
    };
    // Losses are fractions indexed by channel, while the limit and band are in percent.
    QVector<double> good(zt_sim_air::ChannelCount, 0.01);
    QVector<double> marginal = good;
    marginal[7] = 0.28;
    marginal[19] = 0.31;
    marginal[26] = 0.34;
    marginal[33] = 0.40;
    const QList<Board> boards{{"good board", good}, {"marginal board", marginal}};

    out << "40 channels, LE 1M, 37 bytes; fixed test " << FixedPackets << " packets ("
        << fixed.dwellMs << " ms) per channel; screening risk " << screened.screening.alphaPercent
        << " %, band " << band << " points, limit " << limit << " %\n";
    double goodRatio = 0;
    bool allAgree = true;
    for (const Board &board : boards) {
        pair.setLoss(board.loss);
        const Sweep fixedSweep = runSweep(runner, fixed);
        const Sweep screenSweep = runSweep(runner, screened);
        if (!fixedSweep.error.isEmpty() || !screenSweep.error.isEmpty()) {
            out << board.name << ": " << fixedSweep.error << screenSweep.error << "\n";
            return 1;
        }
        out << "\n" << board.name << "\n";
        out << "channel  loss %  fixed: received/expected  verdict   screened: packets  "
               "verdict\n";
        int agreeOutside = 0;
        int outside = 0;
        // Rows are paired by index, which relies on both sweeps listing channels in the same
        // order.
        for (int i = 0; i < fixedSweep.rows.size() && i < screenSweep.rows.size(); ++i) {
            const zt_per::ChannelRow &f = fixedSweep.rows.at(i);
            const zt_per::ChannelRow &s = screenSweep.rows.at(i);
            const double lossPercent = board.loss.at(f.channel) * 100;
            // With a limit of 30 and a band of 5, losses of 28, 31 and 34 % are inside and 40 % is
            // outside; exactly 25 or 35 counts as inside.
            const bool outsideBand = lossPercent < limit - band || lossPercent > limit + band;
            outside += outsideBand;
            agreeOutside += outsideBand && f.verdict == s.verdict;
            out << QStringLiteral("%1  %2  %3  %4  %5  %6\n")
                       .arg(f.channel, 7)
                       .arg(lossPercent, 6, 'f', 1)
                       .arg(QStringLiteral("%1/%2").arg(f.received).arg(f.expected), 24)
                       .arg(zt_per::verdictName(f.verdict), -8)
                       .arg(s.expected, 17)
                       .arg(verdictCell(s));
        }
        // 12 s screened against 150 s fixed gives 0.08, printed as 8.0 %.
        const double ratio = screenSweep.seconds / fixedSweep.seconds;
        out << board.name << ": fixed " << QString::number(fixedSweep.seconds, 'f', 2)
            << " s, screened " << QString::number(screenSweep.seconds, 'f', 2) << " s, ratio "
            << QString::number(ratio * 100, 'f', 1) << " %; channels outside the band given the "
            << "fixed verdict: " << agreeOutside << " of " << outside << "\n";
        allAgree = allAgree && agreeOutside == outside;
        if (board.loss == good)
            goodRatio = ratio;
    }
    out << "\ngood board <= 10 % of fixed: measured " << QString::number(goodRatio * 100, 'f', 1)
        << " % (" << (goodRatio <= 0.10 ? "met" : "not met") << "); verdicts outside the band "
        << (allAgree ? "all agree" : "DIFFER") << "\n";
    // A missed target or differing verdicts show in the printed text alone; the exit code stays 0.
    return 0;
}
