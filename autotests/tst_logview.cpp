/*
 * Exercises the log view, its model, the time prefix and the log file through direct calls and
 * simulated keys and clicks, then compares rows, clipboard, pixels and files with the expected
 * result. Lines given to appendLine stay pending until flushPending shows them, so a test flushes
 * before it looks at rows and leaves lines pending where it checks how clearing, finding or saving
 * treats them. A slot ending in _data fills a table, and QTest runs the slot of the same name once
 * for each row. Tests that need files create a WorkDir before using relative names.
 */
#include "mainwindow.h"
#include "workdir.h"
#include "zt_log_view.h"
#include "zt_settings.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>

namespace {

// The number in the text lets a test work out which line a row must hold: feed writes these texts
// and the expectations rebuild them from the same function.
QString lineText(int i)
{
    return QStringLiteral("line %1").arg(i);
}

// Feeds `total` numbered lines in batches of `batch`, each batch shown at once.
void feed(zt_log_view &view, int total, int batch, int from = 0)
{
    // Numbers run from `from` to from + total - 1: 130 lines from 1000 are 1000 to 1129.
    for (int i = from; i < from + total; ++i) {
        view.appendLine(lineText(i), QColor(Qt::black));
        if ((i - from + 1) % batch == 0)
            view.flushPending();
    }
    // Shows a last batch that did not fill up: 60 lines in batches of 7 leave 4 after the eighth
    // flush.
    view.flushPending();
}

// A file that cannot be opened gives the same empty list as an empty file; logFileFollowsItsName
// relies on this where moved.log was not made.
QStringList fileLines(const QString &qsName)
{
    QFile file(qsName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The line end after the last line would give an empty last part, so empty parts are skipped;
    // a blank line in the file would therefore go unnoticed.
    return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

} // namespace

// Has no fields: each test builds what it needs locally. Only the clipboard and the TZ variable
// outlive a test, so the tests that use them clear the one and put back the other.
class tst_LogView : public QObject
{
    Q_OBJECT
private slots:
    void copyTakesEverySelectedLine_data();
    void copyTakesEverySelectedLine();
    void capKeepsNewestUnderNotice_data();
    void capKeepsNewestUnderNotice();
    void clearEmptiesAndStartsAgain();
    void findWrapsAndSkipsNotice();
    void saveWritesLinesKept();
    void timeIsTooltip();
    void timePrefixAcrossZoneChanges_data();
    void timePrefixAcrossZoneChanges();
    void rowsPaintInTheirColours();
    void keysMoveAsInAList_data();
    void keysMoveAsInAList();
    void timeInLogFile_data();
    void timeInLogFile();
    void logFileFollowsItsName_data();
    void logFileFollowsItsName();
};

void tst_LogView::copyTakesEverySelectedLine_data()
{
    // QFETCH has to name exactly the type given here, which is why the rows spell out QList<int>,
    // even for the empty list.
    QTest::addColumn<QList<int>>(
        "clicked"); // rows clicked, Ctrl held from the second; empty: Ctrl+A
    QTest::addColumn<QString>("copied");

    QTest::newRow("select all") << QList<int>{} << "line 0\nline 1\nline 2\nline 3";
    QTest::newRow("one row") << QList<int>{2} << "line 2";
    // Copied text follows the order of the rows, not of the clicks, and the unselected row 2
    // between them leaves no blank line.
    QTest::newRow("rows apart, picked bottom up") << QList<int>{3, 1} << "line 1\nline 3";
}

void tst_LogView::copyTakesEverySelectedLine()
{
    QFETCH(QList<int>, clicked);
    QFETCH(QString, copied);

    zt_log_view view;
    view.resize(300, 300);
    view.show();
    // The clicks aim at the centre of each row's rectangle, which counts only once the view is
    // laid out on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    feed(view, 4, 4);
    // Emptied so that text copied by an earlier table row cannot satisfy the comparison.
    QApplication::clipboard()->clear();

    if (clicked.isEmpty()) {
        QTest::keyClick(view.viewport(), Qt::Key_A, Qt::ControlModifier);
    } else {
        for (int i = 0; i < clicked.size(); ++i) {
            const QRect rect = view.visualRect(view.model()->index(clicked.at(i), 0));
            // A scroll area gets its mouse events through the viewport, and visualRect answers in
            // viewport coordinates. The first click selects its row alone; Ctrl adds the later
            // ones.
            QTest::mouseClick(view.viewport(), Qt::LeftButton,
                              i == 0 ? Qt::NoModifier : Qt::ControlModifier, rect.center());
        }
    }
    QTest::keyClick(view.viewport(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), copied);
}

void tst_LogView::capKeepsNewestUnderNotice_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("batch");
    // With a cap of 100 this is total - 100, or 0 if nothing was dropped: 350 lines leave 250 as
    // the oldest.
    QTest::addColumn<int>("firstKept"); // number of the oldest line still shown
    QTest::addColumn<bool>("notice");

    // The cap is 100 rows in every case.
    QTest::newRow("below the cap") << 60 << 7 << 0 << false;
    QTest::newRow("exactly the cap") << 100 << 10 << 0 << false;
    QTest::newRow("one over") << 101 << 101 << 1 << true;
    QTest::newRow("line by line, wrapping") << 350 << 1 << 250 << true;
    // 33 does not divide 100, so the fourth batch starts below the cap at 99 lines and ends above
    // it at 132; the last batch holds only 10 lines.
    QTest::newRow("batches crossing the end") << 1000 << 33 << 900 << true;
    QTest::newRow("one batch above the cap") << 250 << 250 << 150 << true;
}

void tst_LogView::capKeepsNewestUnderNotice()
{
    QFETCH(int, total);
    QFETCH(int, batch);
    QFETCH(int, firstKept);
    QFETCH(bool, notice);

    zt_log_view view;
    view.logModel()->setFileName(QStringLiteral("run.log"));
    view.logModel()->setCapacity(100);
    feed(view, total, batch);

    // For 350 lines this is 350 - 250 = 100, while the view counts 101 rows: the notice comes on
    // top of the cap and takes no line's place.
    const int kept = total - firstKept;
    QCOMPARE(view.logModel()->lineCount(), kept);
    QCOMPARE(view.count(), kept + (notice ? 1 : 0));
    QCOMPARE(view.logModel()->droppedCount(), qint64(firstKept));
    const int top = notice ? 1 : 0;
    if (notice) {
        QVERIFY2(view.text(0).contains(QFileInfo(QStringLiteral("run.log")).absoluteFilePath()),
                 qPrintable(view.text(0)));
        // The notice is a row without a line behind it, so the model has nothing to return for row
        // 0.
        QVERIFY(!view.logModel()->lineAt(0));
    }
    // Row 1 under a notice holds line firstKept; with 350 lines, row 100 holds 250 + 100 - 1 =
    // 349.
    for (int row = top; row < view.count(); ++row)
        QCOMPARE(view.text(row), lineText(firstKept + row - top));
}

void tst_LogView::clearEmptiesAndStartsAgain()
{
    zt_log_view view;
    view.logModel()->setCapacity(100);
    feed(view, 250, 9);
    // Left unflushed on purpose: clear has to drop waiting lines as well as rows, or this one
    // would turn up after the next flush.
    view.appendLine(QStringLiteral("pending"), QColor(Qt::red));
    QCOMPARE(view.pendingCount(), 1);

    view.clear();
    QCOMPARE(view.count(), 0);
    QCOMPARE(view.pendingCount(), 0);
    QVERIFY(!view.logModel()->hasNotice());

    feed(view, 130, 13, 1000);
    QCOMPARE(view.count(), 101);
    QCOMPARE(view.text(1), lineText(1030));
    QCOMPARE(view.text(100), lineText(1129));
}

void tst_LogView::findWrapsAndSkipsNotice()
{
    zt_log_view view;
    view.logModel()->setCapacity(100);
    // The notice names a file called after the searched text: it must never be found.
    view.logModel()->setFileName(QStringLiteral("needle.log"));
    feed(view, 150, 150);
    // These three lines are not flushed here, yet findNext must reach them. With 100 lines kept
    // under the notice they end up at rows 98, 99 and 100.
    view.appendLine(QStringLiteral("a NEEDLE here"), QColor(Qt::black));
    view.appendLine(QStringLiteral("filler"), QColor(Qt::black));
    view.appendLine(QStringLiteral("needle again"), QColor(Qt::black));

    // Nothing is current yet, so the search begins at the top; the match at row 98 also shows that
    // case does not count.
    QVERIFY(view.findNext(QStringLiteral("needle")));
    QCOMPARE(view.currentIndex().row(), 98);
    QVERIFY(view.findNext(QStringLiteral("needle")));
    QCOMPARE(view.currentIndex().row(), 100);
    // From the last row the search goes round to the top and passes the notice, whose text
    // contains the file name, before it stops at row 98 again.
    QVERIFY(view.findNext(QStringLiteral("needle")));
    QCOMPARE(view.currentIndex().row(), 98);
    QCOMPARE(view.selectedText(), QStringLiteral("a NEEDLE here"));
    QVERIFY(!view.findNext(QStringLiteral("absent")));
}

void tst_LogView::saveWritesLinesKept()
{
    // Declared before the view, so it is destroyed after it.
    WorkDir dir;
    QVERIFY(dir.isValid());
    zt_log_view view;
    view.logModel()->setCapacity(100);
    feed(view, 120, 120);
    view.appendLine(QStringLiteral("not yet shown"), QColor(Qt::black));

    QVERIFY(view.saveTo(QStringLiteral("saved.log")));
    const QStringList saved = fileLines(QStringLiteral("saved.log"));
    QCOMPARE(saved.size(), 101);
    QCOMPARE(saved.first(), lineText(20));
    QCOMPARE(saved.last(), QStringLiteral("not yet shown"));

    QString error;
    // The folder "missing" was not created, so the file cannot be opened and the reason must come
    // back through the optional second argument.
    QVERIFY(!view.saveTo(dir.filePath(QStringLiteral("missing/saved.log")), &error));
    QVERIFY(!error.isEmpty());
}

void tst_LogView::timeIsTooltip()
{
    zt_log_view view;
    // Built in local time, so the expected text holds whatever zone the test runs in.
    const QDateTime when(QDate(2026, 5, 4), QTime(13, 2, 3, 45));
    view.appendLine(QStringLiteral("timed"), QColor(Qt::black), when.toMSecsSinceEpoch());
    view.flushPending();
    QCOMPARE(view.model()->index(0, 0).data(Qt::ToolTipRole).toString(),
             QStringLiteral("13:02:03.045"));
    // Same text as the tooltip with a blank at its end, ready to stand before a line; milliseconds
    // are padded to three digits.
    QCOMPARE(logTimePrefix(when.toMSecsSinceEpoch()), QStringLiteral("13:02:03.045 "));
}

void tst_LogView::timePrefixAcrossZoneChanges_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("utc");    // a change of the zone's offset, or any instant
    QTest::addColumn<QString>("before"); // local time a millisecond before
    QTest::addColumn<QString>("at");

