// Links and pipes left in the working folder at the names the program uses: files it creates
// are never written through a link, and nothing blocks on a pipe.
#include "box_closer.h"
#include "processrun.h"
#include "window_rig.h"
#include "workdir.h"
#include "zt_btsnoop.h"
#include "zt_file.h"
#include "zt_log_view.h"
#include "zt_report.h"
#include "zt_safefile.h"
#include "zt_settings.h"
#include "zt_virtual_controller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Known content for link targets; a write through a link would show up as a difference from it.
const QByteArray kPrecious("someone else's data");

// What sits at a name before the program uses it.
enum class Planted { Link, DanglingLink, Pipe, HardLink };

// Puts the thing at qsPath; a link leads to qsTarget (made with kPrecious unless dangling).
bool plant(Planted planted, const QString &qsPath, const QString &qsTarget)
{
    // Every case reports failure through the return value, so callers wrap the call in QVERIFY.
    // Links and pipes are refused by the system when qsPath is already taken, which means the name
    // must be free beforehand.
    switch (planted) {
    case Planted::Link: {
        QFile target(qsTarget);
        if (!target.open(QIODevice::WriteOnly) || target.write(kPrecious) != kPrecious.size())
            return false;
        // Closing flushes QFile's buffer, so the content is on the file before anything can follow
        // the link.
        target.close();
        return QFile::link(qsTarget, qsPath);
    }
    case Planted::DanglingLink:
        return QFile::link(qsTarget, qsPath);
    case Planted::Pipe:
        // With nobody at the other end, an ordinary blocking open of this pipe would wait for
        // ever, so code that opens it without care hangs the test. qsTarget is not used here.
        return ::mkfifo(QFile::encodeName(qsPath).constData(), 0600) == 0;
    case Planted::HardLink: {
        QFile target(qsTarget);
        if (!target.open(QIODevice::WriteOnly) || target.write(kPrecious) != kPrecious.size())
            return false;
        target.close();
        // Both names now share one inode with a link count of 2. To lstat this is a regular file,
        // so a check for symbolic links alone does not notice it.
        return ::link(QFile::encodeName(qsTarget).constData(),
                      QFile::encodeName(qsPath).constData())
               == 0;
    }
    }
    return false;
}

bool isSymbolicLink(Planted planted)
{
    // A hard link does not count: QFileInfo::isSymLink() is false for it.
    return planted == Planted::Link || planted == Planted::DanglingLink;
}

// The thing is still at qsPath as planted.
bool stillPlanted(Planted planted, const QString &qsPath)
{
    // lstat looks at the name itself; stat would follow a link and describe its target, or fail on
    // a dangling one.
    struct stat info = {};
    if (::lstat(QFile::encodeName(qsPath).constData(), &info) != 0)
        return false;
    switch (planted) {
    case Planted::Link:
    case Planted::DanglingLink:
        return S_ISLNK(info.st_mode);
    case Planted::Pipe:
        return S_ISFIFO(info.st_mode);
    case Planted::HardLink:
        // The count of 2 proves that the name still shares its inode with the target. Replacing
        // the name by a rename would leave a regular file too, but with a count of 1.
        return S_ISREG(info.st_mode) && info.st_nlink == 2;
    }
    return false;
}

// The target is as it was: untouched data, or still missing.
bool targetUntouched(Planted planted, const QString &qsTarget)
{
    // Writing through a dangling link would create the target, so its absence is the proof here.
    if (planted == Planted::DanglingLink)
        return !QFileInfo::exists(qsTarget);
    // A pipe is planted without a target file, so there is nothing to compare.
    if (planted == Planted::Pipe)
        return true;
    QFile target(qsTarget);
    return target.open(QIODevice::ReadOnly) && target.readAll() == kPrecious;
}

void addPlantedRows()
{
    // A test that takes its rows from here must fetch the column as "planted" with this same type.
    QTest::addColumn<Planted>("planted");
    QTest::newRow("link to a file") << Planted::Link;
    QTest::newRow("link to nothing") << Planted::DanglingLink;
    QTest::newRow("named pipe") << Planted::Pipe;
    QTest::newRow("hard link to a file") << Planted::HardLink;
}

