/*
 * Runs the main window against a virtual controller and checks what the operator sees, what
 * reaches the log file and which settings are there after a restart. Each table row gets its own
 * WorkDir from init, and cleanup takes the window down before that folder. Results of serial work
 * arrive through the event loop, so tests wait with QTRY macros, waitForLine or signal spies
 * instead of reading a state straight after a click. The log view and the log file are compared
 * with each other in several tests, since both are to hold the same lines in the same order.
 */
#include "box_closer.h"
#include "hostilenames.h"
#include "mainwindow.h"
#include "window_rig.h"
#include "workdir.h"
#include "zt_log_view.h"
#include "zt_measurement_panel.h"
#include "zt_port_scanner.h"
#include "zt_settings.h"
#include "zt_text.h"
#include "zt_virtual_controller.h"

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <memory>

#include <fcntl.h>

namespace {

// A copy of one log row, so it can still be compared after the view has changed or gone.
struct Line
{
    QString text;
    QColor colour;
};

} // namespace

// The window itself is m_window, inherited from WindowRig along with the helpers that start it,
// type a port and open the link.
class tst_MainWindow : public WindowRig
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void showMessageColour_data();
    void showMessageColour();
    void logFileCreatedOnFirstMessage();
    void controlsShownEscaped_data();
    void controlsShownEscaped();
    void testTypeRestore_data();
    void testTypeRestore();
    void baudText_data();
    void baudText();
    void lineSettingSlots_data();
    void lineSettingSlots();
    void interfaceRestored_data();
    void interfaceRestored();
    void twoWireDefaultBaud_data();
    void twoWireDefaultBaud();
    void startWithoutOpenPort_data();
    void startWithoutOpenPort();
    void openWithoutPort();
    void endToEnd();
    void sendLinesOnDiskAtItsEnd_data();
    void sendLinesOnDiskAtItsEnd();
    void lastingTestLinesOnDiskMeanwhile();
    void openFailure();
    void openFailureText_data();
    void openFailureText();
    void secondClickWhileOpening();
    void settingsSurviveRestart();
    void windowRespondsDuringSilentDevice();
    void closingWhileOpenClosesFirst();
    void shutdownKeepsTheLastLines();
    void closingStopsASilentTest();
    void vanishedPorts();
    void typedPathTakenAsTyped_data();
    void typedPathTakenAsTyped();
    void languageRoundTrip();
    void replyWaitShown();
    void dividerRemembered();
    void measurementPlaceKeepsTheLayout();

private:
    QList<Line> lines();

    // Held by pointer so that init can make a new folder for each run and cleanup can end it at a
    // chosen moment, after the window.
    std::unique_ptr<WorkDir> m_dir;
};

// QTest calls this before every table row, not once per test, so a setting or log file left by one
// row cannot decide the next.
void tst_MainWindow::init()
{
    m_dir = std::make_unique<WorkDir>();
    QVERIFY(m_dir->isValid());
}

void tst_MainWindow::cleanup()
{
    // The window still writes while it is taken down, both settings and last log lines, so it has
    // to go while the folder is there.
    m_window.reset();
    m_dir.reset();
}

// Takes a fresh snapshot on each call. Row numbers in the result equal those in the view, so a
// later call may return more lines and positions from an earlier one should not be reused.
QList<Line> tst_MainWindow::lines()
{
    auto *log = child<zt_log_view>("logList");
    // Lines that have arrived but are not shown yet count too; without this the result would
    // depend on when the view last updated itself.
    log->flushPending();
    QList<Line> result;
    for (int row = 0; row < log->count(); ++row)
        result.append({log->text(row), log->colour(row)});
    return result;
}

void tst_MainWindow::showMessageColour_data()
{
    QTest::addColumn<bool>("withColour");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QColor>("shown");

    // The invalid colour in this row is not passed on: withColour is false, so the slot is called
    // with the text alone.
    QTest::newRow("one argument is black") << false << QColor() << QColor(Qt::black);
    QTest::newRow("RED is red") << true << QColor("RED") << QColor(Qt::red);
    QTest::newRow("dark green") << true << QColor(Qt::darkGreen) << QColor(Qt::darkGreen);
}

void tst_MainWindow::showMessageColour()
{
    QFETCH(bool, withColour);
    QFETCH(QColor, colour);
    QFETCH(QColor, shown);

    // Built but not shown: a message must reach the log without the window being on screen.
    m_window = std::make_unique<MainWindow>();
    if (withColour)
        QVERIFY(QMetaObject::invokeMethod(m_window.get(), "showMessage", Q_ARG(QString, "line"),
                                          Q_ARG(QColor, colour)));
    else
        QVERIFY(QMetaObject::invokeMethod(m_window.get(), "showMessage", Q_ARG(QString, "line")));
    // Reads the count directly and not through lines(), which flushes: this way the view has to
    // show the line by itself within the wait.
    QTRY_COMPARE(child<zt_log_view>("logList")->count(), 1);
    QCOMPARE(lines().first().text, QString("line"));
    QCOMPARE(lines().first().colour, shown);
}

void tst_MainWindow::logFileCreatedOnFirstMessage()
{
    QVERIFY(startWindow());
    const QString name = m_window->logFileName();
    // FAT and NTFS volumes do not accept a colon in a file name.
    QVERIFY2(!name.contains(':'), qPrintable(name));
    QVERIFY2(name.startsWith(QCoreApplication::applicationName() + "_"), qPrintable(name));
    QVERIFY(name.endsWith(".log"));
    QVERIFY(QFileInfo(name).isRelative());
    // Starting the window alone must not create the file; the first message does.
    QVERIFY(!QFile::exists(name));

    QVERIFY(QMetaObject::invokeMethod(m_window.get(), "showMessage", Q_ARG(QString, "first")));
    QVERIFY(QFile::exists(name));
    QVERIFY(QMetaObject::invokeMethod(m_window.get(), "showMessage",
                                      Q_ARG(QString, QString::fromUtf8("第二 line"))));
    // Clear Log empties the view, lines not shown yet included; the file keeps every line.
    QVERIFY(QMetaObject::invokeMethod(m_window.get(), "showMessage", Q_ARG(QString, "third")));
    // "third" may still be pending at this click; lines() below flushes first, so a line that
    // survived the clearing would be counted.
    QTest::mouseClick(child<QPushButton>("clearLogButton"), Qt::LeftButton);
    QCOMPARE(lines().size(), 0);

    QFile file(name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compared byte for byte: UTF-8, a carriage return and line feed after every line, the last
    // one included, and no trace of the clearing.
    QCOMPARE(file.readAll(), QString::fromUtf8("first\r\n第二 line\r\nthird\r\n").toUtf8());
}

void tst_MainWindow::controlsShownEscaped_data()
{
    addHostileNameRows();
}

// A plan, step or unit name, or a device's text, cannot drive the terminal a log is shown on.
void tst_MainWindow::controlsShownEscaped()
{
    QFETCH(QString, name);
    QVERIFY(startWindow());
    // The name sits in the middle of a line, as it would in a real message, so the escaping must
    // work there and leave the text around it alone.
    const QString text = QStringLiteral("Step 1 %1: PASS").arg(name);
    QVERIFY(QMetaObject::invokeMethod(m_window.get(), "showMessage", Q_ARG(QString, text),
                                      Q_ARG(QColor, QColor(Qt::black))));
    QTRY_COMPARE(child<zt_log_view>("logList")->count(), 1);
    QCOMPARE(lines().first().text, zt_text::printable(text));
    QByteArray log = contentOf(m_window->logFileName());
    // Checked before the replacement below, which changes the array in place and would take these
    // line ends away.
    QVERIFY(log.endsWith("\r\n"));
    // Only whole line ends are replaced, so a lone carriage return that came from the name stays
    // in the text and is reported.
    QCOMPARE(rawControl(log.replace("\r\n", "\n")), QString());
}

void tst_MainWindow::testTypeRestore_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("page");

    // A null string stands for a key that is not there; the test then writes no setting.
    QTest::newRow("missing") << QString() << "BR/EDR";
    QTest::newRow("BLE") << "BLE"
                         << "BLE";
    // Only the exact text "BLE" opens the second page. This word gets the same page as a missing
    // key, as do the lower-case spelling and garbage below.
    QTest::newRow("EDR") << "EDR"
                         << "BR/EDR";
    QTest::newRow("ble in lower case") << "ble"
                                       << "BR/EDR";
    QTest::newRow("garbage") << "xyz"
                             << "BR/EDR";
}

