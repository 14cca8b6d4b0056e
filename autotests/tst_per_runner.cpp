/*
 * Runs whole PER sweeps against a pair of virtual controllers and checks the rows, the log and the
 * state the devices are left in. Bench opens one worker per controller and hands both to a
 * zt_per_runner; a test then sets losses or faults on the pair, starts a setup and waits for
 * finished(). Results arrive by signals, so a test has to keep its event loop turning while a
 * sweep runs. Bench::open() must come before start(), and changes to the repeat settings after
 * open(), which sets its own. Another test drives the simulator as a separate process.
 */
#include "worker_rig.h"
#include "zt_hci.h"
#include "zt_le_timing.h"
#include "zt_per_runner.h"
#include "zt_sweep.h"
#include "zt_virtual_pair.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <cmath>

using Fault = zt_virtual_controller::Fault;
using Mode = zt_per_setup::Mode;

namespace {

// The reference, the device under test and the pair of virtual controllers they talk to.
struct Bench
{
    // Members are destroyed in reverse order: the runner goes first, then the two workers it was
    // given, and the virtual pair they are connected to last.
    zt_virtual_pair pair{7};
    WorkerRig reference;
    WorkerRig dut;
    zt_per_runner runner;

    // Starts the virtual pair before opening its two port paths, then gives the workers to the
    // runner. Returns false at the first step that fails, leaving the runner without workers.
    bool open()
    {
        if (!pair.start())
            return false;
        // Short waits, so a silent device costs little time.
        reference.worker()->setRepeat(2, 300);
        // Two attempts of at most 300 ms each. referenceFailsMidSweep() queues one fault per
        // attempt and so depends on the 2.
        dut.worker()->setRepeat(2, 300);
        if (reference.open(pair.portPath(zt_virtual_pair::Reference)) != 0
            || dut.open(pair.portPath(zt_virtual_pair::DeviceUnderTest)) != 0)
            return false;
        runner.setWorkers(dut.worker(), reference.worker());
        return true;
    }

