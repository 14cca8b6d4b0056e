/*
 * Checks the text conversions behind the serial settings: baud rates, the four line-format
 * choices, port entries and log file names. Most slots are table driven: a _data slot lays out
 * rows of input, expected validity and expected value, and its partner fetches one row at a time.
 * Converters under test return an optional, so a refused text is told apart from a result of zero.
 * No port is opened, and QSerialPort serves only for its enum values.
 */
#include "zt_serial_settings.h"

#include <QRegularExpression>
#include <QSerialPort>
#include <QTest>

#include <functional>

using Mapping = std::function<std::optional<qint32>(const QString &)>;
// Qt Test carries column values in QVariant, so the function type must be known to the meta-type
// system before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(Mapping)

class tst_SerialSettings : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with its table by name: baudText_data fills the rows, then baudText
    // runs once for each. Renaming one without the other breaks the pairing.
    void baudText_data();
    void baudText();
    void mappings_data();
    void mappings();
    void portItem_data();
    void portItem();
    void logFileName();
};

void tst_SerialSettings::baudText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint32>("value");

    QTest::newRow("decimal") << "57600" << true << 57600u;
    // The prefix picks the base: 0x1C200 is 65536 + 49152 + 512 = 115200. Upper and lower case are
    // accepted in both prefix and digits.
    QTest::newRow("hexadecimal 115200") << "0x1C200" << true << 115200u;
    QTest::newRow("hexadecimal upper prefix") << "0X1c200" << true << 115200u;
    // A leading zero means octal, so 0300 is 3 * 64 = 192 and not 300. For the same reason "08"
    // further down is refused, as 8 is no octal digit.
    QTest::newRow("octal") << "0300" << true << 192u;
    // Zero parses as a valid number, which is why validity has its own column and is not read from
    // the value.
    QTest::newRow("zero") << "0" << true << 0u;
    QTest::newRow("largest 32-bit") << "4294967295" << true << 4294967295u;
    QTest::newRow("above 32 bits") << "4294967296" << false << 0u;
    QTest::newRow("letters") << "abc" << false << 0u;
    QTest::newRow("digits then letters") << "9600abc" << false << 0u;
    QTest::newRow("eight in octal") << "08" << false << 0u;
    QTest::newRow("bare hex prefix") << "0x" << false << 0u;
    QTest::newRow("negative") << "-1" << false << 0u;
    QTest::newRow("plus sign") << "+9600" << false << 0u;
    QTest::newRow("blanks around") << " 9600 " << false << 0u;
    QTest::newRow("empty") << "" << false << 0u;
}

void tst_SerialSettings::baudText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(quint32, value);
    const std::optional<quint32> parsed = zt_serial_settings::parseBaudText(text);
    // A mismatch returns from the slot here, so the dereference below is reached only when the
    // optional holds a value.
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(*parsed, value);
}

