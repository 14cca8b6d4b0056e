/*
 * Drives the main window against a simulated controller that speaks the 2-wire test interface, and
 * checks both what the operator sees and what goes over the line. Controller and working directory
 * are made anew for each data row, while the window is started inside the test, once settings and
 * controller traits are in place. A sending test picks the interface, opens the port, chooses a
 * command, presses Send and compares the new log rows and the received words with its table. The
 * other tests look at greyed out entries, tooltips and notes: with the port closed the pages
 * follow the combo box, with it open they keep to the interface it was opened with.
 */
#include "mainwindow.h"
#include "window_rig.h"
#include "workdir.h"
#include "zt_ble_widget.h"
#include "zt_device_panel.h"
#include "zt_log_view.h"
#include "zt_settings.h"
#include "zt_test_values.h"
#include "zt_virtual_controller.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>

#include <memory>

// The window on a 2-wire line: a pseudo-terminal with the virtual controller speaking the 2-wire
// test interface on the other end, the interface chosen in the serial group as an operator does.
class tst_WindowTwoWire : public WindowRig
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void bleTestOverTwoWire_data();
    void bleTestOverTwoWire();
    void refusedBeforeSending_data();
    void refusedBeforeSending();
    void greyedOutOnTwoWire_data();
    void greyedOutOnTwoWire();
    void probeShownOverTwoWire_data();
    void probeShownOverTwoWire();
    void interfaceChosenWhileOpen();
    void storedInterfaceAtStart();

private:
    void chooseInterface(const QString &qsText);
    zt_ble_widget *blePage() const { return m_window->findChild<zt_ble_widget *>(); }
    // Looks a list up by object name below the BLE page, so the window must have been started.
    // Callers use the result without a null check: a missing name ends the whole test program
    // through qFatal, as QVERIFY cannot be used in a function that returns a value.
    QComboBox *bleList(const char *name) const
    {
        auto *list = blePage()->findChild<QComboBox *>(QString::fromLatin1(name));
        if (!list)
            qFatal("no BLE list %s", name);
        return list;
    }
    // Makes the command current and lets the page refill its lists for it, as it does queued.
    void chooseCommand(const QString &qsName);
    QStringList logLinesFrom(int i32Row) const;
    // Presses Send on the tab and waits until the button can be pressed again.
    bool send(int i32Tab);

    // Both are replaced in init() for each data row, so neither files nor a controller's command
    // count carry over from one row to the next.
    std::unique_ptr<WorkDir> m_dir;
    std::unique_ptr<zt_virtual_controller> m_controller;
};

void tst_WindowTwoWire::init()
{
    m_dir = std::make_unique<WorkDir>();
    QVERIFY(m_dir->isValid());
    m_controller = std::make_unique<zt_virtual_controller>();
    // Set before start(), so the controller takes what arrives as 2-wire words from the first byte
    // on.
    m_controller->setTestInterface(zt_serial_line::Interface::TwoWire);
    QVERIFY(m_controller->start());
}

// Releases in the reverse order of use: the window goes first, while the far end of its line and
// its working directory still exist, then the controller, then the directory.
void tst_WindowTwoWire::cleanup()
{
    m_window.reset();
    m_controller.reset();
    m_dir.reset();
}

void tst_WindowTwoWire::chooseInterface(const QString &qsText)
{
    auto *combo = child<QComboBox>("interfaceCombo");
    // The text must match an entry exactly. For an unknown text findText gives -1, and the combo
    // box would then be cleared rather than set.
    combo->setCurrentIndex(combo->findText(qsText));
}

void tst_WindowTwoWire::chooseCommand(const QString &qsName)
{
    QComboBox *commands = bleList("Command_Type");
    commands->setCurrentIndex(commands->findText(qsName));
    // Delivers the queued calls waiting for the BLE page, and only those. Without this the lists
    // could still hold the entries of the previous command when the caller picks a channel, length
    // or payload from them.
    QCoreApplication::sendPostedEvents(blePage(), QEvent::MetaCall);
}

QStringList tst_WindowTwoWire::logLinesFrom(int i32Row) const
{
    auto *log = child<zt_log_view>("logList");
    // Flushed before the rows are counted, so lines the view has not yet taken in are part of the
    // result. A start row at or past the end gives an empty list.
    log->flushPending();
    QStringList lines;
    for (int row = i32Row; row < log->count(); ++row)
        lines << log->text(row);
    return lines;
}

