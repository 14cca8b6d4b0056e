/*
 * Drives the BLE page through its seven lists, found by object name, and compares the frames,
 * echoed messages, enabled lists and stored settings with fixed values. Choices are written as
 * "name=text": choose applies them, shownTexts reads them back, and the settings checks split them
 * into a key under "BLE/" and its value. A new command configures the other lists through the
 * event loop, so events are processed before those lists are used or compared. Pages are
 * short-lived locals, which lets a case check what a page leaves in the settings for the next one.
 */
#include "workdir.h"
#include "zt_ble_widget.h"
#include "zt_settings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// Each name serves three times: as the list's object name, as its settings key after "BLE/" and as
// its name in a choice. The order is that of the page, which enabledLists keeps in its result.
const QStringList kParameterLists
    = {QStringLiteral("ch_index"),         QStringLiteral("len_of_test_data"),
       QStringLiteral("Package_Payload"),  QStringLiteral("PHY"),
       QStringLiteral("Modulation_Index"), QStringLiteral("Transmit_Power")};

// The command comes first, as on the page, so rows can compare names by index. It is built from
// kParameterLists, which therefore has to be defined above it.
const QStringList kAllLists = QStringList{QStringLiteral("Command_Type")} + kParameterLists;

// Null when the page has no list of that name; choose checks for it, while the other helpers rely
// on the names above being present.
QComboBox *list(const zt_ble_widget &page, const QString &qsName)
{
    return page.findChild<QComboBox *>(qsName);
}

QStringList entries(const QComboBox *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

// Names of the parameter lists the operator can use, in page order.
QString enabledLists(const zt_ble_widget &page)
{
    QStringList names;
    for (const QString &name : kParameterLists) {
        if (list(page, name)->isEnabled())
            names << name;
    }
    return names.join(QLatin1Char(' '));
}

// "name=text" choices made as the operator would: the command first, its configuration
// arriving through the event loop before the other lists are touched.
bool choose(zt_ble_widget &page, const QStringList &choices)
{
    for (const QString &choice : choices) {
        // The first "=" separates name and text, since an entry may hold another one: "PHY=LE
        // Coded PHY with S=2" gives "PHY" and "LE Coded PHY with S=2".
        const int split = choice.indexOf(QLatin1Char('='));
        QComboBox *target = list(page, choice.left(split));
        const int index = target ? target->findText(choice.mid(split + 1)) : -1;
        if (index < 0) {
            qWarning("no entry for %s", qPrintable(choice));
            return false;
        }
        // Setting the index from code also works on a disabled list, which the cases use to prove
        // that such a list stays out of the frame.
        target->setCurrentIndex(index);
        // Entries such as "single carrier" exist only after the new command has refilled the
        // lists; without this step the next choice could fail to find its text.
        if (target->objectName() == QLatin1String("Command_Type"))
            QCoreApplication::processEvents();
    }
    return true;
}

QStringList shownTexts(const zt_ble_widget &page)
{
    QStringList texts;
    for (const QString &name : kAllLists)
        texts << name + QLatin1Char('=') + list(page, name)->currentText();
    return texts;
}

} // namespace

class tst_BleWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rows();
    void startsWithoutSettings();
    void commandTable_data();
    void commandTable();
    void frames_data();
    void frames();
    void refillSelectsFirstEntry();
    void listsFitEntriesOncePainted();
    void echo_data();
    void echo();
    void shortMessageIsBlack();
    void storedPowerCommand();
    void restore_data();
    void restore();
    void roundTrip_data();
    void roundTrip();
    void destroyedBeforeEventLoop();

private:
    std::unique_ptr<WorkDir> m_dir;
};

// Qt Test calls init and cleanup around each data row, not just each test function, so every row
// gets its own WorkDir and can expect none of the settings an earlier row stored.
void tst_BleWidget::init()
{
    m_dir = std::make_unique<WorkDir>();
    QVERIFY(m_dir->isValid());
}

void tst_BleWidget::cleanup()
{
    // The pages are locals of the test functions, so they have already been destroyed when the
    // WorkDir is released.
    m_dir.reset();
}

