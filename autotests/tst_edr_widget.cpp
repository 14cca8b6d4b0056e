/*
 * Checks the page whose six lists make up a BR/EDR test command. The choices are stored under
 * "EDR/" keys, read back by a new page or by reloadChoices, and turned into a frame by
 * buildCommand, which also reports the frame and its fields through testMessage. Tests either
 * store choices first and compare the frame, or set the lists and look at what was stored. A fresh
 * WorkDir is made before each run, and it has to exist before a page is built, because the page
 * reads its choices on construction.
 */
#include "workdir.h"
#include "zt_edr_widget.h"
#include "zt_settings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// Each name is both the object name of a list and the end of its settings key. The order is that
// of the rows on the page, and the labels and lists in rows() as well as the choices in
// roundTrip() follow it by index.
const QStringList kLists
    = {QStringLiteral("MODE"),        QStringLiteral("Channel"), QStringLiteral("Transmit_Power"),
       QStringLiteral("Packet_Type"), QStringLiteral("Hopping"), QStringLiteral("Data_Types")};

QComboBox *list(const zt_edr_widget &page, const QString &qsName)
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

// Gives "name=text" items, the form that store() takes, so that the state of a page can be
// compared directly with a list of choices.
QStringList shownTexts(const zt_edr_widget &page)
{
    QStringList texts;
    for (const QString &name : kLists)
        texts << name + QLatin1Char('=') + list(page, name)->currentText();
    return texts;
}

void store(const QStringList &choices)
{
    for (const QString &choice : choices) {
        // Splits at the first equals sign: "Channel=39" has it at 7, so "39" is stored under
        // EDR/Channel.
        const int split = choice.indexOf(QLatin1Char('='));
        writeSetting("EDR/" + choice.left(split), choice.mid(split + 1));
    }
}

QStringList numbers(int last)
{
    QStringList texts;
    // The last number is included, so numbers(78) gives 79 entries, 0 to 78.
    for (int n = 0; n <= last; ++n)
        texts << QString::number(n);
    return texts;
}

} // namespace

class tst_EdrWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rows();
    void startsWithoutSettings();
    void restore_data();
    void restore();
    void roundTrip();
    void echo();

private:
    std::unique_ptr<WorkDir> m_dir;
};

void tst_EdrWidget::init()
{
    m_dir = std::make_unique<WorkDir>();
    QVERIFY(m_dir->isValid());
}

void tst_EdrWidget::cleanup()
{
    m_dir.reset();
}

void tst_EdrWidget::rows()
{
    zt_edr_widget page;
    auto *layout = qobject_cast<QVBoxLayout *>(page.layout());
    QVERIFY(layout);
    QCOMPARE(layout->count(), 6);

    // Leading blanks bring every label to 14 characters, the length of Transmit_Power. They are
    // part of the text compared.
    const QStringList labels = {QStringLiteral("          MODE"), QStringLiteral("       Channel"),
                                QStringLiteral("Transmit_Power"), QStringLiteral("   Packet_Type"),
                                QStringLiteral("       Hopping"), QStringLiteral("    Data_Types")};
    const QList<QStringList> lists
        = {{"TX", "RX"},
           numbers(78),
           numbers(10),
           {"1-DH1", "1-DH3", "1-DH5", "2-DH1", "2-DH3", "2-DH5", "3-DH1", "3-DH3", "3-DH5"},
           {"OFF", "ON"},
           {"Pn9", "Single carrier"}};
    for (int i = 0; i < layout->count(); ++i) {
        auto *row = qobject_cast<QHBoxLayout *>(layout->itemAt(i)->layout());
        QVERIFY(row);
        auto *label = qobject_cast<QLabel *>(row->itemAt(0)->widget());
        auto *combo = qobject_cast<QComboBox *>(row->itemAt(1)->widget());
        QVERIFY(label && combo);
        QCOMPARE(label->text(), labels.at(i));
        QCOMPARE(combo->objectName(), kLists.at(i));
        QVERIFY(!combo->isEditable());
        QCOMPARE(entries(combo), lists.at(i));
    }
}

void tst_EdrWidget::startsWithoutSettings()
{
    zt_edr_widget page;
    // Gives anything the page queued while being built a chance to run before the defaults are
    // checked.
    QCoreApplication::processEvents();
    for (const QString &name : kLists)
        QCOMPARE(list(page, name)->currentIndex(), 0);
    QCOMPARE(page.buildCommand(), QByteArray::fromHex("0101FC06000000000000"));
    // The expected reply repeats the bytes 01 FC that follow the first byte of the command.
    QCOMPARE(page.buildExpectedHeader(), QByteArray::fromHex("040E040101FC"));
}

