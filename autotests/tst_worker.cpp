/*
 * Tests the worker that sends a test command over a serial line, waits for the reply, retries, and
 * reports the outcome as a code, coloured lines and a typed result. The far end of the
 * pseudo-terminal is either the virtual controller, told to misbehave in a set way, or a bare
 * PtyPair on which the test writes the bytes itself. WorkerRig opens the worker on the near end,
 * runs a frame with the reply header it expects and collects what the worker emits. Retry count
 * and wait come from the settings file, which is removed before each data row, so a test that
 * wants other values writes them before it creates the worker.
 */
#include "ptypair.h"
#include "worker_rig.h"
#include "zt_hci.h"
#include "zt_settings.h"
#include "zt_sondry_test.h"
#include "zt_virtual_controller.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <unistd.h>

using Fault = zt_virtual_controller::Fault;
using zt_hci::BleCommand;

// Lets the two enums travel through QVariant, which the data tables and QFETCH need. It has to
// stand at global scope and ahead of the first use as a column type.
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(BleCommand)

namespace {

// Expected line colours: black for ordinary lines, red for a failure, dark green for the closing
// success line. QColor is a plain value and works without a GUI application.
const QColor kBlack(QStringLiteral("black"));
const QColor kRed(Qt::red);
const QColor kGreen(Qt::darkGreen);

QByteArray bytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}

QByteArray frameFor(BleCommand command)
{
    // Default parameters are enough here, as the tests look at how the worker handles the exchange
    // and not at what the command asks for.
    return zt_hci::bleFrame(command, zt_hci::BleParameters());
}

// Whatever the file holds under the key, without going through the code under test.
QVariant storedSetting(const QString &qsKey)
{
    QSettings settings(settingsFileName(), QSettings::IniFormat);
    return settings.value(qsKey);
}

// The device side of a pseudo-terminal: calls onFrame with each frame the worker writes.
class ScriptedDevice
{
public:
    // The device must be made after the pseudo-terminal is open and must not outlive it, as the
    // callback keeps a reference to it. It answers only while the event loop of the creating
    // thread runs, which is the case while the rig waits for a result.
    explicit ScriptedDevice(PtyPair &pty, std::function<void(const QByteArray &)> onFrame)
        : m_notifier(pty.masterFd(), QSocketNotifier::Read)
    {
        QObject::connect(&m_notifier, &QSocketNotifier::activated, [&pty, onFrame] {
            char buffer[512];
            // One read is taken as one frame, which suits the short commands sent here. End of
            // file and read errors give nothing to pass on and are ignored.
            const ssize_t got = ::read(pty.masterFd(), buffer, sizeof buffer);
            if (got > 0)
                onFrame(QByteArray(buffer, int(got)));
        });
    }

private:
    QSocketNotifier m_notifier;
};

// The frame and header used by the tests that script the device by hand. The header is the first
// six bytes of the reply, 04 0E 04 01 1D 20; the status byte that follows completes it.
const QByteArray kRxFrame = frameFor(BleCommand::RxTest);
const QByteArray kRxHeader = zt_hci::bleExpectedHeader(BleCommand::RxTest);

} // namespace

class tst_worker : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void success_data();
    void success();
    void retryShowsOnlyTheLastAttempt_data();
    void retryShowsOnlyTheLastAttempt();
    void silentDevice();
    void piecewiseReply_data();
    void piecewiseReply();
    void failures_data();
    void failures();
    void emptyCommand();
    void openFailure();
    void repeatSettings_data();
    void repeatSettings();
    void setRepeat_data();
    void setRepeat();
    void readOnlySettingsLeaveTheFile();
    void deviceVanishes_data();
    void deviceVanishes();
    void deviceVanishesAfterHeader();
    void hangUpWhileIdle();
    void replyAttempts_data();
    void replyAttempts();
    void drippingDeviceKeepsTheDeadline();
    void idleChatterIsDroppedAndTold();
    void chatterAfterTheReplyIsNotTaken();
    void stopEndsTheWaitAtOnce();
    void typedResultMirrorsTheLines_data();
    void typedResultMirrorsTheLines();

private:
    // Cuts the wait from the default 500 ms to 100 ms, so that tests which run into timeouts stay
    // quick. Call it before the rig or worker is created, because the value is read then.
    void useShortWaits() { writeSetting(QStringLiteral("repeat_interval"), QStringLiteral("100")); }
};

void tst_worker::init()
{
    // Runs before each data row. Without a file the worker falls back to three tries and 500 ms,
    // which the tests count on where they write nothing.
    QFile::remove(settingsFileName());
}

