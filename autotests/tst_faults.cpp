// Faults around the window: the device vanishing in the middle of an exchange, and a working
// directory that cannot be written (read-only, or a full disk). The window must go on working
// and no file written before must lose a byte.
#include "box_closer.h"
#include "mainwindow.h"
#include "ptypair.h"
#include "zt_log_view.h"
#include "zt_settings.h"
#include "zt_trace.h"
#include "zt_virtual_controller.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <unistd.h>

namespace {

template<typename T>
T *child(const QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

QStringList logTexts(const MainWindow &window)
{
    auto *log = child<zt_log_view>(&window, "logList");
    log->flushPending();
    QStringList texts;
    for (int row = 0; row < log->count(); ++row)
        texts << log->text(row);
    return texts;
}

bool waitForLine(const MainWindow &window, const QString &qsText)
{
    if (QTest::qWaitFor([&] { return logTexts(window).contains(qsText); }))
        return true;
    qWarning() << "log:" << logTexts(window);
    return false;
}

void typePort(const MainWindow &window, const QString &qsPath)
{
    auto *port = child<QComboBox>(&window, "portCombo");
    port->lineEdit()->clear();
    QTest::keyClicks(port->lineEdit(), qsPath);
    QTest::keyClick(port->lineEdit(), Qt::Key_Return);
}

bool openLink(const MainWindow &window, const QString &qsPath)
{
    typePort(window, qsPath);
    auto *open = child<QPushButton>(&window, "openButton");
    QTest::mouseClick(open, Qt::LeftButton);
    return QTest::qWaitFor([open] { return open->text() == QLatin1String("Close"); });
}

std::unique_ptr<MainWindow> startWindow()
{
    auto window = std::make_unique<MainWindow>();
    window->show();
    if (!QTest::qWaitFor([&window] { return window->workerRunning(); }))
        return nullptr;
    child<QTabWidget>(window.get(), "testTabs")->setCurrentIndex(1);
    return window;
}

bool run(const QString &qsProgram, const QStringList &arguments)
{
    QProcess process;
    process.start(qsProgram, arguments);
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit
           && process.exitCode() == 0;
}

// Every file in the folder with its bytes.
QMap<QString, QByteArray> snapshot(const QString &qsFolder)
{
    QMap<QString, QByteArray> files;
    const QFileInfoList entries
        = QDir(qsFolder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &info : entries) {
        QFile file(info.absoluteFilePath());
        files.insert(info.fileName(), file.open(QIODevice::ReadOnly) ? file.readAll() : "?");
    }
    return files;
}

// Files of an earlier run: settings without the repeat keys (so the worker tries to write
// them), a log of that run and its trace.
void writeEarlierFiles()
{
    const QList<QPair<QString, QByteArray>> files = {
        {settingsFileName(),
         "[SERIAL]\nBaudrate=115200\nParity=Even\n[BLE]\nCommand_Type=TX_TEST_CMD\n"},
        {QCoreApplication::applicationName() + QStringLiteral("_2026-01-02T03-04-05.log"),
         "Open device[/dev/ttyUSB0] successfully\r\nSent successfully!\r\n"},
        {QStringLiteral("trace_log.txt"), "---> earlier run function enter tid:0x1 time:0\r\n"},
    };
    for (const auto &entry : files) {
        QFile file(entry.first);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(entry.second), qint64(entry.second.size()));
    }
}

// One session in the current directory: start, one exchange with a virtual device, close. The
// window must behave as it does on a writable disk.
void runSession()
{
    BoxCloser boxes;
    zt_virtual_controller controller;
    QVERIFY(controller.start());
    {
        auto window = startWindow();
        QVERIFY(window);
        QVERIFY(openLink(*window, controller.portPath()));
        QTest::mouseClick(child<QPushButton>(window.get(), "sendButton"), Qt::LeftButton);
        QVERIFY(waitForLine(*window, QStringLiteral("Sent successfully!")));
        QTRY_VERIFY(child<QPushButton>(window.get(), "sendButton")->isEnabled());
        window->close();
    }
    QCOMPARE(boxes.texts(), QStringList());
}

// The trace facility on its own file in this directory: a failed open loses the line only.
void traceOnce(int *errors)
{
    ZT_TRACE trace(QDir::current().filePath(QStringLiteral("trace_log.txt")));
    QSignalSpy spy(&trace, &ZT_TRACE::sendErrorMessage);
    trace.traceText(QStringLiteral("first"));
    trace.traceText(QStringLiteral("second"));
    *errors = spy.size();
}

} // namespace

