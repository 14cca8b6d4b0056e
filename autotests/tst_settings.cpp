/*
 * Checks that settings survive a write and a read through the ini file in the current working
 * directory. A fresh WorkDir surrounds each test run, so no row sees a file left by another. The
 * tests go through the read and write functions, then look at the disk itself where the location,
 * encoding or absence of the file matters.
 */
#include "workdir.h"
#include "zt_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class tst_Settings : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before and cleanup after each data row, not just once for each slot.
    void init();
    void cleanup();
    void roundTrip_data();
    void roundTrip();
    void missingOrUnreadableFile_data();
    void missingOrUnreadableFile();
    void storedAsUtf8();
    void otherWorkingDirectoryOtherFile();

private:
    std::unique_ptr<WorkDir> m_dir;
};

void tst_Settings::init()
{
    // The tests name the settings file by relative path, so this directory has to be in place
    // before the first read or write.
    m_dir = std::make_unique<WorkDir>();
    QVERIFY(m_dir->isValid());
}

void tst_Settings::cleanup()
{
    m_dir.reset();
}

void tst_Settings::roundTrip_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("general section") << "test_type"
                                     << "BLE";
    // The part before the slash is the section and the rest is the key, which may hold blanks or,
    // as in the next row, non-ASCII letters.
    QTest::newRow("grouped key") << "SERIAL/Baud rate"
                                 << "115200";
    QTest::newRow("translated caption in key") << QString::fromUtf8("SERIAL/波特率") << "9600";
    QTest::newRow("non-ASCII value") << "BLE/pattern" << QString::fromUtf8("伪随机 9 位");
    QTest::newRow("empty value") << "EDR/channel" << QString();
}

void tst_Settings::roundTrip()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    writeSetting(key, value);
    QVERIFY(QFile::exists(m_dir->filePath(settingsFileName())));
    QCOMPARE(readSetting(key), value);

    // A second write to the same key must replace the first value.
    writeSetting(key, QStringLiteral("second"));
    QCOMPARE(readSetting(key), QStringLiteral("second"));

    // Several keys in one write, this one among them; a key not named stays as it was.
    writeSetting(QStringLiteral("kept"), QStringLiteral("as before"));
    // For the SERIAL rows both keys fall in one section, for the others in two, so the joint write
    // is tried both ways.
    writeSettings({{key, QStringLiteral("third")}, {QStringLiteral("SERIAL/other"), value}});
    QCOMPARE(readSetting(key), QStringLiteral("third"));
    QCOMPARE(readSetting(QStringLiteral("SERIAL/other")), value);
    QCOMPARE(readSetting(QStringLiteral("kept")), QStringLiteral("as before"));
    // Several keys in one read, in the order asked, a missing one among them.
    QCOMPARE(readSettings({QStringLiteral("kept"), QStringLiteral("missing"), key}),
             QStringList({QStringLiteral("as before"), QString(), QStringLiteral("third")}));
}

void tst_Settings::missingOrUnreadableFile_data()
{
    QTest::addColumn<bool>("fileIsFolder");
    QTest::newRow("no file") << false;
    QTest::newRow("file name taken by a folder") << true;
}

void tst_Settings::missingOrUnreadableFile()
{
    QFETCH(bool, fileIsFolder);
    // A folder under the file's name makes it impossible to open as a file, whatever rights the
    // user running the test has.
    if (fileIsFolder)
        QVERIFY(QDir().mkdir(settingsFileName()));
    // QCOMPARE treats a null and an empty QString as equal, so this asks for an empty result and
    // not for a null one.
    QCOMPARE(readSetting(QStringLiteral("SERIAL/Port")), QString());
    QCOMPARE(readSetting(QStringLiteral("test_type")), QString());
    QCOMPARE(readSettings({QStringLiteral("SERIAL/Port"), QStringLiteral("test_type")}),
             QStringList({QString(), QString()}));
    // Reading must not create the file as a side effect; the "no file" row is the one that can
    // show it.
    QCOMPARE(QFileInfo(settingsFileName()).isFile(), false);
}

void tst_Settings::storedAsUtf8()
{
    QCOMPARE(settingsFileName(), QCoreApplication::applicationName() + QStringLiteral(".ini"));
    const QString value = QString::fromUtf8("串口一 ü");
    writeSetting(QStringLiteral("SERIAL/Port"), value);

    QFile file(settingsFileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // The raw bytes are searched, so a value stored escaped or in another encoding would fail even
    // if it read back correctly.
    QVERIFY2(content.contains("[SERIAL]"), content.constData());
    QVERIFY2(content.contains("Port=" + value.toUtf8()), content.constData());
}

void tst_Settings::otherWorkingDirectoryOtherFile()
{
    writeSetting(QStringLiteral("test_type"), QStringLiteral("EDR"));
    const QString firstFile = m_dir->filePath(settingsFileName());

    QTemporaryDir other;
    QVERIFY(other.isValid());
    QVERIFY(QDir::setCurrent(other.path()));
    // The path must be resolved anew on each call: a file name or value cached from the first
    // directory would return "EDR" here.
    QCOMPARE(readSetting(QStringLiteral("test_type")), QString());
    writeSetting(QStringLiteral("test_type"), QStringLiteral("BLE"));
    QVERIFY(QFile::exists(other.filePath(settingsFileName())));

    // Going back shows that the write of "BLE" left the first file alone. It also moves the
    // process out of the second directory before that one is removed at the end of the slot.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    QCOMPARE(readSetting(QStringLiteral("test_type")), QStringLiteral("EDR"));
    QVERIFY(QFile::exists(firstFile));
}

QTEST_GUILESS_MAIN(tst_Settings)
#include "tst_settings.moc"
