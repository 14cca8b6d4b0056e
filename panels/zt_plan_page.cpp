/*
 * Runs a loaded test plan on several ports at once and shows it as a table of steps by device. The
 * ticked ports give the unit fields and the table's columns. run() checks plan, ports, units and
 * store, then starts a station whose signals fill the cells, the progress and the log. The
 * handlers find a device's column through m_runPorts, which is why it is set before the start.
 * setRunning() switches the controls; the results stay with the station, for the PDF reports,
 * until the next run replaces it.
 */
#include "zt_plan_page.h"

#include "zt_plan_pdf.h"
#include "zt_plan_station.h"
#include "zt_progress.h"
#include "zt_progress_bar.h"
#include "zt_results_store.h"
#include "zt_serial_settings.h"
#include "zt_settings.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Red stands for every verdict other than Pass, errors included.
QColor verdictColour(zt_plan::Verdict verdict)
{
    return verdict == zt_plan::Verdict::Pass ? QColor(Qt::darkGreen) : QColor(Qt::red);
}

} // namespace

// The widgets are made without their texts; retranslateUi() supplies those, here and again on a
// change of language.
zt_plan_page::zt_plan_page(QWidget *parent)
    : zt_panel_view(parent)
{
    m_planLabel = new QLabel(this);
    m_planName = new QLabel(this);
    m_planName->setObjectName(QStringLiteral("planName"));
    m_planName->setWordWrap(true);
    m_openButton = new QPushButton(this);
    m_openButton->setObjectName(QStringLiteral("openPlanButton"));
    m_devicesLabel = new QLabel(this);
    m_devices = new QListWidget(this);
    m_devices->setObjectName(QStringLiteral("planDevices"));
    m_devices->setMaximumHeight(110);
    m_addPortEdit = new QLineEdit(this);
    m_addPortEdit->setObjectName(QStringLiteral("addPortEdit"));
    m_addPortButton = new QPushButton(this);
    m_unitLabel = new QLabel(this);
    m_unitBox = new QWidget(this);
    m_unitBox->setObjectName(QStringLiteral("unitBox"));
    auto *units = new QFormLayout(m_unitBox);
    units->setContentsMargins(0, 0, 0, 0);
    m_unitHint = new QLabel(m_unitBox);
    // The hint is row 0 of the form. rebuildUnitFields() leaves that row alone and replaces the
    // ones after it.
    units->addRow(m_unitHint);
    m_folderLabel = new QLabel(this);
    m_folderEdit = new QLineEdit(this);
    m_folderEdit->setObjectName(QStringLiteral("reportFolderEdit"));
    m_folderEdit->setText(readSetting(QStringLiteral("PLANS/report_folder")));
    m_folderButton = new QPushButton(this);
    m_runButton = new QPushButton(this);
    m_runButton->setObjectName(QStringLiteral("runPlanButton"));
    m_stopButton = new QPushButton(this);
    m_stopButton->setObjectName(QStringLiteral("stopPlanButton"));
    m_pdfButton = new QPushButton(this);
    m_pdfButton->setObjectName(QStringLiteral("savePdfButton"));
    m_progress = new QTableWidget(this);
    m_progress->setObjectName(QStringLiteral("planProgress"));
    m_progress->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A click picks a whole device; savePdfClicked() takes the current column as the one to report
    // on.
    m_progress->setSelectionBehavior(QAbstractItemView::SelectColumns);
    // Each column as wide as its port's whole name; many boards scroll rather than shrink.
    m_progress->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_progress->horizontalHeader()->setTextElideMode(Qt::ElideNone);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("planProgressBar"));
    // Shows the value and the maximum, which count steps over all devices, instead of a
    // percentage.
    m_progressBar->setFormat(QStringLiteral("%v / %m"));
    m_progressBar->hide();
    m_progressLabel = new QLabel(this);
    m_progressLabel->setObjectName(QStringLiteral("planProgressLabel"));
    m_progressLabel->setWordWrap(true);
    m_progressLabel->hide();
    // Steps can take long, so the time left is refreshed every second between their signals. The
    // timer runs only during a run.
    m_progressTimer.setInterval(1000);
    connect(&m_progressTimer, &QTimer::timeout, this, &zt_plan_page::updateProgress);

    auto *grid = new QGridLayout;
    grid->addWidget(m_planLabel, 0, 0);
    grid->addWidget(m_planName, 0, 1);
    grid->addWidget(m_openButton, 0, 2);
    grid->addWidget(m_devicesLabel, 1, 0, Qt::AlignTop);
    grid->addWidget(m_devices, 1, 1, 1, 2);
    grid->addWidget(m_addPortEdit, 2, 1);
    grid->addWidget(m_addPortButton, 2, 2);
    grid->addWidget(m_unitLabel, 3, 0);
    grid->addWidget(m_unitBox, 3, 1, 1, 2);
    grid->addWidget(m_folderLabel, 4, 0);
    grid->addWidget(m_folderEdit, 4, 1);
    grid->addWidget(m_folderButton, 4, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_runButton);
    buttons->addWidget(m_stopButton);
    buttons->addStretch();
    buttons->addWidget(m_pdfButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addWidget(m_progressBar);
    layout->addWidget(m_progressLabel);
    layout->addWidget(m_progress, 1);

    connect(m_openButton, &QPushButton::clicked, this, &zt_plan_page::openPlanClicked);
    connect(m_folderButton, &QPushButton::clicked, this, &zt_plan_page::chooseFolderClicked);
    connect(m_pdfButton, &QPushButton::clicked, this, &zt_plan_page::savePdfClicked);
    connect(m_addPortButton, &QPushButton::clicked, this, &zt_plan_page::addPortClicked);
    connect(m_addPortEdit, &QLineEdit::returnPressed, this, &zt_plan_page::addPortClicked);
    connect(m_runButton, &QPushButton::clicked, this, &zt_plan_page::run);
    connect(m_stopButton, &QPushButton::clicked, this, &zt_plan_page::stop);
    // Comes for any change of an item, not just a tick; rebuildUnitFields() returns early when the
    // ticked ports are the same.
    connect(m_devices, &QListWidget::itemChanged, this, &zt_plan_page::rebuildUnitFields);
    // Stored on Enter or when the field loses the focus, not at each key.
    connect(m_folderEdit, &QLineEdit::editingFinished, this,
            [this] { writeSetting(QStringLiteral("PLANS/report_folder"), m_folderEdit->text()); });

    rebuildUnitFields();
    retranslateUi();
    // Begins idle, with Run disabled until a plan is loaded.
    setRunning(false);
}

