/*
 * Checks the receiver sweep at two levels. The first slots call the planning and parsing helpers
 * directly: splitting a dwell into segments, reading channel lists and packet count lines, and
 * turning channels into frequencies. The later ones start the command line program as a separate
 * process against a virtual controller, then compare its exit code, its text, JSON or CSV output
 * and, in one case, the frames the controller received. Controller settings and queued faults have
 * to be in place before the program starts, since the exchange runs to its end while the test
 * waits.
 */
#include "zt_hci.h"
#include "zt_sweep.h"
#include "zt_virtual_controller.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

class tst_sweep : public QObject
{
    Q_OBJECT
private slots:
    void segmentsCannotWrapTheCounter_data();
    void segmentsCannotWrapTheCounter();
    void channelLists_data();
    void channelLists();
    void packetCountLines_data();
    void packetCountLines();
    void frequencies();
    void sweepAgainstTheVirtualController();
    void failingChannelsAreReported();
    void saturatedCountIsNoCount_data();
    void saturatedCountIsNoCount();
};

void tst_sweep::segmentsCannotWrapTheCounter_data()
{
    QTest::addColumn<int>("dwellMs");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("limit"); // the counter's top
    QTest::addColumn<int>("segments");

    // The two interfaces have different counter tops, so the same dwell and rate can need more
    // segments on one than on the other.
    const int hci = zt_sweep::counterLimit(zt_serial_line::Interface::Hci);
    const int twoWire = zt_sweep::counterLimit(zt_serial_line::Interface::TwoWire);
    QTest::newRow("short dwell, one segment") << 1000 << 1600 << hci << 1;
    QTest::newRow("one minute at 1M") << 60000 << zt_sweep::maxPacketRate(1) << hci << 2;
    QTest::newRow("one minute coded") << 60000 << zt_sweep::maxPacketRate(3) << hci << 1;
    // 600000 ms at 1600 packets/s is 960000 packets, or 60000 in each of 16 segments. Fifteen
    // would give 64000 each, so the plan keeps some distance from the top of a 16-bit count.
    QTest::newRow("ten minutes at 1M") << 600000 << 1600 << hci << 16;
    // 100001 ms does not divide by 3: the parts are 33333, 33334 and 33334 ms, about 53334 packets
    // at most.
    QTest::newRow("uneven split") << 100001 << 1600 << hci << 3;
    // 1000 ms at 10000 packets per ms leaves parts of 5 or 6 ms, the longer ones holding 60000
    // packets.
    QTest::newRow("very high rate") << 1000 << 10000000 << hci << 167;
    // Dwell times rate is about 3.4e12 here, far beyond 32 bits, so the planner can't compute it
    // in int.
    QTest::newRow("longest dwell") << std::numeric_limits<int>::max() << 1600 << hci << 57267;
    // 20 s at 1600 packets/s is 32000 packets, already too many for one 2-wire segment. That is
    // also why the next row needs four parts of 24000 and not three of 32000.
    QTest::newRow("2-wire: 20 s at 1M, split where HCI is not") << 20000 << 1600 << twoWire << 2;
    QTest::newRow("2-wire: one minute at 1M") << 60000 << 1600 << twoWire << 4;
    QTest::newRow("2-wire: one minute coded")
        << 60000 << zt_sweep::maxPacketRate(3) << twoWire << 2;
    QTest::newRow("2-wire: short dwell, one segment") << 1000 << 1600 << twoWire << 1;
}

void tst_sweep::segmentsCannotWrapTheCounter()
{
    QFETCH(int, dwellMs);
    QFETCH(int, rate);
    QFETCH(int, limit);
    QFETCH(int, segments);
    const QList<int> planned = zt_sweep::segments(dwellMs, rate, limit);
    QCOMPARE(planned.size(), segments);
    int sum = 0;
    for (const int segment : planned) {
        QVERIFY(segment > 0);
        // Widened before multiplying, so that a segment left far too long shows up as a large
        // number and not as a wrapped one that passes.
        QVERIFY(qint64(segment) * rate / 1000 < limit);
        sum += segment;
    }
    // Rounding must neither lose nor add time: the parts add up to the exact dwell, and the check
    // after it keeps them within 1 ms of each other.
    QCOMPARE(sum, dwellMs);
    QVERIFY(*std::max_element(planned.begin(), planned.end())
                - *std::min_element(planned.begin(), planned.end())
            <= 1);
}

