#include "measurementpanel.h"
#include "window_rig.h"
#include "workdir.h"
#include "zt_settings.h"
#include "zt_virtual_pair.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QtCharts/QBarSet>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QStackedBarSeries>

#include <memory>

using namespace QtCharts;

class tst_MeasurementPanel : public WindowRig
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void goldenUnitFillsChartAndTable();
    void stopEndsBothDevices();
    void windowClosedMidSweep();
    void deviceMustBeOpen();
    void referenceIsTheDeviceUnderAnotherName_data();
    void referenceIsTheDeviceUnderAnotherName();
    void notWhileTheWindowTests();
    void captionsInChinese();
    void settingsKept_data();
    void settingsKept();

private:
    // Opens the virtual device under test and sets the panel's channels and dwell.
    bool prepare(const QString &qsChannels, int dwellMs);
    bool runToEnd();
    QBarSet *barSet(int index) const;

    std::unique_ptr<WorkDir> m_dir;
};

void tst_MeasurementPanel::init()
{
    m_dir = std::make_unique<WorkDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(startWindow(true));
}

void tst_MeasurementPanel::cleanup()
{
    m_window.reset();
    m_dir.reset();
}

bool tst_MeasurementPanel::prepare(const QString &qsChannels, int dwellMs)
{
    if (!openLink(m_window->virtualDevicePath()))
        return false;
    child<QLineEdit>("perChannelsEdit")->setText(qsChannels);
    child<QSpinBox>("perDwellSpin")->setValue(dwellMs);
    return true;
}

bool tst_MeasurementPanel::runToEnd()
{
    QSignalSpy done(m_window->measurementPanel()->runner(), &zt_per_runner::finished);
    QTest::mouseClick(child<QPushButton>("perStartButton"), Qt::LeftButton);
    return done.wait(30000);
}

QBarSet *tst_MeasurementPanel::barSet(int index) const
{
    const QList<QAbstractSeries *> series = child<QChartView>("perChart")->chart()->series();
    for (QAbstractSeries *one : series) {
        if (auto *bars = qobject_cast<QStackedBarSeries *>(one))
            return bars->barSets().value(index);
    }
    return nullptr;
}

void tst_MeasurementPanel::goldenUnitFillsChartAndTable()
{
    QVector<double> loss(zt_sim_air::ChannelCount, 0.0);
    loss[2] = 1.0;
    m_window->virtualPair()->setLoss(loss);
    // The virtual reference is offered, and chosen, as the reference port.
    auto *reference = child<QComboBox>("perReferenceCombo");
    QVERIFY2(reference->currentText().startsWith(m_window->virtualReferencePath()),
             qPrintable(reference->currentText()));
    QVERIFY(prepare(QStringLiteral("1,2"), 200));
    // The first bar is drawn while the second channel is still being measured.
    bool firstBarWhileRunning = false;
    connect(m_window->measurementPanel()->runner(), &zt_per_runner::rowReady, this,
            [this, &firstBarWhileRunning](const zt_per::ChannelRow &row) {
                if (row.channel == 1)
                    firstBarWhileRunning = m_window->measurementPanel()->runner()->isRunning()
                                           && child<QTableWidget>("perTable")->rowCount() == 1;
            });
    QVERIFY(runToEnd());
    QVERIFY(firstBarWhileRunning);

    const QList<zt_per::ChannelRow> rows = m_window->measurementPanel()->rows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).verdict, zt_per::Verdict::Pass);
    QCOMPARE(rows.at(1).verdict, zt_per::Verdict::Fail);

    // The table shows those rows.
    auto *table = child<QTableWidget>("perTable");
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("1"));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("2404"));
    QCOMPARE(table->item(0, 3)->text(), QString::number(rows.at(0).received));
    QCOMPARE(table->item(0, 4)->text(), zt_per::perText(rows.at(0)));
    QCOMPARE(table->item(0, 5)->text(), QStringLiteral("Pass"));
    QCOMPARE(table->item(1, 5)->text(), QStringLiteral("Fail"));

    // The chart: a bar per channel in the set of its verdict, the limit as a line.
    QBarSet *pass = barSet(0);
    QBarSet *fail = barSet(1);
    QVERIFY(pass && fail);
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
    QCOMPARE(limit->count(), 2);
    QCOMPARE(limit->at(0).y(), zt_per::DefaultLimitPercent);
    QCOMPARE(limit->at(1).y(), zt_per::DefaultLimitPercent);

    // The log keeps both devices' exchanges and the results.
    QVERIFY(waitForLine(QStringLiteral("Reference: Sent successfully!")));
    QVERIFY(indexOf(QStringLiteral("PER sweep finished: 1 of 2 channels passed")) >= 0);
    QVERIFY(child<QPushButton>("sendButton")->isEnabled());
    QVERIFY(!m_window->virtualPair()->testRunning(zt_virtual_pair::Reference));

    QTemporaryDir out;
    const QString csvName = out.filePath(QStringLiteral("per.csv"));
    const QString pngName = out.filePath(QStringLiteral("per.png"));
    QString error;
    QVERIFY2(m_window->measurementPanel()->exportCsv(csvName, &error), qPrintable(error));
    QVERIFY2(m_window->measurementPanel()->exportPng(pngName, &error), qPrintable(error));
    QFile csv(csvName);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(csv.readAll()), zt_per::csv(rows));
    const QImage image(pngName);
    QVERIFY(!image.isNull());
    QVERIFY(image.width() > 100 && image.height() > 100);
    QVERIFY(!m_window->measurementPanel()->exportCsv(out.filePath("missing/per.csv"), &error));
}

