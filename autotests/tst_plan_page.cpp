/*
 * Drives the plan page through its widgets, against virtual controllers that take the place of
 * real boards. A typical test writes a JSON plan into a work folder, loads it, ticks ports, enters
 * units, starts the run, and then waits on the page's signals before reading the progress table,
 * the messages and the report files. Two tests go through the whole window instead of a bare page,
 * to cover the dock, the menu and closing during a run. Refusals are checked from both sides: the
 * exact red message, and no traffic on the device. Spies have to be created before the action they
 * watch, since they record only what is emitted afterwards.
 */
#include "box_closer.h"
#include "hostileplans.h"
#include "pgserver.h"
#include "window_rig.h"
#include "workdir.h"
#include "zt_plan_page.h"
#include "zt_results_store.h"
#include "zt_serial_settings.h"
#include "zt_settings.h"
#include "zt_virtual_controller.h"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QtTest>

// The rows of endMessage_data hold whole lists of runs, and QTest::addColumn and QFETCH work only
// with types known to the metatype system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(QList<zt_plan::RunResult>)

namespace {

// A short plan with one step that can be judged: test_end passes from one received packet upwards.
// The two repeats run inside a single plan run, so they add no rows to the progress table and no
// further report files.
const QByteArray kPlan = R"({
    "name": "page plan", "settings": {"repeat_count": 2, "repeat_interval_ms": 300},
    "steps": [
      {"type": "reset"},
      {"type": "ble_rx", "channel": 7},
      {"type": "wait", "ms": 50},
      {"type": "test_end", "name": "count", "expect": {"min": 1}}
    ]})";

// Reads one table column from top to bottom. A cell without an item becomes an empty string
// instead of being left out, so index r of the result is always table row r. For a plan of n steps
// the page has n + 1 rows: the steps first, then the verdict of the whole run.
QStringList column(const QTableWidget *table, int c)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << (table->item(r, c) ? table->item(r, c)->text() : QString());
    return out;
}

} // namespace

// Qt Test calls each slot ending in _data before the test of the same name, and then runs that
// test once per row. The base class provides the window helpers such as startWindow, planPage and
// m_window; tests that build their own zt_plan_page do not start the window.
class tst_plan_page : public WindowRig
{
    Q_OBJECT

private slots:
    void runOnTwoDevices();
    void planInterfaceReachesTheDevice_data();
    void planInterfaceReachesTheDevice();
    void faultyPlanNotRun();
    void oneDeviceListedTwice_data();
    void oneDeviceListedTwice();
    void emptyUnitRefused();
    void portsShownWhole();
    void endMessage_data();
    void endMessage();
    void stopFromThePage();
    void progressShowsStepAndTimeLeft();
    void stopWhileTheServerStalls();
    void windowOffersPlans();
    void closingMidPlan_data();
    void closingMidPlan();
    // A folder picked in the dialog is entered, not opened.
    void hostilePlanOpened_data() { addHostilePlanRows(false); }
    // Takes its rows and the expected error text from the shared list of hostile plans filled in
    // by the slot above.
    void hostilePlanOpened();
};