    // At 01:00 UTC Berlin goes from one hour ahead to two, so local time jumps from 02:00 to
    // 03:00.
    QTest::newRow("summer time begins") << QByteArray("Europe/Berlin") << "2026-03-29T01:00:00"
                                        << "01:59:59.999 "
                                        << "03:00:00.000 ";
    // Back from two hours ahead to one: 03:00 becomes 02:00, and the hour from 02:00 is passed
    // twice.
    QTest::newRow("summer time ends") << QByteArray("Europe/Berlin") << "2026-10-25T01:00:00"
                                      << "02:59:59.999 "
                                      << "02:00:00.000 ";
    // The offset falls from 11 hours to 10:30, so 15:00 UTC is 01:30 instead of 02:00; a
    // calculation in whole hours would fail here.
    QTest::newRow("half an hour back") << QByteArray("Australia/Lord_Howe") << "2026-04-04T15:00:00"
                                       << "01:59:59.999 "
                                       << "01:30:00.000 ";
    QTest::newRow("offset of 5:45, no change")
        << QByteArray("Asia/Kathmandu") << "2026-06-01T12:34:00"
        << "18:18:59.999 "
        << "18:19:00.000 ";
}

// The prefix keeps the zone's offset between lines; it must follow the zone's changes exactly.
void tst_LogView::timePrefixAcrossZoneChanges()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, utc);
    QFETCH(QString, before);
    QFETCH(QString, at);
    if (!QFileInfo::exists(QStringLiteral("/usr/share/zoneinfo/") + QString::fromLatin1(zone)))
        QSKIP("no zone data for this zone");
    const QByteArray saved = qgetenv("TZ");
    // qgetenv returns an empty array both for an unset and for an empty variable, so this flag
    // decides how TZ is put back.
    const bool wasSet = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", zone);
    // The Z marks the text as UTC; without it the instant would be read in the zone just set.
    const qint64 ms
        = QDateTime::fromString(utc + QLatin1Char('Z'), Qt::ISODate).toMSecsSinceEpoch();
    // The order matters: the first call may leave the old offset behind, and the second must not
    // use it one millisecond later.
    const QString gotBefore = logTimePrefix(ms - 1);
    const QString gotAt = logTimePrefix(ms);
    const QString gotLater = logTimePrefix(ms + 1000);
    // Put back before the comparisons, because a failing QCOMPARE returns at once and would leave
    // the zone to later tests.
    if (wasSet)
        qputenv("TZ", saved);
    else
        qunsetenv("TZ");
    QCOMPARE(gotBefore, before);
    QCOMPARE(gotAt, at);
    QString later = at;
    // Characters 6 and 7 are the seconds: "03:00:00.000 " becomes "03:00:01.000 ".
    later.replace(6, 2, QStringLiteral("01"));
    QCOMPARE(gotLater, later);
}

