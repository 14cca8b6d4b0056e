// What a change of the device tree costs the window's GUI thread: a node coming and going in a
// watched folder, through the real watcher, until the window has applied the new port list;
// and a pseudo-terminal opened and closed, which cannot change the list. The yardstick is one
// scan of the system's ports done in the GUI thread.
// Usage: bench_portchange [rounds]
#include "mainwindow.h"
#include "zt_devicewatcher.h"
#include "zt_port_scanner.h"
#include "zt_program_font.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <pty.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double medianUs(std::vector<qint64> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0.0 : samples[samples.size() / 2] / 1e3;
}

// Waiting in an event loop of its own sleeps until something happens; QTest's waits poll.
bool waitForRefresh(MainWindow *window, int msTimeout)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] { loop.exit(1); });
    QObject::connect(window, &MainWindow::portListRefreshed, &loop, [&] { loop.exit(0); });
    timer.start(msTimeout);
    return loop.exec() == 0;
}

void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    zt_program_font::apply();
    const int rounds = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 50;

    QTemporaryDir work;
    QTemporaryDir nodes;
    QDir::setCurrent(work.path());
    MainWindow window;
    window.show();
    int refreshes = 0;
    QObject::connect(&window, &MainWindow::portListRefreshed, [&] { ++refreshes; });
    ZT_DeviceWatcher *watcher = nullptr;
    if (!QTest::qWaitFor([&] { return window.workerRunning() && refreshes > 0; }, 10000)
        || !(watcher = window.findChild<ZT_DeviceWatcher *>())) {
        std::fprintf(stderr, "the window did not start watching its ports\n");
        return 1;
    }
    watcher->setWatchedDirectories({nodes.path(), QStringLiteral("/dev/pts")});
    idle(200);

    std::vector<qint64> scans;
    int listed = 0;
    for (int round = 0; round < rounds; ++round) {
        const qint64 start = threadCpuNs();
        listed = int(zt_port_scanner::scanNow().size());
        scans.push_back(threadCpuNs() - start);
    }

    // Every change: the watcher hears of it, the scan runs in its thread, the window applies it.
    std::vector<qint64> changes;
    const QString node = nodes.filePath(QStringLiteral("ttyUSB9"));
    for (int round = 0; round < 2 * rounds; ++round) {
        const qint64 start = threadCpuNs();
        if (round % 2 == 0) {
            QFile file(node);
            if (!file.open(QIODevice::WriteOnly))
                return 1;
        } else {
            QFile::remove(node);
        }
        if (!waitForRefresh(&window, 5000)) {
            std::fprintf(stderr, "no refresh after a change\n");
            return 1;
        }
        changes.push_back(threadCpuNs() - start);
    }

    // A pseudo-terminal the list neither holds nor names, opened and closed by another thread:
    // the window hears of it and lets it go. Against the window's thread over the same time
    // with nothing happening.
    const auto spentWhile = [&](bool bPtys) {
        std::atomic<bool> failed{false};
        std::thread opener([&] {
            for (int round = 0; round < rounds; ++round) {
                int controller = -1;
                int terminal = -1;
                if (bPtys && ::openpty(&controller, &terminal, nullptr, nullptr, nullptr) != 0)
                    failed = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (bPtys) {
                    ::close(terminal);
                    ::close(controller);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        const qint64 start = threadCpuNs();
        idle(20 * rounds + 200);
        opener.join();
        return failed ? -1.0 : (threadCpuNs() - start) / 1e3 / rounds;
    };
    const double idleUs = spentWhile(false);
    const int before = refreshes;
    const double ptyUs = spentWhile(true);
    if (ptyUs < 0)
        return 1;

    const double scanUs = medianUs(scans);
    const double changeUs = medianUs(changes);
    std::printf("rounds %d, %d ports listed by the system, medians of GUI-thread CPU time\n",
                rounds, listed);
    std::printf("one scan in the GUI thread      %8.1f us\n", scanUs);
    std::printf("one device change, list applied %8.1f us  (%.2fx one scan)\n", changeUs,
                scanUs > 0 ? changeUs / scanUs : 0.0);
    std::printf("one pseudo-terminal came and went %6.1f us above idle, %d refreshes for %d\n",
                ptyUs - idleUs, refreshes - before, rounds);
    return 0;
}
