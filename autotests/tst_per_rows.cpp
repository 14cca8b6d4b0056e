/*
 * Checks the arithmetic and the wording of PER rows, and the time estimate of a sweep, without any
 * device. Rows are built by measuredRow() from counts or by errorRow() from a message, then passed
 * to the text, CSV, JSON and summary functions, so one row's figures are compared across the
 * outputs. The timing tests fill a zt_progress::Work by hand and compare the milliseconds left.
 * Nothing is shared between the tests; each data function supplies the columns that the test of
 * the same name fetches.
 */
#include "zt_per.h"
#include "zt_progress.h"

#include <QJsonDocument>
#include <QtTest>

using zt_per::Verdict;
// Lets a Verdict be stored in a test data column and fetched again.
Q_DECLARE_METATYPE(zt_per::Verdict)

class tst_per_rows : public QObject
{
    Q_OBJECT
private slots:
    void expectedText_data();
    void expectedText();
    void sweepSummary_data();
    void sweepSummary();
    void figures_data();
    void figures();
    void errorRowsNeverPass();
    void csvCarriesEveryRow();
    void jsonCarriesNumbers();
    void timeLeft_data();
    void timeLeft();
    void durationText_data();
    void durationText();
};

void tst_per_rows::expectedText_data()
{
    // A value streamed into a row must have exactly its column's type, which is why the plain
    // numbers are wrapped in qint64(). String literals are the exception: QTest stores them as
    // QString.
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<qint64>("low");
    QTest::addColumn<qint64>("high");
    QTest::addColumn<QString>("text");
    QTest::newRow("exact") << qint64(1500) << qint64(1500) << qint64(1500) << "1500";
    QTest::newRow("even both ways")
        << qint64(1600) << qint64(1598) << qint64(1602) << QStringLiteral("1600 \u00B12");
    // The form with ± is for a range reaching equally far both ways. Here it is 0 below and 1
    // above, so the two ends are written out instead.
    QTest::newRow("one above only")
        << qint64(1122) << qint64(1122) << qint64(1123) << QStringLiteral("1122\u20131123");
    // Gives the same text as the row before: once the ends are written out, the nominal count no
    // longer shows.
    QTest::newRow("one below only")
        << qint64(1123) << qint64(1122) << qint64(1123) << QStringLiteral("1122\u20131123");
    QTest::newRow("wider above") << qint64(100) << qint64(99) << qint64(103)
                                 << QStringLiteral("99\u2013103");
}

void tst_per_rows::expectedText()
{
    QFETCH(qint64, expected);
    QFETCH(qint64, low);
    QFETCH(qint64, high);
    QFETCH(QString, text);
    // The received count equals the expected one, which keeps the rows free of errors; the text
    // under test depends on the three expected figures.
    const zt_per::ChannelRow row = zt_per::measuredRow(19, expected, low, high, expected, 30.8);
    QCOMPARE(zt_per::expectedText(row), text);
}

void tst_per_rows::sweepSummary_data()
{
    QTest::addColumn<int>("measured");
    QTest::addColumn<int>("failing");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<QString>("text");
    QTest::newRow("finished, all pass")
        << 40 << 0 << false << "PER sweep finished: 40 of 40 channels passed";
    QTest::newRow("finished, two fail")
        << 40 << 2 << false << "PER sweep finished: 38 of 40 channels passed";
    QTest::newRow("stopped, all measured pass")
        << 5 << 0 << true << "PER sweep stopped after 5 of 40 channels; 5 passed";
    QTest::newRow("stopped, one measured fails")
        << 5 << 1 << true << "PER sweep stopped after 5 of 40 channels; 4 passed";
    QTest::newRow("stopped before any")
        << 0 << 0 << true << "PER sweep stopped after 0 of 40 channels; 0 passed";
}

void tst_per_rows::sweepSummary()
{
    QFETCH(int, measured);
    QFETCH(int, failing);
    QFETCH(bool, stopped);
    QFETCH(QString, text);
    QList<zt_per::ChannelRow> rows;
    // The first rows receive 10 of 100, a PER of 90 %, and fail; the rest receive all 100. With 5
    // measured and 1 failing, that leaves the 4 passed in the text.
    for (int n = 0; n < measured; ++n)
        rows << zt_per::measuredRow(n, 100, 100, 100, n < failing ? 10 : 100, 30.8);
    // The 40 is the number of channels planned. It is passed separately because a stopped sweep
    // has fewer rows than that.
    QCOMPARE(zt_per::sweepSummary(rows, 40, stopped), text);
}