void tst_sweep::channelLists_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<int>>("channels");

    QTest::newRow("range") << "0-3" << true << QList<int>{0, 1, 2, 3};
    QTest::newRow("list") << "0, 19,39" << true << QList<int>{0, 19, 39};
    // The number after the colon is the step, counted from the start of the range: 0, 5, 10.
    QTest::newRow("step") << "0-10:5" << true << QList<int>{0, 5, 10};
    QTest::newRow("mixed") << "1,4-5" << true << QList<int>{1, 4, 5};
    QTest::newRow("above the last channel") << "38-40" << false << QList<int>{};
    // A reversed range is an error, not an empty list, and a zero step must be refused because it
    // would never reach the end.
    QTest::newRow("reversed") << "5-1" << false << QList<int>{};
    QTest::newRow("zero step") << "0-4:0" << false << QList<int>{};
    // Adding this step to 39 would overflow an int, so the parser has to stop before it steps past
    // the end.
    QTest::newRow("step near the int limit") << "39-39:2147483647" << true << QList<int>{39};
    QTest::newRow("letters") << "all" << false << QList<int>{};
    QTest::newRow("empty item") << "1,,2" << false << QList<int>{};
}

void tst_sweep::channelLists()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QList<int>, channels);
    QList<int> parsed;
    QString error;
    // 39 is the last channel allowed, which is what makes "38-40" fail. On failure only the error
    // text is looked at, not the list.
    QCOMPARE(zt_sweep::parseChannels(text, 39, &parsed, &error), ok);
    if (ok)
        QCOMPARE(parsed, channels);
    else
        QVERIFY(error.startsWith("ERROR: "));
}

void tst_sweep::packetCountLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("count");
    QTest::newRow("count") << "Number_Of_Packets: 10000" << 10000;
    QTest::newRow("largest") << "Number_Of_Packets: 65535" << 65535;
    // -1 marks a line without a count, since 0 is a possible count.
    QTest::newRow("other line") << "return code: 0x0" << -1;
    QTest::newRow("not a number") << "Number_Of_Packets: many" << -1;
}

void tst_sweep::packetCountLines()
{
    QFETCH(QString, line);
    QFETCH(int, count);
    QCOMPARE(zt_sweep::packetCountFromLine(line), count);
}

void tst_sweep::frequencies()
{
    QCOMPARE(zt_sweep::bleChannelMhz(0), 2402);
    // BLE channels lie 2 MHz apart from 2402, so channel 19 is 2402 + 38 = 2440. EDR channels lie
    // 1 MHz apart, so 78 is 2402 + 78 = 2480.
    QCOMPARE(zt_sweep::bleChannelMhz(19), 2440);
    QCOMPARE(zt_sweep::bleChannelMhz(39), 2480);
    QCOMPARE(zt_sweep::edrChannelMhz(78), 2480);
}

