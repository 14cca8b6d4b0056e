/*
 * Exercises a package of files appended to an executable image: building it, parsing it back,
 * unpacking it and adding it with the command-line packer. Startup builds one packed sample from
 * random image bytes and four items, and later tests copy, damage or compare against it. Forged
 * packages come from helpers that write the item list and header by hand, so their checksums match
 * and only the chosen fault is left for the parser to find. File tests work in temporary folders
 * and check both the result and what remains on disk.
 */
#include "workdir.h"
#include "zt_package.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <zlib.h>

using zt_package::Item;
using zt_package::Status;

// Lets a Status travel through a QTest data column and back out of QFETCH. The macro has to stand
// at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(zt_package::Status)

namespace {

QByteArray randomBytes(int size)
{
    // The buffer starts with undefined content, which is fine only because the loop overwrites
    // every byte. The generator is not seeded here, so tests must compare against a kept copy and
    // never against fixed values.
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// The documented layout written out independently, so forged packages can carry any list.
QByteArray itemList(const QList<QPair<QByteArray, QByteArray>> &items)
{
    // Layout: marker, item count, then for each item a length and path followed by a length and
    // data, with all numbers little-endian 32-bit. One item "a" holding "b" gives 4 + 4 + (4 + 1)
    // + (4 + 1) = 18 bytes. Nothing is checked here, so paths and counts that buildTail refuses
    // can still be written.
    QByteArray list("ZTPZ");
    char field[4];
    qToLittleEndian<quint32>(quint32(items.size()), field);
    list.append(field, 4);
    for (const auto &item : items) {
        qToLittleEndian<quint32>(quint32(item.first.size()), field);
        list.append(field, 4).append(item.first);
        qToLittleEndian<quint32>(quint32(item.second.size()), field);
        list.append(field, 4).append(item.second);
    }
    return list;
}

// Returns data followed by a 32-byte header, to be appended to the image, so the header ends up as
// the last 32 bytes of the file. The data is taken as it is, which lets callers pass lists that
// are malformed yet carry matching checksums.
QByteArray tailAround(const QByteArray &qbaImage, const QByteArray &qbaData)
{
    // zlib's crc32 called with a null buffer returns the required starting value. Its result type
    // can be wider than 32 bits, hence the cast.
    const auto crc32Of = [](const QByteArray &bytes) {
        return quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(bytes.data()),
                             uInt(bytes.size())));
    };
    char header[32] = {};
    qToLittleEndian<quint16>(32, header);
    qToLittleEndian<quint16>(2, header + 4);
    qToLittleEndian<quint16>(qChecksum(qbaData.constData(), uint(qbaData.size())), header + 6);
    qToLittleEndian<quint32>(crc32Of(qbaData), header + 8);
    qToLittleEndian<quint32>(quint32(qbaData.size()), header + 12);
    // Eight bytes are copied from a seven-character literal, so the terminating NUL is part of the
    // marker.
    memcpy(header + 16, "ZTPKG02", 8);
    qToLittleEndian<quint32>(quint32(qbaImage.size()), header + 24);
    qToLittleEndian<quint32>(crc32Of(qbaImage), header + 28);
    // Must come last: it covers header bytes 4 to 31, so every field there has to be final. The
    // first four bytes, the header size and this checksum itself, lie outside it.
    qToLittleEndian<quint16>(qChecksum(header + 4, 28), header + 2);
    return qbaData + QByteArray(header, 32);
}

// Changes exactly one bit of one byte. The array is taken by value, so the caller's sample stays
// intact, and flipping the same index twice restores it.
QByteArray flipped(QByteArray bytes, int index)
{
    bytes[index] = char(bytes.at(index) ^ 0x20);
    return bytes;
}

QStringList folderContents(const QString &qsFolder)
{
    QStringList entries;
    // Hidden and system entries are listed too, so leftovers such as dot files make a comparison
    // fail. Links to folders are listed but not entered, because FollowSymlinks is not set.
    QDirIterator it(qsFolder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(QDir(qsFolder).relativeFilePath(it.next()));
    // Directory order is not guaranteed, so the list is sorted to make comparisons stable.
    entries.sort();
    return entries;
}

// Returns the tool's exit code, or -1 when it could not be started or crashed. A caller that only
// tests for non-zero therefore can't tell a refusal from a crash, which is why toolFailures also
// checks the error text.
int runPack(const QStringList &arguments, QByteArray *errorOutput = nullptr)
{
    QProcess pack;
    pack.start(QStringLiteral(SONDRY_PACK_BIN), arguments);
    // -1 means no time limit, so a tool that hangs is stopped only by the test framework's own
    // limit.
    if (!pack.waitForFinished(-1))
        return -1;
    if (errorOutput)
        *errorOutput = pack.readAllStandardError();
    return pack.exitStatus() == QProcess::NormalExit ? pack.exitCode() : -1;
}

} // namespace

