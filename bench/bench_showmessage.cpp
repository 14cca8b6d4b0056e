// Feeds the window's log the way the worker does — one queued testMessage per line from the
// worker's thread — and reports lines per second at the start and at the end of a long session,
// the memory the session keeps, how fast the GUI thread answers a ping from another thread
// (as a window manager's ping waits for it) and the longest single event it handled.
// Usage: bench_showmessage [lines [in-flight [log rows]]]
// (defaults 1000000, 20000 and the window's own cap; in-flight 1 makes the worker wait for
// every line).
#include "mainwindow.h"
#include "zt_log_view.h"
#include "zt_program_font.h"
#include "zt_settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QSemaphore>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// Lines the worker may have sent ahead of the window by default; enough that it is always
// ahead, bounded so that the queue itself does not fill the memory.
constexpr int DefaultInFlight = 20000;
constexpr int Segment = 100000;
constexpr int PingSpacingUs = 2000;

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

long residentBytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * 4096;
}

// Times every event the GUI thread delivers, so the longest stall is seen whatever caused it.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        // Other threads deliver events too (the worker's whole run is one); only the GUI
        // thread's outermost deliveries are timed.
        if (QThread::currentThread() != thread() || m_depth > 0)
            return QApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer clock;
        clock.start();
        const bool handled = QApplication::notify(receiver, event);
        m_longestNs = std::max(m_longestNs, clock.nsecsElapsed());
        --m_depth;
        return handled;
    }

    qint64 takeLongestNs() { return std::exchange(m_longestNs, 0); }

private:
    int m_depth = 0;
    qint64 m_longestNs = 0;
};

// Writes a byte into a pipe that the GUI thread watches every PingSpacingUs and records how
// long the GUI thread took to read it: a window manager's ping reaches the window the same way,
// over a socket, and waits the same way for the thread to come back to its event loop.
class Pinger : public QThread
{
public:
    Pinger()
    {
        if (::pipe(m_pipe) != 0)
            qFatal("no pipe");
        m_notifier = std::make_unique<QSocketNotifier>(m_pipe[0], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
            char byte = 0;
            if (::read(m_pipe[0], &byte, 1) == 1)
                m_answered.release();
        });
    }
    ~Pinger() override
    {
        m_notifier.reset();
        ::close(m_pipe[0]);
        ::close(m_pipe[1]);
    }

    void run() override
    {
        while (!m_stop.load()) {
            QElapsedTimer clock;
            clock.start();
            const char byte = 1;
            if (::write(m_pipe[1], &byte, 1) != 1)
                return;
            m_answered.acquire();
            m_latencies.push_back(clock.nsecsElapsed());
            QThread::usleep(PingSpacingUs);
        }
    }

    void stop()
    {
        m_stop.store(true);
        // Its last ping waits for this thread.
        while (!wait(1))
            QCoreApplication::processEvents();
    }

    double percentileMs(double p) const
    {
        if (m_latencies.empty())
            return 0;
        std::vector<qint64> sorted = m_latencies;
        std::sort(sorted.begin(), sorted.end());
        return sorted[size_t(p * double(sorted.size() - 1))] / 1e6;
    }

private:
    int m_pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
    QSemaphore m_answered;
    std::atomic<bool> m_stop{false};
    std::vector<qint64> m_latencies;
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication application(argc, argv);
    zt_program_font::apply();
    const int total = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    const int inFlight = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : DefaultInFlight;
    if (total < 2 * Segment || inFlight < 1) {
        std::fprintf(stderr, "need at least %d lines\n", 2 * Segment);
        return 1;
    }

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    if (argc > 3)
        writeSetting(QStringLiteral("log_rows"), QString::fromLocal8Bit(argv[3]));
    MainWindow window;
    window.show();
    if (!QTest::qWaitFor([&] { return window.workerRunning(); }, 10000)) {
        std::fprintf(stderr, "the window did not start its worker\n");
        return 1;
    }
    auto *log = window.findChild<zt_log_view *>(QStringLiteral("logList"));
    zt_sondry_test *worker = window.worker();
    const int cap = log->logModel()->capacity();

    const size_t heapBefore = heapInUse();
    const long rssBefore = residentBytes();
    long rssAtCap = 0;

    QSemaphore credits(inFlight);
    int handled = 0;
    QElapsedTimer clock;
    qint64 firstSegmentNs = 0;
    qint64 lastSegmentStartNs = 0;
    // Connected after the window's own connection, so it runs right after showMessage.
    QObject::connect(worker, qOverload<QString, QColor>(&zt_sondry_test::testMessage), &window,
                     [&] {
                         ++handled;
                         credits.release();
                         if (handled == Segment)
                             firstSegmentNs = clock.nsecsElapsed();
                         if (handled == total - Segment)
                             lastSegmentStartNs = clock.nsecsElapsed();
                         if (handled == std::min(total, cap + Segment / 10))
                             rssAtCap = residentBytes();
                     });

    Pinger pinger;
    const QColor colours[] = {QColor("black"), QColor(Qt::red), QColor(Qt::darkGreen)};
    application.takeLongestNs();
    pinger.start();
    clock.start();
    QMetaObject::invokeMethod(worker, [&] {
        for (int line = 0; line < total; ++line) {
            credits.acquire();
            emit worker->testMessage(
                QStringLiteral("reply data: 04 0E 04 01 1E 20 00 (%1)").arg(line),
                colours[line % 3]);
        }
    });
    while (handled < total || log->pendingCount() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 endNs = clock.nsecsElapsed();
    pinger.stop();
    const qint64 longestNs = application.takeLongestNs();

    const size_t heapAfter = heapInUse();
    const long rssAfter = residentBytes();
    const int rowsInView = log->count();

    // Clear Log as the operator presses it, over a full view.
    QElapsedTimer clearClock;
    clearClock.start();
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("clearLogButton")),
                      Qt::LeftButton);
    const qint64 clearNs = clearClock.nsecsElapsed();

    const double firstRate = Segment / (firstSegmentNs / 1e9);
    const double lastRate = Segment / ((endNs - lastSegmentStartNs) / 1e9);
    std::printf("lines sent:            %d, %d in flight, view cap %d rows\n", total, inFlight,
                cap);
    std::printf("rows in view:          %d\n", rowsInView);
    std::printf("overall:               %.0f lines/s\n", total / (endNs / 1e9));
    std::printf("first %d rows:     %.0f lines/s\n", Segment, firstRate);
    std::printf("last %d rows:      %.0f lines/s (a line takes %.2fx its time in the first)\n",
                Segment, lastRate, firstRate / lastRate);
    std::printf("GUI ping answer:       p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                pinger.percentileMs(0.5), pinger.percentileMs(0.99), pinger.percentileMs(1.0));
    std::printf("longest GUI event:     %.2f ms\n", longestNs / 1e6);
    std::printf("Clear Log:             %.2f ms\n", clearNs / 1e6);
    std::printf("heap per line sent:    %.0f bytes (mallinfo2)\n",
                double(heapAfter - heapBefore) / total);
    std::printf("resident:              %.1f MB before, %.1f MB past the cap, %.1f MB at the end\n",
                rssBefore / 1e6, rssAtCap / 1e6, rssAfter / 1e6);
    std::printf("log file:              %lld bytes\n",
                static_cast<long long>(QFileInfo(window.logFileName()).size()));
    return 0;
}
