#include "mainwindow.h"

#include "sondry_version.h"
#include "zt_ble_widget.h"
#include "zt_codec.h"
#include "zt_device_panel.h"
#include "zt_edr_widget.h"
#include "zt_interrupt.h"
#include "zt_log_view.h"
#include "zt_panel_view.h"
#include "zt_port_scanner.h"
#include "zt_results_dock.h"
#include "zt_serial_group.h"
#include "zt_serial_settings.h"
#include "zt_settings.h"
#include "zt_text.h"
#include "zt_virtual_pair.h"
#include "zt_working_folder_menu.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

const QString kCaptureKey = QStringLiteral("capture");
constexpr int ReplyWaitDelayMs = 50;
// How long a Send's disabled button may look as it did: shorter than the eye can tell.
constexpr int SendGreyDelayMs = 40;
// Lines held for one exchange, and for how long, before they go to the file anyway.
constexpr int MaxHeldLogLines = 256;
constexpr int MaxHeldLogMs = 50;
const QString kSplitterKey = QStringLiteral("WINDOW/splitter");
// Rows the log view keeps (the log file keeps every line) and whether file lines carry times.
const QString kLogRowsKey = QStringLiteral("log_rows");
const QString kLogTimeKey = QStringLiteral("log_time");
// The size hints of the Measurement panel and the Plans page when they were last built: their
// places in the first paint. The defaults are their hints at the default font.
const QString kMeasurementSizeKey = QStringLiteral("WINDOW/measurement_size");
constexpr QSize DefaultMeasurementHint(370, 874);
constexpr QSize DefaultMeasurementMinimum(370, 466);
const QString kPlansSizeKey = QStringLiteral("WINDOW/plans_size");
constexpr QSize DefaultPlansHint(373, 463);
constexpr QSize DefaultPlansMinimum(373, 303);
// The plan page's buttons that the Plans menu offers as well.
constexpr const char *kPlanButtons[]
    = {"openPlanButton", "runPlanButton", "stopPlanButton", "savePdfButton"};

QString virtualDeviceDescription()
{
    return QStringLiteral("Virtual Bluetooth controller");
}

QString virtualReferenceDescription()
{
    return QStringLiteral("Virtual reference controller");
}

// Holds a panel's place until the panel is built: as large as the panel asks to be.
class PanelPlace : public QWidget
{
public:
    PanelPlace(const QSize &hint, const QSize &minimum, QWidget *parent)
        : QWidget(parent)
        , m_hint(hint)
        , m_minimum(minimum)
    {}
    QSize sizeHint() const override { return m_hint; }
    QSize minimumSizeHint() const override { return m_minimum; }

private:
    QSize m_hint;
    QSize m_minimum;
};

// A place for the panel the key names, as large as it was the last time.
QWidget *panelPlace(const QString &qsKey, QSize hint, QSize minimum, QWidget *parent)
{
    const QStringList stored = readSetting(qsKey).split(QLatin1Char(','));
    if (stored.size() == 4) {
        int values[4] = {};
        bool valid = true;
        for (int i = 0; i < 4 && valid; ++i) {
            bool ok = false;
            values[i] = stored.at(i).trimmed().toInt(&ok);
            valid = ok && values[i] > 0 && values[i] < 10000;
        }
        if (valid) {
            hint = QSize(values[0], values[1]);
            minimum = QSize(values[2], values[3]);
        }
    }
    return new PanelPlace(hint, minimum, parent);
}

void rememberPanelSize(const QString &qsKey, const QWidget *panel)
{
    const QSize hint = panel->sizeHint();
    const QSize minimum = panel->minimumSizeHint();
    const QString size = QStringLiteral("%1,%2,%3,%4")
                             .arg(hint.width())
                             .arg(hint.height())
                             .arg(minimum.width())
                             .arg(minimum.height());
    if (readSetting(qsKey) != size)
        writeSetting(qsKey, size);
}

// The placeholder a dock held until its panel came goes with it.
void replaceDockWidget(QDockWidget *dock, QWidget *widget)
{
    QWidget *placeholder = dock->widget();
    dock->setWidget(widget);
    delete placeholder;
}