// Qt Test calls initTestCase first and each _data slot before the test of the same name. That
// order matters, because m_packed is filled in initTestCase and the data slots cut their rows from
// it.
class tst_Package : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void packThroughTool();
    void toolFailures_data();
    void toolFailures();
    void buildBounds();
    void parseFaults_data();
    void parseFaults();
    void itemPaths_data();
    void itemPaths();
    void unpackWritesEveryItem();
    void unpackRefusesAndCleansUp_data();
    void unpackRefusesAndCleansUp();
    void unpackNeverFollowsLinks();

private:
    // Created once per run and shared by all tests, which only read it.
    QByteArray m_image = randomBytes(20000);
    QList<Item> m_items;
    QByteArray m_packed;
};

void tst_Package::initTestCase()
{
    // Keep these in path order: packThroughTool compares them by index with the tool's sorted
    // output and expects help/guide.txt at index 2. The set covers a large item, an empty one,
    // nested folders and a non-ASCII name.
    m_items = {{QStringLiteral("a/b/deep.bin"), randomBytes(70000)},
               {QStringLiteral("empty"), QByteArray()},
               {QStringLiteral("help/guide.txt"), QByteArray("Connect the UART first.\n")},
               {QString::fromUtf8("help/说明.html"), QByteArray("<p>中文</p>")}};
    const QByteArray tail = zt_package::buildTail(m_image, m_items);
    // An empty tail is how buildTail reports refusal, so a sample that could not be built stops
    // the run here.
    QVERIFY(!tail.isEmpty());
    m_packed = m_image + tail;
}

void tst_Package::packThroughTool()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("docs"));
    // Written out of order: the tool sorts by path.
    for (int i = m_items.size() - 1; i >= 0; --i)
        QVERIFY(putFile(folder + QLatin1Char('/') + m_items.at(i).path, m_items.at(i).data));
    const QString program = dir.filePath(QStringLiteral("program"));
    QVERIFY(putFile(program, m_image));
    // Sets execute bits for owner and group so the checks after packing can show that rewriting
    // the program keeps them.
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                               | QFile::ReadGroup | QFile::ExeGroup));

    QCOMPARE(runPack({program, folder}), 0);
    const QByteArray once = contentOf(program);
    const zt_package::Package package = zt_package::parse(once);
    QCOMPARE(package.status, Status::Valid);
    QCOMPARE(package.imageLength, qint64(m_image.size()));
    QCOMPARE(once.left(m_image.size()), m_image);
    QCOMPARE(package.items.size(), m_items.size());
    for (int i = 0; i < m_items.size(); ++i) {
        QCOMPARE(package.items.at(i).path, m_items.at(i).path);
        QCOMPARE(package.items.at(i).data, m_items.at(i).data);
    }
    QVERIFY(QFileInfo(program).permissions() & QFile::ExeOwner);
    QVERIFY(QFileInfo(program).permissions() & QFile::ExeGroup);

    // A second run replaces the package instead of stacking another one on it.
    QCOMPARE(runPack({program, folder}), 0);
    // Byte equality also requires packing to be repeatable: the same image and folder must give
    // the same output.
    QCOMPARE(contentOf(program), once);

    QVERIFY(putFile(folder + QStringLiteral("/help/guide.txt"), QByteArray("changed")));
    QCOMPARE(runPack({program, folder}), 0);
    const zt_package::Package repacked = zt_package::parse(contentOf(program));
    QCOMPARE(repacked.status, Status::Valid);
    // The length must still be that of the bare image. Had the old package been counted as part of
    // the image, it would be larger.
    QCOMPARE(repacked.imageLength, qint64(m_image.size()));
    QCOMPARE(repacked.items.at(2).data, QByteArray("changed"));
}

