// Settings files a user has edited badly: the window, the worker and both pages must come up
// with sound values, and the file they write at shutdown must read back into the same state.
#include "box_closer.h"
#include "mainwindow.h"
#include "zt_ble_widget.h"
#include "zt_edr_widget.h"
#include "zt_serial_settings.h"
#include "zt_settings.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

// A QVERIFY or QCOMPARE that fails in here returns from this helper and marks the running test as
// failed; the caller still goes on with its next line.
void writeFile(const QByteArray &qbaContents)
{
    QFile file(settingsFileName());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(qbaContents), qint64(qbaContents.size()));
}

// Searches all descendants of the parent. With the name left out, the type alone decides, which is
// how the two pages are found. The warning names what was looked for before a null pointer goes
// back to the caller.
template<typename T>
T *child(const QObject *parent, const QString &qsName = QString())
{
    T *found = parent->findChild<T *>(qsName);
    if (!found)
        qWarning() << "no child" << qsName;
    return found;
}

// What the operator sees: every field of the serial group, the page shown, and every list of
// both pages.
QStringList shownState(const MainWindow &window)
{
    // The order is part of the contract with checkWrittenFile(), which reads by position: 0 is the
    // baud rate text, 1 to 5 are the serial lists in the order below, 6 is the index of the page
    // shown, and the lists of both pages follow.
    QStringList state;
    state << child<QLineEdit>(&window, QStringLiteral("baudRateEdit"))->text();
    for (const char *name :
         {"dataBitsCombo", "parityCombo", "stopBitsCombo", "flowControlCombo", "interfaceCombo"})
        state << child<QComboBox>(&window, QLatin1String(name))->currentText();
    state << QString::number(
        child<QTabWidget>(&window, QStringLiteral("testTabs"))->currentIndex());
    for (const QWidget *page : {static_cast<const QWidget *>(child<zt_ble_widget>(&window)),
                                static_cast<const QWidget *>(child<zt_edr_widget>(&window))}) {
        // The object name goes in front of the text, so a mismatch between two sessions tells
        // which list differs. Both sessions build the same window, so the lists come in the same
        // order and can be compared entry by entry.
        const QList<QComboBox *> lists = page->findChildren<QComboBox *>();
        for (const QComboBox *list : lists)
            state << list->objectName() + QLatin1Char('=') + list->currentText();
    }
    return state;
}

void checkSoundFields(MainWindow &window)
{
    const QString baud = child<QLineEdit>(&window, QStringLiteral("baudRateEdit"))->text();
    // The field may hold any text the program's own parser accepts, not just plain decimal digits,
    // so the parser is asked instead of comparing with a list of rates.
    QVERIFY2(zt_serial_settings::parseBaudText(baud).has_value(), qPrintable(baud));
    for (const char *name :
         {"dataBitsCombo", "parityCombo", "stopBitsCombo", "flowControlCombo", "interfaceCombo"})
        QVERIFY2(child<QComboBox>(&window, QLatin1String(name))->currentIndex() >= 0, name);
    // An index of -1 is Qt's sign for nothing selected, which is what an unknown value from the
    // file could leave behind. It counts as unsound here, for the page as well as for the lists.
    QVERIFY(child<QTabWidget>(&window, QStringLiteral("testTabs"))->currentIndex() >= 0);

    const zt_sondry_test *worker = window.worker();
    // The range is checked on the worker, not on the file: a count such as -1 or one beyond 64
    // bits must have been brought to between 1 and the maximum before the worker holds it.
    QVERIFY(worker->repeatCount() >= 1 && worker->repeatCount() <= zt_sondry_test::MaxRepeatCount);
    QVERIFY(worker->repeatInterval() >= 1
            && worker->repeatInterval() <= zt_sondry_test::MaxRepeatInterval);

    for (const QWidget *page : {static_cast<const QWidget *>(child<zt_ble_widget>(&window)),
                                static_cast<const QWidget *>(child<zt_edr_widget>(&window))}) {
        const QList<QComboBox *> lists = page->findChildren<QComboBox *>();
        QVERIFY(!lists.isEmpty());
        for (const QComboBox *list : lists) {
            QVERIFY2(list->currentIndex() >= 0, qPrintable(list->objectName()));
            // In an editable list the current text can differ from the item at the current index.
            // Comparing both catches text from the file that was put in the edit field without
            // matching an item.
            QCOMPARE(list->itemText(list->currentIndex()), list->currentText());
        }
    }
}

