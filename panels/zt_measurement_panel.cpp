/*
 * Lets the user set up a packet error rate sweep, runs it through m_runner and shows and exports
 * the rows. startMeasurement turns the fields into m_setup; with an external tester it goes
 * straight to runSweep, with a golden unit it first opens and probes the reference port, and the
 * callbacks lead on to runSweep. The runner's signals then feed showRow, updateProgress and
 * onFinished. isRunning covers both the opening phase (m_starting) and the sweep, and the fields
 * are locked by it. What a sweep ran with is kept in m_setup and the m_sweep... members, so that
 * exports describe that sweep.
 */
#include "zt_measurement_panel.h"

#include "zt_per_chart.h"
#include "zt_port_node.h"
#include "zt_progress.h"
#include "zt_progress_bar.h"
#include "zt_safefile.h"
#include "zt_screening_box.h"
#include "zt_serial_settings.h"
#include "zt_settings.h"
#include "zt_sondry_test.h"
#include "zt_sweep.h"
#include "zt_test_values.h"
#include "zt_worker_host.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The values are column positions: the header labels in retranslateUi and the cells built in
// showRow must keep this order.
enum Column { ChannelColumn, MhzColumn, ExpectedColumn, ReceivedColumn, PerColumn, VerdictColumn };

const QString kModeKey = QStringLiteral("MEASURE/mode");
const QString kExpectedKey = QStringLiteral("MEASURE/expected");
const QString kChannelsKey = QStringLiteral("MEASURE/channels");
const QString kDwellKey = QStringLiteral("MEASURE/dwell");
const QString kPhyKey = QStringLiteral("MEASURE/phy");
const QString kLengthKey = QStringLiteral("MEASURE/length");
const QString kLimitKey = QStringLiteral("MEASURE/limit");
const QString kStopOnErrorKey = QStringLiteral("MEASURE/stop_on_error");
const QString kUnitKey = QStringLiteral("MEASURE/unit");
const QString kReferenceInterfaceKey = QStringLiteral("MEASURE/reference_interface");
const QString kSettingsShownKey = QStringLiteral("MEASURE/settings_shown");
const QString kSplitterKey = QStringLiteral("MEASURE/splitter");

// Sorts by a key of its own, so numbers sort as numbers and the failing channels come first.
class SortItem : public QTableWidgetItem
{
public:
    SortItem(const QString &qsText, const QVariant &key)
        : QTableWidgetItem(qsText)
    {
        setData(Qt::UserRole, key);
    }
    // Numeric keys are compared as numbers, so 9 comes before 10, which as text would be the other
    // way round. As soon as one of the two keys is a string, both are compared as text.
    bool operator<(const QTableWidgetItem &other) const override
    {
        const QVariant mine = data(Qt::UserRole);
        const QVariant theirs = other.data(Qt::UserRole);
        if (mine.type() == QVariant::String || theirs.type() == QVariant::String)
            return mine.toString() < theirs.toString();
        return mine.toDouble() < theirs.toDouble();
    }
};

// The row's place in the sweep, kept on its first cell while the table is sorted.
constexpr int RowIndexRole = Qt::UserRole + 1;

// A stored number only when it is one and lies in the field's range; else the field's default.
void restoreSpin(QSpinBox *spin, const QString &qsKey)
{
    bool ok = false;
    // Read as 64 bits, so a number too large for int is turned away by the range test instead of
    // wrapping into the range.
    const qint64 value = readSetting(qsKey).toLongLong(&ok);
    if (ok && value >= spin->minimum() && value <= spin->maximum())
        spin->setValue(int(value));
}

// The combo box must already hold its entries, since the index is checked against their count; a
// stored value that is no valid index leaves the current choice.
void restoreIndex(QComboBox *combo, const QString &qsKey)
{
    bool ok = false;
    const int index = readSetting(qsKey).toInt(&ok);
    if (ok && index >= 0 && index < combo->count())
        combo->setCurrentIndex(index);
}

} // namespace

