#pragma once

#include "zt_log_view.h"
#include "zt_mainwindow.h"
#include "zt_serial_line.h"
#include "zt_sondry_test.h"

#include <QColor>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QThread>

class zt_device_panel;
class zt_log_view;
class zt_panel_view;
struct zt_panel_factory;
class QDockWidget;
class QMenu;
class zt_port_scanner;
class zt_serial_group;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTimer;
class QWidget;
class zt_ble_widget;
class zt_edr_widget;
class zt_virtual_pair;

// The application window: the serial group, the two parameter pages, the send button and the
// log, around the worker that runs every exchange in its own thread.
class MainWindow : public ZT_MainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    QString logFileName() const { return m_logFileName; }
    zt_sondry_test *worker() { return &m_worker; }
    bool workerRunning() const { return m_workerThread.isRunning(); }
    // Whether the first scan of the system's ports has reached the list.
    bool firstScanApplied() const { return m_portsScanned; }
    // The capture file of this run: the log file's name with ".btsnoop" for ".log".
    QString captureFileName() const;
    // Adds a port backed by an in-process virtual controller to the list; false with the
    // reason logged when its pseudo-terminal cannot be made.
    bool startVirtualDevice();
    QString virtualDevicePath() const;
    // The second virtual controller, a reference transmitter sharing the device's air.
    QString virtualReferencePath() const;
    // Built on first request, at the latest right after the window first paints; nullptr when
    // the panels cannot be had (the dock and the log say why).
    zt_panel_view *measurementPanel();
    zt_virtual_pair *virtualPair() const { return m_virtualDevice; }
    // Built on first request, at the latest right after the window first paints; nullptr as
    // above.
    zt_panel_view *planPage();
    // The line settings chosen in the serial group, as serial-port enumeration values; the next
    // open applies them.
    QString portName() const;
    quint32 baudRate() const;
    qint32 dataBits() const;
    qint32 stopBits() const;
    qint32 flowControl() const;
    qint32 parity() const;
    // HCI or 2-wire, as chosen in the serial group.
    zt_serial_line::Interface testInterface() const;
    // All of the above as the one line type the runners and tools use; the group has already
    // put its 2-wire default into the baud field, so the baud counts as chosen.
    zt_serial_line::Settings lineSettings() const;
    // The interface the pages and the device panel follow: the open port's, else the chosen one.
    // A choice made while the port is open applies from the next open.
    zt_serial_line::Interface pageInterface() const;
    // What the last probe of the open port learned; empty while none answered.
    const zt_probe::DeviceInfo &deviceInfo() const { return m_deviceInfo; }
    // A PER sweep or a plan holds devices in their test modes.
    bool runInProgress() const;
    // How long a close waits for the devices' test ends before it cuts the awaited answers
    // short; short graces follow for the runs to end and write what they have.
    void setCloseWaitMs(int i32Ms) { m_closeWaitMs = i32Ms; }
    static constexpr int DefaultCloseWaitMs = 5000;
    static constexpr int CloseGraceMs = 1000;
    // A termination request (SIGTERM, Ctrl+C in the terminal that started the program) closes
    // the window as an agreed close does, without asking; false when the process cannot be told.
    bool closeOnInterrupt();

    // The open failure's box: the port's device and the reason, and for a refused permission
    // how to get it.
    static QString openFailureText(const QString &qsPortName,
                                   qint32 i32ErrorCode,
                                   const QString &qsErrorMessage,
                                   const QString &qsGroup);
signals:
    // A refresh of the port list has been applied.
    void portListRefreshed();

public slots:
    // Stops a running sweep or plan, ends the test on every device, then closes the window;
    // closes at once when nothing runs. What a close does once the operator agreed to it.
    void stopAndClose();

private slots:
    void requestProbe();
    void deviceProbed(const zt_probe::DeviceInfo &info);
    void serialOpenClose();
    int openSerialPort();
    void serialPortChanged(QString qsSerialPort);
    // False (with the box shown) when the text is no baud rate.
    bool baudRateChanged(QString qsText);
    void dataBitChanged(QString qsText);
    void stopBitChanged(QString qsText);
    void flowControlChanged(QString qsText);
    void parityChanged(QString qsText);
    void serialPortAboutToClose();
    void testStartClicked();
    void openResult(int i32ErrorCode, QString qsErrorMessage);
    void testFinished(int i32ErrorCode);
    void showMessage(QString qsText, QColor qColor);
    void showMessage(QString qsText);
    void showReplyAttempt(int i32Attempt, int i32Attempts);

