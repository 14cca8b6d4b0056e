/*
 * Follows changes in the device directories from ZT_DeviceWatcher up to the window: first the
 * watcher alone, then a ZT_MainWindow whose hooks are counted, then the full MainWindow with its
 * port list, worker and log. Real events drive it, either files created in a temporary directory
 * or pseudo-terminals whose nodes appear and vanish. Notifications arrive through the event loop,
 * so checks wait with QSignalSpy or the QTRY macros. To show that a disabled window ignores a
 * change, a test first waits for the watcher's own signal, which proves that the change was
 * noticed.
 */
#include "mainwindow.h"
#include "ptypair.h"
#include "zt_devicewatcher.h"
#include "zt_log_view.h"
#include "zt_mainwindow.h"
#include "zt_measurement_panel.h"
#include "zt_plan_page.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The framework window with the hooks it runs made visible.
class ProbeWindow : public ZT_MainWindow
{
public:
    ProbeWindow()
        : ZT_MainWindow(QCoreApplication::applicationFilePath(), nullptr)
    {}

    // Null until enableWindowsEvent has been called for the first time.
    ZT_DeviceWatcher *watcher() const { return m_deviceWatcher; }
    // Writes the list directly, so no arrival or removal hook runs for these entries.
    void setDeviceList(const QStringList &entries) { m_deviceList = entries; }

    int m_refreshes = 0;
    QStringList m_arrived;
    QStringList m_removed;

protected:
    void onDeviceChanged() override { ++m_refreshes; }
    void usbStorageDeviceArrived(const QString &qsEntry) override { m_arrived.append(qsEntry); }
    void usbStorageDeviceRemoved(const QString &qsEntry) override { m_removed.append(qsEntry); }
};

bool touch(const QString &path)
{
    QFile file(path);
    // Opening for writing creates the file, and the QFile closes it on return. The new directory
    // entry is all that the watcher needs to see.
    return file.open(QIODevice::WriteOnly);
}

// The application window as the operator sees it: port field, Open button, log.
struct AppWindow
{
    MainWindow window;
    QComboBox *portCombo = nullptr;
    QPushButton *openButton = nullptr;
    zt_log_view *log = nullptr;

    // Has to succeed before the other members are used, since they dereference these pointers
    // unchecked. The check on lineEdit also makes sure that the port field can be typed into.
    bool find()
    {
        portCombo = window.findChild<QComboBox *>(QStringLiteral("portCombo"));
        openButton = window.findChild<QPushButton *>(QStringLiteral("openButton"));
        log = window.findChild<zt_log_view *>();
        return portCombo && portCombo->lineEdit() && openButton && log;
    }

    void type(const QString &text)
    {
        // keyClicks types into whatever the field already holds, so it is emptied first.
        portCombo->lineEdit()->clear();
        QTest::keyClicks(portCombo->lineEdit(), text);
    }

    bool listed(const QString &item) const
    {
        return portCombo->findText(item, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
    }

    int logCount(const QString &text, const QColor &color) const
    {
        // Lines can still be waiting in the view; without the flush they would be missing from the
        // count.
        log->flushPending();
        int count = 0;
        for (int row = 0; row < log->count(); ++row) {
            if (log->text(row) == text && log->colour(row) == color)
                ++count;
        }
        return count;
    }
};

const QString offlineLine = QStringLiteral("ERROR: Device offline, please re-open a device");

} // namespace

class tst_DeviceWatcher : public QObject
{
    Q_OBJECT
private slots:
    void burstGivesOneSignal();
    void ptyNodesAreFollowed();
    void windowRefreshesWhileEnabled();
    void windowIgnoresChangesWhileDisabled();
    void windowKeepsDeviceList();
    void openPortVanishing();
    void refreshLeavesPortFieldsAlone();
    void appIgnoresChangesWhileDisabled();
};

