/*
 * Pins the free functions of zt_trup_codec to fixed inputs and results: random numbers, signatures
 * and tokens, JSON reading, time arithmetic, version checks and digest comparison. Neither a
 * server nor a file takes part, and stamps and clock marks are passed in as arguments, so the
 * results do not depend on when the tests run. A method ending in _data fills a table, and QtTest
 * runs the method of the same name once for each row. Where text is built for the server, literals
 * hold the exact form, so a change in order, case or padding shows up here.
 */
#include "zt_trup_codec.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QtTest>

using namespace zt_trup_codec;

class tst_trup_codec : public QObject
{
    Q_OBJECT

private slots:
    void windowsRand_data();
    void windowsRand();
    void requestTimeStampIsLocalWallClock();
    void signatureIsStableLowercaseHex();
    void fileListToken_data();
    void fileListToken();
    void fileListBodyEncodesName();
    void envelopeCutAtZeroByte();
    void integral_data();
    void integral();
    void itemFields();
    void ordering_data();
    void ordering();
    void offset_data();
    void offset();
    void serverTime_data();
    void serverTime();
    void version_data();
    void version();
    void percent_data();
    void percent();
    void digestComparison();
};

void tst_trup_codec::windowsRand_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<QList<int>>("numbers");
    // These rows follow state = state * 214013 + 2531011 modulo 2^32, with (state >> 16) & 0x7fff
    // as the result. Seed 1 gives state 2745024, and 2745024 >> 16 is 41.
    QTest::newRow("seed 1") << 1u << QList<int>{41, 18467, 6334, 26500, 19169};
    QTest::newRow("seed 0") << 0u << QList<int>{38, 7719, 21238};
    // With the top bit set, the product far exceeds 32 bits, so this row depends on the state
    // wrapping as an unsigned number.
    QTest::newRow("high seed") << 0xdeadbeefu << QList<int>{18337, 16920};
}

void tst_trup_codec::windowsRand()
{
    QFETCH(quint32, seed);
    QFETCH(QList<int>, numbers);
    // One generator serves the whole row, so the state carried from draw to draw is tested too.
    MsvcRand rand(seed);
    QList<int> drawn;
    for (int i = 0; i < numbers.size(); ++i)
        drawn << rand.next();
    QCOMPARE(drawn, numbers);
}

void tst_trup_codec::requestTimeStampIsLocalWallClock()
{
    // The first argument is in milliseconds and the zone offset in seconds: 1000 + 28800 * 1000 =
    // 28801000. Zones west of UTC make the stamp smaller.
    QCOMPARE(requestTimeStamp(1000, 8 * 3600), qint64(1000 + 8 * 3600 * 1000));
    QCOMPARE(requestTimeStamp(1000, -3600), qint64(1000 - 3600 * 1000));
}

void tst_trup_codec::signatureIsStableLowercaseHex()
{
    const QString key = QStringLiteral("AB12-CDEF3456-GH78IJ90-KL12");
    const QString secret = QStringLiteral("s3hw0vL5lr9mGsAa");
    const QString first = signature(key, secret, 1700000000);
    // A fixed digest holds the order of the hashed parts and the lowercase output. remoteCallParts
    // in the client test builds the same hash from key, secret and decimal seconds.
    QCOMPARE(first,
             QStringLiteral("8c4ef40211dde2a82e9327837bd8017de4ed888e9bdb624e798d5ac7c7d69908"));
    QCOMPARE(signature(key, secret, 1700000000), first);
    // The stamp is hashed as well, so one second more changes the signature.
    QVERIFY(signature(key, secret, 1700000001) != first);
}

void tst_trup_codec::fileListToken_data()
{
    QTest::addColumn<QString>("customer");
    QTest::addColumn<qint64>("stamp");
    QTest::addColumn<QString>("token");
    QTest::newRow("known stamp")
        << QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0") << qint64(0x18c7a1b2c3d)
        << QStringLiteral("8e091b0d0c984b26b5073e2f02b70eb6dac50eea3dc6fc520ed330b135482325"
                          "4e4c18c7a1b2c3d");
}

void tst_trup_codec::fileListToken()
{
    QFETCH(QString, customer);
    QFETCH(qint64, stamp);
    QFETCH(QString, token);
    // The namespace is spelled out because the test method of the same name hides the function.
    QCOMPARE(zt_trup_codec::fileListToken(customer, stamp), token);
    // The customer text goes into the digest only and must not be readable in the token.
    QVERIFY(!zt_trup_codec::fileListToken(customer, stamp).contains(customer));
}

void tst_trup_codec::fileListBodyEncodesName()
{
    const QByteArray body = fileListBody(QStringLiteral("C"), 0x10, QStringLiteral("tool_linux"));
    QVERIFY(body.startsWith("a="));
    QVERIFY(body.endsWith("&n=tool_linux"));
    // "&" and "=" in the name must be escaped, or the name would be read as a further form field.
    QVERIFY(
        fileListBody(QStringLiteral("C"), 0x10, QStringLiteral("a&b=c")).endsWith("&n=a%26b%3Dc"));
}

