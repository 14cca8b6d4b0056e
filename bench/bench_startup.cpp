// Start-up time as the user sees it: from starting the program to its window being mapped on
// the X server, for sondry-assist and for a bare Qt window with a menu bar and a list, started
// alternately on a private Xvfb server, each pair under the same OpenGL setting. The map is seen as
// an X event on the root window, so nothing polls either program. Usage: bench_startup [runs per
// program]   (default 15; needs Xvfb on PATH)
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

QString ms(double value)
{
    return QString::number(value, 'f', 1);
}

// Median with the range seen, so a noisy machine shows as such.
QString spread(const std::vector<double> &values)
{
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return QStringLiteral("median %1 ms (%2 to %3)").arg(ms(median(values)), ms(*low), ms(*high));
}

// Ratio of the medians, and the range of the run-by-run ratios (each pair started back to back).
QString ratio(const std::vector<double> &program, const std::vector<double> &bare)
{
    std::vector<double> pairs;
    for (size_t i = 0; i < program.size() && i < bare.size(); ++i)
        pairs.push_back(program[i] / bare[i]);
    const auto [low, high] = std::minmax_element(pairs.begin(), pairs.end());
    return QStringLiteral("%1 (pair by pair %2 to %3)")
        .arg(QString::number(median(program) / median(bare), 'f', 2), QString::number(*low, 'f', 2),
             QString::number(*high, 'f', 2));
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
    const QString bareLinked = QStringLiteral(BARE_LINKED_BIN);
    // The program leaves the OpenGL driver unloaded unless told otherwise, a bare Qt window
    // loads it: each pairing tells both the same.
    const QString none = QStringLiteral("none");
    const QString glx = QStringLiteral("xcb_glx");
    // One of each first, to fill the file cache.
    timeOne(server, program, none);
    timeOne(server, bare, none);
    timeOne(server, program, glx);
    timeOne(server, bare, glx);
    timeOne(server, bareLinked, none);

    std::vector<double> programNoGl, bareNoGl, programGl, bareGl, bareDefault, bareLinkedNoGl;
    for (int run = 0; run < runs; ++run) {
        const double times[] = {timeOne(server, program, none), timeOne(server, bare, none),
                                timeOne(server, program, glx),  timeOne(server, bare, glx),
                                timeOne(server, bare),          timeOne(server, bareLinked, none)};
        if (*std::min_element(std::begin(times), std::end(times)) < 0) {
            out << "a window never appeared\n";
            return 1;
        }
        programNoGl.push_back(times[0]);
        bareNoGl.push_back(times[1]);
        programGl.push_back(times[2]);
        bareGl.push_back(times[3]);
        bareDefault.push_back(times[4]);
        bareLinkedNoGl.push_back(times[5]);
    }
    out << "runs " << runs << " each, alternating; window mapped\n";
    out << "like for like, neither loads OpenGL (the program as shipped, "
           "QT_XCB_GL_INTEGRATION=none "
           "for the bare window)\n";
    out << "  bare window    " << spread(bareNoGl) << "\n";
    out << "  sondry-assist  " << spread(programNoGl) << "\n";
    out << "  ratio " << ratio(programNoGl, bareNoGl) << "  (target <= 1.30)\n";
    // The same bare window loading every library the program links: what the loader costs.
    out << "  bare window linked with the program's libraries " << spread(bareLinkedNoGl)
        << ", ratio to the bare window " << ratio(bareLinkedNoGl, bareNoGl) << "\n";
    out << "like for like, both load OpenGL (QT_XCB_GL_INTEGRATION=xcb_glx)\n";
    out << "  bare window    " << spread(bareGl) << "\n";
    out << "  sondry-assist  " << spread(programGl) << "\n";
    out << "  ratio " << ratio(programGl, bareGl) << "\n";
    // Not a comparison: what a bare window pays with Qt's default, for the record.
    out << "bare window with Qt's default OpenGL choice " << spread(bareDefault) << "\n";
    return 0;
}
