/*
 * Qt Test cases that operate the measurement panel through its real widgets, with a pair of
 * virtual controllers as device under test and reference. A typical sweep test shapes the virtual
 * air or plants a fault, calls prepare() to open the link and fill in channels and dwell, runs the
 * sweep with runToEnd(), then compares the panel's rows with the table, chart, log or exported
 * files. The chart tests skip the sweep and feed made-up rows straight to the chart. Each test and
 * data row starts with its own window and work folder, so state passes between windows only where
 * a test restarts the window itself.
 */
#include "box_closer.h"
#include "window_rig.h"
#include "workdir.h"
#include "zt_log_view.h"
#include "zt_measurement_panel.h"
#include "zt_per_chart.h"
#include "zt_progress_bar.h"
#include "zt_serial_line.h"
#include "zt_settings.h"
#include "zt_virtual_controller.h"
#include "zt_virtual_pair.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QtCharts/QBarLegendMarker>
#include <QtCharts/QBarSet>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QStackedBarSeries>

#include <csignal>
#include <memory>

using namespace QtCharts;

// The data tables below carry this enum in a column, and QVariant can hold it only once the type
// is declared to the meta-type system. The macro has to stand at global scope, before the first
// use of the type.
Q_DECLARE_METATYPE(zt_serial_line::Interface)

namespace {

// An event filter that counts paint events on the widget it is installed on. It tells a paint made
// inside a call from one that waits for the event loop.
struct PaintCounter : QObject
{
    // Set back to 0 by the test before each step, so a count belongs to one step only.
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Paint ? 1 : 0;
        // Returning false lets the event go on to the widget, so counting does not change how it
        // is painted.
        return false;
    }
};

} // namespace

// Functions ending in _data fill the rows for the test of the same name. Qt Test calls init() and
// cleanup() around every row, not just around every function.
class tst_MeasurementPanel : public WindowRig
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void goldenUnitFillsChartAndTable();
    void goldenUnitOnEitherInterface_data();
    void goldenUnitOnEitherInterface();
    void screeningMarksUndecided();
    void overCountIsRedError_data();
    void overCountIsRedError();
    void stopEndsBothDevices();
    void windowClosedMidSweep();
    void closingMidSweep_data();
    void closingMidSweep();
    void closingWithASilentReference();
    void closingWhileTheReferenceIsProbed();
    void terminationRequest_data();
    void terminationRequest();
    void deviceMustBeOpen();
    void referenceIsTheDeviceUnderAnotherName_data();
    void referenceIsTheDeviceUnderAnotherName();
    void notWhileTheWindowTests();
    void captionsInChinese();
    void settingsKept_data();
    void settingsKept();
    void limitTakesOnlyAPercentage_data();
    void limitTakesOnlyAPercentage();
    void chartReadableInASmallWindow_data();
    void chartReadableInASmallWindow();
    void tooltipPerBar();
    void summaryText_data();
    void summaryText();
    void tableSorts();
    void progressShown_data();
    void progressShown();
    void progressBarPaintedWithTheRest();
    void exportsCarryTheirHeader();

private:
    // Opens the virtual device under test and sets the panel's channels and dwell.
    bool prepare(const QString &qsChannels, int dwellMs);
    // Clicks Start and waits for the runner's finished signal. False means that the signal did not
    // come within 30 seconds, which is also what a refused start gives.
    bool runToEnd();
    // The chart's bar set at that position. The tests rely on this order: 0 pass, 1 fail, 3 more
    // received than sent, 4 undecided. Gives nullptr when there is no such set, so callers check
    // before use.
    QBarSet *barSet(int index) const;

    // Created before the window and released after it, so the folder exists for as long as a
    // window may use it.
    std::unique_ptr<WorkDir> m_dir;
};

// A QVERIFY that fails here returns at once, and Qt Test then leaves out the test function instead
// of running it without a window.
void tst_MeasurementPanel::init()
{
    m_dir = std::make_unique<WorkDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(startWindow(true));
}

// The window goes first, because it may still use the work folder while it is taken down. A test
// may already have reset the window; a second reset does nothing.
void tst_MeasurementPanel::cleanup()
{
    m_window.reset();
    m_dir.reset();
}

bool tst_MeasurementPanel::prepare(const QString &qsChannels, int dwellMs)
{
    // The link must be open before a sweep can start. The result is passed on so that callers can
    // wrap prepare() in QVERIFY: a QVERIFY in here would only leave this helper, not the test.
    if (!openLink(m_window->virtualDevicePath()))
        return false;
    child<QLineEdit>("perChannelsEdit")->setText(qsChannels);
    child<QSpinBox>("perDwellSpin")->setValue(dwellMs);
    return true;
}

bool tst_MeasurementPanel::runToEnd()
{
    // The spy is connected before the click, so a finished signal sent early is at least recorded
    // and not lost between the click and the wait.
    QSignalSpy done(measurementPanel()->runner(), &zt_per_runner::finished);
    QTest::mouseClick(child<QPushButton>("perStartButton"), Qt::LeftButton);
    return done.wait(30000);
}

QBarSet *tst_MeasurementPanel::barSet(int index) const
{
    const QList<QAbstractSeries *> series = child<QChartView>("perChart")->chart()->series();
    for (QAbstractSeries *one : series) {
        // The chart also holds a line series for the limit, so the bar series is found by its type
        // and not by its position. value() gives nullptr for an index out of range, where at()
        // would assert.
        if (auto *bars = qobject_cast<QStackedBarSeries *>(one))
            return bars->barSets().value(index);
    }
    return nullptr;
}

void tst_MeasurementPanel::goldenUnitFillsChartAndTable()
{
    QVector<double> loss(zt_sim_air::ChannelCount, 0.0);
    // The loss vector is indexed by channel number and holds a share from 0 to 1. With 1.0 channel
    // 2 receives nothing, which gives a PER of 100 % and a certain Fail, while channel 1 loses
    // nothing and passes.
    loss[2] = 1.0;
    m_window->virtualPair()->setLoss(loss);
    // The virtual reference is offered, and chosen, as the reference port.
    auto *reference = child<QComboBox>("perReferenceCombo");
    QVERIFY2(reference->currentText().startsWith(m_window->virtualReferencePath()),
             qPrintable(reference->currentText()));
    QVERIFY(prepare(QStringLiteral("1,2"), 200));
    // The first bar is drawn while the second channel is still being measured.
    bool firstBarWhileRunning = false;
    // The check has to happen inside the signal: once runToEnd() returns, both rows are there and
    // the runner has stopped. The lambda only sets a flag, because a failing QVERIFY would return
    // from the lambda and not from the test.
    connect(measurementPanel()->runner(), &zt_per_runner::rowReady, this,
            [this, &firstBarWhileRunning](const zt_per::ChannelRow &row) {
                if (row.channel == 1)
                    firstBarWhileRunning = measurementPanel()->runner()->isRunning()
                                           && child<QTableWidget>("perTable")->rowCount() == 1;
            });
    QVERIFY(runToEnd());
    QVERIFY(firstBarWhileRunning);

    const QList<zt_per::ChannelRow> rows = measurementPanel()->rows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).verdict, zt_per::Verdict::Pass);
    QCOMPARE(rows.at(1).verdict, zt_per::Verdict::Fail);

    // The table shows those rows.
    auto *table = child<QTableWidget>("perTable");
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("1"));
    // The frequency follows from the channel as 2402 + 2 * channel MHz, so channel 1 is at 2404.
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("2404"));
    QCOMPARE(table->item(0, 3)->text(), QString::number(rows.at(0).received));
    QCOMPARE(table->item(0, 4)->text(), zt_per::perText(rows.at(0)));
    QCOMPARE(table->item(0, 5)->text(), QStringLiteral("Pass"));
    QCOMPARE(table->item(1, 5)->text(), QStringLiteral("Fail"));

    // The chart: a bar per channel in the set of its verdict, the limit as a line.
    QBarSet *pass = barSet(0);
    QBarSet *fail = barSet(1);
    QVERIFY(pass && fail);
    // Every set has one value per channel, 0 where the verdict is another one. As the sets are
    // stacked, the zeros add no height and each channel shows a single bar in the colour of its
    // verdict.
    QCOMPARE(pass->count(), 2);
    QCOMPARE(pass->at(0), rows.at(0).perPercent);
    QCOMPARE(fail->at(0), 0.0);
    QCOMPARE(fail->at(1), 100.0);
    QCOMPARE(pass->at(1), 0.0);
    QLineSeries *limit = nullptr;
    for (QAbstractSeries *one : child<QChartView>("perChart")->chart()->series()) {
        if (auto *line = qobject_cast<QLineSeries *>(one))
            limit = line;
    }
    QVERIFY(limit);
    // Two points at the same height make the limit a horizontal line.
    QCOMPARE(limit->count(), 2);
    QCOMPARE(limit->at(0).y(), zt_per::DefaultLimitPercent);
    QCOMPARE(limit->at(1).y(), zt_per::DefaultLimitPercent);

    // The log keeps both devices' exchanges and the results.
    QVERIFY(waitForLine(QStringLiteral("Reference: Sent successfully!")));
    QVERIFY(indexOf(QStringLiteral("PER sweep finished: 1 of 2 channels passed")) >= 0);
    QVERIFY(child<QPushButton>("sendButton")->isEnabled());
    // The transmitter must have been taken out of its test as well. A sweep that ended only the
    // receiver would leave the reference sending.
    QVERIFY(!m_window->virtualPair()->testRunning(zt_virtual_pair::Reference));

    QTemporaryDir out;
    const QString csvName = out.filePath(QStringLiteral("per.csv"));
    const QString pngName = out.filePath(QStringLiteral("per.png"));
    QString error;
    QVERIFY2(measurementPanel()->exportCsv(csvName, &error), qPrintable(error));
    QVERIFY2(measurementPanel()->exportPng(pngName, &error), qPrintable(error));
    QFile csv(csvName);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(csv.readAll());
    QVERIFY(text.startsWith(QLatin1String("# PER sweep\n")));
    // The file is a block of comment lines followed by the plain table. The table is taken from
    // the first "channel," on; the header's "channels" does not match that text, so the cut falls
    // on the column titles.
    QCOMPARE(text.mid(text.indexOf(QLatin1String("channel,"))), zt_per::csv(rows));
    const QImage image(pngName);
    QVERIFY(!image.isNull());
    QVERIFY(image.width() >= 1600 && image.height() > 100);
    // The folder "missing" does not exist, so the file cannot be created and the export has to
    // return false.
    QVERIFY(!measurementPanel()->exportCsv(out.filePath("missing/per.csv"), &error));
}

