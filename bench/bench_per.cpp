// A 40-channel golden-unit PER sweep on the virtual pair: time per channel beyond the dwell,
// next to the bare round trips of the same four exchanges on the same kind of line. Then a
// 40-channel receiver sweep by sondry-cli next to a short Python loop making the same
// exchanges over termios, each on a virtual controller: per channel, the time between two
// receiver starts the controller sees, less the dwell.
// Both programs keep their threads awake from the last millisecond of a dwell through the
// exchanges that follow it. The PER yardstick runs twice, asleep through the dwell as a plain
// loop would and awake for its last millisecond as the runner is; all of it once with the
// simulated devices asleep between frames (threads of this process, slow to wake after a
// dwell as any idle thread is here) and once kept awake, as a device's own processor is. The
// sweep's Python loop sleeps through its dwells.
// Run by hand: bench_per [dwell ms] [sweeps]
#include "bench_pair_hosts.h"
#include "bench_sim_thread.h"
#include "zt_hci.h"
#include "zt_per_runner.h"
#include "zt_sondry_test.h"
#include "zt_virtual_controller.h"
#include "zt_virtual_pair.h"
#include "zt_worker_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// One frame out, its whole Command Complete back, on a plain serial port.
bool roundTrip(QSerialPort &port, const QByteArray &qbaFrame)
{
    port.write(qbaFrame);
    port.waitForBytesWritten(500);
    QByteArray reply;
    while (!zt_hci::isEventComplete(reply)) {
        if (!port.waitForReadyRead(500))
            return false;
        reply += port.readAll();
    }
    return true;
}

// The four exchanges of one channel, as the sweep sends them, in microseconds; with a dwell,
// the time beyond it of the exchanges with the dwell between them, as the sweep has it (a
// processor left idle for the dwell is slower to wake, in a virtual machine most of all).
// leadIn: the dwell's last millisecond is spent awake, as the tool spends it, rather than
// asleep as a plain loop would.
double bareChannelMicros(
    const QString &qsReference, const QString &qsDut, int rounds, int dwellMs, bool leadIn)
{
    QSerialPort reference(qsReference);
    QSerialPort dut(qsDut);
    if (!reference.open(QIODevice::ReadWrite) || !dut.open(QIODevice::ReadWrite))
        return -1;
    zt_hci::BleParameters parameters;
    parameters.channel = 5;
    parameters.dataLength = 37;
    const QByteArray rx = zt_hci::bleFrame(zt_hci::BleCommand::RxTest, parameters);
    const QByteArray tx = zt_hci::bleFrame(zt_hci::BleCommand::TxTest, parameters);
    const QByteArray end = zt_hci::bleFrame(zt_hci::BleCommand::TestEnd, parameters);
    std::vector<double> samples;
    QElapsedTimer clock;
    for (int i = 0; i < rounds; ++i) {
        clock.start();
        if (!roundTrip(dut, rx) || !roundTrip(reference, tx))
            return -1;
        const qint64 dwellEndNs = clock.nsecsElapsed() + qint64(dwellMs) * 1000000;
        if (dwellMs > 1 && leadIn) {
            QThread::usleep(ulong(dwellMs - 1) * 1000);
            while (clock.nsecsElapsed() < dwellEndNs)
                QThread::yieldCurrentThread();
        } else if (dwellMs > 0) {
            QThread::usleep(ulong(dwellMs) * 1000);
        }
        if (!roundTrip(reference, end) || !roundTrip(dut, end))
            return -1;
        samples.push_back(clock.nsecsElapsed() / 1000.0 - dwellMs * 1000.0);
    }
    return median(samples);
}

struct PerFigures
{
    double toolUs = -1;
    double toolMaxUs = -1;
    double bareDwellUs = -1;  // a plain loop, asleep through the dwell
    double bareLeadInUs = -1; // the same loop, awake for the dwell's last millisecond
};