zt_plan_page::~zt_plan_page()
{
    // Disconnected first, so nothing the station emits while it is deleted reaches a page that is
    // being destroyed.
    if (m_station)
        m_station->disconnect(this);
    // Must go before the members do: the station was given a bare pointer to the store that
    // m_store owns.
    delete m_station;
}

void zt_plan_page::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void zt_plan_page::retranslateUi()
{
    m_planLabel->setText(tr("Plan"));
    // The name of a loaded plan is left as it is; only the text for "none" is written anew.
    if (!m_planLoaded)
        m_planName->setText(tr("No plan loaded"));
    m_openButton->setText(tr("Open plan..."));
    m_devicesLabel->setText(tr("Devices"));
    m_addPortEdit->setPlaceholderText(tr("Another port, e.g. /dev/ttyUSB1"));
    m_addPortButton->setText(tr("Add"));
    m_unitLabel->setText(tr("Unit"));
    m_unitHint->setText(tr("Tick the devices; each gets a field for its unit here"));
    for (QLineEdit *edit : qAsConst(m_unitEdits))
        edit->setPlaceholderText(tr("Serial number, typed or scanned"));
    m_folderLabel->setText(tr("Reports"));
    m_folderEdit->setPlaceholderText(tr("Working directory"));
    m_folderButton->setText(tr("Choose..."));
    m_runButton->setText(tr("Run plan"));
    m_stopButton->setText(tr("Stop"));
    m_pdfButton->setText(tr("Save report as PDF..."));
    m_progress->setToolTip(tr("Each step's verdict on every device"));
}