void tst_MeasurementPanel::goldenUnitOnEitherInterface_data()
{
    QTest::addColumn<zt_serial_line::Interface>("dut");
    QTest::addColumn<zt_serial_line::Interface>("reference");
    QTest::addColumn<QString>("line"); // a line of the 2-wire side in the log

    // The two rows are mirror images, so each interface is used once as receiver and once as
    // transmitter. Lines from the reference carry the prefix "Reference: ", which shows on which
    // side the 2-wire command went out.
    QTest::newRow("2-wire device, HCI reference")
        << zt_serial_line::Interface::TwoWire << zt_serial_line::Interface::Hci
        << "2-wire command: LE_Receiver_Test channel 3";
    QTest::newRow("HCI device, 2-wire reference")
        << zt_serial_line::Interface::Hci << zt_serial_line::Interface::TwoWire
        << "Reference: 2-wire command: LE_Transmitter_Test channel 3";
}

// The device under test speaks the window's interface, the reference the panel's choice.
void tst_MeasurementPanel::goldenUnitOnEitherInterface()
{
    QFETCH(zt_serial_line::Interface, dut);
    QFETCH(zt_serial_line::Interface, reference);
    QFETCH(QString, line);

    zt_virtual_pair *pair = m_window->virtualPair();
    // The simulated devices are switched to the same interfaces that are chosen in the window
    // below. Each end then speaks what its counterpart expects; with a mismatch the commands would
    // not be understood.
    pair->controller(zt_virtual_pair::DeviceUnderTest)->setTestInterface(dut);
    pair->controller(zt_virtual_pair::Reference)->setTestInterface(reference);
    QVector<double> loss(zt_sim_air::ChannelCount, 0.0);
    loss[4] = 1.0;
    pair->setLoss(loss);
    auto *window = child<QComboBox>("interfaceCombo");
    // Looked up by its text, so the test does not depend on the order of the entries in the
    // window's combo box.
    window->setCurrentIndex(window->findText(zt_serial_line::interfaceText(dut)));
    auto *combo = child<QComboBox>("perReferenceInterfaceCombo");
    QVERIFY(combo->isEnabled());
    // Here the position is fixed, 1 for 2-wire and 0 for HCI. The comparison on the next line
    // guards that assumption.
    combo->setCurrentIndex(reference == zt_serial_line::Interface::TwoWire ? 1 : 0);
    QCOMPARE(combo->currentText(), zt_serial_line::interfaceText(reference));
    QVERIFY(prepare(QStringLiteral("3,4"), 200));
    QVERIFY(runToEnd());

    const QList<zt_per::ChannelRow> rows = measurementPanel()->rows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).verdict, zt_per::Verdict::Pass);
    // A pass alone could also come from a count that was never read, so the test asks for packets
    // that really arrived over the chosen interfaces.
    QVERIFY(rows.at(0).received > 0);
    QCOMPARE(rows.at(1).verdict, zt_per::Verdict::Fail);
    auto *log = child<zt_log_view>("logList");
    // The log view may still hold lines it has not shown yet. They are flushed so that the search
    // below sees the whole run.
    log->flushPending();
    bool said = false;
    for (int row = 0; row < log->count() && !said; ++row)
        said = log->text(row).startsWith(line);
    QVERIFY2(said, qPrintable(line));
    QVERIFY(indexOf(QStringLiteral("PER sweep finished: 1 of 2 channels passed")) >= 0);
    QVERIFY(!pair->testRunning(zt_virtual_pair::Reference));
    QVERIFY(!pair->testRunning(zt_virtual_pair::DeviceUnderTest));
}

// Screening from the panel: the clean channel is decided early, the one at the limit runs to
// the maximum dwell and is drawn in the undecided set.
void tst_MeasurementPanel::screeningMarksUndecided()
{
    QVector<double> loss(zt_sim_air::ChannelCount, 0.0);
    // The loss equals the limit of 30.80 %, so the measured PER keeps hovering around it and
    // neither a pass nor a fail can be settled. Channel 1 loses nothing and is far enough from the
    // limit to be decided.
    loss[2] = 0.308;
    m_window->virtualPair()->setLoss(loss);
    QVERIFY(prepare(QStringLiteral("1,2"), 2000));
    auto *box = child<QGroupBox>("perScreeningBox");
    box->setChecked(true);
    child<QSpinBox>("perScreeningMaxDwellSpin")->setValue(60);
    QVERIFY(runToEnd());

    const QList<zt_per::ChannelRow> rows = measurementPanel()->rows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).decision, zt_per::Decision::Pass);
    QCOMPARE(rows.at(1).decision, zt_per::Decision::Undecided);
    // An undecided channel has a set of its own, so its bar can be told from a settled pass or
    // fail.
    QBarSet *undecided = barSet(4);
    QVERIFY(undecided);
    QCOMPARE(undecided->at(0), 0.0);
    QCOMPARE(undecided->at(1), rows.at(1).perPercent);
    // Bar values are not negative, so a sum of 0 shows that channel 2 is in neither the pass nor
    // the fail set. Against 0.0 the fuzzy comparison of doubles is in effect an exact one.
    QCOMPARE(barSet(0)->at(1) + barSet(1)->at(1), 0.0);
    auto *table = child<QTableWidget>("perTable");
    QCOMPARE(table->item(1, 5)->toolTip(), zt_per::decisionText(rows.at(1)));
    QVERIFY(table->item(1, 5)->foreground().color() != table->item(0, 5)->foreground().color());
    const zt_per::ChannelRow &last = rows.at(1);
    // The last three texts go into a single arg() call. Qt then fills their markers in one pass,
    // so a percent sign inside one text cannot be taken for a marker by the next. The frequency is
    // 2402 + 2 * 2 = 2406 MHz.
    QVERIFY(indexOf(QStringLiteral("PER channel 2 (2406 MHz): expected %1, received %2, PER %3, "
                                   "%4, %5")
                        .arg(zt_per::expectedText(last))
                        .arg(last.received)
                        .arg(zt_per::perText(last), zt_per::verdictName(last.verdict),
                             zt_per::decisionText(last)))
            >= 0);
}