void tst_worker::success_data()
{
    // The ble column picks which of the rig's two run calls is used; the lines are expected in
    // exactly this order.
    QTest::addColumn<bool>("ble");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("rx test") << true << frameFor(BleCommand::RxTest)
                             << zt_hci::bleExpectedHeader(BleCommand::RxTest)
                             << QStringList{"reply data: 04 0E 04 01 1D 20 00", "return code: 0x0",
                                            "Sent successfully!"};
    // The length byte is 06 here and 04 above: two more bytes follow the status and hold the
    // packet count, so this is the only row with a count line.
    QTest::newRow("test end counts packets")
        << true << frameFor(BleCommand::TestEnd) << zt_hci::bleExpectedHeader(BleCommand::TestEnd)
        << QStringList{"reply data: 04 0E 06 01 1F 20 00 00 00", "return code: 0x0",
                       "Number_Of_Packets: 0", "Sent successfully!"};
    zt_hci::EdrParameters edr;
    edr.channel = 39;
    edr.power = 10;
    edr.packetType = 5;
    QTest::newRow("edr block") << false << zt_hci::edrFrame(edr) << zt_hci::edrExpectedHeader()
                               << QStringList{"reply data: 04 0E 04 01 01 FC 00",
                                              "return code: 0x0",
                                              "Configuration data sent successfully!"};
}

void tst_worker::success()
{
    QFETCH(bool, ble);
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, header);
    QFETCH(QStringList, expected);

    zt_virtual_controller device;
    QVERIFY(device.start());
    QSignalSpy frames(&device, &zt_virtual_controller::frameReceived);
    WorkerRig rig;
    QCOMPARE(rig.open(device.portPath()), 0);

    QCOMPARE(ble ? rig.runBle(frame, header) : rig.runEdr(frame, header), 0);
    QCOMPARE(rig.texts(), expected);
    const QList<WorkerRig::Line> lines = rig.lines();
    // Each line but the last has to be black. The last one carries the verdict and is checked
    // separately.
    for (int i = 0; i < lines.size() - 1; ++i)
        QCOMPARE(lines.at(i).colour, kBlack);
    QCOMPARE(lines.last().colour, kGreen);
    // Exactly one frame with the bytes given: a reply that is accepted at the first try must not
    // lead to a resend.
    QTRY_COMPARE(frames.count(), 1);
    QCOMPARE(frames.first().first().toByteArray(), frame);
}

void tst_worker::retryShowsOnlyTheLastAttempt_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("value");
    // The number of reply lines over both attempts. An attempt that received bytes shows them even
    // if it failed, so a silent first attempt leaves one line and an answered one leaves two.
    QTest::addColumn<int>("replyLines");

    QTest::newRow("silent first") << Fault::Silent << 0 << 1;
    QTest::newRow("error status first") << Fault::ErrorStatus << 0x12 << 2;
    QTest::newRow("wrong header first") << Fault::WrongHeader << 0 << 2;
}

void tst_worker::retryShowsOnlyTheLastAttempt()
{
    QFETCH(Fault, fault);
    QFETCH(int, value);
    QFETCH(int, replyLines);

    useShortWaits();
    zt_virtual_controller device;
    QVERIFY(device.start());
    // A queued fault is used up by one command, so the retry meets a working device. setFault(),
    // used by other tests, stays in force for the commands that follow.
    device.queueFault(fault, value);
    WorkerRig rig;
    QCOMPARE(rig.open(device.portPath()), 0);

    QCOMPARE(
        rig.runBle(frameFor(BleCommand::RxTest), zt_hci::bleExpectedHeader(BleCommand::RxTest)), 0);
    QCOMPARE(device.commandCount(), 2);
    // Of the failed first attempt only its reply may remain in the log. The error and the return
    // code belong to the attempt that decides, so there is no error line and a single return code.
    QCOMPARE(rig.linesStartingWith("reply data: ").size(), replyLines);
    QCOMPARE(rig.linesStartingWith("ERROR").size(), 0);
    QCOMPARE(rig.linesStartingWith("return code: ").size(), 1);
    QCOMPARE(rig.lines().last().text, QStringLiteral("Sent successfully!"));
    QCOMPARE(rig.lines().last().colour, kGreen);
}

void tst_worker::silentDevice()
{
    useShortWaits();
    zt_virtual_controller device;
    // Remains in force, so all three attempts run into the timeout.
    device.setFault(Fault::Silent);
    QVERIFY(device.start());
    WorkerRig rig;
    QCOMPARE(rig.open(device.portPath()), 0);
    QCOMPARE(rig.worker()->repeatCount(), 3u);
    QCOMPARE(rig.worker()->repeatInterval(), 100u);

    QCOMPARE(
        rig.runBle(frameFor(BleCommand::RxTest), zt_hci::bleExpectedHeader(BleCommand::RxTest)),
        -51);
    // The command went out three times, yet there is one line in all: attempts that received
    // nothing are not shown, and the timeout is told once at the end.
    QCOMPARE(device.commandCount(), 3);
    QCOMPARE(rig.lines().size(), 1);
    QCOMPARE(rig.lines().first().text,
             QStringLiteral("ERROR: Timeout waiting for device response, please try again!"));
    QCOMPARE(rig.lines().first().colour, kRed);
}

