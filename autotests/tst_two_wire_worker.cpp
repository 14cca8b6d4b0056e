#include "ptypair.h"
#include "worker_rig.h"
#include "zt_hci.h"
#include "zt_probe.h"
#include "zt_serial_line.h"
#include "zt_settings.h"
#include "zt_sondry_test.h"
#include "zt_two_wire.h"
#include "zt_virtual_controller.h"

#include <QFile>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QtTest>

#include <functional>
#include <unistd.h>

using zt_hci::BleCommand;
using zt_serial_line::Interface;
using Fault = zt_virtual_controller::Fault;

Q_DECLARE_METATYPE(BleCommand)
Q_DECLARE_METATYPE(Fault)

namespace {

const QColor kBlack(QStringLiteral("black"));
const QColor kRed(Qt::red);
const QColor kGreen(Qt::darkGreen);

QByteArray word(quint16 value)
{
    QByteArray bytes;
    bytes.append(char(value >> 8));
    bytes.append(char(value & 0xFF));
    return bytes;
}

// The events, MSB first: LE_Test_Status (bit 15 clear, status in bit 0) and LE_Packet_Report
// (bit 15 set, a 15-bit count).
const QByteArray kStatusOk = word(0x0000);
const QByteArray kStatusError = word(0x0001);
QByteArray packetReport(int count)
{
    return word(quint16(0x8000 | count));
}

bool isTestEnd(quint16 command)
{
    return (command >> 14) == 3;
}

// The device end of a 2-wire line: cuts what the worker writes into two-byte commands and
// answers each as the script says; by default as a well-behaved device (status success, and
// a packet report of count for a test end).
class TwoWireDevice
{
public:
    // The bytes sent back for the command'th command (from 0); an empty answer is silence.
    using Script = std::function<QByteArray(quint16 command, int index)>;

    explicit TwoWireDevice(PtyPair &pty)
        : m_pty(pty)
        , m_notifier(pty.masterFd(), QSocketNotifier::Read)
    {
        QObject::connect(&m_notifier, &QSocketNotifier::activated, [this] { take(); });
    }

    void setScript(Script script) { m_script = std::move(script); }
    void setCount(int count) { m_count = count; }
    QList<quint16> commands() const { return m_commands; }
    QStringList commandTexts() const
    {
        QStringList texts;
        for (quint16 command : m_commands)
            texts << QString::fromLatin1(word(command).toHex(' ').toUpper());
        return texts;
    }
    int readsWithMoreThanOneCommand() const { return m_crowdedReads; }
    // The device goes away: the worker's side of the line sees a hang-up.
    void hangUp()
    {
        m_notifier.setEnabled(false);
        m_pty.closeMaster();
    }

    QByteArray standardAnswer(quint16 command) const
    {
        return isTestEnd(command) ? packetReport(m_count) : kStatusOk;
    }

private:
    void take()
    {
        char buffer[512];
        const ssize_t got = ::read(m_pty.masterFd(), buffer, sizeof buffer);
        if (got <= 0)
            return;
        m_pending.append(buffer, int(got));
        if (m_pending.size() > 2)
            ++m_crowdedReads;
        while (m_pending.size() >= 2) {
            const quint16 command
                = quint16((quint8(m_pending.at(0)) << 8) | quint8(m_pending.at(1)));
            m_pending.remove(0, 2);
            const int index = m_commands.size();
            m_commands.append(command);
            const QByteArray answer = m_script ? m_script(command, index) : standardAnswer(command);
            if (!answer.isEmpty())
                m_pty.writeMaster(answer);
        }
    }

    PtyPair &m_pty;
    QSocketNotifier m_notifier;
    Script m_script;
    QByteArray m_pending;
    QList<quint16> m_commands;
    int m_count = 0;
    int m_crowdedReads = 0;
};

zt_hci::BleParameters
parameters(quint8 channel, quint8 length, quint8 payload, quint8 phy, quint8 modulation = 0)
{
    zt_hci::BleParameters p;
    p.channel = channel;
    p.dataLength = length;
    p.payload = payload;
    p.phy = phy;
    p.modulationIndex = modulation;
    return p;
}

QByteArray hciFrame(BleCommand command, const zt_hci::BleParameters &p = {})
{
    return zt_hci::bleFrame(command, p);
}

// How the device misbehaves in faults(): on the first attempt only, or on every one.
enum class Misbehaviour {
    Silent,
    ErrorStatus,
    WrongKind,
    OneByte,
    GarbageBefore,
    GarbageAfter,
};

} // namespace

