// How the program behaves once installed: the check of its own file from a shell, the working
// folder it is told to use (a desktop menu starts it in the home folder), and the menu entry
// that shows that folder.
#include "mainwindow.h"
#include "sondry_version.h"
#include "window_rig.h"
#include "workdir.h"
#include "zt_desktop.h"
#include "zt_workdir.h"
#include "zt_working_folder_menu.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kProcessWaitMs = 60000;

// The opener is handed over as a plain function, which carries no state of its own, so its record
// and its answer live here. init() resets both before every row.
QList<QUrl> g_opened;
bool g_openSucceeds = true;

bool recordOpen(const QUrl &qUrl)
{
    g_opened << qUrl;
    return g_openSucceeds;
}

// The built window with its resource package, copied so a copy can be damaged.
bool copyProgram(const QString &qsTarget)
{
    // The permissions are set afresh because changeByte() and the cut need to write to the copy
    // and the test then has to run it, whatever rights the built file has. QFile::copy() refuses
    // an existing target, so each copy needs a new path.
    return QFile::copy(QStringLiteral(SONDRY_ASSIST_BIN), qsTarget)
           && QFile::setPermissions(qsTarget,
                                    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A negative position counts from the end.
bool changeByte(const QString &qsPath, qint64 position)
{
    // Opened for reading and writing, which keeps the content in place. In a file of 5000 bytes,
    // position -100 becomes 4900.
    QFile file(qsPath);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    if (position < 0)
        position += file.size();
    char byte = 0;
    // Reading the byte moves the position on by one, so a second seek is needed to write over the
    // same byte and not the next one.
    if (!file.seek(position) || !file.getChar(&byte) || !file.seek(position))
        return false;
    // An exclusive or with a value other than zero changes the byte whatever it held, so the
    // damage cannot turn out to be none.
    return file.putChar(char(byte ^ 0x5a));
}

// A module as built from another revision: its build tag differs.
bool copyOfOtherBuild(const QString &qsModule, const QString &qsTarget)
{
    // Finds the version followed by a plus sign and changes the first character after it: 'f'
    // becomes 'e', anything else becomes 'f', so the tag differs in every case. The length stays
    // the same, which keeps all offsets in the library valid, so it can still be loaded and asked
    // for its tag. Returns false if the tag is not found.
    QFile source(qsModule);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = source.readAll();
    const QByteArray tag = QByteArrayLiteral(SONDRY_VERSION "+");
    const int at = bytes.indexOf(tag);
    if (at < 0)
        return false;
    bytes[at + tag.size()] = bytes.at(at + tag.size()) == 'f' ? 'e' : 'f';
    QFile target(qsTarget);
    return target.open(QIODevice::WriteOnly) && target.write(bytes) == bytes.size();
}

// Whether the running process has mapped a library whose file name starts with qsName.
bool hasMapped(qint64 pid, const QString &qsName)
{
    // Reads the process's memory map from /proc, so it works on Linux and only while the process
    // is alive. The leading slash ties the match to the start of a file name, and a version suffix
    // after .so does not matter.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly)
           && maps.readAll().contains(QByteArray("/" + qsName.toLatin1()));
}

} // namespace

class tst_installed : public WindowRig
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void checkIntegrity_data();
    void checkIntegrity();
    void resolve_data();
    void resolve();
    void workdirOption_data();
    void workdirOption();
    void workdirUnusable();
    void panelsModule_data();
    void panelsModule();
    void httpsModule_data();
    void httpsModule();
    void folderMenu_data();
    void folderMenu();
    void folderMenuTranslated();

private:
    std::unique_ptr<WorkDir> m_dir;
    // The opener that was in force before the test, kept so that cleanup() can put it back.
    zt_desktop::UrlOpener m_previousOpener = nullptr;
};

void tst_installed::init()
{
    // Runs before every data row, so each row gets a folder of its own and copies left by an
    // earlier row cannot be picked up as modules beside the program.
    m_dir = std::make_unique<WorkDir>();
    QVERIFY(m_dir->isValid());
    g_opened.clear();
    g_openSucceeds = true;
    m_previousOpener = zt_desktop::setUrlOpener(&recordOpen);
}