// A plan that can't be loaded also takes away the one before it: m_plan keeps its content, but
// m_planLoaded is false and run() refuses.
bool zt_plan_page::loadPlan(const QString &qsFileName)
{
    const zt_plan::LoadResult loaded = zt_plan::load(qsFileName);
    if (!loaded.ok) {
        for (const QString &error : loaded.errors)
            emit testMessage(tr("ERROR: %1: %2").arg(qsFileName, error), QColor(Qt::red));
        m_planLoaded = false;
        m_planName->setText(tr("%1 cannot run: %2 faults, see the log")
                                .arg(QFileInfo(qsFileName).fileName())
                                .arg(loaded.errors.size()));
        // Reads m_planLoaded to set the Run button, so it comes after the flag has changed. The
        // same holds for the call at the end.
        setRunning(false);
        return false;
    }
    m_plan = loaded.plan;
    // Absolute, so it still names the same file if the working directory changes.
    m_planFile = QFileInfo(qsFileName).absoluteFilePath();
    m_planLoaded = true;
    // The plan's interface is its own, whatever the window's serial group says.
    m_planName->setText((m_plan.settings.line.testInterface == zt_serial_line::Interface::TwoWire
                             ? tr("%1 (%2 steps, 2-wire interface)")
                             : tr("%1 (%2 steps)"))
                            .arg(m_plan.name)
                            .arg(m_plan.steps.size()));
    m_planName->setToolTip(m_planFile);
    emit testMessage(QStringLiteral("Plan \"%1\" loaded from %2").arg(m_plan.name, m_planFile),
                     QColor(Qt::black));
    // Shows the plan's steps before any run, with a column for each device ticked now.
    fillProgress(checkedPorts());
    setRunning(false);
    return true;
}

// Replaces the listed ports but keeps two things the operator did: paths typed by hand that the
// new list lacks, and the ticks.
void zt_plan_page::setPortItems(const QStringList &items)
{
    // Read before the list is cleared. Ticks are remembered by port name and not by the item's
    // text, so a port keeps its tick when its description changes.
    const QStringList checked = checkedPorts();
    QStringList typed;
    for (int row = 0; row < m_devices->count(); ++row) {
        const QString text = m_devices->item(row)->text();
        // A typed path that now appears in the new list is left out here, otherwise it would stand
        // there twice.
        if (zt_serial_settings::isTypedPath(text) && !items.contains(text))
            typed << text;
    }
    const QStringList rows = items + typed;
    // Refilled only when it changes, so a refresh keeps the operator's place in the list.
    QStringList current;
    for (int row = 0; row < m_devices->count(); ++row)
        current << m_devices->item(row)->text();
    if (current == rows)
        return;
    // Clearing emits no itemChanged, but filling does, so the unit fields may be rebuilt several
    // times in this loop. What was typed in them survives in m_unitByPort.
    m_devices->clear();
    for (const QString &text : rows) {
        auto *item = new QListWidgetItem(text, m_devices);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(checked.contains(zt_serial_settings::portNameFromItem(text))
                                ? Qt::Checked
                                : Qt::Unchecked);
    }
}

// A port that isn't in the list is ignored. A changed tick emits itemChanged, which brings the
// unit fields in line.
void zt_plan_page::setPortChecked(const QString &qsPort, bool bChecked)
{
    for (int row = 0; row < m_devices->count(); ++row) {
        QListWidgetItem *item = m_devices->item(row);
        if (zt_serial_settings::portNameFromItem(item->text()) == qsPort)
            item->setCheckState(bChecked ? Qt::Checked : Qt::Unchecked);
    }
}

// In the order of the list. Unit fields, table columns and the units handed to the station all
// follow this order.
QStringList zt_plan_page::checkedPorts() const
{
    QStringList ports;
    for (int row = 0; row < m_devices->count(); ++row) {
        const QListWidgetItem *item = m_devices->item(row);
        if (item->checkState() == Qt::Checked)
            ports << zt_serial_settings::portNameFromItem(item->text());
    }
    return ports;
}

void zt_plan_page::addPortClicked()
{
    const QString port = m_addPortEdit->text().trimmed();
    if (port.isEmpty())
        return;
    // Compared by the whole text, so typing the same path twice leaves one row.
    if (m_devices->findItems(port, Qt::MatchExactly).isEmpty()) {
        auto *item = new QListWidgetItem(port, m_devices);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    }
    // Ticks the port as a click would, so its unit field appears right away.
    setPortChecked(port, true);
    m_addPortEdit->clear();
}

