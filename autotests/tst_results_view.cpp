/*
 * Checks the results view against a made-up history of test runs in which each fact about a run
 * follows by arithmetic from its number. One set of helpers turns run numbers into rows and
 * records them in a store; another works out from the same rules the counts, yields and failure
 * totals that a filter should give. The tests then drive the panel through its named child
 * widgets, ask it to read again, wait for its summary signal and compare models, charts and map
 * cells with those figures. Most share one SQLite file filled once at the start and only read it,
 * while tests that need another state make their own database. The last test repeats the main
 * figures against a PostgreSQL server when one can be started.
 */
#include "mainwindow.h"
#include "pgserver.h"
#include "workdir.h"
#include "zt_report.h"
#include "zt_results_dock.h"
#include "zt_results_panel.h"
#include "zt_results_query.h"
#include "zt_results_store.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QHelpEvent>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolTip>
#include <QTranslator>
#include <QtTest>

#include <map>

using namespace QtCharts;

namespace {

// A line's history made by rule, so that every figure the view shows can be worked out here
// without the database: each run has a sweep of 40 channels and 10 single steps, 50 rows.
constexpr int kRowsPerRun = 50;
// The sweep's rows come first in a run; the remaining 50 - 40 = 10 rows are the single steps, so
// changing either constant changes the number of steps.
constexpr int kChannels = 40;
// With 2000 runs in the shared file this gives ten days, 0 to 9, which the day filters and the
// yield chart rely on.
constexpr int kRunsPerDay = 200;
const QDate kFirstDay(2026, 3, 1);

// What the rules say about one run. The rows written to the store and the figures expected back
// both come from this, so a changed rule moves both sides together.
struct RunFacts
{
    int day = 0;
    QString unit;
    QString plan;
    QString station;
    QString runId;
    bool channel17Fails = false; // drifts on the line from the sixth day
    bool channel23Fails = false;
    bool step3Fails = false;
    bool step7Errs = false;
    // Step 7 errs only in runs where step 3 fails too, since a multiple of 25 is also a multiple
    // of 5. Run 25 therefore has both flags set and counts as an error, not as a fail.
    QString verdict() const
    {
        // As a run's report has it: an unmeasured step outranks a failed one.
        if (step7Errs)
            return QStringLiteral("error");
        return channel17Fails || channel23Fails || step3Fails ? QStringLiteral("fail")
                                                              : QStringLiteral("pass");
    }
    // Packet error rate in percent for one channel. Quiet channels get 0.0 to 0.4 by their number,
    // so channel 3 always has 0.3; a failing channel 17 gets 45 to 49, as it fails only from day 5
    // on, and a failing channel 23 gets 35.
    double per(int channel) const
    {
        if (channel == 17 && channel17Fails)
            return 40.0 + day;
        if (channel == 23 && channel23Fails)
            return 35.0;
        return (channel % 5) * 0.1;
    }
};

// Derives a run from its number alone, with no state, so a test can go back from a run id to what
// that run must look like.
RunFacts facts(int r)
{
    RunFacts f;
    f.day = r / kRunsPerDay;
    // Units repeat every 500 runs, so 2000 runs give each unit four: U007 has runs 7, 507, 1007
    // and 1507. As 500 is a multiple of 4, 10 and 25, a unit keeps its plan, station and other
    // flags through all of them; only channel 17 changes, with the day.
    f.unit = QStringLiteral("U%1").arg(r % 500, 3, 10, QLatin1Char('0'));
    f.plan = r % 4 == 3 ? QStringLiteral("OtherPlan") : QStringLiteral("LinePlan");
    f.station = r % 2 ? QStringLiteral("ST-B") : QStringLiteral("ST-A");
    f.runId = QStringLiteral("run-%1").arg(r, 5, 10, QLatin1Char('0'));
    // Day 5 is the sixth day, as days count from 0. Even runs are those of station ST-A, so the
    // drift shows on that station alone.
    f.channel17Fails = f.day >= 5 && r % 2 == 0;
    f.channel23Fails = r % 10 == 0;
    f.step3Fails = r % 5 == 0;
    f.step7Errs = r % 25 == 0;
    return f;
}

// Runs start five minutes apart from 01:00 UTC. The last of a day, number 199, starts 59700
// seconds later at 17:35, so no run crosses midnight and its UTC date always matches its day
// number.
QDateTime runStart(int r)
{
    return QDateTime(kFirstDay.addDays(r / kRunsPerDay), QTime(1, 0), Qt::UTC)
        .addSecs((r % kRunsPerDay) * 300);
}

// Makes the 50 rows of one run: 40 sweep rows that share step index 1, then ten command rows with
// step indexes 2 to 11. The ids end in -c or -s and a number, which keeps them distinct within the
// run and, through the run id, across runs.
QList<zt_result_row> runRows(int r)
{
    const RunFacts f = facts(r);
    QList<zt_result_row> rows;
    zt_result_row base;
    base.runId = f.runId;
    base.station = f.station;
    base.unit = f.unit;
    base.plan = f.plan;
    base.port = QStringLiteral("/dev/pts/%1").arg(r % 3);
    base.softwareVersion = QStringLiteral("1.0");
    for (int c = 0; c < kChannels; ++c) {
        zt_result_row row = base;
        row.id = QStringLiteral("%1-c%2").arg(f.runId).arg(c);
        // The milliseconds keep the rows of a run in order: channels take 0 to 39 and the steps
        // 101 to 110, far inside the 300 seconds before the next run.
        row.recordedAt = runStart(r).addMSecs(c);
        row.stepIndex = 1;
        row.step = QStringLiteral("sweep");
        row.kind = QStringLiteral("per_sweep");
        row.channel = c;
        row.expected = 1000;
        row.perPercent = f.per(c);
        // Kept in step with the rate: 45 % of 1000 expected packets lost leaves 550 received, and
        // 0.4 % leaves 996.
        row.received = qRound64(1000 * (1 - row.perPercent / 100));
        // The made-up rates stay well clear of this limit, at 0.4 or less on a quiet channel and
        // 35 or more on a failing one, so rounding can't turn a verdict over.
        row.verdict = row.perPercent > 30.8 ? QStringLiteral("fail") : QStringLiteral("pass");
        rows << row;
    }
    for (int s = 1; s <= kRowsPerRun - kChannels; ++s) {
        zt_result_row row = base;
        row.id = QStringLiteral("%1-s%2").arg(f.runId).arg(s);
        row.recordedAt = runStart(r).addMSecs(100 + s);
        row.stepIndex = 1 + s;
        row.step = QStringLiteral("step %1").arg(s);
        row.kind = QStringLiteral("command");
        row.verdict = (s == 3 && f.step3Fails)  ? QStringLiteral("fail")
                      : (s == 7 && f.step7Errs) ? QStringLiteral("error")
                                                : QStringLiteral("pass");
        rows << row;
    }
    return rows;
}

// Records runs 0 to iRuns - 1 and stops at the first batch the store refuses, leaving the reason
// in qsError. With no runs it records nothing and returns true.
bool fillStore(zt_results_store &store, int iRuns, QString *qsError)
{
    QList<zt_result_row> rows;
    for (int r = 0; r < iRuns; ++r) {
        rows << runRows(r);
        // A batch is written at 20000 rows, which is 400 runs, so the 2000 shared runs go in as
        // five batches. The second condition writes the remainder; without it a count such as 600
        // would lose its last 200 runs.
        if (rows.size() >= 20000 || r == iRuns - 1) {
            if (!store.record(rows, qsError))
                return false;
            rows.clear();
        }
    }
    return true;
}

// Finds a widget by object name at any depth. A wrong name or type ends the whole test program
// through qFatal, so callers use the result without a null check.
template<typename T>
T *child(QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// Reads again and waits for the sums, which come from the panel's reader thread.
bool refreshed(zt_results_panel &panel)
{
    // The spy is connected before the refresh, and wait counts only signals that arrive while it
    // runs the event loop. The pending check then turns down a summary that was shown while
    // another is still on its way.
    QSignalSpy shown(&panel, &zt_results_panel::summaryShown);
    panel.refresh();
    return shown.wait(60000) && !panel.summaryPending();
}

// Picks a plan for the channel map as a user would and waits for the map to be read. The plan has
// to be in the combo box already, so a refresh must come first; otherwise findText gives -1.
bool showMapOf(zt_results_panel &panel, const QString &qsPlan)
{
    auto *plans = child<QComboBox>(&panel, "resultsMapPlanCombo");
    plans->setCurrentIndex(plans->findText(qsPlan));
    QSignalSpy shown(&panel, &zt_results_panel::summaryShown);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand.
    emit plans->activated(plans->currentIndex());
    return shown.wait(60000) && !panel.summaryPending();
}

// The model reads its query in portions, and rowCount tells only what has been fetched so far.
// Fetching to the end gives the true number of runs in the list.
int allRows(QSqlQueryModel *model)
{
    while (model->canFetchMore())
        model->fetchMore();
    return model->rowCount();
}

// An empty text picks the first entry, which the tests take as no restriction. A text that isn't
// in the list gives index -1 and so clears the selection.
void choose(QComboBox *combo, const QString &qsText)
{
    combo->setCurrentIndex(qsText.isEmpty() ? 0 : combo->findText(qsText));
}

// The figures of a filter worked out from the rules.
struct Expected
{
    // The only figure that heeds the verdict passed to expected(); the maps below count each run
    // taken, whatever its verdict.
    int runs = 0;
    std::map<QDate, QPair<int, int>> days; // runs, passed
    std::map<QString, int> steps;          // "step" -> runs it failed in
    std::map<int, int> channels;           // channel -> failed rows
};

// Works out what the view should show for the runs that take accepts. The maps are ordered by key,
// so days come out oldest first, as the yield chart has its points.
Expected expected(int iRuns, const std::function<bool(int)> &take, const QString &qsVerdict = {})
{
    Expected e;
    for (int r = 0; r < iRuns; ++r) {
        if (!take(r))
            continue;
        const RunFacts f = facts(r);
        auto &day = e.days[kFirstDay.addDays(f.day)];
        ++day.first;
        // The comparison adds 1 for a passed run and 0 otherwise, so a run with an error lowers
        // the yield just as a failed one does.
        day.second += f.verdict() == QLatin1String("pass");
        // A sweep counts once per run even when both channels fail in it, as in run 1010, while
        // the channel counts below go up for each.
        if (f.channel17Fails || f.channel23Fails)
            ++e.steps[QStringLiteral("sweep")];
        if (f.step3Fails)
            ++e.steps[QStringLiteral("step 3")];
        // An error counts among the failing steps too, although the run's verdict is then error
        // and not fail.
        if (f.step7Errs)
            ++e.steps[QStringLiteral("step 7")];
        if (f.channel17Fails)
            ++e.channels[17];
        if (f.channel23Fails)
            ++e.channels[23];
        if (qsVerdict.isEmpty() || f.verdict() == qsVerdict)
            ++e.runs;
    }
    return e;
}

} // namespace

// Receives the file a view asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // A slot, since QDesktopServices calls its handler by name through the meta-object system.
    void open(const QUrl &url) { urls << url; }
};