// A golden-unit PER run of 40 channels, sweeps times, on a pair in its own thread, and the
// bare exchanges with the dwell between them on a second pair alike; the simulated devices
// asleep between frames as threads are, or kept awake as a device's own processor is.
PerFigures perFigures(int dwellMs, int sweeps, bool devicesAwake, QString *qsProblem)
{
    PerFigures figures;
    zt_virtual_pair barePair;
    bench_sim_thread sim;
    zt_virtual_pair &pair = *sim.make<zt_virtual_pair>();
    bool started = false;
    sim.run([&] { started = pair.start(); });
    if (!barePair.start() || !started) {
        *qsProblem = QStringLiteral("cannot open a pseudo-terminal");
        return figures;
    }
    barePair.setAlwaysAwake(devicesAwake);
    sim.run([&] { pair.setAlwaysAwake(devicesAwake); });
    const QString bareReference = barePair.portPath(zt_virtual_pair::Reference);
    const QString bareDut = barePair.portPath(zt_virtual_pair::DeviceUnderTest);
    figures.bareDwellUs = bareChannelMicros(bareReference, bareDut, 40, dwellMs, false);
    figures.bareLeadInUs = bareChannelMicros(bareReference, bareDut, 40, dwellMs, true);
    if (figures.bareDwellUs < 0 || figures.bareLeadInUs < 0) {
        *qsProblem = QStringLiteral("a bare exchange failed");
        return figures;
    }

    zt_worker_host reference;
    zt_worker_host dut;
    if (!openPairHosts(pair, reference, dut)) {
        *qsProblem = QStringLiteral("cannot open the pair's ports");
        return figures;
    }
    zt_per_runner runner;
    runner.setWorkers(dut.worker(), reference.worker());
    zt_per_setup setup;
    for (int channel = 0; channel < 40; ++channel)
        setup.channels << channel;
    setup.dwellMs = dwellMs;

    QEventLoop loop;
    std::vector<double> beyondUs;
    QElapsedTimer channelClock;
    QObject::connect(&runner, &zt_per_runner::channelStarted, &loop,
                     [&](int) { channelClock.start(); });
    QObject::connect(&runner, &zt_per_runner::rowReady, &loop, [&](const zt_per::ChannelRow &) {
        beyondUs.push_back(channelClock.nsecsElapsed() / 1000.0 - dwellMs * 1000.0);
    });
    QObject::connect(&runner, &zt_per_runner::finished, &loop, [&] { loop.exit(0); });
    for (int i = 0; i < sweeps; ++i) {
        if (!runner.start(setup, qsProblem) || loop.exec() != 0)
            return figures;
        for (const zt_per::ChannelRow &row : runner.rows()) {
            if (row.verdict == zt_per::Verdict::Error) {
                *qsProblem = row.error;
                return figures;
            }
        }
    }
    figures.toolUs = median(beyondUs);
    figures.toolMaxUs = *std::max_element(beyondUs.begin(), beyondUs.end());
    return figures;
}

QString ms(double us)
{
    return QString::number(us / 1000, 'f', 3);
}

