/*
 * Checks how the result of a test plan run is turned into an HTML page, a JUnit XML document and
 * CSV rows, and how the files that hold them are named and written. Most tests start from one
 * sample run with a step for each verdict, change the part they care about and read the output
 * back with a parser, so layout may change while facts and order may not. Times are fixed in UTC,
 * which makes file names and timestamps exact. Tests that write files create a WorkDir first and
 * use relative paths.
 */
#include "hostilenames.h"
#include "workdir.h"
#include "zt_report.h"
#include "zt_result_rows.h"
#include "zt_text.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTextDocument>
#include <QXmlStreamReader>
#include <QtTest>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

// Lets the "rows" column of the summary test hold a list of channel rows in a QVariant.
Q_DECLARE_METATYPE(QList<zt_per::ChannelRow>)

namespace {

// Makes one finished step. The index counts from 0 while the name shows it from 1, so step(1,
// "test_end") is named "test_end <2>".
zt_plan::StepResult step(int index, const QString &qsKind, zt_plan::Verdict verdict)
{
    zt_plan::StepResult result;
    result.index = index;
    result.name = qsKind + QStringLiteral(" <%1>").arg(index + 1); // markup must be escaped
    result.kind = qsKind;
    result.parameters = QJsonObject{{"type", qsKind}};
    // The index also serves as the second of the start time, which keeps the steps in time order
    // and limits it to 0..59.
    result.started = QDateTime(QDate(2026, 12, 31), QTime(8, 0, index), Qt::UTC);
    result.finished = result.started.addMSecs(250);
    result.verdict = verdict;
    return result;
}

// Four steps that pass, fail, end in error and are skipped, in this order. The tests rely on the
// positions: steps[2] is the sweep, and its last row is the error on channel 39.
zt_plan::RunResult sampleRun()
{
    zt_plan::RunResult run;
    run.runId = QStringLiteral("run-1");
    run.plan = QStringLiteral("BLE line & PER");
    run.unit = QStringLiteral("SN 0042");
    run.station = QStringLiteral("station-3");
    run.port = QStringLiteral("/dev/ttyUSB1");
    run.softwareVersion = QStringLiteral("1.0.4 (abc123)");
    run.started = QDateTime(QDate(2026, 12, 31), QTime(8, 0, 0), Qt::UTC);
    run.finished = run.started.addSecs(9);
    run.steps << step(0, "reset", zt_plan::Verdict::Pass);
    zt_plan::StepResult end = step(1, "test_end", zt_plan::Verdict::Fail);
    end.count = 12;
    end.message = QStringLiteral("count 12 is outside 1400..1600");
    run.steps << end;
    zt_plan::StepResult per = step(2, "per_sweep", zt_plan::Verdict::Error);
    per.parameters.insert("limit_percent", 20);
    // The numbers are channel, expected count, lowest and highest count that could have been sent,
    // received count and limit in percent. Lowest and highest equal the expected count here, so no
    // range is shown. Channel 19 loses 900 of 1500, or 60 %, and exceeds the limit of 20.
    per.per << zt_per::measuredRow(0, 1500, 1500, 1500, 1500, 20)
            << zt_per::measuredRow(19, 1500, 1500, 1500, 600, 20)
            << zt_per::errorRow(39, QStringLiteral("ERROR: Device response timeout"));
    per.message = QStringLiteral("channel 39: ERROR: Device response timeout");
    run.steps << per;
    zt_plan::StepResult skipped = step(3, "wait", zt_plan::Verdict::Skipped);
    skipped.message = QStringLiteral("not run: the port is gone");
    run.steps << skipped;
    // Worked out from the steps rather than set by hand. With a failure and an error both present
    // the result is an error, which the page test expects as "ERROR".
    run.verdict = zt_plan::overall(run.steps);
    return run;
}

// Text of every element with the name, in document order (nested text included).
QStringList texts(const QByteArray &qbaXml, const QString &qsElement, QString *qsError)
{
    // Gathers the text between each outermost start and end tag of the wanted name. For a table
    // row this gives its cells in one string, which the tests compare as a line.
    QStringList out;
    QXmlStreamReader xml(qbaXml);
    int depth = 0;
    QString current;
    while (!xml.atEnd()) {
        xml.readNext();
        // The depth goes up only when the name matches, since the conditions before it are
        // evaluated first. An element nested in one of the same name adds its text to the outer
        // one and gives no entry of its own.
        if (xml.isStartElement() && xml.name() == qsElement && depth++ == 0)
            current.clear();
        else if (xml.isCharacters() && depth > 0)
            current += xml.text();
        else if (xml.isEndElement() && xml.name() == qsElement && --depth == 0)
            out << current.simplified();
    }
    // The caller's string is written only on a parse error and is otherwise left alone. One
    // variable can therefore serve several calls and be checked after the last, but an error from
    // an earlier call also stays in it.
    if (xml.hasError())
        *qsError = xml.errorString();
    return out;
}

} // namespace

// No state is shared between the tests: each builds its own run, and each one that writes files
// has a work directory of its own.
class tst_report : public QObject
{
    Q_OBJECT

private slots:
    void htmlReport();
    void parametersText_data();
    void parametersText();
    void perSummary_data();
    void perSummary();
    void identitiesNamed();
    void chartMatchesTheTable();
    void htmlInTextDocument();
    void screenedRows();
    void junit();
    void files();
    void hostileNames_data();
    void hostileNames();
    void csvCells_data();
    void csvCells();
    void longNamePartsFit_data();
    void longNamePartsFit();
    void laterRunTakesTheNextName();
    void fullDiskLeavesNoReport();
};