// The shared file is filled in initTestCase and must stay unchanged afterwards, as its exact
// counts are expected in most tests. Tests that write results, or need a file that isn't there,
// use other names in the same folder.
class tst_results_view : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void hostileTextIsBound();
    void filters_data();
    void filters();
    void fetchesAsItScrolls();
    void writerNotHeldUp();
    void yieldPerDay();
    void paretoOrder();
    void channelMapCells();
    void channelMapTooltip();
    void opensTheRunsReport();
    void missingFile();
    void serverDown();
    void madeWhenFirstShown();
    void chineseCaptions();
    void serverAggregates();

private:
    void checkFigures(zt_results_panel &panel, int iRuns);

    std::unique_ptr<WorkDir> m_dir;
    zt_results_store::Config m_config;
    // 100000 rows make 2000 runs, which is ten days of 200.
    static constexpr int kRuns = 100000 / kRowsPerRun;
};

// Qt Test runs this before the tests and skips them if it fails. The store is a local object, so
// it's gone before the first panel reads the file.
void tst_results_view::initTestCase()
{
    m_dir = std::make_unique<WorkDir>();
    QVERIFY(m_dir->isValid());
    m_config.localFile = m_dir->filePath(QStringLiteral("line.sqlite"));
    zt_results_store store(m_config);
    QString error;
    QVERIFY2(store.open(&error), qPrintable(error));
    QVERIFY2(fillStore(store, kRuns, &error), qPrintable(error));
}