void tst_BleWidget::rows()
{
    zt_ble_widget page;
    auto *layout = qobject_cast<QVBoxLayout *>(page.layout());
    QVERIFY(layout);
    QCOMPARE(layout->count(), 7);

    // The captions are padded on the left to 16 characters, the length of "len_of_test_data":
    // "PHY" gets 13 blanks, "ch_index" gets 8.
    const QStringList labels
        = {QStringLiteral("    Command_Type"), QStringLiteral("        ch_index"),
           QStringLiteral("len_of_test_data"), QStringLiteral(" Package_Payload"),
           QStringLiteral("             PHY"), QStringLiteral("Modulation_Index"),
           QStringLiteral("  Transmit_Power")};
    for (int i = 0; i < layout->count(); ++i) {
        auto *row = qobject_cast<QHBoxLayout *>(layout->itemAt(i)->layout());
        QVERIFY(row);
        auto *label = qobject_cast<QLabel *>(row->itemAt(0)->widget());
        auto *combo = qobject_cast<QComboBox *>(row->itemAt(1)->widget());
        QVERIFY(label && combo);
        QCOMPARE(label->text(), labels.at(i));
        QCOMPARE(combo->objectName(), kAllLists.at(i));
        QVERIFY(!combo->isEditable());
    }

    QCOMPARE(entries(list(page, "Command_Type")),
             QStringList({"RX_TEST_CMD", "EN_RX_TEST_CMD", "TX_TEST_CMD", "EN_TX_TEST_CMD",
                          "TEST_END_CMD", "LE_RESET_CMD", "POWER_TEST_CMD"}));
    // Entry n reads "(n - f)" with f = 2402 + 2 * n, so entry 19 shows 2440 and the last one, 39,
    // shows 2480.
    const QStringList channels = entries(list(page, "ch_index"));
    QCOMPARE(channels.size(), 40);
    QCOMPARE(channels.first(), QStringLiteral("(0 - 2402)"));
    QCOMPARE(channels.at(19), QStringLiteral("(19 - 2440)"));
    QCOMPARE(channels.last(), QStringLiteral("(39 - 2480)"));
    // The position is the length itself, written in lower-case hexadecimal without leading zeros:
    // entry 0 is "0x0", entry 171 is "0xab".
    const QStringList lengths = entries(list(page, "len_of_test_data"));
    QCOMPARE(lengths.size(), 256);
    QCOMPARE(lengths.first(), QStringLiteral("0x0"));
    QCOMPARE(lengths.at(0x25), QStringLiteral("0x25"));
    QCOMPARE(lengths.at(0xab), QStringLiteral("0xab"));
    QCOMPARE(lengths.last(), QStringLiteral("0xff"));
    // The order matters beyond the display, because the position of a pattern is its byte in the
    // frame: "PRBS15" is entry 3 and is sent as 03, "01010101" is entry 7 and is sent as 07.
    QCOMPARE(entries(list(page, "Package_Payload")),
             QStringList({"PRBS9", "11110000", "10101010", "PRBS15", "11111111", "00000000",
                          "00001111", "01010101"}));
    QCOMPARE(entries(list(page, "PHY")), QStringList({"LE 1M PHY", "LE 2M PHY", "LE Coded PHY"}));
    QCOMPARE(entries(list(page, "Modulation_Index")), QStringList({"standard", "stable"}));
    QCOMPARE(entries(list(page, "Transmit_Power")),
             QStringList({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
}

void tst_BleWidget::startsWithoutSettings()
{
    zt_ble_widget page;
    // Runs the configuration the new page has queued; the enabled state checked below depends on
    // it.
    QCoreApplication::processEvents();
    QCOMPARE(list(page, "Command_Type")->currentText(), QStringLiteral("RX_TEST_CMD"));
    QCOMPARE(enabledLists(page), QStringLiteral("ch_index"));
    for (const QString &name : kAllLists)
        QCOMPARE(list(page, name)->currentIndex(), 0);
    // The fourth byte counts the parameter bytes after it, here one, the channel index 00. The two
    // bytes before the count, 1D 20, come back at the end of the expected header.
    QCOMPARE(page.buildCommand(), QByteArray::fromHex("011D200100"));
    QCOMPARE(page.buildExpectedHeader(), QByteArray::fromHex("040E04011D20"));
}

// One row for each command: the lists it enables, the PHY entries, the number of payload entries
// (8, or 9 with "single carrier"), and the frame and header with the parameters at their first
// entries.
void tst_BleWidget::commandTable_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<QStringList>("phyEntries");
    QTest::addColumn<int>("payloadEntries");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("header");

    const QStringList receiverPhy = {"LE 1M PHY", "LE 2M PHY", "LE Coded PHY"};
    QTest::newRow("RX_TEST_CMD") << "RX_TEST_CMD"
                                 << "ch_index" << receiverPhy << 8
                                 << QByteArray::fromHex("011D200100")
                                 << QByteArray::fromHex("040E04011D20");
    // Three parameters follow the count 03: channel 00, PHY 01 and modulation index 00. The PHY
    // byte starts at 1, so the first entry is not sent as zero.
    QTest::newRow("EN_RX_TEST_CMD")
        << "EN_RX_TEST_CMD"
        << "ch_index PHY Modulation_Index" << receiverPhy << 8
        << QByteArray::fromHex("01332003000100") << QByteArray::fromHex("040E04013320");
    QTest::newRow("TX_TEST_CMD") << "TX_TEST_CMD"
                                 << "ch_index len_of_test_data Package_Payload" << receiverPhy << 9
                                 << QByteArray::fromHex("011E2003000000")
                                 << QByteArray::fromHex("040E04011E20");
    // The one command with four PHY entries: it offers the coded PHY once for S=8 and once for
    // S=2, where the others have a single "LE Coded PHY".
    QTest::newRow("EN_TX_TEST_CMD")
        << "EN_TX_TEST_CMD"
        << "ch_index len_of_test_data Package_Payload PHY"
        << QStringList({"LE 1M PHY", "LE 2M PHY", "LE Coded PHY with S=8", "LE Coded PHY with S=2"})
        << 9 << QByteArray::fromHex("0134200400000001") << QByteArray::fromHex("040E04013420");
    // Its expected header has 06 as the third byte, where the other commands have 04.
    QTest::newRow("TEST_END_CMD") << "TEST_END_CMD"
                                  << "" << receiverPhy << 8 << QByteArray::fromHex("011F2000")
                                  << QByteArray::fromHex("040E06011F20");
    QTest::newRow("LE_RESET_CMD") << "LE_RESET_CMD"
                                  << "" << receiverPhy << 8 << QByteArray::fromHex("01030C00")
                                  << QByteArray::fromHex("040E0401030C");
    QTest::newRow("POWER_TEST_CMD")
        << "POWER_TEST_CMD"
        << "Transmit_Power" << receiverPhy << 8 << QByteArray::fromHex("0185F80100")
        << QByteArray::fromHex("040E040185F8");
}

void tst_BleWidget::commandTable()
{
    QFETCH(QString, command);
    QFETCH(QString, enabled);
    QFETCH(QStringList, phyEntries);
    QFETCH(int, payloadEntries);
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, header);

    zt_ble_widget page;
    // Come from another command, so the row's own configuration is what shows.
    const QString before = command == QLatin1String("TEST_END_CMD")
                               ? QStringLiteral("LE_RESET_CMD")
                               : QStringLiteral("TEST_END_CMD");
    // TEST_END_CMD is entered from LE_RESET_CMD, because choosing the command already shown would
    // change nothing. Both of these starting commands leave all parameter lists disabled, so
    // whatever is enabled later comes from the command under test.
    QVERIFY(choose(page, {"Command_Type=" + before}));
    QCOMPARE(enabledLists(page), QString());
    QVERIFY(choose(page, {"Command_Type=" + command}));

    QCOMPARE(enabledLists(page), enabled);
    QCOMPARE(entries(list(page, "PHY")), phyEntries);
    const QStringList payloads = entries(list(page, "Package_Payload"));
    QCOMPARE(payloads.size(), payloadEntries);
    QCOMPARE(payloads.contains("single carrier"), payloadEntries == 9);
    // The extra entry has to be the last one, at index 8, so that the eight patterns keep the
    // positions 0 to 7 that make up their frame bytes.
    QCOMPARE(payloads.indexOf("single carrier"), payloadEntries == 9 ? 8 : -1);
    QCOMPARE(page.buildCommand(), frame);
    QCOMPARE(page.buildExpectedHeader(), header);
}

void tst_BleWidget::frames_data()
{
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QByteArray>("frame");

    // Channel 19 becomes 13, length 0x25 stays 25, and S=2 gives 04. "single carrier" is sent as
    // F0 and not as its position 8.
    QTest::newRow("EN_TX single carrier, coded S=2") << QStringList(
        {"Command_Type=EN_TX_TEST_CMD", "ch_index=(19 - 2440)", "len_of_test_data=0x25",
         "Package_Payload=single carrier", "PHY=LE Coded PHY with S=2"})
                                                     << QByteArray::fromHex("013420041325F004");
    // Upper ends of the ranges: channel 39 is 27, length 0xff is FF, the last pattern is 07, and
    // S=8 gives 03, the same byte as the receiver's "LE Coded PHY" in the next row.
    QTest::newRow("EN_TX coded S=8, last pattern") << QStringList(
        {"Command_Type=EN_TX_TEST_CMD", "ch_index=(39 - 2480)", "len_of_test_data=0xff",
         "Package_Payload=01010101", "PHY=LE Coded PHY with S=8"})
                                                   << QByteArray::fromHex("0134200427FF0703");
    QTest::newRow("EN_RX coded, stable")
        << QStringList({"Command_Type=EN_RX_TEST_CMD", "ch_index=(1 - 2404)", "PHY=LE Coded PHY",
                        "Modulation_Index=stable"})
        << QByteArray::fromHex("01332003010301");
    QTest::newRow("TX single carrier")
        << QStringList({"Command_Type=TX_TEST_CMD", "ch_index=(10 - 2422)", "len_of_test_data=0x1",
                        "Package_Payload=single carrier"})
        << QByteArray::fromHex("011E20030A01F0");
    QTest::newRow("TX PRBS15") << QStringList(
        {"Command_Type=TX_TEST_CMD", "Package_Payload=PRBS15"})
                               << QByteArray::fromHex("011E2003000003");
    QTest::newRow("POWER 10") << QStringList({"Command_Type=POWER_TEST_CMD", "Transmit_Power=10"})
                              << QByteArray::fromHex("0185F8010A");
    // The channel and the power are set although both lists are disabled; the frame still ends
    // with the count 00.
    QTest::newRow("TEST_END ignores parameters")
        << QStringList({"Command_Type=TEST_END_CMD", "ch_index=(5 - 2412)", "Transmit_Power=3"})
        << QByteArray::fromHex("011F2000");
}

void tst_BleWidget::frames()
{
    QFETCH(QStringList, choices);
    QFETCH(QByteArray, frame);

    zt_ble_widget page;
    QVERIFY(choose(page, choices));
    QCOMPARE(page.buildCommand(), frame);
}

// A refill does not carry a selection over, even when the new list holds the same text.
void tst_BleWidget::refillSelectsFirstEntry()
{
    zt_ble_widget page;
    QVERIFY(choose(page, {"Command_Type=EN_TX_TEST_CMD", "Package_Payload=single carrier",
                          "PHY=LE Coded PHY with S=2"}));

    // "single carrier" is offered by both transmit commands, yet the selection goes back to
    // "PRBS9".
    QVERIFY(choose(page, {"Command_Type=TX_TEST_CMD"}));
    QCOMPARE(list(page, "Package_Payload")->currentText(), QStringLiteral("PRBS9"));
    QCOMPARE(list(page, "Package_Payload")->count(), 9);

    // "00001111" is among the eight patterns that remain for EN_RX_TEST_CMD, and it is dropped as
    // well; the PHY list shrinks from its transmit entries to three.
    QVERIFY(choose(page, {"Package_Payload=00001111", "Command_Type=EN_RX_TEST_CMD"}));
    QCOMPARE(list(page, "Package_Payload")->currentText(), QStringLiteral("PRBS9"));
    QCOMPARE(list(page, "Package_Payload")->count(), 8);
    QCOMPARE(list(page, "PHY")->currentText(), QStringLiteral("LE 1M PHY"));
    QCOMPARE(list(page, "PHY")->count(), 3);
}

// Before the first paint a list may be sized by its entries' lengths; once its window has
// painted it fits its entries as a list that measures them all, a refill made before included.
void tst_BleWidget::listsFitEntriesOncePainted()
{
    zt_ble_widget page;
    QVERIFY(choose(page, {"Command_Type=EN_TX_TEST_CMD", "PHY=LE Coded PHY with S=2"}));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The policy may change a little after the window is exposed, so the check is repeated until
    // it holds or times out.
    QTRY_VERIFY(list(page, "PHY")->sizeAdjustPolicy() == QComboBox::AdjustToContents);
    for (const QString &name : kAllLists) {
        QComboBox *shown = list(page, name);
        // A reference list with the same entries and font that measures its contents from the
        // start. It has no parent, so without the copied font its size could differ for a reason
        // unrelated to the entries.
        QComboBox measured;
        measured.setFont(shown->font());
        measured.setSizeAdjustPolicy(QComboBox::AdjustToContents);
        measured.addItems(entries(shown));
        QVERIFY2(shown->sizeHint() == measured.sizeHint(), qPrintable(name));
        QVERIFY2(shown->minimumSizeHint() == measured.minimumSizeHint(), qPrintable(name));
    }
    // Fitted, a list follows its entries as they change with the command.
    QVERIFY(choose(page, {"Command_Type=EN_RX_TEST_CMD"}));
    QCOMPARE(list(page, "PHY")->count(), 3);
    // "LE Coded PHY" is the longest text here; the transmit command brings "LE Coded PHY with
    // S=8", which needs more width, so a list still sized for the old entries would fail the last
    // check.
    const int narrow = list(page, "PHY")->sizeHint().width();
    QVERIFY(choose(page, {"Command_Type=EN_TX_TEST_CMD"}));
    QVERIFY(list(page, "PHY")->findText(QStringLiteral("LE Coded PHY with S=8")) >= 0);
    QVERIFY(list(page, "PHY")->sizeHint().width() > narrow);
}

// The expected lines are the frame as spaced hexadecimal, a heading, the command, and then just
// the parameters the command uses.
void tst_BleWidget::echo_data()
{
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("EN_TX_TEST_CMD")
        << QStringList({"Command_Type=EN_TX_TEST_CMD", "ch_index=(19 - 2440)",
                        "len_of_test_data=0x25", "Package_Payload=single carrier",
                        "PHY=LE Coded PHY with S=2"})
        << QStringList({"01 34 20 04 13 25 F0 04", "\t TEST BLE", "\t Command_Type: EN_TX_TEST_CMD",
                        "\t ch_index: (19 - 2440)", "\t len_of_test_data: 0x25",
                        "\t Package_Payload: single carrier", "\t PHY: LE Coded PHY with S=2"});
    QTest::newRow("EN_RX_TEST_CMD")
        << QStringList({"Command_Type=EN_RX_TEST_CMD", "PHY=LE 2M PHY", "Modulation_Index=stable"})
        << QStringList({"01 33 20 03 00 02 01", "\t TEST BLE", "\t Command_Type: EN_RX_TEST_CMD",
                        "\t ch_index: (0 - 2402)", "\t PHY: LE 2M PHY",
                        "\t Modulation_Index: stable"});
    QTest::newRow("POWER_TEST_CMD")
        << QStringList({"Command_Type=POWER_TEST_CMD", "Transmit_Power=7"})
        << QStringList({"01 85 F8 01 07", "\t TEST BLE", "\t Command_Type: POWER_TEST_CMD",
                        "\t Transmit_Power: 7"});
    // Without parameters the command follows the colon directly, while the rows above have a blank
    // there; the comparison is exact, so both forms are fixed.
    QTest::newRow("TEST_END_CMD") << QStringList({"Command_Type=TEST_END_CMD"})
                                  << QStringList({"01 1F 20 00", "\t TEST BLE",
                                                  "\t Command_Type:TEST_END_CMD"});
    QTest::newRow("LE_RESET_CMD") << QStringList({"Command_Type=LE_RESET_CMD"})
                                  << QStringList({"01 03 0C 00", "\t TEST BLE",
                                                  "\t Command_Type:LE_RESET_CMD"});
}

void tst_BleWidget::echo()
{
    QFETCH(QStringList, choices);
    QFETCH(QStringList, lines);

    zt_ble_widget page;
    QVERIFY(choose(page, choices));
    // The spy is attached after the choices, so it records what buildCommand sends and nothing
    // from setting the lists. The overload is named because the message signal can also be emitted
    // with the text alone.
    QSignalSpy spy(&page, QOverload<QString, QColor>::of(&zt_ble_widget::testMessage));
    page.buildCommand();

    QStringList texts;
    for (const QList<QVariant> &message : qAsConst(spy))
        texts << message.at(0).toString();
    QCOMPARE(texts, lines);
    // Blue marks the frame line, and the explanation lines after it are black.
    QCOMPARE(spy.at(0).at(1).value<QColor>(), QColor(Qt::blue));
    for (int i = 1; i < spy.size(); ++i)
        QCOMPARE(spy.at(i).at(1).value<QColor>(), QColor("black"));
}

void tst_BleWidget::shortMessageIsBlack()
{
    zt_ble_widget page;
    QSignalSpy spy(&page, QOverload<QString, QColor>::of(&zt_ble_widget::testMessage));
    // Emitted with the text alone, the message must still reach a receiver of text and colour,
    // once and in black.
    emit page.testMessage(QStringLiteral("plain line"));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("plain line"));
    QCOMPARE(spy.at(0).at(1).value<QColor>(), QColor("black"));
}