void tst_installed::cleanup()
{
    // The window goes first, while the recording opener and the folder are still there for
    // whatever it does on its way out. The folder goes last.
    m_window.reset();
    zt_desktop::setUrlOpener(m_previousOpener);
    m_dir.reset();
}

void tst_installed::checkIntegrity_data()
{
    // In the expected text %1 stands for the path of the copied program, which is known only once
    // the row's folder exists; checkIntegrity() fills it in.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");

    QTest::newRow("as built") << QString() << 0
                              << "The program file %1 and its resource package are intact.";
    QTest::newRow("program image changed")
        << "image" << 1 << "ERROR: The program file %1 has been altered or damaged.";
    QTest::newRow("package data changed")
        << "package" << 1 << "ERROR: The program file %1 has been altered or damaged.";
    QTest::newRow("package cut off")
        << "cut" << 1 << "ERROR: The program file %1 carries no resource package.";
}

void tst_installed::checkIntegrity()
{
    QFETCH(QString, damage);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    const QString program = m_dir->filePath(QStringLiteral("sondry-assist"));
    QVERIFY(copyProgram(program));
    if (damage == QLatin1String("image")) {
        QVERIFY(changeByte(program, 1000));
    } else if (damage == QLatin1String("package")) {
        // Before the 32-byte header at the end lies the package's own data.
        QVERIFY(changeByte(program, -100));
    } else if (damage == QLatin1String("cut")) {
        // Takes off exactly the header. The package data is still in the file, but nothing at the
        // end announces it any more, so the program must report no package and not a damaged one.
        QFile file(program);
        QVERIFY(file.resize(file.size() - 32));
    }

    QProcess process;
    // No display: the check must not need one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The test itself may run with a platform such as offscreen set in its environment. Inherited
    // by the child process, it would hide a check that does need a display.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    process.setProcessEnvironment(environment);
    process.start(program, {QStringLiteral("--check-integrity")});
    QVERIFY(process.waitForFinished(kProcessWaitMs));
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    // Success is reported on standard output and trouble on standard error, so the stream to read
    // follows from the expected exit code.
    const QString output = QString::fromUtf8(exitCode == 0 ? process.readAllStandardOutput()
                                                           : process.readAllStandardError());
    QVERIFY2(output.contains(says.arg(program)), qPrintable(output));
}

void tst_installed::resolve_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("folder");

    // A relative folder is expected below the test's working folder.
    QTest::newRow("relative") << "runs/today"
                              << "runs/today";
    // "runs/.." cancels out, which leaves "../lab": a folder beside the working folder, not below
    // it.
    QTest::newRow("climbing out") << "runs/../../lab"
                                  << "../lab";
    // The doubled slash and the one at the end are both dropped.
    QTest::newRow("absolute") << "/srv/lab//runs/"
                              << "/srv/lab/runs";
    QTest::newRow("per-user data folder")
        << zt_workdir::userDataToken()
        << QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // No folder given stays no folder: the empty text must not turn into the current folder.
    QTest::newRow("empty") << QString() << QString();
}

void tst_installed::resolve()
{
    QFETCH(QString, argument);
    QFETCH(QString, folder);
    // The empty text counts as relative too; without the second condition the "empty" row would
    // expect the test's working folder instead of an empty result.
    if (QDir::isRelativePath(folder) && !folder.isEmpty())
        folder = QDir::cleanPath(QDir::current().filePath(folder));
    QCOMPARE(zt_workdir::resolve(argument), folder);
}

void tst_installed::workdirOption_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("window");

    // The program starts in "started"; folders are named from the test's own folder.
    QTest::newRow("new nested folder") << "lab/runs"
                                       << "started/lab/runs" << false;
    // Seen from "started", ".." is the test's own folder, written as "." in the second column,
    // where names count from that folder.
    QTest::newRow("existing folder") << ".."
                                     << "." << false;
    QTest::newRow("per-user data folder")
        << zt_workdir::userDataToken() << "xdg/sondry-assist" << false;
    QTest::newRow("window in a new folder") << "bench"
                                            << "started/bench" << true;
}