bool stillAvailable(const QString &qsItem, const QStringList &available)
{
    if (available.contains(qsItem))
        return true;
    // The system does not list every device a port can be opened on (pseudo-terminals, for
    // one); a typed path stays as long as its device node does.
    return zt_serial_settings::isTypedPath(qsItem) && QFileInfo::exists(qsItem);
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : ZT_MainWindow(parent)
{
    setTitle(fromGb2312(QByteArrayLiteral("Sondry Assist " SONDRY_VERSION)));
    // First in the bar, where a file menu is looked for.
    menuBar()->insertMenu(languageMenu()->menuAction(), new zt_working_folder_menu(this));

    // The columns' containers come first, so that every widget is made where it stays: moving
    // a built subtree to another parent walks all of it again (fonts, palettes, locales).
    QWidget *central = centralWidget();
    if (!central) {
        central = new QWidget(this);
        setCentralWidget(central);
    }
    m_splitter = new QSplitter(Qt::Horizontal, central);
    m_leftPanel = new QWidget(m_splitter);
    m_rightPanel = new QWidget(m_splitter);

    buildSerialGroup();
    m_portScanner = new zt_port_scanner(this);
    connect(m_portScanner, &zt_port_scanner::scanned, this, &MainWindow::portsScanned);
    setDeviceChangeFilter([this](const QString &qsPath) {
        return portListCanChange(qsPath, m_serialGroup->portItems(), m_serialGroup->portText());
    });

    m_edrPage = new zt_edr_widget(m_leftPanel);
    m_blePage = new zt_ble_widget(m_leftPanel);
    m_logList = new zt_log_view(m_rightPanel);
    m_logList->setObjectName(QStringLiteral("logList"));
    m_sendButton = new QPushButton(QStringLiteral("Send configuration"), m_leftPanel);
    m_sendButton->setObjectName(QStringLiteral("sendButton"));
    m_clearLogButton = new QPushButton(QStringLiteral("Clear Log"), m_rightPanel);
    m_clearLogButton->setObjectName(QStringLiteral("clearLogButton"));
    m_captureCheck = new QCheckBox(QStringLiteral("Capture"), m_leftPanel);
    m_captureCheck->setObjectName(QStringLiteral("captureCheck"));
    m_captureCheck->setChecked(readSetting(kCaptureKey) == QLatin1String("on"));
    m_testTabs = new QTabWidget(m_leftPanel);
    m_testTabs->setObjectName(QStringLiteral("testTabs"));
    m_testTabs->addTab(m_edrPage, QStringLiteral("BR/EDR"));
    m_testTabs->addTab(m_blePage, QStringLiteral("BLE"));

    auto *leftLayout = new QVBoxLayout(m_leftPanel);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(m_serialGroup);
    m_devicePanel = new zt_device_panel(m_leftPanel);
    leftLayout->addWidget(m_devicePanel);
    leftLayout->addWidget(m_testTabs);
    m_interfaceNote = new QLabel(m_leftPanel);
    m_interfaceNote->setObjectName(QStringLiteral("interfaceNote"));
    m_interfaceNote->setWordWrap(true);
    // Red by its palette: a style sheet would have a style of its own built for the label.
    QPalette notePalette = m_interfaceNote->palette();
    notePalette.setColor(QPalette::WindowText, Qt::red);
    m_interfaceNote->setPalette(notePalette);
    m_interfaceNote->hide();
    leftLayout->addWidget(m_interfaceNote);
    connect(m_testTabs, &QTabWidget::currentChanged, this, &MainWindow::showInterfaceNote);
    // The stored interface was restored before the pages were there.
    applyPageInterface();
    leftLayout->addWidget(m_sendButton, 0, Qt::AlignHCenter);
    leftLayout->addWidget(m_captureCheck, 0, Qt::AlignHCenter);
    leftLayout->addStretch();

    auto *rightLayout = new QVBoxLayout(m_rightPanel);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_logList);
    rightLayout->addWidget(m_clearLogButton, 0, Qt::AlignHCenter);

    // The operator decides how much room the settings and the log get; the settings never get
    // less than their content needs.
    m_splitter->setObjectName(QStringLiteral("mainSplitter"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    auto *columns = new QHBoxLayout;
    columns->addWidget(m_splitter);
    central->setLayout(columns);

    m_serialGroup->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_testTabs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_leftPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_logList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_logList->setMinimumWidth(451);
    m_leftPanel->setMinimumHeight(601);
    m_logList->setSelectionMode(QAbstractItemView::ExtendedSelection);

    buildMeasurementDock();
    buildPlanDock();
    zt_results_dock::attach(this, m_plansDock, m_measurementDock);

    const QString testType = readSetting(QStringLiteral("test_type"));
    if (testType == QLatin1String("BLE"))
        m_testTabs->setCurrentWidget(m_blePage);
    else if (testType == QLatin1String("EDR"))
        m_testTabs->setCurrentWidget(m_edrPage);

    restoreSplitter();

    m_logFileName = zt_serial_settings::logFileNameFor(QCoreApplication::applicationName(),
                                                       QDateTime::currentDateTime());
    m_logList->logModel()->setFileName(m_logFileName);
    bool rowsOk = false;
    const int rows = readSetting(kLogRowsKey).toInt(&rowsOk);
    m_logList->logModel()->setCapacity(rowsOk && rows > 0 ? rows : zt_log_model::DefaultCapacity);
    m_logList->setTimeInLogFile(readSetting(kLogTimeKey) == QLatin1String("on"));
    connect(m_logList, &zt_log_view::timeInLogFileChanged, this, [](bool bOn) {
        writeSetting(kLogTimeKey, bOn ? QStringLiteral("on") : QStringLiteral("off"));
    });

    addTranslationFile(QStringLiteral(":/qm/chinese.qm"));
    if (QLocale::system().language() == QLocale::Chinese)
        switchToChinese();
    else
        switchToEnglish();
}

MainWindow::~MainWindow()
{
    // Stops its thread; a scan under way is waited for.
    delete m_portScanner;
    m_portScanner = nullptr;
    saveSettings();
    if (m_workerThread.isRunning()) {
        // The port's notifiers belong to the worker's thread: close it there, and hand the
        // worker back so that it is destroyed in the thread that owns it.
        QThread *home = thread();
        QMetaObject::invokeMethod(
            &m_worker,
            [this, home] {
                if (m_worker.isOpen())
                    m_worker.close();
                m_worker.moveToThread(home);
            },
            Qt::BlockingQueuedConnection);
        // The event loop has stopped: take the worker's last lines (the end of a running test,
        // "Device[..] is closed") into the log file before the window goes.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
    flushLogBatch();
    m_workerThread.quit();
    m_workerThread.wait();
}

void MainWindow::buildSerialGroup()
{
    m_serialGroup = new zt_serial_group(m_leftPanel);
    connect(m_serialGroup, &zt_serial_group::refused, this, &ZT_MainWindow::showMessageBox);
    connect(m_serialGroup, &zt_serial_group::interfaceChanged, this, &MainWindow::interfaceChosen);
    connect(m_serialGroup, &zt_serial_group::openCloseClicked, this, &MainWindow::serialOpenClose,
            Qt::QueuedConnection);
    restoreSerialSettings();
}

void MainWindow::restoreSerialSettings()
{
    m_serialGroup->restoreSettings();
}

void MainWindow::selectStoredPort()
{
    m_serialGroup->restorePort();
}

// Asked for on the command line, so it is the port to try first, whatever was used last.
void MainWindow::selectVirtualPort()
{
    const QStringList items = virtualPortItems();
    if (!items.isEmpty())
        m_serialGroup->selectPort(items.first());
}

void MainWindow::restoreSplitter()
{
    const QStringList sizes = readSetting(kSplitterKey).split(QLatin1Char(','));
    if (sizes.size() != 2)
        return;
    bool leftOk = false;
    bool rightOk = false;
    const int left = sizes.at(0).trimmed().toInt(&leftOk);
    const int right = sizes.at(1).trimmed().toInt(&rightOk);
    // The splitter keeps each side at its minimum, so a hostile value cannot hide a column.
    if (leftOk && rightOk && left > 0 && right > 0 && left < 100000 && right < 100000)
        m_splitter->setSizes({left, right});
}

void MainWindow::saveSettings()
{
    // One write: every key went through its own lock, write and two syncs to disk before.
    QList<QPair<QString, QString>> values;
    const QList<int> sizes = m_splitter->sizes();
    if (sizes.size() == 2 && sizes.at(0) > 0 && sizes.at(1) > 0)
        values.append({kSplitterKey, QStringLiteral("%1,%2").arg(sizes.at(0)).arg(sizes.at(1))});
    values.append(m_serialGroup->settingsToSave());
    values.append({QStringLiteral("test_type"), m_testTabs->currentWidget() == m_blePage
                                                    ? QStringLiteral("BLE")
                                                    : QStringLiteral("EDR")});
    values.append(
        {kCaptureKey, m_captureCheck->isChecked() ? QStringLiteral("on") : QStringLiteral("off")});
    writeSettings(values);
}

QString MainWindow::captureFileName() const
{
    QString name = m_logFileName;
    if (name.endsWith(QLatin1String(".log")))
        name.chop(4);
    return name + QStringLiteral(".btsnoop");
}

bool MainWindow::startVirtualDevice()
{
    if (!m_virtualDevice) {
        m_virtualDevice = new zt_virtual_pair(1, this);
        if (!m_virtualDevice->start()) {
            delete m_virtualDevice;
            m_virtualDevice = nullptr;
            showMessage(QStringLiteral("ERROR: Cannot start the virtual Bluetooth controller"),
                        QColor("red"));
            return false;
        }
    }
    if (m_workStarted) {
        applyPortList(true);
        selectVirtualPort();
    }
    return true;
}

QString MainWindow::virtualDevicePath() const
{
    return m_virtualDevice && m_virtualDevice->isRunning()
               ? m_virtualDevice->portPath(zt_virtual_pair::DeviceUnderTest)
               : QString();
}

QString MainWindow::virtualReferencePath() const
{
    return m_virtualDevice && m_virtualDevice->isRunning()
               ? m_virtualDevice->portPath(zt_virtual_pair::Reference)
               : QString();
}

QStringList MainWindow::virtualPortItems() const
{
    const QString path = virtualDevicePath();
    if (path.isEmpty())
        return {};
    return {
        zt_serial_settings::portItemText(path, virtualDeviceDescription()),
        zt_serial_settings::portItemText(virtualReferencePath(), virtualReferenceDescription())};
}

void MainWindow::retranslateUi()
{
    const QSize before = size();
    const QSize neededBefore = minimumSizeHint();
    ZT_MainWindow::retranslateUi();
    retranslatePlans();
    // The panel names its dock once it is built; the dock's tab is there before.
    m_measurementDock->setWindowTitle(
        QCoreApplication::translate("zt_measurement_panel", "Measurement"));
    m_sendButton->setText(tr("Send configuration"));
    m_devicePanel->retranslate();
    showInterfaceNote();
    m_clearLogButton->setText(tr("Clear Log"));
    m_captureCheck->setText(tr("Capture"));
    m_serialGroup->retranslate();
    followContentSize(before, neededBefore);
}

void MainWindow::followContentSize(const QSize &before, const QSize &neededBefore)
{
    // Parts that retranslate on their language-change event do so after this hook: look once
    // they all have.
    QMetaObject::invokeMethod(
        this,
        [this, before, neededBefore] {
            if (!isVisible() || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
                return;
            // Layouts settle lazily from the inside out, one level per request.
            for (int level = 0; level < 12; ++level) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            }
            // Longer captions grow the window; shorter ones give the room back, unless the
            // operator had made the window larger than its content needed.
            const QSize needed = minimumSizeHint();
            QSize target = before;
            if (before.width() <= neededBefore.width())
                target.setWidth(needed.width());
            if (before.height() <= neededBefore.height())
                target.setHeight(needed.height());
            target = target.expandedTo(needed);
            if (target != size())
                resize(target);
        },
        Qt::QueuedConnection);
}

void MainWindow::startWork()
{
    if (m_workStarted)
        return;
    m_workStarted = true;

    m_worker.moveToThread(&m_workerThread);
    connect(&m_worker, qOverload<QString, QColor>(&zt_sondry_test::testMessage), this,
            qOverload<QString, QColor>(&MainWindow::showMessage));
    connect(&m_worker, &zt_sondry_test::testFinish, this, &MainWindow::testFinished);
    connect(&m_worker, &zt_sondry_test::replyAttempt, this, &MainWindow::showReplyAttempt);
    connect(&m_worker, &zt_sondry_test::openResult, this, &MainWindow::openResult);
    connect(&m_worker, &QIODevice::aboutToClose, this, &MainWindow::serialPortAboutToClose);
    connect(&m_worker, &zt_sondry_test::probeFinished, this, &MainWindow::deviceProbed);
    connect(m_devicePanel, &zt_device_panel::probeRequested, this, &MainWindow::requestProbe);
    m_workerThread.start(QThread::InheritPriority);

    connect(m_sendButton, &QPushButton::clicked, this, &MainWindow::testStartClicked);
    connect(m_clearLogButton, &QPushButton::clicked, m_logList, &zt_log_view::clear);
    connect(m_blePage, qOverload<QString, QColor>(&zt_ble_widget::testMessage), this,
            qOverload<QString, QColor>(&MainWindow::showMessage));
    connect(m_edrPage, qOverload<QString, QColor>(&zt_edr_widget::testMessage), this,
            qOverload<QString, QColor>(&MainWindow::showMessage));

    enableWindowsEvent(true);
    onDeviceChanged();
    applyPortList(false);
    selectStoredPort();
    selectVirtualPort();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_closing != Closing::Done && runInProgress()) {
        // Closed now, the devices would stay in their test modes: they are ended first.
        event->ignore();
        if (m_closing == Closing::No && askStopAndClose())
            stopAndClose();
        return;
    }
    // Send stays disabled exactly while a test runs; its waits must not outlive the window.
    if (!m_sendButton->isEnabled())
        m_worker.abortTest();
    if (m_worker.isOpen())
        emit m_worker.closeDevice();
    event->accept();
}

bool MainWindow::runInProgress() const
{
    return (m_measurement && m_measurement->isRunning()) || (m_plans && m_plans->isRunning());
}

bool MainWindow::askStopAndClose()
{
    m_closing = Closing::Asking;
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    tr("A PER sweep or a test plan is running. Stop it, end the test on every "
                       "device and close the window?"),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("stopAndCloseBox"));
    box.button(QMessageBox::Ok)->setText(tr("Stop and close"));
    box.button(QMessageBox::Cancel)->setText(tr("Cancel"));
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    m_closeBox = &box;
    const bool stop = box.exec() == QMessageBox::Ok;
    // A termination request may have taken the close over meanwhile.
    if (m_closing != Closing::Asking)
        return false;
    m_closing = Closing::No;
    return stop;
}

bool MainWindow::closeOnInterrupt()
{
    return zt_interrupt::onInterrupt(this, [this] { stopAndClose(); });
}

void MainWindow::stopAndClose()
{
    if (m_closing == Closing::Stopping || m_closing == Closing::Done)
        return;
    if (m_closeBox)
        m_closeBox->done(QMessageBox::Cancel);
    if (!runInProgress()) {
        closeNow();
        return;
    }
    m_closing = Closing::Stopping;
    m_closeWaitsOver = 0;
    showMessage(tr("Closing: the run is stopped and every device's test ended first"),
                QColor("black"));
    if (!m_closeTimer) {
        m_closeTimer = new QTimer(this);
        m_closeTimer->setSingleShot(true);
        connect(m_closeTimer, &QTimer::timeout, this, &MainWindow::closeWaitOver);
    }
    m_closeTimer->start(m_closeWaitMs);
    if (m_measurement)
        m_measurement->stopRun();
    if (m_plans)
        m_plans->stopRun();
    closeWhenEnded();
}

void MainWindow::closeWhenEnded()
{
    if (m_closing == Closing::Stopping && !runInProgress())
        closeNow();
}

void MainWindow::closeWaitOver()
{
    if (m_closing != Closing::Stopping)
        return;
    if (m_closeWaitsOver >= 2) {
        closeNow();
        return;
    }
    // First the devices whose answer is late; then, should the run still not end, every device
    // it has not ended yet.
    const bool awaitedOnly = m_closeWaitsOver == 0;
    ++m_closeWaitsOver;
    QList<zt_sondry_test *> devices
        = m_measurement ? m_measurement->devicesInTest(awaitedOnly) : QList<zt_sondry_test *>();
    const QList<zt_sondry_test *> planDevices
        = m_plans ? m_plans->devicesInTest(awaitedOnly) : QList<zt_sondry_test *>();
    for (zt_sondry_test *device : planDevices) {
        if (!devices.contains(device))
            devices << device;
    }
    for (zt_sondry_test *device : qAsConst(devices)) {
        showMessage(tr("ERROR: Device[%1] did not answer in time; it may still be in a test mode")
                        .arg(zt_serial_settings::portLocation(device->portName())),
                    QColor(Qt::red));
        // A device that waits its turn gets its test end still, only the answer is not waited
        // for; the run can end and write what it has.
        device->abortTest();
    }
    m_closeTimer->start(CloseGraceMs);
}

void MainWindow::closeNow()
{
    m_closing = Closing::Done;
    if (m_closeTimer)
        m_closeTimer->stop();
    // Out of the signal that ended the run, whose sender may go with the window.
    QTimer::singleShot(0, this, [this] { close(); });
}

void MainWindow::showMessage(QString qsText, QColor qColor)
{
    // Names and device text may hold terminal controls; the view and the log file show them.
    qsText = zt_text::printable(qsText);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    m_logList->appendLine(qsText, qColor, now);
    QString line = m_logList->timeInLogFile() ? logTimePrefix(now) + qsText : qsText;
    if (m_holdLogLines && m_heldLogLines.size() < MaxHeldLogLines) {
        if (m_heldLogLines.isEmpty()) {
            if (!m_heldLogTimer) {
                m_heldLogTimer = new QTimer(this);
                m_heldLogTimer->setSingleShot(true);
                m_heldLogTimer->setInterval(MaxHeldLogMs);
                connect(m_heldLogTimer, &QTimer::timeout, this, &MainWindow::writeHeldLogLines);
            }
            m_heldLogTimer->start();
        }
        m_heldLogLines << std::move(line);
        return;
    }
    m_heldLogLines << std::move(line);
    writeHeldLogLines();
}

void MainWindow::writeHeldLogLines()
{
    if (m_heldLogTimer)
        m_heldLogTimer->stop();
    if (!m_heldLogLines.isEmpty())
        writeLogLines(std::exchange(m_heldLogLines, {}), QDateTime::currentMSecsSinceEpoch());
}

void MainWindow::flushLogBatch()
{
    m_holdLogLines = false;
    writeHeldLogLines();
}

void MainWindow::writeLogLines(const QStringList &qsLines, qint64 i64Now)
{
    QString refusal;
    m_logFile.setFileName(m_logFileName);
    if (!m_logFile.append(qsLines, &refusal) && !refusal.isEmpty() && !m_logRefused) {
        // Told once in the view; the file is someone else's or a pipe.
        m_logRefused = true;
        m_logList->appendLine(refusal, QColor(Qt::red), i64Now);
    }
}

void MainWindow::showMessage(QString qsText)
{
    showMessage(qsText, QColor("black"));
}

void MainWindow::testStartClicked()
{
    if (!m_worker.isOpen() && portName().trimmed().isEmpty()) {
        showMessage(choosePortText(), QColor("RED"));
        return;
    }
    if (!m_worker.isOpen()) {
        showMessage(
            QStringLiteral("ERROR: Device[%1] is not opened, please open it first").arg(portName()),
            QColor("RED"));
        return;
    }
    m_worker.setCaptureFile(m_captureCheck->isChecked() ? captureFileName() : QString());
    // Said once each time capturing starts, so the operator knows where the frames go.
    if (m_captureCheck->isChecked() && !m_captureAnnounced)
        showMessage(
            tr("Capturing frames to %1 (appended)")
                .arg(QDir::toNativeSeparators(QFileInfo(captureFileName()).absoluteFilePath())),
            QColor("black"));
    m_captureAnnounced = m_captureCheck->isChecked();
    if (m_testTabs->currentWidget() == m_edrPage) {
        m_holdLogLines = true;
        m_worker.setCommandBytes(m_edrPage->buildCommand());
        m_worker.setExpectedHeader(m_edrPage->buildExpectedHeader());
        emit m_worker.startEdrTest();
    } else {
        // Refused before anything is sent: the probe said the device cannot do it.
        const QString refusal = m_blePage->refusal();
        if (!refusal.isEmpty()) {
            showMessage(refusal, QColor(Qt::red));
            return;
        }
        m_holdLogLines = true;
        m_worker.setCommandBytes(m_blePage->buildCommand());
        m_worker.setExpectedHeader(m_blePage->buildExpectedHeader());
        emit m_worker.startBleTest();
    }
    holdSendButton();
    if (zt_panel_view *panel = measurementPanel())
        panel->setDeviceBusy(true);
}

void MainWindow::holdSendButton()
{
    // Disabled at once, drawn greyed only once the exchange outlasts a glance: most are over
    // within a millisecond, and greying the button and back cost two repaints a Send.
    if (m_sendButton->isEnabled() && m_sendButton->updatesEnabled()) {
        if (!m_sendGreyDelay) {
            m_sendGreyDelay = new QTimer(this);
            m_sendGreyDelay->setSingleShot(true);
            m_sendGreyDelay->setInterval(SendGreyDelayMs);
            connect(m_sendGreyDelay, &QTimer::timeout, m_sendButton,
                    [button = m_sendButton] { button->setUpdatesEnabled(true); });
        }
        m_sendButton->setUpdatesEnabled(false);
        m_sendGreyDelay->start();
    }
    m_sendButton->setEnabled(false);
}

void MainWindow::releaseSendButton(bool bEnabled)
{
    m_sendButton->setEnabled(bEnabled);
    if (m_sendGreyDelay && m_sendGreyDelay->isActive()) {
        m_sendGreyDelay->stop();
        m_sendButton->setUpdatesEnabled(true);
    }
}

void MainWindow::testFinished(int i32ErrorCode)
{
    Q_UNUSED(i32ErrorCode)
    flushLogBatch();
    clearReplyWait();
    // A PER sweep's steps end here too; the button waits for the whole sweep.
    zt_panel_view *panel = measurementPanel();
    releaseSendButton(!(panel && panel->isRunning()));
    if (panel)
        panel->setDeviceBusy(false);
}

void MainWindow::serialPortAboutToClose()
{
    if (!portName().isEmpty())
        showMessage(QStringLiteral("Device[%1] is closed").arg(linkName()), QColor("black"));
    // A closed port ends any exchange under way.
    flushLogBatch();
    m_serialGroup->setLinkOpen(false);
    applyPageInterface();
    deviceProbed(zt_probe::DeviceInfo());
    m_devicePanel->clear();
    clearReplyWait();
}

void MainWindow::requestProbe()
{
    if (!m_worker.isOpen()) {
        showMessage(
            QStringLiteral("ERROR: Device[%1] is not opened, please open it first").arg(portName()),
            QColor("RED"));
        return;
    }
    m_devicePanel->setProbing();
    emit m_worker.startProbe();
}

void MainWindow::deviceProbed(const zt_probe::DeviceInfo &info)
{
    m_deviceInfo = info;
    m_devicePanel->setInfo(info);
    m_blePage->setDeviceInfo(info);
}

void MainWindow::showReplyAttempt(int i32Attempt, int i32Attempts)
{
    m_replyWaitText = tr("waiting for reply, attempt %1 of %2").arg(i32Attempt).arg(i32Attempts);
    if (!m_replyWaitDelay) {
        m_replyWaitDelay = new QTimer(this);
        m_replyWaitDelay->setSingleShot(true);
        m_replyWaitDelay->setInterval(ReplyWaitDelayMs);
        connect(m_replyWaitDelay, &QTimer::timeout, this, &MainWindow::showReplyWait);
    }
    if (i32Attempt <= 1 && (!m_busyIndicator || m_busyIndicator->isHidden())) {
        m_replyWaitDelay->start();
        return;
    }
    m_replyWaitDelay->stop();
    showReplyWait();
}

void MainWindow::showReplyWait()
{
    if (!m_busyIndicator) {
        // Moves on its own while the worker's thread waits, so the window shows it is alive.
        m_busyIndicator = new QProgressBar(this);
        m_busyIndicator->setObjectName(QStringLiteral("busyIndicator"));
        m_busyIndicator->setRange(0, 0);
        m_busyIndicator->setTextVisible(false);
        m_busyIndicator->setMaximumWidth(100);
        statusBar()->addPermanentWidget(m_busyIndicator);
    }
    statusBar()->showMessage(m_replyWaitText);
    m_busyIndicator->show();
}

void MainWindow::clearReplyWait()
{
    if (m_replyWaitDelay)
        m_replyWaitDelay->stop();
    if (m_busyIndicator)
        m_busyIndicator->hide();
    if (!m_replyWaitText.isEmpty() && statusBar()->currentMessage() == m_replyWaitText)
        statusBar()->clearMessage();
    m_replyWaitText.clear();
}

void MainWindow::showProgress(QWidget *page, const QString &qsText)
{
    const bool ours
        = !m_progressStatusText.isEmpty() && statusBar()->currentMessage() == m_progressStatusText;
    if (qsText.isEmpty() || page->isVisible()) {
        if (ours)
            statusBar()->clearMessage();
        m_progressStatusText.clear();
        return;
    }
    // A reply being awaited says so first; the progress comes back with the next tick.
    if (!m_replyWaitText.isEmpty() && statusBar()->currentMessage() == m_replyWaitText)
        return;
    m_progressStatusText = qsText;
    statusBar()->showMessage(qsText);
}

void MainWindow::openResult(int i32ErrorCode, QString qsErrorMessage)
{
    m_openPending = false;
    if (i32ErrorCode == 0) {
        showMessage(QStringLiteral("Open device[%1] successfully").arg(linkName()),
                    QColor("black"));
        if (!m_linkPortName.isEmpty()
            && (m_linkPortName == virtualDevicePath() || m_linkPortName == virtualReferencePath()))
            showMessage(QStringLiteral("Device[%1] is a virtual Bluetooth controller: no radio is "
                                       "under test")
                            .arg(linkName()),
                        QColor("black"));
        m_serialGroup->setLinkOpen(true);
        applyPageInterface();
        if (m_linkInterface == zt_serial_line::Interface::TwoWire)
            showMessage(tr("Device[%1] is tested over the 2-wire interface: LE tests only, no "
                           "capture")
                            .arg(linkName()),
                        QColor("black"));
        // Know the device before testing; a silent one only costs the probe's short waits.
        requestProbe();
        return;
    }
    showMessage(
        QStringLiteral("ERROR: Failed to open device[%1], %2").arg(portName(), qsErrorMessage),
        QColor("RED"));
    m_serialGroup->setLinkOpen(false);
    // The text the worker reported with the result; its port belongs to the other thread.
    showCriticalBox(
        openFailureText(portName(), i32ErrorCode, qsErrorMessage, portGroup(portName())));
}

void MainWindow::serialOpenClose()
{
    // A second click before the answer would set up the port while the worker opens it.
    if (m_openPending)
        return;
    if (m_worker.isOpen()) {
        emit m_worker.closeDevice();
        return;
    }
    if (portName().trimmed().isEmpty()) {
        showMessage(choosePortText(), QColor("RED"));
        showCriticalBox(choosePortText());
        return;
    }
    // The field may still hold text that editing has not finished with.
    if (!baudRateChanged(m_serialGroup->baudText()))
        return;
    openSerialPort();
}

int MainWindow::openSerialPort()
{
    const zt_serial_line::Settings line = lineSettings();
    m_worker.setInterface(line.testInterface);
    m_linkInterface = line.testInterface;
    const bool accepted = zt_serial_line::apply(line, &m_worker, nullptr);
    if (accepted) {
        m_linkPortName = portName();
        // Keep a typed device path in the list like a listed port, so a refresh can follow it.
        if (zt_serial_settings::isTypedPath(m_serialGroup->portText()))
            m_serialGroup->takeTypedPort();
        m_openPending = true;
        emit m_worker.openDevice(QIODevice::ReadWrite);
        return 0;
    }
    const QString error = m_worker.errorString();
    showMessage(QStringLiteral("ERROR: Failed to open device[%1], %2").arg(portName(), error),
                QColor("RED"));
    showCriticalBox(openFailureText(portName(), m_worker.error(), error, portGroup(portName())));
    return m_worker.error();
}

void MainWindow::showCriticalBox(const QString &qsText)
{
    QMessageBox box(QMessageBox::Critical, windowTitle(), qsText, QMessageBox::Ok, this);
    box.exec();
}

void MainWindow::serialPortChanged(QString qsSerialPort)
{
    m_serialGroup->takePortText(qsSerialPort);
}

bool MainWindow::baudRateChanged(QString qsText)
{
    return m_serialGroup->takeBaudText(qsText);
}

void MainWindow::dataBitChanged(QString qsText)
{
    m_serialGroup->takeChoiceText(zt_serial_group::DataBits, qsText);
}

void MainWindow::stopBitChanged(QString qsText)
{
    m_serialGroup->takeChoiceText(zt_serial_group::StopBits, qsText);
}

void MainWindow::flowControlChanged(QString qsText)
{
    m_serialGroup->takeChoiceText(zt_serial_group::FlowControl, qsText);
}

void MainWindow::parityChanged(QString qsText)
{
    m_serialGroup->takeChoiceText(zt_serial_group::Parity, qsText);
}

QString MainWindow::portName() const
{
    return m_serialGroup->portName();
}

quint32 MainWindow::baudRate() const
{
    return m_serialGroup->baudRate();
}

qint32 MainWindow::dataBits() const
{
    return m_serialGroup->choice(zt_serial_group::DataBits);
}

qint32 MainWindow::stopBits() const
{
    return m_serialGroup->choice(zt_serial_group::StopBits);
}

qint32 MainWindow::flowControl() const
{
    return m_serialGroup->choice(zt_serial_group::FlowControl);
}

qint32 MainWindow::parity() const
{
    return m_serialGroup->choice(zt_serial_group::Parity);
}

zt_serial_line::Interface MainWindow::testInterface() const
{
    return m_serialGroup->testInterface();
}

zt_serial_line::Settings MainWindow::lineSettings() const
{
    zt_serial_line::Settings line;
    line.port = portName();
    line.baudRate = qint32(baudRate());
    line.baudChosen = true;
    line.dataBits = QSerialPort::DataBits(dataBits());
    line.parity = QSerialPort::Parity(parity());
    line.stopBits = QSerialPort::StopBits(stopBits());
    line.flowControl = QSerialPort::FlowControl(flowControl());
    line.testInterface = testInterface();
    return line;
}

zt_serial_line::Interface MainWindow::pageInterface() const
{
    return m_serialGroup->linkOpen() ? m_linkInterface : testInterface();
}

void MainWindow::applyPageInterface()
{
    // Called while the window is being built, before the pages are.
    if (!m_blePage || !m_interfaceNote || !m_devicePanel)
        return;
    const zt_serial_line::Interface shown = pageInterface();
    m_blePage->setTestInterface(shown);
    showInterfaceNote();
    m_devicePanel->setTestInterface(shown);
}

void MainWindow::showInterfaceNote()
{
    if (!m_interfaceNote)
        return;
    // Said beside Send on the page 2-wire cannot carry; the page itself stays as it is.
    m_interfaceNote->setText(
        tr("The 2-wire interface carries LE tests only: BR/EDR tests are not sent. Choose HCI "
           "as the Interface and open the port again to run them."));
    m_interfaceNote->setVisible(m_testTabs->currentWidget() == m_edrPage
                                && pageInterface() == zt_serial_line::Interface::TwoWire);
}

void MainWindow::interfaceChosen()
{
    // Like the other line settings, the interface is the open's: the open port keeps its own.
    if (m_serialGroup->linkOpen() && testInterface() != m_linkInterface)
        showMessage(tr("Interface %1 applies from the next open; the open port stays on %2")
                        .arg(zt_serial_line::interfaceText(testInterface()),
                             zt_serial_line::interfaceText(m_linkInterface)),
                    QColor("black"));
    applyPageInterface();
}

QString MainWindow::linkName() const
{
    // The port as the operator chose it, so every line names it the same way.
    return m_linkPortName.isEmpty() ? m_worker.portName() : m_linkPortName;
}

QString MainWindow::choosePortText()
{
    return tr("ERROR: Choose a serial port first");
}

QString MainWindow::portGroup(const QString &qsPortName)
{
    return QFileInfo(zt_serial_settings::portLocation(qsPortName)).group();
}

QString MainWindow::openFailureText(const QString &qsPortName,
                                    qint32 i32ErrorCode,
                                    const QString &qsErrorMessage,
                                    const QString &qsGroup)
{
    QString text = tr("Cannot open %1: %2")
                       .arg(zt_serial_settings::portLocation(qsPortName), qsErrorMessage);
#ifndef Q_OS_WIN
    if (i32ErrorCode == QSerialPort::PermissionError) {
        const QString group = qsGroup.isEmpty() || qsGroup == QLatin1String("root")
                                  ? QStringLiteral("dialout")
                                  : qsGroup;
        text += QLatin1String("\n\n")
                + tr("Your user may not use this port. Add it to the group that owns the device "
                     "(%1) with \"sudo usermod -aG %1 $USER\", then log out and in again.")
                      .arg(group);
    }
#else
    Q_UNUSED(i32ErrorCode)
    Q_UNUSED(qsGroup)
#endif
    return text;
}

void MainWindow::onDeviceChanged()
{
    // The scan runs in the scanner's thread; portsScanned applies it.
    if (m_portScanner)
        m_portScanner->requestScan();
}

void MainWindow::portsScanned(const QStringList &qsItems)
{
    m_scannedPorts = qsItems;
    if (!m_portsScanned) {
        // The first scan fills the list; nothing in it came from a scan yet.
        m_portsScanned = true;
        applyPortList(false);
        // A stored port the system lists can be chosen only now that it is in the list.
        selectStoredPort();
        selectVirtualPort();
    } else if (m_windowsEventEnabled) {
        // Like the refresh it stands for, a result that arrives with notifications off is let go.
        applyPortList(true);
    }
    emit portListRefreshed();
}

void MainWindow::applyPortList(bool bRemoveVanished)
{
    const QStringList available = m_scannedPorts + virtualPortItems();
    m_serialGroup->addPortItems(available);
    if (bRemoveVanished) {
        m_serialGroup->removePortItems([this, &available](const QString &qsItem) {
            if (stillAvailable(qsItem, available))
                return false;
            if (m_worker.isOpen()
                && zt_serial_settings::portNameFromItem(qsItem) == m_linkPortName) {
                showMessage(QStringLiteral("ERROR: Device offline, please re-open a device"),
                            QColor("red"));
                emit m_worker.closeDevice();
            }
            return true;
        });
    }
    updateReferencePorts();
}

void MainWindow::buildMeasurementDock()
{
    // The dock and its tab are in the first paint; the panel with its chart is not, so it is
    // built once the window has painted, or sooner when something asks for it. Its place is
    // as large as the panel was the last time, so the window keeps its layout when it comes.
    m_measurementDock = new QDockWidget(this);
    m_measurementDock->setObjectName(QStringLiteral("measurementDock"));
    m_measurementDock->setWidget(panelPlace(kMeasurementSizeKey, DefaultMeasurementHint,
                                            DefaultMeasurementMinimum, m_measurementDock));
    addDockWidget(Qt::RightDockWidgetArea, m_measurementDock);
}

const zt_panel_factory *MainWindow::panelFactory(QDockWidget *dock)
{
    QString problem;
    const zt_panel_factory *factory = zt_panels::factory(&problem);
    if (!factory) {
        replaceDockWidget(dock, zt_panels::unavailable(problem, dock));
        if (!m_panelsMissingLogged) {
            m_panelsMissingLogged = true;
            showMessage(tr("ERROR: The Measurement, Plans and Results panels cannot be shown: %1")
                            .arg(problem),
                        QColor(Qt::red));
        }
    }
    return factory;
}

void MainWindow::placePanel(zt_panel_view *panel, QDockWidget *dock)
{
    replaceDockWidget(dock, panel);
    connect(panel, &zt_panel_view::testMessage, this,
            qOverload<QString, QColor>(&MainWindow::showMessage));
    connect(panel, &zt_panel_view::progressChanged, this,
            [this, panel](const QString &qsText) { showProgress(panel, qsText); });
    // A sweep or a plan owns the device's worker while it runs.
    connect(panel, &zt_panel_view::runningChanged, this, [this](bool bRunning) {
        m_sendButton->setEnabled(!bRunning);
        m_serialGroup->setOpenEnabled(!bRunning);
    });
    connect(panel, &zt_panel_view::runningChanged, this, &MainWindow::closeWhenEnded);
}

zt_panel_view *MainWindow::measurementPanel()
{
    if (m_measurement || m_measurementTried)
        return m_measurement;
    m_measurementTried = true;
    const zt_panel_factory *factory = panelFactory(m_measurementDock);
    if (!factory)
        return nullptr;
    m_measurement = factory->measurement(&m_worker, m_measurementDock);
    m_measurement->setObjectName(QStringLiteral("measurementPanel"));
    placePanel(m_measurement, m_measurementDock);
    m_measurement->setDeviceBusy(!m_sendButton->isEnabled() && !runInProgress());
    if (m_workStarted)
        updateReferencePorts();
    return m_measurement;
}

void MainWindow::updateReferencePorts()
{
    const QStringList items = m_serialGroup->portItems();
    const QString reference = virtualReferencePath();
    if (m_measurement)
        m_measurement->offerPorts(items, reference.isEmpty()
                                             ? QString()
                                             : zt_serial_settings::portItemText(
                                                 reference, virtualReferenceDescription()));
    if (m_plans)
        m_plans->offerPorts(items, QString());
}

void MainWindow::buildPlanDock()
{
    // The dock, its tab and the menu are in the first paint; the page behind them is not, so it
    // is built once the window has painted, or sooner when something asks for it.
    m_plansDock = new QDockWidget(this);
    m_plansDock->setObjectName(QStringLiteral("plansDock"));
    m_plansDock->setWidget(
        panelPlace(kPlansSizeKey, DefaultPlansHint, DefaultPlansMinimum, m_plansDock));
    addDockWidget(Qt::RightDockWidgetArea, m_plansDock);
    tabifyDockWidget(m_measurementDock, m_plansDock);
    // The measurement comes first; the plans are one tab away.
    m_measurementDock->raise();
    connect(m_plansDock, &QDockWidget::visibilityChanged, this, [this](bool bVisible) {
        if (bVisible)
            planPage();
    });

    m_plansMenu = new QMenu(this);
    m_plansMenu->setObjectName(QStringLiteral("plansMenu"));
    m_plansMenu->addAction(m_plansDock->toggleViewAction());
    m_plansMenu->addSeparator();
    for (const char *name : kPlanButtons) {
        QAction *action = m_plansMenu->addAction(QString());
        action->setObjectName(QLatin1String(name) + QStringLiteral("Action"));
        connect(action, &QAction::triggered, this, [this, name] {
            if (zt_panel_view *page = planPage())
                page->findChild<QPushButton *>(QLatin1String(name))->click();
        });
    }
    // The menu offers what the page's buttons offer, in the same words.
    connect(m_plansMenu, &QMenu::aboutToShow, this, &MainWindow::followPlanButtons);
    // Before the help menu, which follows the language menu. Asking for the help menu itself
    // would wait for the program file's check, still running beside the constructor.
    const QList<QAction *> bar = menuBar()->actions();
    const int language = bar.indexOf(languageMenu()->menuAction());
    menuBar()->insertMenu(
        language >= 0 && language + 1 < bar.size() ? bar.at(language + 1) : nullptr, m_plansMenu);
    retranslatePlans();
    installEventFilter(this);
}

zt_panel_view *MainWindow::planPage()
{
    if (m_plans || m_plansTried)
        return m_plans;
    m_plansTried = true;
    const zt_panel_factory *factory = panelFactory(m_plansDock);
    if (!factory) {
        followPlanButtons();
        return nullptr;
    }
    m_plans = factory->plans(
        [this] { return m_serialGroup->linkOpen() ? m_linkPortName : QString(); }, m_plansDock);
    m_plans->setObjectName(QStringLiteral("planPage"));
    placePanel(m_plans, m_plansDock);
    if (m_workStarted)
        m_plans->offerPorts(m_serialGroup->portItems(), QString());
    followPlanButtons();
    return m_plans;
}

void MainWindow::followPlanButtons()
{
    const zt_panel_view *page = planPage();
    for (const char *name : kPlanButtons) {
        auto *action
            = m_plansMenu->findChild<QAction *>(QLatin1String(name) + QStringLiteral("Action"));
        const auto *button = page ? page->findChild<QPushButton *>(QLatin1String(name)) : nullptr;
        // Without the page the menu offers only the dock.
        action->setVisible(button != nullptr);
        if (button) {
            action->setText(button->text());
            action->setEnabled(button->isEnabled());
        }
    }
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::Paint) {
        removeEventFilter(this);
        QTimer::singleShot(0, this, &MainWindow::buildDeferredParts);
    }
    return ZT_MainWindow::eventFilter(watched, event);
}

void MainWindow::buildDeferredParts()
{
    // The panel in sight first.
    measurementPanel();
    planPage();
    // Their sizes once laid out in the docks (a short dock gives the settings a scroll bar) are
    // the places the next start keeps for them.
    QTimer::singleShot(0, this, [this] {
        // Layouts settle from the inside out, one level per request.
        for (int level = 0; level < 12; ++level)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (m_measurement)
            rememberPanelSize(kMeasurementSizeKey, m_measurement);
        if (m_plans)
            rememberPanelSize(kPlansSizeKey, m_plans);
    });
}

void MainWindow::retranslatePlans()
{
    if (!m_plansMenu)
        return;
    m_plansMenu->setTitle(tr("Plans"));
    m_plansDock->setWindowTitle(tr("Plans"));
}