// Tab 0 is the BR/EDR page and tab 1 the BLE page; one Send button serves both, so the tab has to
// be current before the click. The result is false when the button stays disabled for the five
// seconds qWaitFor allows by default.
bool tst_WindowTwoWire::send(int i32Tab)
{
    child<QTabWidget>("testTabs")->setCurrentIndex(i32Tab);
    auto *button = child<QPushButton>("sendButton");
    QTest::mouseClick(button, Qt::LeftButton);
    return QTest::qWaitFor([button] { return button->isEnabled(); });
}

// The lines column is the log from the first 2-wire command to the end, the words column the same
// commands as the controller receives them, in lower case hex. An empty phy leaves the page's PHY
// list untouched.
void tst_WindowTwoWire::bleTestOverTwoWire_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("phy");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("words");

    const QString reset = "2-wire command: LE_Test_Setup reset (00 00)";
    const QString success = "2-wire event: LE_Test_Status success";
    const QString noData = "reply data: 00 00";
    // The top two bits of the first byte select the command and the low six hold the channel: 10
    // and 19 (010011) give 93. The second byte holds the length in six bits and the payload type
    // in two: 37 (100101) and 10 give 96.
    QTest::newRow("transmitter")
        << "TX_TEST_CMD" << 19 << 37 << "10101010" << QString()
        << QStringList{reset,
                       noData,
                       success,
                       "2-wire command: LE_Transmitter_Test channel 19, length 37, payload "
                       "10101010 (93 96)",
                       noData,
                       success,
                       "Sent successfully!"}
        << QStringList{"00 00", "93 96"};
    // Length 255 does not fit six bits, so it is split: the upper bits, 3, go ahead in a setup
    // word as 3 shifted left by two, 0C, and the low six, 63, share the last byte with payload
    // type 11, giving FF. The PHY needs a setup word of its own. All setup words come after the
    // reset, which would otherwise undo them.
    QTest::newRow("long coded transmitter")
        << "EN_TX_TEST_CMD" << 39 << 255 << "11111111"
        << "LE Coded PHY with S=8"
        << QStringList{reset,
                       noData,
                       success,
                       "2-wire command: LE_Test_Setup upper length bits 3 (01 0C)",
                       noData,
                       success,
                       "2-wire command: LE_Test_Setup PHY LE Coded S=8 (02 0C)",
                       noData,
                       success,
                       "2-wire command: LE_Transmitter_Test channel 39, length 255, payload "
                       "11111111 (A7 FF)",
                       noData,
                       success,
                       "Sent successfully!"}
        << QStringList{"00 00", "01 0c", "02 0c", "a7 ff"};
    // The receiver word carries command bits 01 and channel 5, hence 45. Length and payload have
    // no place in the expected words, so the values given here only fill the columns.
    QTest::newRow("receiver") << "RX_TEST_CMD" << 5 << 0 << "PRBS9" << QString()
                              << QStringList{reset,
                                             noData,
                                             success,
                                             "2-wire command: LE_Receiver_Test channel 5 (45 00)",
                                             noData,
                                             success,
                                             "Sent successfully!"}
                              << QStringList{"00 00", "45 00"};
    // Test end is sent without a reset before it, as a reset would end the test whose count is
    // wanted. The top bit of the answer marks a packet report and the other fifteen are the count:
    // 85 DC without that bit is 05DC, 1500.
    QTest::newRow("test end") << "TEST_END_CMD" << 0 << 0 << "PRBS9" << QString()
                              << QStringList{"2-wire command: LE_Test_End (C0 00)",
                                             "reply data: 85 DC",
                                             "2-wire event: LE_Packet_Report 1500 packets",
                                             "Number_Of_Packets: 1500", "Sent successfully!"}
                              << QStringList{"c0 00"};
}

