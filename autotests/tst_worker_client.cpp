/*
 * Sends test requests through zt_worker_client to a hosted worker, which talks over a serial port
 * to a virtual controller, and checks the result and log lines that come back. Most tests set up
 * the controller, start it, build a Rig on its port path and check ok() before running requests.
 * That order matters because Rig opens the port in its constructor, and declaring the controller
 * first lets it outlive the rig. The last tests leave out the worker and check how line settings
 * reach a QSerialPort. Stored settings are shared between tests, so init() resets them before each
 * one.
 */
#include "zt_awake.h"
#include "zt_hci.h"
#include "zt_serial_line.h"
#include "zt_settings.h"
#include "zt_sondry_test.h"
#include "zt_virtual_controller.h"
#include "zt_worker_client.h"
#include "zt_worker_host.h"

#include <QFile>
#include <QSignalSpy>

#include <QtTest>
#include <memory>

using Fault = zt_virtual_controller::Fault;
using zt_hci::BleCommand;
using zt_test_result::Severity;

// Lets the enums travel in a QVariant, which addColumn() and QFETCH need. The macro specialises a
// Qt template and so must stand outside any namespace.
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(zt_serial_line::Interface)

namespace {

// Takes frame and expected header from the same command, so a reply to another command does not
// match. The exchange keeps its default.
zt_test_result::Request bleRequest(BleCommand command)
{
    zt_test_result::Request request;
    request.command = zt_hci::bleFrame(command, zt_hci::BleParameters());
    request.expectedHeader = zt_hci::bleExpectedHeader(command);
    return request;
}

// Sets the exchange as well, since the default that bleRequest() relies on is not the one for this
// frame.
zt_test_result::Request edrRequest()
{
    zt_test_result::Request request;
    request.exchange = zt_test_result::Exchange::Edr;
    request.command = zt_hci::edrFrame(zt_hci::EdrParameters());
    request.expectedHeader = zt_hci::edrExpectedHeader();
    return request;
}

// A hosted worker open on a virtual controller, run through its client.
class Rig
{
public:
    // Asserts nothing, because a failing QVERIFY would only leave the constructor and let the test
    // go on. Each test has to check ok() itself.
    explicit Rig(zt_virtual_controller &device)
    {
        QSignalSpy opened(&m_host, &zt_worker_host::opened);
        zt_serial_line::Settings line;
        line.port = device.portPath();
        QString error;
        // wait() counts only signals that arrive after it is called, so this relies on opened
        // coming through the event loop once open() has returned. The order of the conditions
        // guards first(), which is read only when a signal was caught.
        m_ok = m_host.open(line, &error) && opened.wait(10000)
               && opened.first().first().toInt() == 0;
    }
    bool ok() const { return m_ok; }
    zt_worker_host &host() { return m_host; }
    zt_worker_client *client() { return m_host.client(); }

    // The result, or one with code NoResult when none came in time.
    zt_test_result::Result run(const zt_test_result::Request &request,
                               QList<zt_test_result::Line> *lines = nullptr)
    {
        // Both spies are connected before the request starts, so no early line is missed, and
        // being local they hold the signals of this run alone.
        QSignalSpy finished(client(), &zt_worker_client::finished);
        QSignalSpy shown(client(), &zt_worker_client::line);
        zt_test_result::Result result;
        result.code = NoResult;
        // A refused request returns at once; an accepted one has 30 s to finish.
        if (!client()->run(request) || !finished.wait(30000))
            return result;
        if (lines) {
            for (const QList<QVariant> &arguments : qAsConst(shown))
                *lines << arguments.first().value<zt_test_result::Line>();
        }
        return finished.first().first().value<zt_test_result::Result>();
    }

    // Differs from the 0, -1 and -51 that the tests expect, so a missing result cannot pass for
    // one of those.
    static constexpr qint32 NoResult = -1001;

private:
    zt_worker_host m_host;
    bool m_ok = false;
};

// Reduces lines to plain ints in their order of arrival, to compare directly with the QList<int>
// column of result_data().
QList<int> severities(const QList<zt_test_result::Line> &lines)
{
    QList<int> out;
    for (const zt_test_result::Line &line : lines)
        out << int(line.severity);
    return out;
}

constexpr int Info = int(Severity::Info);
constexpr int Success = int(Severity::Success);
constexpr int Error = int(Severity::Error);

} // namespace