void tst_MainWindow::testTypeRestore()
{
    QFETCH(QString, stored);
    QFETCH(QString, page);
    if (!stored.isNull())
        writeSetting("test_type", stored);
    m_window = std::make_unique<MainWindow>();
    auto *tabs = child<QTabWidget>("testTabs");
    // Other tests choose a page by its number, 0 for BR/EDR and 1 for BLE, so the order of the
    // tabs is checked here.
    QCOMPARE(tabs->tabText(0), QString("BR/EDR"));
    QCOMPARE(tabs->tabText(1), QString("BLE"));
    QCOMPARE(tabs->tabText(tabs->currentIndex()), page);
}

void tst_MainWindow::baudText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");

    // 0x1C200 is 65536 + 12 * 4096 + 2 * 256 = 115200.
    QTest::newRow("hexadecimal") << "0x1C200"
                                 << "115200";
    // A leading zero means octal: 0300 is 3 * 64 = 192.
    QTest::newRow("octal") << "0300"
                           << "192";
    QTest::newRow("decimal") << "9600"
                             << "9600";
    // An empty field changes nothing and raises no error, so the rate from the start stays in
    // force.
    QTest::newRow("cleared field is ignored") << ""
                                              << "57600";
}

void tst_MainWindow::baudText()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    // Set up before the window, so it is there before a message box can open; its texts are the
    // boxes it has met.
    BoxCloser closer;
    QVERIFY(startWindow());
    auto *baud = child<QLineEdit>("baudRateEdit");
    QCOMPARE(baud->text(), QString("57600"));
    // Key by key, as the operator types it: "0x" and "0x1C" on the way are no error.
    baud->setFocus();
    baud->clear();
    QTest::keyClicks(baud, typed);
    // Lets anything the key strokes have queued run before the checks, so a late error box would
    // be seen.
    QCoreApplication::processEvents();
    QCOMPARE(baud->text(), typed);
    QCOMPARE(closer.texts(), QStringList());
    QVERIFY(m_window->messageBox()->text().isEmpty());
    // Return ends the entry. The field keeps the spelling typed, so 0x1C200 is not rewritten as
    // 115200 at this point.
    QTest::keyClick(baud, Qt::Key_Return);
    QCOMPARE(baud->text(), typed);

    baud->clear();
    QTest::keyClicks(baud, "abc");
    QTest::keyClick(baud, Qt::Key_Return);
    // After a refused entry the field shows the rate in force as a decimal number: in the first
    // row 115200, not the 0x1C200 typed before.
    QCOMPARE(baud->text(), kept);
    // The list must hold this one box only, which also shows that the valid or empty entry before
    // it raised none.
    QTRY_COMPARE(closer.texts(), QStringList{"ERROR: Invalid Baudrate abc"});
}

void tst_MainWindow::lineSettingSlots_data()
{
    // Held as the slot's bare name, since the test calls it through invokeMethod.
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QList<qint32>>("values"); // data bits, parity, stop bits, flow control

    // The order is the one in which the test reads the four values back from the window; rows
    // index into it by position.
    const QList<qint32> defaults{QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::OneStop,
                                 QSerialPort::NoFlowControl};
    // A working copy, set back to the defaults before each row that changes a value, so that row
    // differs in exactly one place.
    QList<qint32> changed = defaults;
    changed[0] = QSerialPort::Data5;
    QTest::newRow("data bits 5") << QByteArray("dataBitChanged") << "5" << QString() << changed;
    QTest::newRow("data bits 9") << QByteArray("dataBitChanged") << "9"
                                 << "ERROR: Invalid Data Bits 9" << defaults;
    changed = defaults;
    changed[1] = QSerialPort::MarkParity;
    QTest::newRow("parity Mark") << QByteArray("parityChanged") << "Mark" << QString() << changed;
    // Item texts are matched with their case: "Even" is one, "even" is not.
    QTest::newRow("parity in lower case") << QByteArray("parityChanged") << "even"
                                          << "ERROR: Invalid Parity even" << defaults;
    changed = defaults;
    changed[2] = QSerialPort::OneAndHalfStop;
    QTest::newRow("stop bits 1.5") << QByteArray("stopBitChanged") << "1.5" << QString() << changed;
    QTest::newRow("stop bits 3") << QByteArray("stopBitChanged") << "3"
                                 << "ERROR: Invalid Stop Bits 3" << defaults;
    changed = defaults;
    changed[3] = QSerialPort::SoftwareControl;
    QTest::newRow("flow Software")
        << QByteArray("flowControlChanged") << "Software" << QString() << changed;
    QTest::newRow("flow by the list's other word") << QByteArray("flowControlChanged") << "None"
                                                   << "ERROR: Invalid Flow Type None" << defaults;
}

// The slots by their names take an item text as the lists do, and refuse anything else with the
// value in force kept.
void tst_MainWindow::lineSettingSlots()
{
    QFETCH(QByteArray, slot);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    QFETCH(QList<qint32>, values);
    BoxCloser closer;
    QVERIFY(startWindow());
    // Records each request for a box as it is made, apart from the box itself, so the slot's
    // answer can be checked before any box has appeared.
    QSignalSpy asked(m_window.get(), &ZT_MainWindow::showMessageBox);
    QVERIFY(QMetaObject::invokeMethod(m_window.get(), slot.constData(), Q_ARG(QString, text)));
    QStringList boxes;
    for (const QList<QVariant> &arguments : qAsConst(asked))
        boxes << arguments.at(0).toString();
    // The request is expected by the time the slot returns, so this comparison does not wait; the
    // box comes through the event loop, so the next one does.
    QCOMPARE(boxes, refusal.isEmpty() ? QStringList() : QStringList{refusal});
    if (!refusal.isEmpty())
        QTRY_COMPARE(closer.texts(), QStringList{refusal});
    // The extra parentheses keep the commas of the braced list from being taken for separate macro
    // arguments.
    QCOMPARE((QList<qint32>{m_window->dataBits(), m_window->parity(), m_window->stopBits(),
                            m_window->flowControl()}),
             values);
}