// The full good path: two devices, units entered by keyboard as a scanner would, one run, then
// results, reports and PDF export.
void tst_plan_page::runOnTwoDevices()
{
    // Declared first, so it is destroyed last: the page and the devices are gone before the folder
    // object is.
    WorkDir workDir;
    zt_virtual_controller first;
    zt_virtual_controller second;
    QVERIFY(first.start());
    QVERIFY(second.start());
    QVERIFY(putFile("plan.json", kPlan));

    zt_plan_page page;
    page.show();
    page.activateWindow();
    // The test follows keyboard focus from one unit field to the next, so the page is made the
    // active window before anything is typed.
    QVERIFY(QTest::qWaitForWindowActive(&page));
    QSignalSpy messages(&page, &zt_plan_page::testMessage);
    auto *run = page.findChild<QPushButton *>("runPlanButton");
    auto *stop = page.findChild<QPushButton *>("stopPlanButton");
    QVERIFY(!run->isEnabled());
    QVERIFY(page.loadPlan("plan.json"));
    // A loaded plan is enough to enable the button; ports and units are checked only when a run is
    // asked for.
    QVERIFY(run->isEnabled());
    QCOMPARE(page.findChild<QLabel *>("planName")->text(), QStringLiteral("page plan (4 steps)"));

    // A listed port and a typed one, as the window's port box holds them.
    page.setPortItems(
        {zt_serial_settings::portItemText(first.portPath(), "virtual"), "/dev/ttyS99"});
    auto *add = page.findChild<QLineEdit *>("addPortEdit");
    add->setText(second.portPath());
    QTest::keyClick(add, Qt::Key_Return);
    page.setPortChecked(first.portPath(), true);
    // The typed port is ticked as soon as Return adds it. The result follows the order of the list
    // and not of the ticking: the second device was ticked first, yet comes last. The unticked
    // /dev/ttyS99 is left out.
    QCOMPARE(page.checkedPorts(), (QStringList{first.portPath(), second.portPath()}));
    page.setReportFolder("reports");

    QSignalSpy done(&page, &zt_plan_page::runFinished);
    QSignalSpy running(&page, &zt_plan_page::runningChanged);
    // The units come from a scanner, one field per device: each Enter moves to the next
    // device's field, the last one's starts the run.
    auto *unit = page.findChild<QLineEdit *>("unitEdit");
    // The first field has no number in its object name and the next one ends in 2. The port
    // property is what ties a field to its device, so the test checks that before typing into it.
    auto *secondUnit = page.findChild<QLineEdit *>("unitEdit2");
    QVERIFY(unit && secondUnit);
    QCOMPARE(unit->property("port").toString(), first.portPath());
    QCOMPARE(secondUnit->property("port").toString(), second.portPath());
    unit->setFocus();
    QTest::keyClicks(unit, "SCAN-77");
    QTest::keyClick(unit, Qt::Key_Return);
    QVERIFY(!page.isRunning());
    QCOMPARE(page.focusWidget(), static_cast<QWidget *>(secondUnit));
    QTest::keyClicks(secondUnit, "SCAN-78");
    QTest::keyClick(secondUnit, Qt::Key_Return);
    // No event loop runs between the Enter and this check, so the run must switch the buttons
    // within the key press itself.
    QVERIFY(stop->isEnabled());
    QVERIFY(!run->isEnabled());
    // runFinished stands for the whole run and not for one device: by the time the wait returns,
    // both results are in and Run is enabled again.
    QVERIFY(done.wait(60000));
    QCOMPARE(running.last().at(0).toBool(), false);
    QVERIFY(run->isEnabled());

    const QTableWidget *table = page.progressTable();
    QCOMPARE(table->columnCount(), 2);
    QCOMPARE(table->horizontalHeaderItem(1)->text(), second.portPath());

    // Step names are numbered from 1, so row 3 shows "4. count".
    QCOMPARE(table->verticalHeaderItem(3)->text(), QStringLiteral("4. count"));
    for (int c = 0; c < 2; ++c)
        QCOMPARE(column(table, c), (QStringList{"PASS", "PASS", "PASS", "PASS", "PASS"}));
    QCOMPARE(page.results().size(), 2);
    // Each device's run carries the unit scanned into its own field, whichever ends first.
    QMap<QString, QString> unitOf;
    // The results may be stored in the order the devices finished, so they are looked up by port
    // and not by position.
    for (const zt_plan::RunResult &result : page.results())
        unitOf.insert(result.port, result.unit);
    QCOMPARE(unitOf.value(first.portPath()), QStringLiteral("SCAN-77"));
    QCOMPARE(unitOf.value(second.portPath()), QStringLiteral("SCAN-78"));
    QCOMPARE(QDir("reports").entryList({"*SCAN-77*.html"}, QDir::Files).size(), 1);
    QCOMPARE(QDir("reports").entryList({"*SCAN-78*.html"}, QDir::Files).size(), 1);
    QCOMPARE(messages.last().at(0).toString(),
             QStringLiteral("Plan finished: 2 of 2 devices passed"));
    QCOMPARE(messages.last().at(1).value<QColor>(), QColor(Qt::darkGreen));
    // Ready for the next scan.
    QCOMPARE(page.focusWidget(), static_cast<QWidget *>(unit));
    // The whole old unit is selected, so the next scan replaces it instead of being appended to
    // it.
    QCOMPARE(unit->selectedText(), QStringLiteral("SCAN-77"));
    QVERIFY(QFile::exists("sondry-results.sqlite"));

    QString error;
    // Export works from the finished results the page still holds; neither device is contacted
    // again.
    QVERIFY2(page.saveReportPdf("unit.pdf", second.portPath(), &error), qPrintable(error));
    QFile pdf("unit.pdf");
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5).startsWith("%PDF"));
    // A name without its suffix gets it; all devices go into one document.
    QVERIFY2(page.saveReportPdf("bare", first.portPath(), &error), qPrintable(error));
    QVERIFY(QFile::exists("bare.pdf"));
    QVERIFY(!QFile::exists("bare"));
    QVERIFY2(page.saveAllReportsPdf("both", &error), qPrintable(error));
    QFile both("both.pdf");
    QVERIFY(both.open(QIODevice::ReadOnly));
    // The combined document covers two devices and so must be larger than the one made for a
    // single device.
    QVERIFY(both.size() > pdf.size());
    // This port is in the list but took no part in the run, so there is no result to export and
    // the reason comes back through the error string.
    QVERIFY(!page.saveReportPdf("none.pdf", "/dev/ttyS99", &error));
    QCOMPARE(error, QStringLiteral("ERROR: No finished run on /dev/ttyS99"));
    QVERIFY(!messages.isEmpty());
}