void tst_trup_codec::envelopeCutAtZeroByte()
{
    // The length is given because a conversion from the literal alone would stop at the zero byte:
    // 14 bytes of JSON, the zero and 8 bytes of rest make 23. If the rest were parsed too, the
    // document would be invalid.
    const QByteArray body("{\"data\":[1,2]}\0garbage{", 23);
    const QJsonDocument document = parseEnvelope(body);
    QCOMPARE(document.object().value("data").toArray().size(), 2);
    QVERIFY(parseEnvelope("not json").isNull());
}

void tst_trup_codec::integral_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<qint32>("expected");
    QTest::newRow("integer") << QJsonValue(1234) << 1234;
    // A fraction gives 0; it is not cut to 12.
    QTest::newRow("fraction") << QJsonValue(12.5) << 0;
    QTest::newRow("text") << QJsonValue(QStringLiteral("1234")) << 0;
    // Undefined is what QJsonObject returns for a key that is not there.
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 0;
    // Above the qint32 maximum of 2147483647 the result is 0, not a wrapped number.
    QTest::newRow("too large") << QJsonValue(1e12) << 0;
}

void tst_trup_codec::integral()
{
    QFETCH(QJsonValue, value);
    QFETCH(qint32, expected);
    QCOMPARE(integralValue(value), expected);
}

void tst_trup_codec::itemFields()
{
    const QJsonObject object{{"size", 42},
                             {"checksum", "00112233445566778899aabbccddeeff"},
                             {"version", "1.2.3"},
                             {"readme", "notes"},
                             {"uptime", "2026-03-04T05:06:07Z"},
                             {"link", "/files/tool"}};
    const ZT_FILE_LIST_ITEM item = parseFileItem(object);
    const QDateTime uptime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    QCOMPARE(item.size, 42);
    QCOMPARE(item.checksum, QStringLiteral("00112233445566778899aabbccddeeff"));
    QCOMPARE(item.version, QStringLiteral("1.2.3"));
    QCOMPARE(item.readme, QStringLiteral("notes"));
    QCOMPARE(item.link, QStringLiteral("/files/tool"));
    QCOMPARE(item.uptimeMs, uptime.toMSecsSinceEpoch());
    // The text is in local time and the default locale's long format. Building the expectation the
    // same way keeps the test independent of the machine's zone and language.
    QCOMPARE(item.uptime, QLocale().toString(uptime.toLocalTime(), QLocale::LongFormat));
    // A list entry carries no file content; data is filled by a download.
    QVERIFY(item.data.isEmpty());

    // A size sent as text becomes 0, which the "size sent as text" row of the client's download
    // test relies on.
    const ZT_FILE_LIST_ITEM textSize = parseFileItem(QJsonObject{{"size", "42"}});
    QCOMPARE(textSize.size, 0);
}

void tst_trup_codec::ordering_data()
{
    // ordering() names the items v1, v2, v3 by input position, so the expected list tells which
    // input went where.
    QTest::addColumn<QStringList>("uptimes");
    QTest::addColumn<QStringList>("versions");
    QTest::newRow("ascending") << QStringList{"2026-01-01T00:00:00Z", "2026-02-01T00:00:00Z",
                                              "2026-03-01T00:00:00Z"}
                               << QStringList{"v3", "v2", "v1"};
    QTest::newRow("descending") << QStringList{"2026-03-01T00:00:00Z", "2026-02-01T00:00:00Z",
                                               "2026-01-01T00:00:00Z"}
                                << QStringList{"v1", "v2", "v3"};
    // A list that is neither rising nor falling needs real sorting: March, January, February must
    // become v1, v3, v2.
    QTest::newRow("newest first then rising")
        << QStringList{"2026-03-01T00:00:00Z", "2026-01-01T00:00:00Z", "2026-02-01T00:00:00Z"}
        << QStringList{"v1", "v3", "v2"};
    // The sort must be stable, so equal times keep the server's order.
    QTest::newRow("equal times keep order")
        << QStringList{"2026-01-01T00:00:00Z", "2026-01-01T00:00:00Z"} << QStringList{"v1", "v2"};
    // Text that is not a date puts the item behind dated ones instead of dropping it.
    QTest::newRow("unknown time last")
        << QStringList{"yesterday", "2026-01-01T00:00:00Z"} << QStringList{"v2", "v1"};
}

void tst_trup_codec::ordering()
{
    QFETCH(QStringList, uptimes);
    QFETCH(QStringList, versions);
    QJsonArray array;
    for (int i = 0; i < uptimes.size(); ++i)
        array.append(
            QJsonObject{{"uptime", uptimes[i]}, {"version", QStringLiteral("v%1").arg(i + 1)}});
    QStringList ordered;
    for (const ZT_FILE_LIST_ITEM &item : orderFileItems(array))
        ordered << item.version;
    QCOMPARE(ordered, versions);
}