void tst_MainWindow::interfaceRestored_data()
{
    QTest::addColumn<QString>("storedInterface"); // null: no key
    QTest::addColumn<QString>("storedBaud");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("baud");

    // The table column is an int, so the enum values are converted here and the window's value is
    // converted again for the comparison.
    const int hci = int(zt_serial_line::Interface::Hci);
    const int twoWire = int(zt_serial_line::Interface::TwoWire);
    QTest::newRow("missing") << QString() << QString() << "HCI" << hci << "57600";
    QTest::newRow("stored HCI") << "HCI" << QString() << "HCI" << hci << "57600";
    // With no stored rate, the restored interface brings its own default, 19200, instead of 57600.
    QTest::newRow("stored 2-wire") << "2-wire" << QString() << "2-wire" << twoWire << "19200";
    QTest::newRow("stored 2-wire with a baud rate") << "2-wire"
                                                    << "115200"
                                                    << "2-wire" << twoWire << "115200";
    // A stored rate counts as chosen even if it is the other interface's default, so HCI does not
    // turn it back into 57600.
    QTest::newRow("stored HCI with the 2-wire rate") << "HCI"
                                                     << "19200"
                                                     << "HCI" << hci << "19200";
    // A text that is no item of the list is treated like a missing key, and the rate is then HCI's
    // default too.
    QTest::newRow("unknown text") << "USB" << QString() << "HCI" << hci << "57600";
    QTest::newRow("the command line's spelling")
        << "two-wire" << QString() << "HCI" << hci << "57600";
    QTest::newRow("other case") << "2-WIRE" << QString() << "HCI" << hci << "57600";
}

// Read back at start like the other line settings: only an item text counts, HCI otherwise;
// written back as the text shown.
void tst_MainWindow::interfaceRestored()
{
    QFETCH(QString, storedInterface);
    QFETCH(QString, storedBaud);
    QFETCH(QString, shown);
    QFETCH(int, chosen);
    QFETCH(QString, baud);
    // Both keys must be stored before the window is built, because it reads them as it starts.
    if (!storedInterface.isNull())
        writeSetting("SERIAL/interface", storedInterface);
    if (!storedBaud.isNull())
        writeSetting("SERIAL/Baudrate", storedBaud);

    QVERIFY(startWindow());
    auto *combo = child<QComboBox>("interfaceCombo");
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QString("HCI"));
    // The item data carries the interface, so code that reads it does not depend on the caption.
    QCOMPARE(combo->itemData(0).toInt(), int(zt_serial_line::Interface::Hci));
    QCOMPARE(combo->itemText(1), QString("2-wire"));
    QCOMPARE(combo->itemData(1).toInt(), int(zt_serial_line::Interface::TwoWire));
    QCOMPARE(combo->currentText(), shown);
    QCOMPARE(int(m_window->testInterface()), chosen);
    QCOMPARE(child<QLineEdit>("baudRateEdit")->text(), baud);
    QCOMPARE(QString::number(m_window->baudRate()), baud);
    // Taking the window down writes the settings, so they can be read back only after this line.
    m_window.reset();

    // The text written is the one shown, so a stored "USB" is replaced by "HCI", and keys that
    // were missing at the start are there now.
    QCOMPARE(readSetting("SERIAL/interface"), shown);
    QCOMPARE(readSetting("SERIAL/Baudrate"), baud);
}

void tst_MainWindow::twoWireDefaultBaud_data()
{
    QTest::addColumn<QString>("storedBaud"); // null: no key
    QTest::addColumn<QString>("typed");      // null: the field is not touched
    QTest::addColumn<QString>("withTwoWire");
    QTest::addColumn<QString>("backWithHci");

    // Nothing was chosen, so the rate follows the interface: 19200 for 2-wire and 57600 again for
    // HCI.
    QTest::newRow("no baud rate chosen") << QString() << QString() << "19200"
                                         << "57600";
    QTest::newRow("typed a baud rate") << QString() << "9600"
                                       << "9600"
                                       << "9600";
    // Typing counts as a choice even if it gives the rate already shown, so picking 2-wire leaves
    // 57600 alone. The window must remember that a choice was made, not merely compare the number
    // with the default.
    QTest::newRow("typed the default itself") << QString() << "57600"
                                              << "57600"
                                              << "57600";
    // A valid stored rate is a choice in the same way, even though it equals the default.
    QTest::newRow("stored the default itself") << "57600" << QString() << "57600"
                                               << "57600";
    QTest::newRow("stored a baud rate") << "115200" << QString() << "115200"
                                        << "115200";
    // Refused, it is no choice: the field shows the default again.
    QTest::newRow("stored letters") << "abc" << QString() << "19200"
                                    << "57600";
}

// Picking 2-wire shows the rate 2-wire firmware commonly runs at, only where no baud rate was
// chosen; it is the rate the next open applies.
void tst_MainWindow::twoWireDefaultBaud()
{
    QFETCH(QString, storedBaud);
    QFETCH(QString, typed);
    QFETCH(QString, withTwoWire);
    QFETCH(QString, backWithHci);
    if (!storedBaud.isNull())
        writeSetting("SERIAL/Baudrate", storedBaud);
    BoxCloser closer;
    // A local object, so it ends when the test returns, while the window lives until cleanup: the
    // window is then taken down with its device already gone.
    zt_virtual_controller controller;
    QVERIFY(controller.start());
    QVERIFY(startWindow());
    auto *baud = child<QLineEdit>("baudRateEdit");
    if (!typed.isNull()) {
        baud->setFocus();
        baud->clear();
        QTest::keyClicks(baud, typed);
        // Return completes the entry; from here on the rate counts as chosen.
        QTest::keyClick(baud, Qt::Key_Return);
    }
    auto *combo = child<QComboBox>("interfaceCombo");
    combo->setCurrentIndex(combo->findText("2-wire"));
    QCOMPARE(m_window->testInterface(), zt_serial_line::Interface::TwoWire);
    QCOMPARE(baud->text(), withTwoWire);
    // Opening shows that the default is more than a text in the field: the worker must really use
    // it.
    QVERIFY(openLink(controller.portPath()));
    QCOMPARE(QString::number(m_window->worker()->baudRate()), withTwoWire);

    // Switched back with the link still open, so the field and the window's rate must change
    // without waiting for a new open.
    combo->setCurrentIndex(combo->findText("HCI"));
    QCOMPARE(m_window->testInterface(), zt_serial_line::Interface::Hci);
    QCOMPARE(baud->text(), backWithHci);
    QCOMPARE(QString::number(m_window->baudRate()), backWithHci);
}