// The virtual receiver counts faster than a real one, so a short dwell would overflow a single
// 16-bit count; the planned segments keep every read below it and the sum above it.
void tst_sweep::sweepAgainstTheVirtualController()
{
    QTemporaryDir dir;
    zt_virtual_controller controller;
    // Half of the --packet-rate given to the program below. The plan works with the higher figure:
    // 800 ms at 200000 packets/s is 160000 packets, which takes three segments of 267, 267 and 266
    // ms, as two would hold 80000 each.
    controller.setPacketRate(100000);
    QVERIFY(controller.start());
    QSignalSpy frames(&controller, &zt_virtual_controller::frameReceived);

    const QString csv = dir.filePath("rx.csv");
    QProcess cli;
    // Running in the temporary directory keeps files that are read or written by relative path
    // apart from the directory the test was started in.
    cli.setWorkingDirectory(dir.path());
    cli.start(QStringLiteral(SONDRY_CLI_BIN),
              {"--port", controller.portPath(), "sweep", "EN_RX_TEST_CMD", "--phy", "LE 2M PHY",
               "--channels", "0,19,39", "--dwell", "800", "--packet-rate", "200000", "--csv", csv});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    QVERIFY2(out.contains("channel  MHz   packets  segments\n"), qPrintable(out));

    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // One header and three channel rows; the empty piece after the last newline has been dropped.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), QStringLiteral("channel,frequency_mhz,packets,error"));
    const QList<int> channels{0, 19, 39};
    for (int i = 0; i < channels.size(); ++i) {
        // Empty parts are kept here, so a row without an error still splits into four fields, the
        // last one empty.
        const QStringList fields = lines.at(i + 1).split(',');
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields.at(3), QString());
        QCOMPARE(fields.at(0).toInt(), channels.at(i));
        QCOMPARE(fields.at(1).toInt(), zt_sweep::bleChannelMhz(channels.at(i)));
        // At least 800 ms at 100000 packets/s, well past what one 16-bit count holds.
        QVERIFY2(fields.at(2).toLongLong() >= 80000, qPrintable(lines.at(i + 1)));
    }

    // The probe's four questions, Test End, then per channel three segments of receiver start
    // and Test End.
    const QByteArray testEnd = zt_hci::bleFrame(zt_hci::BleCommand::TestEnd, {});
    constexpr int Probe = 4;
    // 4 probe frames, 1 Test End and 3 channels * 3 segments * 2 frames make 23. The macro retries
    // for a few seconds, so a frame reported late still counts, and the fixed indexes below are
    // used only once all are there.
    QTRY_COMPARE(frames.size(), Probe + 1 + 3 * 3 * 2);
    frames.erase(frames.begin(), frames.begin() + Probe);
    QCOMPARE(frames.at(0).at(0).toByteArray(), testEnd);
    for (int i = 0; i < channels.size(); ++i) {
        zt_hci::BleParameters parameters;
        parameters.channel = quint8(channels.at(i));
        parameters.phy = 2;
        const QByteArray start = zt_hci::bleFrame(zt_hci::BleCommand::EnRxTest, parameters);
        for (int s = 0; s < 3; ++s) {
            // Index 0 is the Test End before the sweep, then each segment takes two places. The
            // last segment of channel 19 (i = 1, s = 2) starts at 1 + 5 * 2 = 11, with its Test
            // End at 12.
            const int at = 1 + (i * 3 + s) * 2;
            QCOMPARE(frames.at(at).at(0).toByteArray().toHex(' '), start.toHex(' '));
            QCOMPARE(frames.at(at + 1).at(0).toByteArray(), testEnd);
        }
    }
    controller.stop();
}

