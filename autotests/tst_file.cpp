/*
 * Checks reading and writing of whole files through ZT_File, plus GB2312 decoding, against the
 * real file system. The file tests work in a fresh temporary folder, seed it with putFile and
 * compare three things: the returned code, the error state kept in the ZT_File object and the
 * bytes found on disk afterwards. Failures are provoked either by a path that cannot be opened,
 * which must give -6, or by a cap on file size that stops a write part-way, which must give -4. In
 * both cases the earlier file has to survive unchanged.
 */
#include "workdir.h"
#include "zt_codec.h"
#include "zt_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

bool isSuperuser()
{
#ifdef Q_OS_UNIX
    // Permission bits do not bind effective user 0, so the read-only folder rows ask here first
    // and skip.
    return ::geteuid() == 0;
#else
    return false;
#endif
}

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

#ifdef Q_OS_LINUX
// Caps the size of files this process may write, so a write fails part-way for any user.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        // The current limit is saved before anything changes, since the destructor writes it back.
        // ok() is true only if both reading and lowering the limit worked.
        m_ok = ::getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        // By default SIGXFSZ ends the process. Ignored, it lets the oversized write return an
        // error that the test can observe.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = m_saved;
        // Only the soft limit goes down. The hard limit stays, so a process without privileges may
        // raise the soft one again afterwards.
        capped.rlim_cur = limit;
        m_ok = m_ok && ::setrlimit(RLIMIT_FSIZE, &capped) == 0;
    }
    // Lifts the cap before restoring the handler, so the signal stays ignored for as long as the
    // cap is in force.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_saved{};
    void (*m_previousHandler)(int) = nullptr;
    bool m_ok = false;
};
#endif

} // namespace

class tst_File : public QObject
{
    Q_OBJECT

private slots:
    void readMissingFile();
    void readWholeFile_data();
    void readWholeFile();
    void writeReplacesFile();
    void writeUnopenable_data();
    void writeUnopenable();
    void writeRelativeToProgramFolder();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void gb2312Text();
};

void tst_File::readMissingFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("missing.bin"));
    // A plain QFile failing on the same path supplies the expected error text, so the test does
    // not depend on the system's wording.
    QFile reference(path);
    QVERIFY(!reference.open(QIODevice::ReadOnly));

    ZT_File file;
    QCOMPARE(file.readFile(path), QByteArray());
    QCOMPARE(file.errorCode(), qint32(QFileDevice::OpenError));
    QCOMPARE(file.errorMessage(), reference.errorString());
}

void tst_File::readWholeFile_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("text") << QByteArray("SERIAL settings\r\n");
    QTest::newRow("binary, larger than one buffer") << randomBytes(300000);
}

void tst_File::readWholeFile()
{
    QFETCH(QByteArray, data);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    QVERIFY(putFile(path, data));

    ZT_File file;
    // Plants an old error first: a successful read must reset both the code and the message.
    file.setError(-3, QStringLiteral("stale"));
    QCOMPARE(file.readFile(path), data);
    QCOMPARE(file.errorCode(), 0);
    QCOMPARE(file.errorMessage(), QString());
    QVERIFY(!file.isOpen());
}

void tst_File::writeReplacesFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    // The old content is longer than the new, 5000 bytes against 1000, so a tail left behind would
    // show in the comparison.
    QVERIFY(putFile(path, QByteArray(5000, 'x')));

    ZT_File file;
    const QByteArray data = randomBytes(1000);
    QCOMPARE(file.writeFile(data, path), 0);
    QCOMPARE(file.errorCode(), 0);
    QCOMPARE(contentOf(path), data);
    // Hidden files count too, so a temporary file left beside the target would make this 2.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void tst_File::writeUnopenable_data()
{
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::newRow("read-only folder") << true;
    QTest::newRow("folder path through a plain file") << false;
}