void tst_MainWindow::startWithoutOpenPort_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("expected");

    // Two different errors: with no port the operator is told to choose one, with a port typed but
    // not opened the message names the device.
    QTest::newRow("no port chosen") << QString() << "ERROR: Choose a serial port first";
    QTest::newRow("port chosen, not opened")
        << "/dev/null"
        << "ERROR: Device[/dev/null] is not opened, please open it first";
}

void tst_MainWindow::startWithoutOpenPort()
{
    QFETCH(QString, port);
    QFETCH(QString, expected);
    QVERIFY(startWindow());
    typePort(port);
    // Typing the port may have queued work, which is done before the click.
    QCoreApplication::processEvents();
    auto *send = child<QPushButton>("sendButton");
    QTest::mouseClick(send, Qt::LeftButton);
    // No exchange has begun, so the button must not have been greyed: nothing would come later to
    // enable it again.
    QVERIFY(send->isEnabled());
    const QList<Line> shown = lines();
    // Exactly one line: the refusal is not followed by a second error from an attempted send.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, expected);
    QCOMPARE(shown.first().colour, QColor(Qt::red));
}

void tst_MainWindow::openWithoutPort()
{
    BoxCloser closer;
    QVERIFY(startWindow());
    // Clears the field, since a port found on the machine might otherwise be chosen already.
    typePort(QString());
    QTest::mouseClick(child<QPushButton>("openButton"), Qt::LeftButton);
    QTRY_COMPARE(closer.texts(), QStringList{"ERROR: Choose a serial port first"});
    // The same text goes to a box and, once only, to the log.
    QCOMPARE(lines().size(), 1);
    QCOMPARE(lines().first().text, QString("ERROR: Choose a serial port first"));
    QVERIFY(!m_window->worker()->isOpen());
}

void tst_MainWindow::endToEnd()
{
    zt_virtual_controller controller;
    QVERIFY(controller.start());
    QVERIFY(startWindow());
    // Set without Return, in hexadecimal: the open has to read the field itself and not wait for
    // the entry to be completed.
    child<QLineEdit>("baudRateEdit")->setText("0x1C200");
    QVERIFY(openLink(controller.portPath()));
    QCOMPARE(m_window->worker()->baudRate(), 115200);
    const QString device = controller.portPath();
    QVERIFY(waitForLine(QString("Open device[%1] successfully").arg(device)));

    auto *send = child<QPushButton>("sendButton");
    auto *tabs = child<QTabWidget>("testTabs");
    tabs->setCurrentIndex(1);
    QTest::mouseClick(send, Qt::LeftButton);
    // Greyed within the click itself, before any reply can arrive, so a second click cannot start
    // another exchange.
    QVERIFY(!send->isEnabled());
    QVERIFY(waitForLine("Sent successfully!"));
    QTRY_VERIFY(send->isEnabled());
    // However quick the exchange, the button is drawn again from then on.
    QVERIFY(send->updatesEnabled());

    tabs->setCurrentIndex(0);
    QTest::mouseClick(send, Qt::LeftButton);
    QVERIFY(waitForLine("Configuration data sent successfully!"));
    // Waited for because the success line may be logged a moment before the button comes back;
    // closing follows only after the exchange has ended.
    QTRY_VERIFY(send->isEnabled());

    // The same button closes the link once it is open, and its caption goes back to "Open"
    // afterwards.
    QTest::mouseClick(child<QPushButton>("openButton"), Qt::LeftButton);
    QVERIFY(waitForLine(QString("Device[%1] is closed").arg(device)));
    QCOMPARE(child<QPushButton>("openButton")->text(), QString("Open"));

    const QList<Line> shown = lines();
    QStringList texts;
    int replies = 0;
    int returnCodes = 0;
    for (const Line &line : shown) {
        texts << line.text;
        if (line.text.startsWith("reply data: ")) {
            ++replies;
            QCOMPARE(line.colour, QColor(Qt::black));
        }
        if (line.text == "return code: 0x0") {
            ++returnCodes;
            QCOMPARE(line.colour, QColor(Qt::black));
        }
        if (line.text.endsWith("sent successfully!") || line.text == "Sent successfully!")
            QCOMPARE(line.colour, QColor(Qt::darkGreen));
        // One error line anywhere fails the test, even if the expected lines are all there.
        QVERIFY2(!line.text.startsWith("ERROR"), qPrintable(line.text));
    }
    // One reply and one return code for each of the two sends; a retried or doubled exchange would
    // give more.
    QCOMPARE(replies, 2);
    QCOMPARE(returnCodes, 2);
    // Both texts were waited for above, so neither position is -1 and the comparison really tests
    // the order.
    QVERIFY(texts.indexOf("Sent successfully!")
            < texts.indexOf("Configuration data sent successfully!"));

    QFile file(m_window->logFileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Joining puts line ends between the lines only, so the one after the last line is added by
    // hand.
    QCOMPARE(QString::fromUtf8(file.readAll()), texts.join("\r\n") + "\r\n");
}

void tst_MainWindow::sendLinesOnDiskAtItsEnd_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("last");

    // The text that ends an exchange differs between the two pages, and it must be the last line
    // in the log.
    QTest::newRow("BR/EDR") << 0 << "Configuration data sent successfully!";
    QTest::newRow("BLE") << 1 << "Sent successfully!";
}

// The lines of one exchange reach the file together, yet all of them by the time the window
// shows the exchange has ended.
void tst_MainWindow::sendLinesOnDiskAtItsEnd()
{
    QFETCH(int, tab);
    QFETCH(QString, last);
    zt_virtual_controller controller;
    QVERIFY(controller.start());
    QVERIFY(startWindow());
    QVERIFY(openLink(controller.portPath()));
    // Waited for so that the line about the opening is in the log before the lines are counted
    // below.
    QVERIFY(waitForLine(QString("Open device[%1] successfully").arg(controller.portPath())));
    child<QTabWidget>("testTabs")->setCurrentIndex(tab);
    auto *send = child<QPushButton>("sendButton");
    const int before = lines().size();

    // The second round shows that writing goes on as it should after lines have been held back
    // once.
    for (int round = 0; round < 2; ++round) {
        QTest::mouseClick(send, Qt::LeftButton);
        QVERIFY(!send->isEnabled());
        // From the moment the button is enabled nothing more is waited for, so the file read below
        // must already be complete.
        QTRY_VERIFY(send->isEnabled());
        QStringList shown;
        for (const Line &line : lines())
            shown << line.text;
        QCOMPARE(shown.last(), last);
        // An exchange logs more than two lines, so there is a group of lines to write together and
        // not just the final message.
        QVERIFY(shown.size() > before + 2);
        QCOMPARE(QString::fromUtf8(contentOf(m_window->logFileName())),
                 shown.join("\r\n") + "\r\n");
    }
}