void tst_worker::piecewiseReply_data()
{
    QTest::addColumn<Fault>("fault");
    // The meaning of the value depends on the fault. For Split and Late it is a delay in
    // milliseconds, for ErrorStatus the status byte to return.
    QTest::addColumn<int>("value");
    QTest::addColumn<BleCommand>("command");

    // The default wait is 500 ms a round, three rounds: gaps above one round need the collection
    // to go on waiting after the first bytes came.
    QTest::newRow("split reply") << Fault::Split << 30 << BleCommand::RxTest;
    QTest::newRow("split test end") << Fault::Split << 30 << BleCommand::TestEnd;
    // 650 ms is longer than one round of 500 but well inside the 1500 of three rounds. A worker
    // that gave up after the first round would send the command again.
    QTest::newRow("status after the header") << Fault::Split << 650 << BleCommand::EnTxTest;
    QTest::newRow("late reply") << Fault::Late << 700 << BleCommand::PowerTest;
}

void tst_worker::piecewiseReply()
{
    QFETCH(Fault, fault);
    QFETCH(int, value);
    QFETCH(BleCommand, command);

    zt_virtual_controller device;
    device.setFault(fault, value);
    QVERIFY(device.start());
    QSignalSpy replies(&device, &zt_virtual_controller::replySent);
    WorkerRig rig;
    QCOMPARE(rig.open(device.portPath()), 0);

    QCOMPARE(rig.runBle(frameFor(command), zt_hci::bleExpectedHeader(command)), 0);
    // One command shows that the worker waited for the rest and did not resend.
    QCOMPARE(device.commandCount(), 1);
    QTRY_COMPARE(replies.count(), 1);
    // The expected line is built from what the controller says it sent, so the pieces have to be
    // joined completely and in order, whichever command the row uses.
    const QByteArray reply = replies.first().first().toByteArray();
    const QList<WorkerRig::Line> replyLines = rig.linesStartingWith("reply data: ");
    QCOMPARE(replyLines.size(), 1);
    QCOMPARE(replyLines.first().text, QStringLiteral("reply data: ") + zt_hci::hexText(reply));
    QCOMPARE(rig.lines().last().text, QStringLiteral("Sent successfully!"));
}

void tst_worker::failures_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("leOnly");
    QTest::addColumn<bool>("ble");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("detail"); // the line after the message, in black

    // The two texts write the status differently: the message has no leading zero, so 0x0C appears
    // as 0xc, while the detail line has two digits, 0x0c.
    QTest::newRow("status 0x12") << Fault::ErrorStatus << 0x12 << false << true
                                 << "ERROR: Test failed, return code = 0x12"
                                 << "Status 0x12: Invalid HCI Command Parameters";
    QTest::newRow("status 0x0c") << Fault::ErrorStatus << 0x0C << false << false
                                 << "ERROR: Test failed, return code = 0xc"
                                 << "Status 0x0c: Command Disallowed";
    QTest::newRow("wrong header") << Fault::WrongHeader << 0 << false << true
                                  << "ERROR: Device response data error, please try again!"
                                  << QString();
    // No fault is set here. A controller limited to LE turns the BR/EDR command down with a
    // Command Status event, which is not the header waited for, so the general message appears and
    // the detail line gives the reason.
    QTest::newRow("command status")
        << Fault::None << 0 << true << false
        << "ERROR: Device response data error, please try again!"
        << "The device answered Command Status 0x01 Unknown HCI Command: the device does not "
           "support this test command";
}