// An empty port sets every field there is; otherwise only that port's.
void zt_plan_page::setUnit(const QString &qsUnit, const QString &qsPort)
{
    for (int i = 0; i < m_unitEdits.size(); ++i) {
        if (qsPort.isEmpty() || m_unitPorts.at(i) == qsPort)
            m_unitEdits.at(i)->setText(qsUnit);
    }
    // Remembered even if the port isn't ticked yet: its field takes the unit from here when it is
    // made.
    if (!qsPort.isEmpty())
        m_unitByPort.insert(qsPort, qsUnit);
}

// Has the order and length of m_unitPorts. Trimmed, so a field holding only blanks counts as empty
// in run().
QStringList zt_plan_page::units() const
{
    QStringList out;
    for (const QLineEdit *edit : m_unitEdits)
        out << edit->text().trimmed();
    return out;
}

void zt_plan_page::rebuildUnitFields()
{
    const QStringList ports = checkedPorts();
    // Rebuilding without need would take the cursor out of the field being typed in.
    if (ports == m_unitPorts)
        return;
    // Saved by port before the fields go, so a device that is unticked and ticked again gets its
    // unit back.
    for (int i = 0; i < m_unitEdits.size(); ++i)
        m_unitByPort.insert(m_unitPorts.at(i), m_unitEdits.at(i)->text());
    auto *form = static_cast<QFormLayout *>(m_unitBox->layout());
    // removeRow() deletes the row's widgets, which leaves the pointers in m_unitEdits dangling
    // until the list is cleared just below.
    while (form->rowCount() > 1)
        form->removeRow(1);
    m_unitEdits.clear();
    m_unitPorts = ports;
    m_unitHint->setVisible(ports.isEmpty());
    for (int i = 0; i < ports.size(); ++i) {
        auto *edit = new QLineEdit(m_unitBox);
        // The first keeps the name the single field had.
        edit->setObjectName(i == 0 ? QStringLiteral("unitEdit")
                                   : QStringLiteral("unitEdit%1").arg(i + 1));
        edit->setProperty("port", ports.at(i));
        edit->setText(m_unitByPort.value(ports.at(i)));
        edit->setPlaceholderText(tr("Serial number, typed or scanned"));
        edit->setEnabled(!isRunning());
        // The captured index stays right because the fields are replaced all together, never one
        // by one.
        connect(edit, &QLineEdit::returnPressed, this, [this, i] { unitEntered(i); });
        form->addRow(ports.at(i), edit);
        // Shown now, not when the layout gets to it, so the next scan can go to it at once.
        if (m_unitBox->isVisible())
            edit->show();
        m_unitEdits << edit;
    }
}

// A scanner ends each serial number with Enter: the next device's field takes the next scan,
// and the last one's Enter starts the run.
void zt_plan_page::unitEntered(int i32Index)
{
    // With three devices, Enter in fields 0 and 1 moves on, and in field 2 it starts the run.
    if (i32Index + 1 < m_unitEdits.size()) {
        QLineEdit *next = m_unitEdits.at(i32Index + 1);
        next->setFocus();
        // Selected, so the next scan replaces an old number instead of being added to it.
        next->selectAll();
        return;
    }
    // The button is disabled while no plan is loaded, so Enter then does nothing.
    if (!isRunning() && m_runButton->isEnabled())
        run();
}

// For this session only: setText() doesn't emit editingFinished, so the stored setting stays as it
// was.
void zt_plan_page::setReportFolder(const QString &qsFolder)
{
    m_folderEdit->setText(qsFolder);
}

QString zt_plan_page::reportFolder() const
{
    return m_folderEdit->text().trimmed();
}

void zt_plan_page::openPlanClicked()
{
    const QString file = QFileDialog::getOpenFileName(this, tr("Open test plan"), m_planFile,
                                                      tr("Test plans (*.json);;All files (*)"));
    if (!file.isEmpty())
        loadPlan(file);
}