void tst_results_view::cleanupTestCase()
{
    m_dir.reset();
}

// Filter text must reach the database as bound values and never as part of the SQL. Each kind of
// statement is built from a filter with quotes and a second command in it; the text must be absent
// from the SQL, and the placeholders must match the values in number.
void tst_results_view::hostileTextIsBound()
{
    zt_results_query::Filter filter;
    filter.unit = QStringLiteral("U001' OR '1'='1");
    filter.plan = QStringLiteral("x\"; DROP TABLE results; --");
    filter.verdict = QStringLiteral("pass");
    for (const zt_results_query::Statement &s :
         {zt_results_query::runs(filter), zt_results_query::dailyYield(filter),
          zt_results_query::failingSteps(filter, 5), zt_results_query::failingChannels(filter),
          zt_results_query::channelMap(filter, 5)}) {
        QVERIFY2(!s.sql.contains(filter.unit) && !s.sql.contains(QLatin1String("DROP")),
                 qPrintable(s.sql));
        QCOMPARE(s.sql.count(QLatin1Char('?')), s.values.size());
        QVERIFY(s.values.contains(filter.unit));
    }
    // An unknown column name is never put in the text.
    QVERIFY(!zt_results_query::distinct(QStringLiteral("unit; DROP"), 3).sql.contains("DROP"));
}