void tst_worker::failures()
{
    QFETCH(Fault, fault);
    QFETCH(int, value);
    QFETCH(bool, leOnly);
    QFETCH(bool, ble);
    QFETCH(QString, message);
    QFETCH(QString, detail);

    useShortWaits();
    zt_virtual_controller device;
    device.setFault(fault, value);
    device.setLeOnly(leOnly);
    QVERIFY(device.start());
    WorkerRig rig;
    QCOMPARE(rig.open(device.portPath()), 0);

    const qint32 code = ble ? rig.runBle(frameFor(BleCommand::TxTest),
                                         zt_hci::bleExpectedHeader(BleCommand::TxTest))
                            : rig.runEdr(zt_hci::edrFrame({}), zt_hci::edrExpectedHeader());
    QCOMPARE(code, -51);
    QCOMPARE(device.commandCount(), 3);
    // Each attempt shows what came back; the failure itself is shown once, last, in red.
    QCOMPARE(rig.linesStartingWith("reply data: ").size(), 3);
    QCOMPARE(rig.linesStartingWith("ERROR").size(), 1);
    // The message is the last line, or the one before it when a detail line follows.
    const int at = rig.lines().size() - (detail.isEmpty() ? 1 : 2);
    QCOMPARE(rig.lines().at(at).text, message);
    QCOMPARE(rig.lines().at(at).colour, kRed);
    if (!detail.isEmpty()) {
        QCOMPARE(rig.lines().last().text, detail);
        QCOMPARE(rig.lines().last().colour, kBlack);
    }
    // The worker keeps the failure for later queries as well. The stored message is the red line
    // alone, without the detail.
    QCOMPARE(rig.worker()->errorCode(), -51);
    QCOMPARE(rig.worker()->errorMessage(), message);
}

void tst_worker::emptyCommand()
{
    zt_virtual_controller device;
    QVERIFY(device.start());
    WorkerRig rig;
    QCOMPARE(rig.open(device.portPath()), 0);

    // An empty frame is turned down with -1, unlike the -51 of a test that was sent and failed. It
    // costs no attempts: one line for each run, in black, and nothing reaches the device.
    QCOMPARE(rig.runBle(QByteArray(), zt_hci::bleExpectedHeader(BleCommand::RxTest)), -1);
    QCOMPARE(rig.runEdr(QByteArray(), zt_hci::edrExpectedHeader()), -1);
    QCOMPARE(rig.lines().size(), 2);
    for (const WorkerRig::Line &line : rig.lines()) {
        QCOMPARE(line.text, QStringLiteral("ERROR: Invalid test command"));
        QCOMPARE(line.colour, kBlack);
    }
    QCOMPARE(device.commandCount(), 0);
}

void tst_worker::openFailure()
{
    WorkerRig rig;
    const qint32 code = rig.open(QStringLiteral("/nonexistent/ttyNONE"));
    QVERIFY(code != 0);
    // NoResult is the rig's mark for an open that gave no answer. Without this check a hanging
    // open could pass as the failure wanted here.
    QVERIFY(code != WorkerRig::NoResult);
    QCOMPARE(code, qint32(QSerialPort::DeviceNotFoundError));
    QVERIFY(!rig.lastOpenMessage().isEmpty());
    QVERIFY(!rig.worker()->isOpen());
}

void tst_worker::repeatSettings_data()
{
    QTest::addColumn<QString>("key");
    // Three kinds of row: a missing, zero or unreadable value is replaced by the default, in the
    // file as well; a value in range is used as it is; a number out of range is limited in memory
    // only, and the file keeps what was written.
    QTest::addColumn<QVariant>("stored"); // invalid: no entry
    QTest::addColumn<uint>("value");
    QTest::addColumn<QString>("fileAfter");

    const QString count = QStringLiteral("repeat_count");
    const QString interval = QStringLiteral("repeat_interval");
    QTest::newRow("count missing") << count << QVariant() << 3u << "3";
    QTest::newRow("count zero") << count << QVariant("0") << 3u << "3";
    QTest::newRow("count text") << count << QVariant("three") << 3u << "3";
    QTest::newRow("count empty") << count << QVariant("") << 3u << "3";
    QTest::newRow("count set") << count << QVariant("7") << 7u << "7";
    // A number below the range is raised to 1 and not treated as unusable, so it does not become
    // the default 3. The upper limits are 100 for the count and 60000 for the interval.
    QTest::newRow("count negative") << count << QVariant("-4") << 1u << "-4";
    QTest::newRow("count huge") << count << QVariant("5000") << 100u << "5000";
    QTest::newRow("interval missing") << interval << QVariant() << 500u << "500";
    QTest::newRow("interval zero") << interval << QVariant("0") << 500u << "500";
    QTest::newRow("interval text") << interval << QVariant("1s") << 500u << "500";
    QTest::newRow("interval set") << interval << QVariant("250") << 250u << "250";
    QTest::newRow("interval negative") << interval << QVariant("-100") << 1u << "-100";
    // This is 2 to the power of 32 and does not fit a 32-bit unsigned value. Cut to 32 bits it
    // would be 0 and give the default 500, so 60000 shows that the number was limited before any
    // narrowing.
    QTest::newRow("interval huge") << interval << QVariant("4294967296") << 60000u << "4294967296";
}

void tst_worker::repeatSettings()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(uint, value);
    QFETCH(QString, fileAfter);

    // An invalid QVariant means that no entry is written, which is different from the row that
    // stores an empty text.
    if (stored.isValid())
        writeSetting(key, stored.toString());
    zt_sondry_test worker;
    QCOMPARE(key == QLatin1String("repeat_count") ? worker.repeatCount() : worker.repeatInterval(),
             value);
    // The repair is written beside the construction, while the worker lives.
    QTRY_COMPARE(storedSetting(key).toString(), fileAfter);
}

