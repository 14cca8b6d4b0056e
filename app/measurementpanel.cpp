/*
 * Runs a PER sweep over a list of radio channels from a form and shows each result as a bar and a
 * table row. startMeasurement checks the form and copies it into m_setup. External-tester mode
 * goes straight on to runSweep, while golden-unit mode first opens and probes a second port and
 * reaches runSweep from the probe's answer. From then on the runner drives the panel by signals:
 * showRow per channel, onFinished at the end. m_starting covers the wait before the runner takes
 * over, so isRunning holds from the accepted open to the end of the sweep. Form values are
 * restored in the constructor and written back in the destructor.
 */
#include "measurementpanel.h"

#include "screeningbox.h"
#include "serialsettings.h"
#include "zt_port_node.h"
#include "zt_safefile.h"
#include "zt_settings.h"
#include "zt_sondry_test.h"
#include "zt_sweep.h"
#include "zt_test_values.h"
#include "zt_worker_host.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarLegendMarker>
#include <QtCharts/QBarSet>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>

using namespace QtCharts;

namespace {

// The order must match the header labels set in retranslateUi and the cell list built in showRow,
// since both are filled by position.
enum Column { ChannelColumn, MhzColumn, ExpectedColumn, ReceivedColumn, PerColumn, VerdictColumn };

// restoreSettings and saveSettings must use the same key for the same field. Renaming one makes
// the value stored under the old name fall back to the field's default.
const QString kModeKey = QStringLiteral("MEASURE/mode");
const QString kExpectedKey = QStringLiteral("MEASURE/expected");
const QString kChannelsKey = QStringLiteral("MEASURE/channels");
const QString kDwellKey = QStringLiteral("MEASURE/dwell");
const QString kPhyKey = QStringLiteral("MEASURE/phy");
const QString kLengthKey = QStringLiteral("MEASURE/length");
const QString kLimitKey = QStringLiteral("MEASURE/limit");
const QString kStopOnErrorKey = QStringLiteral("MEASURE/stop_on_error");

// A stored number only when it is one and lies in the field's range; else the field's default.
void restoreSpin(QSpinBox *spin, const QString &qsKey)
{
    // Parsing as 64 bits lets a number too large for int reach the range test instead of being
    // cut. 5000000000 parses, exceeds the maximum and is dropped. The cast to int comes after the
    // test, so it cannot change the value.
    bool ok = false;
    const qint64 value = readSetting(qsKey).toLongLong(&ok);
    if (ok && value >= spin->minimum() && value <= spin->maximum())
        spin->setValue(int(value));
}

// The index is checked against the current item count, so the combo must be filled before this
// runs. Text that is not a number leaves ok false and the selection as it was.
void restoreIndex(QComboBox *combo, const QString &qsKey)
{
    bool ok = false;
    const int index = readSetting(qsKey).toInt(&ok);
    if (ok && index >= 0 && index < combo->count())
        combo->setCurrentIndex(index);
}

const QColor kPassColour(0x2e, 0x7d, 0x32);
const QColor kFailColour(0xc6, 0x28, 0x28);
const QColor kErrorColour(0x75, 0x75, 0x75);
// More counted than sent is an error that must not look like a quiet gap.
const QColor kExcessColour(0x8e, 0x00, 0x00);
// Screened to its maximum dwell: a verdict without a stated risk.
const QColor kUndecidedColour(0xf9, 0xa8, 0x25);

// The order of the tests is the priority: an excess count outranks an undecided screening, which
// outranks the plain verdict. An undecided row whose verdict is Fail is therefore amber, not red.
QColor verdictColour(const zt_per::ChannelRow &row)
{
    if (row.excess)
        return kExcessColour;
    if (row.decision == zt_per::Decision::Undecided)
        return kUndecidedColour;
    switch (row.verdict) {
    case zt_per::Verdict::Pass:
        return kPassColour;
    case zt_per::Verdict::Fail:
        return kFailColour;
    case zt_per::Verdict::Error:
        break;
    }
    return kErrorColour;
}

} // namespace