Q_DECLARE_METATYPE(Misbehaviour)

namespace {

// "00 00 40 00" from the words.
QStringList texts(const QList<quint16> &commands)
{
    QStringList out;
    for (quint16 command : commands)
        out << QString::fromLatin1(word(command).toHex(' ').toUpper());
    return out;
}

const quint16 kReset = 0x0000;
const quint16 kTestEnd = 0xC000;

} // namespace

class tst_two_wire_worker : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void interfaceDefaultsToHci();
    void sequences_data();
    void sequences();
    void packetCount_data();
    void packetCount();
    void refusedBeforeWriting_data();
    void refusedBeforeWriting();
    void faults_data();
    void faults();
    void chatterBetweenTestsIsNotAnEvent();
    void stopEndsTheWait();
    void deviceHangsUp();
    void captureIsRefused();
    void typedRequest();
    void probe_data();
    void probe();
    void virtualDevice_data();
    void virtualDevice();
    void virtualDeviceProbe_data();
    void virtualDeviceProbe();

private:
    // A worker on 2-wire at the slave end of the pair.
    static bool openTwoWire(WorkerRig &rig, PtyPair &pty)
    {
        rig.worker()->setInterface(Interface::TwoWire);
        return pty.open() && rig.open(pty.slavePath()) == 0;
    }
    static bool openTwoWire(WorkerRig &rig, zt_virtual_controller &device)
    {
        device.setTestInterface(Interface::TwoWire);
        rig.worker()->setInterface(Interface::TwoWire);
        return device.start() && rig.open(device.portPath()) == 0;
    }
};

void tst_two_wire_worker::init()
{
    QFile::remove(settingsFileName());
    // Short waits: failing attempts end soon.
    writeSetting(QStringLiteral("repeat_interval"), QStringLiteral("100"));
}

void tst_two_wire_worker::interfaceDefaultsToHci()
{
    zt_sondry_test worker;
    QCOMPARE(worker.testInterface(), Interface::Hci);
    worker.setInterface(Interface::TwoWire);
    QCOMPARE(worker.testInterface(), Interface::TwoWire);
}

void tst_two_wire_worker::sequences_data()
{
    QTest::addColumn<QByteArray>("hci");
    QTest::addColumn<QStringList>("commands"); // what the device receives, in order
    QTest::addColumn<int>("count");            // the report's count; -1: no test end

    // Words: command in bits 15-14, then channel or setup control in 13-8, the low length bits
    // or setup parameter in 7-2, the payload in 1-0. Every test starts from a setup reset.
    QTest::newRow("rx v1") << hciFrame(BleCommand::RxTest, parameters(5, 0, 0, 1))
                           << QStringList{"00 00", "45 00"} << -1;
    QTest::newRow("tx v1") << hciFrame(BleCommand::TxTest, parameters(19, 37, 2, 1))
                           << QStringList{"00 00", "93 96"} << -1;
    QTest::newRow("en tx 2M, 255 octets")
        << hciFrame(BleCommand::EnTxTest, parameters(39, 255, 1, 2))
        << QStringList{"00 00", "01 0C", "02 08", "A7 FD"} << -1;
    QTest::newRow("en tx coded S=2, 11111111")
        << hciFrame(BleCommand::EnTxTest, parameters(0, 37, 4, 4))
        << QStringList{"00 00", "02 10", "80 97"} << -1;
    QTest::newRow("en rx coded, stable index")
        << hciFrame(BleCommand::EnRxTest, parameters(10, 0, 0, 3, 1))
        << QStringList{"00 00", "02 0C", "03 04", "4A 00"} << -1;
    QTest::newRow("test end") << hciFrame(BleCommand::TestEnd) << QStringList{"C0 00"} << 1500;
    QTest::newRow("reset") << hciFrame(BleCommand::LeReset) << QStringList{"00 00"} << -1;
}