void tst_installed::workdirOption()
{
    QFETCH(QString, argument);
    QFETCH(QString, folder);
    QFETCH(bool, window);
    // The folder has to exist before the process starts, because it is set as the process's
    // working directory below.
    const QString started = m_dir->filePath(QStringLiteral("started"));
    QVERIFY(QDir().mkpath(started));
    // Cleaned so that the "." of the existing folder row gives the plain path of the test's
    // folder.
    const QString expected = QDir::cleanPath(m_dir->filePath(folder));

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Moves the per-user data folder into the test's folder, so the row that asks for it neither
    // reads nor changes the data of whoever runs the test.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir->filePath(QStringLiteral("xdg")));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(started);
    QStringList arguments{QStringLiteral("--workdir"), argument};
    // With the check option the program ends by itself and its exit code can be tested. Without it
    // the window stays open until it is told to stop, hence the two branches below.
    if (!window)
        arguments << QStringLiteral("--check-integrity");
    process.start(QStringLiteral(SONDRY_ASSIST_BIN), arguments);
    QVERIFY(process.waitForStarted(kProcessWaitMs));
    if (window) {
        // The window keeps its settings where it was told to.
        QTRY_VERIFY_WITH_TIMEOUT(
            QFile::exists(QDir(expected).filePath(QStringLiteral("sondry-assist.ini"))),
            kProcessWaitMs);
        process.terminate();
        QVERIFY(process.waitForFinished(kProcessWaitMs));
    } else {
        QVERIFY(process.waitForFinished(kProcessWaitMs));
        QCOMPARE(process.exitCode(), 0);
        // The check leaves its trace in the working folder.
        QVERIFY(QFile::exists(QDir(expected).filePath(QStringLiteral("trace_log.txt"))));
    }
    // Nothing is left where the program was started.
    QCOMPARE(QDir(started).entryList(QDir::Files), QStringList());
}

void tst_installed::workdirUnusable()
{
    // A plain file with the name of the parent folder: "taken/runs" can then not be created,
    // whatever rights the user has.
    QFile blocker(m_dir->filePath(QStringLiteral("taken")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QProcess process;
    process.setWorkingDirectory(m_dir->path());
    process.start(QStringLiteral(SONDRY_ASSIST_BIN),
                  {QStringLiteral("--workdir"), QStringLiteral("taken/runs")});
    QVERIFY(process.waitForFinished(kProcessWaitMs));
    // 2 tells a working folder that cannot be used from a failed integrity check, which ends with
    // 1.
    QCOMPARE(process.exitCode(), 2);
    const QString error = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(error.contains("ERROR: The working folder " + m_dir->filePath("taken/runs")
                            + " cannot be created"),
             qPrintable(error));
    // The program must not fall back to the folder it was started in, so no settings file may turn
    // up there.
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("sondry-assist.ini"))));
}

// The window's chart and database panels come from a module the program loads after its first
// paint: from beside it, or not at all (the window still works, and says why).
void tst_installed::panelsModule_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("says");
    QTest::newRow("beside the program") << "as built" << QString();
    QTest::newRow("missing") << "none"
                             << "ERROR: The Measurement, Plans and Results panels cannot be "
                                "shown: sondry-assist-panels.so is missing beside the program";
    QTest::newRow("of another build")
        << "other build"
        << "ERROR: The Measurement, Plans and Results panels cannot be shown: %1 belongs to "
           "another build of the program";
}