// The plan's name goes into the names of the run's files and into the "Plan "short" on" lines that
// are counted in the log, so a change here must be made there too.
const QByteArray kShortPlan = R"({"name": "short", "steps": [{"type": "reset"},
    {"type": "ble_rx", "channel": 1}, {"type": "wait", "ms": 50}, {"type": "test_end"}]})";

} // namespace

// Needed for Planted to be used as a column type. The macro specialises a Qt template and so has
// to stand outside the anonymous namespace.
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
    void programStartsBesideHostileFiles_data();
    void programStartsBesideHostileFiles();
    void commitLeavesPlantedAlone_data() { addPlantedRows(); }
    void commitLeavesPlantedAlone();
    void planRunPassesOverPlantedNames_data();
    void planRunPassesOverPlantedNames();
    void fullDiskKeepsTheOlderCsv_data();
    void fullDiskKeepsTheOlderCsv();
    void fullDiskPlanSaysSo();
    void fullDiskLogSaysSo_data();
    void fullDiskLogSaysSo();
    void damagedProgramSaysSo_data();
    void damagedProgramSaysSo();

private:
    std::unique_ptr<WorkDir> m_dir;
};

void tst_hostile_files::init()
{
    // Qt Test calls this before every data row, not once per test. A fresh folder keeps the names
    // free; a leftover from the previous row would make plant() fail.
    m_dir = std::make_unique<WorkDir>();
    QVERIFY(m_dir->isValid());
}

void tst_hostile_files::cleanup()
{
    // The window goes before the folder, so whatever it does while closing still finds the folder
    // in place.
    m_window.reset();
    m_dir.reset();
}

void tst_hostile_files::runLog()
{
    QFETCH(Planted, planted);
    m_window = std::make_unique<MainWindow>();
    // The name is asked of the window, so the window has to exist before anything is planted. It
    // must not have made the file by then, or plant() would find the name taken.
    const QString name = m_window->logFileName();
    const QString target = m_dir->filePath(QStringLiteral("target"));
    QVERIFY(plant(planted, name, target));

    for (const char *line : {"first", "second", "third"})
        QVERIFY(QMetaObject::invokeMethod(m_window.get(), "showMessage",
                                          Q_ARG(QString, QString::fromLatin1(line))));
    auto *log = child<zt_log_view>("logList");
    // Waits for the last message to reach the list, so that an error belonging to an earlier one
    // can be counted below.
    QTRY_VERIFY(indexOf(QStringLiteral("third")) >= 0);
    QStringList errors;
    for (int row = 0; row < log->count(); ++row) {
        if (log->text(row).startsWith(QLatin1String("ERROR: ")))
            errors << log->text(row);
    }
    // Three messages but one error: the refusal is said once and not again for each line that
    // cannot be logged.
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(name), qPrintable(errors.first()));
    QVERIFY(targetUntouched(planted, target));
    // For the two symbolic links the name must still be a link, so it was not swapped for a file;
    // for the pipe and the hard link the expected value is false.
    QCOMPARE(QFileInfo(name).isSymLink(), isSymbolicLink(planted));
}

void tst_hostile_files::capture()
{
    QFETCH(Planted, planted);
    const QString name = m_dir->filePath(QStringLiteral("run.btsnoop"));
    const QString target = m_dir->filePath(QStringLiteral("target"));
    QVERIFY(plant(planted, name, target));

    zt_btsnoop_writer writer;
    QString error;
    // A refusal has three signs that must agree: open() returns false, the error names the file,
    // and the writer does not count as open afterwards.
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
    // The refusal has its own return code, -6, and the message starts with the full path, so the
    // user can tell which name is in the way.
    QCOMPARE(file.writeFile(QByteArray("new program"), name), -6);
    QVERIFY2(file.errorMessage().startsWith(QStringLiteral("ERROR: %1 ").arg(name)),
             qPrintable(file.errorMessage()));
    QVERIFY(targetUntouched(planted, target));
    // Refusing also means not clearing the way: the planted thing is neither removed nor replaced
    // by the download.
    QVERIFY(stillPlanted(planted, name));
}