void tst_two_wire_worker::sequences()
{
    QFETCH(QByteArray, hci);
    QFETCH(QStringList, commands);
    QFETCH(int, count);

    PtyPair pty;
    WorkerRig rig;
    QVERIFY(openTwoWire(rig, pty));
    TwoWireDevice device(pty);
    device.setCount(qMax(count, 0));

    // The HCI header still comes with the frame, as every caller gives it.
    QCOMPARE(rig.runBle(hci, QByteArray::fromHex("040e04011d20")), 0);
    QCOMPARE(device.commandTexts(), commands);
    // One command a read: the next went out only after the event for the one before.
    QCOMPARE(device.readsWithMoreThanOneCommand(), 0);

    // Each command and each event in words, in order: command, its bytes back, the event.
    const QStringList lines = rig.texts();
    int at = 0;
    for (const QString &command : commands) {
        at = lines.indexOf(QRegularExpression("^2-wire command: .*\\(" + command + "\\)$"), at);
        QVERIFY2(at >= 0, qPrintable(command + " not logged in " + lines.join('\n')));
        const bool end = command == QLatin1String("C0 00");
        QCOMPARE(lines.value(at + 1),
                 QStringLiteral("reply data: ")
                     + (end ? texts({quint16(0x8000 | count)}).first() : QStringLiteral("00 00")));
        QCOMPARE(lines.value(at + 2),
                 end ? QStringLiteral("2-wire event: LE_Packet_Report %1 packets").arg(count)
                     : QStringLiteral("2-wire event: LE_Test_Status success"));
    }
    QCOMPARE(rig.linesStartingWith("2-wire command: ").size(), commands.size());
    QCOMPARE(rig.linesStartingWith("Number_Of_Packets: ").size(), count >= 0 ? 1 : 0);
    if (count >= 0)
        QCOMPARE(rig.linesStartingWith("Number_Of_Packets: ").first().text,
                 QStringLiteral("Number_Of_Packets: %1").arg(count));
    const QList<WorkerRig::Line> all = rig.lines();
    for (int i = 0; i < all.size() - 1; ++i)
        QCOMPARE(all.at(i).colour, kBlack);
    QCOMPARE(all.last().text, QStringLiteral("Sent successfully!"));
    QCOMPARE(all.last().colour, kGreen);
    QCOMPARE(rig.worker()->errorCode(), 0);
    // The typed outcome says the same as the lines.
    QTRY_COMPARE(rig.results().size(), 1);
    const zt_test_result::Result result = rig.results().first();
    QCOMPARE(result.code, 0);
    QCOMPARE(result.packetCount.has_value(), count >= 0);
    if (count >= 0)
        QCOMPARE(int(*result.packetCount), count);
    QCOMPARE(result.status, std::optional<quint8>(0));
    QCOMPARE(result.reply, count >= 0 ? packetReport(count) : kStatusOk);
    QCOMPARE(result.lines.size(), all.size());
    QVERIFY(rig.resultsBeforeFinish());
}

void tst_two_wire_worker::packetCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("usable");

    QTest::newRow("none") << 0 << true;
    QTest::newRow("one") << 1 << true;
    QTest::newRow("one below the top") << 32766 << true;
    QTest::newRow("saturated") << 32767 << false;
}

void tst_two_wire_worker::packetCount()
{
    QFETCH(int, count);
    QFETCH(bool, usable);

    PtyPair pty;
    WorkerRig rig;
    QVERIFY(openTwoWire(rig, pty));
    TwoWireDevice device(pty);
    device.setCount(count);

    const qint32 code
        = rig.runBle(hciFrame(BleCommand::TestEnd), zt_hci::bleExpectedHeader(BleCommand::TestEnd));
    QCOMPARE(code, usable ? 0 : -51);
    const QList<WorkerRig::Line> counts = rig.linesStartingWith("Number_Of_Packets: ");
    if (usable) {
        QCOMPARE(counts.size(), 1);
        QCOMPARE(counts.first().text, QStringLiteral("Number_Of_Packets: %1").arg(count));
        QCOMPARE(rig.lines().last().text, QStringLiteral("Sent successfully!"));
        QTRY_COMPARE(rig.results().size(), 1);
        QCOMPARE(rig.results().first().packetCount, std::optional<quint16>(quint16(count)));
        QVERIFY(!rig.results().first().saturated);
        return;
    }
    // A stopped counter is no count: no count line for a reader to take, an error instead, and
    // no second test end (the test is over; a second one would count nothing).
    QCOMPARE(counts.size(), 0);
    QCOMPARE(device.commandTexts(), QStringList{"C0 00"});
    QCOMPARE(rig.lines().last().text,
             QStringLiteral("ERROR: The packet counter reached 32767; the count is not usable"));
    QCOMPARE(rig.lines().last().colour, kRed);
    QCOMPARE(rig.worker()->errorMessage(), rig.lines().last().text);
    QTRY_COMPARE(rig.results().size(), 1);
    const zt_test_result::Result result = rig.results().first();
    QCOMPARE(result.code, -51);
    QVERIFY(result.saturated);
    QVERIFY(!result.packetCount);
    QCOMPARE(result.reply, packetReport(32767));
}