// Builds the widgets, then the layout, then the connections, and only then restores the settings,
// so that restored values already travel through the connections.
zt_measurement_panel::zt_measurement_panel(zt_sondry_test *dut, QWidget *parent)
    : zt_panel_view(parent)
    , m_dut(dut)
{
    m_settingsToggle = new QToolButton(this);
    m_settingsToggle->setObjectName(QStringLiteral("perSettingsToggle"));
    m_settingsToggle->setCheckable(true);
    m_settingsToggle->setChecked(true);
    m_settingsToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_settingsToggle->setAutoRaise(true);
    m_settingsBox = new QWidget(this);
    m_settingsBox->setObjectName(QStringLiteral("perSettingsBox"));
    m_unitLabel = new QLabel(this);
    m_unitEdit = new QLineEdit(this);
    m_unitEdit->setObjectName(QStringLiteral("perUnitEdit"));
    m_unitEdit->setMaxLength(200);
    m_modeLabel = new QLabel(this);
    m_modeCombo = new QComboBox(this);
    m_modeCombo->setObjectName(QStringLiteral("perModeCombo"));
    // The entries are made empty and get their texts in retranslateUi. The code goes by position:
    // 0 is the external tester, 1 the golden unit.
    m_modeCombo->addItems({QString(), QString()});
    m_modeCombo->setCurrentIndex(1);
    m_referenceLabel = new QLabel(this);
    m_referenceCombo = new QComboBox(this);
    m_referenceCombo->setObjectName(QStringLiteral("perReferenceCombo"));
    m_referenceCombo->setEditable(true);
    // As in the port field, a typed path is not completed into a listed one that it begins.
    m_referenceCombo->setCompleter(nullptr);
    connect(m_referenceCombo, &QComboBox::currentTextChanged, m_referenceCombo,
            &QWidget::setToolTip);
    m_referenceInterfaceLabel = new QLabel(this);
    m_referenceInterfaceCombo = new QComboBox(this);
    m_referenceInterfaceCombo->setObjectName(QStringLiteral("perReferenceInterfaceCombo"));
    // In the order of zt_serial_line::Interface.
    m_referenceInterfaceCombo->addItems({QString(), QString()});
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
    // The range is that of one byte; startMeasurement narrows the value to quint8 and relies on
    // this.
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
    // Export works before any sweep as well; the headers then describe the current fields.
    m_csvButton = new QPushButton(this);
    m_csvButton->setObjectName(QStringLiteral("perCsvButton"));
    m_pngButton = new QPushButton(this);
    m_pngButton->setObjectName(QStringLiteral("perPngButton"));

    auto *form = new QFormLayout(m_settingsBox);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(m_unitLabel, m_unitEdit);
    form->addRow(m_modeLabel, m_modeCombo);
    form->addRow(m_referenceLabel, m_referenceCombo);
    form->addRow(m_referenceInterfaceLabel, m_referenceInterfaceCombo);
    form->addRow(m_expectedLabel, m_expectedSpin);
    form->addRow(m_channelsLabel, m_channelsEdit);
    form->addRow(m_dwellLabel, m_dwellSpin);
    form->addRow(m_phyLabel, m_phyCombo);
    form->addRow(m_lengthLabel, m_lengthSpin);
    form->addRow(m_limitLabel, m_limitSpin);
    form->addRow(m_stopOnErrorCheck);
    m_screeningBox = new zt_screening_box(this);
    form->addRow(m_screeningBox);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_startButton);
    buttons->addWidget(m_stopButton);
    buttons->addStretch();
    buttons->addWidget(m_csvButton);
    buttons->addWidget(m_pngButton);

    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("perProgressBar"));
    m_progressBar->setFormat(QStringLiteral("%v / %m"));
    m_progressLabel = new QLabel(this);
    m_progressLabel->setObjectName(QStringLiteral("perProgressLabel"));
    auto *progress = new QHBoxLayout;
    progress->addWidget(m_progressBar, 1);
    progress->addWidget(m_progressLabel, 2);
    m_progressBar->hide();
    m_progressLabel->hide();
    // Runs only between setRunning(true) and setRunning(false); it keeps the remaining time moving
    // while a channel with a long dwell brings no signal.
    m_progressTimer.setInterval(1000);
    connect(&m_progressTimer, &QTimer::timeout, this, &zt_measurement_panel::updateProgress);

    m_chart = new zt_per_chart(this);
    m_chart->setObjectName(QStringLiteral("perChartBox"));

    m_table = new QTableWidget(0, 6, this);
    m_table->setObjectName(QStringLiteral("perTable"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(ChannelColumn, Qt::AscendingOrder);

    // The chart takes the room; the table below it gives way as far as one wants.
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("perSplitter"));
    // Neither the chart nor the table can be dragged down to nothing.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(m_chart);
    m_splitter->addWidget(m_table);
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_settingsToggle, 0, Qt::AlignLeft);
    // Short of room the settings scroll, so they never hold the window above 700 pixels.
    auto *settingsArea = new QScrollArea(this);
    settingsArea->setObjectName(QStringLiteral("perSettingsArea"));
    settingsArea->setWidget(m_settingsBox);
    settingsArea->setWidgetResizable(true);
    settingsArea->setFrameShape(QFrame::NoFrame);
    settingsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the Maximum policy the size hint is the upper bound for the height, so the area never
    // takes more than its settings need but can shrink below that.
    settingsArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_settingsArea = settingsArea;
    layout->addWidget(m_settingsArea);
    layout->addLayout(buttons);
    layout->addLayout(progress);
    layout->addWidget(m_splitter, 1);

    // A change of mode swaps which fields can be edited: the reference ones or the expected count.
    connect(m_modeCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &zt_measurement_panel::updateModeFields);
    // Moves the limit in the chart at once, without preparing the chart anew.
    connect(m_limitSpin, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            [this](double limit) { m_chart->setLimit(limit); });
    connect(m_settingsToggle, &QToolButton::toggled, this, &zt_measurement_panel::setSettingsShown);
    connect(m_startButton, &QPushButton::clicked, this, &zt_measurement_panel::startMeasurement);
    connect(m_stopButton, &QPushButton::clicked, this, &zt_measurement_panel::stopMeasurement);
    connect(m_csvButton, &QPushButton::clicked, this, &zt_measurement_panel::exportCsvClicked);
    connect(m_pngButton, &QPushButton::clicked, this, &zt_measurement_panel::exportPngClicked);
    // Keeps the identity from the latest probe of the device, whoever started it; runSweep hands
    // it to the runner and the export headers print it.
    connect(m_dut, &zt_sondry_test::probeFinished, this,
            [this](const zt_probe::DeviceInfo &info) { m_dutInfo = info; });
    connect(&m_runner, &zt_per_runner::message, this, &zt_measurement_panel::testMessage);
    connect(&m_runner, &zt_per_runner::rowReady, this, &zt_measurement_panel::showRow);
    // m_channelIndex starts at -1 in runSweep, so the first channel of a sweep becomes index 0.
    // The clock restarts here to measure the time spent in this channel alone.
    connect(&m_runner, &zt_per_runner::channelStarted, this, [this](int channel) {
        ++m_channelIndex;
        m_currentChannel = channel;
        m_channelClock.start();
        updateProgress();
    });
    connect(&m_runner, &zt_per_runner::finished, this, &zt_measurement_panel::onFinished);

    restoreSettings();
    retranslateUi();
    updateModeFields();
    // Comes last because prepareChart reads the limit field, which restoreSettings may just have
    // changed.
    prepareChart({});
}