// Each row pairs a plan's interface with a device set to the same one. The caption mentions the
// interface only for two-wire, and only the HCI run leaves a BTSnoop file.
void tst_plan_page::planInterfaceReachesTheDevice_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("twoWire"); // the device's interface
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("captures"); // BTSnoop files the run leaves

    QTest::newRow("2-wire plan, 2-wire device")
        << QByteArray(R"({"interface": "two-wire"})") << true
        << "line plan (3 steps, 2-wire interface)" << 0;
    QTest::newRow("HCI plan, HCI device")
        << QByteArray(R"({"interface": "hci"})") << false << "line plan (3 steps)" << 1;
}

// The page runs a plan on its own interface, whatever the window's serial group says.
void tst_plan_page::planInterfaceReachesTheDevice()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, twoWire);
    QFETCH(QString, caption);
    QFETCH(int, captures);

    WorkDir workDir;
    zt_virtual_controller device;
    device.setTestInterface(twoWire ? zt_serial_line::Interface::TwoWire
                                    : zt_serial_line::Interface::Hci);
    // The device reports exactly 77 packets and the plan accepts only 77 (min and max are equal),
    // so a pass shows that the count really came back over the chosen interface.
    device.setFixedCount(77);
    QVERIFY(device.start());
    // The settings column is spliced into the plan as raw JSON, so each row must hold a complete
    // object.
    QVERIFY(
        putFile("plan.json", R"({"name": "line plan", "settings": )" + settings + R"(, "steps": [
          {"type": "probe"},
          {"type": "ble_rx", "channel": 7},
          {"type": "test_end", "expect": {"min": 77, "max": 77}}]})"));

    zt_plan_page page;
    QVERIFY(page.loadPlan("plan.json"));
    QCOMPARE(page.findChild<QLabel *>("planName")->text(), caption);
    page.setPortItems({device.portPath()});
    page.setPortChecked(device.portPath(), true);
    page.setReportFolder("reports");
    QSignalSpy done(&page, &zt_plan_page::runFinished);
    auto *unit = page.findChild<QLineEdit *>("unitEdit");
    QVERIFY(unit);
    unit->setText(QStringLiteral("SN-2W"));
    QTest::mouseClick(page.findChild<QPushButton *>("runPlanButton"), Qt::LeftButton);
    QVERIFY(done.wait(60000));
    // Four passes for three steps; the last one is the verdict of the run.
    QCOMPARE(column(page.progressTable(), 0), (QStringList{"PASS", "PASS", "PASS", "PASS"}));
    QCOMPARE(QDir("reports").entryList({"*.btsnoop"}, QDir::Files).size(), captures);
}

// The device list takes another name of a listed device (a link to it, its path spelt another
// way); the run is refused, naming both, and nothing is sent. {dut}: the device's path,
// {bare}: it without /dev/, {dir}: the folder holding "link", a link to it.
void tst_plan_page::oneDeviceListedTwice_data()
{
    QTest::addColumn<QString>("second");

    QTest::newRow("link in a folder") << "{dir}/link";
    QTest::newRow("dot-dot spelling") << "/dev/../dev/{bare}";
}

// The list compares names as typed and so accepts both; that they lead to one device is found out
// only when the run is started.
void tst_plan_page::oneDeviceListedTwice()
{
    QFETCH(QString, second);

    WorkDir workDir;
    zt_virtual_controller device;
    QVERIFY(device.start());
    QVERIFY(device.portPath().startsWith("/dev/"));
    QVERIFY(QFile::link(device.portPath(), workDir.filePath("link")));
    // mid(5) cuts off the five characters of "/dev/", which is why the prefix is checked above.
    // For example, /dev/pts/3 gives "pts/3", and the second row becomes /dev/../dev/pts/3.
    second.replace("{dir}", workDir.path()).replace("{bare}", device.portPath().mid(5));
    QVERIFY(putFile("plan.json", kPlan));

    zt_plan_page page;
    page.show();
    QSignalSpy messages(&page, &zt_plan_page::testMessage);
    QVERIFY(page.loadPlan("plan.json"));
    page.setPortItems({zt_serial_settings::portItemText(device.portPath(), "virtual")});
    page.setPortChecked(device.portPath(), true);
    auto *add = page.findChild<QLineEdit *>("addPortEdit");
    add->setText(second);
    QTest::keyClick(add, Qt::Key_Return);
    QCOMPARE(page.checkedPorts(), (QStringList{device.portPath(), second}));
    page.setUnit("U-1");

    // Drops whatever loading the plan and adding the port may have reported, so the count of 1
    // below belongs to the click alone.
    messages.clear();
    QTest::mouseClick(page.findChild<QPushButton *>("runPlanButton"), Qt::LeftButton);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).toString(),
             "ERROR: " + device.portPath() + " and " + second + " are the same device");
    QCOMPARE(messages.at(0).at(1).value<QColor>(), QColor(Qt::red));
    QVERIFY(page.findChild<QPushButton *>("runPlanButton")->isEnabled());
    QCOMPARE(device.commandCount(), 0);
}