void tst_File::writeUnopenable()
{
    QFETCH(bool, readOnlyFolder);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path;
    if (readOnlyFolder) {
        if (isSuperuser())
            QSKIP("permissions do not bind the superuser");
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        path = dir.filePath(QStringLiteral("out.bin"));
    } else {
        // A plain file stands where the path needs a folder, so opening fails for the superuser as
        // well.
        QVERIFY(putFile(dir.filePath(QStringLiteral("plain")), QByteArray("p")));
        path = dir.filePath(QStringLiteral("plain/out.bin"));
    }

    ZT_File file;
    QCOMPARE(file.writeFile(QByteArray("data"), path), -6);
    QCOMPARE(file.errorCode(), qint32(QFileDevice::OpenError));
    QVERIFY(!file.errorMessage().isEmpty());
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!QFileInfo::exists(path));
}

void tst_File::writeRelativeToProgramFolder()
{
    const QString name = QStringLiteral("tst_file_%1.bin").arg(QCoreApplication::applicationPid());
    const QString expectedPath = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    QTemporaryDir workingDir;
    QVERIFY(workingDir.isValid());
    const QString previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workingDir.path()));

    ZT_File file;
    // The working directory differs from the program folder here, so the result shows which of the
    // two the flag resolves a relative name against.
    const qint32 code = file.writeFile(QByteArray("beside the program"), name, true);
    // The directory is restored and the written file removed before any comparison, because a
    // failed QCOMPARE returns at once and would skip the clean-up.
    QDir::setCurrent(previousDir);
    const QByteArray written = contentOf(expectedPath);
    QFile::remove(expectedPath);

    QCOMPARE(code, 0);
    QCOMPARE(written, QByteArray("beside the program"));
    QVERIFY(!QFileInfo::exists(workingDir.filePath(name)));

    // An absolute path is taken as it is, flag or not.
    const QString absolute = workingDir.filePath(QStringLiteral("absolute.bin"));
    QCOMPARE(file.writeFile(QByteArray("abs"), absolute, true), 0);
    QCOMPARE(contentOf(absolute), QByteArray("abs"));
}

void tst_File::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::addColumn<qint32>("expectedCode");
    QTest::newRow("folder made read-only") << true << -6;
    QTest::newRow("file size limit reached part-way") << false << -4;
}

void tst_File::failedWriteKeepsOldFile()
{
    QFETCH(bool, readOnlyFolder);
    QFETCH(qint32, expectedCode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("settings.bin"));
    const QByteArray good = randomBytes(4096);
    QVERIFY(putFile(path, good));

    ZT_File file;
    const QByteArray replacement = randomBytes(1 << 20);
    qint32 code = 0;
    if (readOnlyFolder) {
        if (isSuperuser())
            QSKIP("permissions do not bind the superuser");
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        code = file.writeFile(replacement, path);
        // Write permission must be back before QTemporaryDir can delete the file inside.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    } else {
#ifdef Q_OS_LINUX
        // 65536 bytes may be written out of 1048576, so the write must fall short. The cap ends
        // with this block, before the results are checked.
        FileSizeLimit limit(64 * 1024);
        QVERIFY(limit.ok());
        code = file.writeFile(replacement, path);
#else
        QSKIP("needs a file size limit");
#endif
    }

    QCOMPARE(code, expectedCode);
    if (expectedCode == -4) {
        QCOMPARE(file.errorCode(), -4);
        // The count of bytes written is left open; only the path before it and the full length
        // after it, 1048576, are fixed.
        QVERIFY2(file.errorMessage().startsWith(
                     QStringLiteral("ERROR: Failed to write data to file(%1), bytes of written=")
                         .arg(path)),
                 qPrintable(file.errorMessage()));
        QVERIFY(file.errorMessage().endsWith(
            QStringLiteral(", length of data=%1").arg(replacement.size())));
    }
    // The old 4096 bytes are intact and no partial file lies beside them.
    QCOMPARE(contentOf(path), good);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("settings.bin")});
}

void tst_File::gb2312Text()
{
    QCOMPARE(fromGb2312(QByteArray("\xd6\xd0\xce\xc4 Sondry")), QString::fromUtf8("中文 Sondry"));
    QCOMPARE(fromGb2312(QByteArray("plain")), QStringLiteral("plain"));
}

QTEST_GUILESS_MAIN(tst_File)
#include "tst_file.moc"