void tst_hostile_files::settingsFile_data()
{
    QTest::addColumn<QString>("planted");
    QTest::addColumn<bool>("usable");
    // What counts is what the name leads to, not whether it is a link: a link to a pipe is refused
    // like the pipe itself, while a link to a regular file is used.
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
        // QSettings maps the [General] section to keys without a prefix, so this value is read
        // back as plain "shared".
        shared.write("[General]\nshared=yes\n");
        shared.close();
        QVERIFY(QFile::link(target, name));
    }

    // No call may block on the pipe.
    QCOMPARE(readSetting(QStringLiteral("shared")), usable ? QStringLiteral("yes") : QString());
    // The write calls give no result here, so failure is seen by reading back: an unusable file
    // yields an empty string, a usable one the value just written. The single and the batched
    // write are checked separately.
    writeSetting(QStringLiteral("written"), QStringLiteral("1"));
    QCOMPARE(readSetting(QStringLiteral("written")), usable ? QStringLiteral("1") : QString());
    writeSettings({{QStringLiteral("batched"), QStringLiteral("2")}});
    QCOMPARE(readSetting(QStringLiteral("batched")), usable ? QStringLiteral("2") : QString());
    if (usable) {
        // Saving by renaming a new file over the name would turn the link into a private copy. The
        // link must survive, and reading the target directly shows that the value reached the
        // shared file.
        QVERIFY(QFileInfo(name).isSymLink());
        QSettings direct(target, QSettings::IniFormat);
        QCOMPARE(direct.value(QStringLiteral("written")).toString(), QStringLiteral("1"));
    }
}

void tst_hostile_files::programStartsBesideHostileFiles_data()
{
    // Only the thing at the trace log varies; the settings file is a pipe in every row. Each kind
    // has its own refusal text, so a general "cannot open" would not pass.
    QTest::addColumn<Planted>("planted");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("named pipes") << Planted::Pipe << "is not a regular file";
    QTest::newRow("hard link at the trace log") << Planted::HardLink << "is a hard link";
    QTest::newRow("link at the trace log") << Planted::Link << "is a symbolic link";
}

void tst_hostile_files::programStartsBesideHostileFiles()
{
    QFETCH(Planted, planted);
    QFETCH(QString, refusal);
    const QString target = m_dir->filePath(QStringLiteral("target"));
    QVERIFY(plant(Planted::Pipe, m_dir->filePath(QStringLiteral("sondry-assist.ini")), QString()));
    QVERIFY(plant(planted, m_dir->filePath(QStringLiteral("trace_log.txt")), target));

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the real program open its window on a machine without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(m_dir->path());
    program.start(QStringLiteral(SONDRY_ASSIST_BIN), QStringList());
    QVERIFY(program.waitForStarted());
    // Each refusal is one line on the error output; the window then comes up on defaults.
    QByteArray said;
    const QByteArray traceRefused = "ERROR: trace_log.txt " + refusal.toUtf8();
    const auto saidBoth = [&] {
        // Each read drains the channel and returns only new bytes, so the output is gathered
        // across polls. A message may arrive in two pieces, and the two refusals may come in
        // either order.
        said += program.readAllStandardError();
        return said.contains("ERROR: The settings file sondry-assist.ini is not a regular file")
               && said.contains(traceRefused);
    };
    QVERIFY2(QTest::qWaitFor(saidBoth, 30000), said.constData());
    // A refused file must not end the program. As it would go on running, it is then killed, and
    // waited for so that it is gone before its folder is removed.
    QCOMPARE(program.state(), QProcess::Running);
    program.kill();
    program.waitForFinished();
    QCOMPARE(said.count("ERROR: The settings file"), 1);
    QVERIFY(targetUntouched(planted, target));
}