void tst_installed::panelsModule()
{
#ifndef SONDRY_PANELS_MODULE_FILE
    // Depends on how the program was built: with the panels linked in there is no module to leave
    // out or exchange.
    QSKIP("the panels are linked into the program");
#else
    QFETCH(QString, module);
    QFETCH(QString, says);
    QString program = QStringLiteral(SONDRY_ASSIST_BIN);
    const QString copied = m_dir->filePath(QStringLiteral("sondry-assist-panels.so"));
    // A copy in the test's folder has nothing beside it, which is all the "none" row needs. The
    // "as built" row runs the program in place, next to its real module.
    if (module != QLatin1String("as built")) {
        program = m_dir->filePath(QStringLiteral("sondry-assist"));
        QVERIFY(copyProgram(program));
    }
    if (module == QLatin1String("other build")) {
        // The altered module gets the name the program looks for, so it is found and then turned
        // down for its build tag. The message names this full path in place of %1.
        QVERIFY(copyOfOtherBuild(QStringLiteral(SONDRY_PANELS_MODULE_FILE), copied));
        says = says.arg(copied);
    }
    const QString work = m_dir->filePath(QStringLiteral("work"));
    QProcess process;
    process.start(program, {QStringLiteral("--workdir"), work});
    QVERIFY(process.waitForStarted(kProcessWaitMs));
    const auto textOf = [&work](const QStringList &patterns) {
        QByteArray text;
        // The folder is listed anew on each call, since the files appear while the test is
        // polling. Before the program has made the folder the text is simply empty.
        const QDir dir(work);
        for (const QString &name : dir.entryList(patterns, QDir::Files)) {
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                text += file.readAll();
        }
        return QString::fromUtf8(text);
    };
    const QStringList logs{QStringLiteral("*.log")};
    if (says.isEmpty()) {
        // The panels' sizes are recorded once they are built and laid out.
        QTRY_VERIFY_WITH_TIMEOUT(textOf({QStringLiteral("sondry-assist.ini")})
                                     .contains(QLatin1String("measurement_size=")),
                                 kProcessWaitMs);
        // Looked at only after the sizes have been recorded. By then the panels have been loaded
        // and laid out, so an error on the way there would already be in the log.
        QVERIFY2(!textOf(logs).contains(QLatin1String("ERROR")), qPrintable(textOf(logs)));
    } else {
        QTRY_VERIFY2_WITH_TIMEOUT(textOf(logs).contains(says), qPrintable(textOf(logs)),
                                  kProcessWaitMs);
    }
    // The window is still there either way.
    QCOMPARE(process.state(), QProcess::Running);
    process.terminate();
    QVERIFY(process.waitForFinished(kProcessWaitMs));
#endif
}

// The server client's HTTPS half is a module the program loads only once a web service is
// configured: without one the program never maps the network library.
void tst_installed::httpsModule_data()
{
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("says");
    // The configuration names none of its TLS files, so the module's own check speaks.
    const QString problems
        = QStringLiteral("ERROR: The web service is not used: SERVER/client_cert "
                         "() cannot be read");
    QTest::newRow("no service") << false << "as built" << QString();
    QTest::newRow("beside the program") << true << "as built" << problems;
    QTest::newRow("missing") << true << "none"
                             << "ERROR: The web service is not used: no HTTPS client: "
                                "sondry-assist-https.so is missing beside the program";
    QTest::newRow("of another build")
        << true << "other build"
        << "ERROR: The web service is not used: no HTTPS client: %1 belongs to another build of "
           "the program";
}