// A Send on the BLE page goes out as 2-wire words, logged in words with their bytes, and ends
// with the lines an HCI test ends with, the count among them.
void tst_WindowTwoWire::bleTestOverTwoWire()
{
    QFETCH(QString, command);
    QFETCH(int, channel);
    QFETCH(int, length);
    QFETCH(QString, payload);
    QFETCH(QString, phy);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, words);

    // Gives the test end row a known count to look for in the log; it has to agree with the 1500
    // and 85 DC in the table.
    m_controller->setFixedCount(1500);
    QVERIFY(startWindow());
    chooseInterface("2-wire");
    QVERIFY(openLink(m_controller->portPath()));
    chooseCommand(command);
    // Channel and length are set by index, which works because both lists start at 0 and go up by
    // one: index 19 is channel 19. The command comes first, since choosing it refills the lists.
    bleList("ch_index")->setCurrentIndex(channel);
    bleList("len_of_test_data")->setCurrentIndex(length);
    bleList("Package_Payload")->setCurrentText(payload);
    if (!phy.isEmpty())
        bleList("PHY")->setCurrentText(phy);
    // The spy and the row mark are set only after the open, so that what opening the port sent and
    // logged stays out of the comparison.
    QSignalSpy frames(m_controller.get(), &zt_virtual_controller::frameReceived);
    const int from = child<zt_log_view>("logList")->count();
    QVERIFY(send(1));
    QVERIFY(waitForLine("Sent successfully!"));

    QStringList logged = logLinesFrom(from);
    // The page's own echo of the HCI frame comes first, as on HCI.
    while (!logged.isEmpty() && !logged.first().startsWith("2-wire command: "))
        logged.removeFirst();
    // Compared as a whole, so an additional, missing or reordered line fails the row as well as a
    // wrong one.
    QCOMPARE(logged, lines);
    QStringList received;
    for (const QList<QVariant> &frame : frames)
        received << QString::fromLatin1(frame.at(0).toByteArray().toHex(' '));
    QCOMPARE(received, words);
    // Shown as an HCI success is.
    QColor colour;
    QVERIFY(indexOf("Sent successfully!", &colour) >= 0);
    // The colour named "green" is the darker 0,128,0, the same as Qt::darkGreen; Qt::green is
    // 0,255,0 and would not match.
    QCOMPARE(colour, QColor("green"));
}

void tst_WindowTwoWire::refusedBeforeSending_data()
{
    // An empty command means the BR/EDR page, where there is nothing to choose in the BLE command
    // list. The refusal is the full log line; for the power command its text after the prefix also
    // serves as the expected tooltip.
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("BR/EDR page")
        << 0 << QString() << "ERROR: BR/EDR tests run over HCI only; the 2-wire interface is LE.";
    QTest::newRow("vendor power command")
        << 1 << "POWER_TEST_CMD"
        << "ERROR: The vendor transmit power command has no 2-wire form.";
}

// What 2-wire cannot carry is refused by the worker before a byte goes out, in red, and the
// window says so beforehand: the BR/EDR page with a note above its lists, the power command
// greyed out in the command list with the same reason.
void tst_WindowTwoWire::refusedBeforeSending()
{
    QFETCH(int, tab);
    QFETCH(QString, command);
    QFETCH(QString, refusal);

    QVERIFY(startWindow());
    chooseInterface("2-wire");
    QVERIFY(openLink(m_controller->portPath()));
    auto *note = child<QLabel>("interfaceNote");
    child<QTabWidget>("testTabs")->setCurrentIndex(tab);
    // isVisible() is true only when the parents are shown too, so with the BLE tab in front the
    // note counts as not visible although its text is set. That is why the text is checked for
    // both rows.
    QCOMPARE(note->isVisible(), tab == 0);
    QVERIFY(!note->text().isEmpty());
    if (!command.isEmpty()) {
        // Choosing the entry from code works although it is greyed out, since a disabled item only
        // stops the user. This lets the test reach the worker's own refusal behind the greying.
        chooseCommand(command);
        QComboBox *commands = bleList("Command_Type");
        const int index = commands->findText(command);
        auto *model = qobject_cast<QStandardItemModel *>(commands->model());
        QVERIFY(!model->item(index)->isEnabled());
        // The list's tooltip is the log line without its first seven characters, "ERROR: ", so
        // both places have to give the reason in the same words.
        QCOMPARE(commands->toolTip(), refusal.mid(QString("ERROR: ").size()));
    }

    // Opening the port may already have sent commands, so the count is compared with this starting
    // value and not with zero.
    const int sent = m_controller->commandCount();
    const int from = child<zt_log_view>("logList")->count();
    QVERIFY(send(tab));
    QVERIFY(waitForLine(refusal));
    QColor colour;
    indexOf(refusal, &colour);
    QCOMPARE(colour, QColor(Qt::red));
    QCOMPARE(m_controller->commandCount(), sent);
    for (const QString &line : logLinesFrom(from))
        QVERIFY2(!line.startsWith("2-wire command: "), qPrintable(line));
    // The page stays where the operator is, the next test goes on as usual.
    QCOMPARE(child<QTabWidget>("testTabs")->currentIndex(), tab);
    QVERIFY(child<QPushButton>("sendButton")->isEnabled());
}