// QtTest finds the private slots through the meta-object. It runs init() before each test and each
// data row, and uses a slot ending in _data to fill the table for the slot of the same name
// without the ending.
class tst_worker_client : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void result_data();
    void result();
    void probe();
    void stoppedRequest_data();
    void stoppedRequest();
    void frameHeldUntilDueAndReplyTimed();
    void secondRequestWhileBusyIsRefused();
    void sharedWorkerGivesEachClientItsOwn();
    void linesFollowTheirListeners();
    void lineBaudRate_data();
    void lineBaudRate();
    void applySetsThePort();
};

// Removing the file first keeps a value written by one test from reaching the next, such as the
// interval of 60000 from stoppedRequest(). The two writes must follow the removal or they would be
// lost.
void tst_worker_client::init()
{
    QFile::remove(settingsFileName());
    writeSetting(QStringLiteral("repeat_count"), QStringLiteral("2"));
    writeSetting(QStringLiteral("repeat_interval"), QStringLiteral("100"));
}

// The first four columns configure the controller, request is what gets sent, and the rest is the
// expected result. In status and count, -1 stands for an empty optional, which keeps "no status"
// apart from status 0.
void tst_worker_client::result_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("leOnly");
    QTest::addColumn<int>("fixedCount");
    QTest::addColumn<zt_test_result::Request>("request");
    QTest::addColumn<qint32>("code");
    QTest::addColumn<int>("status"); // -1: none
    QTest::addColumn<int>("count");  // -1: none
    QTest::addColumn<bool>("saturated");
    QTest::addColumn<QList<int>>("severities");
    QTest::addColumn<QString>("last");

    const zt_test_result::Request rx = bleRequest(BleCommand::RxTest);
    const zt_test_result::Request end = bleRequest(BleCommand::TestEnd);
    QTest::newRow("success") << Fault::None << 0 << false << -1 << rx << 0 << 0 << -1 << false
                             << QList<int>{Info, Info, Success} << "Sent successfully!";
    QTest::newRow("edr success") << Fault::None << 0 << false << -1 << edrRequest() << 0 << 0 << -1
                                 << false << QList<int>{Info, Info, Success}
                                 << "Configuration data sent successfully!";
    // Reporting the count adds one Info line compared with the plain success row.
    QTest::newRow("test end count")
        << Fault::None << 0 << false << 123 << end << 0 << 0 << 123 << false
        << QList<int>{Info, Info, Info, Success} << "Sent successfully!";
    // 65535 is the largest value of the 16-bit count, so the true number may be higher. The result
    // is still a success but is marked saturated, unlike the 123 above.
    QTest::newRow("counter at its top")
        << Fault::None << 0 << false << 65535 << end << 0 << 0 << 65535 << true
        << QList<int>{Info, Info, Info, Success} << "Sent successfully!";
    // The 0x12 given to the fault must come back as the status. Code -51 is shared with the silent
    // and wrong header rows, so the status is what tells a refusal from those.
    QTest::newRow("refused with status 0x12")
        << Fault::ErrorStatus << 0x12 << false << -1 << end << -51 << 0x12 << -1 << false
        << QList<int>{Info, Info, Error, Info} << "Status 0x12: Invalid HCI Command Parameters";
    // Needs no fault: a controller set to LE only turns down the EDR command by itself.
    QTest::newRow("refused as unknown command")
        << Fault::None << 0 << true << -1 << edrRequest() << -51 << 0x01 << -1 << false
        << QList<int>{Info, Info, Error, Info}
        << "The device answered Command Status 0x01 Unknown HCI Command: the device does not "
           "support this test command";
    QTest::newRow("silent") << Fault::Silent << 0 << false << -1 << rx << -51 << -1 << -1 << false
                            << QList<int>{Error}
                            << "ERROR: Timeout waiting for device response, please try again!";
    // Expects the same outcome as the success row, so the pieces have to be joined before the
    // reply is judged.
    QTest::newRow("reply in pieces")
        << Fault::Split << 5 << false << -1 << rx << 0 << 0 << -1 << false
        << QList<int>{Info, Info, Success} << "Sent successfully!";
    // A reply does arrive here, hence the two Info lines that the silent row lacks, but no status
    // is taken from it.
    QTest::newRow("wrong header") << Fault::WrongHeader << 0 << false << -1 << rx << -51 << -1 << -1
                                  << false << QList<int>{Info, Info, Error}
                                  << "ERROR: Device response data error, please try again!";
    // A default request ends with -1 instead of -51, and its single line has severity Info.
    QTest::newRow("no command") << Fault::None << 0 << false << -1 << zt_test_result::Request()
                                << -1 << -1 << -1 << false << QList<int>{Info}
                                << "ERROR: Invalid test command";
}