void tst_BleWidget::storedPowerCommand()
{
    writeSetting("BLE/Command_Type", "POWER_TEST_CMD");
    writeSetting("BLE/Transmit_Power", "9");
    zt_ble_widget page;
    // The stored command is shown as soon as the page is constructed, before any event is
    // processed. The enabled lists are compared after the queued configuration has run, which must
    // not reset the stored power 9 to the first entry.
    QCOMPARE(list(page, "Command_Type")->currentText(), QStringLiteral("POWER_TEST_CMD"));

    QCoreApplication::processEvents();
    QCOMPARE(enabledLists(page), QStringLiteral("Transmit_Power"));
    QCOMPARE(page.buildCommand(), QByteArray::fromHex("0185F80109"));
    QCOMPARE(page.buildExpectedHeader(), QByteArray::fromHex("040E040185F8"));
}

void tst_BleWidget::restore_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("reload");

    struct Case
    {
        const char *name;
        QStringList stored;
        QStringList shown;
    };
    QList<Case> cases;

    cases.append(
        {"each list from its own key",
         QStringList({"Command_Type=EN_TX_TEST_CMD", "ch_index=(7 - 2416)", "len_of_test_data=0x80",
                      "Package_Payload=11111111", "PHY=LE Coded PHY with S=8",
                      "Modulation_Index=stable", "Transmit_Power=4"}),
         QStringList({"Command_Type=EN_TX_TEST_CMD", "ch_index=(7 - 2416)", "len_of_test_data=0x80",
                      "Package_Payload=11111111", "PHY=LE Coded PHY with S=8",
                      "Modulation_Index=stable", "Transmit_Power=4"})});
    // Near misses: 40 and 0x100 are one past the last channel and length, 11 is one past the
    // highest power, and "STABLE" differs only in case. Each list falls back to its first entry.
    cases.append({"texts that are no entry",
                  QStringList({"Command_Type=FOO_CMD", "ch_index=(40 - 2482)",
                               "len_of_test_data=0x100", "Package_Payload=prbs9x", "PHY=LE 3M PHY",
                               "Modulation_Index=STABLE", "Transmit_Power=11"}),
                  QStringList({"Command_Type=RX_TEST_CMD", "ch_index=(0 - 2402)",
                               "len_of_test_data=0x0", "Package_Payload=PRBS9", "PHY=LE 1M PHY",
                               "Modulation_Index=standard", "Transmit_Power=0"})});
    // Both stored texts are valid for EN_TX_TEST_CMD but are not offered by the stored receiver
    // command, so the two lists fall back while the command itself is kept.
    cases.append({"single carrier for a receiver command",
                  QStringList({"Command_Type=EN_RX_TEST_CMD", "Package_Payload=single carrier",
                               "PHY=LE Coded PHY with S=2"}),
                  QStringList({"Command_Type=EN_RX_TEST_CMD", "ch_index=(0 - 2402)",
                               "len_of_test_data=0x0", "Package_Payload=PRBS9", "PHY=LE 1M PHY",
                               "Modulation_Index=standard", "Transmit_Power=0"})});
    // RX_TEST_CMD disables the PHY and payload lists, but their stored texts are restored all the
    // same, as long as they are entries under that command.
    cases.append(
        {"receiver PHY for RX_TEST_CMD",
         QStringList({"Command_Type=RX_TEST_CMD", "PHY=LE Coded PHY", "Package_Payload=10101010"}),
         QStringList({"Command_Type=RX_TEST_CMD", "ch_index=(0 - 2402)", "len_of_test_data=0x0",
                      "Package_Payload=10101010", "PHY=LE Coded PHY", "Modulation_Index=standard",
                      "Transmit_Power=0"})});
    // Each case runs twice, once with the settings in place before the page is built and once with
    // a page that is already showing something else.
    for (const Case &c : qAsConst(cases)) {
        QTest::addRow("%s, new page", c.name) << c.stored << c.shown << false;
        QTest::addRow("%s, reloaded", c.name) << c.stored << c.shown << true;
    }
}