void tst_WindowTwoWire::greyedOutOnTwoWire_data()
{
    // The greyed column is the state expected on 2-wire; on HCI the test wants each of these
    // entries enabled. An empty phy keeps the PHY the page shows for the command.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("phy");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("greyed");

    QTest::newRow("PRBS9") << "TX_TEST_CMD" << QString() << "Package_Payload"
                           << "PRBS9" << false;
    QTest::newRow("11110000") << "TX_TEST_CMD" << QString() << "Package_Payload"
                              << "11110000" << false;
    QTest::newRow("10101010") << "TX_TEST_CMD" << QString() << "Package_Payload"
                              << "10101010" << false;
    // Two bits of payload type leave room for four patterns. PRBS9, 11110000 and 10101010 take
    // three of them on each PHY, so these four have no code left.
    for (const char *hciOnly : {"PRBS15", "00000000", "00001111", "01010101"})
        QTest::newRow(hciOnly) << "TX_TEST_CMD" << QString() << "Package_Payload" << hciOnly
                               << true;
    QTest::newRow("single carrier") << "TX_TEST_CMD" << QString() << "Package_Payload"
                                    << zt_test_values::singleCarrierText() << true;
    // The fourth code means 11111111 on the coded PHY only. The same entry therefore has to be
    // greyed on 1M and 2M and offered with S=8 and S=2, which makes the result depend on the PHY
    // list too.
    QTest::newRow("11111111 on LE 1M") << "TX_TEST_CMD" << QString() << "Package_Payload"
                                       << "11111111" << true;
    QTest::newRow("11111111 on LE 2M") << "EN_TX_TEST_CMD"
                                       << "LE 2M PHY"
                                       << "Package_Payload"
                                       << "11111111" << true;
    QTest::newRow("11111111 on Coded S=8") << "EN_TX_TEST_CMD"
                                           << "LE Coded PHY with S=8"
                                           << "Package_Payload"
                                           << "11111111" << false;
    QTest::newRow("11111111 on Coded S=2") << "EN_TX_TEST_CMD"
                                           << "LE Coded PHY with S=2"
                                           << "Package_Payload"
                                           << "11111111" << false;
    QTest::newRow("PRBS15 on Coded S=8") << "EN_TX_TEST_CMD"
                                         << "LE Coded PHY with S=8"
                                         << "Package_Payload"
                                         << "PRBS15" << true;
    QTest::newRow("transmitter Coded S=2") << "EN_TX_TEST_CMD" << QString() << "PHY"
                                           << "LE Coded PHY with S=2" << false;
    QTest::newRow("receiver Coded") << "EN_RX_TEST_CMD" << QString() << "PHY"
                                    << "LE Coded PHY" << false;
    QTest::newRow("stable modulation index") << "EN_RX_TEST_CMD" << QString() << "Modulation_Index"
                                             << "stable" << false;
    QTest::newRow("power command") << "RX_TEST_CMD" << QString() << "Command_Type"
                                   << "POWER_TEST_CMD" << true;
    QTest::newRow("test end") << "RX_TEST_CMD" << QString() << "Command_Type"
                              << "TEST_END_CMD" << false;
}

// The BLE page greys out what the chosen interface cannot express, with the reason as the
// entry's tooltip; on HCI every entry stays offered, as before.
void tst_WindowTwoWire::greyedOutOnTwoWire()
{
    QFETCH(QString, command);
    QFETCH(QString, phy);
    QFETCH(QString, list);
    QFETCH(QString, entry);
    QFETCH(bool, greyed);

    QVERIFY(startWindow());
    chooseCommand(command);
    if (!phy.isEmpty())
        bleList("PHY")->setCurrentText(phy);
    QComboBox *entries = bleList(list.toLatin1().constData());
    const int index = entries->findText(entry);
    QVERIFY(index >= 0);
    auto *model = qobject_cast<QStandardItemModel *>(entries->model());
    QVERIFY(model);
    // Checked while the window is still on HCI. Otherwise an entry disabled for another reason
    // would pass as greyed out by the interface.
    QVERIFY(model->item(index)->isEnabled());

    // The port is closed: the page follows the choice at once.
    chooseInterface("2-wire");
    QCOMPARE(m_window->pageInterface(), zt_serial_line::Interface::TwoWire);
    // Row and model were looked up once, before the switch, so the page has to change the items in
    // place; rebuilding the list in another order would make this look at a different entry.
    QCOMPARE(!model->item(index)->isEnabled(), greyed);
    QCOMPARE(!model->item(index)->toolTip().isEmpty(), greyed);
    // A greyed out current entry tells why in the list's own tooltip.
    entries->setCurrentIndex(index);
    QCOMPARE(!entries->toolTip().isEmpty(), greyed);

    // Going back has to remove all traces: the disabled state, the entry's tooltip and the list's
    // own, which was set while the greyed entry was current.
    chooseInterface("HCI");
    QVERIFY(model->item(index)->isEnabled());
    QVERIFY(model->item(index)->toolTip().isEmpty());
    QVERIFY(entries->toolTip().isEmpty());
}

