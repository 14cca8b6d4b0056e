// One BLE exchange as the operator's Send pays for it, next to the bare round trip on a plain
// serial port over the same kind of pseudo-terminal, each against an instantly answering
// virtual controller:
//   bare    the frame written and the reply read back in one thread, nothing else;
//   worker  the worker's start slot called in its own thread (the exchange without hand-over);
//   rig     a start request queued from the main thread into the worker's, until its
//           testFinish is back (the hand-over both ways, lines to a receiver that drops them);
//   hand-over  the same two threads passing a call there and back with no exchange, once bare
//           and once carrying back as many results as an exchange does (its lines, the attempt
//           and testFinish): the floor under any request handed to a worker thread;
//   window  the window's Send, from testStartClicked until testFinished has enabled the button
//           again (the page's frame, every line into the log view and the log file).
// Batches of each run in turn, so all four share the load of the moment.
// Then the same test over the 2-wire interface, against the virtual controller speaking it: the
// bare side writes the test's 2-wire commands and reads each event before the next
// command, as the worker must; the worker's side is its start slot with the HCI frame given.
// Run by hand: bench_exchange [rounds] [window|window-timed|two-wire]; with "window" only the
// window's Sends run, for counting their system calls (strace -c -f at two round counts, the
// difference per Send); "window-timed" the same with times on the log file's lines; "two-wire"
// only the 2-wire half.
#include "mainwindow.h"
#include "worker_rig.h"
#include "zt_hci.h"
#include "zt_program_font.h"
#include "zt_serial_line.h"
#include "zt_settings.h"
#include "zt_two_wire.h"
#include "zt_virtual_controller.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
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

bool bareBatch(QSerialPort &port,
               const QByteArray &qbaFrame,
               int rounds,
               std::vector<qint64> *samples)
{
    QElapsedTimer clock;
    for (int i = 0; i < rounds; ++i) {
        clock.start();
        if (!bareRoundTrip(port, qbaFrame))
            return false;
        samples->push_back(clock.nsecsElapsed());
    }
    return true;
}

bool workerBatch(zt_sondry_test *worker, int rounds, std::vector<qint64> *samples)
{
    bool ok = true;
    QMetaObject::invokeMethod(
        worker,
        [&] {
            QElapsedTimer clock;
            for (int i = 0; i < rounds && ok; ++i) {
                clock.start();
                QMetaObject::invokeMethod(worker, "startBleTestSlot", Qt::DirectConnection);
                samples->push_back(clock.nsecsElapsed());
                ok = worker->errorCode() == 0;
            }
        },
        Qt::BlockingQueuedConnection);
    return ok;
}

bool rigBatch(zt_sondry_test *worker, int rounds, std::vector<qint64> *samples)
{
    bool finished = false;
    qint32 code = 0;
    QObject context;
    QObject::connect(worker, &zt_sondry_test::testFinish, &context, [&](qint32 i32Code) {
        finished = true;
        code = i32Code;
    });
    QElapsedTimer clock;
    for (int i = 0; i < rounds; ++i) {
        finished = false;
        clock.start();
        emit worker->startBleTest();
        while (!finished)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        samples->push_back(clock.nsecsElapsed());
        if (code != 0)
            return false;
    }
    return true;
}