// One device has a unit and the other does not. The run is refused as a whole, so the device that
// is ready does not start alone.
void tst_plan_page::emptyUnitRefused()
{
    WorkDir workDir;
    zt_virtual_controller device;
    QVERIFY(device.start());
    QSignalSpy frames(&device, &zt_virtual_controller::frameReceived);
    QVERIFY(putFile("plan.json", kPlan));
    zt_plan_page page;
    page.show();
    page.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    QVERIFY(page.loadPlan("plan.json"));
    page.setPortItems({device.portPath(), "/dev/ttyS98"});
    page.setPortChecked(device.portPath(), true);
    // This port does not have to exist: the missing unit is found before a port is opened.
    page.setPortChecked("/dev/ttyS98", true);
    page.setUnit("FILLED-1", device.portPath());
    // units() has one entry per ticked port, in list order, with an empty string where nothing was
    // entered.
    QCOMPARE(page.units(), (QStringList{"FILLED-1", ""}));
    QSignalSpy messages(&page, &zt_plan_page::testMessage);
    page.run();
    QVERIFY(!page.isRunning());
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).toString(),
             QStringLiteral("ERROR: Enter the unit of every device; none for /dev/ttyS98"));
    QCOMPARE(messages.at(0).at(1).value<QColor>(), QColor(Qt::red));
    // The refusal also moves the focus to the field that needs filling, here the one of the second
    // device.
    QCOMPARE(page.focusWidget(), page.findChild<QWidget *>("unitEdit2"));
    // Blanks are no unit either; nothing reached a device.
    page.setUnit("   ", "/dev/ttyS98");
    page.run();
    QVERIFY(!page.isRunning());
    QCOMPARE(messages.count(), 2);
    QCOMPARE(frames.count(), 0);
    // Unticked and ticked again, a device keeps the unit it had.
    page.setPortChecked(device.portPath(), false);
    // With the first device unticked only /dev/ttyS98 is left. Its three spaces come back as an
    // empty string, which is also why the run treated them as no unit.
    QCOMPARE(page.units(), QStringList{QString()}); // the blanks left on the other
    page.setPortChecked(device.portPath(), true);
    QCOMPARE(page.units().first(), QStringLiteral("FILLED-1"));
}