void zt_measurement_panel::restoreSettings()
{
    restoreIndex(m_modeCombo, kModeKey);
    restoreIndex(m_phyCombo, kPhyKey);
    restoreIndex(m_referenceInterfaceCombo, kReferenceInterfaceKey);
    restoreSpin(m_expectedSpin, kExpectedKey);
    restoreSpin(m_dwellSpin, kDwellKey);
    restoreSpin(m_lengthSpin, kLengthKey);
    QList<int> channels;
    QString error;
    const QString storedChannels = readSetting(kChannelsKey);
    // The text is put back only if it still parses as channels with 39 as the highest; otherwise
    // the field keeps its "0-39".
    if (zt_sweep::parseChannels(storedChannels, 39, &channels, &error))
        m_channelsEdit->setText(storedChannels);
    bool ok = false;
    const double limit = readSetting(kLimitKey).toDouble(&ok);
    // A stored "nan" converts without an error but fails these comparisons, so it is dropped like
    // any number out of range.
    if (ok && limit >= 0 && limit <= 100)
        m_limitSpin->setValue(limit);
    // With nothing stored this box is off, whereas the settings below are shown: one asks for
    // "on", the other for anything but "off".
    m_stopOnErrorCheck->setChecked(readSetting(kStopOnErrorKey) == QLatin1String("on"));
    m_screeningBox->restoreSettings();
    m_unitEdit->setText(readSetting(kUnitKey).left(m_unitEdit->maxLength()));
    const bool shown = readSetting(kSettingsShownKey) != QLatin1String("off");
    m_settingsToggle->setChecked(shown);
    // Called directly because setChecked emits toggled only on a change; with the toggle already
    // checked, the arrow would otherwise never be set.
    setSettingsShown(shown);
    // Stored as Base64 since the settings hold text. With nothing stored, restoreState refuses the
    // empty data and the stretch factors decide the sizes.
    m_splitter->restoreState(QByteArray::fromBase64(readSetting(kSplitterKey).toLatin1()));
}

void zt_measurement_panel::setSettingsShown(bool bShown)
{
    // Hides the whole scroll area, not just the box in it, so that no empty frame keeps the space.
    m_settingsArea->setVisible(bShown);
    m_settingsToggle->setArrowType(bShown ? Qt::DownArrow : Qt::RightArrow);
}

void zt_measurement_panel::saveSettings() const
{
    const auto onOff = [](bool bOn) {
        return bOn ? QStringLiteral("on") : QStringLiteral("off");
    };
    // The screening box contributes its own pairs, and all of them go out in one write.
    QList<QPair<QString, QString>> values = m_screeningBox->settingsToSave();
    // Combo boxes are saved by position, so the order of their entries is part of the stored
    // format. The limit has at most three digits before and two after the point, which the six
    // significant digits of QString::number keep in full.
    values << qMakePair(kModeKey, QString::number(m_modeCombo->currentIndex()))
           << qMakePair(kPhyKey, QString::number(m_phyCombo->currentIndex()))
           << qMakePair(kReferenceInterfaceKey,
                        QString::number(m_referenceInterfaceCombo->currentIndex()))
           << qMakePair(kExpectedKey, QString::number(m_expectedSpin->value()))
           << qMakePair(kDwellKey, QString::number(m_dwellSpin->value()))
           << qMakePair(kLengthKey, QString::number(m_lengthSpin->value()))
           << qMakePair(kChannelsKey, m_channelsEdit->text())
           << qMakePair(kLimitKey, QString::number(m_limitSpin->value()))
           << qMakePair(kStopOnErrorKey, onOff(m_stopOnErrorCheck->isChecked()))
           << qMakePair(kUnitKey, m_unitEdit->text())
           << qMakePair(kSettingsShownKey, onOff(m_settingsToggle->isChecked()))
           << qMakePair(kSplitterKey, QString::fromLatin1(m_splitter->saveState().toBase64()));
    writeSettings(values);
}

zt_measurement_panel::~zt_measurement_panel()
{
    // The child widgets still exist here, as QWidget's destructor deletes them only after this
    // body, so their values can be read.
    saveSettings();
    // The runner's workers go with the window; no sweep may outlive them.
    if (m_runner.isRunning())
        m_runner.disconnect(this);
}

void zt_measurement_panel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