void tst_MeasurementPanel::overCountIsRedError_data()
{
    QTest::addColumn<int>("mode"); // the mode combo's index
    QTest::addColumn<int>("count");

    // Mode 0 compares the count with the number typed as expected, mode 1 with what the reference
    // could have sent during the dwell. The counts lie far above both.
    QTest::newRow("tester, 60000 against 1500") << 0 << 60000;
    QTest::newRow("golden unit, 60000 after 100 ms") << 1 << 60000;
    QTest::newRow("tester, counter at its top") << 0 << 65535;
}

// A device counting more than could have been sent: an error channel, drawn red at full
// height in a set of its own, its reason on the table's verdict.
void tst_MeasurementPanel::overCountIsRedError()
{
    QFETCH(int, mode);
    QFETCH(int, count);

    // The device reports this count whatever the air delivers, so the result does not depend on
    // timing or loss.
    m_window->virtualPair()->controller(zt_virtual_pair::DeviceUnderTest)->setFixedCount(count);
    child<QComboBox>("perModeCombo")->setCurrentIndex(mode);
    // Used by the tester rows, where no reference tells how many packets were sent.
    child<QSpinBox>("perExpectedSpin")->setValue(1500);
    QVERIFY(prepare(QStringLiteral("4"), 100));
    // The pointer is taken before the sweep and used again after it. This holds only as long as
    // the chart refills its bar sets for a new sweep instead of replacing them.
    QBarSet *excess = barSet(3);
    QVERIFY(excess);
    // Finds the legend entry through the bar set it belongs to, as its position or caption may
    // change. The entry is to appear only once a channel has such an error, so the test calls this
    // before and after the sweep.
    const auto excessMarkerVisible = [this, excess] {
        for (QLegendMarker *marker : child<QChartView>("perChart")->chart()->legend()->markers()) {
            auto *bar = qobject_cast<QBarLegendMarker *>(marker);
            if (bar && bar->barset() == excess)
                return bar->isVisible();
        }
        return false;
    };
    QVERIFY(!excessMarkerVisible());
    QVERIFY(runToEnd());

    const QList<zt_per::ChannelRow> rows = measurementPanel()->rows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).verdict, zt_per::Verdict::Error);
    QVERIFY(rows.at(0).excess);
    auto *table = child<QTableWidget>("perTable");
    QCOMPARE(table->item(0, 3)->text(), QString::number(count));
    QCOMPARE(table->item(0, 4)->text(), QStringLiteral("more received than sent"));
    QTableWidgetItem *verdict = table->item(0, 5);
    QCOMPARE(verdict->text(), QStringLiteral("Error"));
    QCOMPARE(verdict->toolTip(), rows.at(0).error);
    const QColor colour = verdict->foreground().color();
    // Asks for a clearly red tone and not for one exact value: red must be more than twice green
    // and more than twice blue. The next comparison then ties the chart's colour to the table's.
    QVERIFY2(colour.red() > 2 * colour.green() && colour.red() > 2 * colour.blue(),
             qPrintable(colour.name()));
    QCOMPARE(excess->color(), colour);
    QCOMPARE(excess->at(0), 100.0);
    // Sets 0 to 2 must stay at 0 for this channel. As the bars are stacked, any value there would
    // push the error bar above 100.
    for (int set = 0; set < 3; ++set)
        QCOMPARE(barSet(set)->at(0), 0.0);
    QVERIFY(excessMarkerVisible());
    QVERIFY(waitForLine(rows.at(0).error));
    QVERIFY(indexOf(QStringLiteral("PER sweep finished: 0 of 1 channels passed")) >= 0);
}

void tst_MeasurementPanel::stopEndsBothDevices()
{
    // With a dwell of 60 seconds the first channel cannot end by itself during the test, so
    // whatever ends the sweep is the Stop button.
    QVERIFY(prepare(QStringLiteral("5,6"), 60000));
    zt_measurement_panel *panel = measurementPanel();
    QSignalSpy done(panel->runner(), &zt_per_runner::finished);
    QTest::mouseClick(child<QPushButton>("perStartButton"), Qt::LeftButton);
    zt_virtual_pair *pair = m_window->virtualPair();
    // The devices enter their tests one after the other. Waiting for both makes sure that the stop
    // has two running tests to end.
    QTRY_VERIFY(pair->testRunning(zt_virtual_pair::Reference)
                && pair->testRunning(zt_virtual_pair::DeviceUnderTest));
    QVERIFY(!child<QPushButton>("sendButton")->isEnabled());
    auto *stop = child<QPushButton>("perStopButton");
    QVERIFY(stop->isEnabled());
    QTest::mouseClick(stop, Qt::LeftButton);
    QVERIFY(done.wait(10000));
    QVERIFY(!pair->testRunning(zt_virtual_pair::Reference));
    QVERIFY(!pair->testRunning(zt_virtual_pair::DeviceUnderTest));
    // The channel that was cut short gives no row, as its count covers only part of the dwell.
    // This agrees with "0 of 2" in the log line below.
    QCOMPARE(child<QTableWidget>("perTable")->rowCount(), 0);
    QVERIFY(indexOf(QStringLiteral("PER sweep stopped after 0 of 2 channels; 0 passed")) >= 0);
    QVERIFY(child<QPushButton>("sendButton")->isEnabled());
    QVERIFY(child<QPushButton>("perStartButton")->isEnabled());
    QVERIFY(!stop->isEnabled());
}

// The workers, the virtual pair and the sweep all go with the window, in whatever order.
void tst_MeasurementPanel::windowClosedMidSweep()
{
    QVERIFY(prepare(QStringLiteral("7"), 60000));
    QTest::mouseClick(child<QPushButton>("perStartButton"), Qt::LeftButton);
    // The pair belongs to the window, so this pointer must not be used after m_window.reset()
    // below.
    zt_virtual_pair *pair = m_window->virtualPair();
    QTRY_VERIFY(pair->testRunning(zt_virtual_pair::Reference)
                && pair->testRunning(zt_virtual_pair::DeviceUnderTest));
    // The close asks first, and goes on stopping while the window is taken down.
    BoxCloser boxes;
    m_window->close();
    QCOMPARE(boxes.texts().size(), 1);
    // Destroys the window while its agreed close may still be waiting for the devices. Nothing is
    // compared afterwards; the test passes if the teardown does not crash or hang.
    m_window.reset();
    // Deliver what was still queued when the window went. An event or queued call that reaches for
    // a deleted object would show up here and not in some later test.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void tst_MeasurementPanel::closingMidSweep_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("stop and close") << int(QMessageBox::Ok);
    QTest::newRow("cancel") << int(QMessageBox::Cancel);
}

// A close during a golden-unit sweep asks; agreed to, it ends both devices' tests first.
void tst_MeasurementPanel::closingMidSweep()
{
    QFETCH(int, answer);
    QVERIFY(prepare(QStringLiteral("5,6"), 60000));
    zt_virtual_pair *pair = m_window->virtualPair();
    // The spies are set before the sweep, so the last entry of each is the last frame its device
    // received, whatever came before it.
    QSignalSpy referenceFrames(pair->controller(zt_virtual_pair::Reference),
                               &zt_virtual_controller::frameReceived);
    QSignalSpy dutFrames(pair->controller(zt_virtual_pair::DeviceUnderTest),
                         &zt_virtual_controller::frameReceived);
    zt_measurement_panel *panel = measurementPanel();
    QTest::mouseClick(child<QPushButton>("perStartButton"), Qt::LeftButton);
    QTRY_VERIFY(pair->testRunning(zt_virtual_pair::Reference)
                && pair->testRunning(zt_virtual_pair::DeviceUnderTest));

    BoxCloser boxes;
    boxes.setAnswer(answer);
    // close() returns false for both answers. Cancel refuses the close; Ok only begins it, and the
    // window hides later, when the devices have ended their tests.
    QVERIFY(!m_window->close());
    QCOMPARE(boxes.texts(),
             QStringList{"A PER sweep or a test plan is running. Stop it, end the test on every "
                         "device and close the window?"});
    // The HCI command LE Test End: packet type 01, opcode 0x201F with its low byte first, and a
    // parameter length of 0. Both devices use HCI in this test, so the same bytes are expected
    // from both.
    const QByteArray testEnd = QByteArray::fromHex("011F2000");
    if (answer == QMessageBox::Cancel) {
        QVERIFY(m_window->isVisible());
        QVERIFY(panel->isRunning());
        QVERIFY(pair->testRunning(zt_virtual_pair::Reference));
        QVERIFY(pair->testRunning(zt_virtual_pair::DeviceUnderTest));
        // Still the operator's to stop.
        QSignalSpy done(panel->runner(), &zt_per_runner::finished);
        QTest::mouseClick(child<QPushButton>("perStopButton"), Qt::LeftButton);
        QVERIFY(done.wait(10000));
        QVERIFY(m_window->isVisible());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), 20000);
    QVERIFY(!panel->isRunning());
    QVERIFY(!pair->testRunning(zt_virtual_pair::Reference));
    QVERIFY(!pair->testRunning(zt_virtual_pair::DeviceUnderTest));
    // Frames are counted where the controllers receive them, so the test waits for entries before
    // calling last(), which must not be called on an empty spy.
    QTRY_VERIFY(!referenceFrames.isEmpty() && !dutFrames.isEmpty());
    QCOMPARE(referenceFrames.last().at(0).toByteArray(), testEnd);
    QCOMPARE(dutFrames.last().at(0).toByteArray(), testEnd);
    QVERIFY(indexOf(QStringLiteral("Closing: the run is stopped and every device's test ended "
                                   "first"))
            >= 0);
    QVERIFY(indexOf(QStringLiteral("PER sweep stopped after 0 of 2 channels; 0 passed")) >= 0);
}