// Many boards on a narrow page: each column still shows its port whole (the table scrolls).
void tst_plan_page::portsShownWhole()
{
    WorkDir workDir;
    QVERIFY(putFile("plan.json", kPlan));
    zt_plan_page page;
    QStringList ports;
    for (int i = 0; i < 8; ++i)
        ports << QStringLiteral("/dev/ttyUSB%1").arg(10 + i);
    page.setPortItems(ports);
    for (const QString &port : qAsConst(ports))
        page.setPortChecked(port, true);
    // The ports are ticked before the plan is loaded here, the reverse of the order in the other
    // tests; the table must have its columns either way.
    QVERIFY(page.loadPlan("plan.json"));
    // The page's smallest width is far too narrow for eight columns, which would tempt a
    // stretching header to squeeze them.
    page.resize(page.minimumSizeHint().width(), 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QTableWidget *table = page.progressTable();
    QCOMPARE(table->columnCount(), 8);
    const QHeaderView *header = table->horizontalHeader();
    for (int c = 0; c < table->columnCount(); ++c) {
        const QString name = table->horizontalHeaderItem(c)->text();
        QCOMPARE(name, ports.at(c));
        // Retried because section sizes may settle only after the first layout. The comparison is
        // strict: a section exactly as wide as its text would leave no room for the header's
        // margins, and the name would be cut short.
        QTRY_VERIFY2(header->sectionSize(c) > header->fontMetrics().horizontalAdvance(name),
                     qPrintable(QStringLiteral("%1: %2 px").arg(name).arg(header->sectionSize(c))));
    }
}

void tst_plan_page::endMessage_data()
{
    QTest::addColumn<QList<zt_plan::RunResult>>("runs");
    QTest::addColumn<QString>("text");

    // Builds one board's run from its verdicts alone. The position in the list gives the step's
    // index and its name, and the run's verdict is worked out from the steps as in a real run.
    // There are names for three steps only.
    const auto board = [](const QString &qsPort, const QString &qsUnit,
                          const QList<zt_plan::Verdict> &verdicts) {
        zt_plan::RunResult run;
        run.port = qsPort;
        run.unit = qsUnit;
        const QStringList names{"reset", "count", "per"};
        for (int i = 0; i < verdicts.size(); ++i) {
            zt_plan::StepResult step;
            step.index = i;
            step.name = names.value(i);
            step.verdict = verdicts.at(i);
            run.steps << step;
        }
        run.verdict = zt_plan::overall(run.steps);
        return run;
    };
    using V = zt_plan::Verdict;
    QTest::newRow("all pass") << QList<zt_plan::RunResult>{board("/dev/ttyUSB0", "A", {V::Pass}),
                                                           board("/dev/ttyUSB1", "B", {V::Pass})}
                              << "Plan finished: 2 of 2 devices passed";
    // Indexes start at 0 and the message counts from 1, so the Fail at index 1 reads "step 2
    // count". Faults of one board are separated by commas, and boards by semicolons.
    QTest::newRow("one board, two steps")
        << QList<zt_plan::RunResult>{board("/dev/ttyUSB0", "A", {V::Pass}),
                                     board("/dev/ttyUSB1", "B", {V::Pass, V::Fail, V::Fail})}
        << "Plan finished: 1 of 2 devices passed; /dev/ttyUSB1 unit B: step 2 count (fail), "
           "step 3 per (fail)";
    // The skipped third step is not listed, because it is only a result of the error before it.
    // The board still counts as not passed, which gives 0 of 2.
    QTest::newRow("an error and what it skipped")
        << QList<zt_plan::RunResult>{board("/dev/ttyUSB0", "A", {V::Pass, V::Error, V::Skipped}),
                                     board("/dev/ttyUSB1", "B", {V::Fail})}
        << "Plan finished: 0 of 2 devices passed; /dev/ttyUSB0 unit A: step 2 count (error); "
           "/dev/ttyUSB1 unit B: step 1 reset (fail)";
}

void tst_plan_page::endMessage()
{
    QFETCH(QList<zt_plan::RunResult>, runs);
    QFETCH(QString, text);
    // Called on the class without a page: the text depends on nothing but the runs passed in.
    QCOMPARE(zt_plan_page::endMessage(runs), text);
}

void tst_plan_page::faultyPlanNotRun()
{
    WorkDir workDir;
    // The only fault is a wait time below the allowed minimum of 1 ms. The message names the file,
    // the step counted from 1, the value and the range.
    QVERIFY(putFile("bad.json", R"({"name": "x", "steps": [{"type": "wait", "ms": -1}]})"));
    zt_plan_page page;
    QSignalSpy messages(&page, &zt_plan_page::testMessage);
    QVERIFY(!page.loadPlan("bad.json"));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).toString(),
             QStringLiteral("ERROR: bad.json: step 1: ms -1 is outside 1..3600000"));
    QCOMPARE(messages.at(0).at(1).value<QColor>(), QColor(Qt::red));
    QVERIFY(!page.findChild<QPushButton *>("runPlanButton")->isEnabled());
    QCOMPARE(page.findChild<QLabel *>("planName")->text(),
             QStringLiteral("bad.json cannot run: 1 faults, see the log"));
}

// The ten-minute wait cannot end within the test's time limits, so the run can finish only because
// Stop was pressed.
void tst_plan_page::stopFromThePage()
{
    WorkDir workDir;
    zt_virtual_controller device;
    QVERIFY(device.start());
    QSignalSpy frames(&device, &zt_virtual_controller::frameReceived);
    QVERIFY(putFile("long.json", R"({"name": "long", "steps": [
        {"type": "ble_tx", "channel": 2}, {"type": "wait", "ms": 600000}]})"));
    zt_plan_page page;
    QVERIFY(page.loadPlan("long.json"));
    page.setPortItems({device.portPath()});
    page.setPortChecked(device.portPath(), true);
    page.setUnit("U-1");
    QSignalSpy done(&page, &zt_plan_page::runFinished);
    page.run();
    // Row 1 is the wait step. Once it shows "running", the transmit step has passed and the
    // transmitter is on, which is the state Stop has to clean up. value(1) gives an empty string
    // while the table has no such row yet, so polling early is harmless.
    QTRY_COMPARE_WITH_TIMEOUT(column(page.progressTable(), 0).value(1), QStringLiteral("running"),
                              20000);
    QTest::mouseClick(page.findChild<QPushButton *>("stopPlanButton"), Qt::LeftButton);
    QVERIFY(done.wait(20000));
    // The interrupted wait counts as an error, and so does the run as a whole; the transmit step
    // keeps its pass.
    QCOMPARE(column(page.progressTable(), 0), (QStringList{"PASS", "ERROR", "ERROR"}));
    // The transmitter was ended before the run returned.
    QCOMPARE(frames.last().at(0).toByteArray(), QByteArray::fromHex("011F2000"));
}

