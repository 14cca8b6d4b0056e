// Start-up time as the user sees it: from starting the program to its window being mapped on
// the X server, for sondry-assist and for a bare Qt window with a menu bar and a list, started
// alternately on a private Xvfb server. The map is seen as an X event on the root window, so
// nothing polls either program.
// Usage: bench_startup [runs per program]   (default 15; needs Xvfb on PATH)
#include "xserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

// Milliseconds from start to mapped window, or -1. glIntegration, when given, is the X11
// OpenGL integration the program is told to use.
double timeOne(XServer &server, const QString &qsProgram, const QString &glIntegration = QString())
{
    QTemporaryDir workDir;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), server.display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (!glIntegration.isEmpty())
        environment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), glIntegration);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workDir.path());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    server.drain();
    QElapsedTimer clock;
    clock.start();
    process.start(qsProgram, QStringList());
    const bool mapped = server.waitForMap(20000);
    const double ms = clock.nsecsElapsed() / 1e6;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return mapped ? ms : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    const int runs = argc > 1 ? qMax(3, QString::fromLocal8Bit(argv[1]).toInt()) : 15;

    XServer server;
    if (!server.start()) {
        out << "cannot start Xvfb or connect to it\n";
        return 1;
    }
    const QString program = QStringLiteral(SONDRY_ASSIST_BIN);
    const QString bare = QStringLiteral(BARE_WINDOW_BIN);
    // One of each first, to fill the file cache.
    timeOne(server, program);
    timeOne(server, bare);

    // As shipped: the program leaves the OpenGL driver unloaded, the bare window loads it. Then
    // like for like, neither loading it: the program's own work against Qt's.
    const QString none = QStringLiteral("none");
    std::vector<double> programMs, bareMs, ownMs, bareNoGlMs;
    for (int run = 0; run < runs; ++run) {
        const double times[] = {timeOne(server, program), timeOne(server, bare),
                                timeOne(server, program, none), timeOne(server, bare, none)};
        if (*std::min_element(std::begin(times), std::end(times)) < 0) {
            out << "a window never appeared\n";
            return 1;
        }
        programMs.push_back(times[0]);
        bareMs.push_back(times[1]);
        ownMs.push_back(times[2]);
        bareNoGlMs.push_back(times[3]);
    }
    const auto line = [&out](const char *what, double ms) {
        out << what << " median " << QString::number(ms, 'f', 1) << " ms\n";
    };
    out << "runs " << runs << " each, alternating\n";
    line("bare window mapped                 ", median(bareMs));
    line("sondry-assist mapped               ", median(programMs));
    out << "ratio " << QString::number(median(programMs) / median(bareMs), 'f', 2)
        << " (target <= 1.30)\n";
    line("bare window without OpenGL mapped  ", median(bareNoGlMs));
    line("sondry-assist, both without OpenGL ", median(ownMs));
    out << "like-for-like ratio " << QString::number(median(ownMs) / median(bareNoGlMs), 'f', 2)
        << "\n";
    return 0;
}