void tst_BleWidget::restore()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, shown);
    QFETCH(bool, reload);

    const auto store = [&stored] {
        for (const QString &entry : qAsConst(stored)) {
            const int split = entry.indexOf(QLatin1Char('='));
            writeSetting("BLE/" + entry.left(split), entry.mid(split + 1));
        }
    };
    if (!reload) {
        // The settings have to be written before the page is constructed, since that is when it
        // reads them.
        store();
        zt_ble_widget page;
        QCoreApplication::processEvents();
        QCOMPARE(shownTexts(page), shown);
        return;
    }

    // A page showing other choices reads the edited file as a new page would.
    zt_ble_widget page;
    QCoreApplication::processEvents();
    // Every list except Modulation_Index is moved off its first entry, so a list that the reload
    // skips would show up as a difference.
    QVERIFY(choose(page,
                   {"Command_Type=EN_TX_TEST_CMD", "ch_index=(30 - 2462)", "len_of_test_data=0x10",
                    "Package_Payload=01010101", "PHY=LE 2M PHY", "Transmit_Power=9"}));
    // Keys the case leaves out must really be absent; an older value left in the file would be
    // restored in place of the first entry.
    QFile::remove(settingsFileName());
    store();
    page.reloadChoices();
    // Compared before any event is processed: a reload has to complete within the call, unlike a
    // command chosen in the list.
    QCOMPARE(shownTexts(page), shown);
    // Nothing still queued undoes it.
    QCoreApplication::processEvents();
    QCOMPARE(shownTexts(page), shown);

    // Saving writes what is shown, so a stored text that was no entry is replaced by the entry
    // that took its place: "ch_index" goes from "(40 - 2482)" to "(0 - 2402)".
    page.saveChoices();
    for (const QString &entry : qAsConst(shown)) {
        const int split = entry.indexOf(QLatin1Char('='));
        QCOMPARE(readSetting("BLE/" + entry.left(split)), entry.mid(split + 1));
    }
}