// Called by the constructor for the first texts and again on each language change, so whatever it
// sets must be safe to set twice.
void zt_measurement_panel::retranslateUi()
{
    // The panel need not sit in a dock; under any other parent there is no title to set.
    if (auto *dock = qobject_cast<QDockWidget *>(parentWidget()))
        dock->setWindowTitle(tr("Measurement"));
    m_settingsToggle->setText(tr("Settings"));
    m_settingsToggle->setToolTip(tr("Show or fold away the settings, to give the chart the room"));
    m_unitLabel->setText(tr("Unit"));
    m_unitEdit->setPlaceholderText(tr("Serial number, for the exports"));
    m_modeLabel->setText(tr("Mode"));
    m_modeCombo->setItemText(0, tr("External tester"));
    m_modeCombo->setItemText(1, tr("Golden unit"));
    m_referenceLabel->setText(tr("Reference port"));
    m_referenceInterfaceLabel->setText(tr("Interface"));
    m_referenceInterfaceCombo->setItemText(0, tr("HCI"));
    m_referenceInterfaceCombo->setItemText(1, tr("2-wire"));
    m_referenceInterfaceCombo->setToolTip(
        tr("The test interface the reference speaks. On the interface of the device under test "
           "it takes that device's baud rate; on the other, 57600 baud for HCI and 19200 for "
           "2-wire"));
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
    // Once sorted, a table row says nothing about the place in m_rows: sorted by verdict, row 0
    // may show the eighth result. The index stored on the first cell leads back to it.
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem *first = m_table->item(row, ChannelColumn);
        const int index = first ? first->data(RowIndexRole).toInt() : -1;
        QTableWidgetItem *item = m_table->item(row, VerdictColumn);
        // Only the text changes. The sort key stays, so a new language does not reorder the rows.
        if (item && index >= 0 && index < m_rows.size())
            item->setText(verdictText(m_rows.at(index).verdict));
    }
    // The progress text is put together from translated parts and has to be built again as well.
    updateProgress();
}

QString zt_measurement_panel::verdictText(zt_per::Verdict verdict) const
{
    // A PER row is never skipped; one that could not be measured reads as an error.
    return zt_verdict::text(verdict == zt_per::Verdict::Skipped ? zt_per::Verdict::Error : verdict);
}

// The reference fields are open only for a golden unit and the expected count only for an external
// tester; while a sweep starts or runs, all three are locked.
void zt_measurement_panel::updateModeFields()
{
    const bool golden = m_modeCombo->currentIndex() == 1;
    m_referenceCombo->setEnabled(golden && !isRunning());
    m_referenceInterfaceCombo->setEnabled(golden && !isRunning());
    m_expectedSpin->setEnabled(!golden && !isRunning());
}

void zt_measurement_panel::setPortItems(const QStringList &items, const QString &qsPreferred)
{
    // Given again unchanged, as every refresh of the port list does, the field is left alone:
    // refilling it would move the cursor of someone typing in it.
    QStringList current;
    for (int index = 0; index < m_referenceCombo->count(); ++index)
        current << m_referenceCombo->itemText(index);
    if (current == items && qsPreferred == m_preferredPort)
        return;
    // Must be read before clear empties the field. A typed path that is in no list survives this
    // way too.
    QString choice = m_referenceCombo->currentText();
    // The preferred port wins only when it has changed and is listed. If it stays the same while a
    // new port appears, the user's own choice is kept.
    if (!qsPreferred.isEmpty() && qsPreferred != m_preferredPort && items.contains(qsPreferred))
        choice = qsPreferred;
    m_preferredPort = qsPreferred;
    m_referenceCombo->clear();
    m_referenceCombo->addItems(items);
    // In an editable box this sets the text even when no entry matches, so a typed path comes back
    // as it was.
    if (!choice.isEmpty())
        m_referenceCombo->setCurrentText(choice);
    // The port's path leads, as in the port field; the description may run off the end.
    m_referenceCombo->lineEdit()->setCursorPosition(0);
}

bool zt_measurement_panel::isRunning() const
{
    // The runner is still idle while the reference is opened and probed; m_starting fills that
    // gap, so a second start is refused then too.
    return m_starting || m_runner.isRunning();
}

// The reference fields and the expected count are missing from this list because they depend on
// the mode as well; updateModeFields handles them.
void zt_measurement_panel::setRunning(bool bRunning)
{
    for (QWidget *field :
         std::initializer_list<QWidget *>{m_unitEdit, m_modeCombo, m_channelsEdit, m_dwellSpin,
                                          m_phyCombo, m_lengthSpin, m_limitSpin, m_stopOnErrorCheck,
                                          m_screeningBox, m_startButton, m_csvButton, m_pngButton})
        field->setEnabled(!bRunning);
    m_stopButton->setEnabled(bRunning);
    // This asks isRunning and not the argument, so callers have to bring m_starting and the runner
    // into their new state before calling setRunning.
    updateModeFields();
    if (bRunning)
        m_progressTimer.start();
    else
        m_progressTimer.stop();
    updateProgress();
    // With a golden unit this goes out twice with true, once when the opening starts and once when
    // the sweep does; receivers must cope with the repeat.
    emit runningChanged(bRunning);
}

