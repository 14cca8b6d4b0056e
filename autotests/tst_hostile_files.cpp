// Links and pipes left in the working folder at the names the program uses: files it creates
// are never written through a link, and nothing blocks on a pipe.
#include "box_closer.h"
#include "logview.h"
#include "window_rig.h"
#include "workdir.h"
#include "zt_btsnoop.h"
#include "zt_file.h"
#include "zt_settings.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

namespace {

const QByteArray kPrecious("someone else's data");

// What sits at a name before the program uses it.
enum class Planted { Link, DanglingLink, Pipe };

// Puts the thing at qsPath; a link leads to qsTarget (made with kPrecious unless dangling).
bool plant(Planted planted, const QString &qsPath, const QString &qsTarget)
{
    switch (planted) {
    case Planted::Link: {
        QFile target(qsTarget);
        if (!target.open(QIODevice::WriteOnly) || target.write(kPrecious) != kPrecious.size())
            return false;
        target.close();
        return QFile::link(qsTarget, qsPath);
    }
    case Planted::DanglingLink:
        return QFile::link(qsTarget, qsPath);
    case Planted::Pipe:
        return ::mkfifo(QFile::encodeName(qsPath).constData(), 0600) == 0;
    }
    return false;
}

// The target is as it was: untouched data, or still missing.
bool targetUntouched(Planted planted, const QString &qsTarget)
{
    if (planted == Planted::DanglingLink)
        return !QFileInfo::exists(qsTarget);
    if (planted == Planted::Pipe)
        return true;
    QFile target(qsTarget);
    return target.open(QIODevice::ReadOnly) && target.readAll() == kPrecious;
}

void addPlantedRows()
{
    QTest::addColumn<Planted>("planted");
    QTest::newRow("link to a file") << Planted::Link;
    QTest::newRow("link to nothing") << Planted::DanglingLink;
    QTest::newRow("named pipe") << Planted::Pipe;
}

} // namespace

Q_DECLARE_METATYPE(Planted)

class tst_hostile_files : public WindowRig
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void runLog_data() { addPlantedRows(); }
    void runLog();
    void capture_data() { addPlantedRows(); }
    void capture();
    void download_data() { addPlantedRows(); }
    void download();
    void settingsFile_data();
    void settingsFile();
    void programStartsBesidePipes();
    void damagedProgramSaysSo_data();
    void damagedProgramSaysSo();

private:
    std::unique_ptr<WorkDir> m_dir;
};

void tst_hostile_files::init()
{
    m_dir = std::make_unique<WorkDir>();
    QVERIFY(m_dir->isValid());
}

void tst_hostile_files::cleanup()
{
    m_window.reset();
    m_dir.reset();
}

void tst_hostile_files::runLog()
{
    QFETCH(Planted, planted);
    m_window = std::make_unique<MainWindow>();
    const QString name = m_window->logFileName();
    const QString target = m_dir->filePath(QStringLiteral("target"));
    QVERIFY(plant(planted, name, target));

    for (const char *line : {"first", "second", "third"})
        QVERIFY(QMetaObject::invokeMethod(m_window.get(), "showMessage",
                                          Q_ARG(QString, QString::fromLatin1(line))));
    auto *log = child<LogView>("logList");
    QTRY_VERIFY(indexOf(QStringLiteral("third")) >= 0);
    QStringList errors;
    for (int row = 0; row < log->count(); ++row) {
        if (log->text(row).startsWith(QLatin1String("ERROR: ")))
            errors << log->text(row);
    }
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(name), qPrintable(errors.first()));
    QVERIFY(targetUntouched(planted, target));
    QCOMPARE(QFileInfo(name).isSymLink(), planted != Planted::Pipe);
}

void tst_hostile_files::capture()
{
    QFETCH(Planted, planted);
    const QString name = m_dir->filePath(QStringLiteral("run.btsnoop"));
    const QString target = m_dir->filePath(QStringLiteral("target"));
    QVERIFY(plant(planted, name, target));

    zt_btsnoop_writer writer;
    QString error;
    QVERIFY(!writer.open(name, &error));
    QVERIFY2(error.contains(name), qPrintable(error));
    QVERIFY(!writer.isOpen());
    QVERIFY(targetUntouched(planted, target));
}