void tst_Package::toolFailures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no arguments") << QStringList();
    QTest::newRow("missing folder")
        << QStringList{QStringLiteral("program"), QStringLiteral("no-such-folder")};
    QTest::newRow("missing executable")
        << QStringList{QStringLiteral("no-such-program"), QStringLiteral("docs")};
    QTest::newRow("damaged package on the executable")
        << QStringList{QStringLiteral("damaged"), QStringLiteral("docs")};
}

void tst_Package::toolFailures()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(putFile(dir.filePath(QStringLiteral("docs/help/a.txt")), QByteArray("a")));
    QVERIFY(putFile(dir.filePath(QStringLiteral("program")), m_image));
    // The header takes the last 32 bytes, so 40 from the end falls eight bytes before the header's
    // start, inside the compressed data.
    const QByteArray damaged = flipped(m_packed, m_packed.size() - 40);
    QVERIFY(putFile(dir.filePath(QStringLiteral("damaged")), damaged));
    // Rows hold bare names because the temporary folder exists only now. The row without arguments
    // stays an empty list.
    for (QString &argument : arguments)
        argument = dir.filePath(argument);

    QByteArray errorOutput;
    QVERIFY(runPack(arguments, &errorOutput) != 0);
    QVERIFY(errorOutput.startsWith("sondry-pack: "));
    // A failed run must leave existing files byte for byte as they were and must not create the
    // missing program.
    QCOMPARE(contentOf(dir.filePath(QStringLiteral("program"))), m_image);
    QCOMPARE(contentOf(dir.filePath(QStringLiteral("damaged"))), damaged);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("no-such-program"))));
}

void tst_Package::buildBounds()
{
    QList<zt_package::Item> items;
    for (int i = 0; i < zt_package::maxItems; ++i)
        items.append({QStringLiteral("h/%1").arg(i), QByteArray()});
    // Exactly maxItems entries are accepted; one more makes the whole build fail instead of
    // dropping the surplus.
    QVERIFY(!zt_package::buildTail(m_image, items).isEmpty());
    items.append({QStringLiteral("h/one more"), QByteArray()});
    QVERIFY(zt_package::buildTail(m_image, items).isEmpty());
}