// Runs the program on a virtual controller of its own and returns the median time from one
// receiver start to the next, less the dwell, in microseconds (below 0 for a dwell cut short);
// NaN when it failed.
double sweepChannelMicros(const QString &qsProgram,
                          const QStringList &arguments,
                          zt_virtual_controller &controller,
                          int dwellMs,
                          QString *qsProblem)
{
    std::vector<double> starts;
    QElapsedTimer clock;
    clock.start();
    const QMetaObject::Connection seen = QObject::connect(
        &controller, &zt_virtual_controller::frameReceived, [&](const QByteArray &qbaFrame) {
            if (qbaFrame.startsWith(QByteArray::fromHex("011d20")))
                starts.push_back(clock.nsecsElapsed() / 1000.0);
        });
    QProcess process;
    // Its lines go to a file, as a log would: read from a pipe here, they would wake the
    // thread that times the frames.
    process.setStandardOutputFile(QStringLiteral("sweep-output.txt"));
    process.setStandardErrorFile(QStringLiteral("sweep-output.txt"), QIODevice::Append);
    QEventLoop loop;
    QObject::connect(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    process.start(qsProgram, arguments);
    loop.exec();
    QObject::disconnect(seen);
    QFile outputFile(QStringLiteral("sweep-output.txt"));
    const QByteArray output
        = outputFile.open(QIODevice::ReadOnly) ? outputFile.readAll() : QByteArray();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0
        || starts.size() < 2) {
        *qsProblem
            = QStringLiteral("%1 failed: %2").arg(qsProgram, QString::fromUtf8(output.right(400)));
        return std::nan("");
    }
    std::vector<double> periods;
    for (size_t i = 1; i < starts.size(); ++i)
        periods.push_back(starts[i] - starts[i - 1] - dwellMs * 1000.0);
    return median(periods);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int dwellMs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 100;
    const int sweeps = argc > 2 ? qMax(1, QString::fromLocal8Bit(argv[2]).toInt()) : 3;

    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        return 1;

    zt_virtual_pair floorPair;
    if (!floorPair.start()) {
        out << "cannot open a pseudo-terminal\n";
        return 1;
    }
    const double bareUs
        = bareChannelMicros(floorPair.portPath(zt_virtual_pair::Reference),
                            floorPair.portPath(zt_virtual_pair::DeviceUnderTest), 400, 0, false);
    if (bareUs < 0) {
        out << "a bare exchange failed\n";
        return 1;
    }
    // At 57600 baud, 10 bits a byte: the four frames and their replies of one channel.
    const double wire57600Us = (5 + 7 + 7 + 7 + 4 + 9 + 4 + 9) * 10 * 1e6 / 57600;
    out << "bare round trips of a channel's four exchanges in a tight loop " << ms(bareUs)
        << " ms (the line's own time here, the floor; at 57600 baud the wire alone takes "
        << QString::number(wire57600Us / 1000, 'f', 2) << " ms)\n";
    out << "golden-unit PER, 40 channels x " << sweeps << ", dwell " << dwellMs
        << " ms; time per channel beyond the dwell (medians):\n";
    for (const bool awake : {false, true}) {
        QString problem;
        const PerFigures figures = perFigures(dwellMs, sweeps, awake, &problem);
        if (figures.toolUs < 0) {
            out << problem << "\n";
            return 1;
        }
        out << (awake ? "  simulated devices kept awake, as a device's own processor is\n"
                      : "  simulated devices asleep between frames, as threads are\n");
        out << "    the PER runner " << ms(figures.toolUs) << " ms, max " << ms(figures.toolMaxUs)
            << " ms (target at most 0.5 ms)\n";
        out << "    the four bare exchanges with the dwell between them, asleep through it "
            << ms(figures.bareDwellUs) << " ms; awake for its last millisecond as the runner is "
            << ms(figures.bareLeadInUs) << " ms\n";
        out << "    added by the runner, against the bare exchanges woken alike "
            << ms(figures.toolUs - figures.bareLeadInUs) << " ms, ratio "
            << QString::number(figures.toolUs / figures.bareLeadInUs, 'f', 2) << "\n";
        out.flush();
    }

    // Alternating, so a change in the machine's load falls on both alike.
    zt_virtual_controller cliController;
    zt_virtual_controller loopController;
    if (!cliController.start() || !loopController.start()) {
        out << "cannot start a virtual controller\n";
        return 1;
    }
    std::vector<double> cliUs;
    std::vector<double> loopUs;
    const QString dwell = QString::number(dwellMs);
    // SONDRY_CLI names another build's program, to set two builds side by side.
    const QString cliProgram = qEnvironmentVariable("SONDRY_CLI", QStringLiteral(SONDRY_CLI_BIN));
    for (int i = 0; i < sweeps; ++i) {
        QString problem;
        const double cli = sweepChannelMicros(
            cliProgram,
            {QStringLiteral("-p"), cliController.portPath(), QStringLiteral("sweep"),
             QStringLiteral("RX_TEST_CMD"), QStringLiteral("--channels"), QStringLiteral("0-39"),
             QStringLiteral("--dwell"), dwell},
            cliController, dwellMs, &problem);
        const double loop
            = sweepChannelMicros(QStringLiteral("python3"),
                                 {QStringLiteral(SONDRY_SOURCE_DIR "/bench/sweep_loop.py"),
                                  loopController.portPath(), dwell, QStringLiteral("40")},
                                 loopController, dwellMs, &problem);
        if (std::isnan(cli) || std::isnan(loop)) {
            out << problem << "\n";
            return 1;
        }
        cliUs.push_back(cli);
        loopUs.push_back(loop);
    }
    const double cliSweep = median(cliUs);
    const double loopSweep = median(loopUs);
    out << "receiver sweep, time per channel beyond the dwell (median of " << sweeps
        << " runs of 40): sondry-cli " << QString::number(cliSweep / 1000, 'f', 3)
        << " ms, a Python loop over termios " << QString::number(loopSweep / 1000, 'f', 3)
        << " ms: " << QString::number(cliSweep / loopSweep, 'f', 2) << "x (target at most 1.0)\n";
    return 0;
}