// The counts sit on the edges where the verdict changes. The expected range decides first: a count
// above expectedMax is an error with a PER of 100 %, whatever the limit. Below that, the PER is
// taken against the nominal count, held at 0 % or more, and compared with the limit.
void tst_per_rows::figures_data()
{
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<qint64>("expectedMin");
    QTest::addColumn<qint64>("expectedMax");
    QTest::addColumn<qint64>("received");
    QTest::addColumn<double>("limit");
    QTest::addColumn<double>("per");
    QTest::addColumn<bool>("excess");
    QTest::addColumn<Verdict>("verdict");

    const double limit = zt_per::DefaultLimitPercent;
    QTest::newRow("lossless") << qint64(1500) << qint64(1500) << qint64(1500) << qint64(1500)
                              << limit << 0.0 << false << Verdict::Pass;
    QTest::newRow("all lost") << qint64(1500) << qint64(1500) << qint64(1500) << qint64(0) << limit
                              << 100.0 << false << Verdict::Fail;
    QTest::newRow("ten percent") << qint64(1000) << qint64(1000) << qint64(1000) << qint64(900)
                                 << limit << 10.0 << false << Verdict::Pass;
    // 308 of 1000 lost is 30.8 %, and a PER equal to the limit still passes. One packet fewer, in
    // the next row, gives 30.9 % and fails.
    QTest::newRow("exactly at the limit") << qint64(1000) << qint64(1000) << qint64(1000)
                                          << qint64(692) << limit << 30.8 << false << Verdict::Pass;
    QTest::newRow("one packet over the limit")
        << qint64(1000) << qint64(1000) << qint64(1000) << qint64(691) << limit << 30.9 << false
        << Verdict::Fail;
    QTest::newRow("more than sent is an error, never 0 %")
        << qint64(1500) << qint64(1500) << qint64(1500) << qint64(1510) << limit << 100.0 << true
        << Verdict::Error;
    QTest::newRow("60000 against 1500")
        << qint64(1500) << qint64(1500) << qint64(1500) << qint64(60000) << limit << 100.0 << true
        << Verdict::Error;
    QTest::newRow("one above the top of the range")
        << qint64(1600) << qint64(1598) << qint64(1602) << qint64(1603) << limit << 100.0 << true
        << Verdict::Error;
    // 1602 received against a nominal 1600 would come out as -0.125 %. It lies inside the range,
    // so the PER is held at 0 and the row passes.
    QTest::newRow("at the top of the range")
        << qint64(1600) << qint64(1598) << qint64(1602) << qint64(1602) << limit << 0.0 << false
        << Verdict::Pass;
    // A PER of 100 % does not exceed a limit of 100 %, so comparing the two alone would pass this
    // row. It shows that the over-count settles the verdict before the limit is looked at.
    QTest::newRow("over-count with a lenient limit")
        << qint64(1000) << qint64(1000) << qint64(1000) << qint64(1001) << 100.0 << 100.0 << true
        << Verdict::Error;
    QTest::newRow("above nominal but inside the range")
        << qint64(1600) << qint64(1598) << qint64(1602) << qint64(1601) << limit << 0.0 << false
        << Verdict::Pass;
    QTest::newRow("stricter limit") << qint64(1000) << qint64(1000) << qint64(1000) << qint64(980)
                                    << 1.0 << 2.0 << false << Verdict::Fail;
    // Zero expected leaves nothing to divide by. The row is an error at 100 %, yet not an
    // over-count, since 0 received is not above 0.
    QTest::newRow("nothing expected") << qint64(0) << qint64(0) << qint64(0) << qint64(0) << limit
                                      << 100.0 << false << Verdict::Error;
}