// Held for one write at the exchange's end, a lasting test's lines still reach the file while
// it runs.
void tst_MainWindow::lastingTestLinesOnDiskMeanwhile()
{
    // Three attempts of 60000 ms each keep the exchange going for three minutes, far longer than
    // any wait in this test.
    writeSetting("repeat_count", "3");
    writeSetting("repeat_interval", "60000");
    zt_virtual_controller controller;
    // Set before the controller starts, so it does not answer at any time.
    controller.setFault(zt_virtual_controller::Fault::Silent);
    QVERIFY(controller.start());
    QVERIFY(startWindow());
    QVERIFY(openLink(controller.portPath()));
    int waiting = 0;
    // With this object as context the lambda runs in the test's own thread, so a plain int is
    // enough to count in.
    connect(m_window->worker(), &zt_sondry_test::replyAttempt, this, [&waiting] { ++waiting; });

    QTest::mouseClick(child<QPushButton>("sendButton"), Qt::LeftButton);
    // The first reported attempt shows that the request is out and the worker is waiting for a
    // reply.
    QTRY_VERIFY_WITH_TIMEOUT(waiting > 0, 10000);
    QStringList shown;
    for (const Line &line : lines())
        shown << line.text;
    // The exchange must still be running here, or the lines on disk could have come from the write
    // at its end.
    QVERIFY(!child<QPushButton>("sendButton")->isEnabled());
    // Waits a few seconds at most, much less than one attempt of a minute, so only a write made
    // during the exchange can satisfy it.
    QTRY_COMPARE(QString::fromUtf8(contentOf(m_window->logFileName())),
                 shown.join("\r\n") + "\r\n");
    // Closing stops the exchange; left running, it would still have minutes to go when cleanup
    // takes the window down.
    QVERIFY(m_window->close());
}

void tst_MainWindow::openFailure()
{
    BoxCloser closer;
    QVERIFY(startWindow());
    // A name in the test's own folder that nothing creates, so the open fails on every machine.
    const QString missing = m_dir->filePath("no-such-tty");
    typePort(missing);
    QTest::mouseClick(child<QPushButton>("openButton"), Qt::LeftButton);
    QTRY_COMPARE(closer.texts().size(), 1);
    const QString box = closer.texts().first();
    const QString prefix = QString("Cannot open %1: ").arg(missing);
    // The reason comes from the system and is not known here, so it is only required to be there.
    QVERIFY2(box.startsWith(prefix) && box.size() > prefix.size(), qPrintable(box));
    const QList<Line> shown = lines();
    QCOMPARE(shown.size(), 1);
    // The part of the box after the prefix is the reason, and the log line must give the same one
    // in its own wording.
    QCOMPARE(shown.first().text,
             QString("ERROR: Failed to open device[%1], %2").arg(missing, box.mid(prefix.size())));
    QCOMPARE(shown.first().colour, QColor(Qt::red));
    QCOMPARE(child<QPushButton>("openButton")->text(), QString("Open"));
    QVERIFY(!m_window->worker()->isOpen());
}

void tst_MainWindow::openFailureText_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("expected");

    // arg replaces both places marked %1, so the group stands in the explanation and in the
    // command alike.
    const QString advice = "\n\nYour user may not use this port. Add it to the group that owns "
                           "the device (%1) with \"sudo usermod -aG %1 $USER\", then log out and "
                           "in again.";
    // Advice about groups is given for a refused permission only; a missing device gets the bare
    // reason.
    QTest::newRow("missing device")
        << "/dev/ttyUSB7" << int(QSerialPort::DeviceNotFoundError) << "dialout"
        << "Cannot open /dev/ttyUSB7: No such file or directory";
    // A name as it stands in the port list has no folder, so the text has to put /dev/ in front of
    // it.
    QTest::newRow("listed name is shown as its device")
        << "ttyUSB0" << int(QSerialPort::PermissionError) << "dialout"
        << "Cannot open /dev/ttyUSB0: Permission denied" + advice.arg("dialout");
    QTest::newRow("the owning group is named")
        << "/dev/ttyACM0" << int(QSerialPort::PermissionError) << "uucp"
        << "Cannot open /dev/ttyACM0: Permission denied" + advice.arg("uucp");
    // An empty group means that the owner could not be told, and the advice still has to name one.
    QTest::newRow("unknown group falls back to dialout")
        << "/dev/ttyS0" << int(QSerialPort::PermissionError) << ""
        << "Cannot open /dev/ttyS0: Permission denied" + advice.arg("dialout");
}

void tst_MainWindow::openFailureText()
{
    QFETCH(QString, port);
    QFETCH(int, code);
    QFETCH(QString, group);
    QFETCH(QString, expected);
    const QString reason
        = code == QSerialPort::PermissionError ? "Permission denied" : "No such file or directory";
    // A static function that takes everything as arguments, so each case is tested without a
    // window, a device or real permissions.
    QCOMPARE(MainWindow::openFailureText(port, code, reason, group), expected);
}

void tst_MainWindow::secondClickWhileOpening()
{
    BoxCloser closer;
    zt_virtual_controller controller;
    QVERIFY(controller.start());
    QVERIFY(startWindow());
    typePort(controller.portPath());
    auto *open = child<QPushButton>("openButton");
    QTest::mouseClick(open, Qt::LeftButton);
    // Comes before the result of the first click can arrive. It must neither start a second open
    // nor be taken for a wish to close.
    QTest::mouseClick(open, Qt::LeftButton);
    QTRY_COMPARE(open->text(), QString("Close"));
    QVERIFY(waitForLine(QString("Open device[%1] successfully").arg(controller.portPath())));
    // The probe after the open adds lines of its own; the open itself is told once.
    int opens = 0;
    for (const Line &line : lines()) {
        opens += line.text.startsWith("Open device[") ? 1 : 0;
        QVERIFY2(!line.text.startsWith("ERROR"), qPrintable(line.text));
    }
    // Two lines would mean that the second click had opened the port again.
    QCOMPARE(opens, 1);
    QVERIFY(m_window->worker()->isOpen());
    // An empty list also rules out a box complaining that the port is in use.
    QVERIFY(closer.texts().isEmpty());
}