void tst_hostile_files::commitLeavesPlantedAlone()
{
    QFETCH(Planted, planted);
    const QString name = m_dir->filePath(QStringLiteral("report.html"));
    const QString target = m_dir->filePath(QStringLiteral("target"));
    QVERIFY(plant(planted, name, target));

    // Permission to replace covers an ordinary older file only, so both modes must refuse. The
    // second round meets the same planted thing, which the first must therefore have left in
    // place.
    for (const auto replace : {zt_safefile::Replace::Allowed, zt_safefile::Replace::Never}) {
        QString reason;
        QVERIFY(!zt_safefile::commit(name, QByteArray("<html/>"), replace, &reason));
        QVERIFY2(reason.startsWith(name + QStringLiteral(" is ")), qPrintable(reason));
    }
    QVERIFY(targetUntouched(planted, target));
    QVERIFY(stillPlanted(planted, name));
    // Nothing of the attempt is left beside it.
    const QStringList expected = planted == Planted::Link || planted == Planted::HardLink
                                     ? QStringList{"report.html", "target"}
                                     : QStringList{"report.html"};
    // Hidden brings up dot-named temporary files; System is needed for the pipe and the dangling
    // link, which would otherwise be left out of the listing. The result is sorted by name, in the
    // order of the expected list.
    QCOMPARE(QDir(m_dir->path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             expected);
}

void tst_hostile_files::planRunPassesOverPlantedNames_data()
{
    // Each row blocks just one of the run's files. That is enough to make the whole run move to
    // another name, whichever suffix is taken.
    QTest::addColumn<Planted>("planted");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("link to a file at the log") << Planted::Link << ".log";
    QTest::newRow("named pipe at the log") << Planted::Pipe << ".log";
    QTest::newRow("hard link at the log") << Planted::HardLink << ".log";
    QTest::newRow("link to a file at the HTML report") << Planted::Link << ".html";
    QTest::newRow("link to nothing at the JUnit file") << Planted::DanglingLink << ".xml";
    QTest::newRow("hard link at the CSV report") << Planted::HardLink << ".csv";
    QTest::newRow("named pipe at the capture") << Planted::Pipe << ".btsnoop";
}

// Names of the seconds to come, planted before a run: the run passes over them to names of
// its own and never writes, truncates or blocks on what it finds.
void tst_hostile_files::planRunPassesOverPlantedNames()
{
    QFETCH(Planted, planted);
    QFETCH(QString, suffix);
    zt_virtual_controller device;
    QVERIFY(device.start());
    QFile plan(m_dir->filePath(QStringLiteral("short.json")));
    QVERIFY(plan.open(QIODevice::WriteOnly));
    plan.write(kShortPlan);
    plan.close();

    // Filled with the plan name, unit and port that the command line below uses, so that
    // baseName() gives the names the run itself would choose.
    zt_plan::RunResult naming;
    naming.plan = QStringLiteral("short");
    naming.unit = QStringLiteral("H1");
    naming.port = device.portPath();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QStringList names;
    QStringList targets;
    // The second in which the program will start is not known in advance, so the names for seconds
    // 0 to 19 from now are all taken. A start later than that would find its name free, and the
    // search for a "-2" report would fail.
    for (int second = 0; second < 20; ++second) {
        naming.started = now.addSecs(second);
        names << m_dir->filePath(zt_report::baseName(naming) + suffix);
        targets << m_dir->filePath(QStringLiteral("target-%1").arg(second));
        QVERIFY(plant(planted, names.last(), targets.last()));
    }

    const ProcessRun run = runProgram(
        QStringLiteral(SONDRY_CLI_BIN),
        {"plan", "short.json", "--port", device.portPath(), "--unit", "H1", "--color", "never"},
        m_dir->path());
    QVERIFY2(run.exitCode == 0, run.out + run.err);
    // The reports are still written in full; a taken name costs the run neither a report nor its
    // exit code of 0.
    QCOMPARE(run.out.count("Report written: "), 3);
    for (int i = 0; i < names.size(); ++i) {
        QVERIFY2(stillPlanted(planted, names.at(i)), qPrintable(names.at(i)));
        QVERIFY2(targetUntouched(planted, targets.at(i)), qPrintable(targets.at(i)));
    }
    // The run took the next name of its second, all its files under it.
    const QStringList reports = QDir(m_dir->path()).entryList({"short_H1_*-2.html"}, QDir::Files);
    // With the plain name of its second taken, the run adds "-2". This holds even if only the .log
    // was planted and the .html name was free, because the files of a run share one base name.
    QCOMPARE(reports.size(), 1);
    // Cuts off ".html", five characters, to get the base that the other suffixes are added to.
    const QString base = m_dir->filePath(reports.first().chopped(5));
    for (const QString &own : zt_report::runFileSuffixes()) {
        const QFileInfo info(base + own);
        // Each file must be the run's own: regular, not reached through a link, and not empty.
        QVERIFY2(info.isFile() && !info.isSymLink() && info.size() > 0, qPrintable(base + own));
    }
    QFile log(base + QStringLiteral(".log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll().count("Plan \"short\" on "), 2); // its start and its verdict
}

void tst_hostile_files::fullDiskKeepsTheOlderCsv_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<bool>("older");
    // Channels 0-39 give 40 channels' worth of results, enough to push the CSV past the cap of 256
    // used below.
    const QStringList sweep{"sweep", "EN_RX_TEST_CMD", "--channels", "0-39", "--dwell", "20"};
    const QStringList per{"per", "--expected", "1500", "--channels", "0-39", "--dwell", "20"};
    QTest::newRow("sweep over an older file") << sweep << true;
    QTest::newRow("sweep, no file before") << sweep << false;
    QTest::newRow("per over an older file") << per << true;
}

