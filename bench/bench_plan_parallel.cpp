// One plan on 1, 8 and 32 virtual devices at once: the wall time of each run against the run on
// one device, and the step gap, from each port's capture: the time from a step's reply to the
// next step's frame, and how far a wait step overshoots its time. The station runs a worker
// thread per port, so more devices should cost little more than one.
// Run by hand: bench_plan_parallel [rounds] [--no-store] [--plan file] [--devices 1,8,32]
// (--no-store leaves the results database out, to see its share; the plan defaults to the
// production example.)
#include "bench_sim_thread.h"
#include "zt_btsnoop.h"
#include "zt_plan.h"
#include "zt_plan_station.h"
#include "zt_results_store.h"
#include "zt_virtual_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

struct Gaps
{
    std::vector<double> stepMs;       // reply to next frame, no wait between
    std::vector<double> waitOverMs;   // a wait step's time beyond its wait
    std::vector<double> firstFrameMs; // from the start to a port's first frame
    std::vector<double> tailMs;       // from the last reply of all to the end of the run
};

qint64 unixUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// The plan's wait steps in order; the capture's long gaps are theirs, one each.
QList<int> waitsOf(const zt_plan::Plan &plan)
{
    QList<int> waits;
    for (const zt_plan::Step &step : plan.steps) {
        if (step.kind == zt_plan::StepKind::Wait)
            waits << step.waitMs;
    }
    return waits;
}

// The capture's gaps; *lastUs the time of its last record.
bool readGaps(
    const QString &qsCapture, const QList<int> &waits, qint64 startUs, Gaps *gaps, qint64 *lastUs)
{
    QFile file(qsCapture);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QList<zt_btsnoop::Record> records;
    QString error;
    if (!zt_btsnoop::parse(file.readAll(), &records, &error))
        return false;
    const int shortest = waits.isEmpty() ? 0 : *std::min_element(waits.begin(), waits.end());
    int wait = 0;
    if (records.isEmpty())
        return false;
    gaps->firstFrameMs.push_back(
        (zt_btsnoop::unixUsFromTimestamp(records.first().timestamp) - startUs) / 1000.0);
    *lastUs = qMax(*lastUs, zt_btsnoop::unixUsFromTimestamp(records.last().timestamp));
    for (int i = 1; i < records.size(); ++i) {
        const bool sent = !(records.at(i).flags & zt_btsnoop::ReceivedFlag);
        const bool afterReply = records.at(i - 1).flags & zt_btsnoop::ReceivedFlag;
        if (!sent || !afterReply)
            continue;
        const double ms = double(records.at(i).timestamp - records.at(i - 1).timestamp) / 1000.0;
        if (shortest > 0 && wait < waits.size() && ms >= shortest * 0.9)
            gaps->waitOverMs.push_back(ms - waits.at(wait++));
        else
            gaps->stepMs.push_back(ms);
    }
    return true;
}