// A reference that stopped answering holds the close only for the bounded wait; the device
// under test still gets its test end, and the log names the one that may still transmit.
void tst_MeasurementPanel::closingWithASilentReference()
{
    QVERIFY(prepare(QStringLiteral("5"), 60000));
    // Shortens the wait for devices that do not answer, so the test need not sit through the
    // normal one.
    m_window->setCloseWaitMs(300);
    zt_virtual_pair *pair = m_window->virtualPair();
    QSignalSpy dutFrames(pair->controller(zt_virtual_pair::DeviceUnderTest),
                         &zt_virtual_controller::frameReceived);
    QTest::mouseClick(child<QPushButton>("perStartButton"), Qt::LeftButton);
    QTRY_VERIFY(pair->testRunning(zt_virtual_pair::Reference)
                && pair->testRunning(zt_virtual_pair::DeviceUnderTest));
    // Set only after both tests run. A reference that was silent from the beginning would fail at
    // the start, and there would be no sweep to close.
    pair->controller(zt_virtual_pair::Reference)->setFault(zt_virtual_controller::Fault::Silent);

    // No answer is set here, and the window closes all the same: the box closer agrees unless told
    // otherwise.
    BoxCloser boxes;
    m_window->close();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), 20000);
    QVERIFY(waitForLine(QStringLiteral("ERROR: Device[%1] did not answer in time; it may still be "
                                       "in a test mode")
                            .arg(m_window->virtualReferencePath())));
    // The device under test answered its test end, so it is not named.
    QCOMPARE(indexOf(QStringLiteral("ERROR: Device[%1] did not answer in time; it may still be in "
                                    "a test mode")
                         .arg(m_window->virtualDevicePath())),
             -1);
    QVERIFY(indexOf(QStringLiteral("ERROR: DUT may still be in a test: The test was stopped")) < 0);
    // The silent reference is left out of this check on purpose. Whether it stopped cannot be
    // known from its answers, which is what the log line warns about.
    QTRY_VERIFY(!pair->testRunning(zt_virtual_pair::DeviceUnderTest));
    QCOMPARE(dutFrames.last().at(0).toByteArray(), QByteArray::fromHex("011F2000"));
}

// Stopped before its sweep began (the reference is still being probed), the start ends there:
// no device is put into a test after the window agreed to close.
void tst_MeasurementPanel::closingWhileTheReferenceIsProbed()
{
    QVERIFY(prepare(QStringLiteral("5"), 60000));
    zt_virtual_pair *pair = m_window->virtualPair();
    // Its probe answers come too late: the probe takes its whole wait.
    pair->controller(zt_virtual_pair::Reference)
        ->setFault(zt_virtual_controller::Fault::Late, 2000);
    zt_measurement_panel *panel = measurementPanel();
    QSignalSpy channels(panel->runner(), &zt_per_runner::channelStarted);
    QTest::mouseClick(child<QPushButton>("perStartButton"), Qt::LeftButton);
    // The panel counts as running from the click on, the runner only once the sweep itself begins.
    // These two lines prove that the close below falls into the gap between them.
    QVERIFY(panel->isRunning());
    QVERIFY(!panel->runner()->isRunning());

    BoxCloser boxes;
    m_window->close();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), 20000);
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY(indexOf(QStringLiteral("PER sweep stopped before it started")) >= 0);
    QVERIFY(!panel->isRunning());
    // No channel may have been started, not even briefly. The devices being idle at the end would
    // not show that, so the signal is counted.
    QCOMPARE(channels.count(), 0);
    QVERIFY(!pair->testRunning(zt_virtual_pair::Reference));
    QVERIFY(!pair->testRunning(zt_virtual_pair::DeviceUnderTest));
}

void tst_MeasurementPanel::terminationRequest_data()
{
    QTest::addColumn<bool>("running");
    QTest::newRow("idle window") << false;
    QTest::newRow("mid sweep") << true;
}

// A SIGTERM (a session's end, a kill) closes the window as an agreed close does, with nobody to
// ask: the sweep's devices are ended first.
void tst_MeasurementPanel::terminationRequest()
{
    QFETCH(bool, running);
    // Installs the signal handling for this window. It must be in place before the signal is
    // raised, since the default action of SIGTERM would end the test program.
    QVERIFY(m_window->closeOnInterrupt());
    zt_virtual_pair *pair = m_window->virtualPair();
    if (running) {
        QVERIFY(prepare(QStringLiteral("5"), 60000));
        QTest::mouseClick(child<QPushButton>("perStartButton"), Qt::LeftButton);
        QTRY_VERIFY(pair->testRunning(zt_virtual_pair::Reference)
                    && pair->testRunning(zt_virtual_pair::DeviceUnderTest));
    }
    // Here the box closer only keeps watch. Its list must stay empty, and if a question did come
    // up, it would be answered instead of blocking the test.
    BoxCloser boxes;
    // raise() returns after the handler has run, and 0 means that the signal was sent. The close
    // itself needs the event loop, so the window is waited for on the next line.
    QCOMPARE(std::raise(SIGTERM), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), 20000);
    // Puts the default actions back, so that an interrupt during a later test ends the program as
    // usual and does not reach a handler meant for this window.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    QCOMPARE(boxes.texts(), QStringList());
    // The window is hidden but not destroyed by the close, so its panel and its virtual pair can
    // still be asked. They go in cleanup().
    QVERIFY(!measurementPanel()->isRunning());
    QVERIFY(!pair->testRunning(zt_virtual_pair::Reference));
    QVERIFY(!pair->testRunning(zt_virtual_pair::DeviceUnderTest));
}

void tst_MeasurementPanel::deviceMustBeOpen()
{
    // prepare() is left out on purpose: with no link open, the click must be answered by an error
    // and not start anything.
    QTest::mouseClick(child<QPushButton>("perStartButton"), Qt::LeftButton);
    QVERIFY(waitForLine(QStringLiteral("ERROR: Open the device under test first")));
    QVERIFY(!measurementPanel()->isRunning());
}

// The device under test is no reference under any of its names: {dut} its path, {bare} the
// path without /dev/, {dir}/link a link to it in a folder.
void tst_MeasurementPanel::referenceIsTheDeviceUnderAnotherName_data()
{
    QTest::addColumn<QString>("reference");

    // The rows hold markers because the path of the virtual device is known only at run time. The
    // test fills them in.
    QTest::newRow("its own name") << "{dut}";
    QTest::newRow("dot-dot spelling") << "/dev/../dev/{bare}";
    QTest::newRow("link in a folder") << "{dir}/link";
    QTest::newRow("name without /dev") << "{bare}";
}

