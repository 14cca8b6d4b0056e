// Resident memory of a worker whose device talks without pause: first while no test runs,
// then across tests with dwells between them (as a sweep waits between its points). The
// figures should stay flat however long it runs. Run by hand: bench_idle_flood [seconds]
#include "ptypair.h"
#include "worker_rig.h"
#include "zt_hci.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>
#include <unistd.h>

namespace {

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

struct Figures
{
    qint64 startKiB = 0;
    qint64 peakKiB = 0;
    qint64 endKiB = 0;
};

// Samples the resident size every 200 ms while the event loop runs for the given time; the
// step runs at each sample.
Figures watch(int seconds, const std::function<void()> &step)
{
    Figures figures;
    figures.startKiB = residentKiB();
    figures.peakKiB = figures.startKiB;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000) {
        QEventLoop loop;
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        loop.exec();
        figures.peakKiB = qMax(figures.peakKiB, residentKiB());
        if (step)
            step();
    }
    figures.endKiB = residentKiB();
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int seconds = argc > 1 ? qMax(1, atoi(argv[1])) : 8;
    QTextStream out(stdout);
    // The worker keeps its repeat settings in a file in the current folder: a fresh one,
    // so a run leaves nothing in the tree it was started from.
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) {
        out << "no temporary folder\n";
        return 1;
    }

    PtyPair pty;
    if (!pty.open()) {
        out << "no pseudo-terminal\n";
        return 1;
    }
    WorkerRig rig;
    if (rig.open(pty.slavePath()) != 0) {
        out << "cannot open " << pty.slavePath() << "\n";
        return 1;
    }

    std::atomic<bool> flooding{true};
    std::atomic<qint64> flooded{0};
    std::thread flood([&] {
        const QByteArray chunk(65536, 'L');
        while (flooding) {
            const ssize_t written
                = ::write(pty.masterFd(), chunk.constData(), size_t(chunk.size()));
            if (written > 0)
                flooded += written;
        }
    });

    const Figures idle = watch(seconds, nullptr);
    out << QStringLiteral("idle:  %1 MiB flooded, resident %2 -> peak %3 -> %4 KiB\n")
               .arg(flooded.load() / 1048576)
               .arg(idle.startKiB)
               .arg(idle.peakKiB)
               .arg(idle.endKiB);
    out.flush();

    // A test every second; the flood answers each with noise, the rest of the time is a dwell.
    const QByteArray frame = zt_hci::bleFrame(zt_hci::BleCommand::RxTest, {});
    rig.worker()->setRepeat(1, 100);
    int tests = 0;
    int ticks = 0;
    const qint64 before = flooded;
    const Figures dwell = watch(seconds, [&] {
        if (++ticks % 5 == 0) {
            rig.runBle(frame, zt_hci::bleExpectedHeader(zt_hci::BleCommand::RxTest));
            ++tests;
        }
    });
    out << QStringLiteral("dwell: %1 tests, %2 MiB flooded, resident %3 -> peak %4 -> %5 KiB\n")
               .arg(tests)
               .arg((flooded.load() - before) / 1048576)
               .arg(dwell.startKiB)
               .arg(dwell.peakKiB)
               .arg(dwell.endKiB);

    flooding = false;
    pty.closeMaster();
    flood.join();
    return 0;
}