void tst_worker_client::result()
{
    QFETCH(Fault, fault);
    QFETCH(int, value);
    QFETCH(bool, leOnly);
    QFETCH(int, fixedCount);
    QFETCH(zt_test_result::Request, request);
    QFETCH(qint32, code);
    QFETCH(int, status);
    QFETCH(int, count);
    QFETCH(bool, saturated);
    QFETCH(QList<int>, severities);
    QFETCH(QString, last);

    zt_virtual_controller device;
    device.setFault(fault, value);
    device.setLeOnly(leOnly);
    device.setFixedCount(fixedCount);
    QVERIFY(device.start());
    Rig rig(device);
    QVERIFY(rig.ok());

    // A worker kept awake watches the line without sleeping: the same outcome either way.
    for (const bool awake : {false, true}) {
        // The deadline is in steady-clock nanoseconds: 60 * 1000000000LL is 60 s from now. The LL
        // suffix matters, as 60000000000 does not fit in a 32-bit int. The first pass uses 0 for a
        // worker that may sleep.
        rig.client()->keepAwakeUntil(awake ? zt_awake::steadyNs() + 60 * 1000000000LL : 0);
        QList<zt_test_result::Line> shown;
        const zt_test_result::Result result = rig.run(request, &shown);
        QCOMPARE(result.code, code);
        QCOMPARE(result.exchange, request.exchange);
        // Folds an empty optional into the -1 of the table; a real status of 0 stays 0.
        QCOMPARE(result.status ? int(*result.status) : -1, status);
        QCOMPARE(result.packetCount ? int(*result.packetCount) : -1, count);
        QCOMPARE(result.saturated, saturated);
        QCOMPARE(result.stopped, false);
        // The leading :: is needed because the fetched variable severities hides the function of
        // that name.
        QCOMPARE(::severities(result.lines), severities);
        QCOMPARE(result.lines.last().text, last);
        // The lines as they came are the result's.
        QCOMPARE(::severities(shown), severities);
        QCOMPARE(shown.last().text, last);
        // The client must be free again once its result is in, or the second pass would be
        // refused.
        QVERIFY(!rig.client()->isBusy());
    }
    rig.client()->keepAwakeUntil(0);
}

void tst_worker_client::probe()
{
    zt_virtual_controller device;
    QVERIFY(device.start());
    Rig rig(device);
    QVERIFY(rig.ok());
    zt_test_result::Request request;
    // The exchange alone selects the work. With no command or header set, this still ends with
    // code 0, where the "no command" row ends with -1.
    request.exchange = zt_test_result::Exchange::Probe;
    const zt_test_result::Result result = rig.run(request);
    QCOMPARE(result.exchange, zt_test_result::Exchange::Probe);
    QCOMPARE(result.code, 0);
    QVERIFY(result.device.answered());
    QCOMPARE(result.device.hasAddress, true);
    QVERIFY(!result.lines.isEmpty());
    for (const zt_test_result::Line &line : result.lines)
        QCOMPARE(line.severity, Severity::Info);
}

void tst_worker_client::stoppedRequest_data()
{
    QTest::addColumn<bool>("awake");
    QTest::newRow("asleep") << false;
    QTest::newRow("kept awake") << true;
}