void tst_MainWindow::settingsSurviveRestart()
{
    zt_virtual_controller controller;
    QVERIFY(controller.start());
    QVERIFY(startWindow());
    typePort(controller.portPath());
    child<QLineEdit>("baudRateEdit")->setText("115200");
    // Each list gets a value different from its default, so a setting that was not saved cannot
    // pass unnoticed.
    child<QComboBox>("dataBitsCombo")->setCurrentText("7");
    child<QComboBox>("parityCombo")->setCurrentText("Even");
    child<QComboBox>("stopBitsCombo")->setCurrentText("2");
    child<QComboBox>("flowControlCombo")->setCurrentText("Hardware");
    child<QTabWidget>("testTabs")->setCurrentIndex(1);
    // The keys must not depend on the language the captions are shown in.
    QVERIFY(QMetaObject::invokeMethod(m_window.get(), "chineseActionTriggered"));
    // Makes sure the window really is in Chinese before it saves, or the check of the keys below
    // would prove nothing.
    QTRY_COMPARE(child<QPushButton>("sendButton")->text(), QString::fromUtf8("发送配置"));
    // Settings are written as the window goes, so they are read only after this.
    m_window.reset();

    QCOMPARE(readSetting("SERIAL/Port"), controller.portPath());
    QCOMPARE(readSetting("SERIAL/Baudrate"), QString("115200"));
    QCOMPARE(readSetting("SERIAL/Data Bits"), QString("7"));
    // The stored word is the English item text although the window was in Chinese, so it can be
    // read back in either language.
    QCOMPARE(readSetting("SERIAL/Parity"), QString("Even"));
    QCOMPARE(readSetting("SERIAL/Stop Bits"), QString("2"));
    QCOMPARE(readSetting("SERIAL/Flow Type"), QString("Hardware"));
    QCOMPARE(readSetting("test_type"), QString("BLE"));

    // A second window in the same folder, which has nothing but the stored settings to start from.
    QVERIFY(startWindow());
    QCOMPARE(child<QComboBox>("portCombo")->currentText(), controller.portPath());
    QCOMPARE(child<QLineEdit>("baudRateEdit")->text(), QString("115200"));
    QCOMPARE(child<QComboBox>("dataBitsCombo")->currentText(), QString("7"));
    QCOMPARE(child<QComboBox>("parityCombo")->currentText(), QString("Even"));
    QCOMPARE(child<QComboBox>("stopBitsCombo")->currentText(), QString("2"));
    QCOMPARE(child<QComboBox>("flowControlCombo")->currentText(), QString("Hardware"));
    QCOMPARE(child<QTabWidget>("testTabs")->currentIndex(), 1);
    // The restored values are the ones the next open applies.
    QVERIFY(openLink(controller.portPath()));
    QCOMPARE(m_window->worker()->baudRate(), 115200);
    QCOMPARE(m_window->worker()->dataBits(), QSerialPort::Data7);
    QCOMPARE(m_window->worker()->parity(), QSerialPort::EvenParity);
    QCOMPARE(m_window->worker()->stopBits(), QSerialPort::TwoStop);
    QCOMPARE(m_window->worker()->flowControl(), QSerialPort::HardwareControl);
}

void tst_MainWindow::windowRespondsDuringSilentDevice()
{
    // One attempt of 1000 ms: long enough to see the window working meanwhile, short enough for a
    // test.
    writeSetting("repeat_count", "1");
    writeSetting("repeat_interval", "1000");
    zt_virtual_controller controller;
    controller.setFault(zt_virtual_controller::Fault::Silent);
    QVERIFY(controller.start());
    QVERIFY(startWindow());
    QVERIFY(openLink(controller.portPath()));

    int ticks = 0;
    // -1 until the exchange ends, so that "not finished yet" differs from "finished without one
    // tick".
    int ticksAtFinish = -1;
    QTimer ticker;
    // Each tick needs a turn of the window's event loop, so the count stands still if that loop is
    // blocked.
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    connect(m_window->worker(), &zt_sondry_test::testFinish, &ticker,
            [&] { ticksAtFinish = ticks; });
    QSignalSpy finished(m_window->worker(), &zt_sondry_test::testFinish);
    ticker.start(10);
    auto *send = child<QPushButton>("sendButton");
    QTest::mouseClick(send, Qt::LeftButton);
    QVERIFY(!send->isEnabled());
    // A lasting exchange shows the button greyed well before it ends.
    QTRY_VERIFY_WITH_TIMEOUT(send->updatesEnabled(), 900);
    // Drawn again but still disabled: updates must come back on while the exchange lasts, not just
    // at its end. The 900 ms allowed above are less than the single attempt of 1000 ms.
    QVERIFY(!send->isEnabled());
    QCOMPARE(finished.count(), 0);
    QVERIFY(finished.wait(10000));
    // The spy may see the signal before the lambda does, because a signal from another thread
    // reaches the lambda through the event queue.
    QTRY_VERIFY(ticksAtFinish >= 0);
    // At a tick every 10 ms a wait of one second gives about a hundred; one is enough to pass, so
    // a slow machine does not fail.
    QVERIFY2(ticksAtFinish > 0, "the window stalled while the device was silent");
    QCOMPARE(finished.first().first().toInt(), -51);
    QTRY_VERIFY(send->isEnabled());
    const QList<Line> shown = lines();
    // The failure must be the last line, with nothing logged after it.
    QVERIFY(shown.last().text.startsWith("ERROR: "));
    QCOMPARE(shown.last().colour, QColor(Qt::red));
}

void tst_MainWindow::closingWhileOpenClosesFirst()
{
    zt_virtual_controller controller;
    QVERIFY(controller.start());
    QVERIFY(startWindow());
    QVERIFY(openLink(controller.portPath()));
    const QString device = controller.portPath();

    // Closing only hides the window here: the object stays until m_window is reset, so its worker
    // and log can still be looked at.
    QVERIFY(m_window->close());
    QTRY_VERIFY(!m_window->worker()->isOpen());
    // Closing the port must not end the worker's thread too; that is left to the destruction of
    // the window.
    QVERIFY(m_window->workerRunning());
    QVERIFY(waitForLine(QString("Device[%1] is closed").arg(device)));
    m_window.reset();
}

