/*
 * Checks how the program offers its built-in virtual controller, first in the main window and then
 * on the command line. The window tests start a window with or without the virtual device, then
 * drive its widgets by object name and read the results from the port list and the log. The
 * command line tests run the built program as a child process and look at its output and exit
 * state. The window and its work directory are shared through members, made anew for each test
 * function and released window first.
 */
#include "mainwindow.h"
#include "sondry_version.h"
#include "window_rig.h"
#include "workdir.h"
#include "zt_log_view.h"
#include "zt_settings.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

// The text the port list appends to the path of the virtual port. The tests recognise the entry by
// this ending, so it has to match the window's text exactly.
const QString kDescription = QStringLiteral("(Virtual Bluetooth controller)");

} // namespace

class tst_VirtualDevice : public WindowRig
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void listedOpenedAndTested();
    void keptByRefreshes();
    void absentWithoutTheOption();
    void portFieldShowsThePortFirst();
    void commandLine_data();
    void commandLine();
    void unknownOptionStarts();

private:
    QStringList virtualItems();
    void refresh();

    std::unique_ptr<WorkDir> m_dir;
};

void tst_VirtualDevice::init()
{
    m_dir = std::make_unique<WorkDir>();
    QVERIFY(m_dir->isValid());
}

void tst_VirtualDevice::cleanup()
{
    // The window goes before the directory, so it never outlives the folder it works in.
    m_window.reset();
    m_dir.reset();
}

// Collects every entry with the virtual ending rather than stopping at the first, so callers that
// compare the whole list also notice a duplicate.
QStringList tst_VirtualDevice::virtualItems()
{
    auto *port = child<QComboBox>("portCombo");
    QStringList items;
    for (int index = 0; index < port->count(); ++index) {
        if (port->itemText(index).endsWith(kDescription))
            items << port->itemText(index);
    }
    return items;
}

// Stands in for a device being plugged in or removed by emitting the window's own signal. wait()
// counts only signals that arrive after it is called, so this relies on the refresh finishing
// later, from the event loop, and not inside the emit.
void tst_VirtualDevice::refresh()
{
    QSignalSpy refreshed(m_window.get(), &MainWindow::portListRefreshed);
    emit m_window->deviceChangedSignal();
    QVERIFY(refreshed.wait());
}

void tst_VirtualDevice::listedOpenedAndTested()
{
    // Asked for on the command line, the virtual port wins over the one used last time.
    writeSetting("SERIAL/Port", "/dev/null");
    // The setting has to be written before this line, as the window picks its port while starting.
    QVERIFY(startWindow(true));
    const QString path = m_window->virtualDevicePath();
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    QCOMPARE(virtualItems(), QStringList{path + kDescription});
    QCOMPARE(child<QComboBox>("portCombo")->currentText(), path + kDescription);

    auto *open = child<QPushButton>("openButton");
    QTest::mouseClick(open, Qt::LeftButton);
    QTRY_COMPARE(open->text(), QString("Close"));
    const QString device = path;
    const QString opened = QString("Open device[%1] successfully").arg(device);
    const QString isVirtual
        = QString("Device[%1] is a virtual Bluetooth controller: no radio is under test")
              .arg(device);
    QVERIFY(waitForLine(isVirtual));
    QColor colour;
    // Besides the order of the two lines, this fetches the colour of the second one. Black shows
    // that the notice is logged as information, not as an error.
    QVERIFY(indexOf(opened) < indexOf(isVirtual, &colour));
    QCOMPARE(colour, QColor(Qt::black));

    // The BLE page starts on the receiver test.
    child<QTabWidget>("testTabs")->setCurrentIndex(1);
    auto *send = child<QPushButton>("sendButton");
    QTest::mouseClick(send, Qt::LeftButton);
    QVERIFY(waitForLine("\t Command_Type: RX_TEST_CMD"));
    QVERIFY(waitForLine("Sent successfully!"));
    QVERIFY(waitForLine("return code: 0x0"));
    // The button is enabled again once the test is over, so the window is idle before cleanup
    // destroys it.
    QTRY_VERIFY(send->isEnabled());
}