// How many pixels of the row are close to the colour (anti-aliased text blends at its edges).
int pixelsOf(const QImage &image, const QRect &rowRect, const QColor &colour)
{
    // A row may reach past the picture, where pixelColor has no pixel to read; a row wholly
    // outside counts 0.
    const QRect row = rowRect.intersected(image.rect());
    int found = 0;
    for (int y = row.top(); y <= row.bottom(); ++y) {
        for (int x = row.left(); x <= row.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Adds up the differences of the three channels: (240, 15, 5) is 35 away from pure red
            // and counts, (255, 128, 128) is 256 away and does not.
            if (qAbs(pixel.red() - colour.red()) + qAbs(pixel.green() - colour.green())
                    + qAbs(pixel.blue() - colour.blue())
                < 40)
                ++found;
        }
    }
    return found;
}

void tst_LogView::rowsPaintInTheirColours()
{
    zt_log_view view;
    view.resize(300, 200);
    const QColor red(Qt::red);
    const QColor green(Qt::darkGreen);
    view.appendLine(QStringLiteral("ERROR: the red line"), red);
    view.appendLine(QStringLiteral("the green line"), green);
    view.appendLine(QStringLiteral("a line far too long for the view: the row stays one line "
                                   "high, like every other row, and the view scrolls to its end"),
                    red);
    view.flushPending();
    // Selects the row without making it current.
    view.selectionModel()->select(view.model()->index(1, 0), QItemSelectionModel::Select);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const QImage image = view.viewport()->grab().toImage();
    const QRect first = view.visualRect(view.model()->index(0, 0));
    const QRect selected = view.visualRect(view.model()->index(1, 0));
    const QRect longRow = view.visualRect(view.model()->index(2, 0));
    QVERIFY(pixelsOf(image, first, red) > 10);
    QCOMPARE(pixelsOf(image, first, green), 0);
    // A selected row: highlight behind, highlighted text on it, not the line's own colour.
    const QPalette palette = view.palette();
    const QColor highlight = palette.color(
        view.isActiveWindow() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
    const QRect shown = selected.intersected(image.rect());
    // More than half of the visible row must be highlight; the rest is left to the text.
    QVERIFY(pixelsOf(image, selected, highlight) > shown.width() * shown.height() / 2);
    QCOMPARE(pixelsOf(image, selected, green), 0);
    QCOMPARE(longRow.height(), first.height());
    QVERIFY(pixelsOf(image, longRow, red) > 10);
    // Once shown, the long line widens the column; scrolled to the right, its end is there.
    QTRY_VERIFY(view.horizontalScrollBar()->maximum() > 0);
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
    const QImage scrolled = view.viewport()->grab().toImage();
    const QRect longRight = view.visualRect(view.model()->index(2, 0)).intersected(scrolled.rect());
    // Looks only at the right half of the visible row, so text at the left alone does not pass.
    QVERIFY(pixelsOf(scrolled, longRight.adjusted(longRight.width() / 2, 0, 0, 0), red) > 10);
    // Cleared, the column fits the view again.
    view.clear();
    QTRY_COMPARE(view.horizontalScrollBar()->maximum(), 0);
    // Rows follow a larger font.
    view.appendLine(QStringLiteral("line"), red);
    view.flushPending();
    QFont larger = view.font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    view.setFont(larger);
    // The font was doubled but only one and a half times the height is asked for, which leaves
    // room for parts of a row that do not grow with it.
    QVERIFY(view.visualRect(view.model()->index(0, 0)).height() > first.height() * 3 / 2);
}

void tst_LogView::keysMoveAsInAList_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<bool>("scrolled");
    QTest::addColumn<bool>("keepsFocus");
    QTest::newRow("Home: first line") << int(Qt::Key_Home) << 0 << false << true;
    QTest::newRow("End: last line") << int(Qt::Key_End) << 9 << false << true;
    QTest::newRow("Right: scrolls the long line") << int(Qt::Key_Right) << 5 << true << true;
    QTest::newRow("Tab: leaves the log") << int(Qt::Key_Tab) << 5 << false << false;
}