void tst_worker::setRepeat_data()
{
    QTest::addColumn<uint>("count");
    QTest::addColumn<uint>("interval");
    QTest::addColumn<uint>("countAfter");
    QTest::addColumn<uint>("intervalAfter");

    // Zero asks for the built-in defaults, 3 and 500, and not for the 9 and 900 the test has put
    // in the file.
    QTest::newRow("zero gives the defaults") << 0u << 0u << 3u << 500u;
    QTest::newRow("in range") << 7u << 250u << 7u << 250u;
    QTest::newRow("lowest") << 1u << 1u << 1u << 1u;
    // The interval is the largest value of a 32-bit uint, so limiting it must not involve a signed
    // conversion that would make it negative.
    QTest::newRow("above the bounds") << 5000u << 4294967295u << 100u << 60000u;
}

void tst_worker::setRepeat()
{
    QFETCH(uint, count);
    QFETCH(uint, interval);
    QFETCH(uint, countAfter);
    QFETCH(uint, intervalAfter);

    // Both stored values are valid and differ from each expected result, so a worker that kept
    // them would be noticed. They must still be in the file afterwards: setRepeat() counts for
    // this worker only.
    writeSetting(QStringLiteral("repeat_count"), QStringLiteral("9"));
    writeSetting(QStringLiteral("repeat_interval"), QStringLiteral("900"));
    zt_sondry_test worker;
    worker.setRepeat(count, interval);
    QCOMPARE(worker.repeatCount(), countAfter);
    QCOMPARE(worker.repeatInterval(), intervalAfter);
    QCOMPARE(storedSetting(QStringLiteral("repeat_count")).toString(), QString("9"));
    QCOMPARE(storedSetting(QStringLiteral("repeat_interval")).toString(), QString("900"));
}

void tst_worker::readOnlySettingsLeaveTheFile()
{
    writeSetting(QStringLiteral("repeat_count"), QStringLiteral("zero"));
    // With ReadOnly the default still replaces the unreadable text in memory, but the file is not
    // repaired: the text stays and the missing interval is not added.
    zt_sondry_test worker(zt_sondry_test::SettingsUse::ReadOnly);
    QCOMPARE(worker.repeatCount(), 3u);
    QCOMPARE(storedSetting(QStringLiteral("repeat_count")).toString(), QString("zero"));
    QVERIFY(!storedSetting(QStringLiteral("repeat_interval")).isValid());
}

void tst_worker::deviceVanishes_data()
{
    QTest::addColumn<int>("answeredFirst");

    QTest::newRow("on the first command") << 0;
    QTest::newRow("after one answered command") << 1;
}

void tst_worker::deviceVanishes()
{
    QFETCH(int, answeredFirst);

    zt_virtual_controller device;
    // For CloseLine the value is the number of commands answered before the line is closed.
    device.setFault(Fault::CloseLine, answeredFirst);
    QVERIFY(device.start());
    QSignalSpy closed(&device, &zt_virtual_controller::lineClosed);
    WorkerRig rig;
    QCOMPARE(rig.open(device.portPath()), 0);

    const QByteArray frame = frameFor(BleCommand::RxTest);
    const QByteArray header = zt_hci::bleExpectedHeader(BleCommand::RxTest);
    for (int i = 0; i < answeredFirst; ++i)
        QCOMPARE(rig.runBle(frame, header), 0);
    // Drops the lines of the answered runs, so that the count of errors below covers the failing
    // run only.
    rig.clearLines();

    QCOMPARE(rig.runBle(frame, header), -51);
    QTRY_COMPARE(closed.count(), 1);
    QCOMPARE(rig.linesStartingWith("ERROR").size(), 1);
    QCOMPARE(rig.lines().last().colour, kRed);
    // A hung up terminal keeps reporting itself ready, so a notifier left armed would fire again
    // and again and keep the thread busy.
    QCOMPARE(rig.armedNotifiers(), 0);
    // The line is gone: a further test ends with an error too, and the thread stays quiet.
    QCOMPARE(rig.runBle(frame, header), -51);
    QCOMPARE(rig.portError(), QSerialPort::ResourceError);
    QCOMPARE(rig.armedNotifiers(), 0);
    // With one answered command the controller sees two: that one and the command on which it
    // closed. Neither the retries nor the further test can reach it.
    QCOMPARE(device.commandCount(), answeredFirst + 1);
    // The worker does not close the port by itself, so closing stays with the one who opened it,
    // even though the line is dead.
    QVERIFY(rig.worker()->isOpen());
}