    // Runs the sweep to its end; false when it cannot start or never ends.
    bool run(const zt_per_setup &setup, int timeoutMs = 60000)
    {
        // Created before start() so that it is listening from the beginning. Its wait() counts
        // only a signal that comes after the wait has begun, which relies on start() returning
        // while the sweep is still running.
        QSignalSpy done(&runner, &zt_per_runner::finished);
        QString error;
        if (!runner.start(setup, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        return done.wait(timeoutMs);
    }

    // Asks the controllers themselves rather than the runner, so a test left running on a device
    // shows even if the runner believes it has finished.
    bool bothEnded() const
    {
        return !pair.testRunning(zt_virtual_pair::Reference)
               && !pair.testRunning(zt_virtual_pair::DeviceUnderTest);
    }
};

// Gives a loss table with one entry per channel, zero everywhere but on the given one. The channel
// is used directly as index and must be below ChannelCount.
QVector<double> lossOn(int channel, double probability)
{
    QVector<double> loss(zt_sim_air::ChannelCount, 0.0);
    loss[channel] = probability;
    return loss;
}

// Packs a sweep into one string such as "0:pass,1:error", so that a single comparison covers the
// number of rows, their order and their verdicts.
QString verdicts(const QList<zt_per::ChannelRow> &rows)
{
    QStringList names;
    for (const zt_per::ChannelRow &row : rows)
        names << QStringLiteral("%1:%2").arg(row.channel).arg(zt_per::verdictName(row.verdict));
    return names.join(QLatin1Char(','));
}

} // namespace

class tst_per_runner : public QObject
{
    Q_OBJECT
private slots:
    void goldenUnitMeetsTheSetLoss_data();
    void goldenUnitMeetsTheSetLoss();
    void referenceFailsMidSweep_data();
    void referenceFailsMidSweep();
    void stopMidChannelEndsBothDevices_data();
    void stopMidChannelEndsBothDevices();
    void stopAfterAnExchangeEndedEndsBothDevices();
    void externalTester_data();
    void externalTester();
    void unusableCounts_data();
    void unusableCounts();
    void refusedSetups_data();
    void refusedSetups();
    void lossOption_data();
    void lossOption();
    void simulatorPairFromTheCommandLine();
    void screenedChannels_data();
    void screenedChannels();
    void screeningRefused_data();
    void screeningRefused();
};

void tst_per_runner::goldenUnitMeetsTheSetLoss_data()
{
    QTest::addColumn<int>("phy");
    QTest::addColumn<int>("length");
    QTest::addColumn<double>("loss");
    QTest::addColumn<QString>("verdict");

    QTest::newRow("1M, 1 % loss") << 1 << 37 << 0.01 << "pass";
    QTest::newRow("2M, 60 % loss") << 2 << 37 << 0.6 << "fail";
    QTest::newRow("coded S=8, 20 % loss") << 3 << 0 << 0.2 << "pass";
    QTest::newRow("coded S=2, all lost") << 4 << 37 << 1.0 << "fail";
    // A loss of 30 % is so close to the limit of 30.8 % that chance decides the verdict. The empty
    // text makes the test skip that check and look at the counts alone.
    QTest::newRow("1M, 255 bytes, 30 % loss") << 1 << 255 << 0.3 << "";
}

// Channel 5 is lossless, channel 17 loses packets with the set probability.
void tst_per_runner::goldenUnitMeetsTheSetLoss()
{
    QFETCH(int, phy);
    QFETCH(int, length);
    QFETCH(double, loss);
    QFETCH(QString, verdict);

    Bench bench;
    QVERIFY(bench.open());
    bench.pair.setLoss(lossOn(17, loss));
    QSignalSpy rowSpy(&bench.runner, &zt_per_runner::rowReady);
    zt_per_setup setup;
    setup.channels = {5, 17};
    setup.dwellMs = 600;
    setup.phy = quint8(phy);
    setup.dataLength = quint8(length);
    QVERIFY(bench.run(setup));

    const QList<zt_per::ChannelRow> rows = bench.runner.rows();
    QCOMPARE(rows.size(), 2);
    // Every row in the final list was also announced once while the sweep ran.
    QCOMPARE(rowSpy.count(), 2);
    QVERIFY(bench.bothEnded());

    zt_le_timing::Phy timingPhy = zt_le_timing::Phy::Le1M;
    QVERIFY(zt_le_timing::phyFromHciCode(quint8(phy), &timingPhy));
    // The expected count is worked out again here from the time transmitted. With 37 bytes on 1M a
    // packet is sent every 625 µs, so 600 ms hold 960 of them.
    const qint64 interval = zt_le_timing::packetIntervalUs(timingPhy, length);
    for (const zt_per::ChannelRow &row : rows) {
        QCOMPARE(row.verdict == zt_per::Verdict::Error, false);
        // The reference transmitted for about the dwell, and the count follows from it.
        QVERIFY2(row.transmitUs >= 600000, qPrintable(QString::number(row.transmitUs)));
        QVERIFY(row.expectedMin <= row.expected && row.expected <= row.expectedMax);
        // One packet of difference is allowed for rounding at the edges of the transmit time.
        QVERIFY(qAbs(row.expected - zt_le_timing::packetsInDuration(row.transmitUs, interval))
                <= 1);
    }

    const zt_per::ChannelRow &clean = rows.at(0);
    QCOMPARE(clean.channel, 5);
    // A lossless channel need not hit the nominal count: start and stop times are known only
    // within the range, so any count inside it is right.
    QVERIFY2(clean.received >= clean.expectedMin && clean.received <= clean.expectedMax,
             qPrintable(QStringLiteral("%1 not in %2..%3")
                            .arg(clean.received)
                            .arg(clean.expectedMin)
                            .arg(clean.expectedMax)));
    // Only the low end of the PER must be 0. A count at expectedMin passes the check above and
    // still lies under the nominal count, which can make perPercent slightly more than 0.
    QCOMPARE(clean.perMinPercent, 0.0);
    QCOMPARE(clean.verdict, zt_per::Verdict::Pass);

    const zt_per::ChannelRow &lossy = rows.at(1);
    QCOMPARE(lossy.channel, 17);
    QCOMPARE(lossy.mhz, 2436);
    // With everything lost there is no spread, so the count is compared exactly.
    if (loss >= 1.0) {
        QCOMPARE(lossy.received, qint64(0));
        QCOMPARE(lossy.perPercent, 100.0);
    } else {
        // Within four standard deviations of the binomial count, widened by the timing range.
        const double n = double(lossy.expected);
        // For 960 packets at 1 % loss sigma is sqrt(960 * 0.01 * 0.99), about 3.1. About 950
        // packets should arrive, and the check accepts roughly 12 either way, before the timing
        // range widens it.
        const double sigma = std::sqrt(n * loss * (1 - loss));
        const double low = double(lossy.expectedMin) * (1 - loss) - 4 * sigma;
        const double high = double(lossy.expectedMax) * (1 - loss) + 4 * sigma;
        QVERIFY2(lossy.received >= low && lossy.received <= high,
                 qPrintable(QStringLiteral("received %1 of %2, outside %3..%4")
                                .arg(lossy.received)
                                .arg(lossy.expected)
                                .arg(low)
                                .arg(high)));
    }
    if (!verdict.isEmpty())
        QCOMPARE(zt_per::verdictName(lossy.verdict), verdict);
}

void tst_per_runner::referenceFailsMidSweep_data()
{
    // The fault travels as an int, for which QTest needs no metatype declaration, and is cast back
    // in the test.
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("stopOnError");
    QTest::addColumn<QString>("verdicts");

    // The reference answers: the first test end, channel 0's start and end, then fails.
    QTest::newRow("error status, sweep goes on")
        << int(Fault::ErrorStatus) << false << "0:pass,1:error,2:pass";
    QTest::newRow("error status, sweep stops")
        << int(Fault::ErrorStatus) << true << "0:pass,1:error";
    QTest::newRow("silent, sweep goes on")
        << int(Fault::Silent) << false << "0:pass,1:error,2:pass";
    // A closed line does not come back, so channel 2 fails as well. The other faults are used up
    // on channel 1, and channel 2 passes again.
    QTest::newRow("line closed, every later channel fails")
        << int(Fault::CloseLine) << false << "0:pass,1:error,2:error";
}

void tst_per_runner::referenceFailsMidSweep()
{
    QFETCH(int, fault);
    QFETCH(bool, stopOnError);
    QFETCH(QString, verdicts);

    Bench bench;
    QVERIFY(bench.open());
    zt_virtual_controller *reference = bench.pair.controller(zt_virtual_pair::Reference);
    if (Fault(fault) == Fault::CloseLine) {
        // Takes effect after three answers, the same point that the queue in the other branch
        // reaches with three entries of Fault::None.
        reference->setFault(Fault::CloseLine, 3);
    } else {
        for (int i = 0; i < 3; ++i)
            reference->queueFault(Fault::None);
        // Every attempt of channel 1's start fails.
        reference->queueFault(Fault(fault), 0x0C);
        reference->queueFault(Fault(fault), 0x0C);
    }
    zt_per_setup setup;
    setup.channels = {0, 1, 2};
    setup.dwellMs = 100;
    setup.stopOnError = stopOnError;
    QVERIFY(bench.run(setup));

    const QList<zt_per::ChannelRow> rows = bench.runner.rows();
    // The leading :: is needed because the fetched column of the same name hides the function.
    QCOMPARE(::verdicts(rows), verdicts);
    // The message names the device and the channel, so the log shows which side failed. Index 1
    // exists in all data rows, even when the sweep stops on the error.
    QVERIFY2(rows.at(1).error.startsWith(QStringLiteral("ERROR: Reference on channel 1: ")),
             qPrintable(rows.at(1).error));
    // The device under test was receiving when the reference failed: it was ended too.
    QVERIFY(!bench.pair.testRunning(zt_virtual_pair::DeviceUnderTest));
}

void tst_per_runner::stopMidChannelEndsBothDevices_data()
{
    QTest::addColumn<int>("startFault"); // of the reference's transmitter start
    QTest::addColumn<int>("faultValue");

    QTest::newRow("during the dwell") << int(Fault::None) << 0;
    // 100 attempts of 60000 ms each are the 100 minutes, while the test waits only 10 seconds for
    // the sweep to end.
    QTest::newRow("while the reference answers its start late") << int(Fault::Late) << 150;
    // Its attempts would take 100 minutes: the stop cuts the wait short.
    QTest::newRow("while the reference stays silent") << int(Fault::Silent) << 0;
}

// Stops a sweep whose channel cannot end by itself within the test, either in the dwell or while
// the reference's transmitter start is unanswered. In each case finished() has to come soon and
// both devices must be out of their tests.
void tst_per_runner::stopMidChannelEndsBothDevices()
{
    QFETCH(int, startFault);
    QFETCH(int, faultValue);

    Bench bench;
    QVERIFY(bench.open());
    zt_virtual_controller *reference = bench.pair.controller(zt_virtual_pair::Reference);
    const bool duringExchange = Fault(startFault) != Fault::None;
    if (duringExchange) {
        // The first answer, to the test end sent ahead of the channel, stays normal. The fault
        // then falls on the second command, the transmitter start.
        reference->queueFault(Fault::None);
        reference->queueFault(Fault(startFault), faultValue);
        // Has to follow open(), which sets two attempts of 300 ms. With those the silent case
        // would run out of attempts by itself and prove nothing about the stop.
        bench.reference.worker()->setRepeat(100, 60000);
    }
    QSignalSpy done(&bench.runner, &zt_per_runner::finished);
    // Created after open(), so the count of 2 below covers the sweep's own commands: the test end
    // and the transmitter start.
    QSignalSpy frames(reference, &zt_virtual_controller::frameReceived);
    zt_per_setup setup;
    setup.channels = {10, 11};
    setup.dwellMs = 60000;
    QString error;
    QVERIFY2(bench.runner.start(setup, &error), qPrintable(error));
    if (duringExchange) {
        // The reference has its start command and answers late.
        QTRY_COMPARE(frames.count(), 2);
    } else {
        // Both tests must be seen running first; a stop before that would leave nothing to end and
        // the check would pass for free.
        QTRY_VERIFY(bench.pair.testRunning(zt_virtual_pair::Reference)
                    && bench.pair.testRunning(zt_virtual_pair::DeviceUnderTest));
    }
    bench.runner.stop();
    QVERIFY(done.wait(10000));
    // The argument of finished() tells a stopped sweep from a completed one.
    QCOMPARE(done.first().first().toBool(), true);
    QVERIFY(!bench.runner.isRunning());
    QVERIFY(bench.bothEnded());
    // The channel was not measured to its end, so it has no row.
    QVERIFY(bench.runner.rows().isEmpty());
}

// The stop lands after the reference has ended its transmitter start but before the runner has
// heard of it: the abort asked for then must not stop the clean-up that ends both tests.
void tst_per_runner::stopAfterAnExchangeEndedEndsBothDevices()
{
    Bench bench;
    QVERIFY(bench.open());
    // Raised in the worker's thread and read in the test's thread, hence atomic.
    std::atomic<int> referenceEnded{0};
    // The direct connection is essential. A queued one would need this thread's event loop, which
    // is blocked while the loop below spins, and the counter would not move until the deadline had
    // passed.
    connect(
        bench.reference.worker(), &zt_sondry_test::testFinish, this,
        [&referenceEnded] { ++referenceEnded; }, Qt::DirectConnection);
    QSignalSpy done(&bench.runner, &zt_per_runner::finished);
    QStringList lines;
    bool stopped = false;
    connect(&bench.runner, &zt_per_runner::message, this, [&](const QString &qsText) {
        lines << qsText;
        // Picks the log line of the reference's transmitter start. The flag makes sure the stop is
        // asked for once, whatever the log says during the clean-up.
        if (stopped || !qsText.startsWith(QStringLiteral("Reference: "))
            || !qsText.contains(QStringLiteral("TX_TEST")))
            return;
        stopped = true;
        // Read while the start is being logged, and copied into the timer's lambda because this
        // variable is gone when that runs. Any later rise of the counter then means that the start
        // has ended.
        const int before = referenceEnded.load();
        // Once the start is on its way, and before its result is delivered here.
        QTimer::singleShot(0, this, [&bench, &referenceEnded, before] {
            QDeadlineTimer deadline(20000);
            // Spinning here holds back the event loop on purpose: the worker finishes its
            // exchange, but the runner cannot receive the result yet. stop() then falls into
            // exactly that gap. The deadline keeps a failure from hanging the test.
            while (referenceEnded.load() == before && !deadline.hasExpired())
                QThread::yieldCurrentThread();
            bench.runner.stop();
        });
    });
    zt_per_setup setup;
    setup.channels = {10, 11};
    setup.dwellMs = 60000;
    QString error;
    QVERIFY2(bench.runner.start(setup, &error), qPrintable(error));
    QVERIFY(done.wait(20000));
    // Guards against a run in which the log line never matched and the situation was not created
    // at all.
    QVERIFY(stopped);
    QVERIFY(bench.bothEnded());
    // The runner logs this phrase when it could not end a device's test, so no line may contain
    // it.
    QVERIFY2(lines.filter(QStringLiteral("may still be in a test")).isEmpty(),
             qPrintable(lines.join('\n')));
}

void tst_per_runner::externalTester_data()
{
    QTest::addColumn<bool>("testerSends");
    QTest::addColumn<int>("expected"); // -1: a ninth more than the tester sends in the dwell
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<bool>("excess");

    // In 500 ms at 625 µs about 800 packets are sent. 800 * 10 / 9 gives 888 in integers, so 88
    // are missing and the PER is about 9.9 %.
    QTest::newRow("a tenth of the entered count missing") << true << -1 << "pass" << false;
    // About 800 packets arrive against an entered 10, which is an over-count rather than a very
    // good channel.
    QTest::newRow("more received than entered") << true << 10 << "error" << true;
    QTest::newRow("tester silent") << false << 1500 << "fail" << false;
}

// The reference side of the pair stands in for a tester transmitting all the time.
void tst_per_runner::externalTester()
{
    QFETCH(bool, testerSends);
    QFETCH(int, expected);
    QFETCH(QString, verdict);
    QFETCH(bool, excess);

    Bench bench;
    QVERIFY(bench.open());
    // Passing one worker leaves the runner without a reference. The bench's reference is then free
    // to be driven by hand below.
    bench.runner.setWorkers(bench.dut.worker());
    zt_hci::BleParameters parameters;
    parameters.channel = 8;
    parameters.dataLength = 37;
    // The comparison does the work as well: its first argument starts the transmitter, and 0 is
    // success. It must be sending before the sweep starts, since the runner does not control it in
    // this mode.
    if (testerSends)
        QCOMPARE(bench.reference.runBle(zt_hci::bleFrame(zt_hci::BleCommand::TxTest, parameters),
                                        zt_hci::bleExpectedHeader(zt_hci::BleCommand::TxTest)),
                 0);
    zt_per_setup setup;
    setup.mode = Mode::ExternalTester;
    setup.channels = {8};
    setup.dwellMs = 500;
    // Any negative value asks for the computed count, while 10 and 1500 are used as they are.
    setup.expectedPerChannel
        = expected >= 0 ? expected : zt_le_timing::packetsInDuration(500000, 625) * 10 / 9;
    QVERIFY(bench.run(setup));

    const QList<zt_per::ChannelRow> rows = bench.runner.rows();
    QCOMPARE(rows.size(), 1);
    const zt_per::ChannelRow &row = rows.first();
    QCOMPARE(row.expected, setup.expectedPerChannel);
    // A count typed in by the user has no timing uncertainty, so the range shrinks to a single
    // value.
    QCOMPARE(row.expectedMin, row.expectedMax);
    QCOMPARE(zt_per::verdictName(row.verdict), verdict);
    QCOMPARE(row.excess, excess);
    if (!testerSends)
        QCOMPARE(row.received, qint64(0));
    if (excess)
        QCOMPARE(row.error, zt_per::excessError(8, row.received, expected));
    // Leaves a little more than one point above the calculated 9.9 %, for the packets missed
    // around the start and end of the dwell.
    if (expected < 0)
        QVERIFY2(row.perPercent < 11.2, qPrintable(zt_per::perText(row)));
    // Only the device under test is checked. The reference was started by the test, not by the
    // runner, and may go on transmitting.
    QVERIFY(!bench.pair.testRunning(zt_virtual_pair::DeviceUnderTest));
}

void tst_per_runner::unusableCounts_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("count"); // what the device under test reports at every Test End
    QTest::addColumn<bool>("stopOnError");
    QTest::addColumn<QString>("verdicts");
    QTest::addColumn<bool>("excess");
    QTest::addColumn<QString>("error"); // "MOST": the over-count error against expectedMax