void tst_MeasurementPanel::referenceIsTheDeviceUnderAnotherName()
{
    QFETCH(QString, reference);

    const QString dut = m_window->virtualDevicePath();
    // The cut below depends on this: mid(5) drops the five characters of "/dev/". A device at
    // /dev/pts/3 has the bare name pts/3, and the dot-dot row becomes /dev/../dev/pts/3.
    QVERIFY(dut.startsWith("/dev/"));
    QVERIFY(QFile::link(dut, m_dir->filePath("link")));
    reference.replace("{dut}", dut).replace("{bare}", dut.mid(5)).replace("{dir}", m_dir->path());
    QVERIFY(prepare(QStringLiteral("3"), 100));
    // Only the golden-unit mode uses a reference port, so the mode must be chosen for the
    // comparison of ports to take place.
    child<QComboBox>("perModeCombo")->setCurrentIndex(1);
    child<QComboBox>("perReferenceCombo")->setCurrentText(reference);
    zt_virtual_controller *device
        = m_window->virtualPair()->controller(zt_virtual_pair::DeviceUnderTest);
    // Counted after the link was opened, so commands sent on opening do not matter. An equal count
    // after the refusal shows that the ports were compared before the device was sent anything.
    const int commandsBefore = device->commandCount();

    QTest::mouseClick(child<QPushButton>("perStartButton"), Qt::LeftButton);
    // The message repeats the reference just as it was typed and not its resolved path, so the
    // operator recognises the entry.
    QVERIFY(waitForLine("ERROR: The reference port " + reference + " and the device port " + dut
                        + " are the same device"));
    QVERIFY(!measurementPanel()->isRunning());
    QCOMPARE(device->commandCount(), commandsBefore);
}