void tst_report::htmlReport()
{
    const QByteArray page = zt_report::html(sampleRun());
    QString error;
    const QStringList cells = texts(page, "td", &error);
    // No error means the page is well-formed XML as well as HTML, which the readers in these tests
    // depend on.
    QCOMPARE(error, QString());
    for (const char *fact : {"SN 0042", "station-3", "/dev/ttyUSB1", "1.0.4 (abc123)",
                             "BLE line & PER", "2026-12-31T08:00:00Z"})
        QVERIFY2(cells.contains(fact), qPrintable(fact));
    // The page has exactly one span, the overall verdict. Another span anywhere in the layout
    // would break this check.
    QCOMPARE(texts(page, "span", &error), QStringList{"ERROR"});

    // Steps table: number, name, type, parameters, count, verdict, message.
    const QStringList rows = texts(page, "tr", &error);
    // Empty cells leave no trace once whitespace is folded: this step has no parameters to show,
    // so the count 12 directly follows the type.
    QVERIFY(rows.contains("2 test_end <2> test_end 12 fail count 12 is outside 1400..1600"));
    QVERIFY(rows.contains("4 wait <4> wait skipped not run: the port is gone"));
    // PER table from the same rows as the CSV.
    QVERIFY(rows.contains("0 2402 1500 1500 0.00 % pass"));
    // Channel 19 lies at 2402 + 2 * 19 = 2440 MHz, and (1500 - 600) / 1500 gives 60.00 %.
    QVERIFY(rows.contains("19 2440 1500 600 60.00 % fail"));
    QVERIFY(rows.contains("39 2480 ERROR: Device response timeout error"));

    // The chart: one bar per channel, coloured by verdict, and the limit line at 20 %.
    QXmlStreamReader xml(page);
    QStringList bars;
    QString limitY;
    while (!xml.atEnd()) {
        xml.readNext();
        // Counts only elements in the SVG namespace, so nothing from the surrounding HTML can pass
        // for part of the chart.
        if (!xml.isStartElement() || xml.namespaceUri() != "http://www.w3.org/2000/svg")
            continue;
        if (xml.name() == "rect")
            bars << xml.attributes().value("class").toString();
        // Overwritten by each line element, so the value checked is that of the last one in the
        // chart. The limit line has to be drawn last for this to hold.
        if (xml.name() == "line")
            limitY = xml.attributes().value("y1").toString();
    }
    QCOMPARE(bars, (QStringList{"pass", "fail", "error"}));
    QCOMPARE(limitY, QStringLiteral("138.0")); // 10 + 160 - 160 * 20 / 100
}

// A screened sweep: the decision beside the verdict in the table and in the stored rows'
// message, the undecided bar outlined.
void tst_report::screenedRows()
{
    zt_plan::RunResult run = sampleRun();
    // A reference into the run, so the new rows reach both the page and the stored rows made
    // below.
    zt_plan::StepResult &per = run.steps[2];
    per.per.clear();
    // Between 63 and 65 packets may have been sent and 64 arrived. Had 65 been sent, 1 / 65 would
    // be lost, hence the 1.54 % upper end expected in the table; the lower end stops at 0.
    zt_per::ChannelRow passed = zt_per::measuredRow(0, 64, 63, 65, 64, 20);
    passed.decision = zt_per::Decision::Pass;
    passed.intervalHighPercent = 9.5;
    // 290 of 1500 lost is 19.33 %, below the limit of 20, so the plain verdict is pass. The
    // interval 17.25 .. 22.50 contains the limit, which fits a decision that is still open. Both
    // statements must appear side by side.
    zt_per::ChannelRow undecided = zt_per::measuredRow(19, 1500, 1499, 1501, 1210, 20);
    undecided.decision = zt_per::Decision::Undecided;
    undecided.intervalLowPercent = 17.25;
    undecided.intervalHighPercent = 22.5;
    per.per << passed << undecided << zt_per::errorRow(39, QStringLiteral("ERROR: timeout"));

    const QByteArray page = zt_report::html(run);
    QString error;
    const QStringList rows = texts(page, "tr", &error);
    QCOMPARE(error, QString());
    QVERIFY(rows.contains("Channel MHz Expected Received PER Verdict Screening"));
    QVERIFY2(rows.contains("0 2402 64 ±1 64 0.00 % (0.00 .. 1.54) pass screened: pass, PER "
                           "0.00 .. 9.50 %"),
             qPrintable(rows.join('\n')));
    // The bracket holds the rates for the fewest and the most packets that could have been sent:
    // 289 / 1499 is 19.28 % and 291 / 1501 is 19.39 %.
    QVERIFY(rows.contains("19 2440 1500 ±1 1210 19.33 % (19.28 .. 19.39) pass screened: "
                          "undecided, PER 17.25 .. 22.50 %"));
    QXmlStreamReader xml(page);
    QStringList outlined;
    while (!xml.atEnd()) {
        xml.readNext();
        // A bar without a stroke attribute gives an empty string here, so each bar has an entry
        // and its position tells the channel.
        if (xml.isStartElement() && xml.name() == "rect")
            outlined << xml.attributes().value("stroke").toString();
    }
    QCOMPARE(outlined, (QStringList{"", "#e80", ""}));

    // The sweep gives one stored row for each channel. The screening decision goes into the
    // message, so the verdict column keeps its plain meaning.
    const QList<zt_result_row> stored = zt_result_rows::fromStep(run, per);
    QCOMPARE(stored.size(), 3);
    QCOMPARE(stored.at(0).message, QStringLiteral("screened: pass, PER 0.00 .. 9.50 %"));
    QCOMPARE(stored.at(0).expected, qint64(64));
    QCOMPARE(stored.at(1).verdict, QStringLiteral("pass"));
    QCOMPARE(stored.at(1).message, QStringLiteral("screened: undecided, PER 17.25 .. 22.50 %"));
    // An error row has no screening decision, and its message is the error text alone.
    QCOMPARE(stored.at(2).message, QStringLiteral("ERROR: timeout"));
}