// While a plan runs, the step under way and the time left from the steps still to come.
void tst_plan_page::progressShowsStepAndTimeLeft()
{
    WorkDir workDir;
    zt_virtual_controller device;
    QVERIFY(device.start());
    QVERIFY(putFile("long.json", R"({"name": "long", "steps": [
        {"type": "ble_tx", "channel": 2}, {"type": "wait", "name": "settle", "ms": 600000}]})"));
    zt_plan_page page;
    QVERIFY(page.loadPlan("long.json"));
    page.setPortItems({device.portPath()});
    page.setPortChecked(device.portPath(), true);
    page.setUnit("U-1");
    QSignalSpy progress(&page, &zt_plan_page::progressChanged);
    QSignalSpy done(&page, &zt_plan_page::runFinished);
    page.run();
    QTRY_COMPARE_WITH_TIMEOUT(column(page.progressTable(), 0).value(1), QStringLiteral("running"),
                              20000);
    // The wait is 600000 ms, or 10 minutes. Read at once, the text may still say "10 min 00"; a
    // few seconds later it says "9 min 5x", so both forms are accepted. The port is escaped
    // because its path goes into the pattern as literal text.
    const QRegularExpression pattern(
        QStringLiteral("^%1: step 2 of 2 \\(settle\\), about (9 min \\d\\d|10 min 00) s left$")
            .arg(QRegularExpression::escape(device.portPath())));
    QVERIFY2(pattern.match(page.progressText()).hasMatch(), qPrintable(page.progressText()));
    QCOMPARE(page.findChild<QLabel *>("planProgressLabel")->text(), page.progressText());
    auto *bar = page.findChild<QProgressBar *>("planProgressBar");
    QCOMPARE(bar->maximum(), 2);
    // The bar counts finished steps, not the one under way: step 2 of 2 is running, so it stands
    // at 1.
    QCOMPARE(bar->value(), 1);
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().at(0).toString(), page.progressText());
    QTest::mouseClick(page.findChild<QPushButton *>("stopPlanButton"), Qt::LeftButton);
    QVERIFY(done.wait(20000));
    // After the run the text is empty, and the last progressChanged carries that empty text too,
    // so a listener showing it is cleared as well.
    QCOMPARE(page.progressText(), QString());
    QCOMPARE(progress.last().at(0).toString(), QString());
    QVERIFY(bar->isHidden());
}

// The results server's table is locked by another session for the whole run: the page keeps
// showing progress, Stop ends the run, and the rows wait in the local file.
void tst_plan_page::stopWhileTheServerStalls()
{
    // Without a usable PostgreSQL on this machine the test is skipped, not failed.
    const QString missing = PgServer::missingReason();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    WorkDir workDir;
    PgServer server;
    QString error;
    QVERIFY2(server.create(&error), qPrintable(error));
    // The password goes into a file of its own, and the settings below only name that file.
    QVERIFY(putFile("secrets.txt", "results_password = " + server.password().toUtf8() + "\n"));
    QVERIFY(QFile::setPermissions("secrets.txt", QFile::ReadOwner | QFile::WriteOwner));
    writeSettings({{"RESULTS/driver", "postgresql"},
                   {"RESULTS/host", server.socketFolder()},
                   {"RESULTS/port", QString::number(server.port())},
                   {"RESULTS/database", server.database()},
                   {"RESULTS/user", server.user()},
                   {"RESULTS/credentials_file", "secrets.txt"}});
    {
        QString problem;
        zt_results_store::Config config = zt_results_store::configFromSettings(&problem);
        QCOMPARE(problem, QString());
        // The warm-up gets a local file of its own, so it cannot add to the default one whose rows
        // are counted at the end.
        config.localFile = "warm-up.sqlite";
        zt_results_store store(config);
        QVERIFY(store.open(&error));
        // The table must exist before it can be locked, since LOCK TABLE fails on a missing one.
        // Nothing is kept yet, so 0 rows are sent.
        QCOMPARE(store.sendKept(), 0); // makes the table
    }
    // A named connection of its own, so the lock is held by a different session from the one the
    // page writes through.
    QSqlDatabase locker = QSqlDatabase::addDatabase("QPSQL", "locker");
    locker.setHostName(server.socketFolder());
    locker.setPort(server.port());
    locker.setDatabaseName(server.database());
    locker.setUserName(server.user());
    locker.setPassword(server.password());
    QVERIFY(locker.open());
    // Runs on every way out, including a failed QVERIFY. The rollback frees the table, and the
    // handle is emptied before removeDatabase because Qt complains about a connection that is
    // still in use. The query below is declared later and therefore destroyed earlier, as that
    // also requires.
    const auto unlocked = qScopeGuard([&locker] {
        QSqlQuery(locker).exec("ROLLBACK");
        locker.close();
        locker = QSqlDatabase();
        QSqlDatabase::removeDatabase("locker");
    });
    QSqlQuery lock(locker);
    QVERIFY(lock.exec("BEGIN"));
    // This is PostgreSQL's strongest table lock: it conflicts with reads as well as writes and
    // lasts until the transaction ends, so the server accepts connections but statements on the
    // table hang.
    QVERIFY(lock.exec("LOCK TABLE results IN ACCESS EXCLUSIVE MODE"));

    zt_virtual_controller device;
    QVERIFY(device.start());
    QSignalSpy frames(&device, &zt_virtual_controller::frameReceived);
    QVERIFY(putFile("long.json", R"({"name": "long", "steps": [
        {"type": "ble_tx", "channel": 2}, {"type": "wait", "ms": 600000}]})"));
    zt_plan_page page;
    page.show();
    QSignalSpy messages(&page, &zt_plan_page::testMessage);
    QVERIFY(page.loadPlan("long.json"));
    page.setPortItems({device.portPath()});
    page.setPortChecked(device.portPath(), true);
    page.setUnit("U-1");
    QSignalSpy done(&page, &zt_plan_page::runFinished);
    page.run();
    QTRY_COMPARE_WITH_TIMEOUT(column(page.progressTable(), 0).value(1), QStringLiteral("running"),
                              20000);
    // Searches all messages, because the warning may arrive among others and its position is not
    // fixed.
    const auto warned = [&messages] {
        for (const QList<QVariant> &m : qAsConst(messages)) {
            if (m.at(0).toString().contains("does not answer in time"))
                return true;
        }
        return false;
    };
    // The warning has to arrive while the table is still locked and the plan is still in its wait
    // step, so the stall is reported during the run and not after it.
    QTRY_VERIFY_WITH_TIMEOUT(warned(), 20000);
    QTest::mouseClick(page.findChild<QPushButton *>("stopPlanButton"), Qt::LeftButton);
    QVERIFY(done.wait(20000));
    QCOMPARE(column(page.progressTable(), 0), (QStringList{"PASS", "ERROR", "ERROR"}));
    // The stalled server must not keep the page from ending the test on the device.
    QCOMPARE(frames.last().at(0).toByteArray(), QByteArray::fromHex("011F2000"));

    zt_results_store local(zt_results_store::Config{});
    QVERIFY(local.open(&error));
    // A default Config opens the same local file the page fell back to. Two rows are waiting there
    // for this plan of two steps.
    QCOMPARE(local.keptCount(), 2);
}