void tst_LogView::keysMoveAsInAList()
{
    QFETCH(int, key);
    QFETCH(int, currentRow);
    QFETCH(bool, scrolled);
    QFETCH(bool, keepsFocus);
    // Owns both children, so they are deleted with it when the test returns.
    QWidget window;
    auto *view = new zt_log_view(&window);
    auto *next = new QLineEdit(&window);
    view->setGeometry(0, 0, 200, 150);
    next->setGeometry(0, 160, 200, 20);
    for (int i = 0; i < 10; ++i)
        view->appendLine(i == 5 ? QStringLiteral("line 5 is far too long to be seen whole here")
                                : QStringLiteral("line %1").arg(i),
                         Qt::black);
    view->flushPending();
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    view->setFocus();
    view->setCurrentIndex(view->model()->index(5, 0));
    // The long line widens the column once it has been painted.
    QTRY_VERIFY(view->horizontalScrollBar()->maximum() > 0);

    // Row 5 is current and the view is not scrolled sideways, so each key's effect on row, scroll
    // position and focus can be told apart.
    QTest::keyClick(view, Qt::Key(key));
    QCOMPARE(view->currentIndex().row(), currentRow);
    QCOMPARE(view->horizontalScrollBar()->value() > 0, scrolled);
    QCOMPARE(view->hasFocus(), keepsFocus);
}