    const int tester = int(Mode::ExternalTester);
    const int golden = int(Mode::GoldenUnit);
    // A value used only in this table. It must differ from both Mode values, because the test
    // recognises screening by it and must not cast it to Mode.
    const int screened = 2; // golden unit with screening
    // A counter at its top may have missed any number of packets, so this message takes the place
    // of the over-count one even though 65535 is also more than was sent.
    const QString saturated = QStringLiteral("ERROR: DUT on channel 8: the packet counter reached "
                                             "65535, the count is not usable");
    QTest::newRow("tester, 60000 against 1500")
        << tester << 60000 << false << "8:error,9:error" << true << "MOST";
    QTest::newRow("golden unit, 60000 after 100 ms")
        << golden << 60000 << false << "8:error,9:error" << true << "MOST";
    QTest::newRow("golden unit screened, 60000 in the first slice")
        << screened << 60000 << false << "8:error,9:error" << true << "MOST";
    QTest::newRow("golden unit screened, counter at its top")
        << screened << 65535 << false << "8:error,9:error" << true << saturated;
    QTest::newRow("tester, counter at its top")
        << tester << 65535 << false << "8:error,9:error" << true << saturated;
    QTest::newRow("golden unit, counter at its top")
        << golden << 65535 << false << "8:error,9:error" << true << saturated;
    // An over-count is treated like any other channel error by stopOnError: channel 9 is not run
    // and has no row.
    QTest::newRow("stop at the first over-count")
        << tester << 60000 << true << "8:error" << true << "MOST";
    // The edge of the rule: 1500 against 1500 is still a pass, as only more than the most that
    // could have been sent is an error.
    QTest::newRow("tester, exactly the entered count")
        << tester << 1500 << false << "8:pass,9:pass" << false << "";
}

// A device that counts more than could have been sent is an error on that channel, never a
// pass at 0 %; its figures stay in the row.
void tst_per_runner::unusableCounts()
{
    QFETCH(int, mode);
    QFETCH(int, count);
    QFETCH(bool, stopOnError);
    QFETCH(QString, verdicts);
    QFETCH(bool, excess);
    QFETCH(QString, error);

    Bench bench;
    bench.pair.controller(zt_virtual_pair::DeviceUnderTest)->setFixedCount(count);
    QVERIFY(bench.open());
    QStringList lines;
    connect(&bench.runner, &zt_per_runner::message, this,
            [&lines](const QString &qsText, const QColor &qColor) {
                // Errors are logged in red, so keeping those lines alone lets the test check the
                // colour and the text together.
                if (qColor == QColor(Qt::red))
                    lines << qsText;
            });
    zt_per_setup setup;
    setup.mode = mode == 2 ? Mode::GoldenUnit : Mode(mode);
    setup.screening.enabled = mode == 2;
    // The external tester mode runs with the device under test alone, so the reference set by
    // open() is taken away again.
    if (setup.mode == Mode::ExternalTester)
        bench.runner.setWorkers(bench.dut.worker());
    setup.channels = {8, 9};
    setup.dwellMs = 100;
    // This is the count the tester rows are judged against. For the golden unit the limit comes
    // from the transmit time instead.
    setup.expectedPerChannel = 1500;
    setup.stopOnError = stopOnError;
    QVERIFY(bench.run(setup));

    const QList<zt_per::ChannelRow> rows = bench.runner.rows();
    QCOMPARE(::verdicts(rows), verdicts);
    QVERIFY(bench.bothEnded());
    const zt_per::ChannelRow &row = rows.first();
    QCOMPARE(row.excess, excess);
    QCOMPARE(row.received, qint64(count));
    QVERIFY(row.expected > 0);
    // For the golden unit the most that could have been sent depends on the measured transmit
    // time, so the expected message can be built only after the run.
    if (error == QLatin1String("MOST"))
        error = zt_per::excessError(8, count, row.expectedMax);
    QCOMPARE(row.error, error);
    if (row.verdict == zt_per::Verdict::Error) {
        // No PER of it reads as good, and the log says why in red.
        QCOMPARE(row.perPercent, 100.0);
        QVERIFY2(lines.contains(error), qPrintable(lines.join('\n')));
        QCOMPARE(zt_per::perText(row), QStringLiteral("more received than sent"));
    }
}

// Each row has one thing wrong, named by its error text. The 0 in the golden unit rows is not the
// reason for their refusal, since that mode needs no entered count.
void tst_per_runner::refusedSetups_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("withReference");
    QTest::addColumn<QString>("channels");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("phy");
    QTest::addColumn<QString>("error");