void tst_worker_client::stoppedRequest()
{
    QFETCH(bool, awake);
    // Replaces the 100 from init() so that the silent request is still waiting when stop() is
    // called, and does not end by running out of attempts.
    writeSetting(QStringLiteral("repeat_interval"), QStringLiteral("60000"));
    zt_virtual_controller device;
    device.setFault(Fault::Silent);
    QVERIFY(device.start());
    Rig rig(device);
    QVERIFY(rig.ok());
    // 120 s outlast the waits below: 10 s for the attempt, 10 s for the end and up to 30 s in
    // Rig::run().
    if (awake)
        rig.client()->keepAwakeUntil(zt_awake::steadyNs() + 120 * 1000000000LL);

    // Waiting for an attempt makes sure that stop() meets a request already under way, not one yet
    // to begin.
    QSignalSpy attempts(rig.host().worker(), &zt_sondry_test::replyAttempt);
    QSignalSpy finished(rig.client(), &zt_worker_client::finished);
    QVERIFY(rig.client()->run(bleRequest(BleCommand::RxTest)));
    QVERIFY(attempts.wait(10000));
    rig.client()->stop();
    QVERIFY(finished.wait(10000));
    const zt_test_result::Result stopped = finished.first().first().value<zt_test_result::Result>();
    QCOMPARE(stopped.code, zt_sondry_test::StoppedCode);
    QCOMPARE(stopped.stopped, true);
    QCOMPARE(stopped.status.has_value(), false);
    QCOMPARE(stopped.lines.last().text, QStringLiteral("ERROR: The test was stopped"));
    QCOMPARE(stopped.lines.last().severity, Severity::Error);

    // The stop was spent on its own request: the next one runs its course.
    device.setFault(Fault::None);
    const zt_test_result::Result next = rig.run(bleRequest(BleCommand::RxTest));
    QCOMPARE(next.code, 0);
    QCOMPARE(next.stopped, false);
    rig.client()->keepAwakeUntil(0);
}

void tst_worker_client::frameHeldUntilDueAndReplyTimed()
{
    zt_virtual_controller device;
    QVERIFY(device.start());
    Rig rig(device);
    QVERIFY(rig.ok());
    // Each frame overwrites this time, so it has to be checked before the next request is run.
    qint64 seenNs = 0;
    connect(&device, &zt_virtual_controller::frameReceived, this,
            [&seenNs] { seenNs = zt_awake::steadyNs(); });

    // Held: the device sees the frame only once it is due, and the reply comes after that.
    zt_test_result::Request held = bleRequest(BleCommand::TestEnd);
    // 300 * 1000000LL ns is 300 ms ahead, on the same steady clock that the result's stamps are
    // compared with.
    held.notBeforeNs = zt_awake::steadyNs() + 300 * 1000000LL;
    const zt_test_result::Result heldResult = rig.run(held);
    QCOMPARE(heldResult.code, 0);
    QVERIFY(seenNs >= held.notBeforeNs);
    // The frame's own stamp lies between its due time and its reply, so that a runner timing
    // the device by it is never told of a frame sent before it was.
    QVERIFY(heldResult.sentNs >= held.notBeforeNs);
    QVERIFY(heldResult.replyNs >= heldResult.sentNs);
    QVERIFY(heldResult.replyNs <= zt_awake::steadyNs());

    // The wait is the request's own: the next one goes out at once, timed from its own reply.
    const qint64 sentNs = zt_awake::steadyNs();
    const zt_test_result::Result next = rig.run(bleRequest(BleCommand::TestEnd));
    QCOMPARE(next.code, 0);
    // sentNs was taken after the held result had arrived, so a reply time left over from that
    // request would fail here.
    QVERIFY(next.replyNs >= sentNs);

    // No reply, no time.
    device.setFault(Fault::Silent);
    const zt_test_result::Result silent = rig.run(bleRequest(BleCommand::TestEnd));
    QCOMPARE(silent.code, -51);
    QCOMPARE(silent.replyNs, qint64(0));
    // The frame is stamped as sent even though no reply came, and the stamp is newer than the
    // previous reply.
    QVERIFY(silent.sentNs > next.replyNs);
}