void tst_two_wire_worker::refusedBeforeWriting_data()
{
    QTest::addColumn<bool>("ble");
    QTest::addColumn<QByteArray>("hci");
    QTest::addColumn<QString>("why"); // a word the reason must carry

    QTest::newRow("vendor power") << true << hciFrame(BleCommand::PowerTest) << "power";
    zt_hci::EdrParameters edr;
    edr.channel = 39;
    QTest::newRow("br/edr block") << false << zt_hci::edrFrame(edr) << "BR/EDR";
    QTest::newRow("payload PRBS15")
        << true << hciFrame(BleCommand::TxTest, parameters(0, 37, 3, 1)) << "PRBS15";
    QTest::newRow("payload 01010101")
        << true << hciFrame(BleCommand::EnTxTest, parameters(0, 37, 7, 2)) << "01010101";
    QTest::newRow("11111111 on 1M")
        << true << hciFrame(BleCommand::TxTest, parameters(0, 37, 4, 1)) << "11111111";
    QTest::newRow("single carrier")
        << true << hciFrame(BleCommand::TxTest, parameters(0, 37, 0xF0, 1)) << "0xF0";
    QTest::newRow("receiver PHY S=2")
        << true << hciFrame(BleCommand::EnRxTest, parameters(0, 0, 0, 4)) << "PHY";
    QTest::newRow("channel 40") << true << hciFrame(BleCommand::RxTest, parameters(40, 0, 0, 1))
                                << "40";
}

void tst_two_wire_worker::refusedBeforeWriting()
{
    QFETCH(bool, ble);
    QFETCH(QByteArray, hci);
    QFETCH(QString, why);

    PtyPair pty;
    WorkerRig rig;
    QVERIFY(openTwoWire(rig, pty));
    TwoWireDevice device(pty);

    const QByteArray header = zt_hci::bleExpectedHeader(BleCommand::RxTest);
    QCOMPARE(ble ? rig.runBle(hci, header) : rig.runEdr(hci, header), -51);
    QCOMPARE(rig.lines().size(), 1);
    QVERIFY(rig.lines().first().text.startsWith(QLatin1String("ERROR: ")));
    QVERIFY2(rig.lines().first().text.contains(why), qPrintable(rig.lines().first().text));
    QCOMPARE(rig.lines().first().colour, kRed);
    QCOMPARE(rig.worker()->errorMessage(), rig.lines().first().text);
    QTRY_COMPARE(rig.results().size(), 1);
    QCOMPARE(rig.results().first().code, -51);
    QVERIFY(rig.results().first().reply.isEmpty());

    // Nothing went out: the next test's commands are the first the device ever sees.
    QCOMPARE(rig.runBle(hciFrame(BleCommand::RxTest), header), 0);
    QCOMPARE(device.commandTexts(), (QStringList{"00 00", "40 00"}));
}

void tst_two_wire_worker::faults_data()
{
    QTest::addColumn<Misbehaviour>("misbehaviour");
    QTest::addColumn<bool>("once");
    QTest::addColumn<QString>("message"); // the red line; empty when the retry mends it
    QTest::addColumn<QString>("detail");  // what the black line after it carries
    QTest::addColumn<int>("commands");    // the device receives in all

    // The test is an RX test: a setup reset, then the receiver test. Misbehaving answers go to
    // the receiver test, so an attempt sends both.
    const QString dataError = "ERROR: Device response data error, please try again!";
    QTest::newRow("silent") << Misbehaviour::Silent << false
                            << "ERROR: Timeout waiting for device response, please try again!"
                            << "" << 6;
    QTest::newRow("error status") << Misbehaviour::ErrorStatus << false
                                  << "ERROR: Test failed, return code = 0x1"
                                  << "reported an error for LE_Receiver_Test" << 6;
    QTest::newRow("wrong event kind")
        << Misbehaviour::WrongKind << false << dataError << "LE_Packet_Report" << 6;
    QTest::newRow("wrong event kind once") << Misbehaviour::WrongKind << true << ""
                                           << "" << 4;
    QTest::newRow("truncated event") << Misbehaviour::OneByte << false
                                     << "ERROR: Device response data missing, please try again!"
                                     << "Only 1 byte" << 6;
    QTest::newRow("truncated event once") << Misbehaviour::OneByte << true << ""
                                          << "" << 4;
    QTest::newRow("garbage before the event")
        << Misbehaviour::GarbageBefore << false << dataError << "3 bytes" << 6;
    QTest::newRow("garbage before the event once") << Misbehaviour::GarbageBefore << true << ""
                                                   << "" << 4;
    QTest::newRow("garbage after the event")
        << Misbehaviour::GarbageAfter << false << dataError << "4 bytes" << 6;
    QTest::newRow("garbage after the event once") << Misbehaviour::GarbageAfter << true << ""
                                                  << "" << 4;
}