void tst_BleWidget::roundTrip_data()
{
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<QByteArray>("frame");

    // Transmit_Power is disabled for this command and missing from the frame, but its choice must
    // still come back with the others.
    QTest::newRow("EN_TX coded S=2, single carrier")
        << QStringList({"Command_Type=EN_TX_TEST_CMD", "ch_index=(19 - 2440)",
                        "len_of_test_data=0x25", "Package_Payload=single carrier",
                        "PHY=LE Coded PHY with S=2", "Transmit_Power=6"})
        << "ch_index len_of_test_data Package_Payload PHY"
        << QByteArray::fromHex("013420041325F004");
    QTest::newRow("EN_RX coded, stable")
        << QStringList({"Command_Type=EN_RX_TEST_CMD", "ch_index=(33 - 2468)", "PHY=LE Coded PHY",
                        "Modulation_Index=stable"})
        << "ch_index PHY Modulation_Index" << QByteArray::fromHex("01332003210301");
    QTest::newRow("TX single carrier") << QStringList(
        {"Command_Type=TX_TEST_CMD", "len_of_test_data=0xfe", "Package_Payload=single carrier"})
                                       << "ch_index len_of_test_data Package_Payload"
                                       << QByteArray::fromHex("011E200300FEF0");
    QTest::newRow("RX channel") << QStringList({"Command_Type=RX_TEST_CMD", "ch_index=(39 - 2480)"})
                                << "ch_index" << QByteArray::fromHex("011D200127");
}