// The shutdown file: it parses, and every field the program wrote holds a value of its own.
void checkWrittenFile(const QStringList &shown)
{
    // Reads the file with a fresh QSettings after the window is gone, so what counts is what
    // reached the disk. The codec has to be set before the first value is read, or text outside
    // ASCII would be decoded wrongly.
    QSettings settings(settingsFileName(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    QCOMPARE(settings.status(), QSettings::NoError);
    QCOMPARE(settings.value(zt_serial_settings::baudRateKey()).toString(), shown.at(0));
    QCOMPARE(settings.value(zt_serial_settings::dataBitsKey()).toString(), shown.at(1));
    QCOMPARE(settings.value(zt_serial_settings::parityKey()).toString(), shown.at(2));
    QCOMPARE(settings.value(zt_serial_settings::stopBitsKey()).toString(), shown.at(3));
    QCOMPARE(settings.value(zt_serial_settings::flowControlKey()).toString(), shown.at(4));
    QCOMPARE(settings.value(QStringLiteral("SERIAL/interface")).toString(), shown.at(5));
    const QString testType = settings.value(QStringLiteral("test_type")).toString();
    QVERIFY2(testType == QLatin1String("BLE") || testType == QLatin1String("EDR"),
             qPrintable(testType));
    bool ok = false;
    // toLongLong() gives 0 for text that is no number, and it sets ok before the right side of &&
    // is looked at. So "zero", an empty value and a plain 0 all fail; a sign or an upper limit is
    // not checked here.
    QVERIFY(settings.value(QStringLiteral("repeat_count")).toString().toLongLong(&ok) != 0 && ok);
    QVERIFY(settings.value(QStringLiteral("repeat_interval")).toString().toLongLong(&ok) != 0
            && ok);
}

// What one run of the window leaves to compare: the state it showed and the texts of the boxes
// that came up. An empty shown list means the window never got as far as starting its work.
struct Session
{
    QStringList shown;
    QStringList boxes;
};

Session runWindow()
{
    Session session;
    // Declared outside the inner block so that it outlives the window: boxes that come up while
    // the window closes or is destroyed are still met, and the texts are read after that.
    BoxCloser boxes;
    {
        auto window = std::make_unique<MainWindow>();
        window->show();
        if (!QTest::qWaitFor([&window] { return window->workerRunning(); }, 10000)) {
            qWarning("the window never started its work");
            // Returns with shown still empty, which hostileFile() tests first, before it takes the
            // baud rate from the list.
            return session;
        }
        // Queued parts of the start (page configuration, boxes) run before the state is read.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        checkSoundFields(*window);
        session.shown = shownState(*window);
        // Closing comes after the state is read and before the window is destroyed at the end of
        // the block. The caller examines the settings file right after this function returns, so
        // everything must be written by then.
        window->close();
    }
    session.boxes = boxes.texts();
    return session;
}

QByteArray longValue(int length)
{
    return QByteArray(length, '7');
}

} // namespace

class tst_hostile_settings : public QObject
{
    Q_OBJECT

private slots:
    void hostileFile_data();
    void hostileFile();
};

void tst_hostile_settings::hostileFile_data()
{
    // Each row gives the raw bytes of the file, the baud rate text the window must then show, and
    // whether a box must complain about the baud rate. A row without a usable rate expects the
    // default, 57600.
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("baud");
    QTest::addColumn<bool>("baudBox");

    QTest::newRow("no file") << QByteArray() << QStringLiteral("57600") << false;
    QTest::newRow("garbage lines")
        << QByteArray("just some words\n[[[\n]\n=\n==x==\n[SERIAL\nBaudrate\n\\\\\n;;;\n"
                      "[SERIAL]\nData%20Bits==8\n[]\n=orphan value\n")
        << QStringLiteral("57600") << false;
    // The count is 10000 times 2 to the 64th and the baud rate has twenty digits, so neither fits
    // a 64-bit integer; the interval fits 64 bits but not 32.
    QTest::newRow("huge numbers") << QByteArray(
        "repeat_count=184467440737095516160000\nrepeat_interval=99999999999\n"
        "[SERIAL]\nBaudrate=99999999999999999999\n")
                                  << QStringLiteral("57600") << true;
    QTest::newRow("negative numbers")
        << QByteArray("repeat_count=-1\nrepeat_interval=-500\n[SERIAL]\nBaudrate=-9600\n"
                      "[BLE]\nch_index=-3\n[EDR]\nChannel=-1\n")
        << QStringLiteral("57600") << true;
    // The literal is split after \xe9 on purpose: a hex escape takes every hex digit that follows,
    // so "\xe900" would be read as one oversized character and not as a byte followed by two
    // zeros.
    QTest::newRow("non-UTF-8 bytes")
        << QByteArray("repeat_count=\xff\xfe\ntest_type=\xc3\x28\n[SERIAL]\nBaudrate=96\xe9"
                      "00\nPort=\x80\x81/dev/tty\nParity=\xed\xa0\x80\n[BLE]\nCommand_Type=\xf0\x28"
                      "\x8c\x28\n[\xff\xff]\n\xfe=\xfd\n")
        << QStringLiteral("57600") << true;
    QTest::newRow("very long values")
        << QByteArray("repeat_interval=" + longValue(200000) + "\n[SERIAL]\nBaudrate="
                      + longValue(5000) + "\nPort=/dev/" + QByteArray(300000, 'p') + "\n[BLE]\n"
                      + "PHY=" + QByteArray(100000, 'L') + "\n")
        << QStringLiteral("57600") << true;
    // The last of the repeated keys counts, also across a section opened twice. 0x1C200 is 65536 +
    // 49152 + 512 = 115200, a valid rate, so there is no box, and the field keeps the text as it
    // was written.
    QTest::newRow("keys repeated") << QByteArray(
        "repeat_count=2\nrepeat_count=zero\n[SERIAL]\nBaudrate=9600\n"
        "Baudrate=115200\n[SERIAL]\nBaudrate=0x1C200\n[BLE]\nCommand_Type=TX_TEST_CMD\n"
        "Command_Type=TEST_END_CMD\n")
                                   << QStringLiteral("0x1C200") << false;
    QTest::newRow("interface unknown, long and repeated")
        << QByteArray("[SERIAL]\ninterface=2-wire\ninterface=" + QByteArray(100000, 'w')
                      + "\ninterface=\xff\xfe\n")
        << QStringLiteral("57600") << false;
    // The NUL is appended as a QByteArray of its own because a QByteArray built from a C string
    // ends at the first NUL, which would drop the rest of the file.
    QTest::newRow("NUL bytes and quotes")
        << QByteArray("repeat_count=\"5\"\n[SERIAL]\nBaudrate=11") + QByteArray(1, '\0')
               + QByteArray("5200\nStop%20Bits=\"1\"\n")
        << QStringLiteral("57600") << true;
}

void tst_hostile_settings::hostileFile()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, baud);
    QFETCH(bool, baudBox);

    // Every session leaves a settings file behind at shutdown, so without this the "no file" row,
    // and any row after a failed one, could start from an older file. Empty contents mean no file
    // at all, not an empty one.
    QFile::remove(settingsFileName());
    if (!contents.isEmpty())
        writeFile(contents);

    const Session first = runWindow();
    QVERIFY(!first.shown.isEmpty());
    QCOMPARE(first.shown.first(), baud);
    QCOMPARE(first.boxes.filter(QStringLiteral("ERROR: Invalid Baudrate")).size(), baudBox ? 1 : 0);
    checkWrittenFile(first.shown);

    // What was written must come back as it was shown, without a complaint.
    const Session second = runWindow();
    QCOMPARE(second.shown, first.shown);
    // Stricter than the check after the first run: no box of any kind may come up, as the file now
    // holds what the program itself wrote.
    QCOMPARE(second.boxes, QStringList());
    checkWrittenFile(second.shown);
}

QTEST_MAIN(tst_hostile_settings)
#include "tst_hostile_settings.moc"