void tst_MeasurementPanel::stopEndsBothDevices()
{
    QVERIFY(prepare(QStringLiteral("5,6"), 60000));
    MeasurementPanel *panel = m_window->measurementPanel();
    QSignalSpy done(panel->runner(), &zt_per_runner::finished);
    QTest::mouseClick(child<QPushButton>("perStartButton"), Qt::LeftButton);
    zt_virtual_pair *pair = m_window->virtualPair();
    QTRY_VERIFY(pair->testRunning(zt_virtual_pair::Reference)
                && pair->testRunning(zt_virtual_pair::DeviceUnderTest));
    QVERIFY(!child<QPushButton>("sendButton")->isEnabled());
    auto *stop = child<QPushButton>("perStopButton");
    QVERIFY(stop->isEnabled());
    QTest::mouseClick(stop, Qt::LeftButton);
    QVERIFY(done.wait(10000));
    QVERIFY(!pair->testRunning(zt_virtual_pair::Reference));
    QVERIFY(!pair->testRunning(zt_virtual_pair::DeviceUnderTest));
    QCOMPARE(child<QTableWidget>("perTable")->rowCount(), 0);
    QVERIFY(indexOf(QStringLiteral("PER sweep stopped: 0 of 2 channels passed")) >= 0);
    QVERIFY(child<QPushButton>("sendButton")->isEnabled());
    QVERIFY(child<QPushButton>("perStartButton")->isEnabled());
    QVERIFY(!stop->isEnabled());
}