void tst_BleWidget::roundTrip()
{
    QFETCH(QStringList, choices);
    QFETCH(QString, enabled);
    QFETCH(QByteArray, frame);

    QStringList shown;
    {
        zt_ble_widget page;
        QCoreApplication::processEvents();
        QVERIFY(choose(page, choices));
        // Taken while the page is alive. It covers all seven lists, so those the row does not name
        // are checked for their first entries too.
        shown = shownTexts(page);
    }
    // The page has been destroyed at the end of the block above without a call to saveChoices, and
    // by now its choices must be in the settings.
    for (const QString &entry : qAsConst(shown)) {
        const int split = entry.indexOf(QLatin1Char('='));
        QCOMPARE(readSetting("BLE/" + entry.left(split)), entry.mid(split + 1));
    }

    // A second page sees nothing of the first but the settings; the enabled lists and the frame
    // show that the restored command was also put into effect.
    zt_ble_widget page;
    QCoreApplication::processEvents();
    QCOMPARE(shownTexts(page), shown);
    QCOMPARE(enabledLists(page), enabled);
    QCOMPARE(page.buildCommand(), frame);
}

void tst_BleWidget::destroyedBeforeEventLoop()
{
    // "single carrier" and the S=2 entry depend on the command's configuration, so they would be
    // the first to be lost if a page stored the current texts of lists it had not yet configured.
    const QStringList stored = {"Command_Type=EN_TX_TEST_CMD",
                                "ch_index=(2 - 2406)",
                                "len_of_test_data=0x3",
                                "Package_Payload=single carrier",
                                "PHY=LE Coded PHY with S=2",
                                "Modulation_Index=stable",
                                "Transmit_Power=1"};
    for (const QString &entry : stored) {
        const int split = entry.indexOf(QLatin1Char('='));
        writeSetting("BLE/" + entry.left(split), entry.mid(split + 1));
    }
    // Gone before its queued configuration ran: the stored choice must survive.
    delete new zt_ble_widget;
    for (const QString &entry : stored) {
        const int split = entry.indexOf(QLatin1Char('='));
        QCOMPARE(readSetting("BLE/" + entry.left(split)), entry.mid(split + 1));
    }
}

QTEST_MAIN(tst_BleWidget)
#include "tst_ble_widget.moc"
