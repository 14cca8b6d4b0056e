/*
 * Lays out the printed report of made-up plan runs and checks how it falls on pages and what lands
 * on disk. run() fakes the results, so no port is opened; tables() and pageOf() then read the
 * finished QTextDocument back as rectangles on pages. The layout checks need the document's page
 * count asked for first, because that call completes the layout which the rectangles and lines are
 * taken from. The tests that write files use relative names while a WorkDir is alive, and one of
 * them lowers a limit of the whole process and has to put it back.
 */
#include "workdir.h"
#include "zt_plan_pdf.h"
#include "zt_report.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Gives i32Steps passing transmitter steps followed by one failing sweep, so the result holds
// i32Steps + 1 steps. The count sets the length of the step table, which is how a caller moves the
// tables that follow down the page.
zt_plan::RunResult run(const QString &qsPort, const QString &qsUnit, int i32Steps)
{
    zt_plan::RunResult out;
    out.runId = QStringLiteral("5d0f4b7e-2f2a-4c4e-9d55-3f0f8d2f7c11");
    out.plan = QStringLiteral("Production line receiver and transmitter check");
    out.planFile = QStringLiteral("/home/operator/line-3/plans/production_receiver_and_"
                                  "transmitter_check_with_a_long_name.json");
    out.unit = qsUnit;
    out.station = QStringLiteral("bench-7");
    out.port = qsPort;
    out.softwareVersion = QStringLiteral("1.4.0 (0123abc)");
    // Long on purpose, like the plan's path and the step messages: texts of this length have to
    // wrap in a table cell, which wordsStayWhole() depends on.
    out.dutIdentity = QStringLiteral("Bluetooth 5.2, 0x000f, LMP subversion 0x1234, address "
                                     "00:1A:2B:3C:4B:5A, LE 1M/2M/Coded");
    out.referencePort = QStringLiteral("/dev/ttyUSB9");
    out.referenceIdentity = out.dutIdentity;
    out.started = QDateTime(QDate(2026, 12, 31), QTime(9, 0), Qt::UTC);
    out.finished = out.started.addSecs(60);
    for (int i = 0; i < i32Steps; ++i) {
        zt_plan::StepResult step;
        step.index = i;
        // The remainder keeps the channel within 0 to 39: step 39 is on channel 39 and step 40
        // starts again at channel 0.
        step.name = QStringLiteral("transmitter on channel %1").arg(i % 40);
        step.kind = QStringLiteral("ble_tx");
        step.parameters = QJsonObject{{"type", "ble_tx"}, {"channel", i % 40}, {"length", 37}};
        step.verdict = zt_plan::Verdict::Pass;
        step.message = QStringLiteral("the count of packets the receiver gave at its end was "
                                      "inside what the step expects");
        out.steps << step;
    }
    zt_plan::StepResult per;
    // Indexes count from 0, so with 12 steps before it, numbered 0 to 11, the sweep gets 12.
    per.index = i32Steps;
    per.name = QStringLiteral("per");
    per.kind = QStringLiteral("per_sweep");
    per.parameters = QJsonObject{{"type", "per_sweep"}, {"mode", "golden"}, {"channels", "0-39"}};
    // Channel 17 gets 300 packets where the others get 1490. Out of 1500 that is a loss of 80 %
    // against about 0.7 %, well to either side of the 30.8 given as the last argument.
    for (int c = 0; c < 40; ++c)
        per.per << zt_per::measuredRow(c, 1500, 1499, 1502, c == 17 ? 300 : 1490, 30.8);
    per.verdict = zt_plan::Verdict::Fail;
    out.steps << per;
    // Taken once the sweep is in the list; any earlier and its failure would not count in the
    // run's verdict.
    out.verdict = zt_plan::overall(out.steps);
    return out;
}

// Looks at the direct children of the root frame, so a table nested in another one is not
// returned. The cast gives null for a frame that is not a table.
QList<QTextTable *> tables(QTextDocument *document)
{
    QList<QTextTable *> out;
    for (QTextFrame *frame : document->rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            out << table;
    }
    return out;
}

// Pages count from 0 and lie below one another in one coordinate system: with a page height of
// 1000, y = 999 is on page 0 and y = 1000 on page 1.
int pageOf(qreal y, qreal pageHeight)
{
    return int(std::floor(y / pageHeight));
}

} // namespace