class tst_faults : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void deviceVanishesMidExchange();
    void readOnlyDirectory();
    void fullDisk();
    void targetsTakenByFolders();

private:
    // A small file system of its own at m_dir, when this machine lets the suite mount one.
    bool mountScratch(const QString &qsOptions);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldDir;
    bool m_mounted = false;
};

void tst_faults::init()
{
    m_oldDir = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void tst_faults::cleanup()
{
    QDir::setCurrent(m_oldDir);
    QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (m_mounted)
        run(QStringLiteral("umount"), {m_dir->path()});
    m_mounted = false;
    m_dir.reset();
}

bool tst_faults::mountScratch(const QString &qsOptions)
{
    if (geteuid() != 0)
        return false;
    m_mounted = run(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), qsOptions,
                     QStringLiteral("tmpfs"), m_dir->path()});
    // The old working directory handle points below the mount; enter the new file system.
    return m_mounted && QDir::setCurrent(m_oldDir) && QDir::setCurrent(m_dir->path());
}

void tst_faults::deviceVanishesMidExchange()
{
    // Long waits, so that the line goes while the worker is still waiting for the reply.
    writeSetting(QStringLiteral("repeat_count"), QStringLiteral("3"));
    writeSetting(QStringLiteral("repeat_interval"), QStringLiteral("2000"));
    BoxCloser boxes;
    PtyPair device;
    QVERIFY(device.open());
    auto window = startWindow();
    QVERIFY(window);
    QVERIFY(openLink(*window, device.slavePath()));

    auto *send = child<QPushButton>(window.get(), "sendButton");
    QTest::mouseClick(send, Qt::LeftButton);
    QVERIFY(!device.readMaster(4, 10000).isEmpty());
    device.closeMaster();

    QTRY_VERIFY_WITH_TIMEOUT(send->isEnabled(), 20000);

    // The link is closed, and the window says so.
    auto *open = child<QPushButton>(window.get(), "openButton");
    QTRY_COMPARE(open->text(), QStringLiteral("Open"));
    QTRY_VERIFY(!window->worker()->isOpen());
    QTRY_VERIFY(!logTexts(*window)
                     .filter(QRegularExpression(QStringLiteral("^Device\\[.*\\] is closed$")))
                     .isEmpty());
    // One error line ends the exchange; the window may add its own note that the device went.
    QStringList errors = logTexts(*window).filter(QRegularExpression(QStringLiteral("^ERROR: ")));
    errors.removeAll(QStringLiteral("ERROR: Device offline, please re-open a device"));
    QCOMPARE(errors.size(), 1);

    // The window still answers, and a new device opens and works.
    QTest::mouseClick(send, Qt::LeftButton);
    QVERIFY(logTexts(*window).constLast().startsWith(QLatin1String("ERROR: Device[")));
    zt_virtual_controller controller;
    QVERIFY(controller.start());
    QVERIFY(openLink(*window, controller.portPath()));
    QTest::mouseClick(send, Qt::LeftButton);
    QVERIFY(waitForLine(*window, QStringLiteral("Sent successfully!")));
    QTRY_VERIFY(send->isEnabled());
    QCOMPARE(boxes.texts(), QStringList());
}

