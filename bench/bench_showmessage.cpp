// Feeds the window's log the way the worker does — one queued testMessage per line from the
// worker's thread — and reports lines per second at the start and at the end of a long session,
// and the memory each row keeps. Usage: bench_showmessage [lines [in-flight]]
// (defaults 1000000 and 20000; in-flight 1 makes the worker wait for every line).
#include "logview.h"
#include "mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <malloc.h>

namespace {

// Lines the worker may have sent ahead of the window by default; enough that it is always
// ahead, bounded so that the queue itself does not fill the memory.
constexpr int DefaultInFlight = 20000;
constexpr int Segment = 100000;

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

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int total = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    const int inFlight = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : DefaultInFlight;
    if (total < 2 * Segment || inFlight < 1) {
        std::fprintf(stderr, "need at least %d lines\n", 2 * Segment);
        return 1;
    }

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    MainWindow window;
    window.show();
    if (!QTest::qWaitFor([&] { return window.workerRunning(); }, 10000)) {
        std::fprintf(stderr, "the window did not start its worker\n");
        return 1;
    }
    auto *log = window.findChild<LogView *>(QStringLiteral("logList"));
    zt_sondry_test *worker = window.worker();

    const size_t heapBefore = heapInUse();
    const long rssBefore = residentBytes();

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
                     });

    const QColor colours[] = {QColor("black"), QColor(Qt::red), QColor(Qt::darkGreen)};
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

    const size_t heapAfter = heapInUse();
    const long rssAfter = residentBytes();
    const double firstRate = Segment / (firstSegmentNs / 1e9);
    const double lastRate = Segment / ((endNs - lastSegmentStartNs) / 1e9);
    std::printf("rows in view:          %d\n", log->count());
    std::printf("overall:               %.0f lines/s\n", total / (endNs / 1e9));
    std::printf("first %d rows:     %.0f lines/s\n", Segment, firstRate);
    std::printf("last %d rows:      %.0f lines/s (%.2fx the first)\n", Segment, lastRate,
                firstRate / lastRate);
    std::printf("heap per row:          %.0f bytes (mallinfo2)\n",
                double(heapAfter - heapBefore) / total);
    std::printf("resident per row:      %.0f bytes (RSS)\n", double(rssAfter - rssBefore) / total);
    std::printf("log file:              %lld bytes\n",
                static_cast<long long>(QFileInfo(window.logFileName()).size()));
    return 0;
}