void tst_per_rows::figures()
{
    QFETCH(qint64, expected);
    QFETCH(qint64, expectedMin);
    QFETCH(qint64, expectedMax);
    QFETCH(qint64, received);
    QFETCH(double, limit);
    QFETCH(double, per);
    QFETCH(bool, excess);
    QFETCH(Verdict, verdict);

    const zt_per::ChannelRow row
        = zt_per::measuredRow(17, expected, expectedMin, expectedMax, received, limit);
    QCOMPARE(row.channel, 17);
    // Channels are 2 MHz apart starting at 2402, so channel 17 lies at 2402 + 2 * 17 = 2436.
    QCOMPARE(row.mhz, 2436);
    QCOMPARE(row.expected, expected);
    QCOMPARE(row.received, received);
    // An absolute tolerance is used because the relative one of QCOMPARE has no width at 0, a
    // value several rows expect.
    QVERIFY2(qAbs(row.perPercent - per) < 1e-9, qPrintable(QString::number(row.perPercent)));
    QCOMPARE(row.excess, excess);
    QCOMPARE(row.verdict, verdict);
    QVERIFY(row.perPercent >= 0.0 && row.perPercent <= 100.0);
    // The range of expected counts turns into a range of PER, and the nominal figure must stay
    // within it.
    QVERIFY(row.perMinPercent <= row.perPercent && row.perPercent <= row.perMaxPercent);
    if (excess) {
        // Named with the count and the most that could have been sent, in every output.
        const QString error = QStringLiteral("ERROR: DUT on channel 17 counted %1 packets, more "
                                             "than the %2 that could have been sent")
                                  .arg(received)
                                  .arg(expectedMax);
        QCOMPARE(row.error, error);
        QCOMPARE(zt_per::perText(row), QStringLiteral("more received than sent"));
        QVERIFY(!zt_per::allPassed({row}));
        QVERIFY(zt_per::table({row}).contains(error));
        // Element 0 is the header, so the only data row is element 1.
        const QString line = zt_per::csv({row}).split(QLatin1Char('\n')).at(1);
        // The error text contains a comma, so the CSV puts it in quotes. It is filled in last,
        // which keeps the earlier arg() calls from touching its content.
        QCOMPARE(line, QStringLiteral("17,2436,%1,%2,%3,%4,100.00,error,%5")
                           .arg(expected)
                           .arg(expectedMin)
                           .arg(expectedMax)
                           .arg(received)
                           .arg(QLatin1Char('"') + error + QLatin1Char('"')));
        const QJsonObject object = zt_per::json(row);
        QCOMPARE(object.value("excess").toBool(), true);
        QCOMPARE(object.value("verdict").toString(), QStringLiteral("error"));
        QCOMPARE(object.value("received").toInt(), int(received));
        QCOMPARE(object.value("error").toString(), error);
    }
}

// One error row is enough to spoil an otherwise passing list, and an empty list does not pass
// either: a sweep that measured nothing must not read as good.
void tst_per_rows::errorRowsNeverPass()
{
    const zt_per::ChannelRow row = zt_per::errorRow(3, QStringLiteral("ERROR: reference gone"));
    QCOMPARE(row.verdict, Verdict::Error);
    QCOMPARE(row.mhz, 2408);
    const zt_per::ChannelRow good = zt_per::measuredRow(4, 10, 10, 10, 10, 30.8);
    QVERIFY(zt_per::allPassed({good}));
    QVERIFY(!zt_per::allPassed({good, row}));
    QVERIFY(!zt_per::allPassed({}));
    QVERIFY(zt_per::table({good, row}).contains(QStringLiteral("ERROR: reference gone")));
}

void tst_per_rows::csvCarriesEveryRow()
{
    const QList<zt_per::ChannelRow> rows{
        zt_per::measuredRow(0, 1600, 1598, 1602, 1584, 30.8),
        zt_per::errorRow(39, QStringLiteral("ERROR: failed, \"badly\"")),
    };
    // Skipping empty parts drops the piece after a final newline, so the count is the header plus
    // one line per row.
    const QStringList lines = zt_per::csv(rows).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QStringLiteral("channel,frequency_mhz,expected,expected_min,"
                                         "expected_max,received,per_percent,verdict,error"));
    // 16 of 1600 lost is 1.00 %. The closing comma is the empty error field, which keeps the
    // number of columns the same in every line.
    QCOMPARE(lines.at(1), QStringLiteral("0,2402,1600,1598,1602,1584,1.00,pass,"));
    // An error row writes zero counts and 100.00 instead of leaving the fields blank. Quotes
    // inside the message are doubled and the whole field is quoted.
    QCOMPARE(lines.at(2),
             QStringLiteral("39,2480,0,0,0,0,100.00,error,\"ERROR: failed, \"\"badly\"\"\""));
    QCOMPARE(zt_per::expectedText(rows.at(0)), QStringLiteral("1600 \u00B12"));
}