// Collects and checks the input, then either starts the sweep at once or begins to open the
// reference. In the second case it returns early, and the opened and probeFinished handlers below
// carry on later.
void zt_measurement_panel::startMeasurement()
{
    if (isRunning())
        return;
    zt_per_setup setup;
    QString error;
    // The same parser and the same upper bound of 39 as in restoreSettings; the parser's own text
    // is what the user sees.
    if (!zt_sweep::parseChannels(m_channelsEdit->text(), 39, &setup.channels, &error)) {
        emit testMessage(error, QColor(Qt::red));
        return;
    }
    const bool golden = m_modeCombo->currentIndex() == 1;
    setup.mode = golden ? zt_per_setup::Mode::GoldenUnit : zt_per_setup::Mode::ExternalTester;
    setup.dwellMs = m_dwellSpin->value();
    // The PHY code is the position plus one, so the first entry gives 1.
    setup.phy = quint8(m_phyCombo->currentIndex() + 1);
    setup.dataLength = quint8(m_lengthSpin->value());
    setup.limitPercent = m_limitSpin->value();
    setup.expectedPerChannel = m_expectedSpin->value();
    setup.stopOnError = m_stopOnErrorCheck->isChecked();
    setup.screening = m_screeningBox->settings();
    m_setup = setup;

    if (!m_dut->isOpen()) {
        emit testMessage(tr("ERROR: Open the device under test first"), QColor(Qt::red));
        return;
    }
    // A test already under way on the device would share its port with the sweep.
    if (m_deviceBusy) {
        emit testMessage(tr("ERROR: A test is running on the device under test, "
                            "start the sweep when it ends"),
                         QColor(Qt::red));
        return;
    }
    // An external tester needs no second port, so none of the checks and handlers below apply.
    if (!golden) {
        runSweep();
        return;
    }
    // An entry may carry a description behind the path; only the port name is wanted from here on.
    const QString port = zt_serial_settings::portNameFromItem(m_referenceCombo->currentText());
    if (port.trimmed().isEmpty()) {
        emit testMessage(tr("ERROR: Choose a reference port other than the device "
                            "under test"),
                         QColor(Qt::red));
        return;
    }
    // The device under test by any of its names: its own, a link to it, its path spelt
    // another way.
    if (zt_port_node::sameDevice(port, m_dut->portName())) {
        emit testMessage(tr("ERROR: The reference port %1 and the device port %2 are the same "
                            "device")
                             .arg(port, zt_port_node::systemLocation(m_dut->portName())),
                         QColor(Qt::red));
        return;
    }
    // The host is made for the first golden sweep and then reused. The connections are made in the
    // same branch, so later starts do not attach the handlers a second time.
    if (!m_referenceHost) {
        m_referenceHost = new zt_worker_host(this);
        connect(m_referenceHost->worker(), qOverload<QString, QColor>(&zt_sondry_test::testMessage),
                this, [this](const QString &qsText, const QColor &qColor) {
                    emit testMessage(tr("Reference: %1").arg(qsText), qColor);
                });
        connect(
            m_referenceHost, &zt_worker_host::opened, this,
            [this](qint32 code, const QString &qsMessage) {
                // Cleared first, because the ways out below end in setRunning(false), which asks
                // isRunning. It is set again further down if a probe follows.
                m_starting = false;
                // Stop was pressed while the port was opening. This is checked before the result,
                // so a failed open is then reported as a stop too.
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
                // The answer arrives in the probeFinished handler, which continues the start.
                emit m_referenceHost->worker()->startProbe();
            });
        connect(m_referenceHost->worker(), &zt_sondry_test::probeFinished, this,
                [this](const zt_probe::DeviceInfo &info) {
                    // A probe that ends outside a start, for instance one that answers late, must
                    // not set off a sweep.
                    if (!m_starting)
                        return;
                    m_starting = false;
                    // The second point where a stop is noticed, for one pressed during the probe.
                    if (m_startStopped) {
                        endStoppedStart();
                        return;
                    }
                    // Has to be stored before runSweep, which passes it to the runner.
                    m_referenceInfo = info;
                    runSweep();
                });
    }
    // The reference shares the line settings of the device under test; on another interface
    // it runs at that interface's usual rate instead of the device's.
    zt_serial_line::Settings line;
    line.port = port;
    line.testInterface = m_referenceInterfaceCombo->currentIndex() == 1
                             ? zt_serial_line::Interface::TwoWire
                             : zt_serial_line::Interface::Hci;
    // With both on HCI and the device at 115200 baud, the reference gets 115200 too. If the
    // reference is on 2-wire instead, baudChosen is false and no rate is copied.
    line.baudChosen = line.testInterface == m_dut->testInterface();
    if (line.baudChosen)
        line.baudRate = m_dut->baudRate();
    line.dataBits = m_dut->dataBits();
    line.parity = m_dut->parity();
    line.stopBits = m_dut->stopBits();
    line.flowControl = m_dut->flowControl();
    // The reference repeats its commands as the device does, set before the port is opened.
    m_referenceHost->worker()->setRepeat(m_dut->repeatCount(), m_dut->repeatInterval());
    // Forgets a stop from an earlier start, which would otherwise end this one in the opened
    // handler.
    m_startStopped = false;
    // False means the open could not even begin. Nothing has been locked yet at this point, so
    // there is nothing to undo.
    if (!m_referenceHost->open(line, &error)) {
        emit testMessage(QStringLiteral("ERROR: Failed to open device[%1], %2").arg(port, error),
                         QColor(Qt::red));
        return;
    }
    // Set before setRunning, since updateModeFields locks the reference fields by what isRunning
    // says.
    m_starting = true;
    setRunning(true);
}