void tst_DeviceWatcher::burstGivesOneSignal()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ZT_DeviceWatcher watcher;
    // Replaces the default directories, so that unrelated device changes on the machine cannot add
    // signals to the count.
    watcher.setWatchedDirectories({dir.path()});
    QCOMPARE(watcher.watchedDirectories(), QStringList{dir.path()});
    // Generous, so that a slow machine still sees each burst as one.
    watcher.setSettleInterval(300, 2000);

    QList<int> nodesAtSignal;
    // Reads the directory at the moment of the signal. A count of 5 therefore shows that the
    // signal came after the last file of the burst and not after an earlier one.
    connect(&watcher, &ZT_DeviceWatcher::deviceTreeChanged, this,
            [&] { nodesAtSignal.append(QDir(dir.path()).entryList(QDir::Files).size()); });
    QSignalSpy spy(&watcher, &ZT_DeviceWatcher::deviceTreeChanged);

    // Each change is read on its own, yet the signal comes once, after the last one.
    for (int i = 0; i < 5; ++i) {
        QVERIFY(touch(dir.filePath(QStringLiteral("ttyUSB%1").arg(i))));
        QCoreApplication::processEvents();
    }
    // Waits for a signal still to come. One sent during the loop would not satisfy it, so this
    // also relies on the settle interval outlasting the gaps between the files.
    QVERIFY(spy.wait());
    QCOMPARE(nodesAtSignal, QList<int>{5});

    // A rename counts as a change like any other. It leaves ttyACM0 as the only file once the four
    // remaining ttyUSB nodes are gone, hence the 1 expected below.
    QVERIFY(QFile::rename(dir.filePath("ttyUSB0"), dir.filePath("ttyACM0")));
    QCoreApplication::processEvents();
    for (int i = 1; i < 5; ++i) {
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("ttyUSB%1").arg(i))));
        QCoreApplication::processEvents();
    }
    QVERIFY(spy.wait());
    QCOMPARE(nodesAtSignal, (QList<int>{5, 1}));
    QCOMPARE(spy.count(), 2);
}

void tst_DeviceWatcher::ptyNodesAreFollowed()
{
    ZT_DeviceWatcher watcher;
    // The pseudo-terminal directory is watched by default, without any setup.
    QVERIFY(watcher.watchedDirectories().contains(QStringLiteral("/dev/pts")));

    PtyPair pty;
    QList<bool> presentAtSignal;
    QString path;
    // path is captured by reference because the node's name is known only after the terminal has
    // been opened.
    connect(&watcher, &ZT_DeviceWatcher::deviceTreeChanged, this,
            [&] { presentAtSignal.append(QFile::exists(path)); });

    QVERIFY(pty.open());
    path = pty.slavePath();
    QTRY_VERIFY(presentAtSignal.contains(true));

    presentAtSignal.clear();
    pty.closeMaster();
    // Only the latest signal is judged, as an earlier one may still have found the node in place.
    // Clearing the list beforehand keeps the results of the opening out of it.
    QTRY_VERIFY(!presentAtSignal.isEmpty() && !presentAtSignal.last());
}

void tst_DeviceWatcher::windowRefreshesWhileEnabled()
{
    ProbeWindow window;
    QCOMPARE(window.watcher(), nullptr);
    window.enableWindowsEvent();
    ZT_DeviceWatcher *watcher = window.watcher();
    QVERIFY(watcher);
    // The window is the watcher's parent and so deletes it.
    QCOMPARE(watcher->parent(), &window);
    // Enabling twice must keep the existing watcher. A second one would report each change twice.
    window.enableWindowsEvent(true);
    QCOMPARE(window.watcher(), watcher);

    PtyPair pty;
    QVERIFY(pty.open());
    QTRY_VERIFY(window.m_refreshes > 0);

    // Opening may have caused more than one refresh, so the closing is measured against the count
    // reached so far, not against a fixed number.
    const int before = window.m_refreshes;
    pty.closeMaster();
    QTRY_VERIFY(window.m_refreshes > before);
}