void tst_per_rows::jsonCarriesNumbers()
{
    zt_per::ChannelRow row = zt_per::measuredRow(19, 1500, 1500, 1500, 1200, 30.8);
    row.segments = 1;
    const QJsonObject object = zt_per::json(row);
    QCOMPARE(object.value("channel").toInt(), 19);
    QCOMPARE(object.value("frequency_mhz").toInt(), 2440);
    QCOMPARE(object.value("expected").toInt(), 1500);
    QCOMPARE(object.value("received").toInt(), 1200);
    QVERIFY(object.value("per_percent").isDouble());
    QCOMPARE(object.value("per_percent").toDouble(), 20.0);
    QCOMPARE(object.value("verdict").toString(), QStringLiteral("pass"));
    // The key is left out when there is no error, so a reader can test for its presence.
    QVERIFY(!object.contains("error"));
    QVERIFY(zt_per::json(zt_per::errorRow(1, "ERROR: x")).contains("error"));
}

// Each channel still to run costs its nominal time plus the mean overhead of those done. Ten
// channels in 13000 ms average 1300 ms, so 300 ms is added to each of the remaining 30.
void tst_per_rows::timeLeft_data()
{
    QTest::addColumn<int>("done");       // channels of 1000 ms done
    QTest::addColumn<qint64>("elapsed"); // what they took
    QTest::addColumn<qint64>("current"); // ms into the channel under way, -1 for none
    QTest::addColumn<int>("rest");       // channels not begun
    QTest::addColumn<qint64>("left");

    // Before a channel is done the overhead is not known yet: the default stands in.
    QTest::newRow("nothing done yet")
        << 0 << qint64(0) << qint64(-1) << 40 << 40 * (1000 + zt_progress::DefaultOverheadMs);
    QTest::newRow("measured overhead")
        << 10 << qint64(13000) << qint64(-1) << 30 << qint64(30 * 1300);
    // The channel under way should take 1300 ms and has used 650, so 650 is left of it, plus 29
    // whole channels.
    QTest::newRow("half way into a channel")
        << 10 << qint64(13000) << qint64(650) << 29 << qint64(650 + 29 * 1300);
    // A channel taking longer than it should is not counted as time given back.
    QTest::newRow("channel overrunning")
        << 1 << qint64(1100) << qint64(5000) << 2 << qint64(2 * 1100);
    // Two channels in 1500 ms would mean an overhead of -250 ms each. It is held at 0, so the
    // estimate does not drop below 3 * 1000.
    QTest::newRow("faster than the dwell") << 2 << qint64(1500) << qint64(-1) << 3 << qint64(3000);
    QTest::newRow("last channel done") << 40 << qint64(48000) << qint64(-1) << 0 << qint64(0);
}

void tst_per_rows::timeLeft()
{
    QFETCH(int, done);
    QFETCH(qint64, elapsed);
    QFETCH(qint64, current);
    QFETCH(int, rest);
    QFETCH(qint64, left);

    zt_progress::Work work;
    work.doneNominalMs = done * 1000;
    work.doneElapsedMs = elapsed;
    work.doneUnits = done;
    // With -1 the fields of the current channel keep their defaults, which stands for the moment
    // between two channels.
    if (current >= 0) {
        work.currentNominalMs = 1000;
        work.currentElapsedMs = current;
        work.currentUnits = 1;
    }
    work.restNominalMs = rest * 1000;
    work.restUnits = rest;
    QCOMPARE(zt_progress::timeLeftMs(work), left);
}

// Seconds are rounded up, so the text reaches "0 s" only when no time is left. From an hour on the
// seconds are dropped, and the smaller unit has two digits: 3720000 ms is 3720 s, or 1 h 02 min.
// Negative input reads as nothing left.
void tst_per_rows::durationText_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");

    QTest::newRow("nothing") << qint64(0) << "0 s";
    QTest::newRow("part of a second rounds up") << qint64(1) << "1 s";
    QTest::newRow("under a minute") << qint64(59000) << "59 s";
    QTest::newRow("a minute") << qint64(60000) << "1 min 00 s";
    QTest::newRow("minutes") << qint64(185000) << "3 min 05 s";
    QTest::newRow("hours") << qint64(3720000) << "1 h 02 min";
    QTest::newRow("negative") << qint64(-5) << "0 s";
}

void tst_per_rows::durationText()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(zt_progress::durationText(ms), text);
}

// No window is opened here, so a core application without a display is enough.
QTEST_GUILESS_MAIN(tst_per_rows)
#include "tst_per_rows.moc"