void tst_report::parametersText_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("text");

    // The type has a table column of its own and is left out of the text, so a bare reset gives an
    // empty string.
    QTest::newRow("reset") << QByteArray(R"({"type": "reset"})") << "";
    QTest::newRow("transmitter v2")
        << QByteArray(R"({"type": "ble_tx", "version": 2, "channel": 19, "length": 37,)"
                      R"( "payload": "PRBS9", "phy": 2})")
        << "channel 19, 37 bytes, PRBS9, LE 2M";
    // Older spellings must read like current ones: the channel is the number before the dash,
    // "0x25" is 37, and the seven-digit pattern is shown with its eighth digit. The js delimiter
    // is needed because the JSON itself contains a bracket followed by a quote, which would end a
    // plain raw string.
    QTest::newRow("transmitter v1, pattern in its old spelling")
        << QByteArray(R"js({"type": "ble_tx", "channel": "(3 - 2408)", "length": "0x25",)js"
                      R"( "payload": "1111000"})")
        << "channel 3, 37 bytes, 11110000";
    QTest::newRow("transmitter coded S=2, single carrier")
        << QByteArray(R"({"type": "ble_tx", "version": 2, "channel": 39, "length": 255,)"
                      R"( "payload": 240, "phy": 4})")
        << "channel 39, 255 bytes, single carrier, LE Coded S=2";
    // On the receiving side PHY 3 reads just "LE Coded"; the transmitter's text also names the
    // coding, as in "LE Coded S=2".
    QTest::newRow("receiver v2 stable")
        << QByteArray(R"({"type": "ble_rx", "version": 2, "channel": 0, "phy": 3,)"
                      R"( "modulation": 1})")
        << "channel 0, LE Coded, stable modulation index";
    // The step's name is left out like its type, as the table shows it elsewhere.
    QTest::newRow("named step") << QByteArray(R"({"type": "ble_rx", "name": "rx 5", "channel": 5})")
                                << "channel 5";
    QTest::newRow("test end range")
        << QByteArray(R"({"type": "test_end", "expect": {"min": 1400, "max": 1600}})")
        << "expect 1400..1600 packets";
    // Without an upper bound the text says "at least" and does not invent a range.
    QTest::newRow("test end floor")
        << QByteArray(R"({"type": "test_end", "expect": {"min": 1400}})")
        << "expect at least 1400 packets";
    QTest::newRow("power") << QByteArray(R"({"type": "power", "level": 7})") << "power level 7";
    QTest::newRow("wait") << QByteArray(R"({"type": "wait", "ms": 50})") << "50 ms";
    QTest::newRow("edr") << QByteArray(
        R"({"type": "edr", "mode": "RX", "channel": 78, "packet_type": "3-DH5",)"
        R"( "data_type": "Single carrier", "power": 10, "hopping": true})")
                         << "RX, channel 78, 3-DH5, Single carrier, power 10, hopping on";
    QTest::newRow("golden sweep")
        << QByteArray(R"({"type": "per_sweep", "mode": "golden", "channels": "0-39",)"
                      R"( "dwell_ms": 500, "version": 2, "phy": "LE Coded PHY with S=2",)"
                      R"( "length": 37, "payload": "PRBS9", "limit_percent": 10,)"
                      R"( "reference": "/dev/ttyUSB1"})")
        << "golden unit, channels 0-39, 37 bytes, PRBS9, LE Coded S=2, dwell 500 ms, limit 10 %, "
           "reference /dev/ttyUSB1";
    // Dwell time and limit are missing from the JSON, yet appear with their defaults of 1000 ms
    // and 30.8 %, so a reader sees what was really applied.
    QTest::newRow("tester sweep")
        << QByteArray(R"({"type": "per_sweep", "mode": "tester", "channels": [0, 19, 39],)"
                      R"( "packets": 1500})")
        << "tester, 1500 packets per channel, channels 0, 19, 39, dwell 1000 ms, limit 30.8 %";
    // Neighbouring channels are folded into a range: 1, 2, 3, 7 becomes "1-3, 7", while 0, 19, 39
    // in the row above stays a list.
    QTest::newRow("one channel")
        << QByteArray(R"({"type": "per_sweep", "mode": "tester", "channels": [1, 2, 3, 7],)"
                      R"( "packets": 10, "limit_percent": 5.5})")
        << "tester, 10 packets per channel, channels 1-3, 7, dwell 1000 ms, limit 5.5 %";
    // Parameters that cannot be read as a plan step, here a sweep without a mode, are still shown:
    // as compact JSON, without the type.
    QTest::newRow("not a plan step, shown as written")
        << QByteArray(R"({"type": "per_sweep", "limit_percent": 20})") << R"({"limit_percent":20})";
}