// Reached directly for an external tester and from the probe handler for a golden unit. It clears
// what the last sweep left, records the conditions of this one and starts the runner.
void zt_measurement_panel::runSweep()
{
    // An external tester has no second worker, and m_referenceHost may never have been made, so it
    // is touched for a golden unit only.
    m_runner.setWorkers(m_dut, m_setup.mode == zt_per_setup::Mode::GoldenUnit
                                   ? m_referenceHost->worker()
                                   : nullptr);
    m_runner.setDeviceInfo(m_dutInfo, m_referenceInfo);
    prepareChart(m_setup.channels);
    // Rows and table are emptied together, because the cells hold indexes into m_rows.
    m_rows.clear();
    m_table->setRowCount(0);
    // From here to the reference port the conditions are copied, so a later change of a field does
    // not alter what the exports say. A valid m_sweepStarted also tells them that a sweep has been
    // started.
    m_sweepStarted = QDateTime::currentDateTime();
    m_sweepUnit = m_unitEdit->text().trimmed();
    m_sweepPort = zt_serial_settings::portLocation(m_dut->portName());
    m_sweepReferencePort
        = m_setup.mode == zt_per_setup::Mode::GoldenUnit
              ? zt_serial_settings::portLocation(m_referenceHost->worker()->portName())
              : QString();
    // Index -1 means that no channel has started; the first channelStarted raises it to 0.
    m_channelIndex = -1;
    m_currentChannel = -1;
    m_doneElapsedMs = 0;
    m_sweepClock.start();
    m_chart->setState(zt_per_chart::State::Running);
    // The fields cannot change while it runs; the chart takes their room.
    m_settingsToggle->setChecked(false);
    QString error;
    // On a refusal the golden path has already opened the reference and locked the fields, so both
    // are undone here.
    if (!m_runner.start(m_setup, &error)) {
        emit testMessage(error, QColor(Qt::red));
        if (m_referenceHost)
            m_referenceHost->close();
        setRunning(false);
        return;
    }
    setRunning(true);
}

void zt_measurement_panel::stopMeasurement()
{
    // The reference's open or probe is on its way; the sweep is not started after it.
    if (m_starting) {
        // An open or probe under way is not broken off. The flag is read by whichever handler
        // comes next, and until then the panel still counts as running.
        m_startStopped = true;
        return;
    }
    // The buttons and fields are released in onFinished, once the runner reports its end.
    m_runner.stop();
}

// Both callers have cleared m_starting already, so setRunning(false) finds nothing running and
// unlocks the reference fields as well.
void zt_measurement_panel::endStoppedStart()
{
    m_startStopped = false;
    if (m_referenceHost)
        m_referenceHost->close();
    emit testMessage(tr("PER sweep stopped before it started"), QColor(Qt::red));
    setRunning(false);
}

void zt_measurement_panel::prepareChart(const QList<int> &channels)
{
    m_chart->prepare(channels, m_limitSpin->value());
}

void zt_measurement_panel::showRow(const zt_per::ChannelRow &row)
{
    // Taken before the row is appended, so it is the row's position in m_rows and in the chart.
    const int index = m_rows.size();
    m_rows << row;
    // Freezes the time the finished rows took; updateProgress sets it against their dwell times to
    // estimate the rest.
    m_doneElapsedMs = m_sweepClock.isValid() ? m_sweepClock.elapsed() : 0;
    m_chart->setRows(m_rows);
    // Rows are placed unsorted, then the table sorts them by the column chosen.
    m_table->setSortingEnabled(false);
    const int tableRow = m_table->rowCount();
    m_table->insertRow(tableRow);
    // An over-count may carry the verdict Error but did bring a number of packets, so it counts as
    // measured.
    const bool measured = row.verdict != zt_per::Verdict::Error || row.excess;
    // Sort keys beyond any percentage: in ascending order 0.5 % comes before 30.8 %, then the
    // over-counts at 1000, then the channels that were not measured at 2000.
    const double perKey = row.excess ? 1000.0 : (measured ? row.perPercent : 2000.0);
    // Failing first: errors, over-counts and failures before passes, each by channel.
    const int severity = row.verdict == zt_per::Verdict::Pass   ? 2
                         : row.verdict == zt_per::Verdict::Fail ? 1
                                                                : 0;
    // One cell for each value of Column, in that order. The verdict key joins severity and
    // channel: an error on channel 39 gives 39, a failure on 12 gives 112, a pass on 3 gives 203.
    // Channels stay below 100, so the groups cannot overlap.
    const QList<QTableWidgetItem *> cells{
        new SortItem(QString::number(row.channel), row.channel),
        new SortItem(QString::number(row.mhz), row.mhz),
        new SortItem(zt_per::expectedText(row), row.expected),
        new SortItem(QString::number(row.received), row.received),
        new SortItem(zt_per::perText(row), perKey),
        new SortItem(verdictText(row.verdict), severity * 100 + row.channel)};
    // The index sits on the item itself and so moves along when the table is sorted.
    cells.first()->setData(RowIndexRole, index);
    // The chart can answer for this index only because setRows above has already given it the new
    // row.
    const QString tip = m_chart->toolTipAt(index);
    for (int column = 0; column < cells.size(); ++column) {
        QTableWidgetItem *item = cells.at(column);
        item->setToolTip(tip);
        if (column == VerdictColumn) {
            item->setForeground(zt_per_chart::verdictColour(row));
            // On the verdict cell an error text takes precedence over the decision's text; without
            // either, the chart's tip stays as on the other cells.
            if (!row.error.isEmpty())
                item->setToolTip(row.error);
            else if (row.decision != zt_per::Decision::None)
                item->setToolTip(zt_per::decisionText(row));
        }
        // From here on the table owns the item.
        m_table->setItem(tableRow, column, item);
    }
    // Switching sorting back on sorts at once, so tableRow may no longer be the row just filled.
    m_table->setSortingEnabled(true);
    // Follows the item, not the row number, and so finds the new row wherever the sort has put it.
    m_table->scrollToItem(cells.first());
    updateProgress();
}