void tst_Package::parseFaults_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Status>("status");
    const int size = m_packed.size();
    const int dataStart = m_image.size();

    QTest::newRow("intact") << m_packed << Status::Valid;
    QTest::newRow("executable without package") << m_image << Status::NoPackage;
    QTest::newRow("shorter than a header") << QByteArray("ZTPKG02") << Status::NoPackage;
    // Every header field: lengths, checksums, format, marker, image check.
    for (int offset = 0; offset < 32; ++offset)
        QTest::addRow("header byte %d", offset)
            << flipped(m_packed, size - 32 + offset) << Status::Corrupt;
    // Header offsets 16 and 20, both within the eight marker bytes. Even with two of them wrong
    // the file must count as damaged, not as having no package.
    QByteArray twoMarkerBytes = flipped(flipped(m_packed, size - 16), size - 12);
    QTest::newRow("two marker bytes") << twoMarkerBytes << Status::Corrupt;
    QTest::newRow("first data byte") << flipped(m_packed, dataStart) << Status::Corrupt;
    // The last 32 bytes are the header, so 33 from the end is the final data byte.
    QTest::newRow("last data byte") << flipped(m_packed, size - 33) << Status::Corrupt;
    // Drops the first 100 bytes, leaving 19900 image bytes where the header records 20000.
    QTest::newRow("image cut short") << m_packed.mid(100) << Status::Corrupt;
    QTest::newRow("data cut short")
        << m_packed.left(dataStart + 10) + m_packed.mid(dataStart + 11) << Status::Corrupt;
    QTest::newRow("extra bytes before the package")
        << m_image + QByteArray("x") + m_packed.mid(dataStart) << Status::Corrupt;

    // From here on tailAround computes matching checksums, so these rows get past the integrity
    // checks and reach the code behind them. qCompress puts the uncompressed size in the first
    // four bytes, big-endian, and that is what gets overwritten.
    QByteArray forgedSize = qCompress(itemList({{"help/a.txt", "a"}}));
    qToBigEndian<quint32>(0x7fffffff, forgedSize.data());
    QTest::newRow("declared size far beyond the file")
        << m_image + tailAround(m_image, forgedSize) << Status::Corrupt;
    // The real list is 4 + 4 + 4 + 10 + 4 + 5000 = 5026 bytes, while the prefix claims 100.
    QByteArray understated = qCompress(itemList({{"help/a.txt", QByteArray(5000, 'a')}}));
    qToBigEndian<quint32>(100, understated.data());
    QTest::newRow("declared size below the real one")
        << m_image + tailAround(m_image, understated) << Status::Corrupt;
    QTest::newRow("data that is not compressed")
        << m_image + tailAround(m_image, itemList({{"help/a.txt", "a"}})) << Status::Corrupt;
    // Declares five items, then offers eight bytes of text. Read as a length, the first four far
    // exceed the four that remain.
    QTest::newRow("list that does not parse")
        << m_image + tailAround(m_image, qCompress(QByteArray("ZTPZ\x05\0\0\0 garbage", 16)))
        << Status::Corrupt;
    QTest::newRow("list with trailing bytes")
        << m_image + tailAround(m_image, qCompress(itemList({{"a", "b"}}) + "!"))
        << Status::Corrupt;
    // Zero items is a valid package: the list is just the marker and a zero count.
    QTest::newRow("empty list") << m_image + tailAround(m_image, qCompress(itemList({})))
                                << Status::Valid;

    // Millions of empty items once cost gigabytes; a real package has a handful.
    QList<QPair<QByteArray, QByteArray>> many;
    for (int i = 0; i < zt_package::maxItems; ++i)
        many.append({QByteArray("h/") + QByteArray::number(i), QByteArray()});
    QTest::newRow("as many items as allowed")
        << m_image + tailAround(m_image, qCompress(itemList(many))) << Status::Valid;
    many.append({"h/one more", QByteArray()});
    QTest::newRow("one item too many")
        << m_image + tailAround(m_image, qCompress(itemList(many))) << Status::Corrupt;
    // The count bytes 00 10 00 00 read as 4096 in little-endian, yet the list ends right after
    // them.
    QTest::newRow("count beyond what the list can hold")
        << m_image + tailAround(m_image, qCompress(QByteArray("ZTPZ\x00\x10\0\0", 8)))
        << Status::Corrupt;
    QByteArray overBound = qCompress(itemList({{"help/a.txt", QByteArray(1000, 'a')}}));
    qToBigEndian<quint32>(quint32(zt_package::maxListBytes + 1), overBound.data());
    QTest::newRow("declared size beyond the bound")
        << m_image + tailAround(m_image, overBound) << Status::Corrupt;

    const QList<QByteArray> escaping
        = {"../x", "/etc/x", "help/../../x", "C:/x", "help\\..\\x", ""};
    for (const QByteArray &path : escaping) {
        // A good item comes before the bad one. Since parseFaults expects no items from a corrupt
        // package, the good one must not be handed out either.
        const QByteArray list = itemList({{"help/good.txt", "good"}, {path, "bad"}});
        QTest::addRow("item path \"%s\"", path.constData())
            << m_image + tailAround(m_image, qCompress(list)) << Status::Corrupt;
    }
}

void tst_Package::parseFaults()
{
    QFETCH(QByteArray, file);
    QFETCH(Status, status);
    const zt_package::Package package = zt_package::parse(file);
    QCOMPARE(package.status, status);
    if (status != Status::Valid)
        QCOMPARE(package.items.size(), 0);
}

void tst_Package::itemPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain file") << "readme.txt" << true;
    QTest::newRow("nested file") << "help/en/guide.html" << true;
    QTest::newRow("dots inside a name") << "help/v1..2.txt" << true;
    QTest::newRow("hidden file") << "help/.index" << true;
    QTest::newRow("non-ASCII") << QString::fromUtf8("help/说明.html") << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("parent") << "../x" << false;
    QTest::newRow("parent in the middle") << "help/../../x" << false;
    QTest::newRow("absolute") << "/etc/x" << false;
    QTest::newRow("drive letter") << "C:/x" << false;
    QTest::newRow("drive-relative") << "C:x" << false;
    QTest::newRow("backslash") << "help\\..\\x" << false;
    QTest::newRow("UNC") << "\\\\server\\share\\x" << false;
    QTest::newRow("current folder") << "help/./x" << false;
    QTest::newRow("empty segment") << "help//x" << false;
    QTest::newRow("trailing slash") << "help/" << false;
    QTest::newRow("parent with trailing blank") << "help/.. /x" << false;
    // The explicit length of 4 keeps the text after the NUL; without it the string would end at
    // ".." and test a different case.
    QTest::newRow("embedded NUL") << QString::fromUtf8("..\0x", 4) << false;
}