void tst_report::parametersText()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, text);
    QCOMPARE(zt_report::parametersText(QJsonDocument::fromJson(json).object()), text);
}

void tst_report::perSummary_data()
{
    QTest::addColumn<QList<zt_per::ChannelRow>>("rows");
    QTest::addColumn<QString>("text");
    // Ten of ten received, so 0 % is lost.
    const auto good = [](int channel) {
        return zt_per::measuredRow(channel, 10, 10, 10, 10, 30);
    };
    // One of ten received: 90 % is lost, three times the limit of 30.
    const auto lost = [](int channel) {
        return zt_per::measuredRow(channel, 10, 10, 10, 1, 30);
    };
    QTest::newRow("all pass") << QList<zt_per::ChannelRow>{good(0), good(1)}
                              << "PASS: 2 of 2 channels";
    // The failing channels are listed by number, 17 before 23, although 23 was measured first.
    QTest::newRow("two fail, out of order")
        << QList<zt_per::ChannelRow>{good(0), lost(23), good(5), lost(17)}
        << "FAIL: 2 of 4 channels \u2014 17, 23";
    QTest::newRow("an error counts as failing")
        << QList<zt_per::ChannelRow>{good(0), zt_per::errorRow(9, QStringLiteral("ERROR: gone"))}
        << "FAIL: 1 of 2 channels \u2014 9";
    // An empty list must be told apart from a pass, since "0 of 0 channels" would look like
    // success.
    QTest::newRow("none") << QList<zt_per::ChannelRow>{} << "no channels measured";
}

void tst_report::perSummary()
{
    QFETCH(QList<zt_per::ChannelRow>, rows);
    QFETCH(QString, text);
    QCOMPARE(zt_report::perSummary(rows), text);
}

void tst_report::identitiesNamed()
{
    zt_plan::RunResult run = sampleRun();
    QString error;
    QStringList rows = texts(zt_report::html(run), "tr", &error);
    // A run without identities says so openly for the unit, but has no golden unit rows at all, so
    // runs that used none are not cluttered.
    QVERIFY(rows.contains("Unit identity not probed"));
    QVERIFY(!rows.join('\n').contains("Golden unit"));

    run.dutIdentity = QStringLiteral("Bluetooth 5.2, 0x000f, address 00:1A:2B:3C:4B:5A");
    run.referencePort = QStringLiteral("/dev/ttyUSB7");
    run.referenceIdentity = QStringLiteral("Bluetooth 5.4, 0x0002");
    rows = texts(zt_report::html(run), "tr", &error);
    QCOMPARE(error, QString());
    QVERIFY(rows.contains("Unit identity Bluetooth 5.2, 0x000f, address 00:1A:2B:3C:4B:5A"));
    QVERIFY(rows.contains("Golden unit port /dev/ttyUSB7"));
    QVERIFY(rows.contains("Golden unit identity Bluetooth 5.4, 0x0002"));

    // The JUnit document must carry the same identities as the page, as name and value pairs.
    QXmlStreamReader xml(zt_report::junit(run));
    QMap<QString, QString> properties;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == "property")
            properties.insert(xml.attributes().value("name").toString(),
                              xml.attributes().value("value").toString());
    }
    QCOMPARE(properties.value("golden_unit_port"), QStringLiteral("/dev/ttyUSB7"));
    QCOMPARE(properties.value("golden_unit_identity"), QStringLiteral("Bluetooth 5.4, 0x0002"));
    QCOMPARE(properties.value("unit_identity"), run.dutIdentity);
}