void tst_worker_client::secondRequestWhileBusyIsRefused()
{
    zt_virtual_controller device;
    // The late reply keeps the first request open while the second is attempted.
    device.setFault(Fault::Late, 150);
    QVERIFY(device.start());
    Rig rig(device);
    QVERIFY(rig.ok());

    QSignalSpy frames(&device, &zt_virtual_controller::frameReceived);
    QSignalSpy finished(rig.client(), &zt_worker_client::finished);
    QVERIFY(rig.client()->run(bleRequest(BleCommand::RxTest)));
    QVERIFY(rig.client()->isBusy());
    QVERIFY(!rig.client()->run(bleRequest(BleCommand::TestEnd)));
    QVERIFY(finished.wait(10000));
    const zt_test_result::Result result = finished.first().first().value<zt_test_result::Result>();
    // Bytes 4 and 5 of the Command Complete event carry the opcode, low byte first: 1D 20 is
    // 0x201D, the receiver test. The reply therefore belongs to the first request and not to
    // TestEnd.
    QCOMPARE(result.reply.mid(4, 2), QByteArray::fromHex("1D20"));
    // Only the first went out.
    QVERIFY(!frames.isEmpty());
    // Compares the content of each frame and not their number, since the repeat count of 2 allows
    // the same frame to go out again.
    for (const QList<QVariant> &frame : qAsConst(frames))
        QCOMPARE(frame.first().toByteArray(), bleRequest(BleCommand::RxTest).command);
    QVERIFY(!rig.client()->isBusy());
}

void tst_worker_client::sharedWorkerGivesEachClientItsOwn()
{
    zt_virtual_controller device;
    device.setFixedCount(7);
    QVERIFY(device.start());
    Rig rig(device);
    QVERIFY(rig.ok());
    // Attaches a second client to the worker that the rig's client already uses, so both listen to
    // the same source.
    zt_worker_client other(rig.host().worker());
    QSignalSpy otherFinished(&other, &zt_worker_client::finished);
    QSignalSpy otherLines(&other, &zt_worker_client::line);

    const zt_test_result::Result mine = rig.run(bleRequest(BleCommand::TestEnd));
    QCOMPARE(mine.code, 0);
    QCOMPARE(mine.packetCount.value_or(0), quint16(7));
    QCOMPARE(otherFinished.count(), 0);
    QCOMPARE(otherLines.count(), 0);

    // A test started through the start signals belongs to no client.
    QSignalSpy finish(rig.host().worker(), &zt_sondry_test::testFinish);
    // This route passes no Request, so the bytes and the expected header must be on the worker
    // before the start signal. The end is watched on the worker itself, as no client reports it.
    rig.host().worker()->setCommandBytes(zt_hci::bleFrame(BleCommand::RxTest, {}));
    rig.host().worker()->setExpectedHeader(zt_hci::bleExpectedHeader(BleCommand::RxTest));
    emit rig.host().worker()->startBleTest();
    QVERIFY(finish.wait(10000));
    QCOMPARE(otherFinished.count(), 0);

    // The second client can still run a request of its own after the tests it had no part in.
    QVERIFY(other.run(bleRequest(BleCommand::RxTest)));
    QVERIFY(otherFinished.wait(10000));
    QCOMPARE(otherFinished.first().first().value<zt_test_result::Result>().code, 0);
}

