// Start-up time as the user sees it: from starting the program to its window being mapped on
// the X server, for sondry-assist and for a bare Qt window with a menu bar and a list opened as
// large as the program's window, started alternately on a private Xvfb server, each pair under
// the same OpenGL setting. The map is seen as an X event on the root window, so nothing polls
// either program. Then, without OpenGL, what each holds and has spent 1.6 s after its start:
// resident memory and CPU time of all its threads. The program is the copy prepared for
// installation, without debug information, as a user runs it: the build tree's copy is many
// times larger, and the program reads its whole file at start.
//
// Usage: bench_startup [runs per program [program file]]   (default 15; needs Xvfb on PATH)
#include "xserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// What is started: the program file, its arguments, the X11 OpenGL integration it is told to
// use (empty: Qt's own choice), and the settings file its working folder starts with (empty:
// none, a first start).
struct Start
{
    QString program;
    QStringList arguments;
    QString glIntegration;
    QByteArray settings = {};
};

constexpr const char *SettingsFileName = "sondry-assist.ini";

bool seed(const QTemporaryDir &workDir, const QByteArray &settings)
{
    if (settings.isEmpty())
        return true;
    QFile file(workDir.filePath(QString::fromLatin1(SettingsFileName)));
    return file.open(QIODevice::WriteOnly) && file.write(settings) == settings.size();
}

// One start in a working folder of its own, on the private server; ended when it goes.
class Launch
{
public:
    Launch(XServer &server, const Start &start)
    {
        if (!seed(m_workDir, start.settings))
            return;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), server.display());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        if (!start.glIntegration.isEmpty())
            environment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), start.glIntegration);
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(m_workDir.path());
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        server.drain();
        m_clock.start();
        m_process.start(start.program, start.arguments);
    }
    Launch(const Launch &) = delete;
    Launch &operator=(const Launch &) = delete;
    ~Launch() { end(); }

    qint64 pid() const { return m_process.processId(); }
    double elapsedMs() const { return m_clock.nsecsElapsed() / 1e6; }
    QString filePath(const QString &qsName) const { return m_workDir.filePath(qsName); }
    // Asks the program to end and waits for it, as a session's end would.
    void end()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QTemporaryDir m_workDir;
    QProcess m_process;
    QElapsedTimer m_clock;
};

// Milliseconds from start to mapped window, or -1. size, when given, receives the window's size.
double timeOne(XServer &server, const Start &start, QSize *size = nullptr)
{
    Launch launch(server, start);
    const bool mapped = launch.pid() > 0 && server.waitForMap(20000, size);
    return mapped ? launch.elapsedMs() : -1;
}

struct Footprint
{
    double residentMb = -1;
    double cpuMs = -1;
};

// Resident memory and user plus system time of the whole process, from /proc.
Footprint readFootprint(qint64 pid)
{
    Footprint found;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                found.residentMb = line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
        }
    }
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        // The command name may hold blanks; the fields after it do not.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // utime and stime, fields 14 and 15 of the line, in clock ticks.
        if (fields.size() > 12)
            found.cpuMs = (fields.at(11).toDouble() + fields.at(12).toDouble()) * 1000
                          / sysconf(_SC_CLK_TCK);
    }
    return found;
}

// Reads the footprint of a start at atMs after it, its window mapped by then.
Footprint footprintOne(XServer &server, const Start &start, int atMs)
{
    Launch launch(server, start);
    if (launch.pid() <= 0 || !server.waitForMap(20000))
        return {};
    QThread::msleep(static_cast<unsigned long>(qMax(0.0, atMs - launch.elapsedMs())));
    return readFootprint(launch.pid());
}