    QTest::newRow("golden unit without a reference")
        << int(Mode::GoldenUnit) << false << "0" << 0 << 1 << "reference device is not open";
    QTest::newRow("external tester without a count")
        << int(Mode::ExternalTester) << false << "0" << 0 << 1 << "how many packets";
    QTest::newRow("no channels") << int(Mode::GoldenUnit) << true << "" << 0 << 1 << "No channels";
    QTest::newRow("channel 40") << int(Mode::GoldenUnit) << true << "40" << 0 << 1
                                << "Invalid channel 40";
    QTest::newRow("PHY code 5") << int(Mode::GoldenUnit) << true << "0" << 0 << 5
                                << "Invalid PHY code 5";
}

// A refused setup must fail in start() itself, with a message and before any command goes out.
void tst_per_runner::refusedSetups()
{
    QFETCH(int, mode);
    QFETCH(bool, withReference);
    QFETCH(QString, channels);
    QFETCH(int, expected);
    QFETCH(int, phy);
    QFETCH(QString, error);

    Bench bench;
    QVERIFY(bench.open());
    bench.runner.setWorkers(bench.dut.worker(), withReference ? bench.reference.worker() : nullptr);
    zt_per_setup setup;
    setup.mode = Mode(mode);
    // Skipping empty parts turns the empty text into no channels; otherwise it would become one
    // empty item, which toInt() reads as channel 0.
    for (const QString &channel : channels.split(QLatin1Char(','), Qt::SkipEmptyParts))
        setup.channels << channel.toInt();
    setup.expectedPerChannel = expected;
    setup.phy = quint8(phy);
    // Listening begins after open(), so the zero below is about start() alone.
    QSignalSpy frames(bench.pair.controller(zt_virtual_pair::DeviceUnderTest),
                      &zt_virtual_controller::frameReceived);
    QString message;
    QVERIFY(!bench.runner.start(setup, &message));
    QVERIFY2(message.startsWith(QStringLiteral("ERROR: ")) && message.contains(error),
             qPrintable(message));
    QVERIFY(!bench.runner.isRunning());
    QCOMPARE(frames.count(), 0);
}