// Rows that came out of order are shown by channel in both; the failing ones stand out in the
// table and by their number under the chart, with the window's colours.
void tst_report::chartMatchesTheTable()
{
    zt_plan::RunResult run = sampleRun();
    zt_plan::StepResult &per = run.steps[2];
    // Given in the order 23, 2, 11, so output in the order of input would fail. Only channel 23
    // has a spread of possible counts, 1499 to 1502.
    per.per = {zt_per::measuredRow(23, 1500, 1499, 1502, 600, 20),
               zt_per::measuredRow(2, 1500, 1500, 1500, 1500, 20),
               zt_per::errorRow(11, QStringLiteral("ERROR: gone"))};
    const QByteArray page = zt_report::html(run);
    QString error;
    const QStringList rows = texts(page, "tr", &error);
    QCOMPARE(error, QString());
    const int at2 = rows.indexOf(QRegularExpression("^2 2406 .*"));
    const int at11 = rows.indexOf(QRegularExpression("^11 2424 .*"));
    const int at23 = rows.indexOf(QRegularExpression("^23 2448 .*"));
    // indexOf() gives -1 for a missing row. With at2 at 0 or above and the others rising from it,
    // the one condition proves both that all three rows exist and that they are in channel order.
    QVERIFY(at2 >= 0 && at2 < at11 && at11 < at23);
    QVERIFY(texts(page, "p", &error).contains("FAIL: 2 of 3 channels \u2014 11, 23"));

    QXmlStreamReader xml(page);
    QStringList bars;
    QStringList fills;
    QStringList titles;
    QStringList markedLabels;
    QStringList badRows;
    int ranges = 0;
    bool inTitle = false;
    while (!xml.atEnd()) {
        xml.readNext();
        // Together with the branch that sets the flag, this collects the text of titles inside the
        // chart only. The page's own title is not in the SVG namespace and never sets it.
        if (xml.isEndElement() && xml.name() == "title")
            inTitle = false;
        if (xml.isCharacters() && inTitle)
            titles << xml.text().toString();
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        // Counts the highlighted table rows. It stands before the namespace check because table
        // rows belong to the HTML, not to the chart.
        if (xml.name() == "tr" && a.value("class") == "bad")
            badRows << QString();
        if (xml.namespaceUri() != "http://www.w3.org/2000/svg")
            continue;
        if (xml.name() == "rect") {
            bars << a.value("class").toString();
            fills << a.value("fill").toString();
        } else if (xml.name() == "title") {
            inTitle = true;
        } else if (xml.name() == "line" && a.value("class") == "range") {
            ++ranges;
        } else if (xml.name() == "text" && a.hasAttribute("fill")) {
            // Only labels with a colour of their own are taken, that is the failing channel
            // numbers and the limit. readElementText() moves the reader on to the end of the
            // label, so its text is not met again by the loop.
            markedLabels << xml.readElementText();
        }
    }
    // In channel order 2, 11, 23 the bars are pass, error and fail. Colours and titles below
    // follow the same order.
    QCOMPARE(bars, (QStringList{"pass", "error", "fail"}));
    QCOMPARE(fills, (QStringList{"#2e7d32", "#757575", "#c62828"}));
    // Channels 11 and 23: an error is highlighted in the table just like a failure.
    QCOMPARE(badRows.size(), 2);
    QCOMPARE(ranges, 1); // only channel 23 has a range of what could have been sent
    QCOMPARE(markedLabels, (QStringList{"11", "23", "limit 20 %"}));
    QCOMPARE(titles.size(), 3);
    QCOMPARE(
        titles.at(0),
        QStringLiteral("channel 2 (2406 MHz): expected 1500, received 1500, PER 0.00 %, pass"));
    QCOMPARE(titles.at(1), QStringLiteral("channel 11 (2424 MHz): ERROR: gone"));
    // Checked only up to the opening bracket, after which the range of possible error rates
    // follows. The 60.00 % is worked out from the expected 1500, not from either end of the range.
    QVERIFY2(titles.at(2).startsWith(QStringLiteral("channel 23 (2448 MHz): expected "
                                                    "1499\u20131502, received 600, PER 60.00 % (")),
             qPrintable(titles.at(2)));
}

void tst_report::htmlInTextDocument()
{
    QTextDocument document;
    // Qt's rich text document understands only part of HTML, and this variant of the page is made
    // for it with the chart as an image. The test makes sure that headline, escaped step names and
    // error rates survive there as text.
    document.setHtml(
        QString::fromUtf8(zt_report::html(sampleRun(), zt_report::Chart::ImageSource)));
    const QString text = document.toPlainText();
    QVERIFY(text.contains("BLE line & PER: ERROR"));
    QVERIFY(text.contains("test_end <2>"));
    QVERIFY(text.contains("60.00 %"));
}

void tst_report::junit()
{
    const QByteArray xmlText = zt_report::junit(sampleRun());
    QXmlStreamReader xml(xmlText);
    QStringList cases;
    QStringList outcomes;
    QMap<QString, QString> suite;
    QMap<QString, QString> properties;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == "testsuite") {
            for (const char *name : {"name", "tests", "failures", "errors", "skipped", "hostname",
                                     "timestamp", "time"})
                suite.insert(name, a.value(name).toString());
        } else if (xml.name() == "property") {
            properties.insert(a.value("name").toString(), a.value("value").toString());
        } else if (xml.name() == "testcase") {
            cases << a.value("name").toString();
            // Each case counts as a pass until a child element says otherwise. The document names
            // no passes, so this list has one entry per case in any event.
            outcomes << "pass";
        } else if (xml.name() == "failure" || xml.name() == "error" || xml.name() == "skipped") {
            // Replaces the entry of the case opened last, which is right because a failure, error
            // or skipped element lies inside its test case.
            outcomes.last() = xml.name().toString() + ": " + a.value("message").toString();
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // The port is added to the plan's name, so suites of the same plan run on several ports can be
    // told apart.
    QCOMPARE(suite.value("name"), QStringLiteral("BLE line & PER [/dev/ttyUSB1]"));
    // The total counts every step. Failure, error and skipped take one each, which leaves the one
    // that passed.
    QCOMPARE(suite.value("tests"), QStringLiteral("4"));
    QCOMPARE(suite.value("failures"), QStringLiteral("1"));
    QCOMPARE(suite.value("errors"), QStringLiteral("1"));
    QCOMPARE(suite.value("skipped"), QStringLiteral("1"));
    QCOMPARE(suite.value("hostname"), QStringLiteral("station-3"));
    QCOMPARE(suite.value("timestamp"), QStringLiteral("2026-12-31T08:00:00Z"));
    QCOMPARE(suite.value("time"), QStringLiteral("9.000"));
    QCOMPARE(properties.value("unit"), QStringLiteral("SN 0042"));
    QCOMPARE(properties.value("software_version"), QStringLiteral("1.0.4 (abc123)"));
    // The number in front keeps cases distinct even when two steps have the same name.
    QCOMPARE(cases,
             (QStringList{"1. reset <1>", "2. test_end <2>", "3. per_sweep <3>", "4. wait <4>"}));
    QCOMPARE(outcomes, (QStringList{"pass", "failure: count 12 is outside 1400..1600",
                                    "error: channel 39: ERROR: Device response timeout",
                                    "skipped: not run: the port is gone"}));
}