// Files capped below the CSV's size (above the port's lock file): the CSV is refused whole,
// said, and the exit code tells a script.
void tst_hostile_files::fullDiskKeepsTheOlderCsv()
{
#ifdef Q_OS_LINUX
    QFETCH(QStringList, command);
    QFETCH(bool, older);
    zt_virtual_controller device;
    QVERIFY(device.start());
    const QString csv = m_dir->filePath(QStringLiteral("out.csv"));
    if (older) {
        QFile file(csv);
        // The older content is short enough to stay under the cap, so only the new CSV can run
        // into it.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kPrecious);
    }
    const ProcessRun run
        = runProgramWithFileLimit(QStringLiteral(SONDRY_CLI_BIN),
                                  QStringList{"--port", device.portPath(), "--color", "never"}
                                      + command + QStringList{"--csv", csv},
                                  m_dir->path(), 256);
    // Exit code 4 means that the output is not complete; the log and results database tests expect
    // the same code.
    QCOMPARE(run.exitCode, 4);
    const QByteArray said = run.out + run.err;
    // "File too large" is the system's text for a write beyond the file size limit, which plays
    // the part of the full disk here. Finding it shows that the real cause is passed on to the
    // user.
    QVERIFY2(said.contains("ERROR: Cannot write the CSV file " + csv.toUtf8() + ": File too large"),
             said.constData());
    QStringList expected;
    if (older) {
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), kPrecious);
        expected << QStringLiteral("out.csv");
    }
    // Hidden and System files are listed too, so an abandoned temporary file would show. With an
    // older CSV only that one may be there; without one the folder must hold no files, not even a
    // partial CSV.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System), expected);
#else
    QSKIP("needs a file size limit");
#endif
}

void tst_hostile_files::fullDiskLogSaysSo_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::newRow("sweep") << QStringList{"sweep", "EN_RX_TEST_CMD", "--channels",
                                          "0-39",  "--dwell",        "5"};
    QTest::newRow("per") << QStringList{"per",     "--expected", "1",       "--channels", "0-39",
                                        "--dwell", "5",          "--limit", "100"};
}

// A --log file that fills up during a run: said once, and the exit code tells a script that
// the log is not whole.
void tst_hostile_files::fullDiskLogSaysSo()
{
#ifdef Q_OS_LINUX
    QFETCH(QStringList, command);
    zt_virtual_controller device;
    QVERIFY(device.start());
    const QString log = m_dir->filePath(QStringLiteral("run.log"));
    // The log grows line by line, so it opens normally and meets the cap of 512 only in the middle
    // of the run, unlike a file refused at the start.
    const ProcessRun run
        = runProgramWithFileLimit(QStringLiteral(SONDRY_CLI_BIN),
                                  QStringList{"--port", device.portPath(), "--color", "never"}
                                      + command + QStringList{"--log", log},
                                  m_dir->path(), 512);
    QCOMPARE(run.exitCode, 4);
    const QByteArray error = "ERROR: Cannot write the log file " + log.toUtf8();
    QVERIFY2(run.err.contains(error), run.err.constData());
    // Once the cap is reached, later lines cannot be written either, yet the error must not be
    // repeated for each of them.
    QCOMPARE(run.err.count(error), 1);
#else
    QSKIP("needs a file size limit");
#endif
}

