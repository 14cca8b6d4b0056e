// Start-up time as the user sees it: from starting the program to its window being mapped on
// the X server, for sondry-assist and for a bare Qt window with a menu bar and a list, started
// alternately on a private Xvfb server. The map is seen as an X event on the root window, so
// nothing polls either program.
// Usage: bench_startup [runs per program]   (default 15; needs Xvfb on PATH)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <poll.h>
#include <vector>

namespace {

struct Server
{
    QProcess xvfb;
    QString display;
    xcb_connection_t *connection = nullptr;

    bool start()
    {
        // Xvfb writes the display number it chose to the descriptor it is given.
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        xvfb.setProgram(QStringLiteral("Xvfb"));
        xvfb.setArguments({QStringLiteral("-displayfd"), QString::number(fds[1]),
                           QStringLiteral("-screen"), QStringLiteral("0"),
                           QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp")});
        xvfb.setInputChannelMode(QProcess::ForwardedInputChannel);
        xvfb.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        xvfb.start();
        ::close(fds[1]);
        if (!xvfb.waitForStarted(5000))
            return false;
        QByteArray number;
        char byte = 0;
        while (::read(fds[0], &byte, 1) == 1 && byte != '\n')
            number.append(byte);
        ::close(fds[0]);
        if (number.isEmpty())
            return false;
        display = QStringLiteral(":") + QString::fromLatin1(number);
        connection = xcb_connect(display.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(connection))
            return false;
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection);
        return true;
    }

    ~Server()
    {
        if (connection)
            xcb_disconnect(connection);
        xvfb.terminate();
        xvfb.waitForFinished(5000);
    }

    // Waits for the next top-level window to be mapped; false after timeoutMs.
    bool waitForMap(int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
                const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
                free(event);
                if (mapped)
                    return true;
            }
            const qint64 left = timeoutMs - clock.elapsed();
            if (left <= 0 || xcb_connection_has_error(connection))
                return false;
            pollfd descriptor = {xcb_get_file_descriptor(connection), POLLIN, 0};
            ::poll(&descriptor, 1, int(left));
        }
    }

    void drain()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection))
            free(event);
    }
};

// Milliseconds from start to mapped window, or -1. glIntegration, when given, is the X11
// OpenGL integration the program is told to use.
double timeOne(Server &server, const QString &qsProgram, const QString &glIntegration = QString())
{
    QTemporaryDir workDir;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), server.display);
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

    Server server;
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