void tst_trup_codec::offset_data()
{
    QTest::addColumn<qint64>("server");
    QTest::addColumn<qint64>("request");
    QTest::addColumn<qint64>("reply");
    QTest::addColumn<qint64>("offset");
    // The offset is the server time minus the midpoint of request and reply: 2000 - 1000 - (2000 -
    // 1000) / 2 = 500.
    QTest::newRow("server at reply mark")
        << qint64(2000) << qint64(1000) << qint64(2000) << qint64(500);
    // The round trip of 1 ms is halved as an integer and gives 0, so the result is exactly -1000.
    QTest::newRow("server behind") << qint64(0) << qint64(1000) << qint64(1001) << qint64(-1000);
    QTest::newRow("same clocks") << qint64(1500) << qint64(1000) << qint64(2000) << qint64(0);
}

void tst_trup_codec::offset()
{
    QFETCH(qint64, server);
    QFETCH(qint64, request);
    QFETCH(qint64, reply);
    QFETCH(qint64, offset);
    QCOMPARE(clockOffset(server, request, reply), offset);
}

void tst_trup_codec::serverTime_data()
{
    QTest::addColumn<QJsonValue>("data");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<qint64>("ms");
    QTest::newRow("1.5 seconds") << QJsonValue(1.5) << true << qint64(1500);
    // The result in milliseconds no longer fits in 32 bits.
    QTest::newRow("whole seconds") << QJsonValue(1700000000) << true << qint64(1700000000000);
    // Text still counts as usable and gives 0, unlike a number beyond the range, which makes the
    // function return false.
    QTest::newRow("text") << QJsonValue(QStringLiteral("12")) << true << qint64(0);
    QTest::newRow("beyond 64 bits") << QJsonValue(1e300) << false << qint64(0);
}

void tst_trup_codec::serverTime()
{
    QFETCH(QJsonValue, data);
    QFETCH(bool, usable);
    QFETCH(qint64, ms);
    qint64 result = 0;
    QCOMPARE(serverTimeMs(data, &result), usable);
    QCOMPARE(result, ms);
}

void tst_trup_codec::version_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("safe");
    QTest::newRow("dotted") << "1.0.5" << true;
    QTest::newRow("letters dash underscore") << "v2_beta-3" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("slash") << "../evil" << false;
    QTest::newRow("backslash") << "a\\b" << false;
    // Single dots are allowed but a pair is not, so the text cannot hold a step to the parent
    // folder.
    QTest::newRow("double dot") << "1..2" << false;
    QTest::newRow("space") << "1 2" << false;
    // Letters means ASCII letters; a test for Unicode letters would let this one through.
    QTest::newRow("non-ascii letter") << "1.\u00e9" << false;
    // A pattern ending in "$" would also match before a final newline, so this row guards against
    // that form of check.
    QTest::newRow("newline") << "1\n" << false;
}

void tst_trup_codec::version()
{
    QFETCH(QString, version);
    QFETCH(bool, safe);
    QCOMPARE(isSafeVersion(version), safe);
}

void tst_trup_codec::percent_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<uint>("percent");
    // A positive total wins over the size: 50 * 100 / 200 = 25.
    QTest::newRow("known total") << qint64(50) << qint64(200) << qint64(999) << 25u;
    QTest::newRow("zero total uses size") << qint64(50) << qint64(0) << qint64(100) << 50u;
    // A total of -1 falls back to the size, and 300 / 7 is cut to 42, not rounded to 43.
    QTest::newRow("unknown total uses size") << qint64(3) << qint64(-1) << qint64(7) << 42u;
    // With nothing to divide by, the answer is 0 instead of a division by zero.
    QTest::newRow("both zero") << qint64(50) << qint64(0) << qint64(0) << 0u;
    // 4000000000 * 100 needs 64-bit arithmetic.
    QTest::newRow("large file") << qint64(4000000000) << qint64(8000000000) << qint64(0) << 50u;
}

void tst_trup_codec::percent()
{
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(qint64, size);
    QFETCH(uint, percent);
    QCOMPARE(downloadPercent(received, total, size), percent);
}

void tst_trup_codec::digestComparison()
{
    const QString digest = md5Hex("abc");
    QCOMPARE(digest, QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    // Upper and lower case hex digits count as equal.
    QVERIFY(sameHexDigest(digest, digest.toUpper()));
    // Two empty strings do not match, so a missing checksum cannot pass as agreement.
    QVERIFY(!sameHexDigest(QString(), QString()));
}

QTEST_GUILESS_MAIN(tst_trup_codec)
#include "tst_trup_codec.moc"