protected:
    void retranslateUi() override;
    void onDeviceChanged() override;
    void startWork() override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildSerialGroup();
    void applyPageInterface();
    void showInterfaceNote();
    void interfaceChosen();
    void restoreSerialSettings();
    void saveSettings();
    void restoreSplitter();
    void followContentSize(const QSize &before, const QSize &neededBefore);
    void selectStoredPort();
    void selectVirtualPort();
    void showCriticalBox(const QString &qsText);
    QStringList virtualPortItems() const;
    QString linkName() const;
    void clearReplyWait();
    void holdSendButton();
    void releaseSendButton(bool bEnabled);
    // A sweep's or plan's progress goes to the status bar while its page cannot be seen.
    void showProgress(QWidget *page, const QString &qsText);
    void showReplyWait();
    static QString choosePortText();
    static QString portGroup(const QString &qsPortName);
    // Brings the list in line with the last scan and the virtual port.
    void applyPortList(bool bRemoveVanished);
    void portsScanned(const QStringList &qsItems);
    void buildMeasurementDock();
    const zt_panel_factory *panelFactory(QDockWidget *dock);
    // Puts the panel in its dock and follows its messages, progress and runs.
    void placePanel(zt_panel_view *panel, QDockWidget *dock);
    void buildDeferredParts();
    void updateReferencePorts();
    void buildPlanDock();
    void retranslatePlans();
    void followPlanButtons();
    // The box a close during a run asks with; true for "Stop and close".
    bool askStopAndClose();
    void closeWhenEnded();
    void closeWaitOver();
    void closeNow();
    // Writes the lines held for the exchange under way, in one write.
    void flushLogBatch();
    void writeHeldLogLines();
    void writeLogLines(const QStringList &qsLines, qint64 i64Now);

    zt_edr_widget *m_edrPage = nullptr;
    zt_ble_widget *m_blePage = nullptr;
    QTabWidget *m_testTabs = nullptr;
    QWidget *m_leftPanel = nullptr;
    QWidget *m_rightPanel = nullptr;
    QSplitter *m_splitter = nullptr;
    QProgressBar *m_busyIndicator = nullptr;
    QString m_replyWaitText;
    QString m_progressStatusText;
    bool m_captureAnnounced = false;
    // The first attempt is shown only once it lasts: a device that answers at once would
    // otherwise relayout and repaint the status bar twice for every exchange.
    QTimer *m_replyWaitDelay = nullptr;
    QTimer *m_sendGreyDelay = nullptr;
    zt_log_view *m_logList = nullptr;

    // The port and line settings with their values, and the Open/Close button.
    zt_serial_group *m_serialGroup = nullptr;

    QPushButton *m_sendButton = nullptr;
    // Why a Send on the BR/EDR page goes nowhere on a 2-wire line.
    QLabel *m_interfaceNote = nullptr;
    QPushButton *m_clearLogButton = nullptr;
    QCheckBox *m_captureCheck = nullptr;
    zt_virtual_pair *m_virtualDevice = nullptr;
    zt_panel_view *m_measurement = nullptr;
    bool m_measurementTried = false;
    QDockWidget *m_measurementDock = nullptr;
    zt_device_panel *m_devicePanel = nullptr;
    zt_probe::DeviceInfo m_deviceInfo;
    zt_panel_view *m_plans = nullptr;
    bool m_plansTried = false;
    bool m_panelsMissingLogged = false;
    QDockWidget *m_plansDock = nullptr;
    QMenu *m_plansMenu = nullptr;
    zt_port_scanner *m_portScanner = nullptr;
    QStringList m_scannedPorts;
    bool m_portsScanned = false;

    // The port name the link was last opened with; a refresh closes the link only when that
    // very port vanishes.
    QString m_linkPortName;
    // The interface the port was last opened with.
    zt_serial_line::Interface m_linkInterface = zt_serial_line::Interface::Hci;
    // An open request is on its way to the worker; the port settings are its until it answers.
    bool m_openPending = false;
    bool m_workStarted = false;
    bool m_logRefused = false;
    enum class Closing { No, Asking, Stopping, Done };
    Closing m_closing = Closing::No;
    QTimer *m_closeTimer = nullptr;
    QPointer<QMessageBox> m_closeBox;
    int m_closeWaitMs = DefaultCloseWaitMs;
    // Each expiry of the close's wait cuts more short: the awaited answers, then every device
    // not yet ended, then the window closes.
    int m_closeWaitsOver = 0;

    zt_sondry_test m_worker;
    QThread m_workerThread;
    QString m_logFileName;
    zt_log_file m_logFile;
    // Between a Send and its testFinished the log file's lines are held and written together
    // when the exchange ends, before the window reports that end.
    bool m_holdLogLines = false;
    QStringList m_heldLogLines;
    // A test that lasts (repeats, a silent device) still has its lines on disk this soon.
    QTimer *m_heldLogTimer = nullptr;
};