void zt_plan_page::chooseFolderClicked()
{
    const QString folder
        = QFileDialog::getExistingDirectory(this, tr("Folder for the reports"), reportFolder());
    if (folder.isEmpty())
        return;
    m_folderEdit->setText(folder);
    // Written here because setText() above doesn't set off the handler that saves a typed folder.
    writeSetting(QStringLiteral("PLANS/report_folder"), folder);
}

void zt_plan_page::savePdfClicked()
{
    const QList<zt_plan::RunResult> runs = results();
    if (runs.isEmpty())
        return;
    // The device of the selected column is offered; with no column selected it is the first one in
    // the results.
    const int column = m_progress->currentColumn();
    const QString port
        = column >= 0 && column < m_runPorts.size() ? m_runPorts.at(column) : runs.first().port;
    bool all = false;
    // With a single result there is nothing to choose, and it is saved by its port.
    if (runs.size() > 1) {
        QMessageBox box(QMessageBox::Question, tr("Save report as PDF"),
                        tr("Save the reports of all %1 devices in one PDF, a section each, or "
                           "only the report of %2?")
                            .arg(runs.size())
                            .arg(port),
                        QMessageBox::Cancel, this);
        QPushButton *every = box.addButton(tr("All devices"), QMessageBox::AcceptRole);
        QPushButton *one = box.addButton(tr("Only %1").arg(port), QMessageBox::AcceptRole);
        box.setDefaultButton(every);
        box.exec();
        // Neither button means Cancel or a closed box, and nothing is written.
        if (box.clickedButton() != every && box.clickedButton() != one)
            return;
        all = box.clickedButton() == every;
    }
    // An instance, because the static getSaveFileName() takes no default suffix.
    QFileDialog dialog(this, tr("Save report as PDF"), QString(), tr("PDF files (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = zt_plan_pdf::withPdfSuffix(dialog.selectedFiles().first());
    QString error;
    const bool saved = all ? saveAllReportsPdf(file, &error) : saveReportPdf(file, port, &error);
    if (!saved)
        emit testMessage(error, QColor(Qt::red));
    else
        emit testMessage(tr("Report saved as %1").arg(file), QColor(Qt::black));
}

// An empty port takes the first result. qsError must not be null: it is written to when no result
// matches.
bool zt_plan_page::saveReportPdf(const QString &qsFileName, const QString &qsPort, QString *qsError)
{
    const QList<zt_plan::RunResult> runs = results();
    for (const zt_plan::RunResult &run : runs) {
        if (qsPort.isEmpty() || run.port == qsPort)
            return zt_plan_pdf::write(QList<zt_plan::RunResult>{run}, qsFileName, qsError);
    }
    *qsError = tr("ERROR: No finished run on %1").arg(qsPort);
    return false;
}

bool zt_plan_page::saveAllReportsPdf(const QString &qsFileName, QString *qsError)
{
    return zt_plan_pdf::write(results(), qsFileName, qsError);
}

// Counts the devices that passed and gives a reason for each of the others: its failed steps, or
// else the run's own failure text, or else "not finished". Steps are numbered from 1, so index 2
// reads as step 3.
QString zt_plan_page::endMessage(const QList<zt_plan::RunResult> &runs)
{
    QStringList failing;
    int passed = 0;
    for (const zt_plan::RunResult &run : runs) {
        if (run.verdict == zt_plan::Verdict::Pass) {
            ++passed;
            continue;
        }
        QStringList steps;
        for (const zt_plan::StepResult &step : run.steps) {
            if (step.verdict == zt_plan::Verdict::Fail || step.verdict == zt_plan::Verdict::Error)
                steps << tr("step %1 %2 (%3)")
                             .arg(step.index + 1)
                             .arg(step.name, zt_plan::verdictName(step.verdict));
        }
        if (steps.isEmpty() && !run.failure.isEmpty())
            steps << run.failure;
        // All three values go in through one arg() call, so a percent sign with a digit in a name
        // isn't taken for a placeholder.
        failing << tr("%1 unit %2: %3")
                       .arg(run.port, run.unit.isEmpty() ? tr("(none)") : run.unit,
                            steps.isEmpty() ? tr("not finished")
                                            : steps.join(QStringLiteral(", ")));
    }
    const QString head = tr("Plan finished: %1 of %2 devices passed").arg(passed).arg(runs.size());
    return failing.isEmpty() ? head
                             : head + QStringLiteral("; ") + failing.join(QStringLiteral("; "));
}

// Opens the store on the first run and keeps it for later ones. After a failure m_store stays
// empty, so the next run tries again.
bool zt_plan_page::ensureStore()
{
    if (m_store)
        return true;
    QString problem;
    const zt_results_store::Config config = zt_results_store::configFromSettings(&problem);
    // A problem with the settings is only reported, and the returned configuration is used all the
    // same. A store that doesn't open does stop the run.
    if (!problem.isEmpty())
        emit testMessage(problem, QColor(Qt::red));
    auto store = std::make_unique<zt_results_store>(config);
    // Connected before open(), so messages from the opening reach the log too.
    connect(store.get(), &zt_results_store::message, this, &zt_plan_page::testMessage);
    if (!store->open(&problem)) {
        emit testMessage(problem, QColor(Qt::red));
        return false;
    }
    m_store = std::move(store);
    return true;
}

// One row for each step and a last one for the device's verdict: five steps take rows 0 to 4 and
// the verdict row 5. clear() removes the headers as well, so both are set again.
void zt_plan_page::fillProgress(const QStringList &ports)
{
    m_progress->clear();
    m_progress->setRowCount(m_plan.steps.size() + 1);
    m_progress->setColumnCount(ports.size());
    QStringList rows;
    for (int i = 0; i < m_plan.steps.size(); ++i)
        rows << QStringLiteral("%1. %2").arg(i + 1).arg(m_plan.steps.at(i).name);
    rows << tr("Verdict");
    m_progress->setVerticalHeaderLabels(rows);
    m_progress->setHorizontalHeaderLabels(ports);
}

// The table takes over the item and deletes the one that was in the cell.
void zt_plan_page::setCell(int row, int column, const QString &qsText, const QColor &qColor)
{
    auto *item = new QTableWidgetItem(qsText);
    item->setForeground(qColor);
    m_progress->setItem(row, column, item);
}

// Each check logs its reason and returns before anything of the last run is touched, so a refused
// start leaves the former results in place.
void zt_plan_page::run()
{
    if (isRunning())
        return;
    if (!m_planLoaded) {
        emit testMessage(tr("ERROR: Open a plan first"), QColor(Qt::red));
        return;
    }
    const QStringList ports = checkedPorts();
    if (ports.isEmpty()) {
        emit testMessage(tr("ERROR: Tick the devices to run the plan on"), QColor(Qt::red));
        return;
    }
    // The source is optional. An empty answer means the window holds no port.
    const QString busy = m_busyPort ? m_busyPort() : QString();
    if (!busy.isEmpty() && ports.contains(busy)) {
        emit testMessage(tr("ERROR: Port %1 is open in the window; close it there or "
                            "untick it")
                             .arg(busy),
                         QColor(Qt::red));
        return;
    }
    // Ticks can vanish without a signal when the list is cleared. After this call m_unitPorts
    // equals ports, so one index fits port, unit and field.
    rebuildUnitFields();
    const QStringList unitList = units();
    QStringList missing;
    for (int i = 0; i < unitList.size(); ++i) {
        if (unitList.at(i).isEmpty())
            missing << m_unitPorts.at(i);
    }
    if (!missing.isEmpty()) {
        // A run without its unit would file its results under no serial number.
        emit testMessage(tr("ERROR: Enter the unit of every device; none for %1")
                             .arg(missing.join(QStringLiteral(", "))),
                         QColor(Qt::red));
        // The units are trimmed and at least one is empty here, so this finds the first missing
        // one and never gives -1.
        const int empty = unitList.indexOf(QString());
        m_unitEdits.at(empty)->setFocus();
        return;
    }
    if (!ensureStore())
        return;
    // The results of the run before go with the old station.
    delete m_station;
    m_station = new zt_plan_station(m_store.get());
    zt_plan_station::Options options;
    options.units = unitList;
    options.station = zt_results_store::stationName();
    options.softwareVersion = zt_plan_station::softwareVersion();
    options.planFile = m_planFile;
    options.reportFolder = reportFolder();

    // The port is put in front only when several devices run. m_runPorts is read when a message
    // comes, not when this is connected.
    connect(m_station, &zt_plan_station::message, this,
            [this](const QString &qsPort, const QString &qsText, const QColor &qColor) {
                emit testMessage(
                    m_runPorts.size() > 1 ? QStringLiteral("[%1] %2").arg(qsPort, qsText) : qsText,
                    qColor);
            });
    connect(m_station, &zt_plan_station::stepStarted, this,
            [this](const QString &qsPort, int index) {
                setCell(index, m_runPorts.indexOf(qsPort), tr("running"), QColor(Qt::blue));
                PortProgress &progress = m_portProgress[qsPort];
                progress.current = index;
                // The step's time is measured from here; updateProgress() reads it each second and
                // stepFinished adds it to the device's total.
                progress.stepClock.start();
                updateProgress();
            });
    connect(m_station, &zt_plan_station::stepFinished, this,
            [this](const QString &qsPort, const zt_plan::StepResult &step) {
                setCell(step.index, m_runPorts.indexOf(qsPort),
                        zt_plan::verdictName(step.verdict).toUpper(), verdictColour(step.verdict));
                PortProgress &progress = m_portProgress[qsPort];
                // Planned and measured time are summed side by side for the estimate of the time
                // left. The range check protects the at() below.
                if (step.index >= 0 && step.index < m_plan.steps.size()) {
                    const zt_plan::Step &planned = m_plan.steps.at(step.index);
                    progress.doneNominalMs += zt_progress::stepNominalMs(planned);
                    progress.doneUnits += zt_progress::stepUnits(planned);
                    progress.doneElapsedMs
                        += progress.stepClock.isValid() ? progress.stepClock.elapsed() : 0;
                }
                // Counts steps, so finishing index 2 makes it 3; it never goes back.
                progress.done = qMax(progress.done, step.index + 1);
                // -1 means that no step is running on this device at the moment.
                progress.current = -1;
                updateProgress();
            });
    connect(m_station, &zt_plan_station::runFinished, this, [this](const zt_plan::RunResult &run) {
        const int column = m_runPorts.indexOf(run.port);
        // Skipped steps are marked from the result when the device's run ends.
        for (const zt_plan::StepResult &step : run.steps) {
            if (step.verdict == zt_plan::Verdict::Skipped)
                setCell(step.index, column, tr("skipped"), QColor(Qt::gray));
        }
        setCell(m_plan.steps.size(), column, zt_plan::verdictName(run.verdict).toUpper(),
                verdictColour(run.verdict));
        // From now on all steps of this device count as finished, even if it ended early, so the
        // bar can still fill up.
        m_portProgress[run.port].ended = true;
        updateProgress();
    });
    connect(m_station, &zt_plan_station::finished, this, [this] {
        const QList<zt_plan::RunResult> runs = results();
        // A run without any results isn't reported as passed.
        bool passed = !runs.isEmpty();
        for (const zt_plan::RunResult &run : runs)
            passed = passed && run.verdict == zt_plan::Verdict::Pass;
        emit testMessage(endMessage(runs), passed ? QColor(Qt::darkGreen) : QColor(Qt::red));
        // Before the focus is set: the unit fields are disabled during a run, and a disabled
        // widget can't take it.
        setRunning(false);
        if (!m_unitEdits.isEmpty()) {
            // Ready for the next scan: it replaces the first unit.
            m_unitEdits.first()->setFocus();
            m_unitEdits.first()->selectAll();
        }
        // Last, so a receiver finds the page idle again and the results ready.
        emit runFinished();
    });

    // Set before start(), so a signal raised during it finds its column and its progress entry.
    m_runPorts = ports;
    m_portProgress.clear();
    for (const QString &port : ports)
        m_portProgress.insert(port, PortProgress());
    fillProgress(ports);
    QString error;
    // On failure the controls are still in their idle state, because setRunning(true) comes only
    // after a successful start.
    if (!m_station->start(m_plan, ports, options, &error)) {
        emit testMessage(error, QColor(Qt::red));
        return;
    }
    setRunning(true);
}

// Only asks the station. The controls change when its finished signal comes.
void zt_plan_page::stop()
{
    if (m_station)
        m_station->stop();
}

// Asks the station and keeps no flag of its own, so the two can't disagree.
bool zt_plan_page::isRunning() const
{
    return m_station && m_station->isRunning();
}

QList<zt_sondry_test *> zt_plan_page::devicesInTest(bool bAwaitedOnly) const
{
    return m_station ? m_station->devicesInTest(bAwaitedOnly) : QList<zt_sondry_test *>();
}

// Still available after the end of a run, until the next one deletes the station.
QList<zt_plan::RunResult> zt_plan_page::results() const
{
    return m_station ? m_station->results() : QList<zt_plan::RunResult>();
}

// The unit fields are switched through the box they sit in.
void zt_plan_page::setRunning(bool bRunning)
{
    for (QWidget *field :
         std::initializer_list<QWidget *>{m_openButton, m_devices, m_addPortEdit, m_addPortButton,
                                          m_unitBox, m_folderEdit, m_folderButton})
        field->setEnabled(!bRunning);
    m_runButton->setEnabled(!bRunning && m_planLoaded);
    m_stopButton->setEnabled(bRunning);
    // A report needs results and a run that is over.
    m_pdfButton->setEnabled(!bRunning && !results().isEmpty());
    if (bRunning)
        m_progressTimer.start();
    else
        m_progressTimer.stop();
    // Without a run this leaves the text empty and so hides bar and label.
    updateProgress();
    // Emitted on each call, also when nothing changed, such as after loading a plan; receivers
    // must cope with repeats.
    emit runningChanged(bRunning);
}

// Adds up the finished steps of all devices and names the device with the most time left. Five
// steps on two devices, one ended and the other with three done, make 8 of 10.
void zt_plan_page::updateProgress()
{
    QString text;
    const int steps = m_plan.steps.size();
    if (isRunning() && steps > 0 && !m_runPorts.isEmpty()) {
        int finished = 0;
        // Below zero, so a device with 0 ms left still gives a text.
        qint64 slowestLeft = -1;
        for (const QString &port : qAsConst(m_runPorts)) {
            const PortProgress progress = m_portProgress.value(port);
            finished += progress.ended ? steps : progress.done;
            if (progress.ended)
                continue;
            zt_progress::Work work;
            work.doneNominalMs = progress.doneNominalMs;
            work.doneElapsedMs = progress.doneElapsedMs;
            work.doneUnits = progress.doneUnits;
            // The rest starts at the first step not done, or after the running one: while index 2
            // runs it covers 3 to the end.
            int next = progress.done;
            if (progress.current >= 0 && progress.current < steps) {
                const zt_plan::Step &step = m_plan.steps.at(progress.current);
                work.currentNominalMs = zt_progress::stepNominalMs(step);
                work.currentUnits = zt_progress::stepUnits(step);
                work.currentElapsedMs = progress.stepClock.elapsed();
                next = progress.current + 1;
            }
            for (int index = next; index < steps; ++index) {
                work.restNominalMs += zt_progress::stepNominalMs(m_plan.steps.at(index));
                work.restUnits += zt_progress::stepUnits(m_plan.steps.at(index));
            }
            const qint64 left = zt_progress::timeLeftMs(work);
            // The board furthest from its end says how long the plan still takes.
            if (left > slowestLeft) {
                slowestLeft = left;
                // Between two steps the coming one is shown. After the last step there is none:
                // the name stays empty, and the number is held at the count of steps.
                const int shown = progress.current >= 0 ? progress.current : progress.done;
                const QString stepName = shown < steps ? m_plan.steps.at(shown).name : QString();
                text = tr("%1: step %2 of %3 (%4), about %5 left")
                           .arg(port)
                           .arg(qMin(shown + 1, steps))
                           .arg(steps)
                           .arg(stepName, zt_progress::durationText(left));
            }
        }
        // All devices have ended, but the station is still at work.
        if (text.isEmpty())
            text = tr("Writing the results...");
        zt_progress_bar::setProgress(m_progressBar, steps * m_runPorts.size(), finished);
    }
    m_progressBar->setVisible(!text.isEmpty());
    m_progressLabel->setVisible(!text.isEmpty());
    m_progressLabel->setText(text);
    // The timer comes every second; listeners hear only of a text that differs from the last.
    if (text != m_progressText) {
        m_progressText = text;
        emit progressChanged(text);
    }
}