void tst_faults::readOnlyDirectory()
{
    writeEarlierFiles();
    if (geteuid() == 0) {
        // Permission bits do not stop root; a read-only file system does.
        const QMap<QString, QByteArray> earlier = snapshot(m_dir->path());
        if (!mountScratch(QStringLiteral("size=1m")))
            QSKIP("running as root without leave to mount: permission bits cannot make the "
                  "directory unwritable (targetsTakenByFolders covers the failing writes)");
        for (auto it = earlier.cbegin(); it != earlier.cend(); ++it) {
            QFile file(it.key());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(it.value());
        }
        QVERIFY(run(QStringLiteral("mount"),
                    {QStringLiteral("-o"), QStringLiteral("remount,ro"), m_dir->path()}));
    } else {
        const QStringList names = QDir(m_dir->path()).entryList(QDir::Files);
        for (const QString &name : names)
            QVERIFY(QFile::setPermissions(name, QFile::ReadOwner));
        QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner));
    }
    const QMap<QString, QByteArray> before = snapshot(m_dir->path());
    QVERIFY(!QFile(QStringLiteral("probe")).open(QIODevice::WriteOnly));

    runSession();
    int traceErrors = 0;
    traceOnce(&traceErrors);
    QCOMPARE(traceErrors, 2);

    QCOMPARE(snapshot(m_dir->path()), before);
}

void tst_faults::fullDisk()
{
    if (geteuid() != 0 || !mountScratch(QStringLiteral("size=256k")))
        QSKIP("no leave to mount a small file system here, so no disk can be filled");
    writeEarlierFiles();
    const QMap<QString, QByteArray> before = snapshot(m_dir->path());
    {
        QFile filler(QStringLiteral("filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    {
        QFile probe(QStringLiteral("probe"));
        QVERIFY(probe.open(QIODevice::WriteOnly));
        probe.write(QByteArray(4096, 'p'));
        QVERIFY(!probe.flush());
        probe.close();
        QVERIFY(probe.remove());
    }

    runSession();

    // The earlier files are as they were; the only new files are empty ones (a log file
    // that could be created but never written).
    const QMap<QString, QByteArray> after = snapshot(m_dir->path());
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(after.value(it.key()), it.value());
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()) && it.key() != QLatin1String("filler"))
            QVERIFY2(it.value().isEmpty(), qPrintable(it.key()));
    }
}

void tst_faults::targetsTakenByFolders()
{
    // A folder where a file should be: every write to it fails, whoever runs the suite. The
    // trace says so once (no regular file at its name) and writes nothing.
    writeEarlierFiles();
    QVERIFY(QFile::remove(QStringLiteral("trace_log.txt")));
    QVERIFY(QDir().mkdir(QStringLiteral("trace_log.txt")));
    int traceErrors = 0;
    traceOnce(&traceErrors);
    QCOMPARE(traceErrors, 1);

    BoxCloser boxes;
    zt_virtual_controller controller;
    QVERIFY(controller.start());
    const QMap<QString, QByteArray> before = snapshot(m_dir->path());
    {
        auto window = startWindow();
        QVERIFY(window);
        QVERIFY(QDir().mkdir(window->logFileName()));
        QVERIFY(openLink(*window, controller.portPath()));
        QTest::mouseClick(child<QPushButton>(window.get(), "sendButton"), Qt::LeftButton);
        QVERIFY(waitForLine(*window, QStringLiteral("Sent successfully!")));
        QTRY_VERIFY(child<QPushButton>(window.get(), "sendButton")->isEnabled());
        QVERIFY(QFileInfo(window->logFileName()).isDir());
        window->close();
    }
    QCOMPARE(boxes.texts(), QStringList());
    // The settings file was written at shutdown; the other files are untouched.
    QMap<QString, QByteArray> after = snapshot(m_dir->path());
    QVERIFY(after.value(settingsFileName()).contains("repeat_count"));
    after.remove(settingsFileName());
    QMap<QString, QByteArray> expected = before;
    expected.remove(settingsFileName());
    QCOMPARE(after, expected);
}

QTEST_MAIN(tst_faults)
#include "tst_faults.moc"
