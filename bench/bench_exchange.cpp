// One BLE exchange through the worker against an instantly answering virtual controller,
// next to the bare round trip on a plain serial port over the same kind of pseudo-terminal.
// Run by hand: bench_exchange [rounds]
#include "worker_rig.h"
#include "zt_hci.h"
#include "zt_virtual_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

double medianMicros(std::vector<qint64> nanos)
{
    std::sort(nanos.begin(), nanos.end());
    return nanos.empty() ? 0.0 : nanos[nanos.size() / 2] / 1000.0;
}

bool bareRoundTrip(QSerialPort &port, const QByteArray &qbaFrame)
{
    port.clear(QSerialPort::AllDirections);
    port.write(qbaFrame);
    port.waitForBytesWritten(500);
    port.waitForReadyRead(500);
    return port.readAll().size() == 7;
}

struct Samples
{
    std::vector<qint64> bare;
    std::vector<qint64> worker;
    bool ok = false;
};

// Both run in the worker's thread, one after the other, so both wake and sleep on the same
// thread under the same load; the worker is timed around its start slot, leaving out the
// hand-over between threads, which the bare round trip has none of either.
Samples measure(zt_sondry_test *worker, const QString &qsBarePort, int rounds)
{
    Samples samples;
    const QByteArray frame = zt_hci::bleFrame(zt_hci::BleCommand::RxTest, {});
    worker->setCommandBytes(frame);
    worker->setExpectedHeader(zt_hci::bleExpectedHeader(zt_hci::BleCommand::RxTest));
    QMetaObject::invokeMethod(
        worker,
        [&] {
            QSerialPort port;
            port.setPortName(qsBarePort);
            if (!port.open(QIODevice::ReadWrite))
                return;
            QElapsedTimer clock;
            for (int i = 0; i < rounds; ++i) {
                clock.start();
                if (!bareRoundTrip(port, frame))
                    return;
                samples.bare.push_back(clock.nsecsElapsed());

                clock.start();
                QMetaObject::invokeMethod(worker, "startBleTestSlot", Qt::DirectConnection);
                samples.worker.push_back(clock.nsecsElapsed());
                if (worker->errorCode() != 0)
                    return;
            }
            samples.ok = true;
        },
        Qt::BlockingQueuedConnection);
    return samples;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int rounds = argc > 1 ? qMax(10, QString::fromLocal8Bit(argv[1]).toInt()) : 5000;

    // The worker reads its settings from the working directory; keep them out of the caller's.
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        return 1;

    zt_virtual_controller bareDevice;
    zt_virtual_controller workerDevice;
    if (!bareDevice.start() || !workerDevice.start()) {
        out << "cannot open a pseudo-terminal\n";
        return 1;
    }
    WorkerRig rig;
    if (rig.open(workerDevice.portPath()) != 0) {
        out << "worker cannot open " << workerDevice.portPath() << "\n";
        return 1;
    }

    measure(rig.worker(), bareDevice.portPath(), 200); // warm-up
    Samples all;
    const int batch = 500;
    for (int done = 0; done < rounds; done += batch) {
        const Samples samples = measure(rig.worker(), bareDevice.portPath(), batch);
        if (!samples.ok) {
            out << "an exchange failed\n";
            return 1;
        }
        all.bare.insert(all.bare.end(), samples.bare.begin(), samples.bare.end());
        all.worker.insert(all.worker.end(), samples.worker.begin(), samples.worker.end());
        // Deliver the worker's queued log lines so they do not pile up.
        QCoreApplication::processEvents();
        rig.clearLines();
    }

    const double bare = medianMicros(all.bare);
    const double worker = medianMicros(all.worker);
    out << "rounds " << all.bare.size() << "\n";
    out << "bare round trip median " << QString::number(bare, 'f', 1) << " us\n";
    out << "worker exchange median " << QString::number(worker, 'f', 1) << " us\n";
    out << "ratio " << QString::number(worker / bare, 'f', 2) << " (target <= 1.30)\n";
    return 0;
}