// Each row sets one restriction, except for a few that combine them, and gives the number of runs
// it should leave. The verdict counts come from the rules: of 2000 runs 80 are errors, 720 fail
// and 1200 pass.
void tst_results_view::filters_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("plan");
    QTest::addColumn<QString>("station");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<int>("fromDay"); // -1: any
    QTest::addColumn<int>("toDay");   // inclusive, -1: any
    QTest::addColumn<int>("runs");

    const auto count = [](const std::function<bool(const RunFacts &)> &take) {
        int n = 0;
        for (int r = 0; r < kRuns; ++r)
            n += take(facts(r));
        return n;
    };
    QTest::newRow("everything") << ""
                                << ""
                                << ""
                                << "" << -1 << -1 << kRuns;
    QTest::newRow("unit") << "U007"
                          << ""
                          << ""
                          << "" << -1 << -1 << 4;
    // Every fourth run, the one with remainder 3, has OtherPlan, so 500 of the 2000.
    QTest::newRow("plan") << ""
                          << "OtherPlan"
                          << ""
                          << "" << -1 << -1 << kRuns / 4;
    QTest::newRow("station") << ""
                             << ""
                             << "ST-B"
                             << "" << -1 << -1 << kRuns / 2;
    QTest::newRow("verdict fail") << ""
                                  << ""
                                  << ""
                                  << "fail" << -1 << -1 << count([](const RunFacts &f) {
                                         return f.verdict() == QLatin1String("fail");
                                     });
    QTest::newRow("verdict error")
        << ""
        << ""
        << ""
        << "error" << -1 << -1
        << count([](const RunFacts &f) { return f.verdict() == QLatin1String("error"); });
    QTest::newRow("verdict pass") << ""
                                  << ""
                                  << ""
                                  << "pass" << -1 << -1 << count([](const RunFacts &f) {
                                         return f.verdict() == QLatin1String("pass");
                                     });
    // Days 8 and 9 are the last two of the ten, so the lower bound takes in its own day: 2 * 200 =
    // 400 runs.
    QTest::newRow("from a day") << ""
                                << ""
                                << ""
                                << "" << 8 << -1 << 2 * kRunsPerDay;
    // Days 0 and 1, as the upper bound counts its own day as well.
    QTest::newRow("up to a day") << ""
                                 << ""
                                 << ""
                                 << "" << -1 << 1 << 2 * kRunsPerDay;
    QTest::newRow("one day") << ""
                             << ""
                             << ""
                             << "" << 4 << 4 << kRunsPerDay;
    QTest::newRow("plan, station and verdict")
        << ""
        << "LinePlan"
        << "ST-A"
        << "fail" << -1 << -1 << count([](const RunFacts &f) {
               return f.plan == QLatin1String("LinePlan") && f.station == QLatin1String("ST-A")
                      && f.verdict() == QLatin1String("fail");
           });
    // Put straight into the SQL, this text would close the quote and match far more than one unit.
    // Bound as a value it's only a unit name that no run has.
    QTest::newRow("quote in the unit") << "U007' OR '1'='1"
                                       << ""
                                       << ""
                                       << "" << -1 << -1 << 0;
}

// Sets the widgets as a user would, reads again, and checks both the number of runs and each run
// listed, so that a right count made of wrong runs doesn't pass.
void tst_results_view::filters()
{
    QFETCH(QString, unit);
    QFETCH(QString, plan);
    QFETCH(QString, station);
    QFETCH(QString, verdict);
    QFETCH(int, fromDay);
    QFETCH(int, toDay);
    QFETCH(int, runs);

    zt_results_panel panel(m_config);
    // The first reading comes before the choices because findText needs the plans and stations to
    // be in the combo boxes.
    QVERIFY(refreshed(panel));
    child<QLineEdit>(&panel, "resultsUnitEdit")->setText(unit);
    choose(child<QComboBox>(&panel, "resultsPlanCombo"), plan);
    choose(child<QComboBox>(&panel, "resultsStationCombo"), station);
    auto *verdicts = child<QComboBox>(&panel, "resultsVerdictCombo");
    // Chosen by the data behind the entry and not by its caption, which may be translated.
    verdicts->setCurrentIndex(verdicts->findData(verdict));
    if (fromDay >= 0)
        child<QDateEdit>(&panel, "resultsFromEdit")->setDate(kFirstDay.addDays(fromDay));
    if (toDay >= 0)
        child<QDateEdit>(&panel, "resultsToEdit")->setDate(kFirstDay.addDays(toDay));
    QVERIFY(refreshed(panel));

    QSqlQueryModel *model = panel.runsModel();
    QCOMPARE(allRows(model), runs);
    // Every run listed is one the filter asks for.
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString id = model->data(model->index(row, 0)).toString();
        // Cuts off the four characters of "run-", so "run-00123" gives 123, and the rules then
        // tell what that run must be.
        const RunFacts f = facts(id.mid(4).toInt());
        if (!unit.isEmpty())
            QCOMPARE(model->data(model->index(row, 2)).toString(), f.unit);
        if (!plan.isEmpty())
            QCOMPARE(f.plan, plan);
        if (!station.isEmpty())
            QCOMPARE(f.station, station);
        if (!verdict.isEmpty())
            QCOMPARE(f.verdict(), verdict);
        if (fromDay >= 0)
            QVERIFY(f.day >= fromDay);
        if (toDay >= 0)
            QVERIFY(f.day <= toDay);
    }
}

// The run list must be read in portions: a part at first, more on scrolling, and still not the
// whole. The panel has to be on screen, as it's the table's scroll bar that makes the model fetch.
void tst_results_view::fetchesAsItScrolls()
{
    zt_results_panel panel(m_config);
    panel.resize(1024, 700);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QVERIFY(refreshed(panel));
    QSqlQueryModel *model = panel.runsModel();
    const int first = model->rowCount();
    QVERIFY2(first > 0 && first < kRuns, qPrintable(QString::number(first)));
    QVERIFY(model->canFetchMore());
    // Newest first.
    QCOMPARE(model->data(model->index(0, 0)).toString(), facts(kRuns - 1).runId);
    auto *view = child<QTableView>(&panel, "resultsRunsView");
    view->scrollToBottom();
    QTRY_VERIFY(model->rowCount() > first);
    // One scroll to the end fetches a further portion only; reaching all 2000 here would mean the
    // list is read whole.
    QVERIFY(model->rowCount() < kRuns);
}