// Works everything out afresh from the current state, so the timer, the runner's signals and a
// language change can all call it at any time.
void zt_measurement_panel::updateProgress()
{
    QString text;
    const int total = m_setup.channels.size();
    if (m_runner.isRunning() && total > 0) {
        zt_progress::Work work;
        const int done = m_rows.size();
        // With three rows done and the fourth channel started, the index 3 is not below 3 and a
        // channel is in progress. When its row arrives four are done, and the test fails until the
        // next channel starts.
        const bool inChannel = m_channelIndex >= done && m_currentChannel >= 0;
        work.doneNominalMs = qint64(done) * m_setup.dwellMs;
        work.doneElapsedMs = m_doneElapsedMs;
        work.doneUnits = done;
        if (inChannel) {
            work.currentNominalMs = m_setup.dwellMs;
            work.currentElapsedMs = m_channelClock.isValid() ? m_channelClock.elapsed() : 0;
            work.currentUnits = 1;
        }
        // Channels neither done nor in progress: of 40 with 3 done and one under way, 36 are left.
        // The lower bound keeps the estimate from ever being given a negative count.
        const int rest = qMax(0, total - done - (inChannel ? 1 : 0));
        work.restNominalMs = qint64(rest) * m_setup.dwellMs;
        work.restUnits = rest;
        const QString left = zt_progress::durationText(zt_progress::timeLeftMs(work));
        text = inChannel
                   ? tr("Channel %1 (%2 of %3), about %4 left")
                         .arg(m_currentChannel)
                         .arg(m_channelIndex + 1)
                         .arg(total)
                         .arg(left)
                   : tr("%1 of %2 channels done, about %3 left").arg(done).arg(total).arg(left);
        zt_progress_bar::setProgress(m_progressBar, total, done);
    } else if (m_starting) {
        text = tr("Opening the reference...");
        // An empty range makes Qt show a busy indicator, as there is nothing to count while the
        // port opens. setProgress replaces it once the sweep runs.
        m_progressBar->setRange(0, 0);
    }
    // The text doubles as the state: it is empty when nothing starts or runs, and then the bar and
    // the label disappear.
    m_progressBar->setVisible(!text.isEmpty());
    m_progressLabel->setVisible(!text.isEmpty());
    m_progressLabel->setText(text);
    // The timer calls this every second, but receivers hear only of a text that differs from the
    // last one.
    if (text != m_progressText) {
        m_progressText = text;
        emit progressChanged(text);
    }
}

void zt_measurement_panel::onFinished(bool bStopped)
{
    // The reference is open only for the length of a sweep; closing it frees the port for other
    // use.
    if (m_referenceHost)
        m_referenceHost->close();
    const QString summary = zt_per::sweepSummary(m_rows, m_setup.channels.size(), bStopped);
    // Green needs a row for every channel, not only passes among those present: a sweep that ended
    // after 10 of 40 channels stays red even if all ten passed.
    const bool allPassed
        = !bStopped && m_rows.size() == m_setup.channels.size() && zt_per::allPassed(m_rows);
    m_chart->setState(bStopped ? zt_per_chart::State::Stopped : zt_per_chart::State::Finished);
    emit testMessage(summary, allPassed ? QColor(Qt::darkGreen) : QColor(Qt::red));
    setRunning(false);
}

QString zt_measurement_panel::identityText(const zt_probe::DeviceInfo &info) const
{
    // Three cases are told apart: no answer to the probe, an answer without version or address,
    // and an identity made of whichever of the two came.
    if (!info.answered())
        return tr("not known (the probe was not answered)");
    QStringList parts;
    if (info.hasVersion) {
        // The subversion is padded to four hexadecimal digits, so 26 reads as 0x001a.
        parts << zt_probe::companyText(info.manufacturer)
              << tr("Bluetooth %1, LMP subversion 0x%2")
                     .arg(zt_probe::coreVersionName(info.lmpVersion))
                     .arg(info.lmpSubversion, 4, 16, QLatin1Char('0'));
    }
    if (info.hasAddress)
        parts << tr("address %1").arg(zt_probe::addressText(info.address));
    return parts.isEmpty() ? tr("answered, no identity given") : parts.join(QStringLiteral(", "));
}