void tst_two_wire_worker::faults()
{
    QFETCH(Misbehaviour, misbehaviour);
    QFETCH(bool, once);
    QFETCH(QString, message);
    QFETCH(QString, detail);
    QFETCH(int, commands);

    PtyPair pty;
    WorkerRig rig;
    QVERIFY(openTwoWire(rig, pty));
    TwoWireDevice device(pty);
    int misbehaved = 0;
    device.setScript([&](quint16 command, int) -> QByteArray {
        if (command == kReset || (once && misbehaved > 0))
            return device.standardAnswer(command);
        ++misbehaved;
        switch (misbehaviour) {
        case Misbehaviour::Silent:
            return QByteArray();
        case Misbehaviour::ErrorStatus:
            return kStatusError;
        case Misbehaviour::WrongKind:
            return packetReport(0);
        case Misbehaviour::OneByte:
            return kStatusOk.left(1);
        case Misbehaviour::GarbageBefore:
            return QByteArray::fromHex("ff") + kStatusOk;
        case Misbehaviour::GarbageAfter:
            return kStatusOk + QByteArray::fromHex("ffff");
        }
        return QByteArray();
    });

    const qint32 code
        = rig.runBle(hciFrame(BleCommand::RxTest), zt_hci::bleExpectedHeader(BleCommand::RxTest));
    QCOMPARE(device.commands().size(), commands);
    // Attempts in order, each from its setup reset.
    for (int i = 0; i < commands; ++i)
        QCOMPARE(device.commandTexts().at(i), QString(i % 2 ? "40 00" : "00 00"));
    if (message.isEmpty()) {
        QCOMPARE(code, 0);
        QCOMPARE(rig.linesStartingWith("ERROR").size(), 0);
        QCOMPARE(rig.lines().last().text, QStringLiteral("Sent successfully!"));
        // The retry's own event only: what came wrong before is not read as one.
        QCOMPARE(rig.linesStartingWith("2-wire event: LE_Test_Status success").size(), 3);
        return;
    }
    QCOMPARE(code, -51);
    // Shown once, after the last attempt, in red; the words of why after it in black.
    QCOMPARE(rig.linesStartingWith("ERROR").size(), 1);
    const int at = rig.lines().size() - (detail.isEmpty() ? 1 : 2);
    QCOMPARE(rig.lines().at(at).text, message);
    QCOMPARE(rig.lines().at(at).colour, kRed);
    if (!detail.isEmpty()) {
        QVERIFY2(rig.lines().last().text.contains(detail), qPrintable(rig.lines().last().text));
        QCOMPARE(rig.lines().last().colour, kBlack);
    }
    QCOMPARE(rig.worker()->errorMessage(), message);
    QCOMPARE(rig.linesStartingWith("Sent successfully!").size(), 0);
}

void tst_two_wire_worker::chatterBetweenTestsIsNotAnEvent()
{
    // A device that talks while no command waits: its bytes are dropped and told, never read
    // as the next command's event (00 00 here would read as a success).
    PtyPair pty;
    WorkerRig rig;
    QVERIFY(openTwoWire(rig, pty));
    QSignalSpy arrived(&rig, &WorkerRig::bytesArrived);
    QVERIFY(pty.writeMaster(QByteArray::fromHex("0000")));
    QTRY_COMPARE(rig.worker()->idleBytes(), qint64(2));

    TwoWireDevice device(pty);
    device.setScript([](quint16, int) { return QByteArray(); });
    QCOMPARE(rig.runBle(hciFrame(BleCommand::LeReset), QByteArray()), -51);
    QCOMPARE(rig.lines().first().text,
             QStringLiteral("WARNING: The device sent 2 bytes while no test ran; they were "
                            "dropped"));
    QCOMPARE(rig.lines().last().text,
             QStringLiteral("ERROR: Timeout waiting for device response, please try again!"));
}