void tst_plan_page::windowOffersPlans()
{
    WorkDir workDir;
    QVERIFY(startWindow(true));
    QMenu *menu = child<QMenu>("plansMenu");
    QCOMPARE(menu->title(), QStringLiteral("Plans"));
    QVERIFY(m_window->menuBar()->actions().contains(menu->menuAction()));
    auto *dock = child<QDockWidget>("plansDock");
    QCOMPARE(dock->windowTitle(), QStringLiteral("Plans"));
    // The page is built after the first paint or when asked for, and then sits in the dock.
    QWidget *const shown = planPage();
    QCOMPARE(dock->widget(), shown);
    // The menu's entries press the page's buttons.
    emit menu->aboutToShow();
    QAction *run = child<QAction>("runPlanButtonAction");
    QCOMPARE(run->text(), QStringLiteral("Run plan"));
    QVERIFY(!run->isEnabled());

    // The port the window holds open is not handed to a plan as well.
    const QString port = m_window->virtualDevicePath();
    QVERIFY(openLink(port));
    zt_plan_page *page = planPage();
    QVERIFY(putFile("plan.json", kPlan));
    QVERIFY(page->loadPlan("plan.json"));
    page->setPortChecked(port, true);
    QCOMPARE(page->checkedPorts(), QStringList{port});
    QSignalSpy messages(page, &zt_plan_page::testMessage);
    // No unit is entered here, yet the single message is about the port: the check for a port open
    // in the window comes before the one for units.
    page->run();
    QVERIFY(!page->isRunning());
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).toString(),
             "ERROR: Port " + port + " is open in the window; close it there or untick it");
}

void tst_plan_page::closingMidPlan_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("answering device") << false;
    QTest::newRow("device no longer answers") << true;
}