void tst_WindowTwoWire::probeShownOverTwoWire_data()
{
    // The first two columns describe the simulated controller, the last two what the window has to
    // make of it. The octet number appears twice, in the panel text and as the limit of the length
    // list.
    QTest::addColumn<quint8>("hciVersion");
    QTest::addColumn<bool>("le2m");
    QTest::addColumn<QString>("longest");
    QTest::addColumn<int>("longestLength");

    // Lengths and times belong together. From 27 to 251 octets is 224 more, and at 64 µs an octet,
    // the pace of S=8 coding, that adds 14336 µs to 2704 and gives 17040.
    QTest::newRow("long packets, every PHY")
        << quint8(0x0B) << true
        << "Longest test packets: TX 251 octets, 17040 µs; RX 251 octets, "
           "17040 µs"
        << 251;
    QTest::newRow("short packets, no 2M")
        << quint8(0x06) << false
        << "Longest test packets: TX 27 octets, 2704 µs; RX 27 octets, 2704 µs" << 27;
}

// The probe over 2-wire fills the device panel with what a 2-wire device can tell, and the BLE
// page greys out PHYs as for an HCI device and lengths past the device's longest packet.
void tst_WindowTwoWire::probeShownOverTwoWire()
{
    QFETCH(quint8, hciVersion);
    QFETCH(bool, le2m);
    QFETCH(QString, longest);
    QFETCH(int, longestLength);

    zt_controller_identity identity;
    identity.hciVersion = hciVersion;
    identity.le2m = le2m;
    // Has to come before the open, because the probe that follows it asks the controller what it
    // supports.
    m_controller->setIdentity(identity);
    QVERIFY(startWindow());
    chooseInterface("2-wire");
    QVERIFY(openLink(m_controller->portPath()));
    QVERIFY(waitForLine(QString("Device[%1] is tested over the 2-wire interface: LE tests only, "
                                "no capture")
                            .arg(m_controller->portPath())));

    auto *panel = m_window->findChild<zt_device_panel *>();
    QVERIFY(panel);
    const QStringList shown = panel->text().split('\n');
    QVERIFY2(shown.contains(longest), qPrintable(panel->text()));
    // The coded PHY is expected in both rows although the test does not set it, so this relies on
    // the default of the identity structure.
    QVERIFY2(shown.contains(le2m ? "LE PHYs: 1M, 2M, Coded" : "LE PHYs: 1M, Coded"),
             qPrintable(panel->text()));
    QVERIFY2(shown.contains("Over 2-wire the version, address and command list cannot be asked"),
             qPrintable(panel->text()));
    QCOMPARE(m_window->deviceInfo().maxTxOctets, quint16(longestLength));

    chooseCommand("EN_TX_TEST_CMD");
    QComboBox *phys = bleList("PHY");
    auto *phyModel = qobject_cast<QStandardItemModel *>(phys->model());
    QCOMPARE(phyModel->item(phys->findText("LE 2M PHY"))->isEnabled(), le2m);
    QVERIFY(phyModel->item(phys->findText("LE Coded PHY with S=8"))->isEnabled());

    QComboBox *lengths = bleList("len_of_test_data");
    auto *lengthModel = qobject_cast<QStandardItemModel *>(lengths->model());
    // The index in this list is the length itself, so the longest packet is the last enabled
    // entry: for 27 octets item 27 is offered and item 28 is not.
    QVERIFY(lengthModel->item(longestLength)->isEnabled());
    // At 255 there would be no entry after the longest one to look at. Both present rows are below
    // that.
    if (longestLength < 255) {
        QVERIFY(!lengthModel->item(longestLength + 1)->isEnabled());
        QCOMPARE(lengthModel->item(255)->toolTip(),
                 QString("The device's longest test packet is %1 octets").arg(longestLength));
    }
}