// A results database that fills up in a plan whose unit fails: said at the end, and the exit
// code is 4, not the failure's 1 under which it used to vanish.
void tst_hostile_files::fullDiskPlanSaysSo()
{
#ifdef Q_OS_LINUX
    zt_virtual_controller device;
    QVERIFY(device.start());
    QJsonArray steps{QJsonObject{{"type", "ble_rx"}, {"channel", 1}}};
    // Together with the first and last steps this makes 32 steps, whose results give the database
    // enough to write to reach the cap.
    for (int i = 0; i < 30; ++i)
        steps.append(QJsonObject{{"type", "wait"}, {"ms", 1}});
    // The minimum of 60000 is far out of reach for a reception this short, so the unit fails
    // whatever happens to the database.
    steps.append(QJsonObject{{"type", "test_end"}, {"expect", QJsonObject{{"min", 60000}}}});
    QFile plan(m_dir->filePath(QStringLiteral("failing.json")));
    QVERIFY(plan.open(QIODevice::WriteOnly));
    plan.write(QJsonDocument(QJsonObject{{"name", "failing"}, {"steps", steps}}).toJson());
    plan.close();
    const QStringList arguments{"plan",   "failing.json", "--port",  device.portPath(),
                                "--unit", "F1",           "--color", "never"};
    // Made first without a cap, so the database itself opens; then its write-ahead log cannot
    // grow past the cap while the reports (a few kB) still fit.
    ProcessRun run = runProgram(QStringLiteral(SONDRY_CLI_BIN), arguments, m_dir->path());
    // Shows that the plan fails by itself with code 1, so the 4 of the capped run can only come
    // from the results that were not stored.
    QCOMPARE(run.exitCode, 1);
    run = runProgramWithFileLimit(QStringLiteral(SONDRY_CLI_BIN), arguments, m_dir->path(), 33000);
    QCOMPARE(run.exitCode, 4);
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    QVERIFY2(run.out.contains("ERROR: Cannot write the results file sondry-results.sqlite"),
             run.out.constData());
    // Losing the database must not hide the verdict: FAIL is still printed and the three reports
    // are still written.
    QVERIFY(run.out.contains("Plan \"failing\" on " + device.portPath().toUtf8() + ": FAIL"));
    QCOMPARE(run.out.count("Report written: "), 3);
    // The summary has to be the very last line, where it is not buried under the step output. The
    // output was trimmed before the split, as its final newline would otherwise leave an empty
    // last entry.
    QCOMPARE(lines.last(),
             QByteArray("ERROR: Not every result of this plan reached the results database"));
#else
    QSKIP("needs a file size limit");
#endif
}

void tst_hostile_files::damagedProgramSaysSo_data()
{
    QTest::addColumn<int>("change");
    // The sign picks the kind of damage: a negative number shortens the file by that much, a
    // positive one adds as many bytes at its end.
    QTest::newRow("ten bytes cut off") << -10;
    QTest::newRow("ten bytes appended") << 10;
}

void tst_hostile_files::damagedProgramSaysSo()
{
    QFETCH(int, change);
    // The damage is done to a copy, so the built program stays whole for the other tests.
    const QString copy = m_dir->filePath(QStringLiteral("sondry-assist"));
    QVERIFY(QFile::copy(QStringLiteral(SONDRY_ASSIST_BIN), copy));
    QFile file(copy);
    if (change < 0) {
        QVERIFY(file.resize(file.size() + change));
    } else {
        // Append keeps the content and writes after it; opening with WriteOnly alone would empty
        // the program file.
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write(QByteArray(change, 'x')), qint64(change));
        // Linux refuses to execute a file that is still open for writing, so it has to be closed
        // before the start below.
        file.close();
    }
    // Adds the owner's execute bit to the permissions the copy already has, since the copy is
    // started directly.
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
                     // Output is gathered over the polls, because a single read may return only
                     // part of the warning.
                     said += program.readAllStandardError();
                     return said.contains(warning);
                 },
                 30000),
             said.constData());
    // The damage costs the help and not the program: it must still be running after the warning.
    QCOMPARE(program.state(), QProcess::Running);
    program.kill();
    program.waitForFinished();
    QCOMPARE(said.count(warning), 1);
}

// A full GUI application is needed, because the run log test creates a MainWindow in this process.
QTEST_MAIN(tst_hostile_files)
#include "tst_hostile_files.moc"