class tst_plan_pdf : public QObject
{
    Q_OBJECT
private slots:
    void suffix_data();
    void suffix();
    void tablesStayWhole_data();
    void tablesStayWhole();
    void wordsStayWhole();
    void eachDeviceFromANewPage();
    void pdfHasTheDocumentsPages();
    void failedWriteLeavesTheEarlierFile();
};

void tst_plan_pdf::suffix_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("used");
    QTest::newRow("bare name") << "report"
                               << "report.pdf";
    QTest::newRow("ends in a dot") << "report."
                                   << "report.pdf";
    QTest::newRow("has it") << "report.pdf"
                            << "report.pdf";
    QTest::newRow("has it in capitals") << "REPORT.PDF"
                                        << "REPORT.PDF";
    // A suffix other than .pdf is part of the name, so it is kept and .pdf is added after it
    // instead of taking its place.
    QTest::newRow("another suffix") << "unit.v2"
                                    << "unit.v2.pdf";
    // The dot in a folder's name must not be taken for the start of a suffix.
    QTest::newRow("folder with a dot") << "/tmp/a.b/report"
                                       << "/tmp/a.b/report.pdf";
}

void tst_plan_pdf::suffix()
{
    QFETCH(QString, given);
    QFETCH(QString, used);
    QCOMPARE(zt_plan_pdf::withPdfSuffix(given), used);
}

void tst_plan_pdf::tablesStayWhole_data()
{
    // The loop gives 1, 4, 7 and so on up to 58, twenty documents in all.
    QTest::addColumn<int>("steps");
    // Enough step counts that the tables meet a page's end at every place a row can.
    for (int steps = 1; steps <= 60; steps += 3)
        QTest::newRow(qPrintable(QStringLiteral("%1 steps").arg(steps))) << steps;
}

// A table that fits on a page is never split, so no page carries a lone row of it; a longer
// one repeats its header row.
void tst_plan_pdf::tablesStayWhole()
{
    QFETCH(int, steps);
    const QSizeF page = zt_plan_pdf::pageSize();
    const std::unique_ptr<QTextDocument> document
        = zt_plan_pdf::document({run("/dev/ttyUSB0", "SN-1", steps)}, page);
    // The returned number is not needed here; the call is made so that the layout is complete
    // before the rectangles are read.
    document->pageCount();
    const QList<QTextTable *> found = tables(document.get());
    QCOMPARE(found.size(), 3); // facts, steps, PER
    for (QTextTable *table : found) {
        const QRectF rect = document->documentLayout()->frameBoundingRect(table);
        // A table taller than nine tenths of a page is let off, as it may not fit beside the other
        // content; it is held to the repeated header row instead.
        if (rect.height() <= page.height() * 0.9) {
            // The bottom edge is where the next thing may start. On a page height of 1000 a table
            // ending exactly at 1000 would seem to reach page 1, and taking 1 off puts it on page
            // 0 where it belongs.
            QVERIFY2(pageOf(rect.top(), page.height()) == pageOf(rect.bottom() - 1, page.height()),
                     qPrintable(QStringLiteral("a table of %1 rows from %2 to %3")
                                    .arg(table->rows())
                                    .arg(rect.top())
                                    .arg(rect.bottom())));
        } else {
            QCOMPARE(table->format().headerRowCount(), 1);
        }
    }
}

// Every line ends between words (or at a separator of a long path), never inside one.
void tst_plan_pdf::wordsStayWhole()
{
    const std::unique_ptr<QTextDocument> document
        = zt_plan_pdf::document({run("/dev/ttyUSB0", "SN-1", 12)}, zt_plan_pdf::pageSize());
    document->pageCount();
    int wrapped = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        const QString text = block.text();
        // Stops before the last line of the block, which ends with the text and not with a wrap.
        for (int i = 0; i + 1 < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int end = line.textStart() + line.textLength();
            if (end <= 0 || end >= text.size())
                continue;
            ++wrapped;
            const QChar before = text.at(end - 1);
            const QChar after = text.at(end);
            // A break fails just when both neighbours are letters or digits: "rece|iver" does,
            // while "plans/|production" and a break after a space do not.
            QVERIFY2(!(before.isLetterOrNumber() && after.isLetterOrNumber()),
                     qPrintable(QStringLiteral("\"%1|%2\"").arg(text.left(end), text.mid(end))));
        }
    }
    QVERIFY(wrapped > 0); // the long messages and the plan's path did wrap
}