void tst_two_wire_worker::stopEndsTheWait()
{
    // Left alone the test would wait three minutes.
    writeSetting(QStringLiteral("repeat_interval"), QStringLiteral("60000"));
    PtyPair pty;
    WorkerRig rig;
    QVERIFY(openTwoWire(rig, pty));
    TwoWireDevice device(pty);
    device.setScript([](quint16, int) { return QByteArray(); });
    QSignalSpy waits(&rig, &WorkerRig::replyAttempt);
    QSignalSpy finished(&rig, &WorkerRig::finished);

    rig.worker()->setCommandBytes(hciFrame(BleCommand::RxTest));
    rig.worker()->setExpectedHeader(zt_hci::bleExpectedHeader(BleCommand::RxTest));
    emit rig.worker()->startBleTest();
    QVERIFY(waits.wait(10000));
    rig.worker()->abortTest();
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().value<qint32>(), -51);
    QCOMPARE(rig.lines().last().text, QStringLiteral("ERROR: The test was stopped"));
    QCOMPARE(waits.size(), 1);
    QCOMPARE(device.commandTexts(), QStringList{"00 00"});
}

void tst_two_wire_worker::deviceHangsUp()
{
    PtyPair pty;
    WorkerRig rig;
    QVERIFY(openTwoWire(rig, pty));
    TwoWireDevice device(pty);
    device.setScript([&device](quint16 command, int) {
        if (command == kReset)
            return kStatusOk;
        device.hangUp();
        return QByteArray();
    });

    QCOMPARE(
        rig.runBle(hciFrame(BleCommand::RxTest), zt_hci::bleExpectedHeader(BleCommand::RxTest)),
        -51);
    // Gone is gone: no further attempt, the failure once, and a quiet worker thread.
    QCOMPARE(device.commandTexts(), (QStringList{"00 00", "40 00"}));
    QCOMPARE(rig.linesStartingWith("ERROR").size(), 1);
    QCOMPARE(rig.lines().last().colour, kRed);
    QCOMPARE(rig.armedNotifiers(), 0);
}

void tst_two_wire_worker::captureIsRefused()
{
    PtyPair pty;
    WorkerRig rig;
    QVERIFY(openTwoWire(rig, pty));
    TwoWireDevice device(pty);
    const QString file = QStringLiteral("two-wire.btsnoop");
    rig.worker()->setCaptureFile(file);

    const QByteArray header = zt_hci::bleExpectedHeader(BleCommand::LeReset);
    QCOMPARE(rig.runBle(hciFrame(BleCommand::LeReset), header), 0);
    QCOMPARE(rig.runBle(hciFrame(BleCommand::LeReset), header), 0);
    // Said once for the file, and the tests run without it.
    const QList<WorkerRig::Line> refusals = rig.linesStartingWith("ERROR: No capture");
    QCOMPARE(refusals.size(), 1);
    QVERIFY(refusals.first().text.contains(file));
    QCOMPARE(refusals.first().colour, kRed);
    QVERIFY(!QFile::exists(file));
    QCOMPARE(rig.linesStartingWith("Sent successfully!").size(), 2);
}

void tst_two_wire_worker::typedRequest()
{
    // A request value goes the same 2-wire way as the start signals.
    PtyPair pty;
    WorkerRig rig;
    QVERIFY(openTwoWire(rig, pty));
    TwoWireDevice device(pty);
    device.setCount(4242);
    QSignalSpy results(rig.worker(), &zt_sondry_test::testResult);

    zt_test_result::Request request;
    request.id = 7;
    request.command = hciFrame(BleCommand::TestEnd);
    request.expectedHeader = zt_hci::bleExpectedHeader(BleCommand::TestEnd);
    emit rig.worker()->startRequest(request);
    QVERIFY(results.wait(30000));
    const auto result = results.first().first().value<zt_test_result::Result>();
    QCOMPARE(result.id, quint64(7));
    QCOMPARE(result.code, 0);
    QCOMPARE(result.packetCount, std::optional<quint16>(4242));
    QCOMPARE(device.commandTexts(), QStringList{"C0 00"});
}