void tst_report::files()
{
    WorkDir workDir;
    const zt_plan::RunResult run = sampleRun();
    const QList<zt_result_row> rows = zt_result_rows::fromRun(run);
    QStringList written;
    QString error;
    QVERIFY2(zt_report::write(run, rows, "out/reports", &written, &error), qPrintable(error));
    // Made of plan, unit, last part of the port and start time. Each unsuitable character becomes
    // one underscore: " & " is a space, an ampersand and a space, hence three in a row.
    const QString base = "out/reports/BLE_line___PER_SN_0042_ttyUSB1_20261231-080000";
    QCOMPARE(written, (QStringList{base + ".html", base + ".xml", base + ".csv"}));
    QFile csv(base + ".csv");
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // Splitting at line breaks is enough here because no field of the sample contains one. The
    // test with hostile names uses a real CSV reader instead.
    const QStringList lines = QString::fromUtf8(csv.readAll()).split('\n', Qt::SkipEmptyParts);
    // Header, two plain steps, three channels, the step that did not run.
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines.first(), zt_result_rows::columns().join(','));
    QVERIFY(lines.at(4).contains(",per_sweep,"));
    QVERIFY(lines.at(4).contains(",19,1500,600,60.00,fail,"));

    // A folder that cannot be made is reported, not skipped over.
    QFile blocker("blocked");
    // A plain file stands where a folder is needed, so "blocked/reports" cannot be made.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    written.clear();
    QVERIFY(!zt_report::write(run, rows, "blocked/reports", &written, &error));
    QCOMPARE(error, QStringLiteral("ERROR: Cannot make the report folder blocked/reports"));
    QVERIFY(written.isEmpty());
}

void tst_report::hostileNames_data()
{
    // The rows come from a shared header, which supplies the "name" column fetched below.
    addHostileNameRows();
}

// Whatever a name holds, every report is a valid document that still shows the rest of the run,
// and the CSV hands a spreadsheet no formula.
void tst_report::hostileNames()
{
    QFETCH(QString, name);
    WorkDir workDir;
    zt_plan::RunResult run = sampleRun();
    // The plan and unit make the file names too; their length is bounded elsewhere.
    const QString label = name.size() > 100 ? name.right(40) : name;
    run.plan = label;
    run.unit = label;
    // The same name is put into each place a text can come from: step name, message and an extra
    // parameter. The sweep's last row gets it as its error as well.
    for (zt_plan::StepResult &step : run.steps) {
        step.name = name;
        step.message = name;
        step.parameters.insert(QStringLiteral("label"), name);
    }
    run.steps[2].per.last().error = name; // a device's text
    const QList<zt_result_row> rows = zt_result_rows::fromRun(run);
    QStringList written;
    QString error;
    QVERIFY2(zt_report::write(run, rows, "out", &written, &error), qPrintable(error));
    QCOMPARE(written.size(), 3);
    // What the documents are expected to show. Page cells are compared after simplified() because
    // texts() folds whitespace in the same way.
    const QString shown = zt_text::xmlSafe(name);
    const QString labelShown = zt_text::xmlSafe(label);

    const QByteArray page = contentOf(written.at(0));
    QCOMPARE(badXmlText(page), QString());
    QString xmlError;
    const QStringList cells = texts(page, "td", &xmlError);
    QCOMPARE(xmlError, QString());
    // Where label and name are equal, the cells add up: 2 for plan and unit, 4 step names, 4
    // messages and 1 channel error, so 11. Otherwise the two cells with the shortened label are
    // counted here and the 9 with the full name in the next check.
    QCOMPARE(cells.count(labelShown.simplified()), label == name ? 2 + 4 + 4 + 1 : 2);
    QCOMPARE(cells.count(shown.simplified()), label == name ? 2 + 4 + 4 + 1 : 4 + 4 + 1);
    QVERIFY(cells.contains("station-3"));
    QVERIFY(cells.contains("60.00 %"));
    QCOMPARE(texts(page, "span", &xmlError), QStringList{"ERROR"});
    // The first step is the reset. With the extra label its parameters appear as compact JSON
    // without the type, and the name inside must have been cleaned before the JSON was made.
    QCOMPARE(texts(page, "code", &xmlError).first(),
             QString::fromUtf8(
                 QJsonDocument(QJsonObject{{"label", shown}}).toJson(QJsonDocument::Compact))
                 .simplified());
    QCOMPARE(xmlError, QString());
    QTextDocument document;
    document.setHtml(QString::fromUtf8(zt_report::html(run, zt_report::Chart::ImageSource)));
    QVERIFY(document.toPlainText().contains("60.00 %"));

    const QByteArray junit = contentOf(written.at(1));
    QCOMPARE(badXmlText(junit), QString());
    QXmlStreamReader xml(junit);
    QStringList cases;
    QString unit;
    QString failure;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == "testcase")
            cases << xml.attributes().value("name").toString();
        else if (xml.name() == "property" && xml.attributes().value("name") == "unit")
            unit = xml.attributes().value("value").toString();
        else if (xml.name() == "failure")
            failure = xml.attributes().value("message").toString();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(cases, (QStringList{"1. " + shown, "2. " + shown, "3. " + shown, "4. " + shown}));
    QCOMPARE(unit, labelShown);
    QCOMPARE(failure, shown);

    // The CSV keeps the name, bar what UTF-8 cannot hold, with a quote before a formula.
    const QByteArray csv = contentOf(written.at(2));
    // The size is passed on its own because a name may contain a zero character, at which the
    // conversion could otherwise stop.
    const QList<QStringList> records = csvRecords(QString::fromUtf8(csv.constData(), csv.size()));
    QCOMPARE(records.size(), 1 + rows.size());
    const int planColumn = zt_result_rows::columns().indexOf("plan");
    // The quote is added only when the very first character could start a formula. Reading it
    // requires a label that is not empty.
    const QString formula = QStringLiteral("=+-@\t\r").contains(label.at(0)) ? "'" : "";
    // Sent through UTF-8 and back, so characters it cannot hold are replaced in the expected text
    // just as they are in the file.
    const QByteArray cellBytes = (formula + label).toUtf8();
    const QString cell = QString::fromUtf8(cellBytes.constData(), cellBytes.size());
    // Starts at 1 to pass over the header. An equal number of fields in each record shows that no
    // comma, quote or line break in a name has split a cell.
    for (int i = 1; i < records.size(); ++i) {
        QCOMPARE(records.at(i).size(), zt_result_rows::columns().size());
        QCOMPARE(records.at(i).at(planColumn), cell);
    }
    // Record 4 is channel 19, after the header, two plain steps and channel 0. The four fields
    // from column 11 on are channel, expected, received and error rate; they must not have
    // shifted.
    QCOMPARE(records.at(4).mid(11, 4), (QStringList{"19", "1500", "600", "60.00"}));
}

