// One plan on 8 virtual devices at once next to the same plan on one: the station runs a
// worker thread per port, so the parallel run should take at most 1.2 times the single one.
// Run by hand: bench_plan_parallel [devices] [rounds] [--no-store]
// (--no-store leaves the results database out, to see its share.)
#include "zt_plan.h"
#include "zt_plan_station.h"
#include "zt_results_store.h"
#include "zt_virtual_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Exchanges and waits, as a production check has them; every step is recorded and reported.
const QByteArray kPlan = R"({
    "name": "bench", "settings": {"repeat_count": 2, "repeat_interval_ms": 500},
    "steps": [
      {"type": "reset"},
      {"type": "power", "level": 5},
      {"type": "ble_tx", "channel": 19, "length": 37},
      {"type": "wait", "ms": 200},
      {"type": "test_end"},
      {"type": "ble_rx", "channel": 19},
      {"type": "wait", "ms": 200},
      {"type": "test_end", "expect": {"min": 1}},
      {"type": "edr", "mode": "TX", "channel": 39},
      {"type": "reset"}
    ]})";

double medianMs(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2] / 1e6;
}

// Wall time of one run of the plan on the ports, in ns; -1 when a port did not pass.
qint64 runOnce(const zt_plan::Plan &plan, const QStringList &ports, zt_results_store *store)
{
    zt_plan_station station(store);
    zt_plan_station::Options options;
    options.units = QStringList{QStringLiteral("BENCH")};
    options.reportFolder = QStringLiteral("reports");
    QEventLoop loop;
    QObject::connect(&station, &zt_plan_station::finished, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    QString error;
    if (!station.start(plan, ports, options, &error))
        return -1;
    loop.exec();
    const qint64 elapsed = timer.nsecsElapsed();
    return station.exitCode() == 0 ? elapsed : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int devices = argc > 1 ? qMax(2, QString::fromLocal8Bit(argv[1]).toInt()) : 8;
    const int rounds = argc > 2 ? qMax(1, QString::fromLocal8Bit(argv[2]).toInt()) : 5;
    const bool useStore = !app.arguments().contains(QStringLiteral("--no-store"));
    QTextStream out(stdout);

    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) {
        out << "no temporary folder\n";
        return 1;
    }
    std::vector<std::unique_ptr<zt_virtual_controller>> controllers;
    QStringList ports;
    for (int i = 0; i < devices; ++i) {
        controllers.push_back(std::make_unique<zt_virtual_controller>());
        if (!controllers.back()->start()) {
            out << "cannot start a virtual controller\n";
            return 1;
        }
        ports << controllers.back()->portPath();
    }
    const zt_plan::LoadResult loaded = zt_plan::parse(kPlan);
    zt_results_store store(zt_results_store::Config{});
    QString error;
    if (!loaded.ok || !store.open(&error)) {
        out << "cannot prepare: " << loaded.errors.join(QLatin1Char(' ')) << error << "\n";
        return 1;
    }

    std::vector<qint64> single;
    std::vector<qint64> parallel;
    for (int round = 0; round < rounds; ++round) {
        const qint64 one = runOnce(loaded.plan, ports.mid(0, 1), useStore ? &store : nullptr);
        const qint64 all = runOnce(loaded.plan, ports, useStore ? &store : nullptr);
        if (one < 0 || all < 0) {
            out << "a run failed\n";
            return 1;
        }
        single.push_back(one);
        parallel.push_back(all);
    }
    const double oneMs = medianMs(single);
    const double allMs = medianMs(parallel);
    out << QStringLiteral("plan of %1 steps, median of %2 rounds, %3\n")
               .arg(loaded.plan.steps.size())
               .arg(rounds)
               .arg(useStore ? QStringLiteral("every step recorded in SQLite")
                             : QStringLiteral("no results database"));
    out << QStringLiteral("1 device:  %1 ms\n").arg(oneMs, 0, 'f', 1);
    out << QStringLiteral("%1 devices: %2 ms\n").arg(devices).arg(allMs, 0, 'f', 1);
    out << QStringLiteral("ratio: %1 (target at most 1.2)\n").arg(allMs / oneMs, 0, 'f', 3);
    return 0;
}