// The interface is the open's, as the other line settings are: a choice made while the port is
// open is said to wait for the next open, and the pages keep following the open port's.
void tst_WindowTwoWire::interfaceChosenWhileOpen()
{
    QVERIFY(startWindow());
    chooseCommand("TX_TEST_CMD");
    chooseInterface("2-wire");
    QVERIFY(openLink(m_controller->portPath()));
    QComboBox *payloads = bleList("Package_Payload");
    auto *model = qobject_cast<QStandardItemModel *>(payloads->model());
    const int prbs15 = payloads->findText("PRBS15");
    QVERIFY(!model->item(prbs15)->isEnabled());

    chooseInterface("HCI");
    QVERIFY(waitForLine("Interface HCI applies from the next open; the open port stays on 2-wire"));
    // Three answers that may differ while the port is open: testInterface() is the choice in the
    // serial group, pageInterface() what the pages are laid out for, and the worker's what the
    // open port really speaks.
    QCOMPARE(m_window->testInterface(), zt_serial_line::Interface::Hci);
    QCOMPARE(m_window->pageInterface(), zt_serial_line::Interface::TwoWire);
    QCOMPARE(m_window->worker()->testInterface(), zt_serial_line::Interface::TwoWire);
    QVERIFY(!model->item(prbs15)->isEnabled());
    // Back to the interface in force: nothing to say.
    const int lines = child<zt_log_view>("logList")->count();
    // The first switch returns to what the port uses, the second leaves it again and is told once
    // more. With the mark taken just before, exactly one such line has to follow.
    chooseInterface("2-wire");
    chooseInterface("HCI");
    QCOMPARE(logLinesFrom(lines).count("Interface HCI applies from the next open; the open port "
                                       "stays on 2-wire"),
             1);

    // The note can only report itself visible when its own tab is in front.
    child<QTabWidget>("testTabs")->setCurrentIndex(0);
    QVERIFY(child<QLabel>("interfaceNote")->isVisible());

    // Closed, the pages follow the choice for the next open.
    QTest::mouseClick(child<QPushButton>("openButton"), Qt::LeftButton);
    // Closing does not finish within the click, so the test waits for the button to offer opening
    // again before it looks at the pages.
    QTRY_COMPARE(child<QPushButton>("openButton")->text(), QString("Open"));
    QCOMPARE(m_window->pageInterface(), zt_serial_line::Interface::Hci);
    QVERIFY(model->item(prbs15)->isEnabled());
    // isHidden() asks about the note itself and not about its parents, so this holds only if the
    // page has really hidden it.
    QVERIFY(child<QLabel>("interfaceNote")->isHidden());
}

// A window that starts with 2-wire stored shows its pages for 2-wire before anything is opened.
void tst_WindowTwoWire::storedInterfaceAtStart()
{
    // Written before the window is made, since it takes its stored settings while starting. The
    // stored test type is what brings up tab 0, where the note can be seen.
    writeSetting("SERIAL/interface", "2-wire");
    writeSetting("test_type", "EDR");
    QVERIFY(startWindow());
    QCOMPARE(m_window->testInterface(), zt_serial_line::Interface::TwoWire);
    QCOMPARE(m_window->pageInterface(), zt_serial_line::Interface::TwoWire);
    QCOMPARE(child<QTabWidget>("testTabs")->currentIndex(), 0);
    QVERIFY(child<QLabel>("interfaceNote")->isVisible());
    chooseCommand("TX_TEST_CMD");
    QComboBox *payloads = bleList("Package_Payload");
    auto *model = qobject_cast<QStandardItemModel *>(payloads->model());
    QVERIFY(!model->item(payloads->findText("PRBS15"))->isEnabled());
    // This test stores no baud rate, so the value in the field has to come from the window itself.
    QCOMPARE(child<QLineEdit>("baudRateEdit")->text(), QString("19200"));
}

// The widgets need a full QApplication, which this macro creates. The moc output is included below
// because the class with Q_OBJECT is declared in a source file.
QTEST_MAIN(tst_WindowTwoWire)
#include "tst_window_two_wire.moc"