void tst_installed::httpsModule()
{
#ifndef SONDRY_HTTPS_MODULE_FILE
    QSKIP("the HTTPS client is linked into the program");
#else
    QFETCH(bool, configured);
    QFETCH(QString, module);
    QFETCH(QString, says);
    QString program = QStringLiteral(SONDRY_ASSIST_BIN);
    // The copied program has no HTTPS module beside it unless the "other build" row puts one
    // there.
    if (module != QLatin1String("as built")) {
        program = m_dir->filePath(QStringLiteral("sondry-assist"));
        QVERIFY(copyProgram(program));
        // The panels module has to come along with the copy: the test waits below for the panels'
        // size in the settings, and without the module that wait would run into its time limit.
        QVERIFY(QFile::copy(QStringLiteral(SONDRY_PANELS_MODULE_FILE),
                            m_dir->filePath(QStringLiteral("sondry-assist-panels.so"))));
    }
    if (module == QLatin1String("other build")) {
        const QString copied = m_dir->filePath(QStringLiteral("sondry-assist-https.so"));
        QVERIFY(copyOfOtherBuild(QStringLiteral(SONDRY_HTTPS_MODULE_FILE), copied));
        says = says.arg(copied);
    }
    const QDir work(m_dir->filePath(QStringLiteral("work")));
    // Made by the test and not left to the program, because the settings file must be in it before
    // the program starts.
    QVERIFY(work.mkpath(QStringLiteral(".")));
    if (configured) {
        QFile settings(work.filePath(QStringLiteral("sondry-assist.ini")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        // Gives a service but no client certificate, which is enough to make the program load the
        // module and then refuse the service.
        settings.write("[SERVER]\nbase_url=https://127.0.0.1:9/\n");
    }
    QProcess process;
    process.start(program, {QStringLiteral("--workdir"), work.path()});
    QVERIFY(process.waitForStarted(kProcessWaitMs));
    const auto settingsText = [&work] {
        QFile file(work.filePath(QStringLiteral("sondry-assist.ini")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Once the panels are laid out, the window is long past its start.
    QTRY_VERIFY_WITH_TIMEOUT(settingsText().contains("measurement_size="), kProcessWaitMs);
    // Reading empties the buffer of the process, so the text is kept in a variable for both the
    // check and its failure message.
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    if (says.isEmpty())
        QVERIFY2(!errors.contains(QLatin1String("web service")), qPrintable(errors));
    else
        QVERIFY2(errors.contains(says), qPrintable(errors));
    // A module of another build is loaded before it refuses the program.
    QCOMPARE(hasMapped(process.processId(), QStringLiteral("libQt5Network.so")),
             configured && module != QLatin1String("none"));
    QCOMPARE(process.state(), QProcess::Running);
    process.terminate();
    QVERIFY(process.waitForFinished(kProcessWaitMs));
#endif
}

void tst_installed::folderMenu_data()
{
    QTest::addColumn<bool>("opens");
    QTest::newRow("file manager present") << true;
    QTest::newRow("no file manager") << false;
}

void tst_installed::folderMenu()
{
    QFETCH(bool, opens);
    // Set after init() has put it back to true, and before the menu entry is triggered.
    g_openSucceeds = opens;
    QVERIFY(startWindow());
    auto *menu = child<zt_working_folder_menu>("workingFolderMenu");
    // First in the menu bar.
    QCOMPARE(m_window->menuBar()->actions().value(0), menu->menuAction());
    QAction *open = menu->openAction();
    QCOMPARE(open->text(),
             "Open the working folder " + QDir::toNativeSeparators(QDir::currentPath()));

    QSignalSpy messages(m_window.get(), &ZT_MainWindow::showMessageBox);
    // Cuts the connections from the signal to the window itself, so the window shows no box during
    // the test. The spy is a receiver of its own and keeps recording.
    QObject::disconnect(m_window.get(), &ZT_MainWindow::showMessageBox, m_window.get(), nullptr);
    open->trigger();
    // Exactly one folder is asked for in both rows, so a failed attempt is not repeated.
    QCOMPARE(g_opened, QList<QUrl>{QUrl::fromLocalFile(QDir::currentPath())});
    if (opens) {
        QCOMPARE(messages.size(), 0);
    } else {
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).at(0).toString(),
                 "ERROR: The working folder " + QDir::toNativeSeparators(QDir::currentPath())
                     + " cannot be opened on this desktop");
    }
}

void tst_installed::folderMenuTranslated()
{
    QVERIFY(startWindow());
    auto *menu = child<zt_working_folder_menu>("workingFolderMenu");
    QCOMPARE(menu->title(), QStringLiteral("&Files"));
    // The first entry of the language menu switches to Chinese and the second, used below, back to
    // English.
    m_window->languageMenu()->actions().at(0)->trigger();
    QTRY_COMPARE(menu->title(), QStringLiteral("文件(&F)"));
    // Compared at once, without waiting: when the title has changed, the text of the entry must
    // have changed with it, and the folder's path must still be there.
    QCOMPARE(menu->openAction()->text(),
             QStringLiteral("打开工作文件夹 ") + QDir::toNativeSeparators(QDir::currentPath()));
    m_window->languageMenu()->actions().at(1)->trigger();
    QTRY_COMPARE(menu->title(), QStringLiteral("&Files"));
}

QTEST_MAIN(tst_installed)
#include "tst_installed.moc"