// posts: results the worker's thread sends back per call, as an exchange does; 0 for the bare
// call there and back.
bool handOverBatch(zt_sondry_test *worker, int posts, int rounds, std::vector<qint64> *samples)
{
    QObject receiver;
    QStringList received;
    bool finished = false;
    QElapsedTimer clock;
    for (int i = 0; i < rounds; ++i) {
        finished = false;
        clock.start();
        QMetaObject::invokeMethod(
            worker,
            [&] {
                for (int post = 0; post < posts; ++post) {
                    const QString line = QStringLiteral("reply data: 04 0E 04 01 1D 20 00");
                    const QColor colour(Qt::black);
                    QMetaObject::invokeMethod(
                        &receiver, [&received, line, colour] { received << line; },
                        Qt::QueuedConnection);
                }
                QMetaObject::invokeMethod(
                    &receiver, [&finished] { finished = true; }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        while (!finished)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        samples->push_back(clock.nsecsElapsed());
        received.clear();
    }
    return true;
}

bool windowBatch(MainWindow &window, QPushButton *send, int rounds, std::vector<qint64> *samples)
{
    QElapsedTimer clock;
    for (int i = 0; i < rounds; ++i) {
        clock.start();
        QMetaObject::invokeMethod(&window, "testStartClicked", Qt::DirectConnection);
        while (!send->isEnabled())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        samples->push_back(clock.nsecsElapsed());
        if (window.worker()->errorCode() != 0)
            return false;
    }
    return true;
}

// The commands one after the other, each event read whole before the next goes out.
bool bareTwoWireBatch(QSerialPort &port,
                      const QList<QByteArray> &commands,
                      int rounds,
                      std::vector<qint64> *samples)
{
    QElapsedTimer clock;
    for (int i = 0; i < rounds; ++i) {
        clock.start();
        for (const QByteArray &command : commands) {
            port.clear(QSerialPort::AllDirections);
            port.write(command);
            port.waitForBytesWritten(500);
            QByteArray event;
            while (event.size() < zt_two_wire::FrameLength && port.waitForReadyRead(500))
                event += port.read(zt_two_wire::FrameLength - event.size());
            if (event != zt_two_wire::statusFrame(false))
                return false;
        }
        samples->push_back(clock.nsecsElapsed());
    }
    return true;
}

int twoWireHalf(QTextStream &out, int rounds)
{
    zt_virtual_controller bareDevice;
    zt_virtual_controller rigDevice;
    bareDevice.setTestInterface(zt_serial_line::Interface::TwoWire);
    rigDevice.setTestInterface(zt_serial_line::Interface::TwoWire);
    if (!bareDevice.start() || !rigDevice.start()) {
        out << "cannot open a pseudo-terminal\n";
        return 1;
    }
    WorkerRig rig;
    rig.worker()->setInterface(zt_serial_line::Interface::TwoWire);
    if (rig.open(rigDevice.portPath()) != 0) {
        out << "worker cannot open " << rigDevice.portPath() << "\n";
        return 1;
    }
    // The RX test: a setup reset and the receiver test, two events.
    const QByteArray frame = zt_hci::bleFrame(zt_hci::BleCommand::RxTest, {});
    rig.worker()->setCommandBytes(frame);
    rig.worker()->setExpectedHeader(zt_hci::bleExpectedHeader(zt_hci::BleCommand::RxTest));
    const QList<QByteArray> commands = zt_two_wire::translateHci(frame).commands;

    QSerialPort barePort;
    barePort.setPortName(bareDevice.portPath());
    if (!barePort.open(QIODevice::ReadWrite)) {
        out << "cannot open " << bareDevice.portPath() << "\n";
        return 1;
    }

    std::vector<qint64> bare, worker;
    const int batch = 200;
    for (int done = -batch; done < rounds; done += batch) {
        std::vector<qint64> b, w;
        if (!bareTwoWireBatch(barePort, commands, batch, &b)
            || !workerBatch(rig.worker(), batch, &w)) {
            out << "a 2-wire exchange failed\n";
            return 1;
        }
        rig.clearLines();
        if (done < 0)
            continue;
        bare.insert(bare.end(), b.begin(), b.end());
        worker.insert(worker.end(), w.begin(), w.end());
    }
    const double bareUs = medianMicros(bare);
    const double workerUs = medianMicros(worker);
    out << "2-wire RX test (" << commands.size() << " commands), rounds " << bare.size()
        << " of each, medians\n";
    out << "bare commands and events " << QString::number(bareUs, 'f', 1) << " us\n";
    out << "worker slot alone        " << QString::number(workerUs, 'f', 1) << " us  ("
        << QString::number(workerUs / bareUs, 'f', 2) << "x bare)\n";
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zt_program_font::apply();
    QTextStream out(stdout);
    const int rounds = argc > 1 ? qMax(10, QString::fromLocal8Bit(argv[1]).toInt()) : 5000;
    const QByteArray mode = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    const bool windowOnly = mode.startsWith("window");

    // Settings and the log file go to the working directory; keep them out of the caller's.
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        return 1;
    if (mode == "window-timed")
        writeSetting(QStringLiteral("log_time"), QStringLiteral("on"));

    if (mode == "two-wire")
        return twoWireHalf(out, rounds);

    zt_virtual_controller bareDevice;
    zt_virtual_controller rigDevice;
    zt_virtual_controller windowDevice;
    if (!bareDevice.start() || !rigDevice.start() || !windowDevice.start()) {
        out << "cannot open a pseudo-terminal\n";
        return 1;
    }
    WorkerRig rig;
    if (rig.open(rigDevice.portPath()) != 0) {
        out << "worker cannot open " << rigDevice.portPath() << "\n";
        return 1;
    }
    const QByteArray frame = zt_hci::bleFrame(zt_hci::BleCommand::RxTest, {});
    rig.worker()->setCommandBytes(frame);
    rig.worker()->setExpectedHeader(zt_hci::bleExpectedHeader(zt_hci::BleCommand::RxTest));

    QSerialPort barePort;
    barePort.setPortName(bareDevice.portPath());
    if (!barePort.open(QIODevice::ReadWrite)) {
        out << "cannot open " << bareDevice.portPath() << "\n";
        return 1;
    }

    MainWindow window;
    window.show();
    if (!QTest::qWaitFor([&] { return window.workerRunning(); }, 10000))
        return 1;
    auto *port = window.findChild<QComboBox *>(QStringLiteral("portCombo"));
    auto *open = window.findChild<QPushButton *>(QStringLiteral("openButton"));
    auto *send = window.findChild<QPushButton *>(QStringLiteral("sendButton"));
    window.findChild<QTabWidget *>(QStringLiteral("testTabs"))->setCurrentIndex(1);
    port->lineEdit()->setText(windowDevice.portPath());
    QTest::keyClick(port->lineEdit(), Qt::Key_Return);
    QTest::mouseClick(open, Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return window.worker()->isOpen(); }, 10000)) {
        out << "the window cannot open " << windowDevice.portPath() << "\n";
        return 1;
    }

    if (windowOnly) {
        std::vector<qint64> samples;
        if (!windowBatch(window, send, rounds, &samples)) {
            out << "an exchange failed\n";
            return 1;
        }
        out << "window Sends " << samples.size() << ", median " << medianMicros(samples) << " us\n";
        return 0;
    }

    // What an exchange sends back besides testFinish: the attempt and three lines.
    const int resultsPerExchange = 4;
    std::vector<qint64> bare, worker, handOver, windowSend, floorBare, floorCarrying;
    // Each batch of window Sends runs right after a batch of the same requests: their ratio
    // is paired like for like, where the medians over all rounds mix moments of the machine.
    std::vector<double> windowPerBatch;
    const int batch = 200;
    // The first batch of each warms up and is not counted.
    for (int done = -batch; done < rounds; done += batch) {
        std::vector<qint64> b, w, r, s, f0, f1;
        if (!bareBatch(barePort, frame, batch, &b) || !workerBatch(rig.worker(), batch, &w)
            || !rigBatch(rig.worker(), batch, &r) || !windowBatch(window, send, batch, &s)
            || !handOverBatch(rig.worker(), 0, batch, &f0)
            || !handOverBatch(rig.worker(), resultsPerExchange, batch, &f1)) {
            out << "an exchange failed\n";
            return 1;
        }
        rig.clearLines();
        if (done < 0)
            continue;
        bare.insert(bare.end(), b.begin(), b.end());
        worker.insert(worker.end(), w.begin(), w.end());
        handOver.insert(handOver.end(), r.begin(), r.end());
        windowSend.insert(windowSend.end(), s.begin(), s.end());
        windowPerBatch.push_back(medianMicros(s) / medianMicros(r));
        floorBare.insert(floorBare.end(), f0.begin(), f0.end());
        floorCarrying.insert(floorCarrying.end(), f1.begin(), f1.end());
    }

    const double bareUs = medianMicros(bare);
    const auto row = [&](const char *name, const std::vector<qint64> &samples) {
        const double us = medianMicros(samples);
        out << name << QString::number(us, 'f', 1) << " us  ("
            << QString::number(us / bareUs, 'f', 2) << "x bare)\n";
    };
    out << "rounds " << bare.size() << " of each, medians\n";
    out << "bare round trip         " << QString::number(bareUs, 'f', 1) << " us\n";
    row("worker slot alone       ", worker);
    row("request to testFinish   ", handOver);
    row("window Send to finish   ", windowSend);
    row("hand-over alone         ", floorBare);
    row("hand-over with results  ", floorCarrying);
    out << "worker slot + hand-over with results: "
        << QString::number(medianMicros(worker) + medianMicros(floorCarrying), 'f', 1)
        << " us against the request's " << QString::number(medianMicros(handOver), 'f', 1)
        << " us\n";
    // Like for like: the same request through the same hand-over, with and without the window.
    std::sort(windowPerBatch.begin(), windowPerBatch.end());
    out << "window Send against the request: "
        << QString::number(medianMicros(windowSend) / medianMicros(handOver), 'f', 2)
        << "x; batch by batch (" << batch << " of each, back to back) median "
        << QString::number(windowPerBatch[windowPerBatch.size() / 2], 'f', 2) << "x, "
        << QString::number(windowPerBatch.front(), 'f', 2) << "x to "
        << QString::number(windowPerBatch.back(), 'f', 2) << "x  (target <= 1.30)\n";
    return twoWireHalf(out, rounds);
}