// Widgets are created without texts, because retranslateUi sets those both here and on a later
// language change. The chart is built before the signals are connected, since the limit handler
// and showRow work on its series.
MeasurementPanel::MeasurementPanel(zt_sondry_test *dut, QWidget *parent)
    : QWidget(parent)
    , m_dut(dut)
{
    m_modeLabel = new QLabel(this);
    m_modeCombo = new QComboBox(this);
    m_modeCombo->setObjectName(QStringLiteral("perModeCombo"));
    // Two blank entries reserve the positions, so index 1 can be selected now and a stored index
    // passes restoreIndex. Elsewhere the mode is read by position: 0 is the external tester, 1 the
    // golden unit.
    m_modeCombo->addItems({QString(), QString()});
    m_modeCombo->setCurrentIndex(1);
    m_referenceLabel = new QLabel(this);
    m_referenceCombo = new QComboBox(this);
    m_referenceCombo->setObjectName(QStringLiteral("perReferenceCombo"));
    m_referenceCombo->setEditable(true);
    // As in the port field, a typed path is not completed into a listed one that it begins.
    m_referenceCombo->setCompleter(nullptr);
    // The full text goes into the tooltip, so a long entry can be read even when the field cuts it
    // off.
    connect(m_referenceCombo, &QComboBox::currentTextChanged, m_referenceCombo,
            &QWidget::setToolTip);
    m_expectedLabel = new QLabel(this);
    m_expectedSpin = new QSpinBox(this);
    m_expectedSpin->setObjectName(QStringLiteral("perExpectedSpin"));
    m_expectedSpin->setRange(1, 10000000);
    m_expectedSpin->setValue(1500);
    m_channelsLabel = new QLabel(this);
    m_channelsEdit = new QLineEdit(QStringLiteral("0-39"), this);
    m_channelsEdit->setObjectName(QStringLiteral("perChannelsEdit"));
    m_dwellLabel = new QLabel(this);
    m_dwellSpin = new QSpinBox(this);
    m_dwellSpin->setObjectName(QStringLiteral("perDwellSpin"));
    m_dwellSpin->setRange(1, 3600000);
    m_dwellSpin->setValue(1000);
    m_phyLabel = new QLabel(this);
    m_phyCombo = new QComboBox(this);
    m_phyCombo->setObjectName(QStringLiteral("perPhyCombo"));
    // The transmitter's list: code = position + 1.
    m_phyCombo->addItems(zt_test_values::blePhyTexts(zt_hci::BleCommand::EnTxTest));
    m_lengthLabel = new QLabel(this);
    m_lengthSpin = new QSpinBox(this);
    m_lengthSpin->setObjectName(QStringLiteral("perLengthSpin"));
    // The upper bound keeps the value within the quint8 that startMeasurement casts it to. A wider
    // range would wrap: 256 would become 0.
    m_lengthSpin->setRange(0, 255);
    m_lengthSpin->setValue(37);
    m_limitLabel = new QLabel(this);
    m_limitSpin = new QDoubleSpinBox(this);
    m_limitSpin->setObjectName(QStringLiteral("perLimitSpin"));
    m_limitSpin->setRange(0, 100);
    m_limitSpin->setDecimals(2);
    m_limitSpin->setValue(zt_per::DefaultLimitPercent);
    m_stopOnErrorCheck = new QCheckBox(this);
    m_stopOnErrorCheck->setObjectName(QStringLiteral("perStopOnErrorCheck"));

    m_startButton = new QPushButton(this);
    m_startButton->setObjectName(QStringLiteral("perStartButton"));
    m_stopButton = new QPushButton(this);
    m_stopButton->setObjectName(QStringLiteral("perStopButton"));
    m_stopButton->setEnabled(false);
    m_csvButton = new QPushButton(this);
    m_csvButton->setObjectName(QStringLiteral("perCsvButton"));
    m_pngButton = new QPushButton(this);
    m_pngButton->setObjectName(QStringLiteral("perPngButton"));

    auto *form = new QFormLayout;
    form->addRow(m_modeLabel, m_modeCombo);
    form->addRow(m_referenceLabel, m_referenceCombo);
    form->addRow(m_expectedLabel, m_expectedSpin);
    form->addRow(m_channelsLabel, m_channelsEdit);
    form->addRow(m_dwellLabel, m_dwellSpin);
    form->addRow(m_phyLabel, m_phyCombo);
    form->addRow(m_lengthLabel, m_lengthSpin);
    form->addRow(m_limitLabel, m_limitSpin);
    form->addRow(m_stopOnErrorCheck);
    m_screeningBox = new ScreeningBox(this);
    form->addRow(m_screeningBox);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_startButton);
    buttons->addWidget(m_stopButton);
    buttons->addStretch();
    buttons->addWidget(m_csvButton);
    buttons->addWidget(m_pngButton);

    auto *chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto *bars = new QStackedBarSeries(chart);
    // The five sets are stacked by index, so they must hold the same number of values.
    // prepareChart and showRow keep them in step, and a colour is chosen by which set gets the
    // height while the others get 0.
    m_passSet = new QBarSet(QString(), bars);
    m_failSet = new QBarSet(QString(), bars);
    m_errorSet = new QBarSet(QString(), bars);
    m_excessSet = new QBarSet(QString(), bars);
    m_passSet->setColor(kPassColour);
    m_failSet->setColor(kFailColour);
    m_errorSet->setColor(kErrorColour);
    m_excessSet->setColor(kExcessColour);
    m_undecidedSet = new QBarSet(QString(), bars);
    m_undecidedSet->setColor(kUndecidedColour);
    bars->append({m_passSet, m_failSet, m_errorSet, m_excessSet, m_undecidedSet});
    m_limitLine = new QLineSeries(chart);
    QPen limitPen(QColor(0xef, 0x6c, 0x00));
    limitPen.setWidth(2);
    limitPen.setStyle(Qt::DashLine);
    m_limitLine->setPen(limitPen);
    chart->addSeries(bars);
    chart->addSeries(m_limitLine);
    m_channelAxis = new QBarCategoryAxis(chart);
    m_perAxis = new QValueAxis(chart);
    m_perAxis->setRange(0, 100);
    m_perAxis->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(m_channelAxis, Qt::AlignBottom);
    chart->addAxis(m_perAxis, Qt::AlignLeft);
    bars->attachAxis(m_channelAxis);
    bars->attachAxis(m_perAxis);
    // The limit line shares both axes with the bars. On the category axis its x values count in
    // bar positions, not in channel numbers, which is why prepareChart works from the list's size.
    m_limitLine->attachAxis(m_channelAxis);
    m_limitLine->attachAxis(m_perAxis);
    m_chartView = new QChartView(chart, this);
    m_chartView->setObjectName(QStringLiteral("perChart"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setMinimumSize(360, 220);

    m_table = new QTableWidget(0, 6, this);
    m_table->setObjectName(QStringLiteral("perTable"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(m_chartView, 2);
    layout->addWidget(m_table, 1);

    connect(m_modeCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &MeasurementPanel::updateModeFields);
    // Moves the drawn line to the new limit and keeps its x values. Rows already shown keep their
    // verdicts, as these were decided under the limit in m_setup.
    connect(m_limitSpin, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            [this](double limit) {
                QVector<QPointF> points = m_limitLine->pointsVector();
                for (QPointF &point : points)
                    point.setY(limit);
                m_limitLine->replace(points);
            });
    connect(m_startButton, &QPushButton::clicked, this, &MeasurementPanel::startMeasurement);
    connect(m_stopButton, &QPushButton::clicked, this, &MeasurementPanel::stopMeasurement);
    connect(m_csvButton, &QPushButton::clicked, this, &MeasurementPanel::exportCsvClicked);
    connect(m_pngButton, &QPushButton::clicked, this, &MeasurementPanel::exportPngClicked);
    // The latest probe result is held until another replaces it, and runSweep hands it to the
    // runner at the start of a sweep.
    connect(m_dut, &zt_sondry_test::probeFinished, this,
            [this](const zt_probe::DeviceInfo &info) { m_dutInfo = info; });
    connect(&m_runner, &zt_per_runner::message, this, &MeasurementPanel::testMessage);
    connect(&m_runner, &zt_per_runner::rowReady, this, &MeasurementPanel::showRow);
    connect(&m_runner, &zt_per_runner::finished, this, &MeasurementPanel::onFinished);

    // Settings come back first, so that updateModeFields sees the restored mode and prepareChart
    // draws the line at the restored limit. The empty list leaves a chart without bars.
    restoreSettings();
    retranslateUi();
    updateModeFields();
    prepareChart({});
}

// A value that is absent or fails its check leaves the default set in the constructor.
void MeasurementPanel::restoreSettings()
{
    restoreIndex(m_modeCombo, kModeKey);
    restoreIndex(m_phyCombo, kPhyKey);
    restoreSpin(m_expectedSpin, kExpectedKey);
    restoreSpin(m_dwellSpin, kDwellKey);
    restoreSpin(m_lengthSpin, kLengthKey);
    QList<int> channels;
    QString error;
    // The parsed list is thrown away; parsing only tests the text. It uses the same bound of 39 as
    // startMeasurement, so a restored text is one that a start accepts. The text itself is put
    // back as it was typed.
    const QString storedChannels = readSetting(kChannelsKey);
    if (zt_sweep::parseChannels(storedChannels, 39, &channels, &error))
        m_channelsEdit->setText(storedChannels);
    bool ok = false;
    // A stored "nan" converts with ok set, but fails both comparisons and is dropped as well.
    const double limit = readSetting(kLimitKey).toDouble(&ok);
    if (ok && limit >= 0 && limit <= 100)
        m_limitSpin->setValue(limit);
    m_stopOnErrorCheck->setChecked(readSetting(kStopOnErrorKey) == QLatin1String("on"));
    m_screeningBox->restoreSettings();
}

// The channel text is stored even if it does not parse, as restoreSettings tests it on the way in.
// QString::number writes six significant digits, enough for a limit of at most 100 with two
// decimals.
void MeasurementPanel::saveSettings() const
{
    m_screeningBox->saveSettings();
    writeSetting(kModeKey, QString::number(m_modeCombo->currentIndex()));
    writeSetting(kPhyKey, QString::number(m_phyCombo->currentIndex()));
    writeSetting(kExpectedKey, QString::number(m_expectedSpin->value()));
    writeSetting(kDwellKey, QString::number(m_dwellSpin->value()));
    writeSetting(kLengthKey, QString::number(m_lengthSpin->value()));
    writeSetting(kChannelsKey, m_channelsEdit->text());
    writeSetting(kLimitKey, QString::number(m_limitSpin->value()));
    writeSetting(kStopOnErrorKey,
                 m_stopOnErrorCheck->isChecked() ? QStringLiteral("on") : QStringLiteral("off"));
}

MeasurementPanel::~MeasurementPanel()
{
    // The field widgets are children that the QWidget destructor deletes after this body, so their
    // values can still be read here. Members go in reverse order of declaration, m_rows before
    // m_runner, so a row reported by a runner being destroyed would land in a list that no longer
    // exists.
    saveSettings();
    // The runner's workers go with the window; no sweep may outlive them.
    if (m_runner.isRunning())
        m_runner.disconnect(this);
}

void MeasurementPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void MeasurementPanel::retranslateUi()
{
    // The title belongs to the dock, so it is set only when the panel sits directly in one.
    if (auto *dock = qobject_cast<QDockWidget *>(parentWidget()))
        dock->setWindowTitle(tr("Measurement"));
    m_modeLabel->setText(tr("Mode"));
    m_modeCombo->setItemText(0, tr("External tester"));
    m_modeCombo->setItemText(1, tr("Golden unit"));
    m_referenceLabel->setText(tr("Reference port"));
    m_expectedLabel->setText(tr("Packets sent per channel"));
    m_channelsLabel->setText(tr("Channels"));
    m_dwellLabel->setText(tr("Dwell"));
    m_dwellSpin->setSuffix(tr(" ms"));
    m_phyLabel->setText(tr("PHY"));
    m_lengthLabel->setText(tr("Data length"));
    m_limitLabel->setText(tr("PER limit"));
    m_limitSpin->setSuffix(tr(" %"));
    m_stopOnErrorCheck->setText(tr("Stop at the first failed channel"));
    m_startButton->setText(tr("Start"));
    m_stopButton->setText(tr("Stop"));
    m_csvButton->setText(tr("Export CSV..."));
    m_pngButton->setText(tr("Export PNG..."));
    m_table->setHorizontalHeaderLabels(
        {tr("Channel"), tr("MHz"), tr("Expected"), tr("Received"), tr("PER"), tr("Verdict")});
    m_passSet->setLabel(tr("Pass"));
    m_failSet->setLabel(tr("Fail"));
    m_errorSet->setLabel(tr("Error"));
    m_excessSet->setLabel(tr("More received than sent"));
    m_undecidedSet->setLabel(tr("Undecided"));
    m_limitLine->setName(tr("Limit"));
    m_perAxis->setTitleText(tr("PER (%)"));
    m_channelAxis->setTitleText(tr("Channel"));
    // Table row i shows m_rows[i], so verdicts can be translated again from the stored rows. Both
    // sizes bound the loop, and in the call from the constructor both are 0.
    for (int row = 0; row < m_rows.size() && row < m_table->rowCount(); ++row) {
        if (QTableWidgetItem *item = m_table->item(row, VerdictColumn))
            item->setText(verdictText(m_rows.at(row).verdict));
    }
}

QString MeasurementPanel::verdictText(zt_per::Verdict verdict) const
{
    switch (verdict) {
    case zt_per::Verdict::Pass:
        return tr("Pass");
    case zt_per::Verdict::Fail:
        return tr("Fail");
    case zt_per::Verdict::Error:
        break;
    }
    return tr("Error");
}

// The two fields exclude each other: a golden unit needs a port, an external tester needs the
// count it sends. Because isRunning is asked here, a caller must update m_starting before it calls
// setRunning, or the fields get the wrong state.
void MeasurementPanel::updateModeFields()
{
    const bool golden = m_modeCombo->currentIndex() == 1;
    m_referenceCombo->setEnabled(golden && !isRunning());
    m_expectedSpin->setEnabled(!golden && !isRunning());
}

void MeasurementPanel::setPortItems(const QStringList &items, const QString &qsPreferred)
{
    // Given again unchanged, as every refresh of the port list does, the field is left alone:
    // refilling it would move the cursor of someone typing in it.
    QStringList current;
    for (int index = 0; index < m_referenceCombo->count(); ++index)
        current << m_referenceCombo->itemText(index);
    if (current == items && qsPreferred == m_preferredPort)
        return;
    // Read before clear, which would empty it. Writing it back as text keeps a typed path that is
    // not among the items.
    QString choice = m_referenceCombo->currentText();
    // A preferred item is taken only when it differs from the last one given, so it does not
    // override a later choice. If A was preferred before and the user has since picked B, a new
    // list that still prefers A keeps B.
    if (!qsPreferred.isEmpty() && qsPreferred != m_preferredPort && items.contains(qsPreferred))
        choice = qsPreferred;
    m_preferredPort = qsPreferred;
    m_referenceCombo->clear();
    m_referenceCombo->addItems(items);
    if (!choice.isEmpty())
        m_referenceCombo->setCurrentText(choice);
    // The port's path leads, as in the port field; the description may run off the end.
    m_referenceCombo->lineEdit()->setCursorPosition(0);
}

// m_starting stands for the reference's open and probe, when the runner has not been started yet.
bool MeasurementPanel::isRunning() const
{
    return m_starting || m_runner.isRunning();
}

// runningChanged reports a state, not a change. A golden-unit start emits true once the open is
// under way and again from runSweep, and a runner that refuses an external-tester sweep emits
// false with no true before it.
void MeasurementPanel::setRunning(bool bRunning)
{
    // The reference and expected fields are left out because they depend on the mode as well;
    // updateModeFields below sets them.
    for (QWidget *field : std::initializer_list<QWidget *>{
             m_modeCombo, m_channelsEdit, m_dwellSpin, m_phyCombo, m_lengthSpin, m_limitSpin,
             m_stopOnErrorCheck, m_screeningBox, m_startButton, m_csvButton, m_pngButton})
        field->setEnabled(!bRunning);
    m_stopButton->setEnabled(bRunning);
    updateModeFields();
    emit runningChanged(bRunning);
}

void MeasurementPanel::startMeasurement()
{
    // Also protects m_setup: onFinished reads the channel count from it, so it must not be
    // overwritten during a sweep.
    if (isRunning())
        return;
    zt_per_setup setup;
    QString error;
    if (!zt_sweep::parseChannels(m_channelsEdit->text(), 39, &setup.channels, &error)) {
        emit testMessage(error, QColor(Qt::red));
        return;
    }
    const bool golden = m_modeCombo->currentIndex() == 1;
    setup.mode = golden ? zt_per_setup::Mode::GoldenUnit : zt_per_setup::Mode::ExternalTester;
    setup.dwellMs = m_dwellSpin->value();
    setup.phy = quint8(m_phyCombo->currentIndex() + 1);
    setup.dataLength = quint8(m_lengthSpin->value());
    setup.limitPercent = m_limitSpin->value();
    setup.expectedPerChannel = m_expectedSpin->value();
    setup.stopOnError = m_stopOnErrorCheck->isChecked();
    setup.screening = m_screeningBox->settings();
    m_setup = setup;

    if (!m_dut->isOpen()) {
        emit testMessage(QStringLiteral("ERROR: Open the device under test first"),
                         QColor(Qt::red));
        return;
    }
    if (m_deviceBusy) {
        emit testMessage(QStringLiteral("ERROR: A test is running on the device under test, "
                                        "start the sweep when it ends"),
                         QColor(Qt::red));
        return;
    }
    // No second port is involved, so the sweep starts at once.
    if (!golden) {
        runSweep();
        return;
    }
    const QString port = SerialSettings::portNameFromItem(m_referenceCombo->currentText());
    if (port.trimmed().isEmpty()) {
        emit testMessage(QStringLiteral("ERROR: Choose a reference port other than the device "
                                        "under test"),
                         QColor(Qt::red));
        return;
    }
    // The device under test by any of its names: its own, a link to it, its path spelt
    // another way.
    if (zt_port_node::sameDevice(port, m_dut->portName())) {
        // Both names are shown, because they can be spelt differently and still lead to the same
        // device.
        emit testMessage(tr("ERROR: The reference port %1 and the device port %2 are the same "
                            "device")
                             .arg(port, zt_port_node::systemLocation(m_dut->portName())),
                         QColor(Qt::red));
        return;
    }
    // The host is created at the first golden-unit start and kept for later ones. The connections
    // are made in here so that a second start does not add them again and handle each answer
    // twice.
    if (!m_referenceHost) {
        m_referenceHost = new zt_worker_host(this);
        connect(m_referenceHost->worker(), qOverload<QString, QColor>(&zt_sondry_test::testMessage),
                this, [this](const QString &qsText, const QColor &qColor) {
                    emit testMessage(QStringLiteral("Reference: ") + qsText, qColor);
                });
        connect(
            m_referenceHost, &zt_worker_host::opened, this,
            [this](qint32 code, const QString &qsMessage) {
                // Cleared before any way out, since setRunning(false) enables the mode's field
                // only when isRunning is false.
                m_starting = false;
                // Tested before the result code, so a requested stop is reported as a stop even if
                // the open failed too.
                if (m_startStopped) {
                    endStoppedStart();
                    return;
                }
                const QString name = m_referenceHost->worker()->portName();
                if (code != 0) {
                    emit testMessage(
                        QStringLiteral("ERROR: Failed to open device[%1], %2").arg(name, qsMessage),
                        QColor(Qt::red));
                    setRunning(false);
                    return;
                }
                emit testMessage(QStringLiteral("Open device[%1] successfully").arg(name),
                                 QColor(Qt::black));
                // What the reference can send decides before the sweep starts.
                m_starting = true;
                // The start now waits for probeFinished, which either calls runSweep or ends a
                // stopped start.
                emit m_referenceHost->worker()->startProbe();
            });
        connect(m_referenceHost->worker(), &zt_sondry_test::probeFinished, this,
                [this](const zt_probe::DeviceInfo &info) {
                    // A probe answer that no start is waiting for must not launch a sweep.
                    if (!m_starting)
                        return;
                    m_starting = false;
                    if (m_startStopped) {
                        endStoppedStart();
                        return;
                    }
                    // Stored first, because runSweep passes it on to the runner.
                    m_referenceInfo = info;
                    runSweep();
                });
    }
    // The reference shares the line settings of the device under test.
    zt_worker_host::Line line;
    line.port = port;
    line.baudRate = m_dut->baudRate();
    line.dataBits = m_dut->dataBits();
    line.parity = m_dut->parity();
    line.stopBits = m_dut->stopBits();
    line.flowControl = m_dut->flowControl();
    m_referenceHost->worker()->setRepeat(m_dut->repeatCount(), m_dut->repeatInterval());
    // Cleared for each attempt, so that a stop request from an earlier start cannot cancel this
    // one.
    m_startStopped = false;
    // A false return is a refusal on the spot. The fields have not been disabled yet, so nothing
    // needs to be undone. Otherwise the outcome comes through the opened signal.
    if (!m_referenceHost->open(line, &error)) {
        emit testMessage(QStringLiteral("ERROR: Failed to open device[%1], %2").arg(port, error),
                         QColor(Qt::red));
        return;
    }
    // Set after open has returned, so the sequence relies on opened arriving later. Emitted inside
    // open, its handler would clear the flag first and this line would raise it again.
    m_starting = true;
    setRunning(true);
}

// Both modes end up here with m_setup filled. In golden-unit mode the reference host exists,
// because startMeasurement created it before the open whose answer led here.
void MeasurementPanel::runSweep()
{
    m_runner.setWorkers(m_dut, m_setup.mode == zt_per_setup::Mode::GoldenUnit
                                   ? m_referenceHost->worker()
                                   : nullptr);
    m_runner.setDeviceInfo(m_dutInfo, m_referenceInfo);
    // Bars, rows and table are emptied together before the start: showRow uses the size of m_rows
    // as both the bar index and the table row.
    prepareChart(m_setup.channels);
    m_rows.clear();
    m_table->setRowCount(0);
    QString error;
    // On a refusal the golden-unit path already holds an open reference and disabled fields, so
    // both are undone here.
    if (!m_runner.start(m_setup, &error)) {
        emit testMessage(error, QColor(Qt::red));
        if (m_referenceHost)
            m_referenceHost->close();
        setRunning(false);
        return;
    }
    setRunning(true);
}

void MeasurementPanel::stopMeasurement()
{
    // The reference's open or probe is on its way; the sweep is not started after it.
    if (m_starting) {
        // Only a request: the open or probe runs on, and whichever handler comes next sees the
        // flag and calls endStoppedStart. Until then the panel counts as running.
        m_startStopped = true;
        return;
    }
    // The fields are not released here; that happens in onFinished when the runner reports its
    // end.
    m_runner.stop();
}

void MeasurementPanel::showExcessInLegend(bool bShown)
{
    // The entry is found by its bar set, not by its label, which changes with the language. The
    // limit line's marker is of another type, so the cast gives null and it is skipped.
    const QList<QLegendMarker *> markers = m_chartView->chart()->legend()->markers();
    for (QLegendMarker *marker : markers) {
        auto *bar = qobject_cast<QBarLegendMarker *>(marker);
        if (bar && bar->barset() == m_excessSet)
            bar->setVisible(bShown);
    }
}

// Both callers have cleared m_starting beforehand, so setRunning(false) finds the panel idle and
// enables the mode's field again.
void MeasurementPanel::endStoppedStart()
{
    m_startStopped = false;
    if (m_referenceHost)
        m_referenceHost->close();
    emit testMessage(tr("PER sweep stopped before it started"), QColor(Qt::red));
    setRunning(false);
}

void MeasurementPanel::prepareChart(const QList<int> &channels)
{
    QStringList categories;
    for (const int channel : channels)
        categories << QString::number(channel);
    m_passSet->remove(0, m_passSet->count());
    m_failSet->remove(0, m_failSet->count());
    m_errorSet->remove(0, m_errorSet->count());
    m_excessSet->remove(0, m_excessSet->count());
    m_undecidedSet->remove(0, m_undecidedSet->count());
    showExcessInLegend(false);
    m_channelAxis->clear();
    m_channelAxis->append(categories);
    // A zero per channel in each set holds the place, so showRow can replace values by index as
    // results come in.
    for (int i = 0; i < channels.size(); ++i) {
        m_passSet->append(0);
        m_failSet->append(0);
        m_errorSet->append(0);
        m_excessSet->append(0);
        m_undecidedSet->append(0);
    }
    // A bar at position i spans i - 0.5 to i + 0.5, so the line runs from the left edge of the
    // first bar to the right edge of the last. 40 channels give -0.5 to 39.5; an empty list counts
    // as one position and gives -0.5 to 0.5.
    const double limit = m_limitSpin->value();
    m_limitLine->replace(
        QVector<QPointF>{QPointF(-0.5, limit), QPointF(qMax(1, channels.size()) - 0.5, limit)});
}

// Rows are placed in order of arrival, not looked up by channel number, so the runner must report
// them in the order of m_setup.channels for bars and axis labels to agree.
void MeasurementPanel::showRow(const zt_per::ChannelRow &row)
{
    const int index = m_rows.size();
    m_rows << row;
    // A row beyond the prepared positions still gets its table line, but no bar.
    if (index < m_passSet->count()) {
        // An error bar stands full height: nothing was measured there.
        const double height = row.verdict == zt_per::Verdict::Error ? 100.0 : row.perPercent;
        // An undecided row moves its height out of the pass or fail set. A Fail at 12.5 % puts
        // 12.5 in the fail set; the same row undecided puts 12.5 in the undecided set and 0 in the
        // fail set. An Error row with excess stands at 100 in the excess set, and the error set
        // gets 0.
        const bool undecided = row.decision == zt_per::Decision::Undecided;
        m_passSet->replace(index, row.verdict == zt_per::Verdict::Pass && !undecided ? height : 0);
        m_failSet->replace(index, row.verdict == zt_per::Verdict::Fail && !undecided ? height : 0);
        m_undecidedSet->replace(index, undecided ? height : 0);
        m_errorSet->replace(index,
                            row.verdict == zt_per::Verdict::Error && !row.excess ? height : 0);
        m_excessSet->replace(index, row.excess ? height : 0);
    }
    // The entry stays visible for the rest of the sweep, until prepareChart hides it for the next
    // one.
    if (row.excess)
        showExcessInLegend(true);
    m_table->insertRow(index);
    const QStringList cells{QString::number(row.channel), QString::number(row.mhz),
                            zt_per::expectedText(row),    QString::number(row.received),
                            zt_per::perText(row),         verdictText(row.verdict)};
    for (int column = 0; column < cells.size(); ++column) {
        auto *item = new QTableWidgetItem(cells.at(column));
        if (column == VerdictColumn) {
            item->setForeground(verdictColour(row));
            // The reason for an error takes precedence; a screening decision is shown only when
            // there is no error text.
            if (!row.error.isEmpty())
                item->setToolTip(row.error);
            else if (row.decision != zt_per::Decision::None)
                item->setToolTip(zt_per::decisionText(row));
        }
        // The table takes ownership of the item.
        m_table->setItem(index, column, item);
    }
    m_table->scrollToItem(m_table->item(index, 0));
}

void MeasurementPanel::onFinished(bool bStopped)
{
    // The host is closed but kept, so the next golden-unit start can open it again.
    if (m_referenceHost)
        m_referenceHost->close();
    const QString summary = zt_per::sweepSummary(m_rows, m_setup.channels.size(), bStopped);
    // The rows are counted as well, because a sweep can end early: 12 passing rows out of 40
    // channels are reported in red.
    const bool allPassed
        = !bStopped && m_rows.size() == m_setup.channels.size() && zt_per::allPassed(m_rows);
    emit testMessage(summary, allPassed ? QColor(Qt::darkGreen) : QColor(Qt::red));
    setRunning(false);
}

// Writes the rows collected so far. The button is disabled during a sweep, but a direct call then
// gives a partial table. qsError may be null, and it is left alone on success.
bool MeasurementPanel::exportCsv(const QString &qsFileName, QString *qsError) const
{
    // Every byte or nothing: an older file at the name stays as it was when the disk is full.
    QString reason;
    if (!zt_safefile::commit(qsFileName, zt_per::csv(m_rows).toUtf8(),
                             zt_safefile::Replace::Allowed, &reason)) {
        if (qsError)
            *qsError = reason;
        return false;
    }
    return true;
}

bool MeasurementPanel::exportPng(const QString &qsFileName, QString *qsError) const
{
    // grab renders the view as it is now, so the image takes the widget's current size. The format
    // is fixed to PNG whatever the file's extension, and save returns just true or false, hence
    // the general error text.
    if (!m_chartView->grab().save(qsFileName, "PNG")) {
        if (qsError)
            *qsError = QStringLiteral("the image cannot be written");
        return false;
    }
    return true;
}

void MeasurementPanel::exportCsvClicked()
{
    const QString name = QFileDialog::getSaveFileName(
        this, tr("Export the PER results"), QStringLiteral("per.csv"), tr("CSV files (*.csv)"));
    QString error;
    // A cancelled dialog returns an empty name, which ends the export silently.
    if (!name.isEmpty() && !exportCsv(name, &error))
        emit testMessage(QStringLiteral("ERROR: Cannot write the CSV file %1: %2").arg(name, error),
                         QColor(Qt::red));
}

void MeasurementPanel::exportPngClicked()
{
    const QString name = QFileDialog::getSaveFileName(
        this, tr("Export the PER chart"), QStringLiteral("per.png"), tr("PNG images (*.png)"));
    QString error;
    if (!name.isEmpty() && !exportPng(name, &error))
        emit testMessage(QStringLiteral("ERROR: Cannot write the PNG file %1: %2").arg(name, error),
                         QColor(Qt::red));
}