void tst_DeviceWatcher::windowIgnoresChangesWhileDisabled()
{
    ProbeWindow window;
    window.enableWindowsEvent(true);
    window.enableWindowsEvent(false);
    // Disabling leaves the watcher in place and still reporting. Listening to it directly tells
    // "change ignored" apart from "change not yet seen".
    QSignalSpy raw(window.watcher(), &ZT_DeviceWatcher::deviceTreeChanged);

    PtyPair pty;
    QVERIFY(pty.open());
    pty.closeMaster();
    QVERIFY(raw.wait());
    // Anything the change queued has run by now.
    QCoreApplication::processEvents();
    QCOMPARE(window.m_refreshes, 0);

    // A notification already under way is dropped when the flag is cleared before it lands.
    window.enableWindowsEvent(true);
    emit window.deviceChangedSignal();
    window.enableWindowsEvent(false);
    QCoreApplication::processEvents();
    QCOMPARE(window.m_refreshes, 0);

    window.enableWindowsEvent(true);
    // The same emission as above, this time with the flag left on, does reach the hook. So the
    // zero before it came from the flag and not from a signal that leads nowhere. More than one
    // refresh is allowed, since real changes may arrive as well.
    emit window.deviceChangedSignal();
    QTRY_VERIFY(window.m_refreshes >= 1);
}

void tst_DeviceWatcher::windowKeepsDeviceList()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // An ordinary file named like a disk: it exists but cannot answer an inquiry.
    const QString notADisk = dir.filePath("sdz");
    QVERIFY(touch(notADisk));

    ProbeWindow window;
    window.enableWindowsEvent(true);
    window.setDeviceList({notADisk + ":OLD", "/dev/sdy:KEEP"});

    // Emitted by hand and checked at once, so the window has to handle the signal within the emit
    // itself. The arrival adds nothing, because the path does not identify as one of the maker's
    // devices.
    emit window.watcher()->volumeArrived(notADisk);
    QCOMPARE(window.deviceList(), (QStringList{notADisk + ":OLD", "/dev/sdy:KEEP"}));
    QCOMPARE(window.m_arrived, QStringList());

    // A removal asks the drive nothing, as a drive that is gone could not answer. The entry is
    // found by its path alone, and the other drive's entry stays.
    emit window.watcher()->volumeRemoved(notADisk);
    QCOMPARE(window.m_removed, QStringList{notADisk + ":OLD"});
    QCOMPARE(window.deviceList(), QStringList{"/dev/sdy:KEEP"});

    window.enableWindowsEvent(false);
    emit window.watcher()->volumeRemoved(QStringLiteral("/dev/sdy"));
    QCOMPARE(window.deviceList(), QStringList{"/dev/sdy:KEEP"});
}

void tst_DeviceWatcher::openPortVanishing()
{
    AppWindow app;
    QVERIFY(app.find());
    // The worker starts on its own time, and the Open click below depends on it.
    QTRY_VERIFY(app.window.workerRunning());

    // Two terminals tell a port that is merely listed from the one that is open: losing the first
    // must not disturb the second.
    PtyPair other;
    PtyPair link;
    QVERIFY(other.open());
    QVERIFY(link.open());
    app.type(other.slavePath());
    // Return puts the typed path into the list, which the next line confirms.
    QTest::keyClick(app.portCombo->lineEdit(), Qt::Key_Return);
    QVERIFY(app.listed(other.slavePath()));

    app.type(link.slavePath());
    QCoreApplication::processEvents();
    app.openButton->click();
    // Named as it was typed, as every other line about the port names it.
    const QString opened = QStringLiteral("Open device[%1] successfully").arg(link.slavePath());
    QTRY_COMPARE(app.logCount(opened, QColor("black")), 1);
    QVERIFY(app.window.worker()->isOpen());
    QVERIFY(app.listed(link.slavePath()));

    other.closeMaster();
    QTRY_VERIFY(!app.listed(other.slavePath()));
    QVERIFY(app.listed(link.slavePath()));
    QVERIFY(app.window.worker()->isOpen());
    // Checked after the list has dropped the other port, so the refresh that could have raised a
    // false offline line has already run.
    QCOMPARE(app.logCount(offlineLine, QColor("red")), 0);

    // Losing the open port has four effects: its entry goes, one red line is logged, the worker
    // closes the port and the button offers Open again. They may come at different times, so each
    // is waited for separately.
    link.closeMaster();
    QTRY_VERIFY(!app.listed(link.slavePath()));
    QTRY_COMPARE(app.logCount(offlineLine, QColor("red")), 1);
    QTRY_VERIFY(!app.window.worker()->isOpen());
    QTRY_COMPARE(app.openButton->text(), QStringLiteral("Open"));
}