void tst_two_wire_worker::probe_data()
{
    QTest::addColumn<QList<int>>("answers"); // the event word per question; -1 silent
    QTest::addColumn<bool>("answered");
    QTest::addColumn<int>("le2m");  // zt_probe::Support
    QTest::addColumn<int>("coded"); // zt_probe::Support
    QTest::addColumn<bool>("stable");
    QTest::addColumn<QList<int>>("maximums"); // TX octets, TX time, RX octets, RX time
    QTest::addColumn<QStringList>("lines");

    using zt_probe::Support;
    const QString kErrorStatus = "the device answered with an error status";
    // A status event carries its response in bits 14-1. Features: bit 0 data length
    // extension, 1 the 2M PHY, 2 the stable modulation index, 3 the Coded PHY. Times come in
    // 2 µs units.
    QTest::newRow("everything")
        << QList<int>{0x0F << 1, 251 << 1, 1060 << 1, 251 << 1, 8520 << 1} << true
        << int(Support::Yes) << int(Support::Yes) << true << QList<int>{251, 2120, 251, 17040}
        << QStringList{"LE PHYs: 1M, 2M, Coded",
                       "Longest test packets: TX 251 octets, 2120 µs; RX 251 octets, 17040 µs"};
    QTest::newRow("1M only, no maximums")
        << QList<int>{0x0000, 0x0001, 0x0001, 0x0001, 0x0001} << true << int(Support::No)
        << int(Support::No) << false << QList<int>{0, 0, 0, 0}
        << QStringList{"LE PHYs: 1M", "LE_Test_Setup read maximum TX octets: " + kErrorStatus,
                       "LE_Test_Setup read maximum TX time: " + kErrorStatus,
                       "LE_Test_Setup read maximum RX octets: " + kErrorStatus,
                       "LE_Test_Setup read maximum RX time: " + kErrorStatus};
    QTest::newRow("silent") << QList<int>{-1, -1, -1, -1, -1} << false << int(Support::Unknown)
                            << int(Support::Unknown) << false << QList<int>{0, 0, 0, 0}
                            << QStringList{zt_probe::noAnswerLine()};
}

void tst_two_wire_worker::probe()
{
    QFETCH(QList<int>, answers);
    QFETCH(bool, answered);
    QFETCH(int, le2m);
    QFETCH(int, coded);
    QFETCH(bool, stable);
    QFETCH(QList<int>, maximums);
    QFETCH(QStringList, lines);

    PtyPair pty;
    WorkerRig rig;
    QVERIFY(openTwoWire(rig, pty));
    TwoWireDevice device(pty);
    // Questions are asked in order, once each when answered.
    const QStringList questions{"04 00", "05 00", "05 04", "05 08", "05 0C"};
    device.setScript([&](quint16 command, int) {
        const int at = questions.indexOf(texts({command}).first());
        return at < 0 || answers.at(at) < 0 ? QByteArray() : word(quint16(answers.at(at)));
    });
    QSignalSpy finished(rig.worker(), &zt_sondry_test::probeFinished);
    emit rig.worker()->startProbe();
    QVERIFY(finished.wait(30000));
    const auto info = finished.first().first().value<zt_probe::DeviceInfo>();

    QCOMPARE(info.answered(), answered);
    QCOMPARE(int(zt_probe::phySupport(info, 2)), le2m);
    QCOMPARE(int(zt_probe::phySupport(info, 3)), coded);
    QCOMPARE(bool((info.leFeatures >> 12) & 1), stable);
    QCOMPARE((QList<int>{info.maxTxOctets, info.maxTxTime, info.maxRxOctets, info.maxRxTime}),
             maximums);
    // What HCI-only questions would ask is not asked here.
    QVERIFY(!info.hasVersion && !info.hasCommands && !info.hasAddress);
    QTRY_COMPARE(rig.lines().size(), lines.size());
    QCOMPARE(rig.texts(), lines);
    if (answered)
        QCOMPARE(device.commandTexts(), questions);
    else
        QCOMPARE(device.commandTexts().first(), questions.first());
}

void tst_two_wire_worker::virtualDevice_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("once");       // queued for the first command only
    QTest::addColumn<QString>("message"); // empty: the test succeeds
    // A status error has no place in a packet report: the test end is answered as usual.
    QTest::addColumn<bool>("reportToo");

    const QString dataError = "ERROR: Device response data error, please try again!";
    QTest::newRow("well-behaved") << Fault::None << 0 << false << "" << true;
    QTest::newRow("event byte by byte") << Fault::Split << 30 << false << "" << true;
    QTest::newRow("late, within the wait") << Fault::Late << 150 << false << "" << true;
    QTest::newRow("silent") << Fault::Silent << 0 << false
                            << "ERROR: Timeout waiting for device response, please try again!"
                            << true;
    QTest::newRow("error status") << Fault::ErrorStatus << 0x12 << false
                                  << "ERROR: Test failed, return code = 0x1" << false;
    QTest::newRow("wrong event kind") << Fault::WrongEventKind << 0 << false << dataError << true;
    QTest::newRow("wrong event kind once") << Fault::WrongEventKind << 0 << true << "" << true;
    QTest::newRow("truncated event")
        << Fault::TruncatedEvent << 0 << false
        << "ERROR: Device response data missing, please try again!" << true;
    QTest::newRow("truncated event once") << Fault::TruncatedEvent << 0 << true << "" << true;
    QTest::newRow("garbage before events") << Fault::Garbage << 0 << false << dataError << true;
    QTest::newRow("one garbage byte") << Fault::Garbage << 1 << false << dataError << true;
    QTest::newRow("garbage once") << Fault::Garbage << 0 << true << "" << true;
}