// An entry is a channel list, a colon and a probability from 0 to 1. Entries apply from left to
// right and a later one replaces an earlier one, so in the first row channel 17 ends at 0.6 and
// the others at 0.01.
void tst_per_runner::lossOption_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("loss0");
    QTest::addColumn<double>("loss17");
    QTest::addColumn<double>("loss39");

    QTest::newRow("all, then one channel") << "0-39:0.01,17:0.6" << true << 0.01 << 0.6 << 0.01;
    // The last colon sets off the probability and the one before it the step: 0, 2, 4 and so on up
    // to 38 get 0.5. Channel 17 is odd and 39 is past the end, so both stay at 0.
    QTest::newRow("stepped list") << "0-38:2:0.5" << true << 0.5 << 0.0 << 0.0;
    QTest::newRow("empty means lossless") << "" << true << 0.0 << 0.0 << 0.0;
    QTest::newRow("probability above 1") << "3:1.5" << false << 0.0 << 0.0 << 0.0;
    QTest::newRow("no probability") << "3" << false << 0.0 << 0.0 << 0.0;
    QTest::newRow("channel 40") << "40:0.1" << false << 0.0 << 0.0 << 0.0;
}

void tst_per_runner::lossOption()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, loss0);
    QFETCH(double, loss17);
    QFETCH(double, loss39);

    QVector<double> loss;
    QString error;
    QCOMPARE(zt_sim_air::parseLoss(text, &loss, &error), ok);
    if (!ok) {
        QVERIFY(error.startsWith(QStringLiteral("ERROR: Invalid loss")));
        // After a failure only the message is checked; the table is not looked at.
        return;
    }
    QCOMPARE(loss.size(), zt_sim_air::ChannelCount);
    QCOMPARE(loss.at(0), loss0);
    QCOMPARE(loss.at(17), loss17);
    QCOMPARE(loss.at(39), loss39);
}