void tst_DeviceWatcher::refreshLeavesPortFieldsAlone()
{
    AppWindow app;
    QVERIFY(app.find());
    QTRY_VERIFY(app.window.workerRunning());
    auto *watcher = app.window.findChild<ZT_DeviceWatcher *>();
    // The measurement panel and the plans page are built after the first paint; they are asked
    // for here.
    auto *reference = app.window.measurementPanel()->findChild<QComboBox *>(
        QStringLiteral("perReferenceCombo"));
    auto *devices = app.window.planPage()->findChild<QListWidget *>(QStringLiteral("planDevices"));
    QVERIFY(watcher && reference && reference->lineEdit() && devices);
    QTemporaryDir dir;
    // From here on only files created in this directory bring a refresh; opening the terminal
    // below does not.
    watcher->setWatchedDirectories({dir.path()});
    PtyPair pty;
    QVERIFY(pty.open());
    app.type(pty.slavePath());
    QTest::keyClick(app.portCombo->lineEdit(), Qt::Key_Return);
    // The reference and the plan's devices take the typed port with the next refresh, whether
    // the first scan's or one that a change brings.
    QSignalSpy refreshed(&app.window, &MainWindow::portListRefreshed);
    QVERIFY(touch(dir.filePath(QStringLiteral("ttyUSB6"))));
    QVERIFY(refreshed.wait());
    QTRY_VERIFY(devices->count() > 0);

    // Someone half-way through typing the reference port, with a device of the plan picked.
    QTest::keyClicks(reference->lineEdit(), QStringLiteral("/dev/tty"));
    // Read back from the field, because it may have held text before the typing began.
    const QString typed = reference->lineEdit()->text();
    const int cursor = reference->lineEdit()->cursorPosition();
    devices->setCurrentRow(devices->count() - 1);

    // A change elsewhere on the machine: the list comes back the same.
    refreshed.clear();
    QVERIFY(touch(dir.filePath(QStringLiteral("ttyUSB7"))));
    QVERIFY(refreshed.wait());
    // A refresh that refilled the field or rebuilt the device list without restoring its state
    // would show up here as changed text, a moved cursor or a lost selection.
    QCOMPARE(reference->lineEdit()->text(), typed);
    QCOMPARE(reference->lineEdit()->cursorPosition(), cursor);
    QCOMPARE(devices->currentRow(), devices->count() - 1);
}

void tst_DeviceWatcher::appIgnoresChangesWhileDisabled()
{
    AppWindow app;
    QVERIFY(app.find());
    QTRY_VERIFY(app.window.workerRunning());
    auto *watcher = app.window.findChild<ZT_DeviceWatcher *>();
    QVERIFY(watcher);

    PtyPair pty;
    QVERIFY(pty.open());
    app.type(pty.slavePath());
    QTest::keyClick(app.portCombo->lineEdit(), Qt::Key_Return);
    QVERIFY(app.listed(pty.slavePath()));

    app.window.enableWindowsEvent(false);
    QSignalSpy raw(watcher, &ZT_DeviceWatcher::deviceTreeChanged);
    pty.closeMaster();
    QVERIFY(raw.wait());
    QCoreApplication::processEvents();
    // The vanished port stays listed: while disabled, the window does not touch its list.
    QVERIFY(app.listed(pty.slavePath()));

    // Back on, the next change brings the list up to date.
    app.window.enableWindowsEvent(true);
    PtyPair next;
    QVERIFY(next.open());
    QTRY_VERIFY(!app.listed(pty.slavePath()));
}

QTEST_MAIN(tst_DeviceWatcher)
#include "tst_devicewatcher.moc"