void tst_VirtualDevice::keptByRefreshes()
{
    QVERIFY(startWindow(true));
    const QString item = m_window->virtualDevicePath() + kDescription;
    auto *port = child<QComboBox>("portCombo");
    port->setCurrentText(item);
    QTest::mouseClick(child<QPushButton>("openButton"), Qt::LeftButton);
    // The refreshes have to happen while the port is open, and opening finishes in the worker some
    // time after the click.
    QTRY_VERIFY(m_window->worker()->isOpen());

    // Refreshed twice, so that an entry added again or dropped on a later pass shows up as well.
    refresh();
    refresh();
    QCOMPARE(virtualItems(), QStringList{item});
    QCOMPARE(port->currentText(), item);
    QVERIFY(m_window->worker()->isOpen());
    // -1 means that no such line is in the log.
    QCOMPARE(indexOf("ERROR: Device offline, please re-open a device"), -1);
}

void tst_VirtualDevice::absentWithoutTheOption()
{
    QVERIFY(startWindow(false));
    QVERIFY(m_window->virtualDevicePath().isEmpty());
    refresh();
    QCOMPARE(virtualItems(), QStringList());
}

void tst_VirtualDevice::portFieldShowsThePortFirst()
{
    QVERIFY(startWindow(true));
    auto *port = child<QComboBox>("portCombo");
    const QString item = m_window->virtualDevicePath() + kDescription;
    QTRY_COMPARE(port->currentText(), item);
    // The field starts with the port, the whole item is a tooltip in the field and the list.
    QTRY_COMPARE(port->lineEdit()->cursorPosition(), 0);
    QCOMPARE(port->toolTip(), item);
    QCOMPARE(port->itemData(port->currentIndex(), Qt::ToolTipRole).toString(), item);
    // Eliding on the right cuts the description and keeps the path readable. The width check below
    // asks that the list be wide enough for the whole item anyway.
    QCOMPARE(port->view()->textElideMode(), Qt::ElideRight);
    QVERIFY(port->view()->minimumWidth() >= port->view()->fontMetrics().horizontalAdvance(item));
}

void tst_VirtualDevice::commandLine_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");

    QTest::newRow("version") << "--version" << SONDRY_VERSION;
    QTest::newRow("short version") << "-v" << SONDRY_VERSION;
    QTest::newRow("help names the virtual device") << "--help"
                                                   << "--virtual-device";
    QTest::newRow("short help") << "-h"
                                << "--virtual-device";
    QTest::newRow("help names the 2-wire virtual device") << "--help"
                                                          << "--virtual-two-wire";
    QTest::newRow("help says where files go") << "--help"
                                              << "folder the program is started from";
}

namespace {

// What a terminal without a graphical session gives the program: asking for the X platform
// there aborts, so only an answer given before the platform is chosen gets through.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

} // namespace

void tst_VirtualDevice::commandLine()
{
    QFETCH(QString, option);
    QFETCH(QString, expected);
    QProcess program;
    program.setProcessEnvironment(withoutDisplay());
    program.start(QStringLiteral(SONDRY_ASSIST_BIN), {option});
    QVERIFY2(program.waitForStarted(30000), qPrintable(program.errorString()));
    QVERIFY(program.waitForFinished(30000));
    // An abort during startup ends as a crash, not as a normal exit. This comes first because the
    // exit code means something only after a normal exit.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    QVERIFY2(out.contains(expected), qPrintable(out));
}

// Runs with the inherited environment, unlike commandLine(), because here the program has to get
// past choosing a platform and keep running.
void tst_VirtualDevice::unknownOptionStarts()
{
    QProcess program;
    // waitForReadyRead watches the current read channel, which is standard output by default;
    // without this line the loop below would not wake up for the warning.
    program.setReadChannel(QProcess::StandardError);
    program.start(QStringLiteral(SONDRY_ASSIST_BIN), {QStringLiteral("--no-such-option")});
    QVERIFY2(program.waitForStarted(30000), qPrintable(program.errorString()));
    QByteArray err;
    // The warning can arrive in pieces, so it is gathered until the text is complete. The loop
    // also ends when the program exits or stays quiet for 30 s, and the checks after it then fail
    // with what was read.
    while (!err.contains("starting anyway") && program.state() == QProcess::Running
           && program.waitForReadyRead(30000))
        err += program.readAllStandardError();
    QVERIFY2(err.contains("no-such-option"), err.constData());
    QVERIFY2(err.contains("starting anyway"), err.constData());
    QCOMPARE(program.state(), QProcess::Running);
    // A started program waits for its user and would not end by itself.
    program.kill();
    QVERIFY(program.waitForFinished(30000));
}

QTEST_MAIN(tst_VirtualDevice)
#include "tst_virtual_device.moc"