// Wall time of one run of the plan on the ports, in ns; -1 when the run could not be made.
// A step that fails (a count outside its range, when the steps around a wait take too long)
// is counted in *failedRuns and said in *qsProblem.
qint64 runOnce(const zt_plan::Plan &plan,
               const QStringList &ports,
               zt_results_store *store,
               Gaps *gaps,
               int *failedRuns,
               QString *qsProblem)
{
    zt_plan_station station(store);
    zt_plan_station::Options options;
    options.units = QStringList{QStringLiteral("BENCH")};
    options.reportFolder = QStringLiteral("reports");
    QEventLoop loop;
    QObject::connect(&station, &zt_plan_station::finished, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    const qint64 startUs = unixUs();
    if (!station.start(plan, ports, options, qsProblem))
        return -1;
    loop.exec();
    const qint64 elapsed = timer.nsecsElapsed();
    const qint64 endUs = unixUs();
    qint64 lastUs = 0;
    const QList<int> waits = waitsOf(plan);
    for (const zt_plan::RunResult &run : station.results()) {
        if (run.verdict != zt_plan::Verdict::Pass) {
            ++*failedRuns;
            for (const zt_plan::StepResult &step : run.steps) {
                if (step.verdict != zt_plan::Verdict::Pass)
                    *qsProblem
                        = QStringLiteral("%1 step %2: %3").arg(run.port, step.name, step.message);
            }
        }
        readGaps(run.captureFile, waits, startUs, gaps, &lastUs);
    }
    gaps->tailMs.push_back((endUs - lastUs) / 1000.0);
    return station.exitCode() <= 1 ? elapsed : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int rounds = 5;
    QString planFile = QStringLiteral(SONDRY_SOURCE_DIR "/docs/examples/production-ble.json");
    QList<int> counts{1, 8, 32};
    bool useStore = true;
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--no-store")) {
            useStore = false;
        } else if (args.at(i) == QLatin1String("--plan") && i + 1 < args.size()) {
            planFile = args.at(++i);
        } else if (args.at(i) == QLatin1String("--devices") && i + 1 < args.size()) {
            counts.clear();
            for (const QString &n : args.at(++i).split(QLatin1Char(',')))
                counts << qMax(1, n.toInt());
        } else {
            rounds = qMax(1, args.at(i).toInt());
        }
    }
    QTextStream out(stdout);

    QFile source(planFile);
    if (!source.open(QIODevice::ReadOnly)) {
        out << "cannot read " << planFile << "\n";
        return 1;
    }
    const zt_plan::LoadResult loaded = zt_plan::parse(source.readAll());
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) {
        out << "no temporary folder\n";
        return 1;
    }
    const int most = *std::max_element(counts.begin(), counts.end());
    bench_sim_thread sim;
    QStringList ports;
    for (int i = 0; i < most; ++i) {
        zt_virtual_controller *controller = sim.make<zt_virtual_controller>();
        bool started = false;
        // The receiver counts for the time between its start and its end at the rate the
        // example is written for, 1600 a second (the default): the 1000 ms wait gives 1600, and
        // a run fails only when the steps around it cost more than 125 ms.
        sim.run([&] { started = controller->start(); });
        if (!started) {
            out << "cannot start a virtual controller\n";
            return 1;
        }
        ports << controller->portPath();
    }
    zt_results_store store(zt_results_store::Config{});
    QString error;
    if (!loaded.ok || !store.open(&error)) {
        out << "cannot prepare: " << loaded.errors.join(QLatin1Char(' ')) << error << "\n";
        return 1;
    }

    // Rounds alternate between the device counts, so a change in the machine's load falls on
    // all of them alike.
    std::vector<std::vector<double>> wall(counts.size());
    std::vector<Gaps> gaps(counts.size());
    std::vector<int> failed(counts.size(), 0);
    for (int round = 0; round < rounds; ++round) {
        for (int c = 0; c < counts.size(); ++c) {
            QString problem;
            const qint64 ns = runOnce(loaded.plan, ports.mid(0, counts.at(c)),
                                      useStore ? &store : nullptr, &gaps[c], &failed[c], &problem);
            if (ns < 0) {
                out << "a run on " << counts.at(c) << " devices failed: " << problem << "\n";
                return 1;
            }
            if (!problem.isEmpty())
                out << "on " << counts.at(c) << " devices: " << problem << "\n";
            wall[c].push_back(ns / 1e6);
        }
    }
    out << QStringLiteral("plan \"%1\", %2 steps, median of %3 rounds, %4\n")
               .arg(loaded.plan.name)
               .arg(loaded.plan.steps.size())
               .arg(rounds)
               .arg(useStore ? QStringLiteral("every step recorded in SQLite")
                             : QStringLiteral("no results database"));
    const double oneMs = percentile(wall[0], 0.5);
    for (int c = 0; c < counts.size(); ++c) {
        const double ms = percentile(wall[c], 0.5);
        out << QStringLiteral("%1 device(s): %2 ms, %3x the first; step gap median %4 ms, p90 "
                              "%5 ms, max %6 ms; wait steps over their time median %7 ms, max "
                              "%8 ms; %9 of %10 runs failed a step\n"
                              "    first frame of a port %13 ms (median) and of the latest port "
                              "%11 ms after the start; the end "
                              "%12 ms after the last reply\n")
                   .arg(counts.at(c), 2)
                   .arg(ms, 0, 'f', 1)
                   .arg(ms / oneMs, 0, 'f', 3)
                   .arg(percentile(gaps[c].stepMs, 0.5), 0, 'f', 2)
                   .arg(percentile(gaps[c].stepMs, 0.9), 0, 'f', 2)
                   .arg(percentile(gaps[c].stepMs, 1.0), 0, 'f', 2)
                   .arg(percentile(gaps[c].waitOverMs, 0.5), 0, 'f', 2)
                   .arg(percentile(gaps[c].waitOverMs, 1.0), 0, 'f', 2)
                   .arg(failed[c])
                   .arg(counts.at(c) * rounds)
                   .arg(percentile(gaps[c].firstFrameMs, 1.0), 0, 'f', 1)
                   .arg(percentile(gaps[c].tailMs, 0.5), 0, 'f', 1)
                   .arg(percentile(gaps[c].firstFrameMs, 0.5), 0, 'f', 1);
    }
    const double lastMs = percentile(wall.back(), 0.5);
    out << QStringLiteral("%1 devices against %2: %3 (target at most 1.1); step gap median at "
                          "%1 %4 ms (target at most 2)\n")
               .arg(counts.last())
               .arg(counts.first())
               .arg(lastMs / oneMs, 0, 'f', 3)
               .arg(percentile(gaps.back().stepMs, 0.5), 0, 'f', 2);
    return 0;
}
