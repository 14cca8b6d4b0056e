// A 40-channel golden-unit PER sweep on the virtual pair: time per channel beyond the dwell,
// next to the bare round trips of the same four exchanges on the same kind of line.
// Run by hand: bench_per [dwell ms] [sweeps]
#include "zt_hci.h"
#include "zt_per_runner.h"
#include "zt_sondry_test.h"
#include "zt_virtual_pair.h"
#include "zt_worker_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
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

// The four exchanges of one channel, as the sweep sends them, in microseconds.
double bareChannelMicros(const QString &qsReference, const QString &qsDut, int rounds)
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
        if (!roundTrip(dut, rx) || !roundTrip(reference, tx) || !roundTrip(reference, end)
            || !roundTrip(dut, end))
            return -1;
        samples.push_back(clock.nsecsElapsed() / 1000.0);
    }
    return median(samples);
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

    zt_virtual_pair barePair;
    zt_virtual_pair pair;
    if (!barePair.start() || !pair.start()) {
        out << "cannot open a pseudo-terminal\n";
        return 1;
    }
    const double bareUs
        = bareChannelMicros(barePair.portPath(zt_virtual_pair::Reference),
                            barePair.portPath(zt_virtual_pair::DeviceUnderTest), 400);
    if (bareUs < 0) {
        out << "a bare exchange failed\n";
        return 1;
    }

    zt_worker_host reference;
    zt_worker_host dut;
    int opened = 0;
    QEventLoop loop;
    for (zt_worker_host *host : {&reference, &dut}) {
        QObject::connect(host, &zt_worker_host::opened, &loop, [&](qint32 code) {
            if (code != 0)
                loop.exit(1);
            else if (++opened == 2)
                loop.exit(0);
        });
    }
    zt_worker_host::Line line;
    QString error;
    line.port = pair.portPath(zt_virtual_pair::Reference);
    const bool referenceAsked = reference.open(line, &error);
    line.port = pair.portPath(zt_virtual_pair::DeviceUnderTest);
    if (!referenceAsked || !dut.open(line, &error) || loop.exec() != 0) {
        out << "cannot open the pair's ports\n";
        return 1;
    }

    zt_per_runner runner;
    runner.setWorkers(dut.worker(), reference.worker());
    zt_per_setup setup;
    for (int channel = 0; channel < 40; ++channel)
        setup.channels << channel;
    setup.dwellMs = dwellMs;

    std::vector<double> beyondUs;
    QElapsedTimer channelClock;
    QObject::connect(&runner, &zt_per_runner::channelStarted, &app,
                     [&](int) { channelClock.start(); });
    QObject::connect(&runner, &zt_per_runner::rowReady, &app, [&](const zt_per::ChannelRow &) {
        beyondUs.push_back(channelClock.nsecsElapsed() / 1000.0 - dwellMs * 1000.0);
    });
    QObject::connect(&runner, &zt_per_runner::finished, &loop, [&] { loop.exit(0); });
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < sweeps; ++i) {
        if (!runner.start(setup, &error) || loop.exec() != 0) {
            out << error << "\n";
            return 1;
        }
        for (const zt_per::ChannelRow &row : runner.rows()) {
            if (row.verdict == zt_per::Verdict::Error) {
                out << row.error << "\n";
                return 1;
            }
        }
    }

    const double beyond = median(beyondUs);
    // At 57600 baud, 10 bits a byte: the four frames and their replies of one channel.
    const double wire57600Us = (5 + 7 + 7 + 7 + 4 + 9 + 4 + 9) * 10 * 1e6 / 57600;
    out << "channels " << beyondUs.size() << ", dwell " << dwellMs << " ms, whole run "
        << QString::number(total.elapsed() / 1000.0, 'f', 2) << " s\n";
    out << "time per channel beyond the dwell, median " << QString::number(beyond / 1000, 'f', 3)
        << " ms, max "
        << QString::number(*std::max_element(beyondUs.begin(), beyondUs.end()) / 1000, 'f', 3)
        << " ms\n";
    out << "bare round trips of the same four exchanges " << QString::number(bareUs / 1000, 'f', 3)
        << " ms (the line's own time here; at 57600 baud the wire alone takes "
        << QString::number(wire57600Us / 1000, 'f', 2) << " ms)\n";
    out << "added by the tool per channel " << QString::number((beyond - bareUs) / 1000, 'f', 3)
        << " ms (target <= 2 ms), ratio to the bare round trips "
        << QString::number(beyond / bareUs, 'f', 2) << "\n";
    return 0;
}