void tst_plan_pdf::eachDeviceFromANewPage()
{
    const QSizeF page = zt_plan_pdf::pageSize();
    const std::unique_ptr<QTextDocument> document
        = zt_plan_pdf::document({run("/dev/ttyUSB0", "SN-1", 2), run("/dev/ttyUSB1", "SN-2", 2),
                                 run("/dev/ttyUSB2", "SN-3", 2)},
                                page);
    const int pages = document->pageCount();
    QList<int> starts;
    QStringList headings;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // The title of each device's section is the heading of level 1, so these blocks mark where
        // a section starts.
        if (block.blockFormat().headingLevel() != 1)
            continue;
        headings << block.text();
        starts << pageOf(document->documentLayout()->blockBoundingRect(block).top(), page.height());
    }
    QCOMPARE(headings.size(), 3);
    QCOMPARE(starts.size(), 3);
    // Strictly rising page numbers mean that no two sections start on the same page.
    QVERIFY(starts.at(0) < starts.at(1) && starts.at(1) < starts.at(2));
    // The count starts at 1 and the page number at 0: a heading on page 4 needs a count of at
    // least 5.
    QVERIFY(pages > starts.at(2));
    // The units' own facts are in their own sections.
    const QString text = document->toPlainText();
    for (const char *unit : {"SN-1", "SN-2", "SN-3"})
        QVERIFY(text.contains(QLatin1String(unit)));
    QVERIFY(text.contains(QStringLiteral("Golden unit port")));
}

void tst_plan_pdf::pdfHasTheDocumentsPages()
{
    WorkDir workDir;
    QString error;
    QString written;
    const QList<zt_plan::RunResult> runs{run("/dev/ttyUSB0", "SN-1", 30),
                                         run("/dev/ttyUSB1", "SN-2", 3)};
    // The name goes in without a suffix, and the name really used comes back in written, which is
    // the one to open.
    QVERIFY2(zt_plan_pdf::write(runs, QStringLiteral("line"), &error, &written), qPrintable(error));
    QCOMPARE(written, QStringLiteral("line.pdf"));
    QFile file(written);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    QVERIFY(pdf.startsWith("%PDF"));
    // Counts page objects by their type entry. The byte after "Page" is part of each pattern, as
    // "/Type /Pages", the node that groups the pages, would otherwise be counted too.
    const int pages
        = pdf.count(QByteArray("/Type /Page\n")) + pdf.count(QByteArray("/Type /Page\r"))
          + pdf.count(QByteArray("/Type /Page ")) + pdf.count(QByteArray("/Type /Page/"))
          + pdf.count(QByteArray("/Type /Page>"));
    const std::unique_ptr<QTextDocument> document
        = zt_plan_pdf::document(runs, zt_plan_pdf::pageSize());
    QCOMPARE(pages, document->pageCount());
}

// A full disk, played by a file size limit (root included): the earlier report under that name
// must stay as it was, and the write must say it failed rather than pass the old file off.
void tst_plan_pdf::failedWriteLeavesTheEarlierFile()
{
    WorkDir workDir;
    const QByteArray earlier("%PDF-1.4 an earlier report\n");
    {
        // The inner scope closes the file at its end, so the earlier report is flushed to disk
        // before the limit is set.
        QFile file(QStringLiteral("line.pdf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }
    const QList<zt_plan::RunResult> runs{run("/dev/ttyUSB0", "SN-1", 30)};
    rlimit saved{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
    // Starts from a copy so that the hard limit stays as it was. With only the soft limit lowered,
    // the process may raise it again afterwards without special rights.
    rlimit small = saved;
    small.rlim_cur = 16 * 1024;
    // A write past the limit raises SIGXFSZ, which ends the process by default. Ignored, it leaves
    // the write to fail with an error code that the code under test can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    QString error;
    // No check stands between setting the limit and restoring it: a failed QVERIFY returns at once
    // and would leave the limit on for the rest of the program.
    const bool written = zt_plan_pdf::write(runs, QStringLiteral("line.pdf"), &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    QVERIFY(!written);
    QVERIFY2(error.startsWith(QStringLiteral("ERROR: Cannot write the PDF file line.pdf: ")),
             qPrintable(error));
    QFile file(QStringLiteral("line.pdf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), earlier);
    // Hidden files are listed as well, so a temporary file left behind under a dotted name would
    // show.
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("line.pdf")});
}

// Laying out text needs fonts and so a GUI application object, which this macro creates.
QTEST_MAIN(tst_plan_pdf)
#include "tst_plan_pdf.moc"