void tst_report::csvCells_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");

    QTest::newRow("plain") << "SN 0042"
                           << "SN 0042";
    QTest::newRow("comma") << "a,b"
                           << "\"a,b\"";
    // Quotes inside a field are doubled and the field is enclosed in quotes, the usual CSV rule.
    QTest::newRow("quote") << "say \"hi\""
                           << "\"say \"\"hi\"\"\"";
    QTest::newRow("line break") << "a\nb"
                                << "\"a\nb\"";
    QTest::newRow("carriage return inside") << "a\rb"
                                            << "\"a\rb\"";
    // A leading formula character gets an apostrophe before it, and the field is quoted as well,
    // even where, as in "+1" below, nothing else would call for it.
    QTest::newRow("=cmd") << "=cmd|' /C calc'!A0"
                          << "\"'=cmd|' /C calc'!A0\"";
    QTest::newRow("+") << "+1"
                       << "\"'+1\"";
    QTest::newRow("-") << "-1"
                       << "\"'-1\"";
    QTest::newRow("@") << "@SUM(A1)"
                       << "\"'@SUM(A1)\"";
    QTest::newRow("tab") << "\t1"
                         << "\"'\t1\"";
    QTest::newRow("CR") << "\r1"
                        << "\"'\r1\"";
    QTest::newRow("formula with quote") << "=\"a\""
                                        << "\"'=\"\"a\"\"\"";
    // The same characters further inside are ordinary text, so the field is left as it is.
    QTest::newRow("sign later is text") << "a=1-2"
                                        << "a=1-2";
    // An empty field stays empty, without a pair of quotes.
    QTest::newRow("empty") << ""
                           << "";
}

// Every CSV the program writes goes through one field function; numbers stay numbers.
void tst_report::csvCells()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    QCOMPARE(zt_text::csvField(text), field);

    zt_result_row row;
    row.id = QStringLiteral("id-1");
    row.unit = text;
    row.stepIndex = -2; // a negative number is a number, not a formula
    row.channel = 7;
    row.expected = 1500;
    row.received = 0;
    row.perPercent = 100;
    row.verdict = QStringLiteral("fail");
    const QString csv = zt_result_rows::csv({row});
    // Eighteen columns, with the unit in the fifth and the channel in the twelfth. Fields that
    // were not set come out empty, while a received count of 0 is written as 0, because none
    // received is a result.
    const QString expected = QStringList{"id-1", "", "",  "",     field, "",       "",     "-2", "",
                                         "",     "", "7", "1500", "0",   "100.00", "fail", "",   ""}
                                 .join(QLatin1Char(','));
    // Cuts the header off at the first line break, so line breaks inside the tested field do no
    // harm.
    QCOMPARE(csv.mid(csv.indexOf(QLatin1Char('\n')) + 1), expected + QLatin1Char('\n'));

    zt_per::ChannelRow channel = zt_per::errorRow(39, text);
    const QString perCsv = zt_per::csv({channel});
    // The sweep's own CSV has the error text as its last column and must escape it in the same
    // way.
    QVERIFY2(perCsv.endsWith(QLatin1Char(',') + field + QLatin1Char('\n')), qPrintable(perCsv));
}

void tst_report::longNamePartsFit_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("name");
    // 228 characters; the test adds a digit and so gets 229.
    const QString ascii = QString(228, QLatin1Char('x'));
    QTest::newRow("229-character plan") << "plan" << ascii;
    QTest::newRow("229-character unit") << "unit" << ascii;
    QTest::newRow("229-character port") << "port"
                                        << "/dev/serial/by-id/" + ascii;
    // Each of these characters takes three bytes in UTF-8, so the name is 684 bytes long before
    // the digit is added. The limit on file names counts bytes, not characters.
    QTest::newRow("229 Chinese characters in the unit") << "unit" << QString(228, QChar(0x5E8F));
}