void tst_SerialSettings::mappings_data()
{
    QTest::addColumn<Mapping>("mapping");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint32>("value");

    // All four converters are wrapped in one signature, so a single table and a single test slot
    // can serve them.
    const Mapping data = zt_serial_settings::dataBitsFromText;
    const Mapping parity = zt_serial_settings::parityFromText;
    const Mapping stop = zt_serial_settings::stopBitsFromText;
    const Mapping flow = zt_serial_settings::flowControlFromText;

    QTest::newRow("data bits 8") << data << "8" << true << qint32(QSerialPort::Data8);
    QTest::newRow("data bits 7") << data << "7" << true << qint32(QSerialPort::Data7);
    QTest::newRow("data bits 6") << data << "6" << true << qint32(QSerialPort::Data6);
    QTest::newRow("data bits 5") << data << "5" << true << qint32(QSerialPort::Data5);
    QTest::newRow("data bits 9") << data << "9" << false << 0;
    QTest::newRow("parity None") << parity << "None" << true << 0;
    // The numbers are Qt's enum values, not positions in a list: parity has no 1, and in the stop
    // bits below "1.5" maps to 3 while "2" maps to 2.
    QTest::newRow("parity Even") << parity << "Even" << true << 2;
    QTest::newRow("parity Odd") << parity << "Odd" << true << 3;
    QTest::newRow("parity Space") << parity << "Space" << true << 4;
    QTest::newRow("parity Mark") << parity << "Mark" << true << 5;
    // Matching is exact: a different case, a decimal comma or a trailing blank gives no value
    // instead of a nearby one.
    QTest::newRow("parity lower case") << parity << "even" << false << 0;
    QTest::newRow("stop bits 1") << stop << "1" << true << 1;
    QTest::newRow("stop bits 1.5") << stop << "1.5" << true << 3;
    QTest::newRow("stop bits 2") << stop << "2" << true << 2;
    QTest::newRow("stop bits 1,5") << stop << "1,5" << false << 0;
    QTest::newRow("flow NoFlow") << flow << "NoFlow" << true << 0;
    QTest::newRow("flow Hardware") << flow << "Hardware" << true << 1;
    QTest::newRow("flow Software") << flow << "Software" << true << 2;
    QTest::newRow("flow with blank") << flow << "NoFlow " << false << 0;
    QTest::newRow("flow empty") << flow << "" << false << 0;
}

void tst_SerialSettings::mappings()
{
    QFETCH(Mapping, mapping);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint32, value);
    const std::optional<qint32> mapped = mapping(text);
    QCOMPARE(mapped.has_value(), valid);
    if (valid)
        QCOMPARE(*mapped, value);
}

void tst_SerialSettings::portItem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("item");

    QTest::newRow("with description") << "ttyUSB0"
                                      << "CP2102 USB to UART"
                                      << "ttyUSB0(CP2102 USB to UART)";
    // The brackets stay even when there is nothing to put in them, and the entry must still not
    // count as a typed path.
    QTest::newRow("empty description") << "ttyS0"
                                       << ""
                                       << "ttyS0()";
    // The name ends at the first opening bracket. Cutting at the last one would give "COM3(Adapter
    // " instead of "COM3".
    QTest::newRow("bracket in description") << "COM3"
                                            << "Adapter (A)"
                                            << "COM3(Adapter (A))";
}

void tst_SerialSettings::portItem()
{
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QString, item);
    QCOMPARE(zt_serial_settings::portItemText(name, description), item);
    QCOMPARE(zt_serial_settings::portNameFromItem(item), name);
    QVERIFY(!zt_serial_settings::isTypedPath(item));

    // A path without brackets comes back whole. These two checks don't use the row, so they repeat
    // with each one.
    QCOMPARE(zt_serial_settings::portNameFromItem("/dev/pts/7"), QString("/dev/pts/7"));
    QVERIFY(zt_serial_settings::isTypedPath("/dev/pts/7"));
}

void tst_SerialSettings::logFileName()
{
    const QDateTime when(QDate(2022, 2, 23), QTime(16, 4, 35));
    // The time is joined with hyphens, as a colon is not allowed in Windows file names: 16:04:35
    // becomes 16-04-35.
    QCOMPARE(zt_serial_settings::logFileNameFor("sondry-assist", when),
             QString("sondry-assist_2022-02-23T16-04-35.log"));
    // The clock differs on each run, so only the shape of the name can be checked, anchored at
    // both ends so that nothing extra slips in.
    const QString now = zt_serial_settings::logFileNameFor("app", QDateTime::currentDateTime());
    QVERIFY2(!now.contains(':'), qPrintable(now));
    QVERIFY2(QRegularExpression("^app_\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d\\.log$")
                 .match(now)
                 .hasMatch(),
             qPrintable(now));
}

QTEST_GUILESS_MAIN(tst_SerialSettings)
#include "tst_serialsettings.moc"