void tst_Package::itemPaths()
{
    QFETCH(QString, path);
    QFETCH(bool, safe);
    QCOMPARE(zt_package::isSafeItemPath(path), safe);
    // buildTail must agree with isSafeItemPath: one unsafe path yields an empty tail, so nothing
    // is packed that the check rejects.
    QCOMPARE(zt_package::buildTail(m_image, {{path, "x"}}).isEmpty(), !safe);
}

void tst_Package::unpackWritesEveryItem()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The trailing slash is deliberate input: file paths are expected without a doubled slash,
    // while the folder itself is reported exactly as passed.
    const QString folder = dir.filePath(QStringLiteral("1234_5678/"));
    // An entry already in the list must survive, since unpack appends to it. The folder follows
    // its files, so the order is part of what is checked.
    QStringList written{QStringLiteral("kept")};
    QVERIFY(zt_package::unpack(m_items, folder, &written));

    QStringList expected{QStringLiteral("kept")};
    for (const Item &item : m_items) {
        const QString path = QDir::cleanPath(folder) + QLatin1Char('/') + item.path;
        expected.append(path);
        QCOMPARE(contentOf(path), item.data);
    }
    expected.append(folder);
    QCOMPARE(written, expected);
    QCOMPARE(folderContents(dir.path()).size(), 1 + 4 + 3); // folder, files, a, a/b, help
}

void tst_Package::unpackRefusesAndCleansUp_data()
{
    QTest::addColumn<QString>("badPath");
    QTest::newRow("parent") << "../escape.txt";
    // Uses a fixed name in the system's temporary folder, so a file left there by something else
    // would make the final check fail.
    QTest::newRow("absolute") << QDir::tempPath() + QStringLiteral("/zt_escape.txt");
    QTest::newRow("parent in the middle") << "help/../../escape.txt";
    // The sample already holds a plain file named "empty", so no folder of that name can be
    // created for the inner item.
    QTest::newRow("file where a folder is needed") << "empty/inner.txt";
    QTest::newRow("same path twice") << "help/guide.txt";
}

void tst_Package::unpackRefusesAndCleansUp()
{
    QFETCH(QString, badPath);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("work"));
    QList<Item> items = m_items;
    // The bad item follows four good ones, so unpack must undo files and folders it may already
    // have made. The item after it must not be written either.
    items.append({badPath, QByteArray("bad")});
    items.append({QStringLiteral("z/after.txt"), QByteArray("after")});

    QStringList written;
    QVERIFY(!zt_package::unpack(items, folder, &written));
    QCOMPARE(written, QStringList());
    QCOMPARE(folderContents(folder), QStringList());
    // Both "../" rows would land beside the work folder, so listing its parent shows any escape.
    // The work folder itself may remain, but empty.
    QCOMPARE(folderContents(dir.path()), QStringList{QStringLiteral("work")});
    QVERIFY(!QFileInfo::exists(QDir::tempPath() + QStringLiteral("/zt_escape.txt")));
}

void tst_Package::unpackNeverFollowsLinks()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("work"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir().mkpath(outside));
    QVERIFY(QFile::link(outside, folder + QStringLiteral("/help")));
    // This link dangles, because the target does not exist. An existence check that follows links
    // would report the name as free, and opening it for writing would create the file outside.
    QVERIFY(QFile::link(outside + QStringLiteral("/target"), folder + QStringLiteral("/top")));

    QStringList written;
    QVERIFY(!zt_package::unpack({{QStringLiteral("help/guide.txt"), "x"}}, folder, &written));
    QVERIFY(!zt_package::unpack({{QStringLiteral("top"), "x"}}, folder, &written));
    // Covers both cases: a link standing in for a parent folder and one standing in for the file
    // itself.
    QCOMPARE(folderContents(outside), QStringList());
    QCOMPARE(written, QStringList());
#else
    QSKIP("needs symbolic links");
#endif
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// a Q_OBJECT class defined in a .cpp needs its generated code in the same translation unit.
QTEST_GUILESS_MAIN(tst_Package)
#include "tst_package.moc"