void tst_MeasurementPanel::notWhileTheWindowTests()
{
    QVERIFY(prepare(QStringLiteral("3"), 100));
    // Both clicks come before the test's result can be delivered.
    QTest::mouseClick(child<QPushButton>("sendButton"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>("perStartButton"), Qt::LeftButton);
    QVERIFY(waitForLine(QStringLiteral("ERROR: A test is running on the device under test, "
                                       "start the sweep when it ends")));
    QVERIFY(!measurementPanel()->isRunning());
    // The refused sweep must not disturb the window's own test, which still has to end and release
    // the Send button.
    QTRY_VERIFY(child<QPushButton>("sendButton")->isEnabled());
    // Once it ended, the sweep runs.
    QVERIFY(runToEnd());
    QCOMPARE(measurementPanel()->rows().size(), 1);
}

void tst_MeasurementPanel::captionsInChinese()
{
    // Calls the slot of the menu entry by name. The result is checked because invokeMethod()
    // returns false when no such method exists.
    QVERIFY(QMetaObject::invokeMethod(m_window.get(), "chineseActionTriggered"));
    // The captions change while events are processed, so the first one is waited for. The others
    // are then compared directly.
    QTRY_COMPARE(child<QPushButton>("perStartButton")->text(), QStringLiteral("开始"));
    QCOMPARE(child<QComboBox>("perModeCombo")->itemText(1), QStringLiteral("金机"));
    QCOMPARE(barSet(3)->label(), QStringLiteral("收到多于发送"));
    QCOMPARE(child<QGroupBox>("perScreeningBox")->title(), QStringLiteral("筛选"));
    QCOMPARE(child<QToolButton>("perSettingsToggle")->text(), QStringLiteral("设置"));
    zt_per_chart *chart = measurementPanel()->chart();
    chart->prepare({17, 23}, zt_per::DefaultLimitPercent);
    // Channel 17 received 0 of 100 packets and fails; channel 23 has no row. The summary therefore
    // reads 1 of 2, and the tooltip at index 1 belongs to channel 23, at 2402 + 2 * 23 = 2448 MHz.
    chart->setRows({zt_per::measuredRow(17, 100, 100, 100, 0, zt_per::DefaultLimitPercent)});
    QCOMPARE(chart->summary(), QStringLiteral("失败：2 个信道中 1 个 — 17"));
    QCOMPARE(chart->toolTipAt(1), QStringLiteral("信道 23 (2448 MHz)\n尚未测量"));
    // Switching back has to redo captions that are already on screen, just as the change to
    // Chinese did.
    QVERIFY(QMetaObject::invokeMethod(m_window.get(), "englishActionTriggered"));
    QTRY_COMPARE(child<QPushButton>("perStartButton")->text(), QStringLiteral("Start"));
}

void tst_MeasurementPanel::settingsKept_data()
{
    QTest::addColumn<bool>("hostile");

    QTest::newRow("values chosen last time") << false;
    QTest::newRow("unusable stored values give the defaults") << true;
}

void tst_MeasurementPanel::settingsKept()
{
    QFETCH(bool, hostile);

    if (hostile) {
        // The old window goes before the values are written, so that nothing it stores on the way
        // out can replace them.
        m_window.reset();
        // The number does not fit into a 32-bit int, whose top is 2147483647. A reader that cuts
        // it off or ignores the failed conversion would give a wrong setting instead of the
        // default.
        for (const char *key : {"MEASURE/mode", "MEASURE/phy", "MEASURE/dwell", "MEASURE/length",
                                "MEASURE/expected", "MEASURE/reference_interface"})
            writeSetting(QString::fromLatin1(key), QStringLiteral("99999999999"));
        // The text is well formed, but channels end at 39. The whole entry is given up for the
        // default "0-39" and not trimmed to its valid part.
        writeSetting(QStringLiteral("MEASURE/channels"), QStringLiteral("0-99"));
        writeSetting(QStringLiteral("MEASURE/limit"), QStringLiteral("-3"));
        writeSetting(QStringLiteral("MEASURE/screening_risk"), QStringLiteral("nan"));
        writeSetting(QStringLiteral("MEASURE/screening_band"), QStringLiteral("70"));
        writeSetting(QStringLiteral("MEASURE/screening_max_dwell"), QStringLiteral("-1"));
    } else {
        // Each value differs from the default expected in the other row, so a setting that was not
        // kept cannot pass unnoticed. A new setting needs a value here that is not its default.
        child<QComboBox>("perModeCombo")->setCurrentIndex(0);
        child<QComboBox>("perPhyCombo")->setCurrentIndex(3);
        child<QComboBox>("perReferenceInterfaceCombo")->setCurrentIndex(1);
        child<QLineEdit>("perChannelsEdit")->setText(QStringLiteral("0-38:2"));
        child<QSpinBox>("perDwellSpin")->setValue(2500);
        child<QSpinBox>("perLengthSpin")->setValue(255);
        child<QSpinBox>("perExpectedSpin")->setValue(4000);
        child<QDoubleSpinBox>("perLimitSpin")->setValue(10.5);
        child<QCheckBox>("perStopOnErrorCheck")->setChecked(true);
        child<QGroupBox>("perScreeningBox")->setChecked(true);
        child<QDoubleSpinBox>("perScreeningRiskSpin")->setValue(1.5);
        child<QDoubleSpinBox>("perScreeningBandSpin")->setValue(3);
        child<QSpinBox>("perScreeningMaxDwellSpin")->setValue(4000);
        // Ending the window before a new one starts makes the new one read the stored values, as
        // after a restart of the program.
        m_window.reset();
    }
    QVERIFY(startWindow(true));
    QCOMPARE(child<QComboBox>("perModeCombo")->currentIndex(), hostile ? 1 : 0);
    QCOMPARE(child<QComboBox>("perPhyCombo")->currentIndex(), hostile ? 0 : 3);
    QCOMPARE(child<QComboBox>("perReferenceInterfaceCombo")->currentIndex(), hostile ? 0 : 1);
    QCOMPARE(child<QLineEdit>("perChannelsEdit")->text(), hostile ? "0-39" : "0-38:2");
    QCOMPARE(child<QSpinBox>("perDwellSpin")->value(), hostile ? 1000 : 2500);
    QCOMPARE(child<QSpinBox>("perLengthSpin")->value(), hostile ? 37 : 255);
    QCOMPARE(child<QSpinBox>("perExpectedSpin")->value(), hostile ? 1500 : 4000);
    QCOMPARE(child<QDoubleSpinBox>("perLimitSpin")->value(),
             hostile ? zt_per::DefaultLimitPercent : 10.5);
    // The hostile row writes nothing for these two boxes, so they show their plain default,
    // unchecked.
    QCOMPARE(child<QCheckBox>("perStopOnErrorCheck")->isChecked(), !hostile);
    QCOMPARE(child<QGroupBox>("perScreeningBox")->isChecked(), !hostile);
    QCOMPARE(child<QDoubleSpinBox>("perScreeningRiskSpin")->value(), hostile ? 0.1 : 1.5);
    QCOMPARE(child<QDoubleSpinBox>("perScreeningBandSpin")->value(), hostile ? 5.0 : 3.0);
    QCOMPARE(child<QSpinBox>("perScreeningMaxDwellSpin")->value(), hostile ? 0 : 4000);
}

void tst_MeasurementPanel::limitTakesOnlyAPercentage_data()
{
    QTest::addColumn<QString>("text");
    // Covers a value that is no number, infinity, both sides of the range 0 to 100, and 1e999,
    // which is beyond the range of a double and overflows to infinity.
    for (const char *text : {"nan", "inf", "-1", "101", "1e999"})
        QTest::newRow(text) << QString::fromLatin1(text);
}

// What sondry-cli refuses in --limit never becomes the panel's limit either: not from the
// settings file, not typed into the field.
void tst_MeasurementPanel::limitTakesOnlyAPercentage()
{
    QFETCH(QString, text);
    // The setting is read when a window starts, so the text is written between two windows.
    m_window.reset();
    writeSetting(QStringLiteral("MEASURE/limit"), text);
    QVERIFY(startWindow(true));
    auto *limit = child<QDoubleSpinBox>("perLimitSpin");
    QCOMPARE(limit->value(), zt_per::DefaultLimitPercent);

    // Starts the typed part from a valid value that is not the default. Selecting everything first
    // makes the keys replace the text instead of adding to it.
    limit->setValue(12.5);
    limit->selectAll();
    QTest::keyClicks(limit, text);
    // Return makes the spin box take over what was typed.
    QTest::keyClick(limit, Qt::Key_Return);
    // Asks only for a finite value within the range, because the field may drop single keys. If
    // the last digit of "101" is refused, for example, 10 is left, which is a legal limit.
    QVERIFY2(std::isfinite(limit->value()) && limit->value() >= 0 && limit->value() <= 100,
             qPrintable(QString::number(limit->value())));
}

namespace {

// 40 channels, all passing with an interval of 0 .. 9.38 %, but those in failing at 66.67 %.
QList<zt_per::ChannelRow> sweepRows(const QList<int> &channels, const QList<int> &failing)
{
    QList<zt_per::ChannelRow> rows;
    for (const int channel : channels) {
        // With 1450 received the PER is 50 / 1500 = 3.33 %. Its interval starts at 0, as more
        // arrived than the 1400 possible at least, and ends at 1 - 1450 / 1600 = 9.38 %. With 500
        // received it runs from 1 - 500 / 1400 = 64.29 % to 1 - 500 / 1600 = 68.75 %.
        rows << zt_per::measuredRow(channel, 1500, 1400, 1600,
                                    failing.contains(channel) ? 500 : 1450,
                                    zt_per::DefaultLimitPercent);
    }
    return rows;
}

// Both ends are included: 0, 38, 2 gives 0, 2, .. 38, which is 20 channels. The step must be
// positive, or the loop would not reach its end; a first above last gives an empty list.
QList<int> channelList(int first, int last, int step = 1)
{
    QList<int> channels;
    for (int channel = first; channel <= last; channel += step)
        channels << channel;
    return channels;
}

// Collects the texts from the scene's items and not from the axis objects, because shortening
// happens only when the labels are laid out. Hidden and empty items are left out, as nobody sees
// them.
QStringList drawnTexts(QChart *chart)
{
    QStringList texts;
    for (QGraphicsItem *item : chart->scene()->items()) {
        auto *text = dynamic_cast<QGraphicsTextItem *>(item);
        if (text && text->isVisible() && !text->toPlainText().isEmpty())
            texts << text->toPlainText();
    }
    return texts;
}

} // namespace

void tst_MeasurementPanel::chartReadableInASmallWindow_data()
{
    QTest::addColumn<QList<int>>("channels");
    QTest::addColumn<bool>("settingsShown");
    QTest::addColumn<int>("panelWidth"); // 0: docked in the window, else floating this wide

    QTest::newRow("40 channels, settings shown") << channelList(0, 39) << true << 0;
    QTest::newRow("40 channels, settings folded") << channelList(0, 39) << false << 0;
    QTest::newRow("every second channel") << channelList(0, 38, 2) << true << 0;
    QTest::newRow("three channels") << QList<int>{3, 17, 39} << true << 0;
    QTest::newRow("40 channels, panel 1400 wide") << channelList(0, 39) << true << 1400;
}

// The window at its smallest from 1024x700: the axis names channels (a regular subset when not
// all fit), nothing drawn is shortened to "...", the bars can be seen and the intervals are
// drawn on them.
void tst_MeasurementPanel::chartReadableInASmallWindow()
{
    QFETCH(QList<int>, channels);
    QFETCH(bool, settingsShown);
    QFETCH(int, panelWidth);

    m_window->resize(1024, 700);
    // Sizes and positions are settled only when the window is shown, and the checks below depend
    // on them.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The settings scroll rather than hold the window taller than that.
    QCOMPARE(m_window->height(), 700);
    if (panelWidth > 0) {
        // The dock is floated so that the panel can be wider than the 1024 pixels of the window.
        // The 50 pixels of tolerance below leave room for frames and margins.
        auto *dock = m_window->findChild<QDockWidget *>(QStringLiteral("measurementDock"));
        dock->setFloating(true);
        dock->resize(panelWidth, 700);
        QTRY_VERIFY(measurementPanel()->width() >= panelWidth - 50);
    }
    child<QToolButton>("perSettingsToggle")->setChecked(settingsShown);
    zt_per_chart *chart = measurementPanel()->chart();
    // The failing channel is the one at index 1 of the list, not channel 1: in the three-channel
    // row it is 17. The pixel checks below use the same index 1 as their x value.
    const QList<zt_per::ChannelRow> rows = sweepRows(channels, {channels.at(1)});
    chart->prepare(channels, zt_per::DefaultLimitPercent);
    chart->setRows(rows);
    QCoreApplication::processEvents();

    const QStringList labels = chart->axisLabels();
    const int step = chart->labelStep();
    QVERIFY(step >= 1);
    if (channels.size() <= 10)
        QCOMPARE(step, 1);
    // Labels must follow the step from the first channel on. A step of 5 over channels 0 to 39
    // gives 0, 5, 10, .. 35.
    QStringList expected;
    for (int i = 0; i < channels.size(); i += step)
        expected << QString::number(channels.at(i));
    QCOMPARE(labels, expected);
    // At most every fifth bar goes unnamed at the smallest size; with room, none is.
    QVERIFY2(step <= (panelWidth > 0 ? 1 : 5), qPrintable(QString::number(step)));

    // What the scene draws: every label whole, none elided.
    const QStringList texts = drawnTexts(chart->chart());
    for (const QString &label : labels)
        QVERIFY2(texts.contains(label), qPrintable(label + " not in " + texts.join('|')));
    for (const QString &text : texts) {
        // Looks for the single ellipsis character as well as for three dots, as a text can be
        // shortened with either.
        QVERIFY2(!text.contains(QChar(0x2026)) && !text.contains(QLatin1String("...")),
                 qPrintable(text));
    }
    QVERIFY(texts.contains(QStringLiteral("Channel")));
    QVERIFY(texts.contains(QStringLiteral("PER (%)")));

    // The bars are wide enough to see.
    int bars = 0;
    for (QGraphicsItem *item : chart->chart()->scene()->items()) {
        auto *rect = dynamic_cast<QGraphicsRectItem *>(item);
        // The colour alone would also match the legend's swatch, so an item counts only if its
        // centre lies inside the plot area. The height test leaves out bars of 0, which the other
        // verdicts' channels have in this set.
        if (rect && rect->isVisible() && rect->brush().color() == zt_per_chart::passColour()
            && rect->rect().height() > 0
            && chart->chart()->plotArea().contains(
                chart->chart()->mapFromScene(rect->sceneBoundingRect().center()))) {
            ++bars;
            QVERIFY2(rect->rect().width() >= 4, qPrintable(QString::number(rect->rect().width())));
        }
    }
    // Every channel but the failing one must have a visible bar, 39 out of 40 for example.
    QCOMPARE(bars, channels.size() - 1);

    // The failing channel's interval (64.29 .. 68.75 %) is drawn over its bar.
    QChartView *view = chart->view();
    const QImage image = view->grab().toImage();
    // Turns a PER value at index 1 into a pixel: axis value to chart, to scene, to view, and then
    // times the device pixel ratio, because the grabbed image has physical pixels while the view
    // counts logical ones.
    const auto pixelAt = [&](double value) {
        const QPointF inChart
            = chart->chart()->mapToPosition(QPointF(1, value), chart->chart()->series().first());
        const QPoint inView = view->mapFromScene(chart->chart()->mapToScene(inChart));
        return image.pixelColor(inView * image.devicePixelRatio());
    };
    // The mark is a line a pixel or two wide: its centre may fall between two pixel columns.
    const auto darkestAround = [&](double value) {
        const QColor centre = pixelAt(value);
        const QPointF inChart
            = chart->chart()->mapToPosition(QPointF(1, value), chart->chart()->series().first());
        const QPoint inView = view->mapFromScene(chart->chart()->mapToScene(inChart));
        QColor darkest = centre;
        for (const int dx : {-1, 1}) {
            const QColor side
                = image.pixelColor((inView + QPoint(dx, 0)) * image.devicePixelRatio());
            if (side.lightness() < darkest.lightness())
                darkest = side;
        }
        return darkest;
    };
    // The middle of the interval, about 66.5 %, lies on the mark whatever the length of its end
    // strokes. Lightness runs from 0 to 255, so a value below 80 means a dark line and not the bar
    // behind it.
    const QColor interval = darkestAround((64.29 + 68.75) / 2);
    QVERIFY2(interval.lightness() < 80, qPrintable(interval.name()));
    // 45 % lies above the limit line at 30.80 % and below the interval's start at 64.29 %, so
    // nothing is drawn over the bar there and its pure colour can be compared.
    const QColor bar = pixelAt(45);
    QCOMPARE(bar.name(), zt_per_chart::failColour().name());
    // The limit is named on the chart.
    QCOMPARE(
        chart->summary(),
        QStringLiteral("FAIL: 1 of %1 channels — %2").arg(channels.size()).arg(channels.at(1)));
    QCOMPARE(child<QLabel>("perSummary")->text(), chart->summary());
}

// Hovering a channel's column shows its figures, also over a bar of 0 %.
void tst_MeasurementPanel::tooltipPerBar()
{
    m_window->resize(1024, 700);
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    zt_per_chart *chart = measurementPanel()->chart();
    const QList<int> channels = channelList(0, 39);
    QList<zt_per::ChannelRow> rows = sweepRows(channels, {17});
    // Channel 3 received all of 1500 with no spread in the expected count. That gives a bar
    // without height and a tooltip without any interval.
    rows[3] = zt_per::measuredRow(3, 1500, 1500, 1500, 1500, zt_per::DefaultLimitPercent);
    chart->prepare(channels, zt_per::DefaultLimitPercent);
    // Only channels 0 to 19 get a row, so channel 30 is on the axis but not measured.
    chart->setRows(rows.mid(0, 20));
    QCoreApplication::processEvents();

    QChartView *view = chart->view();
    // Points at 1 % above the channel's place on the axis, sends the event that a resting mouse
    // would cause, and returns the text shown. For channel 3 no bar lies under that point, so the
    // tooltip has to depend on the column and not on the bar.
    const auto hover = [&](int index) {
        const QPointF inChart
            = chart->chart()->mapToPosition(QPointF(index, 1), chart->chart()->series().first());
        const QPoint pos = view->mapFromScene(chart->chart()->mapToScene(inChart));
        QHelpEvent help(QEvent::ToolTip, pos, view->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(view->viewport(), &help);
        return QToolTip::text();
    };
    // The spread of 100 is half the distance from 1400 to 1600. Channel 17 is at 2402 + 2 * 17 =
    // 2436 MHz.
    QCOMPARE(hover(17), QStringLiteral("Channel 17 (2436 MHz)\nExpected: 1500 ±100 (1400 .. "
                                       "1600)\nReceived: 500\nPER: 66.67 % (64.29 .. 68.75)\n"
                                       "Verdict: Fail"));
    QCOMPARE(hover(3), QStringLiteral("Channel 3 (2408 MHz)\nExpected: 1500\nReceived: 1500\n"
                                      "PER: 0.00 %\nVerdict: Pass"));
    QCOMPARE(hover(30), QStringLiteral("Channel 30 (2462 MHz)\nNot measured yet"));
    // The tooltip is shared by the whole application, so it is taken away before the next test.
    QToolTip::hideText();
}

void tst_MeasurementPanel::summaryText_data()
{
    QTest::addColumn<int>("measured");
    QTest::addColumn<QList<int>>("failing");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("summary");

    const int finished = int(zt_per_chart::State::Finished);
    QTest::newRow("all passed") << 40 << QList<int>{} << finished << "PASS: 40 of 40";
    QTest::newRow("two failed") << 40 << QList<int>{17, 23} << finished
                                << "FAIL: 2 of 40 channels — 17, 23";
    // One failure decides the summary at once, even while channels are missing. Without a failure
    // a running or stopped sweep must not say PASS, as the next two rows show.
    QTest::newRow("failed while running")
        << 20 << QList<int>{5} << int(zt_per_chart::State::Running) << "FAIL: 1 of 40 channels — 5";
    QTest::newRow("running") << 3 << QList<int>{} << int(zt_per_chart::State::Running)
                             << "3 of 40 channels measured, all passed so far";
    QTest::newRow("stopped") << 5 << QList<int>{} << int(zt_per_chart::State::Stopped)
                             << "Stopped after 5 of 40 channels; 5 passed";
    // At most twelve channels are named, the rest is counted: of 20 failing channels, 0 to 11 are
    // listed and 8 are left.
    QTest::newRow("many failed")
        << 40 << channelList(0, 19) << finished
        << "FAIL: 20 of 40 channels — 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 8 more";
}

void tst_MeasurementPanel::summaryText()
{
    QFETCH(int, measured);
    QFETCH(QList<int>, failing);
    QFETCH(int, state);
    QFETCH(QString, summary);

    zt_per_chart *chart = measurementPanel()->chart();
    const QList<int> channels = channelList(0, 39);
    chart->prepare(channels, zt_per::DefaultLimitPercent);
    chart->setState(zt_per_chart::State(state));
    // Rows are made for all 40 channels and then cut to the measured ones. A failing channel
    // counts only if it is within that cut, so the data rows keep their failing channels below
    // measured.
    chart->setRows(sweepRows(channels, failing).mid(0, measured));
    QCOMPARE(chart->summary(), summary);
    QCOMPARE(child<QLabel>("perSummary")->text(), summary);
}

// Numbers sort as numbers, and the verdict column puts the failing channels first.
void tst_MeasurementPanel::tableSorts()
{
    QVector<double> loss(zt_sim_air::ChannelCount, 0.0);
    loss[9] = 1.0;
    m_window->virtualPair()->setLoss(loss);
    // The channels are given out of order, so the ascending order seen later comes from the
    // table's sorting and not from the input.
    QVERIFY(prepare(QStringLiteral("10,9,2"), 100));
    QVERIFY(runToEnd());
    auto *table = child<QTableWidget>("perTable");
    QCOMPARE(table->rowCount(), 3);
    const auto column = [table](int c) {
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r)
            out << table->item(r, c)->text();
        return out;
    };
    // Sorted as text, "10" would come before "2".
    QCOMPARE(column(0), (QStringList{"2", "9", "10"}));
    QHeaderView *header = table->horizontalHeader();
    // The click goes to the header's viewport, the widget that takes the mouse, five pixels in
    // from the left edge of the verdict column. It has to be worked out here, as the column widths
    // depend on the font.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(5) + 5, header->height() / 2));
    QCOMPARE(header->sortIndicatorSection(), 5);
    QCOMPARE(column(0).first(), QStringLiteral("9"));
    QCOMPARE(column(5).first(), QStringLiteral("Fail"));
    table->sortByColumn(1, Qt::DescendingOrder);
    // The frequencies belong to channels 10, 9 and 2. This order places the failing channel 9 in
    // the middle, and the translated verdicts below have to keep that place.
    QCOMPARE(column(1), (QStringList{"2422", "2420", "2406"}));
    // The verdict's words follow their rows into another language.
    QVERIFY(QMetaObject::invokeMethod(m_window.get(), "chineseActionTriggered"));
    QTRY_COMPARE(column(5), (QStringList{"通过", "失败", "通过"}));
    QVERIFY(QMetaObject::invokeMethod(m_window.get(), "englishActionTriggered"));
}

// While a sweep runs: the channel, how far, the time left; in the status bar when the panel is
// out of sight.
void tst_MeasurementPanel::progressShown_data()
{
    QTest::addColumn<bool>("panelHidden");
    QTest::newRow("panel shown") << false;
    QTest::newRow("panel closed") << true;
}

void tst_MeasurementPanel::progressShown()
{
    QFETCH(bool, panelHidden);
    QVERIFY(prepare(QStringLiteral("1,2"), 200));
    zt_measurement_panel *panel = measurementPanel();
    if (panelHidden) {
        // Closing the dock is what the operator would do. The panel is then hidden, but its sweep
        // can still be started and run.
        m_window->findChild<QDockWidget *>(QStringLiteral("measurementDock"))->close();
        QTRY_VERIFY(!panel->isVisible());
    }
    QStringList texts;
    QStringList statusTexts;
    int barValue = -1;
    int barMaximum = -1;
    bool barShown = false;
    // Looks at the display when the second channel starts, the one moment at which exactly one of
    // two channels is done. Values are collected here and compared after the sweep, since the
    // display is cleared when it ends.
    connect(panel->runner(), &zt_per_runner::channelStarted, this, [&](int channel) {
        if (channel != 2)
            return;
        texts << panel->progressText();
        statusTexts << m_window->statusBar()->currentMessage();
        auto *bar = child<QProgressBar>("perProgressBar");
        barValue = bar->value();
        barMaximum = bar->maximum();
        // isHidden() tells only whether the bar itself was hidden. isVisible() would be false for
        // any child of a closed dock, and the second row would fail for the wrong reason.
        barShown = !bar->isHidden();
    });
    QVERIFY(runToEnd());
    // Also guards the calls of first() below, which must not be made on an empty list.
    QCOMPARE(texts.size(), 1);
    // The seconds are left open, as the estimate depends on how fast the first channel went.
    const QRegularExpression pattern(QStringLiteral("^Channel 2 \\(2 of 2\\), about \\d+ s left$"));
    QVERIFY2(pattern.match(texts.first()).hasMatch(), qPrintable(texts.first()));
    QCOMPARE(child<QLabel>("perProgressLabel")->isHidden(), true);
    QVERIFY(barShown);
    QCOMPARE(barValue, 1);
    QCOMPARE(barMaximum, 2);
    // The status bar stands in only while the panel cannot be seen. With the panel shown it stays
    // empty, so the same text does not appear twice.
    QCOMPARE(statusTexts.first(), panelHidden ? texts.first() : QString());
    QCOMPARE(panel->progressText(), QString());
    QCOMPARE(m_window->statusBar()->currentMessage(), QString());
}

// A new value is painted with the window's other changes, not at once between two exchanges.
void tst_MeasurementPanel::progressBarPaintedWithTheRest()
{
    // A plain progress bar of its own, apart from the panel, so that no other change in the window
    // causes paints that would be counted.
    QProgressBar bar;
    bar.resize(200, 24);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    // The first paint, if still due, is taken before counting.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    PaintCounter paints;
    bar.installEventFilter(&paints);

    paints.count = 0;
    bar.setRange(0, 10);
    bar.setValue(2);
    // A check of the ground this test stands on: the plain setters paint inside the call. If Qt
    // stopped doing so, the count of 0 below would prove nothing about setProgress().
    QVERIFY2(paints.count > 0, "QProgressBar no longer paints a new value at once");

    paints.count = 0;
    zt_progress_bar::setProgress(&bar, 20, 7);
    QCOMPARE(bar.maximum(), 20);
    QCOMPARE(bar.value(), 7);
    // The values are already set but nothing was painted yet. The event loop has not run since the
    // call, so a count above 0 would mean a paint made inside it.
    QCOMPARE(paints.count, 0);
    QTRY_VERIFY(paints.count > 0);

    // Unchanged, it is not painted again.
    paints.count = 0;
    // Same range and value as before. The panel may report the same progress many times, and the
    // events are processed here to show that no paint was queued either.
    zt_progress_bar::setProgress(&bar, 20, 7);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(paints.count, 0);
}

// The exports say what was measured, on what and how; the picture is fit for a report.
void tst_MeasurementPanel::exportsCarryTheirHeader()
{
    QVector<double> loss(zt_sim_air::ChannelCount, 0.0);
    loss[2] = 1.0;
    m_window->virtualPair()->setLoss(loss);
    // The space and the slash are there for the file name: the suggested name has an underscore
    // for each, since a slash would be read as a folder. The header in the file keeps the name as
    // typed.
    child<QLineEdit>("perUnitEdit")->setText(QStringLiteral("SN 42/7"));
    QVERIFY(prepare(QStringLiteral("1,2"), 200));
    QVERIFY(runToEnd());
    zt_measurement_panel *panel = measurementPanel();
    const QList<zt_per::ChannelRow> rows = panel->rows();

    const QRegularExpression name(QStringLiteral("^per_SN_42_7_\\d{8}-\\d{6}\\.png$"));
    QVERIFY2(name.match(panel->defaultExportName(QStringLiteral("png"))).hasMatch(),
             qPrintable(panel->defaultExportName(QStringLiteral("png"))));

    QTemporaryDir out;
    const QString csvName = out.filePath(QStringLiteral("per.csv"));
    const QString pngName = out.filePath(QStringLiteral("per.png"));
    QString error;
    QVERIFY2(panel->exportCsv(csvName, &error), qPrintable(error));
    QVERIFY2(panel->exportPng(pngName, &error), qPrintable(error));
    QFile csv(csvName);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(csv.readAll());
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList header;
    // The header ends at the first line without "# ", which is the line of column titles. Two
    // characters are cut from each line, the sign and the space.
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1String("# ")))
            break;
        header << line.mid(2);
    }
    // Checked before the single lines, because at() must not go past the end of a shorter header.
    QCOMPARE(header.size(), 8);
    QCOMPARE(header.at(0), QStringLiteral("PER sweep"));
    QVERIFY2(QRegularExpression(QStringLiteral("^Date: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                 .match(header.at(1))
                 .hasMatch(),
             qPrintable(header.at(1)));
    QCOMPARE(header.at(2), QStringLiteral("Unit: SN 42/7"));
    QCOMPARE(header.at(3), QStringLiteral("Port: %1").arg(m_window->virtualDevicePath()));
    QVERIFY2(header.at(4).startsWith(QLatin1String("Device: ")) && header.at(4).contains("address"),
             qPrintable(header.at(4)));
    QVERIFY2(header.at(5).startsWith(
                 QStringLiteral("Reference: %1, ").arg(m_window->virtualReferencePath())),
             qPrintable(header.at(5)));
    // The default settings apart from the dwell that prepare() entered, so a changed default in
    // the panel has to be changed here too.
    QCOMPARE(
        header.at(6),
        QStringLiteral("Settings: golden unit, LE 1M PHY, 37 bytes, dwell 200 ms, limit 30.80 %"));
    QCOMPARE(header.at(7), QStringLiteral("Result: FAIL: 1 of 2 channels — 2"));
    QCOMPARE(text.mid(text.indexOf(QLatin1String("channel,"))), zt_per::csv(rows));

    const QImage image(pngName);
    QVERIFY(!image.isNull());
    QVERIFY2(image.width() >= 1600, qPrintable(QString::number(image.width())));
    QVERIFY(image.height() >= 900);
    // The summary is written in the fail colour above the chart.
    bool failColour = false;
    // Searches the left half of the top quarter and stops at the first exact match. One pixel is
    // enough, because the smoothed edges of letters blend with the background and only their inner
    // pixels have the pure colour.
    for (int y = 0; y < image.height() / 4 && !failColour; ++y) {
        for (int x = 0; x < image.width() / 2 && !failColour; ++x)
            failColour = image.pixelColor(x, y) == zt_per_chart::failColour();
    }
    QVERIFY(failColour);
    // A name that cannot be written is reported, and nothing is left behind.
    QVERIFY(!panel->exportPng(out.filePath("missing/per.png"), &error));
    QVERIFY(!error.isEmpty());
    // A link left at the name is not written through.
    const QString victim = out.filePath(QStringLiteral("victim"));
    QFile victimFile(victim);
    QVERIFY(victimFile.open(QIODevice::WriteOnly));
    victimFile.write("keep");
    victimFile.close();
    const QString link = out.filePath(QStringLiteral("link.png"));
    QVERIFY(QFile::link(victim, link));
    // The export has to refuse the link itself. Following it would replace the content of a file
    // that the user never named.
    QVERIFY(!panel->exportPng(link, &error));
    QVERIFY2(error.contains(QLatin1String("symbolic link")), qPrintable(error));
    // Reads the target again through its own name. The error text alone would not show that its
    // content was left as it was.
    QVERIFY(victimFile.open(QIODevice::ReadOnly));
    QCOMPARE(victimFile.readAll(), QByteArray("keep"));
}

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(tst_MeasurementPanel)
#include "tst_measurement_panel.moc"