void tst_two_wire_worker::virtualDevice()
{
    QFETCH(Fault, fault);
    QFETCH(int, value);
    QFETCH(bool, once);
    QFETCH(QString, message);
    QFETCH(bool, reportToo);

    // Every command of the interface on the 2-wire virtual device: a transmitter test, a
    // receiver test, its end with the count, and a reset.
    zt_virtual_controller device;
    device.setFixedCount(1234);
    WorkerRig rig;
    QVERIFY(openTwoWire(rig, device));
    if (once)
        device.queueFault(fault, value);
    else
        device.setFault(fault, value);
    QSignalSpy frames(&device, &zt_virtual_controller::frameReceived);

    const QList<QByteArray> tests{hciFrame(BleCommand::EnTxTest, parameters(19, 255, 2, 2)),
                                  hciFrame(BleCommand::RxTest, parameters(3, 0, 0, 1)),
                                  hciFrame(BleCommand::TestEnd), hciFrame(BleCommand::LeReset)};
    for (const QByteArray &test : tests) {
        rig.clearLines();
        const qint32 code = rig.runBle(test, zt_hci::bleExpectedHeader(BleCommand::RxTest));
        if (!message.isEmpty() && (reportToo || test != tests.at(2))) {
            QCOMPARE(code, -51);
            QCOMPARE(rig.linesStartingWith("ERROR").size(), 1);
            QCOMPARE(rig.linesStartingWith("ERROR").first().text, message);
            continue;
        }
        QCOMPARE(code, 0);
        QCOMPARE(rig.lines().last().text, QStringLiteral("Sent successfully!"));
        if (test == tests.at(2))
            QCOMPARE(rig.linesStartingWith("Number_Of_Packets: ").first().text,
                     QStringLiteral("Number_Of_Packets: 1234"));
    }
    if (!message.isEmpty())
        return;
    // The device saw each test's commands whole and in order (a failed attempt's, then the
    // retry's, when a fault was queued).
    QStringList seen;
    for (const QList<QVariant> &frame : qAsConst(frames))
        seen << zt_hci::hexText(frame.first().toByteArray());
    const QStringList wanted{"00 00", "01 0C", "02 08", "93 FE",
                             "00 00", "43 00", "C0 00", "00 00"};
    QCOMPARE(seen.mid(seen.size() - wanted.size()), wanted);
}

void tst_two_wire_worker::virtualDeviceProbe_data()
{
    QTest::addColumn<bool>("le2m");
    QTest::addColumn<bool>("coded");
    QTest::addColumn<int>("maxTxTime");

    QTest::newRow("everything") << true << true << 17040;
    QTest::newRow("no 2M") << false << true << 17040;
    QTest::newRow("no coded") << true << false << 2120;
}

void tst_two_wire_worker::virtualDeviceProbe()
{
    QFETCH(bool, le2m);
    QFETCH(bool, coded);
    QFETCH(int, maxTxTime);

    zt_virtual_controller device;
    zt_controller_identity identity;
    identity.le2m = le2m;
    identity.coded = coded;
    device.setIdentity(identity);
    WorkerRig rig;
    QVERIFY(openTwoWire(rig, device));
    QSignalSpy finished(rig.worker(), &zt_sondry_test::probeFinished);
    emit rig.worker()->startProbe();
    QVERIFY(finished.wait(30000));
    const auto info = finished.first().first().value<zt_probe::DeviceInfo>();

    using zt_probe::Support;
    QCOMPARE(zt_probe::phySupport(info, 2), le2m ? Support::Yes : Support::No);
    QCOMPARE(zt_probe::phySupport(info, 3), coded ? Support::Yes : Support::No);
    // The page's PHY reasons are those of an HCI device that lacks the PHY.
    QCOMPARE(zt_probe::phyReason(info, 2).isEmpty(), le2m);
    QVERIFY(info.hasMaxValues);
    QCOMPARE(int(info.maxTxOctets), 251);
    QCOMPARE(int(info.maxTxTime), maxTxTime);
    QCOMPARE(int(info.maxRxTime), maxTxTime);
    // The test after the probe finds a quiet line.
    QCOMPARE(rig.runBle(hciFrame(BleCommand::LeReset), QByteArray()), 0);
}

QTEST_GUILESS_MAIN(tst_two_wire_worker)
#include "tst_two_wire_worker.moc"