void tst_LogView::timeInLogFile_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("timed");

    // A null string means that no setting is written at all, unlike "off", which is stored.
    QTest::newRow("missing: plain lines") << QString() << false;
    QTest::newRow("off") << "off" << false;
    QTest::newRow("on") << "on" << true;
}

void tst_LogView::timeInLogFile()
{
    QFETCH(QString, setting);
    QFETCH(bool, timed);

    WorkDir dir;
    QVERIFY(dir.isValid());
    if (!setting.isNull())
        writeSetting(QStringLiteral("log_time"), setting);
    MainWindow window;
    QVERIFY(QMetaObject::invokeMethod(&window, "showMessage", Q_ARG(QString, "first line")));
    const QStringList lines = fileLines(window.logFileName());
    QCOMPARE(lines.size(), 1);
    if (timed)
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} first line$"))
                     .match(lines.first())
                     .hasMatch(),
                 qPrintable(lines.first()));
    else
        QCOMPARE(lines.first(), QStringLiteral("first line"));

    // Switching it from the menu is remembered.
    auto *log = window.findChild<zt_log_view *>(QStringLiteral("logList"));
    // Set to the opposite of the stored value, so the setting read next cannot be the old one.
    log->setTimeInLogFile(!timed);
    QCOMPARE(readSetting(QStringLiteral("log_time")),
             timed ? QStringLiteral("off") : QStringLiteral("on"));
}

void tst_LogView::logFileFollowsItsName_data()
{
    QTest::addColumn<QString>("between");   // what happens to the file between two lines
    QTest::addColumn<QStringList>("named"); // lines then under the name
    QTest::addColumn<QStringList>("moved"); // lines in moved.log afterwards

    QTest::newRow("left alone") << "none" << QStringList{"first", "second"} << QStringList{};
    QTest::newRow("removed") << "remove" << QStringList{"second"} << QStringList{};
    QTest::newRow("renamed") << "rename" << QStringList{"second"} << QStringList{"first"};
    QTest::newRow("a folder in its place for a while")
        << "folder" << QStringList{"third"} << QStringList{"first"};
}

void tst_LogView::logFileFollowsItsName()
{
    QFETCH(QString, between);
    QFETCH(QStringList, named);
    QFETCH(QStringList, moved);

    WorkDir dir;
    QVERIFY(dir.isValid());
    // One log object lives through the whole test, so each append has to notice by itself that its
    // name now leads elsewhere.
    zt_log_file log(QStringLiteral("run.log"));
    QVERIFY(log.append(QStringLiteral("first")));
    if (between == QLatin1String("remove")) {
        QVERIFY(QFile::remove(QStringLiteral("run.log")));
    } else if (between != QLatin1String("none")) {
        QVERIFY(QFile::rename(QStringLiteral("run.log"), QStringLiteral("moved.log")));
    }
    if (between == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(QStringLiteral("run.log")));
        // A folder under the name keeps the file from being opened. This line is lost, not held
        // back: only "third" is expected once the folder is gone.
        QVERIFY(!log.append(QStringLiteral("second")));
        QVERIFY(QDir().rmdir(QStringLiteral("run.log")));
        QVERIFY(log.append(QStringLiteral("third")));
    } else {
        QVERIFY(log.append(QStringLiteral("second")));
    }
    QCOMPARE(fileLines(QStringLiteral("run.log")), named);
    QCOMPARE(fileLines(QStringLiteral("moved.log")), moved);
}

QTEST_MAIN(tst_LogView)
#include "tst_logview.moc"