void tst_report::longNamePartsFit()
{
    QFETCH(QString, part);
    QFETCH(QString, name);
    // Builds the file name for a run in which one part is replaced. The nested choice yields the
    // field itself, not a copy, so the assignment changes the run.
    const auto named = [&part](const QString &qsName) {
        zt_plan::RunResult run = sampleRun();
        (part == "plan" ? run.plan : part == "unit" ? run.unit : run.port) = qsName;
        return zt_report::baseName(run);
    };
    // The suffix checked next takes 13 bytes, which leaves at most 242 for the base within the
    // usual limit of 255 bytes. The added digit lies at the very end, in the part that gets cut.
    const QString base = named(name + "1");
    // The longest suffix and the highest counter still fit a file name.
    QVERIFY2((base + "-1000.btsnoop").toUtf8().size() <= 255, qPrintable(base));
    // The cut keeps the start of the name.
    const QChar last = name.at(name.size() - 1);
    // ASCII letters are kept and other characters turn into underscores, so a run of 40 of either
    // shows that the start of the name survived.
    QVERIFY(base.contains(QString(40, last.unicode() < 128 ? last : QChar('_'))));
    // Names that differ only past the cut still give different files.
    QVERIFY(named(name + "2") != base);
    // The same run must always get the same name. A random part would satisfy the check above but
    // fail here.
    QCOMPARE(named(name + "1"), base);
}

void tst_report::laterRunTakesTheNextName()
{
    WorkDir workDir;
    const zt_plan::RunResult run = sampleRun();
    const QList<zt_result_row> rows = zt_result_rows::fromRun(run);
    const QString base = "BLE_line___PER_SN_0042_ttyUSB1_20261231-080000";
    QStringList first;
    QStringList second;
    QString error;
    QVERIFY2(zt_report::write(run, rows, ".", &first, &error), qPrintable(error));
    // Marks the first report, so that the second write would show if it replaced or rewrote it.
    QFile mark(first.first());
    QVERIFY(mark.open(QIODevice::Append));
    mark.write("<!-- first -->");
    mark.close();
    QVERIFY2(zt_report::write(run, rows, ".", &second, &error), qPrintable(error));
    // All three files take the same number, so the ones that belong to a run can be recognised by
    // name.
    QCOMPARE(second, (QStringList{"./" + base + "-2.html", "./" + base + "-2.xml",
                                  "./" + base + "-2.csv"}));
    QFile kept(first.first());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QVERIFY(kept.readAll().endsWith("<!-- first -->"));

    // A name whose log is taken is passed over as a whole, the log made new.
    QVERIFY(QFile::link("elsewhere", base + "-3.log"));
    // The numbers up to -2 are taken by the reports above. The log name with -3 is a link whose
    // target was never made, so a plain test for an existing file would call it free; it must
    // count as taken, which leaves -4.
    const QString reserved = zt_report::reserveBase(".", run, &error);
    QCOMPARE(reserved, "./" + base + "-4");
    QCOMPARE(QFileInfo(reserved + ".log").size(), qint64(0));
    // The link itself is still there: the name was passed over, not replaced or written through.
    QVERIFY(QFileInfo(base + "-3.log").isSymLink());
}

void tst_report::fullDiskLeavesNoReport()
{
#ifdef Q_OS_LINUX
    WorkDir workDir;
    const zt_plan::RunResult run = sampleRun();
    const QList<zt_result_row> rows = zt_result_rows::fromRun(run);
    // The page has to be larger than the cap set below, or writing it would succeed and the test
    // would prove nothing.
    QVERIFY(zt_report::html(run).size() > 1024);
    QStringList written;
    QString error;
    bool ok = true;
    {
        // Every file of this process capped, as a full disk would.
        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Exceeding the limit raises this signal, which by default ends the process. When it is
        // ignored, the write fails with an error code instead, as it would on a full disk.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = saved;
        // Lowers only the soft limit. The hard one stays as it was, so the process may raise the
        // soft limit again afterwards.
        capped.rlim_cur = 1024;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &capped), 0);
        // The outcome is kept and judged after the block, since a failing check returns from the
        // function at once and would leave the cap in force for the tests that follow.
        ok = zt_report::write(run, rows, ".", &written, &error);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        // Put back after the limit, so there is no moment at which the cap is active and the
        // signal could end the process.
        std::signal(SIGXFSZ, previous);
    }
    QVERIFY(!ok);
    const QString html = "./BLE_line___PER_SN_0042_ttyUSB1_20261231-080000.html";
    // The message names the first file, the page, and ends with the system's own text for the
    // error.
    QCOMPARE(error, "ERROR: Cannot write the report " + html + ": File too large");
    // Not even the page may be reported as written. The listing below includes hidden files, so a
    // temporary file left behind would show up too.
    QVERIFY(written.isEmpty());
    // Nothing at the name, nothing left beside it.
    QCOMPARE(QDir(".").entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
#else
    QSKIP("needs a file size limit");
#endif
}

// Makes an application object before the tests run, which QTextDocument needs for its fonts and
// layout.
QTEST_MAIN(tst_report)
#include "tst_report.moc"