void tst_worker::deviceVanishesAfterHeader()
{
    PtyPair pty;
    QVERIFY(pty.open());
    WorkerRig rig;
    QCOMPARE(rig.open(pty.slavePath()), 0);

    const QByteArray frame = frameFor(BleCommand::RxTest);
    // Does by hand what the rig's run call does, because the test has to act while the worker is
    // still waiting. Both spies exist before the start signal, so no early signal is missed.
    rig.worker()->setCommandBytes(frame);
    rig.worker()->setExpectedHeader(zt_hci::bleExpectedHeader(BleCommand::RxTest));
    QSignalSpy finished(&rig, &WorkerRig::finished);
    QSignalSpy arrived(&rig, &WorkerRig::bytesArrived);
    emit rig.worker()->startBleTest();

    QCOMPARE(pty.readMaster(frame.size(), 10000), frame);
    // Six of the seven bytes of the reply: the header matches and only the status is missing. This
    // leads to another message than a device that said nothing.
    QVERIFY(pty.writeMaster(bytes("040e04011d20")));
    // Once the worker has the header, hang up while it waits for the status byte (a hang-up
    // drops what the port has not read yet).
    QVERIFY(arrived.wait(10000));
    pty.closeMaster();
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.first().first().value<qint32>(), -51);
    QCOMPARE(
        rig.lines().last().text,
        QStringLiteral("ERROR: Timeout waiting for device test to complete, please try again!"));
    QCOMPARE(rig.lines().last().colour, kRed);
    // The bytes that did arrive are still shown, without anything in place of the missing status.
    QCOMPARE(rig.linesStartingWith("reply data: ").first().text,
             QStringLiteral("reply data: 04 0E 04 01 1D 20"));
    QCOMPARE(rig.armedNotifiers(), 0);
}

void tst_worker::hangUpWhileIdle()
{
    PtyPair pty;
    QVERIFY(pty.open());
    WorkerRig rig;
    QCOMPARE(rig.open(pty.slavePath()), 0);
    // Makes the later zero meaningful: the port was being watched before the line went away.
    QVERIFY(rig.armedNotifiers() > 0);

    pty.closeMaster();
    // No test is running, so the worker has to notice the hang-up by itself and stop watching the
    // port.
    QTRY_COMPARE(rig.armedNotifiers(), 0);
    QVERIFY(rig.worker()->isOpen());
}

void tst_worker::replyAttempts_data()
{
    QTest::addColumn<Fault>("fault");
    // The attempt numbers announced, in order, starting at 1. An error status is a complete answer
    // and is retried all the same.
    QTest::addColumn<QList<int>>("attempts");

    QTest::newRow("answering device") << Fault::None << QList<int>{1};
    QTest::newRow("silent device") << Fault::Silent << QList<int>{1, 2, 3};
    QTest::newRow("error status each time") << Fault::ErrorStatus << QList<int>{1, 2, 3};
}

void tst_worker::replyAttempts()
{
    QFETCH(Fault, fault);
    QFETCH(QList<int>, attempts);

    useShortWaits();
    zt_virtual_controller device;
    device.setFault(fault, 0x12);
    QVERIFY(device.start());
    WorkerRig rig;
    QCOMPARE(rig.open(device.portPath()), 0);
    QSignalSpy waits(&rig, &WorkerRig::replyAttempt);

    rig.runBle(kRxFrame, kRxHeader);
    QCOMPARE(waits.size(), attempts.size());
    for (int i = 0; i < attempts.size(); ++i) {
        // The first argument is the attempt, the second the number of attempts allowed. The total
        // stays 3 even when the first one succeeds.
        QCOMPARE(waits.at(i).at(0).toInt(), attempts.at(i));
        QCOMPARE(waits.at(i).at(1).toInt(), 3);
    }
}

void tst_worker::drippingDeviceKeepsTheDeadline()
{
    // Three waits of 100 ms: each attempt has 300 ms, however the bytes trickle in. Were each
    // byte to restart the wait, the 255 parameter bytes would all come and complete the event.
    useShortWaits();
    PtyPair pty;
    QVERIFY(pty.open());
    QTimer drip;
    // One byte each 30 ms makes about ten in 300 ms, while all 255 would need over seven seconds.
    // The gaps are far shorter than a round of 100 ms, so no single round ever passes without a
    // byte.
    drip.setInterval(30);
    QObject::connect(&drip, &QTimer::timeout, [&pty] { pty.writeMaster(bytes("00")); });
    ScriptedDevice device(pty, [&pty, &drip](const QByteArray &) {
        // The third byte announces 255 parameter bytes, so the event is complete only at 258. Each
        // resend reaches this again: the start is written anew and the timer begins afresh.
        pty.writeMaster(bytes("040eff"));
        drip.start();
    });
    WorkerRig rig;
    QCOMPARE(rig.open(pty.slavePath()), 0);

    QCOMPARE(rig.runBle(kRxFrame, kRxHeader), -51);
    drip.stop();
    const QList<WorkerRig::Line> replies = rig.linesStartingWith("reply data: ");
    QCOMPARE(replies.size(), 3);
    for (const WorkerRig::Line &line : replies) {
        // The prefix has two spaces and n bytes are parted by n - 1, so the line has n + 1 spaces:
        // three bytes give four, less one is three.
        const int bytesShown = line.text.count(' ') - 1;
        QVERIFY2(bytesShown < 3 + 255, qPrintable(line.text));
    }
    QCOMPARE(rig.lines().last().colour, kRed);
}