void tst_hostile_files::download()
{
    QFETCH(Planted, planted);
    const QString name = m_dir->filePath(QStringLiteral("sondry-assist_1.0.5"));
    const QString target = m_dir->filePath(QStringLiteral("target"));
    QVERIFY(plant(planted, name, target));

    ZT_File file;
    QCOMPARE(file.writeFile(QByteArray("new program"), name), -6);
    QVERIFY2(file.errorMessage().startsWith(QStringLiteral("ERROR: %1 ").arg(name)),
             qPrintable(file.errorMessage()));
    QVERIFY(targetUntouched(planted, target));
    QCOMPARE(QFileInfo(name).isSymLink(), planted != Planted::Pipe);
}

void tst_hostile_files::settingsFile_data()
{
    QTest::addColumn<QString>("planted");
    QTest::addColumn<bool>("usable");
    QTest::newRow("named pipe") << "pipe" << false;
    QTest::newRow("link to a named pipe") << "link to pipe" << false;
    // People share one settings file through a link; that keeps working.
    QTest::newRow("link to a settings file") << "link to file" << true;
}

void tst_hostile_files::settingsFile()
{
    QFETCH(QString, planted);
    QFETCH(bool, usable);
    const QString name = settingsFileName();
    const QString target = m_dir->filePath(QStringLiteral("shared.ini"));
    if (planted == "pipe") {
        QVERIFY(plant(Planted::Pipe, name, QString()));
    } else if (planted == "link to pipe") {
        QVERIFY(plant(Planted::Pipe, target, QString()));
        QVERIFY(QFile::link(target, name));
    } else {
        QFile shared(target);
        QVERIFY(shared.open(QIODevice::WriteOnly));
        shared.write("[General]\nshared=yes\n");
        shared.close();
        QVERIFY(QFile::link(target, name));
    }

    // Neither call may block on the pipe.
    QCOMPARE(readSetting(QStringLiteral("shared")), usable ? QStringLiteral("yes") : QString());
    writeSetting(QStringLiteral("written"), QStringLiteral("1"));
    QCOMPARE(readSetting(QStringLiteral("written")), usable ? QStringLiteral("1") : QString());
    if (usable) {
        QVERIFY(QFileInfo(name).isSymLink());
        QSettings direct(target, QSettings::IniFormat);
        QCOMPARE(direct.value(QStringLiteral("written")).toString(), QStringLiteral("1"));
    }
}

void tst_hostile_files::programStartsBesidePipes()
{
    for (const char *name : {"sondry-assist.ini", "trace_log.txt"})
        QVERIFY(plant(Planted::Pipe, m_dir->filePath(QLatin1String(name)), QString()));

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(m_dir->path());
    program.start(QStringLiteral(SONDRY_ASSIST_BIN), QStringList());
    QVERIFY(program.waitForStarted());
    // Each refusal is one line on the error output; the window then comes up on defaults.
    QByteArray said;
    const auto saidBoth = [&] {
        said += program.readAllStandardError();
        return said.contains("ERROR: The settings file sondry-assist.ini is not a regular file")
               && said.contains("ERROR: trace_log.txt is not a regular file");
    };
    QVERIFY2(QTest::qWaitFor(saidBoth, 30000), said.constData());
    QCOMPARE(program.state(), QProcess::Running);
    program.kill();
    program.waitForFinished();
    QCOMPARE(said.count("ERROR: The settings file"), 1);
}

void tst_hostile_files::damagedProgramSaysSo_data()
{
    QTest::addColumn<int>("change");
    QTest::newRow("ten bytes cut off") << -10;
    QTest::newRow("ten bytes appended") << 10;
}

void tst_hostile_files::damagedProgramSaysSo()
{
    QFETCH(int, change);
    const QString copy = m_dir->filePath(QStringLiteral("sondry-assist"));
    QVERIFY(QFile::copy(QStringLiteral(SONDRY_ASSIST_BIN), copy));
    QFile file(copy);
    if (change < 0) {
        QVERIFY(file.resize(file.size() + change));
    } else {
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write(QByteArray(change, 'x')), qint64(change));
        file.close();
    }
    QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(m_dir->path());
    program.start(copy, QStringList());
    QVERIFY(program.waitForStarted());
    QByteArray said;
    const QByteArray warning("WARNING: Help is unavailable: the program file carries no intact "
                             "resource package.");
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     said += program.readAllStandardError();
                     return said.contains(warning);
                 },
                 30000),
             said.constData());
    QCOMPARE(program.state(), QProcess::Running);
    program.kill();
    program.waitForFinished();
    QCOMPARE(said.count(warning), 1);
}

QTEST_MAIN(tst_hostile_files)
#include "tst_hostile_files.moc"