// Closed during a plan, the window ends the device's transmitter and writes the run's reports,
// marked as stopped, before it goes; a device that no longer answers holds it only a while.
void tst_plan_page::closingMidPlan()
{
    QFETCH(bool, silent);
    WorkDir workDir;
    zt_virtual_controller device;
    QVERIFY(device.start());
    QSignalSpy frames(&device, &zt_virtual_controller::frameReceived);
    QVERIFY(putFile("long.json", R"({"name": "long", "steps": [
        {"type": "ble_tx", "channel": 2}, {"type": "wait", "ms": 600000},
        {"type": "test_end"}]})"));
    QVERIFY(startWindow());
    // Keeps the wait for a device short, so that the silent row does not slow the test down.
    m_window->setCloseWaitMs(300);
    zt_plan_page *page = planPage();
    QVERIFY(page->loadPlan("long.json"));
    page->setPortItems({device.portPath()});
    page->setPortChecked(device.portPath(), true);
    page->setUnit("CLOSE-1");
    page->setReportFolder("reports");
    page->run();
    QTRY_COMPARE_WITH_TIMEOUT(column(page->progressTable(), 0).value(1), QStringLiteral("running"),
                              20000);
    // The device falls silent only after the transmit step has passed; any earlier and the plan
    // would fail before there was a transmitter to end.
    if (silent)
        device.setFault(zt_virtual_controller::Fault::Silent);

    // Must exist before close(): closing during a plan brings up a message box, and without
    // something to dismiss it the test would hang there. Exactly one box is expected.
    BoxCloser boxes;
    m_window->close();
    QCOMPARE(boxes.texts().size(), 1);
    // The window may stay up for a while after close() returns, as it waits for the run to end, so
    // its going away is polled.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), 20000);
    QVERIFY(!page->isRunning());
    // Holds in both rows: a silent device still records what it receives, it just does not answer.
    QTRY_COMPARE(frames.last().at(0).toByteArray(), QByteArray::fromHex("011F2000"));
    const QString unanswered = "ERROR: The device on " + device.portPath()
                               + " did not answer the test end; it may still be in a test";
    // Works in both directions: the two errors must appear when the device is silent and must be
    // absent when it answers.
    QCOMPARE(indexOf(unanswered) >= 0, silent);
    QCOMPARE(indexOf("ERROR: Device[" + device.portPath()
                     + "] did not answer in time; it may still be in a test mode")
                 >= 0,
             silent);

    const QStringList html = QDir("reports").entryList({"*CLOSE-1*.html"}, QDir::Files);
    QCOMPARE(html.size(), 1);
    QFile report(QDir("reports").filePath(html.first()));
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QByteArray text = report.readAll();
    QVERIFY(text.contains("<th>Stopped</th>"));
    // The third step never started; the report gives the reason instead of leaving the step out.
    QVERIFY(text.contains("not run: stopped by the operator"));
    const QStringList junit = QDir("reports").entryList({"*CLOSE-1*.xml"}, QDir::Files);
    QCOMPARE(junit.size(), 1);
    QFile xml(QDir("reports").filePath(junit.first()));
    QVERIFY(xml.open(QIODevice::ReadOnly));
    QVERIFY(xml.readAll().contains(R"(<property name="stopped" value="true"/>)"));
}

// "Open plan..." with a hostile file picked in its dialog: the window stays responsive, says
// what is wrong, and the plan loaded before no longer runs.
void tst_plan_page::hostilePlanOpened()
{
    QFETCH(QString, error);
    WorkDir workDir;
    QVERIFY(workDir.isValid());
    // The row's tag tells the helper which kind of hostile file to create; an empty path would
    // mean that it could not.
    const QString path
        = plantHostilePlan(QString::fromLatin1(QTest::currentDataTag()), workDir.path());
    QVERIFY(!path.isEmpty());
    zt_plan_page page;
    page.show();
    QVERIFY(putFile("good.json", kPlan));
    // A good plan is loaded first so that Run is enabled; otherwise the check at the end that it
    // is disabled would prove nothing.
    QVERIFY(page.loadPlan("good.json"));
    auto *run = page.findChild<QPushButton *>("runPlanButton");
    QVERIFY(run->isEnabled());

    // Opening a pipe for reading can block until someone opens it for writing. The watch guards
    // the path with a limit of 10 seconds, and the check further down fails if it had to free a
    // waiting reader.
    PipeWatch watch(path, 10000);
    QSignalSpy messages(&page, &zt_plan_page::testMessage);
    bool picked = false;
    QStringList selected;
    QTimer picker;
    // The click below does not return until the modal dialog is closed, so the dialog has to be
    // operated from a timer that fires inside its event loop. The lambda may capture locals by
    // reference because they all outlive that click.
    connect(&picker, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before anything else, so that an event loop started while accepting cannot enter
        // this code a second time.
        picker.stop();
        // Typed as a person would: the name field decides over the file the dialog opened
        // with, even once its folder has loaded.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        // The field belongs to Qt's own file dialog. If it is not there, the dialog is dismissed
        // so that the click returns, and the test then fails on "picked" instead of hanging.
        if (!name) {
            dialog->reject();
            return;
        }
        name->setText(path);
        // Read before accepting, while the dialog still shows what was typed; compared below to
        // prove that the intended path was chosen.
        selected = dialog->selectedFiles();
        // Accepting checks the name as the dialog's Open button does.
        static_cast<QDialog *>(dialog)->accept();
        picked = true;
    });
    picker.start(10);
    QTest::mouseClick(page.findChild<QPushButton *>("openPlanButton"), Qt::LeftButton);
    QVERIFY(picked);
    QCOMPARE(selected, QStringList{path});
    QVERIFY2(!watch.freedReader(), "the window waited for a writer on the pipe");
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("ERROR: %1: %2").arg(path, error));
    QCOMPARE(messages.at(0).at(1).value<QColor>(), QColor(Qt::red));
    QVERIFY(!run->isEnabled());
    // The label shows only the file name, while the message above carries the full path.
    QCOMPARE(
        page.findChild<QLabel *>("planName")->text(),
        QStringLiteral("%1 cannot run: 1 faults, see the log").arg(QFileInfo(path).fileName()));
}

// Supplies main() with an application object, which widgets need. The moc include after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_plan_page)
#include "tst_plan_page.moc"