void tst_worker::idleChatterIsDroppedAndTold()
{
    PtyPair pty;
    QVERIFY(pty.open());
    WorkerRig rig;
    QCOMPARE(rig.open(pty.slavePath()), 0);

    // Far more than the port may hold: the worker keeps taking it off the line.
    const int chatter = int(8 * zt_sondry_test::ReadBufferSize);
    QVERIFY(pty.writeMaster(QByteArray(chatter, 'x')));
    // The counter has to reach the full number, so bytes that arrive between tests are counted as
    // they are thrown away.
    QTRY_COMPARE(rig.worker()->idleBytes(), qint64(chatter));

    // Created only after the chatter, so it answers the test command alone. The appended null
    // character is the status byte for success.
    ScriptedDevice device(pty, [&pty](const QByteArray &) { pty.writeMaster(kRxHeader + '\0'); });
    QCOMPARE(rig.runBle(kRxFrame, kRxHeader), 0);
    QCOMPARE(rig.lines().first().text,
             QStringLiteral("WARNING: The device sent %1 bytes while no test ran; they were "
                            "dropped")
                 .arg(chatter));
    // The warning comes ahead of the result and is given once. The counter then returns to zero,
    // so the next test does not report the same bytes again.
    QCOMPARE(rig.linesStartingWith("WARNING").size(), 1);
    QCOMPARE(rig.lines().last().text, QStringLiteral("Sent successfully!"));
    QCOMPARE(rig.worker()->idleBytes(), 0);
}

void tst_worker::chatterAfterTheReplyIsNotTaken()
{
    PtyPair pty;
    QVERIFY(pty.open());
    ScriptedDevice device(pty, [&pty](const QByteArray &) {
        // The third header byte, 04, makes the event 3 + 4 = 7 bytes long: the header and one
        // status byte. The filler follows in the same write, so the worker has to stop by length
        // and not when the line goes quiet.
        pty.writeMaster(kRxHeader + '\0' + QByteArray(4 * zt_sondry_test::ReadBufferSize, 'x'));
    });
    WorkerRig rig;
    QCOMPARE(rig.open(pty.slavePath()), 0);

    QCOMPARE(rig.runBle(kRxFrame, kRxHeader), 0);
    // The shown reply ends with the status 00. One more byte would mean that filler was taken into
    // the result.
    QCOMPARE(rig.linesStartingWith("reply data: ").first().text,
             QStringLiteral("reply data: 04 0E 04 01 1D 20 00"));
}

void tst_worker::stopEndsTheWaitAtOnce()
{
    // Left alone the test would wait three minutes.
    writeSetting(QStringLiteral("repeat_interval"), QStringLiteral("60000"));
    zt_virtual_controller device;
    device.setFault(Fault::Silent);
    QVERIFY(device.start());
    WorkerRig rig;
    QCOMPARE(rig.open(device.portPath()), 0);
    QSignalSpy waits(&rig, &WorkerRig::replyAttempt);
    QSignalSpy finished(&rig, &WorkerRig::finished);

    rig.worker()->setCommandBytes(kRxFrame);
    rig.worker()->setExpectedHeader(kRxHeader);
    emit rig.worker()->startBleTest();
    // Waits until the first attempt is under way. A stop sent earlier would test something else
    // than breaking off a wait.
    QVERIFY(waits.wait(10000));
    rig.worker()->abortTest();
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().value<qint32>(), -51);
    // The stop replaces the timeout message and ends the retries too: one line, and only one
    // attempt was announced.
    QCOMPARE(rig.lines().size(), 1);
    QCOMPARE(rig.lines().last().text, QStringLiteral("ERROR: The test was stopped"));
    QCOMPARE(rig.lines().last().colour, kRed);
    QCOMPARE(waits.size(), 1);

    // The request was spent: the next test runs in full.
    device.setFault(Fault::None);
    rig.clearLines();
    // This run needs success and not just an end, since a stop request that was still pending
    // would break it off with -51.
    QCOMPARE(rig.runBle(kRxFrame, kRxHeader), 0);
}