void tst_sweep::failingChannelsAreReported()
{
    QTemporaryDir dir;
    zt_virtual_controller controller;
    QVERIFY(controller.start());
    // The probe and the Test End before the sweep are answered, the first receiver start is
    // refused.
    for (int i = 0; i < 4 + 1; ++i)
        controller.queueFault(zt_virtual_controller::Fault::None);
    // Faults are used up in the order queued, one for each command, so this sixth one meets the
    // receiver start of channel 5.
    controller.queueFault(zt_virtual_controller::Fault::ErrorStatus, 0x0c);

    QProcess cli;
    cli.setWorkingDirectory(dir.path());
    cli.start(QStringLiteral(SONDRY_CLI_BIN),
              {"--port", controller.portPath(), "--json", "--repeat-count", "1", "sweep",
               "RX_TEST_CMD", "--channels", "5-6", "--dwell", "1"});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 1);
    const QByteArray out = cli.readAllStandardOutput();
    const QList<QByteArray> lines = out.split('\n');
    // Whole lines are compared, so the order of the keys matters: they stand in alphabetical
    // order, as QJsonObject keeps them. Status 12 is the queued 0x0c.
    QVERIFY(lines.contains(R"({"severity":"error","status":12,"status_name":"Command Disallowed",)"
                           R"("text":"ERROR: Test failed, return code = 0xc","type":"line"})"));
    QVERIFY2(
        lines.contains(R"({"channel":5,"frequency_mhz":2412,"ok":false,"packets":0,"segments":1,)"
                       R"("type":"channel"})"),
        out.right(600));
    // The summary carries the status of the failed channel even though the channel after it
    // succeeded.
    QVERIFY(
        lines.contains(R"({"code":-51,"result":1,"status":12,"status_name":"Command Disallowed",)"
                       R"("type":"summary"})"));
    bool bChannel6 = false;
    // Only the start of the line is matched, which leaves the packet count of channel 6 open. Its
    // presence shows that the sweep went on after the refusal.
    for (const QByteArray &line : lines)
        bChannel6 = bChannel6 || line.startsWith(R"({"channel":6,"frequency_mhz":2414,"ok":true)");
    QVERIFY(bChannel6);
    controller.stop();
}

void tst_sweep::saturatedCountIsNoCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("saturated");

    // 65535 is the largest 16-bit value, so a counter that stopped there can't be told from one
    // that reached it exactly. One less is still a real count.
    QTest::newRow("counter at its top") << 65535 << 1 << true;
    QTest::newRow("one below the top") << 65534 << 0 << false;
}

// A count stopped at the counter's top says only that at least that many came: the sweep
// flags it as per and plans do, in every output and in the exit code.
void tst_sweep::saturatedCountIsNoCount()
{
    QFETCH(int, count);
    QFETCH(int, exitCode);
    QFETCH(bool, saturated);

    QTemporaryDir dir;
    zt_virtual_controller controller;
    controller.setFixedCount(count);
    QVERIFY(controller.start());
    const QString csv = dir.filePath("rx.csv");
    // Two runs against the same controller: first JSON, then the plain table with a CSV file.
    for (const bool json : {true, false}) {
        QProcess cli;
        cli.setWorkingDirectory(dir.path());
        QStringList arguments{
            "--port", controller.portPath(), "sweep", "RX_TEST_CMD", "--channels", "7", "--dwell",
            "50"};
        arguments << (json ? QStringList{"--json"} : QStringList{"--csv", csv});
        cli.start(QStringLiteral(SONDRY_CLI_BIN), arguments);
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), exitCode);
        const QByteArray out = cli.readAllStandardOutput();
        const QString error = zt_sweep::saturatedError(7);
        QCOMPARE(out.contains(error.toUtf8()), saturated);
        if (json) {
            QJsonObject channel;
            for (const QByteArray &line : out.split('\n')) {
                // A line that isn't a JSON object parses to an empty one and is passed over. With
                // one channel asked for, the last match is the one wanted.
                const QJsonObject object = QJsonDocument::fromJson(line).object();
                if (object.contains(QStringLiteral("channel")))
                    channel = object;
            }
            // The raw count is still reported when saturated; only the flags and the error say not
            // to rely on it.
            QCOMPARE(channel.value("packets").toInt(), count);
            QCOMPARE(channel.value("ok").toBool(), !saturated);
            // A missing key also reads as false, so this accepts output that leaves "saturated"
            // out for an ordinary count.
            QCOMPARE(channel.value("saturated").toBool(), saturated);
            continue;
        }
        QCOMPARE(out.contains("  saturated\n"), saturated);
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Comparing the whole file also proves that there is just one row, with 2402 + 2 * 7 =
        // 2416 MHz and the error column empty unless the count was saturated.
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 QStringLiteral("channel,frequency_mhz,packets,error\n7,2416,%1,%2\n")
                     .arg(count)
                     .arg(saturated ? error : QString()));
    }
    controller.stop();
}

QTEST_GUILESS_MAIN(tst_sweep)
#include "tst_sweep.moc"