// The tool a user starts: two paths on its first lines, the losses as the option set them.
void tst_per_runner::simulatorPairFromTheCommandLine()
{
    QProcess sim;
    // Channel 17 loses everything and the others nothing, so the verdicts below do not depend on
    // chance.
    sim.start(QStringLiteral(SONDRY_SIM_BIN), {"--pair", "--loss", "0-39:0,17:1", "--seed", "5"});
    QStringList paths;
    while (paths.size() < 2) {
        // Waits only if no whole line is buffered. When both paths arrive in one read there may be
        // no further output, and waiting for it would time out.
        if (!sim.canReadLine())
            QVERIFY2(sim.waitForReadyRead(10000), qPrintable(sim.readAllStandardError()));
        while (paths.size() < 2 && sim.canReadLine())
            paths << QString::fromUtf8(sim.readLine()).trimmed();
    }
    WorkerRig reference;
    WorkerRig dut;
    // The order of the printed paths matters: the first belongs to the reference, the second to
    // the device under test.
    QCOMPARE(reference.open(paths.at(0)), 0);
    QCOMPARE(dut.open(paths.at(1)), 0);
    zt_per_runner runner;
    runner.setWorkers(dut.worker(), reference.worker());
    zt_per_setup setup;
    setup.channels = {16, 17};
    setup.dwellMs = 200;
    QSignalSpy done(&runner, &zt_per_runner::finished);
    // A null error pointer is allowed when the caller does not need the text.
    QVERIFY(runner.start(setup, nullptr));
    QVERIFY(done.wait(30000));
    QCOMPARE(verdicts(runner.rows()), QStringLiteral("16:pass,17:fail"));
    QCOMPARE(runner.rows().at(1).perPercent, 100.0);
    QVERIFY(runner.rows().at(0).received > 0);

    sim.terminate();
    QVERIFY(sim.waitForFinished(10000));
    // The tool has to take the request to terminate as a normal end and return 0.
    QCOMPARE(sim.exitCode(), 0);
}