void tst_EdrWidget::restore_data()
{
    // After 01 01 FC and the length 06, the frame holds the index chosen in each list, one byte
    // each, in the order MODE, Channel, Packet_Type, Data_Types, Transmit_Power, Hopping. This is
    // not the order on the page, where the power comes third.
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QByteArray>("frame");

    QTest::newRow("channel 39") << QStringList({"Channel=39"})
                                << QByteArray::fromHex("0101FC06002700000000");
    // Channel 39 is 0x27, 2-DH5 is entry 5, and power 10 is 0x0A in the fifth of the six bytes.
    // The lists that are not stored stay at 0.
    QTest::newRow("channel 39, power 10, 2-DH5")
        << QStringList({"Channel=39", "Transmit_Power=10", "Packet_Type=2-DH5"})
        << QByteArray::fromHex("0101FC06002705000A00");
    QTest::newRow("last entries") << QStringList({"MODE=RX", "Channel=78", "Transmit_Power=10",
                                                  "Packet_Type=3-DH5", "Hopping=ON",
                                                  "Data_Types=Single carrier"})
                                  << QByteArray::fromHex("0101FC06014E08010A01");
    // Texts must match an entry exactly, including case, and 79 is one past the last channel. Each
    // list without a match falls back to its first entry, so all six bytes are 0.
    QTest::newRow("texts that are no entry")
        << QStringList({"MODE=rx", "Channel=79", "Transmit_Power=-1", "Packet_Type=4-DH1",
                        "Hopping=1", "Data_Types=single carrier"})
        << QByteArray::fromHex("0101FC06000000000000");
}

void tst_EdrWidget::restore()
{
    QFETCH(QStringList, stored);
    QFETCH(QByteArray, frame);

    store(stored);
    zt_edr_widget page;
    QCOMPARE(page.buildCommand(), frame);

    // Moved to other entries, the page reads the file again as a new page does.
    for (QComboBox *list : page.findChildren<QComboBox *>())
        list->setCurrentIndex((list->currentIndex() + 1) % list->count());
    // Makes sure that the moves changed the frame; otherwise the comparison after reloadChoices
    // would pass even if it did nothing.
    QVERIFY(page.buildCommand() != frame);
    page.reloadChoices();
    QCOMPARE(page.buildCommand(), frame);
}

void tst_EdrWidget::roundTrip()
{
    const QStringList chosen = {"MODE=RX",           "Channel=57", "Transmit_Power=3",
                                "Packet_Type=1-DH5", "Hopping=ON", "Data_Types=Single carrier"};
    {
        // The inner block destroys this page before the settings are read and a second page is
        // built, so the choices can only have travelled through the stored settings.
        zt_edr_widget page;
        for (const QString &choice : chosen) {
            const int split = choice.indexOf(QLatin1Char('='));
            QComboBox *combo = list(page, choice.left(split));
            // A text that is no entry gives index -1 and an empty list field, which the comparison
            // below would catch.
            combo->setCurrentIndex(combo->findText(choice.mid(split + 1)));
        }
        QCOMPARE(shownTexts(page), chosen);
        QCoreApplication::processEvents();
    }
    for (const QString &choice : chosen) {
        const int split = choice.indexOf(QLatin1Char('='));
        QCOMPARE(readSetting("EDR/" + choice.left(split)), choice.mid(split + 1));
    }

    zt_edr_widget page;
    QCoreApplication::processEvents();
    QCOMPARE(shownTexts(page), chosen);
    // Channel 57 is 0x39, 1-DH5 is entry 2 and power 3 stays 03; the three 01 bytes are RX, Single
    // carrier and ON.
    QCOMPARE(page.buildCommand(), QByteArray::fromHex("0101FC06013902010301"));
}

void tst_EdrWidget::echo()
{
    store({"MODE=RX", "Channel=39", "Transmit_Power=10", "Packet_Type=2-DH5"});
    zt_edr_widget page;
    // The signal can also be emitted with the text alone, so the overload with the colour has to
    // be picked by its signature.
    QSignalSpy spy(&page, QOverload<QString, QColor>::of(&zt_edr_widget::testMessage));
    // Called for its messages only; the frame itself is compared in the other tests.
    page.buildCommand();

    QStringList texts;
    for (const QList<QVariant> &message : qAsConst(spy))
        texts << message.at(0).toString();
    // The bytes come first, then a title, then the fields in the order of the frame. Data_Types
    // and Hopping were not stored and show their first entries.
    QCOMPARE(texts, QStringList({"01 01 FC 06 01 27 05 00 0A 00", "\t TEST BR/EDR", "\t MODE: RX",
                                 "\t Channel: 39", "\t Packet_Type: 2-DH5", "\t Data_Types: Pn9",
                                 "\t Transmit_Power: 10", "\t Hopping: OFF"}));
    QCOMPARE(spy.at(0).at(1).value<QColor>(), QColor(Qt::blue));
    for (int i = 1; i < spy.size(); ++i)
        QCOMPARE(spy.at(i).at(1).value<QColor>(), QColor("black"));

    spy.clear();
    // An emission without a colour must reach the two-argument listener exactly once, with black
    // filled in.
    emit page.testMessage(QStringLiteral("plain line"));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(1).value<QColor>(), QColor("black"));
}

QTEST_MAIN(tst_EdrWidget)
#include "tst_edr_widget.moc"
