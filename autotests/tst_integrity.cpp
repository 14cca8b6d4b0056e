/*
 * Packs a file of random bytes together with a small documents folder and checks how zt_integrity
 * judges the result and damaged copies of it. initTestCase() must succeed first: it fills m_image
 * and m_packed, from which the rows of checkExecutable_data() are cut, and leaves the packed
 * program in m_dir for parsedPackageComesBack(). The damaged copies are built in memory and
 * written out one at a time. The real program, if built, and the MD5 helper are tested apart from
 * that.
 */
#include "workdir.h"
#include "zt_integrity.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using zt_integrity::Result;

// Lets the enum be used as a test data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(zt_integrity::Result)

namespace {

// Takes the bytes by value, so m_packed stays as it was for the other rows. Exactly one bit
// changes, the smallest damage there is.
QByteArray flipped(QByteArray bytes, int index)
{
    bytes[index] = char(bytes.at(index) ^ 0x01);
    return bytes;
}

} // namespace

class tst_Integrity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void checkExecutable_data();
    void checkExecutable();
    void parsedPackageComesBack();
    void builtProgramIsIntact();
    void md5Hex_data();
    void md5Hex();

private:
    QTemporaryDir m_dir;
    QByteArray m_image;
    QByteArray m_packed;
};

void tst_Integrity::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // May start uninitialized because the loop below writes every byte, with values from 0 to 255.
    m_image = QByteArray(30000, Qt::Uninitialized);
    for (char &byte : m_image)
        byte = char(QRandomGenerator::global()->bounded(256));
    QVERIFY(putFile(m_dir.filePath(QStringLiteral("docs/help/guide.txt")), "Guide text\n"));
    QVERIFY(putFile(m_dir.filePath(QStringLiteral("docs/help/faq.txt")), "Questions\n"));
    const QString program = m_dir.filePath(QStringLiteral("program"));
    QVERIFY(putFile(program, m_image));

    QProcess pack;
    // The pack tool works on the file in place: the same path that held the bare image is read
    // back as the packed program.
    pack.start(QStringLiteral(SONDRY_PACK_BIN), {program, m_dir.filePath(QStringLiteral("docs"))});
    QVERIFY(pack.waitForFinished(-1));
    QCOMPARE(pack.exitCode(), 0);
    m_packed = contentOf(program);
    // Larger than image and header together, so some package data must lie between them.
    QVERIFY(m_packed.size() > m_image.size() + 32);
}

void tst_Integrity::checkExecutable_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Result>("result");
    const int size = m_packed.size();
    QTest::newRow("intact") << m_packed << Result::Intact;
    QTest::newRow("no package") << m_image << Result::NoPackage;
    QTest::newRow("first byte of the image") << flipped(m_packed, 0) << Result::Tampered;
    QTest::newRow("last byte of the image")
        << flipped(m_packed, m_image.size() - 1) << Result::Tampered;
    // 40 from the end is 8 bytes ahead of the 32-byte header, thus in the package data.
    QTest::newRow("byte of the package data") << flipped(m_packed, size - 40) << Result::Tampered;
    QTest::newRow("byte of the image check") << flipped(m_packed, size - 1) << Result::Tampered;
    // A spoilt marker must not pass for a file without a package: that answer is kept for the bare
    // image.
    QTest::newRow("byte of the marker") << flipped(m_packed, size - 14) << Result::Tampered;
    // The bytes behind the insertion keep their values and just move on by one, so it is the
    // longer image that has to be noticed.
    QTest::newRow("image grown by a byte")
        << m_packed.left(100) + "x" + m_packed.mid(100) << Result::Tampered;
}

void tst_Integrity::checkExecutable()
{
    QFETCH(QByteArray, file);
    QFETCH(Result, result);
    const QString path = m_dir.filePath(QStringLiteral("candidate"));
    QVERIFY(putFile(path, file));
    QCOMPARE(zt_integrity::checkExecutable(path), result);
}

void tst_Integrity::parsedPackageComesBack()
{
    zt_package::Package package;
    QCOMPARE(zt_integrity::checkExecutable(m_dir.filePath(QStringLiteral("program")), &package),
             Result::Intact);
    QCOMPARE(package.status, zt_package::Status::Valid);
    QCOMPARE(package.items.size(), 2);
    // Paths are relative to the packed folder and come sorted: faq.txt is first although guide.txt
    // was written first.
    QCOMPARE(package.items.at(0).path, QStringLiteral("help/faq.txt"));
    QCOMPARE(package.items.at(1).data, QByteArray("Guide text\n"));

    QCOMPARE(zt_integrity::checkExecutable(m_dir.filePath(QStringLiteral("missing")), &package),
             Result::Unreadable);
    // A folder exists but cannot be read as a file, so it gives the same answer as a path that
    // does not exist.
    QCOMPARE(zt_integrity::checkExecutable(m_dir.path()), Result::Unreadable);
}

void tst_Integrity::builtProgramIsIntact()
{
    const QString program = QStringLiteral(SONDRY_ASSIST_BIN);
    if (!QFileInfo::exists(program))
        QSKIP("the program is not built");
    zt_package::Package package;
    QCOMPARE(zt_integrity::checkExecutable(program, &package), Result::Intact);
    QVERIFY(!package.items.isEmpty());
}

void tst_Integrity::md5Hex_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("hex");
    QTest::newRow("empty") << QByteArray() << "d41d8cd98f00b204e9800998ecf8427e";
    QTest::newRow("abc") << QByteArray("abc") << "900150983cd24fb0d6963f7d28e17f72";
}

void tst_Integrity::md5Hex()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, hex);
    QCOMPARE(zt_integrity::md5Hex(data), hex);
}

QTEST_GUILESS_MAIN(tst_Integrity)
#include "tst_integrity.moc"