void tst_worker_client::linesFollowTheirListeners()
{
    zt_virtual_controller device;
    device.setFixedCount(3);
    QVERIFY(device.start());
    Rig rig(device);
    QVERIFY(rig.ok());
    // The number of lines the result held; its lines as they came have all arrived by then.
    const auto run = [&rig] {
        // Rig::run() is not used because it attaches its own spy to line, and the case without a
        // listener could then never arise.
        QSignalSpy finished(rig.client(), &zt_worker_client::finished);
        if (!rig.client()->run(bleRequest(BleCommand::TestEnd)) || !finished.wait(10000))
            return -1;
        return int(finished.first().first().value<zt_test_result::Result>().lines.size());
    };

    // Held by pointer so that it can be destroyed halfway through the test, which also ends its
    // connection.
    auto first = std::make_unique<QSignalSpy>(rig.client(), &zt_worker_client::line);
    QSignalSpy second(rig.client(), &zt_worker_client::line);
    const int lines = run();
    QVERIFY(lines > 0);
    QCOMPARE(first->count(), lines);
    QCOMPARE(second.count(), lines);

    // One listener leaving leaves the other its lines.
    first.reset();
    QCOMPARE(run(), lines);
    // This spy has counted both runs: with 4 lines a run, as in the "test end count" row, it holds
    // 8.
    QCOMPARE(second.count(), 2 * lines);

    // None left, then one again: the lines come back.
    disconnect(rig.client(), &zt_worker_client::line, nullptr, nullptr);
    // The result carries its full set of lines even when nobody listens to them one by one.
    QCOMPARE(run(), lines);
    int seen = 0;
    connect(rig.client(), &zt_worker_client::line, this,
            [&seen](const zt_test_result::Line &) { ++seen; });
    QCOMPARE(run(), lines);
    // Connected after the run without listeners, the counter covers the last run only; lines kept
    // back and delivered late would push it higher.
    QCOMPARE(seen, lines);
}

void tst_worker_client::lineBaudRate_data()
{
    QTest::addColumn<zt_serial_line::Interface>("interface");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<qint32>("baud");
    QTest::addColumn<qint32>("expected");

    using zt_serial_line::Interface;
    QTest::newRow("hci default") << Interface::Hci << false << 57600 << 57600;
    QTest::newRow("hci chosen") << Interface::Hci << true << 115200 << 115200;
    // Until a rate is chosen, the 2-wire interface ignores the 57600 in the settings and uses its
    // own default, while HCI takes the 57600 as it is. Once chosen, the given rate holds for both.
    QTest::newRow("2-wire default")
        << Interface::TwoWire << false << 57600 << zt_serial_line::TwoWireDefaultBaudRate;
    QTest::newRow("2-wire chosen") << Interface::TwoWire << true << 9600 << 9600;
}

void tst_worker_client::lineBaudRate()
{
    QFETCH(zt_serial_line::Interface, interface);
    QFETCH(bool, chosen);
    QFETCH(qint32, baud);
    QFETCH(qint32, expected);

    zt_serial_line::Settings line;
    line.testInterface = interface;
    line.baudChosen = chosen;
    line.baudRate = baud;
    QCOMPARE(line.lineBaudRate(), expected);
    QSerialPort port;
    QString error;
    // Works without a controller: a closed QSerialPort stores the rate for its next opening and
    // reports it at once.
    QVERIFY(zt_serial_line::apply(line, &port, &error));
    QCOMPARE(port.baudRate(), expected);
}

void tst_worker_client::applySetsThePort()
{
    zt_virtual_controller device;
    QVERIFY(device.start());
    zt_serial_line::Settings line;
    line.port = device.portPath();
    // This and the four line values below differ from QSerialPort's defaults of 9600 baud, 8 data
    // bits, no parity, one stop bit and no flow control, so a setting that was not applied shows
    // up.
    line.baudRate = 115200;
    line.baudChosen = true;
    line.dataBits = QSerialPort::Data7;
    line.parity = QSerialPort::EvenParity;
    line.stopBits = QSerialPort::TwoStop;
    line.flowControl = QSerialPort::SoftwareControl;
    QSerialPort port;
    QString error;
    QVERIFY(zt_serial_line::apply(line, &port, &error));
    // The settings go in before the port is opened, so the checks below also show that they
    // survive opening.
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    // QSerialPort can report a name in another form than the path it was given, so the expected
    // name goes through the same conversion.
    QSerialPort named;
    named.setPortName(device.portPath());
    QCOMPARE(port.portName(), named.portName());
    QCOMPARE(port.baudRate(), 115200);
    QCOMPARE(port.dataBits(), QSerialPort::Data7);
    QCOMPARE(port.parity(), QSerialPort::EvenParity);
    QCOMPARE(port.stopBits(), QSerialPort::TwoStop);
    QCOMPARE(port.flowControl(), QSerialPort::SoftwareControl);
    port.close();
}

// Provides a main() with a QCoreApplication, which gives the spies an event loop without needing a
// display.
QTEST_GUILESS_MAIN(tst_worker_client)
#include "tst_worker_client.moc"