void tst_per_runner::screenedChannels_data()
{
    QTest::addColumn<int>("phy");
    QTest::addColumn<int>("length");
    QTest::addColumn<double>("loss");
    QTest::addColumn<int>("maxDwellMs");
    QTest::addColumn<QString>("decision");

    QTest::newRow("1M, 1 % loss") << 1 << 37 << 0.01 << 0 << "pass";
    QTest::newRow("2M, 60 % loss") << 2 << 37 << 0.6 << 0 << "fail";
    QTest::newRow("coded S=8, all lost") << 3 << 0 << 1.0 << 0 << "fail";
    QTest::newRow("coded S=2, 255 bytes, clean") << 4 << 255 << 0.0 << 0 << "pass";
    // The loss is set to the limit itself. At 625 µs per packet 60 ms hold just 96 packets, too
    // few to place the PER on either side, so the channel stays undecided.
    QTest::newRow("1M, at the limit, short maximum") << 1 << 37 << 0.308 << 60 << "undecided";
}

// Channel 5 is lossless, channel 17 loses with the set probability; the reference transmits
// once per channel while the receiver counts in slices.
void tst_per_runner::screenedChannels()
{
    QFETCH(int, phy);
    QFETCH(int, length);
    QFETCH(double, loss);
    QFETCH(int, maxDwellMs);
    QFETCH(QString, decision);

    Bench bench;
    QVERIFY(bench.open());
    bench.pair.setLoss(lossOn(17, loss));
    // Despite its name this records every frame the reference receives; the transmitter starts are
    // picked out further down.
    QSignalSpy txStarts(bench.pair.controller(zt_virtual_pair::Reference),
                        &zt_virtual_controller::frameReceived);
    QStringList lines;
    connect(&bench.runner, &zt_per_runner::message, this,
            [&lines](const QString &qsText, const QColor &) { lines << qsText; });
    zt_per_setup setup;
    setup.channels = {5, 17};
    setup.dwellMs = 3000;
    setup.phy = quint8(phy);
    setup.dataLength = quint8(length);
    setup.screening.enabled = true;
    setup.screening.maxDwellMs = maxDwellMs;
    QVERIFY(bench.run(setup));
    QVERIFY(bench.bothEnded());

    const QList<zt_per::ChannelRow> rows = bench.runner.rows();
    QCOMPARE(rows.size(), 2);
    for (const zt_per::ChannelRow &row : rows) {
        QVERIFY2(row.verdict != zt_per::Verdict::Error, qPrintable(row.error));
        QVERIFY(row.expectedMin <= row.expected && row.expected <= row.expectedMax);
        QVERIFY(row.received <= row.expectedMax);
        // The confidence interval has to enclose the whole PER range that comes from the timing,
        // not merely the nominal figure.
        QVERIFY(row.intervalLowPercent <= row.perMinPercent);
        QVERIFY(row.intervalHighPercent >= row.perMaxPercent);
        // The verdict agrees with the decision, and an undecided one is the fixed test's.
        if (row.decision == zt_per::Decision::Pass)
            QCOMPARE(row.verdict, zt_per::Verdict::Pass);
        if (row.decision == zt_per::Decision::Fail)
            QCOMPARE(row.verdict, zt_per::Verdict::Fail);
        // Without a decision the verdict falls back to comparing the nominal PER with the limit,
        // as an unscreened sweep does.
        if (row.decision == zt_per::Decision::Undecided)
            QCOMPARE(row.verdict, zt_per::verdict(zt_per::perPercent(row.received, row.expected),
                                                  setup.limitPercent));
    }
    const zt_per::ChannelRow &clean = rows.at(0);
    QCOMPARE(clean.decision, zt_per::Decision::Pass);
    // A clean channel is decided in its first slice, long before the dwell.
    QCOMPARE(clean.segments, 1);
    // Under 1 s of transmission against a dwell of 3 s: the early decision must shorten the
    // transmission too, not only the counting.
    QVERIFY2(clean.transmitUs < 1000000, qPrintable(QString::number(clean.transmitUs)));

    const zt_per::ChannelRow &lossy = rows.at(1);
    QCOMPARE(zt_per::decisionName(lossy.decision), decision);
    // Only the row with a short maximum sets this value. Its channel cannot be settled at once, so
    // the receiver must have counted in more than one slice.
    if (maxDwellMs > 0)
        QVERIFY2(lossy.segments > 1, qPrintable(QString::number(lossy.segments)));
    // One transmitter test per channel, however many slices the receiver took.
    int transmitterStarts = 0;
    for (const QList<QVariant> &frame : qAsConst(txStarts)) {
        const QByteArray bytes = frame.at(0).toByteArray();
        // Byte 0 is the packet type and the opcode follows with its low byte first: 1E 20 reads as
        // 0x201E. Frames too short to hold one give 0.
        const quint16 opcode
            = bytes.size() > 2 ? quint16(quint8(bytes.at(1)) | (quint8(bytes.at(2)) << 8)) : 0;
        // Both forms of the transmitter command count, because the PHY and length of the data row
        // may call for either.
        transmitterStarts += opcode == zt_hci::bleOpcode(zt_hci::BleCommand::TxTest)
                                     || opcode == zt_hci::bleOpcode(zt_hci::BleCommand::EnTxTest)
                                 ? 1
                                 : 0;
    }
    QCOMPARE(transmitterStarts, 2);
    // The decision has to appear in the log as well, in the same words as decisionName() gives.
    QVERIFY2(lines.filter(QStringLiteral(", screened: ") + decision).size() >= 1,
             qPrintable(lines.join('\n')));
}