// The lines stand at the head of both exports. After a sweep has started they come from its
// recorded conditions; before that they come from the fields as they are now.
QStringList zt_measurement_panel::headerLines() const
{
    const bool swept = m_sweepStarted.isValid();
    const QDateTime when = swept ? m_sweepStarted : QDateTime::currentDateTime();
    const QString unit = swept ? m_sweepUnit : m_unitEdit->text().trimmed();
    const QString port = swept ? m_sweepPort : zt_serial_settings::portLocation(m_dut->portName());
    const bool golden
        = swept ? m_setup.mode == zt_per_setup::Mode::GoldenUnit : m_modeCombo->currentIndex() == 1;
    // Both sources give the code, which is the list position plus one; the name is looked up below
    // with one subtracted again.
    const int phy = swept ? m_setup.phy : m_phyCombo->currentIndex() + 1;
    const int length = swept ? m_setup.dataLength : m_lengthSpin->value();
    const int dwell = swept ? m_setup.dwellMs : m_dwellSpin->value();
    const double limit = swept ? m_setup.limitPercent : m_limitSpin->value();
    QStringList lines;
    lines << tr("Date: %1").arg(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
          << tr("Unit: %1").arg(unit.isEmpty() ? tr("not given") : unit)
          << tr("Port: %1").arg(port.isEmpty() ? tr("none") : port)
          << tr("Device: %1").arg(identityText(m_dutInfo));
    if (golden) {
        lines << tr("Reference: %1, %2")
                     .arg(swept ? m_sweepReferencePort
                                : zt_serial_settings::portNameFromItem(
                                    m_referenceCombo->currentText()),
                          identityText(m_referenceInfo));
    }
    // A code outside this list is printed as its bare number instead of leaving a gap.
    const QStringList phys = zt_test_values::blePhyTexts(zt_hci::BleCommand::EnTxTest);
    lines << tr("Settings: %1, %2, %3 bytes, dwell %4 ms, limit %5 %")
                 .arg(golden ? tr("golden unit") : tr("external tester"))
                 .arg(phys.value(phy - 1, QString::number(phy)))
                 .arg(length)
                 .arg(dwell)
                 .arg(QString::number(limit, 'f', 2));
    return lines;
}

// Joins "per", the unit and the time with underscores: unit "SN 12/7" gives a name that begins
// with per_SN_12_7_ and ends in the time and the suffix.
QString zt_measurement_panel::defaultExportName(const QString &qsSuffix) const
{
    const bool swept = m_sweepStarted.isValid();
    QString name = swept ? m_sweepUnit : m_unitEdit->text().trimmed();
    // Without a unit the last part of the port's path stands in, so /dev/ttyUSB0 becomes ttyUSB0.
    // If that is empty too, the name goes without this part.
    if (name.isEmpty())
        name = QFileInfo(swept ? m_sweepPort : zt_serial_settings::portLocation(m_dut->portName()))
                   .fileName();
    // A scanned serial number may carry anything; a file name keeps the plain characters.
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    // Keeps a long unit text, which may have up to 200 characters, from stretching the file name
    // too far.
    name = name.left(64);
    const QDateTime when = swept ? m_sweepStarted : QDateTime::currentDateTime();
    QString base = QStringLiteral("per");
    if (!name.isEmpty())
        base += QLatin1Char('_') + name;
    return base + QLatin1Char('_') + when.toString(QStringLiteral("yyyyMMdd-HHmmss"))
           + QLatin1Char('.') + qsSuffix;
}

bool zt_measurement_panel::exportCsv(const QString &qsFileName, QString *qsError) const
{
    // The descriptive lines all begin with "# ", so a reader can skip them and find the table that
    // follows.
    QString text = QStringLiteral("# %1\n").arg(tr("PER sweep"));
    QStringList lines = headerLines();
    // The chart's summary is empty when it has no result to tell; the line is then left out.
    const QString summary = m_chart->summary();
    if (!summary.isEmpty())
        lines << tr("Result: %1").arg(summary);
    for (const QString &line : qAsConst(lines))
        text += QStringLiteral("# ") + line + QLatin1Char('\n');
    text += zt_per::csv(m_rows);
    // Every byte or nothing: an older file at the name stays as it was when the disk is full.
    QString reason;
    if (!zt_safefile::commit(qsFileName, text.toUtf8(), zt_safefile::Replace::Allowed, &reason)) {
        // The caller may pass no pointer if it does not want the reason.
        if (qsError)
            *qsError = reason;
        return false;
    }
    return true;
}

bool zt_measurement_panel::exportPng(const QString &qsFileName, QString *qsError) const
{
    const QString unit = m_sweepStarted.isValid() ? m_sweepUnit : m_unitEdit->text().trimmed();
    const QString title = unit.isEmpty() ? tr("PER sweep") : tr("PER sweep, unit %1").arg(unit);
    const QImage image = m_chart->picture(title, headerLines());
    // The picture is encoded in memory first, so an encoding failure never touches the file, and
    // the finished bytes are then written in one commit as for the CSV.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QString reason;
    if (!image.save(&buffer, "PNG")) {
        reason = tr("the image cannot be encoded");
    } else if (zt_safefile::commit(qsFileName, bytes, zt_safefile::Replace::Allowed, &reason)) {
        return true;
    }
    // Reached by both failures, the encoding and the writing; each has put its own text into
    // reason.
    if (qsError)
        *qsError = reason;
    return false;
}

void zt_measurement_panel::exportCsvClicked()
{
    const QString name = QFileDialog::getSaveFileName(this, tr("Export the PER results"),
                                                      defaultExportName(QStringLiteral("csv")),
                                                      tr("CSV files (*.csv)"));
    // Cancelling the dialog gives an empty name: nothing is written and no error is shown.
    QString error;
    if (!name.isEmpty() && !exportCsv(name, &error))
        emit testMessage(tr("ERROR: Cannot write the CSV file %1: %2").arg(name, error),
                         QColor(Qt::red));
}

void zt_measurement_panel::exportPngClicked()
{
    const QString name = QFileDialog::getSaveFileName(this, tr("Export the PER chart"),
                                                      defaultExportName(QStringLiteral("png")),
                                                      tr("PNG images (*.png)"));
    // As for the CSV, an empty name ends it quietly, and the error text is read only after
    // exportPng has returned false.
    QString error;
    if (!name.isEmpty() && !exportPng(name, &error))
        emit testMessage(tr("ERROR: Cannot write the PNG file %1: %2").arg(name, error),
                         QColor(Qt::red));
}