void tst_worker::typedResultMirrorsTheLines_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("leOnly");
    QTest::addColumn<bool>("ble");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<qint32>("code");
    // The typed result holds status and count as optional values; -1 stands for an absent one in
    // the table. This keeps a count of 0 packets apart from no count at all.
    QTest::addColumn<int>("status"); // -1: none
    QTest::addColumn<int>("count");  // -1: none

    const QByteArray rx = frameFor(BleCommand::RxTest);
    const QByteArray end = frameFor(BleCommand::TestEnd);
    QTest::newRow("success") << Fault::None << 0 << false << true << rx << 0 << 0 << -1;
    QTest::newRow("test end count") << Fault::None << 0 << false << true << end << 0 << 0 << 0;
    QTest::newRow("status 0x12") << Fault::ErrorStatus << 0x12 << false << true << rx << -51 << 0x12
                                 << -1;
    // The 0x01 comes from a Command Status event and not from the reply waited for. The result
    // carries it even so, while its code is that of a failed test.
    QTest::newRow("command status")
        << Fault::None << 0 << true << false << zt_hci::edrFrame(zt_hci::EdrParameters()) << -51
        << 0x01 << -1;
    QTest::newRow("silent") << Fault::Silent << 0 << false << true << rx << -51 << -1 << -1;
    QTest::newRow("wrong header") << Fault::WrongHeader << 0 << false << true << rx << -51 << -1
                                  << -1;
    // Without a command there is nothing to wait for, so neither status nor count nor reply
    // exists, but a result is still delivered.
    QTest::newRow("no command") << Fault::None << 0 << false << true << QByteArray() << -1 << -1
                                << -1;
}

void tst_worker::typedResultMirrorsTheLines()
{
    QFETCH(Fault, fault);
    QFETCH(int, value);
    QFETCH(bool, leOnly);
    QFETCH(bool, ble);
    QFETCH(QByteArray, frame);
    QFETCH(qint32, code);
    QFETCH(int, status);
    QFETCH(int, count);

    useShortWaits();
    zt_virtual_controller device;
    device.setFault(fault, value);
    device.setLeOnly(leOnly);
    QVERIFY(device.start());
    WorkerRig rig;
    QCOMPARE(rig.open(device.portPath()), 0);
    // Only the test end frame needs its own header; the other BLE rows, the empty frame included,
    // go with the receiver test.
    const QByteArray header = ble ? zt_hci::bleExpectedHeader(frame == frameFor(BleCommand::TestEnd)
                                                                  ? BleCommand::TestEnd
                                                                  : BleCommand::RxTest)
                                  : zt_hci::edrExpectedHeader();
    QCOMPARE(ble ? rig.runBle(frame, header) : rig.runEdr(frame, header), code);

    QCOMPARE(rig.results().size(), 1);
    // The result has to be there before the finish signal, so that whoever reacts to the finish
    // can already use it.
    QVERIFY(rig.resultsBeforeFinish());
    const zt_test_result::Result result = rig.results().first();
    // This run sets no id of its own, so the result is expected to carry 0.
    QCOMPARE(result.id, quint64(0));
    QCOMPARE(result.code, code);
    QCOMPARE(result.status ? int(*result.status) : -1, status);
    QCOMPARE(result.packetCount ? int(*result.packetCount) : -1, count);
    QCOMPARE(result.saturated, false);
    QCOMPARE(result.stopped, false);
    // What the window sees, line for line, is the result's lines in their colours.
    const QList<WorkerRig::Line> shown = rig.lines();
    QCOMPARE(result.lines.size(), shown.size());
    for (int i = 0; i < shown.size(); ++i) {
        QCOMPARE(result.lines.at(i).text, shown.at(i).text);
        // The result stores a severity and not a colour. The mapping has to give the very colour
        // the line was emitted with.
        QCOMPARE(zt_test_result::colourOf(result.lines.at(i).severity), shown.at(i).colour);
    }
    const QList<WorkerRig::Line> replies = rig.linesStartingWith(QStringLiteral("reply data: "));
    // The reply is empty exactly when no reply line was shown. After three failed attempts there
    // are three such lines, and the result keeps the last of them.
    QCOMPARE(result.reply.isEmpty(), replies.isEmpty());
    if (!replies.isEmpty())
        QCOMPARE(QStringLiteral("reply data: ") + zt_hci::hexText(result.reply),
                 replies.last().text);
}

// The worker needs an event loop but no windows, so a core application is enough and the tests run
// without a display.
QTEST_GUILESS_MAIN(tst_worker)
#include "tst_worker.moc"