// The workers, the virtual pair and the sweep all go with the window, in whatever order.
void tst_MeasurementPanel::windowClosedMidSweep()
{
    QVERIFY(prepare(QStringLiteral("7"), 60000));
    QTest::mouseClick(child<QPushButton>("perStartButton"), Qt::LeftButton);
    zt_virtual_pair *pair = m_window->virtualPair();
    QTRY_VERIFY(pair->testRunning(zt_virtual_pair::Reference)
                && pair->testRunning(zt_virtual_pair::DeviceUnderTest));
    m_window->close();
    m_window.reset();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void tst_MeasurementPanel::deviceMustBeOpen()
{
    QTest::mouseClick(child<QPushButton>("perStartButton"), Qt::LeftButton);
    QVERIFY(waitForLine(QStringLiteral("ERROR: Open the device under test first")));
    QVERIFY(!m_window->measurementPanel()->isRunning());
}

// The device under test is no reference under any of its names: {dut} its path, {bare} the
// path without /dev/, {dir}/link a link to it in a folder.
void tst_MeasurementPanel::referenceIsTheDeviceUnderAnotherName_data()
{
    QTest::addColumn<QString>("reference");

    QTest::newRow("its own name") << "{dut}";
    QTest::newRow("dot-dot spelling") << "/dev/../dev/{bare}";
    QTest::newRow("link in a folder") << "{dir}/link";
    QTest::newRow("name without /dev") << "{bare}";
}

void tst_MeasurementPanel::referenceIsTheDeviceUnderAnotherName()
{
    QFETCH(QString, reference);

    const QString dut = m_window->virtualDevicePath();
    QVERIFY(dut.startsWith("/dev/"));
    QVERIFY(QFile::link(dut, m_dir->filePath("link")));
    reference.replace("{dut}", dut).replace("{bare}", dut.mid(5)).replace("{dir}", m_dir->path());
    QVERIFY(prepare(QStringLiteral("3"), 100));
    child<QComboBox>("perModeCombo")->setCurrentIndex(1);
    child<QComboBox>("perReferenceCombo")->setCurrentText(reference);
    zt_virtual_controller *device
        = m_window->virtualPair()->controller(zt_virtual_pair::DeviceUnderTest);
    const int commandsBefore = device->commandCount();

    QTest::mouseClick(child<QPushButton>("perStartButton"), Qt::LeftButton);
    QVERIFY(waitForLine("ERROR: The reference port " + reference + " and the device port " + dut
                        + " are the same device"));
    QVERIFY(!m_window->measurementPanel()->isRunning());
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
    QVERIFY(!m_window->measurementPanel()->isRunning());
    QTRY_VERIFY(child<QPushButton>("sendButton")->isEnabled());
    // Once it ended, the sweep runs.
    QVERIFY(runToEnd());
    QCOMPARE(m_window->measurementPanel()->rows().size(), 1);
}

void tst_MeasurementPanel::captionsInChinese()
{
    QVERIFY(QMetaObject::invokeMethod(m_window.get(), "chineseActionTriggered"));
    QTRY_COMPARE(child<QPushButton>("perStartButton")->text(), QStringLiteral("开始"));
    QCOMPARE(child<QComboBox>("perModeCombo")->itemText(1), QStringLiteral("金机"));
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
        m_window.reset();
        for (const char *key :
             {"MEASURE/mode", "MEASURE/phy", "MEASURE/dwell", "MEASURE/length", "MEASURE/expected"})
            writeSetting(QString::fromLatin1(key), QStringLiteral("99999999999"));
        writeSetting(QStringLiteral("MEASURE/channels"), QStringLiteral("0-99"));
        writeSetting(QStringLiteral("MEASURE/limit"), QStringLiteral("-3"));
    } else {
        child<QComboBox>("perModeCombo")->setCurrentIndex(0);
        child<QComboBox>("perPhyCombo")->setCurrentIndex(3);
        child<QLineEdit>("perChannelsEdit")->setText(QStringLiteral("0-38:2"));
        child<QSpinBox>("perDwellSpin")->setValue(2500);
        child<QSpinBox>("perLengthSpin")->setValue(255);
        child<QSpinBox>("perExpectedSpin")->setValue(4000);
        child<QDoubleSpinBox>("perLimitSpin")->setValue(10.5);
        child<QCheckBox>("perStopOnErrorCheck")->setChecked(true);
        m_window.reset();
    }
    QVERIFY(startWindow(true));
    QCOMPARE(child<QComboBox>("perModeCombo")->currentIndex(), hostile ? 1 : 0);
    QCOMPARE(child<QComboBox>("perPhyCombo")->currentIndex(), hostile ? 0 : 3);
    QCOMPARE(child<QLineEdit>("perChannelsEdit")->text(), hostile ? "0-39" : "0-38:2");
    QCOMPARE(child<QSpinBox>("perDwellSpin")->value(), hostile ? 1000 : 2500);
    QCOMPARE(child<QSpinBox>("perLengthSpin")->value(), hostile ? 37 : 255);
    QCOMPARE(child<QSpinBox>("perExpectedSpin")->value(), hostile ? 1500 : 4000);
    QCOMPARE(child<QDoubleSpinBox>("perLimitSpin")->value(),
             hostile ? zt_per::DefaultLimitPercent : 10.5);
    QCOMPARE(child<QCheckBox>("perStopOnErrorCheck")->isChecked(), !hostile);
}

QTEST_MAIN(tst_MeasurementPanel)
#include "tst_measurement_panel.moc"