void tst_results_view::writerNotHeldUp()
{
    // A station keeps recording while the view holds a half-read list open.
    zt_results_store::Config config;
    config.localFile = m_dir->filePath(QStringLiteral("busy-line.sqlite"));
    zt_results_store store(config);
    QString error;
    QVERIFY2(store.open(&error), qPrintable(error));
    // Enough runs that the first portion doesn't hold them, which leaves the query open when the
    // writer comes.
    const int runs = 600;
    QVERIFY2(fillStore(store, runs, &error), qPrintable(error));
    zt_results_panel panel(config);
    QVERIFY(refreshed(panel));
    QVERIFY(panel.runsModel()->canFetchMore());

    // Both spies are in place before post, so neither a failure nor the end of the writing can go
    // by unseen.
    QSignalSpy failed(&store, &zt_results_store::failed);
    QSignalSpy drained(&store, &zt_results_store::drained);
    // Run number 600 is the first one not yet stored, as the filling made 0 to 599; the list must
    // then hold 601.
    store.post(runRows(runs));
    store.drain();
    QVERIFY(drained.wait(20000));
    QCOMPARE(failed.count(), 0);
    QVERIFY(refreshed(panel));
    QCOMPARE(allRows(panel.runsModel()), runs + 1);
}

// One point per day, at noon UTC, with the share of passed runs. By the rules days 0 to 4 pass 160
// of 200 runs, or 80 %, and days 5 to 9 only 80 of 200, or 40 %.
void tst_results_view::yieldPerDay()
{
    zt_results_panel panel(m_config);
    QVERIFY(refreshed(panel));
    auto *series = child<QChartView>(&panel, "yieldChart")
                       ->chart()
                       ->findChild<QLineSeries *>(QStringLiteral("yieldSeries"));
    QVERIFY(series);
    const Expected e = expected(kRuns, [](int) { return true; });
    QCOMPARE(series->count(), int(e.days.size()));
    int i = 0;
    for (const auto &day : e.days) {
        const QPointF point = series->at(i++);
        QCOMPARE(qint64(point.x()),
                 QDateTime(day.first, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
        QCOMPARE(point.y(), 100.0 * day.second.second / day.second.first);
    }
    // The channel that drifts from the sixth day takes the yield down with it.
    QVERIFY(series->at(4).y() > series->at(5).y());
}

// Failing steps and channels must be sorted by falling count. For LinePlan the rules give sweep
// 600, step 3 300 and step 7 60, and for the channels 500 on 17 and 200 on 23.
void tst_results_view::paretoOrder()
{
    zt_results_panel panel(m_config);
    QVERIFY(refreshed(panel));
    choose(child<QComboBox>(&panel, "resultsPlanCombo"), QStringLiteral("LinePlan"));
    QVERIFY(refreshed(panel));
    const Expected e
        = expected(kRuns, [](int r) { return facts(r).plan == QLatin1String("LinePlan"); });

    // Reads one chart back into its labels and counts. The checks in it return from the lambda
    // only, so the comparisons after each call still run. Labels are replaced but counts are
    // appended, hence the clearing between the two calls.
    const auto bars = [&panel](const char *name, QStringList *labels, QList<int> *counts) {
        QChart *chart = child<QChartView>(&panel, name)->chart();
        auto *series = chart->findChild<QBarSeries *>(QStringLiteral("paretoBars"));
        auto *cumulative = chart->findChild<QLineSeries *>(QStringLiteral("paretoCumulative"));
        QVERIFY(series && cumulative && series->count() == 1);
        for (QAbstractAxis *axis : series->attachedAxes())
            if (auto *categories = qobject_cast<QBarCategoryAxis *>(axis))
                *labels = categories->categories();
        for (int i = 0; i < series->barSets().first()->count(); ++i)
            *counts << int(series->barSets().first()->at(i));
        QCOMPARE(cumulative->count(), counts->size());
        // The cumulative line is in percent, so its last point must reach 100 whatever the counts
        // are.
        QCOMPARE(cumulative->at(cumulative->count() - 1).y(), 100.0);
    };

    QStringList labels;
    QList<int> counts;
    bars("failingStepsChart", &labels, &counts);
    QList<QPair<int, QString>> steps;
    for (const auto &step : e.steps)
        steps << qMakePair(-step.second, step.first);
    std::sort(steps.begin(), steps.end());
    QCOMPARE(labels.size(), steps.size());
    for (int i = 0; i < steps.size(); ++i) {
        QCOMPARE(labels.at(i), steps.at(i).second);
        QCOMPARE(counts.at(i), -steps.at(i).first);
    }

    labels.clear();
    counts.clear();
    bars("failingChannelsChart", &labels, &counts);
    QList<QPair<int, int>> channels;
    for (const auto &channel : e.channels)
        channels << qMakePair(-channel.second, channel.first);
    std::sort(channels.begin(), channels.end());
    QCOMPARE(labels.size(), channels.size());
    for (int i = 0; i < channels.size(); ++i) {
        QCOMPARE(labels.at(i), QString::number(channels.at(i).second));
        QCOMPARE(counts.at(i), -channels.at(i).first);
    }
    QVERIFY(counts.first() >= counts.last());
}

// Checks the map twice: first the figures in its cells against the rules, then the colours it
// paints.
void tst_results_view::channelMapCells()
{
    zt_results_panel panel(m_config);
    panel.resize(1024, 700);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QVERIFY(refreshed(panel));
    QVERIFY(showMapOf(panel, QStringLiteral("LinePlan")));
    zt_channel_map *map = panel.channelMap();
    QCOMPARE(map->channels().size(), kChannels);
    // 375 of the 500 units run LinePlan, so the limit of 120 units really cuts the map here.
    QVERIFY(!map->units().isEmpty() && map->units().size() <= 120);

    // The units tested last come first; each cell is the mean over the unit's runs.
    std::map<QString, QList<int>> runsOf;
    QString newest;
    // Goes from the newest run back, so the first LinePlan run met names the unit expected on top.
    // Run 1999 has OtherPlan, so that is run 1998 with unit U498.
    for (int r = kRuns - 1; r >= 0; --r) {
        if (facts(r).plan != QLatin1String("LinePlan"))
            continue;
        if (newest.isEmpty())
            newest = facts(r).unit;
        runsOf[facts(r).unit] << r;
    }
    QCOMPARE(map->units().first(), newest);
    for (const QString &unit : {map->units().first(), map->units().last()}) {
        for (int channel : {0, 3, 17, 23}) {
            double sum = 0;
            double worst = 0;
            for (int r : runsOf[unit]) {
                sum += facts(r).per(channel);
                worst = qMax(worst, facts(r).per(channel));
            }
            zt_channel_map::Cell cell;
            QVERIFY(map->cell(unit, channel, &cell));
            // A unit has one row per channel in each run, so the rows behind a cell equal the
            // unit's runs.
            QCOMPARE(cell.rows, runsOf[unit].size());
            // For U498 on channel 17 the runs give 49, 47, 0.2 and 0.2, a mean of 24.1 with 49 as
            // the worst. The small tolerance allows for the database adding the values in another
            // order.
            QVERIFY(qAbs(cell.meanPercent - sum / runsOf[unit].size()) < 1e-9);
            QCOMPARE(cell.maxPercent, worst);
        }
    }
    QVERIFY(!map->cell(QStringLiteral("no such unit"), 3, nullptr));

    // Drawn: the drifting channel of the newest unit red, a quiet channel green.
    map->resize(800, 600);
    const QImage picture = map->grab().toImage();
    const auto colourAt = [&](int channel) {
        // Row 0 is the newest unit. The column is the channel's place in the map's list, which
        // needn't equal its number.
        const QRect r = map->cellRect(0, map->channels().indexOf(channel));
        // A grabbed picture is in device pixels while cellRect is in widget coordinates, so the
        // point is scaled; without that a high-resolution screen would give another cell's colour.
        return picture.pixelColor(r.center() * picture.devicePixelRatio());
    };
    zt_channel_map::Cell top;
    zt_channel_map::Cell quiet;
    QVERIFY(map->cell(newest, 17, &top));
    QVERIFY(map->cell(newest, 0, &quiet));
    QVERIFY2(top.meanPercent > 20, "the newest unit should show the drift");
    // The same colour, but for the rounding of its conversion when painted.
    const auto near = [](const QColor &a, const QColor &b) {
        return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2
               && qAbs(a.blue() - b.blue()) <= 2;
    };
    QVERIFY(near(colourAt(17), map->colourOf(top.meanPercent)));
    QVERIFY(near(colourAt(0), map->colourOf(quiet.meanPercent)));
    // Towards red against a green one.
    QVERIFY2(colourAt(17).hueF() < 0.15, qPrintable(QString::number(colourAt(17).hueF())));
    // Hue runs from 0 to 1 with red at 0 and green at a third, which is what both limits refer to.
    QVERIFY2(colourAt(0).hueF() > 0.3, qPrintable(QString::number(colourAt(0).hueF())));
}

void tst_results_view::channelMapTooltip()
{
    zt_channel_map map;
    QHash<QPair<int, int>, zt_channel_map::Cell> cells;
    zt_channel_map::Cell cell;
    cell.meanPercent = 12.5;
    cell.maxPercent = 20;
    cell.rows = 3;
    // Cells are keyed by place, unit first and then channel, not by channel number: (0, 1) is unit
    // SN-1 and the second channel, 17.
    cells.insert(qMakePair(0, 1), cell);
    map.setCells({QStringLiteral("SN-1")}, {7, 17}, cells);
    map.resize(400, 200);
    map.show();
    QVERIFY(QTest::qWaitForWindowExposed(&map));
    const QRect r = map.cellRect(0, 1);
    // Sent directly, so the test doesn't depend on the mouse resting over the cell. The event
    // needs the point both in the widget and on the screen.
    QHelpEvent help(QEvent::ToolTip, r.center(), map.mapToGlobal(r.center()));
    QCoreApplication::sendEvent(&map, &help);
    QTRY_COMPARE(QToolTip::text(),
                 QStringLiteral("Unit SN-1, channel 17: mean PER 12.50 %, worst 20.00 %, 3 "
                                "measurement(s)"));
}

// The newest run gets a report file and the one before it none, which covers both outcomes of
// asking for a report.
void tst_results_view::opensTheRunsReport()
{
    const QString folder = m_dir->filePath(QStringLiteral("reports"));
    QVERIFY(QDir().mkpath(folder));
    const RunFacts f = facts(kRuns - 1);
    // The file name comes from the plan, unit, port and start time, so these must equal what was
    // recorded for the run, or the panel would look for another name.
    zt_plan::RunResult naming;
    naming.plan = f.plan;
    naming.unit = f.unit;
    naming.port = runRows(kRuns - 1).first().port;
    naming.started = runStart(kRuns - 1);
    const QString base = folder + QLatin1Char('/') + zt_report::baseName(naming);
    // An earlier run of the same unit on the same port has a name beside it.
    QVERIFY(putFile(base + QStringLiteral(".html"),
                    "<html><body><p>Run " + f.runId.toUtf8() + "</p></body></html>"));
    QVERIFY(putFile(base + QStringLiteral("-2.html"),
                    "<html><body><p>Run someone-else</p></body></html>"));

    zt_results_panel panel(m_config);
    QVERIFY(refreshed(panel));
    child<QLineEdit>(&panel, "resultsFolderEdit")->setText(folder);
    auto *view = child<QTableView>(&panel, "resultsRunsView");
    // The list has the newest run first, so row 0 is run 1999, the one whose report was just
    // written.
    view->selectRow(0);
    QCOMPARE(panel.selectedReport(), base + QStringLiteral(".html"));

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    panel.openSelectedReport();
    // Taken back before the checks: a failed check returns at once and would leave the handler
    // pointing to a catcher that no longer exists.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(catcher.urls.first().toLocalFile(),
             QFileInfo(base + QStringLiteral(".html")).absoluteFilePath());

    // A run whose report is not there says so.
    view->selectRow(1);
    QCOMPARE(panel.selectedReport(), QString());
    panel.openSelectedReport();
    QVERIFY2(panel.statusText().startsWith(QLatin1String("No report of this run in")),
             qPrintable(panel.statusText()));
}

// A file that doesn't exist yet is an empty history and not an error. SQLite normally creates a
// missing file on opening, so the last check makes sure that looking leaves none behind.
void tst_results_view::missingFile()
{
    zt_results_store::Config config;
    config.localFile = m_dir->filePath(QStringLiteral("none-yet.sqlite"));
    zt_results_panel panel(config);
    QVERIFY(refreshed(panel));
    QCOMPARE(panel.runsModel()->rowCount(), 0);
    QVERIFY2(panel.statusText().startsWith(QLatin1String("No results recorded yet")),
             qPrintable(panel.statusText()));
    // Reading made nothing.
    QVERIFY(!QFileInfo::exists(config.localFile));
}

void tst_results_view::serverDown()
{
    zt_results_store::Config config;
    config.bServer = true;
    // PostgreSQL's client library takes a host that is a folder path as the place of a Unix
    // socket. Nothing creates this folder, so connecting fails without any network.
    config.host = m_dir->filePath(QStringLiteral("no-server-here"));
    config.port = 55439;
    config.database = QStringLiteral("line");
    config.user = QStringLiteral("sondry");
    zt_results_panel panel(config);
    // The summary signal must come even when reading fails; otherwise this would wait out the full
    // minute and fail.
    QVERIFY(refreshed(panel));
    QCOMPARE(panel.runsModel()->rowCount(), 0);
    QVERIFY2(panel.statusText().startsWith(
                 QStringLiteral("ERROR: Cannot read the results in %1").arg(config.serverName())),
             qPrintable(panel.statusText()));
}

// The dock makes its panel only when it's first shown, so opening the main window alone must leave
// it null. The second check waits, as the panel may come only after some events are handled.
void tst_results_view::madeWhenFirstShown()
{
    WorkDir dir;
    QVERIFY(dir.isValid());
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *dock = child<zt_results_dock>(&window, "resultsDock");
    QCOMPARE(dock->panel(), nullptr);
    dock->raise();
    QTRY_VERIFY(dock->panel() != nullptr);
    QCOMPARE(dock->widget(), static_cast<QWidget *>(dock->panel()));
}

void tst_results_view::chineseCaptions()
{
    // Panel and dock exist before the translator is installed, so their captions can be right only
    // if they're set again on a language change.
    zt_results_panel panel(m_config);
    zt_results_dock dock;
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/qm/chinese.qm")));
    QCoreApplication::installTranslator(&translator);
    auto *tabs = child<QTabWidget>(&panel, "resultsTabs");
    // The captions change with the language, as the window's do.
    QTRY_COMPARE(tabs->tabText(0), QStringLiteral("每日良率"));
    QCOMPARE(tabs->tabText(3), QStringLiteral("信道误包率图"));
    QCOMPARE(child<QPushButton>(&panel, "resultsReportButton")->text(), QStringLiteral("打开报告"));
    QCOMPARE(dock.windowTitle(), QStringLiteral("测试结果"));
    // Later tests compare English status texts, so the language goes back here. Qt tells widgets
    // of the change through the event loop, hence the waiting comparison.
    QCoreApplication::removeTranslator(&translator);
    QTRY_COMPARE(tabs->tabText(0), QStringLiteral("Yield per day"));
}

// A macro and not a function because QSKIP and QVERIFY2 return from the function they stand in,
// which must be the test itself.
#define NEED_SERVER(server)                                                                        \
    do {                                                                                           \
        const QString missing = PgServer::missingReason();                                         \
        if (!missing.isEmpty())                                                                    \
            QSKIP(qPrintable(missing));                                                            \
        QString failure;                                                                           \
        QVERIFY2(server.create(&failure), qPrintable(failure));                                    \
    } while (false)

void tst_results_view::serverAggregates()
{
    PgServer server;
    NEED_SERVER(server);
    zt_results_store::Config config;
    config.localFile = m_dir->filePath(QStringLiteral("server-kept.sqlite"));
    config.bServer = true;
    config.host = server.socketFolder();
    config.port = server.port();
    config.database = server.database();
    config.user = server.user();
    config.password = server.password();
    // Enough for every day to have runs of both plans and stations.
    const int runs = 10 * kRunsPerDay / 4;
    {
        zt_results_store store(config);
        QString error;
        QVERIFY2(store.open(&error), qPrintable(error));
        QList<zt_result_row> rows;
        // Spread over the ten days.
        for (int i = 0; i < runs; ++i)
            rows << runRows(i * 4 + i % 4);
        QVERIFY2(store.record(rows, &error), qPrintable(error));
        // Nothing kept back means that the rows went to the server, so the panel below reads them
        // from there.
        QCOMPARE(store.keptCount(), 0);
    }

    zt_results_panel panel(config);
    QVERIFY(refreshed(panel));
    QVERIFY2(panel.statusText().startsWith(QLatin1String("Results in")),
             qPrintable(panel.statusText()));
    // Tells whether a run number was among those recorded, by rebuilding it from its group: 5 is
    // in group 1 and gives 4 + 1 = 5, while 6 gives 5 and is left out.
    const auto take = [](int r) {
        return (r / 4) * 4 + (r / 4) % 4 == r;
    };
    QCOMPARE(allRows(panel.runsModel()), runs);

    auto *verdicts = child<QComboBox>(&panel, "resultsVerdictCombo");
    verdicts->setCurrentIndex(verdicts->findData(QStringLiteral("fail")));
    QVERIFY(refreshed(panel));
    QCOMPARE(allRows(panel.runsModel()), expected(kRuns, take, QStringLiteral("fail")).runs);
    // The verdict filter is lifted before the charts are compared, as the figures below are worked
    // out for all verdicts.
    verdicts->setCurrentIndex(0);
    QVERIFY(refreshed(panel));

    const Expected e = expected(kRuns, take);
    auto *series = child<QChartView>(&panel, "yieldChart")
                       ->chart()
                       ->findChild<QLineSeries *>(QStringLiteral("yieldSeries"));
    QCOMPARE(series->count(), int(e.days.size()));
    int i = 0;
    for (const auto &day : e.days)
        QCOMPARE(series->at(i++).y(), 100.0 * day.second.second / day.second.first);

    QChart *channels = child<QChartView>(&panel, "failingChannelsChart")->chart();
    auto *bars = channels->findChild<QBarSeries *>(QStringLiteral("paretoBars"));
    QList<QPair<int, int>> order;
    for (const auto &channel : e.channels)
        order << qMakePair(-channel.second, channel.first);
    std::sort(order.begin(), order.end());
    QCOMPARE(bars->barSets().first()->count(), order.size());
    for (int b = 0; b < order.size(); ++b)
        QCOMPARE(int(bars->barSets().first()->at(b)), -order.at(b).first);

    zt_channel_map *map = panel.channelMap();
    QVERIFY(showMapOf(panel, QStringLiteral("LinePlan")));
    QCOMPARE(map->channels().size(), kChannels);
    QVERIFY(!map->units().isEmpty());
    zt_channel_map::Cell cell;
    QVERIFY(map->cell(map->units().first(), 3, &cell));
    // Channel 3 never fails and has 0.3 in each run, so the mean holds for whichever unit comes
    // first.
    QVERIFY(qAbs(cell.meanPercent - 0.3) < 1e-9);
}

// Makes a main with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT classes are defined in this source file and not in a header.
QTEST_MAIN(tst_results_view)
#include "tst_results_view.moc"