// The settings a first start leaves behind once its deferred panels are built and it is told to
// end, as every later start finds them.
QByteArray settingsLeftByFirstStart(XServer &server, const Start &firstStart)
{
    Launch launch(server, firstStart);
    if (launch.pid() <= 0 || !server.waitForMap(20000))
        return QByteArray();
    QThread::msleep(1500);
    launch.end();
    QFile file(launch.filePath(QString::fromLatin1(SettingsFileName)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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

// From starting a program to its exit, in ms; negative when it could not run or failed.
double execToExitMs(const QString &qsProgram)
{
    const QByteArray path = QFile::encodeName(qsProgram);
    char *const arguments[] = {const_cast<char *>(path.constData()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const int error = posix_spawn(&pid, path.constData(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return clock.nsecsElapsed() / 1e6;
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
    const QString none = QStringLiteral("none");
    const QString glx = QStringLiteral("xcb_glx");
    // The program leaves the OpenGL driver unloaded unless told otherwise, a bare Qt window
    // loads it: each pairing tells both the same.
    const Start program{
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(SONDRY_ASSIST_BIN), {}, none};
    const Start programGl{program.program, {}, glx};
    // A user starts the program far more often with the settings of an earlier run than without.
    const Start programLater{program.program, {}, none, settingsLeftByFirstStart(server, program)};
    if (programLater.settings.isEmpty()) {
        out << "the program left no settings behind\n";
        return 1;
    }
    // Its first start also fills the file cache, and tells how large its window opens.
    QSize programSize;
    if (timeOne(server, program, &programSize) < 0 || programSize.isEmpty()) {
        out << "the program's window never appeared\n";
        return 1;
    }
    // The bare window opens as large as the program's, so both paint and hand over as many
    // pixels; at its own small size it is shown for the record only.
    const QStringList sized{QString::number(programSize.width()),
                            QString::number(programSize.height())};
    const Start bare{QStringLiteral(BARE_WINDOW_BIN), sized, none};
    const Start bareGl{bare.program, sized, glx};
    const Start bareDefaultGl{bare.program, sized, QString()};
    const Start bareSmall{bare.program, {}, none};
    const Start bareLinked{QStringLiteral(BARE_LINKED_BIN), sized, none};
    QSize bareSmallSize;
    const Start *const starts[] = {&program,       &bare,      &programGl,  &bareGl,
                                   &bareDefaultGl, &bareSmall, &bareLinked, &programLater};
    for (const Start *start : starts)
        timeOne(server, *start, start == &bareSmall ? &bareSmallSize : nullptr);

    std::vector<double> times[std::size(starts)];
    for (int run = 0; run < runs; ++run) {
        for (size_t i = 0; i < std::size(starts); ++i) {
            const double ms = timeOne(server, *starts[i]);
            if (ms < 0) {
                out << "a window never appeared\n";
                return 1;
            }
            times[i].push_back(ms);
        }
    }
    const auto &[programNoGlMs, bareNoGlMs, programGlMs, bareGlMs, bareDefaultMs, bareSmallMs,
                 bareLinkedMs, programLaterMs]
        = times;
    const auto size = [](const QSize &s) {
        return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
    };
    out << "runs " << runs << " each, alternating; window mapped; both windows "
        << size(programSize) << "\n";
    out << "like for like, neither loads OpenGL (the program as shipped, "
           "QT_XCB_GL_INTEGRATION=none for the bare window)\n";
    out << "  bare window    " << spread(bareNoGlMs) << "\n";
    out << "  sondry-assist, a later start (the settings an earlier run left) "
        << spread(programLaterMs) << "\n";
    out << "    ratio " << ratio(programLaterMs, bareNoGlMs) << "  (target <= 1.30)\n";
    out << "  sondry-assist, a first start (an empty working folder) " << spread(programNoGlMs)
        << "\n";
    out << "    ratio " << ratio(programNoGlMs, bareNoGlMs) << "  (target <= 1.30)\n";
    // The same bare window loading every library the program loads before its window: what the
    // loader costs.
    out << "  bare window linked with the program's libraries " << spread(bareLinkedMs)
        << ", ratio to the bare window " << ratio(bareLinkedMs, bareNoGlMs) << "\n";
    out << "like for like, both load OpenGL (QT_XCB_GL_INTEGRATION=xcb_glx)\n";
    out << "  bare window    " << spread(bareGlMs) << "\n";
    out << "  sondry-assist  " << spread(programGlMs) << "\n";
    out << "  ratio " << ratio(programGlMs, bareGlMs) << "\n";
    // Not comparisons: what a bare window pays with Qt's default, and at its own size.
    out << "for the record: bare window with Qt's default OpenGL choice " << spread(bareDefaultMs)
        << "; bare window at its own size (" << size(bareSmallSize) << ", no OpenGL) "
        << spread(bareSmallMs) << ", sondry-assist's ratio to it "
        << ratio(programNoGlMs, bareSmallMs) << "\n";

    // A second's work after the map (the port scan, the deferred pages) is in the CPU figure.
    constexpr int footprintAtMs = 1600;
    const int footprintRuns = qMax(3, runs / 3);
    std::vector<double> programMb, bareMb, programCpu, bareCpu;
    for (int run = 0; run < footprintRuns; ++run) {
        const Footprint mine = footprintOne(server, program, footprintAtMs);
        const Footprint theirs = footprintOne(server, bare, footprintAtMs);
        if (mine.residentMb < 0 || theirs.residentMb < 0 || mine.cpuMs < 0 || theirs.cpuMs < 0) {
            out << "a footprint could not be read\n";
            return 1;
        }
        programMb.push_back(mine.residentMb);
        bareMb.push_back(theirs.residentMb);
        programCpu.push_back(mine.cpuMs);
        bareCpu.push_back(theirs.cpuMs);
    }
    out << "at " << footprintAtMs << " ms after the start, neither loading OpenGL ("
        << footprintRuns << " runs each, alternating; CPU in clock ticks of "
        << 1000 / sysconf(_SC_CLK_TCK) << " ms)\n";
    out << "  resident memory: bare window median " << QString::number(median(bareMb), 'f', 1)
        << " MB, sondry-assist " << QString::number(median(programMb), 'f', 1) << " MB, ratio "
        << ratio(programMb, bareMb) << "\n";
    out << "  CPU, all threads: bare window median " << ms(median(bareCpu)) << " ms, sondry-assist "
        << ms(median(programCpu)) << " ms, ratio " << ratio(programCpu, bareCpu) << "\n";

    // What the loader and the libraries' own set-up cost before main(), group by group: programs
    // that only link them and end at once, against one linking Qt Widgets alone.
    const char *const probes[] = {"widgets", "network", "charts", "sql", "serial", "all"};
    const char *const probeNames[] = {"Qt Widgets alone",
                                      "Qt Network (with the libraries it brings)",
                                      "Qt Charts",
                                      "Qt Sql",
                                      "Qt SerialPort and libudev",
                                      "every library the program loads before its window"};
    constexpr int probeRuns = 200;
    std::vector<double> probeMs[std::size(probes)];
    for (int run = 0; run < probeRuns; ++run) {
        for (size_t i = 0; i < std::size(probes); ++i) {
            const double elapsed = execToExitMs(QStringLiteral(LOAD_PROBE_DIR "/startup_load_")
                                                + QLatin1String(probes[i]));
            if (elapsed < 0) {
                out << "a load probe did not run\n";
                return 1;
            }
            probeMs[i].push_back(elapsed);
        }
    }
    const double widgetsMs = median(probeMs[0]);
    out << "start to exit of a program that only links libraries (" << probeRuns
        << " runs each, alternating), medians:\n";
    const auto fine = [](double value) {
        return QString::number(value, 'f', 2);
    };
    out << "  " << probeNames[0] << " " << fine(widgetsMs) << " ms\n";
    for (size_t i = 1; i < std::size(probes); ++i) {
        const double probe = median(probeMs[i]);
        out << "  with " << probeNames[i] << " " << fine(probe) << " ms, "
            << (probe >= widgetsMs ? "+" : "") << fine(probe - widgetsMs) << " ms\n";
    }
    return 0;
}