void tst_MainWindow::shutdownKeepsTheLastLines()
{
    zt_virtual_controller controller;
    QVERIFY(controller.start());
    QVERIFY(startWindow());
    QVERIFY(openLink(controller.portPath()));
    const QString device = controller.portPath();
    // Kept now, since the window that knows the name is gone when the file is read.
    const QString logFile = m_window->logFileName();

    // As at the end of a session: the event loop has stopped when the window goes.
    QTest::mouseClick(child<QPushButton>("sendButton"), Qt::LeftButton);
    // No wait stands between the click, the close and the reset, so the destructor itself has to
    // see to it that the remaining lines are written.
    QVERIFY(m_window->close());
    m_window.reset();

    QFile file(logFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList written = QString::fromUtf8(file.readAll()).split("\r\n");
    // Closing stops the test unless its reply was already in; either way its end is logged.
    QVERIFY2(written.contains("Configuration data sent successfully!")
                 || written.contains("ERROR: The test was stopped"),
             qPrintable(written.join('|')));
    // The file ends with a line end, so the last part of the split is empty and the last line is
    // at size() - 2. value() returns an empty text instead of failing if the list is too short.
    QCOMPARE(written.value(written.size() - 2), QString("Device[%1] is closed").arg(device));
}

void tst_MainWindow::closingStopsASilentTest()
{
    // Left to run, the test would wait three minutes.
    writeSetting("repeat_count", "3");
    writeSetting("repeat_interval", "60000");
    zt_virtual_controller controller;
    controller.setFault(zt_virtual_controller::Fault::Silent);
    QVERIFY(controller.start());
    QVERIFY(startWindow());
    QVERIFY(openLink(controller.portPath()));
    const QString device = controller.portPath();
    const QString logFile = m_window->logFileName();
    // Counted in this thread, so it cannot be missed.
    int waiting = 0;
    connect(m_window->worker(), &zt_sondry_test::replyAttempt, this, [&waiting] { ++waiting; });

    QTest::mouseClick(child<QPushButton>("sendButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(waiting > 0, 10000);
    QVERIFY(m_window->close());
    // One second against three minutes: the worker must break off its wait instead of finishing
    // the attempt.
    QTRY_VERIFY_WITH_TIMEOUT(indexOf(QString("Device[%1] is closed").arg(device)) >= 0, 1000);
    // The end of the test is told before the closing of the device, so it is the last line but
    // one.
    QCOMPARE(lines().value(lines().size() - 2).text, QString("ERROR: The test was stopped"));
    m_window.reset();
    // Still the first attempt: stopping must not let the worker go on to the second of the three.
    QCOMPARE(waiting, 1);

    QFile file(logFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList written = QString::fromUtf8(file.readAll()).split("\r\n");
    // Counted from the end of the split: the empty part after the last line end, then the closed
    // device, then the stopped test.
    QCOMPARE(written.value(written.size() - 3), QString("ERROR: The test was stopped"));
    QCOMPARE(written.value(written.size() - 2), QString("Device[%1] is closed").arg(device));
    QCOMPARE(written.last(), QString());
}

void tst_MainWindow::vanishedPorts()
{
    // One device will be open when it vanishes and the other only listed, because the window must
    // treat the two differently.
    zt_virtual_controller openOne;
    zt_virtual_controller otherOne;
    QVERIFY(openOne.start());
    QVERIFY(otherOne.start());
    const QString openPath = openOne.portPath();
    const QString otherPath = otherOne.portPath();
    QVERIFY(startWindow());
    auto *port = child<QComboBox>("portCombo");
    // Typed first and then replaced by the path that gets opened, so it stays in the list as an
    // entry not in use.
    typePort(otherPath);
    QVERIFY(openLink(openPath));
    QVERIFY(port->findText(otherPath) >= 0);
    QVERIFY(port->findText(openPath) >= 0);
    // The ports the system lists come with the scan the window asked for as it started; one
    // still under way would add them to the refresh below.
    auto *scanner = m_window->findChild<zt_port_scanner *>();
    QVERIFY(scanner);
    // A late result would change the number of entries that the next check compares.
    QTRY_VERIFY(!scanner->isScanning());

    // A refresh with both devices present keeps both typed paths and adds nothing twice.
    const int items = port->count();
    // Serves for both refreshes: each wait() returns only for a signal that comes after it was
    // called.
    QSignalSpy refreshed(m_window.get(), &MainWindow::portListRefreshed);
    // Stands in for the system's notice that a device was plugged in or pulled out.
    emit m_window->deviceChangedSignal();
    QVERIFY(refreshed.wait());
    QCOMPARE(port->count(), items);
    QVERIFY(port->findText(otherPath) >= 0);
    QVERIFY(port->findText(openPath) >= 0);

    // Held open, the terminal's number is not handed to another process's new terminal before
    // the refresh looks; its node still goes with the controller.
    const int held
        = ::open(QFile::encodeName(otherPath).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    QVERIFY(held >= 0);
    QFile holder;
    // Takes over the descriptor and closes it, even if a check below ends the test early.
    QVERIFY(holder.open(held, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle));
    otherOne.stop();
    // The node has to be gone before the refresh, or the window would rightly keep the entry.
    QVERIFY(!QFileInfo::exists(otherPath));
    emit m_window->deviceChangedSignal();
    QVERIFY(refreshed.wait());
    holder.close();
    QCOMPARE(port->findText(otherPath), -1);
    QVERIFY(port->findText(openPath) >= 0);
    QVERIFY(m_window->worker()->isOpen());
    // Losing a device that was only listed removes its entry quietly: no error is logged and the
    // open link stays as it was.
    QCOMPARE(indexOf("ERROR: Device offline, please re-open a device"), -1);

    const QString device = openPath;
    openOne.stop();
    QVERIFY(!QFileInfo::exists(openPath));
    // The same notice now concerns the open device, so an error is due as well.
    emit m_window->deviceChangedSignal();
    QVERIFY(waitForLine("ERROR: Device offline, please re-open a device"));
    QCOMPARE(lines().at(indexOf("ERROR: Device offline, please re-open a device")).colour,
             QColor(Qt::red));
    QCOMPARE(port->findText(openPath), -1);
    // The window closes the port by itself, after which the button offers "Open" again.
    QTRY_VERIFY(!m_window->worker()->isOpen());
    QTRY_COMPARE(child<QPushButton>("openButton")->text(), QString("Open"));
}

void tst_MainWindow::typedPathTakenAsTyped_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("typed");
    // What the field holds after Enter.
    QTest::addColumn<QString>("chosen");

    // The typed path is the beginning of the listed one, just what a completing field would extend
    // from /dev/pts/1 to /dev/pts/10.
    QTest::newRow("port, lower terminal number") << "portCombo"
                                                 << "/dev/pts/10"
                                                 << "/dev/pts/1"
                                                 << "/dev/pts/1";
    // Differs in case and is shorter, so neither a search that ignores case nor completion may
    // turn it into the listed port.
    QTest::newRow("port, other case") << "portCombo"
                                      << "/dev/ttyUSB0"
                                      << "/dev/ttyusb"
                                      << "/dev/ttyusb";
    QTest::newRow("port, longer listed name") << "portCombo"
                                              << "ttyUSB10(USB serial)"
                                              << "ttyUSB1"
                                              << "ttyUSB1";
    // The listed entry is the name followed by a description in brackets. The name typed in full
    // means this very port, so the field takes on the entry's whole text.
    QTest::newRow("port, listed name in full") << "portCombo"
                                               << "ttyUSB1(USB serial)"
                                               << "ttyUSB1"
                                               << "ttyUSB1(USB serial)";
    // The reference field of the measurement panel has to follow the same rule as the main port
    // field.
    QTest::newRow("reference, lower terminal number") << "perReferenceCombo"
                                                      << "/dev/pts/10"
                                                      << "/dev/pts/1"
                                                      << "/dev/pts/1";
}

void tst_MainWindow::typedPathTakenAsTyped()
{
    QFETCH(QString, field);
    QFETCH(QString, listed);
    QFETCH(QString, typed);
    QFETCH(QString, chosen);

    QVERIFY(startWindow());
    // No refresh may take the made-up port away while the field is typed in.
    auto *scanner = m_window->findChild<zt_port_scanner *>();
    QVERIFY(scanner);
    QTRY_VERIFY(!scanner->isScanning());
    // Comes after the scan has ended, since a scan already under way could still rebuild the list.
    m_window->enableWindowsEvent(false);
    auto *combo = child<QComboBox>(qPrintable(field));
    if (field == "portCombo")
        combo->addItem(listed);
    else
        measurementPanel()->setPortItems({listed}, QString());
    QVERIFY(combo->findText(listed) >= 0);
    // Counted after the made-up port is in, so the check at the end sees only what typing adds.
    const int items = combo->count();

    // Completed from the list, the field would lead to another device than the one typed.
    m_window->activateWindow();
    // Key strokes and focus work reliably only in an active window.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
    QTRY_VERIFY(combo->lineEdit()->hasFocus());
    combo->lineEdit()->clear();
    QTest::keyClicks(combo->lineEdit(), typed);
    // Checked before Return as well: a completion would already show in the field while typing.
    QCOMPARE(combo->lineEdit()->text(), typed);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    QCOMPARE(combo->currentText(), chosen);
    // A listed port named in full is chosen, not added a second time.
    QCOMPARE(combo->count(), items + (chosen == typed ? 1 : 0));
}

void tst_MainWindow::languageRoundTrip()
{
    QVERIFY(startWindow());
    // The plans page comes after the first paint and may widen the window: the size counts once
    // it is there.
    QVERIFY(m_window->planPage());
    // Waits until the window is at least as wide as its contents ask for, or the size noted below
    // would be one that still changes.
    QTRY_VERIFY(m_window->width() >= m_window->minimumSizeHint().width());
    const QSize initial = m_window->size();
    // The menu holds Chinese first and English second.
    QAction *chinese = m_window->languageMenu()->actions().at(0);
    QAction *english = m_window->languageMenu()->actions().at(1);
    // Several rounds, so that a window growing a little with each change of language is noticed.
    for (int round = 0; round < 3; ++round) {
        chinese->trigger();
        QCOMPARE(child<QGroupBox>("serialGroup")->title(), QString::fromUtf8("串口设置"));
        QCOMPARE(child<QPushButton>("openButton")->text(), QString::fromUtf8("打开"));
        QStringList captions;
        for (const QLabel *label : child<QGroupBox>("serialGroup")->findChildren<QLabel *>())
            captions << label->text().section(QLatin1Char(' '), 0, 0).remove(QLatin1Char(':'));
        QCOMPARE(captions,
                 QString::fromUtf8("端口 波特率 数据位 校验位 停止位 流控类型 接口").split(' '));
        // A new box each round shows that the texts of Qt's own buttons are translated too, not
        // only those of the window.
        QMessageBox box(QMessageBox::Information, "t", "x", QMessageBox::Ok | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QString::fromUtf8("确定"));
        QCOMPARE(box.button(QMessageBox::No)->text(), QString::fromUtf8("否(&N)"));
        english->trigger();
        // The box was built while Chinese was in force, so this button has to be translated again
        // while the box exists. The text may come a moment later, hence the wait.
        QTRY_COMPARE(box.button(QMessageBox::Ok)->text(), QString("OK"));
        // Captions that came and went leave the window as it was.
        QTRY_COMPARE(m_window->size(), initial);
    }
}

void tst_MainWindow::dividerRemembered()
{
    QVERIFY(startWindow());
    auto *splitter = child<QSplitter>("mainSplitter");
    QList<int> sizes = splitter->sizes();
    QCOMPARE(sizes.size(), 2);
    // Moved towards the log: the settings never get less than they need.
    splitter->setSizes({sizes.at(0) + 60, sizes.at(1) - 60});
    // Read back because the splitter may adjust what it is given; the restored sizes are compared
    // with the ones it really used.
    sizes = splitter->sizes();
    m_window.reset();

    QVERIFY(startWindow());
    QCOMPARE(child<QSplitter>("mainSplitter")->sizes(), sizes);
}

void tst_MainWindow::replyWaitShown()
{
    // Two attempts of 100 ms each, so that the message has to change from the first to the second.
    writeSetting("repeat_count", "2");
    writeSetting("repeat_interval", "100");
    zt_virtual_controller controller;
    controller.setFault(zt_virtual_controller::Fault::Silent);
    QVERIFY(controller.start());
    QVERIFY(startWindow());
    QVERIFY(openLink(controller.portPath()));
    QStringList shown;
    // Each message lasts only about as long as one attempt, so all changes are collected here
    // instead of looking at the bar now and then.
    connect(m_window->statusBar(), &QStatusBar::messageChanged, this,
            [&shown](const QString &qsText) { shown << qsText; });

    auto *send = child<QPushButton>("sendButton");
    QTest::mouseClick(send, Qt::LeftButton);
    QTRY_VERIFY(shown.contains("waiting for reply, attempt 1 of 2"));
    auto *busy = child<QProgressBar>("busyIndicator");
    QTRY_VERIFY(send->isEnabled());
    // No further wait is needed: once the button is enabled the exchange is over, and the second
    // attempt must have been announced.
    QVERIFY2(shown.contains("waiting for reply, attempt 2 of 2"), qPrintable(shown.join('|')));
    // The end of the exchange clears the last message and hides the indicator, so the bar does not
    // go on speaking of a wait.
    QCOMPARE(m_window->statusBar()->currentMessage(), QString());
    QVERIFY(busy->isHidden());
}

namespace {

// What the window's first paint shows of the Measurement dock.
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget *window, QDockWidget *dock)
        : m_window(window)
        , m_dock(dock)
    {
        // As the window's event filter this object sees an event before the window handles it. Qt
        // drops the filter when this object is destroyed, which is before the window goes.
        window->installEventFilter(this);
    }
    // Set at the first paint; until then the fields after it hold no measurement.
    bool seen = false;
    bool panelShown = false;
    QRect place;
    QSize windowSize;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Later paints are ignored, so the values stay those of the first frame even when the
        // panel has arrived.
        if (watched == m_window && event->type() == QEvent::Paint && !seen) {
            seen = true;
            // Until the panel is built the dock holds something else or nothing; the cast gives
            // null for both.
            panelShown = qobject_cast<zt_measurement_panel *>(m_dock->widget()) != nullptr;
            place = m_dock->geometry();
            windowSize = m_window->size();
        }
        // False passes the event on, so the window still paints.
        return false;
    }

private:
    // Both pointers are borrowed from the window and must stay valid while events arrive.
    QWidget *m_window;
    QDockWidget *m_dock;
};

} // namespace

// The Measurement panel and the Plans page are built after the first paint, into places as
// large as they were the last time: the first frame has the window's final layout, and nothing
// moves when they come.
void tst_MainWindow::measurementPlaceKeepsTheLayout()
{
    // The first window exists only to leave the sizes behind that the second one starts from.
    QVERIFY(startWindow());
    // The sizes are on record once the panels have settled in their docks.
    QTRY_VERIFY(!readSetting(QStringLiteral("WINDOW/measurement_size")).isEmpty()
                && !readSetting(QStringLiteral("WINDOW/plans_size")).isEmpty());
    m_window.reset();

    // Built without being shown, so the filter is in place before the first paint can happen.
    m_window = std::make_unique<MainWindow>();
    auto *dock = child<QDockWidget>("measurementDock");
    FirstPaint first(m_window.get(), dock);
    m_window->show();
    QTRY_VERIFY(first.seen);
    // Proves that the frame came before the panel; otherwise the equal sizes below would say
    // nothing about the place kept for it.
    QVERIFY(!first.panelShown);
    QCOMPARE(dock->windowTitle(), QStringLiteral("Measurement"));
    QTRY_VERIFY(m_window->findChild<zt_measurement_panel *>());
    // The panel must sit in the very dock that held its place.
    QCOMPARE(dock->widget(), static_cast<QWidget *>(m_window->measurementPanel()));
    // Carries out layout changes still queued, so the geometry compared next is final and a shift
    // cannot slip by.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCOMPARE(dock->geometry(), first.place);
    QCOMPARE(m_window->size(), first.windowSize);
}

// QTEST_MAIN provides the QApplication these widgets need, and the generated .moc code has to come
// after the class it belongs to.
QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