void tst_per_runner::screeningRefused_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("limit");
    QTest::addColumn<QString>("error");

    QTest::newRow("external tester")
        << int(Mode::ExternalTester) << 30.8 << "Screening needs the golden unit";
    // Screening needs a band around the limit. With a limit of 3 % its lower edge would fall below
    // 0 %, where no PER can lie.
    QTest::newRow("band below 0 %") << int(Mode::GoldenUnit) << 3.0 << "must lie inside";
}

// Both setups would be complete without screening, so enabling it is what makes start() refuse
// them, again before any frame reaches the device.
void tst_per_runner::screeningRefused()
{
    QFETCH(int, mode);
    QFETCH(double, limit);
    QFETCH(QString, error);

    Bench bench;
    QVERIFY(bench.open());
    zt_per_setup setup;
    setup.mode = Mode(mode);
    setup.channels = {0};
    // Set so that the external tester row is not turned down for a missing count, which is a
    // different error.
    setup.expectedPerChannel = 1500;
    setup.limitPercent = limit;
    setup.screening.enabled = true;
    QSignalSpy frames(bench.pair.controller(zt_virtual_pair::DeviceUnderTest),
                      &zt_virtual_controller::frameReceived);
    QString message;
    QVERIFY(!bench.runner.start(setup, &message));
    QVERIFY2(message.startsWith(QStringLiteral("ERROR: ")) && message.contains(error),
             qPrintable(message));
    QCOMPARE(frames.count(), 0);
}

// No window is needed, but the signals and timers used here do need the event loop of a core
// application.
QTEST_GUILESS_MAIN(tst_per_runner)
#include "tst_per_runner.moc"
