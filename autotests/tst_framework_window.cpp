#include "zt_desktop.h"
#include "zt_helpaction.h"
#include "zt_helpviewer.h"
#include "zt_mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Counts the hooks the framework runs, in order.
class HookWindow : public ZT_MainWindow
{
public:
    explicit HookWindow(const QString &qsExecutablePath)
        : ZT_MainWindow(qsExecutablePath, nullptr)
    {}

    // The names are appended as the hooks run, so one list comparison checks both which hooks ran
    // and their order. It stays empty when the integrity check fails.
    QStringList calls;
    int retranslations = 0;

    QAction *chineseAction() const { return m_chineseAction; }
    QAction *englishAction() const { return m_englishAction; }
    // Null when the help menu lists real documents; the item exists only as a substitute for them.
    QAction *documentAction() const { return m_documentAction; }
    QAction *aboutAction() const { return m_aboutAction; }

protected:
    void retranslateUi() override
    {
        // Counts the call, then lets the base class do the work; without that call the menus would
        // keep their old language.
        ++retranslations;
        ZT_MainWindow::retranslateUi();
    }
    void startWork() override { calls << QStringLiteral("startWork"); }
    void workStarted() override { calls << QStringLiteral("workStarted"); }
    void workStartedLate() override { calls << QStringLiteral("workStartedLate"); }
};

// Waits for a modal widget to come up inside its own event loop, hands it to the inspector
// (which must close it) and counts it.
class ModalHandler : public QObject
{
public:
    using Inspector = std::function<void(QWidget *)>;

    explicit ModalHandler(Inspector inspector)
        : m_inspector(std::move(inspector))
    {
        // The timer also fires inside the nested event loop of a modal box, which is what lets the
        // handler act while the code under test is blocked. It is a member, so polling ends when
        // the handler is destroyed.
        connect(&m_timer, &QTimer::timeout, this, &ModalHandler::poll);
        m_timer.start(5);
    }

    // Tests compare this with 1 to show that exactly one box appeared, or with 0 to show that none
    // did.
    int handled = 0;

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        // A tick may come before the box is visible; it is then left for a later tick.
        if (!modal || !modal->isVisible())
            return;
        // Each tick that finds a visible modal widget counts. An inspector that left the box open
        // would be called again 5 ms later and push the count past 1.
        ++handled;
        m_inspector(modal);
    }

    Inspector m_inspector;
    QTimer m_timer;
};

// Copies of what the box showed, taken while it was open, so tests can compare them after it has
// closed.
struct BoxSeen
{
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// The returned handler keeps the pointer, so the BoxSeen must outlive it. The tests ensure this by
// declaring it first.
std::unique_ptr<ModalHandler> acceptMessageBox(BoxSeen *seen)
{
    return std::make_unique<ModalHandler>([seen](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (box) {
            seen->text = box->text();
            seen->icon = box->icon();
            seen->buttons = box->standardButtons();
        }
        // Closes the widget even if it is not a message box, since the blocked caller could not
        // continue otherwise. In that case the BoxSeen keeps its defaults and the later
        // comparisons fail.
        modal->close();
    });
}

// recordOpen is a free function with no access to the test object, so its record lives at file
// level. init() empties it before each test.
QList<QUrl> s_openedUrls;

// The answer recordOpen gives; false plays a desktop that has no program for the document.
bool s_desktopCanOpen = true;

bool recordOpen(const QUrl &qUrl)
{
    s_openedUrls.append(qUrl);
    return s_desktopCanOpen;
}

// Texts come back in menu order with their ampersands, so the comparisons also cover shortcut keys
// and escaping.
QStringList actionTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << action->text();
    return texts;
}

void writeFile(const QString &qsPath, const QByteArray &qbaData)
{
    // Creates the missing parent folders, so callers can name a nested file such as
    // docs/help/guide.html directly.
    QDir().mkpath(QFileInfo(qsPath).absolutePath());
    QFile file(qsPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(qbaData), qbaData.size());
}

} // namespace

class tst_FrameworkWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void alignCaptions_data();
    void alignCaptions();
    void alignLabelsPadsLabels();
    void parseBuildTime_data();
    void parseBuildTime();
    void versionAndBuildTime();

    void messageBoxIcon_data();
    void messageBoxIcon();
    void messageBoxShownWithIcon();
    void questionBoxAnswersPressedButton();

    void helpMenuWithoutDocuments_data();
    void helpMenuWithoutDocuments();
    void helpMenuWithDocuments();
    void helpMenuFromShippedGuides();
    void helpDocumentOpened_data();
    void helpDocumentOpened();
    void helpViewerFollowsLinks();
    void writeAndOpen_data();
    void writeAndOpen();

    void languageSwitch();
    void workingFolderLifetime();
    void integrityGate_data();
    void integrityGate();
    void closeEventReleasesBoxes();

private:
    // A stand-in program image, optionally carrying a package of docsFolder.
    QString makeProgram(const QString &qsName, const QString &qsDocsFolder = QString());

    std::unique_ptr<QTemporaryDir> m_temp;
    QDir m_dir;
    zt_desktop::UrlOpener m_previousOpener = nullptr;
};

void tst_FrameworkWindow::init()
{
    // Assigning a new folder deletes the one from the previous test, so no program or document
    // file carries over.
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    m_dir.setPath(m_temp->path());
    s_openedUrls.clear();
    s_desktopCanOpen = true;
    // The earlier opener is kept so that cleanup() can put it back.
    m_previousOpener = zt_desktop::setUrlOpener(&recordOpen);
}

void tst_FrameworkWindow::cleanup()
{
    zt_desktop::setUrlOpener(m_previousOpener);
}

QString tst_FrameworkWindow::makeProgram(const QString &qsName, const QString &qsDocsFolder)
{
    const QString qsPath = m_dir.filePath(qsName);
    QByteArray image;
    // A fixed pattern, 3, 10, 17 and so on modulo 256, gives the same 4096 bytes on each run. The
    // length also puts byte 100, which integrityGate flips, well inside the image.
    for (int i = 0; i < 4096; ++i)
        image.append(char((i * 7 + 3) & 0xff));
    QFile file(qsPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size())
        return QString();
    // Closing flushes the image to disk before the pack tool opens the same file.
    file.close();
    if (qsDocsFolder.isEmpty())
        return qsPath;

    QProcess pack;
    pack.start(QStringLiteral(SONDRY_PACK_BIN), {qsPath, qsDocsFolder});
    // Waits without a time limit. Failure to start, a crash and a non-zero exit code all count as
    // failed packing.
    if (!pack.waitForFinished(-1) || pack.exitStatus() != QProcess::NormalExit
        || pack.exitCode() != 0) {
        qWarning("sondry-pack failed: %s %s", qPrintable(pack.errorString()),
                 pack.readAllStandardError().constData());
        return QString();
    }
    return qsPath;
}

void tst_FrameworkWindow::alignCaptions_data()
{
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("expected");

    // The longest caption takes 9 columns, so "Port" gets 5 blanks before its colon and "Baudrate"
    // gets 1.
    QTest::newRow("english serial captions")
        << QStringList{"Port", "Baudrate", "Data Bits", "Parity", "Stop Bits", "Flow Type"}
        << QStringList{
               "Port     :", "Baudrate :", "Data Bits:", "Parity   :", "Stop Bits:", "Flow Type:"};
    // A Chinese character fills two columns: the longest caption has 4 characters and so 8
    // columns, which leaves 4 blanks for the two-character caption and 2 for the three-character
    // one.
    QTest::newRow("chinese captions count two columns")
        << QStringList{"端口", "波特率", "流控类型"}
        << QStringList{"端口    :", "波特率  :", "流控类型:"};
    // "Port" is 4 columns and the three Chinese characters are 6, so "Port" gets 2 blanks although
    // it has more characters.
    QTest::newRow("mixed scripts")
        << QStringList{"Port", "端口号"} << QStringList{"Port  :", "端口号:"};
    QTest::newRow("surrounding blanks ignored")
        << QStringList{"  Port ", "Parity\t"} << QStringList{"Port  :", "Parity:"};
    QTest::newRow("empty list") << QStringList() << QStringList();
}

void tst_FrameworkWindow::alignCaptions()
{
    QFETCH(QStringList, captions);
    QFETCH(QStringList, expected);
    QCOMPARE(ZT_MainWindow::alignCaptions(captions), expected);
}

void tst_FrameworkWindow::alignLabelsPadsLabels()
{
    QLabel port(QStringLiteral("Port"));
    QLabel flow(QStringLiteral("Flow Type"));
    // A null entry in the list is skipped and must not disturb the width taken from the other
    // labels.
    ZT_MainWindow::alignLabels({&port, nullptr, &flow});
    QCOMPARE(port.text(), QStringLiteral("Port     :"));
    QCOMPARE(flow.text(), QStringLiteral("Flow Type:"));
}

void tst_FrameworkWindow::parseBuildTime_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QDateTime>("expected");

    // This is the form of the compiler's __DATE__, which pads a one-digit day with a blank instead
    // of a zero.
    QTest::newRow("one-digit day padded with a blank")
        << "Feb  3 2022"
        << "16:04:35" << QDateTime(QDate(2022, 2, 3), QTime(16, 4, 35));
    QTest::newRow("two-digit day") << "Dec 23 2021"
                                   << "00:00:01" << QDateTime(QDate(2021, 12, 23), QTime(0, 0, 1));
    QTest::newRow("unknown month") << "Foo 23 2021"
                                   << "00:00:01" << QDateTime();
    QTest::newRow("bad time") << "Dec 23 2021"
                              << "25:00" << QDateTime();
}

void tst_FrameworkWindow::parseBuildTime()
{
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(QDateTime, expected);
    // Input that cannot be parsed gives 0, so the rows with an invalid expected time compare
    // against 0 instead of a date.
    QCOMPARE(ZT_MainWindow::parseBuildTime(date, time),
             expected.isValid() ? expected.toMSecsSinceEpoch() : qint64(0));
}

void tst_FrameworkWindow::versionAndBuildTime()
{
    // The using declarations make the inherited members public here, so the test can call them
    // without widening the base class.
    class Probe : public HookWindow
    {
    public:
        using HookWindow::HookWindow;
        using ZT_MainWindow::buildTime;
        using ZT_MainWindow::versionInfo;
    };
    Probe window(makeProgram(QStringLiteral("plain")));
    window.setTitle(QStringLiteral("Sondry Assist 1.0.4"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Sondry Assist 1.0.4"));

    const QStringList info = window.versionInfo();
    QCOMPARE(info.size(), 2);
    QCOMPARE(info.at(0), QStringLiteral("Sondry Assist 1.0.4"));
    // Only the form is checked, 40 lower-case hexadecimal digits, not a particular value.
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{40}$")).match(info.at(1)).hasMatch(),
             qPrintable(info.at(1)));

    const QString stamp = window.buildTime();
    // The pattern demands a two-digit day, as in "Feb 03 2022". Its two captured parts then go
    // back through parseBuildTime, which shows that the displayed stamp can be parsed again.
    const auto match
        = QRegularExpression(
              QStringLiteral("^([A-Z][a-z]{2} \\d{2} \\d{4}) - (\\d{2}:\\d{2}:\\d{2})$"))
              .match(stamp);
    QVERIFY2(match.hasMatch(), qPrintable(stamp));
    QVERIFY(ZT_MainWindow::parseBuildTime(match.captured(1), match.captured(2)) > 0);
    QVERIFY(window.programBuildTime() > 0);
}

void tst_FrameworkWindow::messageBoxIcon_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");

    // Seven texts run under both interface languages, 14 rows in all, because the icon must follow
    // the words in the text and not the current language. The suffix keeps the row names distinct.
    for (const bool chinese : {false, true}) {
        const char *suffix = chinese ? " (Chinese)" : " (English)";
        QTest::addRow("ERROR prefix%s", suffix)
            << chinese << QStringLiteral("ERROR: x") << int(QMessageBox::Critical);
        QTest::addRow("错误%s", suffix)
            << chinese << QStringLiteral("错误：端口未打开") << int(QMessageBox::Critical);
        QTest::addRow("警告%s", suffix)
            << chinese << QStringLiteral("警告：电量低") << int(QMessageBox::Warning);
        QTest::addRow("WARNING%s", suffix)
            << chinese << QStringLiteral("WARNING: low battery") << int(QMessageBox::Warning);
        // Error outranks warning even when the warning comes first in the text.
        QTest::addRow("error and warning%s", suffix)
            << chinese << QStringLiteral("WARNING: then ERROR") << int(QMessageBox::Critical);
        QTest::addRow("neither%s", suffix)
            << chinese << QStringLiteral("Open device[COM3] successfully")
            << int(QMessageBox::Information);
        // The match is case-sensitive: "error" inside an ordinary sentence must not turn it into
        // an alarm.
        QTest::addRow("lower-case error%s", suffix)
            << chinese << QStringLiteral("no error here") << int(QMessageBox::Information);
    }
}

void tst_FrameworkWindow::messageBoxIcon()
{
    QFETCH(bool, chinese);
    QFETCH(QString, text);
    QFETCH(int, icon);

    HookWindow window(makeProgram(QStringLiteral("plain")));
    if (chinese) {
        window.chineseAction()->trigger();
        // Proves that the translation is really in force; otherwise the Chinese rows would merely
        // repeat the English ones.
        QCOMPARE(ZT_MainWindow::tr("ERROR"), QStringLiteral("错误"));
    }
    QCOMPARE(int(ZT_MainWindow::messageBoxIcon(text)), icon);
}

void tst_FrameworkWindow::messageBoxShownWithIcon()
{
    HookWindow window(makeProgram(QStringLiteral("plain")));
    window.setTitle(QStringLiteral("Sondry Assist"));
    BoxSeen seen;
    auto handler = acceptMessageBox(&seen);

    // Asked for through the signal, as another thread would.
    emit window.showMessageBox(QStringLiteral("警告：电量低"));
    // QTRY_COMPARE keeps processing events while it waits, so the handler's timer can fire and a
    // queued request can be delivered.
    QTRY_COMPARE(handler->handled, 1);
    QCOMPARE(seen.text, QStringLiteral("警告：电量低"));
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The box object is still there after being closed, and it carries the window's title.
    QCOMPARE(window.messageBox()->windowTitle(), QStringLiteral("Sondry Assist"));
}

void tst_FrameworkWindow::questionBoxAnswersPressedButton()
{
    HookWindow window(makeProgram(QStringLiteral("plain")));
    QMessageBox::StandardButtons buttons;
    QString text;
    ModalHandler handler([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        buttons = box->standardButtons();
        text = box->text();
        // Presses a real button instead of closing the box, so the returned value can be tied to
        // the button.
        box->button(QMessageBox::No)->click();
    });

    // This call blocks until the handler has clicked, so the captured values can be compared
    // directly afterwards.
    QCOMPARE(window.showQuestionMessageBox(QStringLiteral("Overwrite?")), QMessageBox::No);
    QCOMPARE(handler.handled, 1);
    QCOMPARE(text, QStringLiteral("Overwrite?"));
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
}

void tst_FrameworkWindow::helpMenuWithoutDocuments_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("warned");

    // Without a package the answer also says why help is missing.
    QTest::newRow("no package") << QStringList() << true;
    // An intact package that merely holds no help gets the plain answer without a warning.
    QTest::newRow("package without help folder") << QStringList{"config/settings.txt"} << false;
    // An image does not count as a document, so this package is treated like one with no help.
    QTest::newRow("help folder without documents") << QStringList{"help/logo.png"} << false;
}

void tst_FrameworkWindow::helpMenuWithoutDocuments()
{
    QFETCH(QStringList, files);
    QFETCH(bool, warned);
    QString qsDocs;
    // With no files qsDocs stays empty, which makes makeProgram skip packing altogether.
    if (!files.isEmpty()) {
        qsDocs = m_dir.filePath(QStringLiteral("docs"));
        for (const QString &qsFile : files)
            writeFile(qsDocs + QLatin1Char('/') + qsFile, "content");
    }
    const QString qsProgram = makeProgram(QStringLiteral("program"), qsDocs);
    QVERIFY(!qsProgram.isEmpty());

    HookWindow window(qsProgram);
    QCOMPARE(actionTexts(window.helpMenu()),
             (QStringList{QStringLiteral("Document(&H)"), QStringLiteral("About(&A)")}));
    QCOMPARE(window.helpMenu()->title(), QStringLiteral("Help(&H)"));

    BoxSeen seen;
    auto handler = acceptMessageBox(&seen);
    window.documentAction()->trigger();
    QTRY_COMPARE(handler->handled, 1);
    const QString answer
        = QStringLiteral("No help document, please contact KESTA if you need help.");
    if (warned) {
        // The reason follows the answer on a new line. Its word WARNING is also what raises the
        // icon from Information to Warning, as messageBoxIcon picks the icon from the text.
        QCOMPARE(seen.text, answer
                                + QStringLiteral("\nWARNING: Help is unavailable: the program "
                                                 "file carries no intact resource package."));
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(window.packageWarning(),
                 QStringLiteral("WARNING: Help is unavailable: the program file carries no "
                                "intact resource package."));
    } else {
        QCOMPARE(seen.text, answer);
        QCOMPARE(seen.icon, QMessageBox::Information);
        QVERIFY(window.packageWarning().isEmpty());
    }
    QVERIFY(s_openedUrls.isEmpty());
}

void tst_FrameworkWindow::helpMenuWithDocuments()
{
    const QString qsDocs = m_dir.filePath(QStringLiteral("docs"));
    writeFile(qsDocs + QStringLiteral("/help/User Guide (English).html"), "<html>en</html>");
    writeFile(qsDocs + QStringLiteral("/help/用户指南（中文）.html"), "<html>zh</html>");
    writeFile(qsDocs + QStringLiteral("/help/Tips & Tricks.txt"), "tips");
    writeFile(qsDocs + QStringLiteral("/help/logo.png"), "png");
    const QString qsProgram = makeProgram(QStringLiteral("program"), qsDocs);
    QVERIFY(!qsProgram.isEmpty());

    HookWindow window(qsProgram);
    // With documents present, the substitute item is not created.
    QVERIFY(!window.documentAction());
    const QList<QAction *> actions = window.helpMenu()->actions();
    // Entries are file names without their suffix, and the image is left out. The ampersand is
    // doubled because a menu would otherwise take it as a shortcut mark. The order differs from
    // the order in which the files were written.
    QCOMPARE(actionTexts(window.helpMenu()),
             (QStringList{QStringLiteral("Tips && Tricks"), QStringLiteral("User Guide (English)"),
                          QStringLiteral("用户指南（中文）"), QStringLiteral("About(&A)")}));
    QCOMPARE(actions.last(), window.aboutAction());

    auto *chinese = qobject_cast<ZT_HelpAction *>(actions.at(2));
    QVERIFY(chinese);
    const QString qsExpected
        = QDir(window.workingFolder()).filePath(QStringLiteral("help/用户指南（中文）.html"));
    // Both sides are made absolute first, so that different spellings of the same path, such as a
    // doubled slash, do not matter.
    QCOMPARE(QFileInfo(chinese->helpFile()).absoluteFilePath(),
             QFileInfo(qsExpected).absoluteFilePath());

    // QAction already has a triggered(bool) signal, so the overload with the file name has to be
    // picked explicitly.
    QSignalSpy spy(chinese, qOverload<QString>(&ZT_HelpAction::triggered));
    chinese->trigger();
    QCOMPARE(spy.count(), 1);
    // Shown by the program itself: no desktop handler is asked.
    QVERIFY(s_openedUrls.isEmpty());
    QVERIFY(window.helpViewer());
    QVERIFY(window.helpViewer()->isVisible());
    QCOMPARE(QFileInfo(window.helpViewer()->browser()->source().toLocalFile()).absoluteFilePath(),
             QFileInfo(qsExpected).absoluteFilePath());
    // The viewer has rendered the page: the tags are gone and only the text is left.
    QCOMPARE(window.helpViewer()->browser()->toPlainText(), QStringLiteral("zh"));
}

void tst_FrameworkWindow::helpDocumentOpened_data()
{
    // inViewer says which route the document takes, and box is the expected message, with %1
    // standing for the document's path. An empty box means that no message may appear.
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("desktopCanOpen");
    QTest::addColumn<bool>("inViewer");
    QTest::addColumn<QString>("box");

    // The desktop refuses in this row and the next, yet both documents are shown, since HTML and
    // text do not depend on it.
    QTest::newRow("guide without a desktop handler") << "guide.html" << false << true << QString();
    QTest::newRow("text in the viewer") << "notes.txt" << false << true << QString();
    QTest::newRow("pdf handed to the desktop") << "manual.pdf" << true << false << QString();
    QTest::newRow("pdf without a desktop handler")
        << "manual.pdf" << false << false
        << "ERROR: No program is set up to show the help document %1";
}

void tst_FrameworkWindow::helpDocumentOpened()
{
    QFETCH(QString, document);
    QFETCH(bool, desktopCanOpen);
    QFETCH(bool, inViewer);
    QFETCH(QString, box);
    s_desktopCanOpen = desktopCanOpen;
    const QString qsDocs = m_dir.filePath(QStringLiteral("docs"));
    writeFile(qsDocs + QStringLiteral("/help/") + document, "<html><p>words</p></html>");
    HookWindow window(makeProgram(QStringLiteral("program"), qsDocs));
    auto *action = qobject_cast<ZT_HelpAction *>(window.helpMenu()->actions().at(0));
    QVERIFY(action);
    action->trigger();

    QCOMPARE(window.helpViewer() && window.helpViewer()->isVisible(), inViewer);
    // A PDF leads to one request whether or not the desktop accepts it; a document shown in the
    // viewer leads to none.
    QCOMPARE(s_openedUrls.size(), inViewer ? 0 : 1);
    QCOMPARE(window.messageBox()->text(),
             box.isEmpty() ? QString() : box.arg(QDir::toNativeSeparators(action->helpFile())));
}

void tst_FrameworkWindow::helpViewerFollowsLinks()
{
    // Packs the guides from the source tree, so this test depends on their content: the title, the
    // phrase searched for and the first link of the contents.
    const QString qsProgram
        = makeProgram(QStringLiteral("program"), QStringLiteral(SONDRY_SOURCE_DIR "/docs"));
    HookWindow window(qsProgram);
    window.helpMenu()->actions().at(0)->trigger();
    ZT_HelpViewer *viewer = window.helpViewer();
    QVERIFY(viewer);
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->windowTitle(), QStringLiteral("User Guide (English)"));
    QTextBrowser *browser = viewer->browser();
    QVERIFY(browser->toPlainText().contains(QStringLiteral("Serial port settings")));

    // The first link of the contents, reached and followed from the keyboard.
    QTest::keyClick(browser, Qt::Key_Tab);
    QTest::keyClick(browser, Qt::Key_Return);
    // The link leads to an anchor in the same page, so only the fragment changes and the viewer
    // stays the place where it is shown.
    QCOMPARE(browser->source().fragment(), QStringLiteral("connect"));
    QVERIFY(s_openedUrls.isEmpty());
}

void tst_FrameworkWindow::helpMenuFromShippedGuides()
{
    const QString qsProgram
        = makeProgram(QStringLiteral("program"), QStringLiteral(SONDRY_SOURCE_DIR "/docs"));
    QVERIFY(!qsProgram.isEmpty());
    HookWindow window(qsProgram);
    // The list must match exactly, so another document added to the help folder has to be added
    // here too.
    QCOMPARE(actionTexts(window.helpMenu()),
             (QStringList{QStringLiteral("User Guide (English)"),
                          QStringLiteral("用户指南（中文）"), QStringLiteral("About(&A)")}));
}

void tst_FrameworkWindow::writeAndOpen_data()
{
    // Only a bare file name is accepted. Separators of either kind, a parent folder, a drive
    // prefix and an empty name are refused on each platform, because the file must land directly
    // in the temporary folder.
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("bare name") << QStringLiteral("sondry_tst_guide.html") << true;
    QTest::newRow("slash") << QStringLiteral("sub/guide.html") << false;
    QTest::newRow("backslash") << QStringLiteral("sub\\guide.html") << false;
    QTest::newRow("parent folder") << QStringLiteral("..") << false;
    QTest::newRow("drive") << QStringLiteral("C:guide.html") << false;
    QTest::newRow("empty") << QString() << false;
}

void tst_FrameworkWindow::writeAndOpen()
{
    QFETCH(QString, fileName);
    QFETCH(bool, accepted);

    const QString qsPath = QDir::tempPath() + QLatin1Char('/') + fileName;
    const qint32 i32Result = zt_desktop::writeAndOpen("<html>held in memory</html>", fileName);
    if (!accepted) {
        // A refused name is reported as an open error, and nothing is passed to the desktop.
        QCOMPARE(i32Result, qint32(QFileDevice::OpenError));
        QVERIFY(s_openedUrls.isEmpty());
        return;
    }
    QCOMPARE(i32Result, 0);
    QCOMPARE(s_openedUrls, QList<QUrl>{QUrl::fromLocalFile(qsPath)});
    QFile written(qsPath);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("<html>held in memory</html>"));
    // The file lies in the system's temporary folder and not in m_temp, so the test has to remove
    // it itself.
    written.remove();
}

void tst_FrameworkWindow::languageSwitch()
{
    HookWindow window(makeProgram(QStringLiteral("plain")));
    QCOMPARE(window.languageMenu()->title(), QStringLiteral("Language(&L)"));
    QCOMPARE(actionTexts(window.languageMenu()),
             (QStringList{QStringLiteral("中文(&Z)"), QStringLiteral("English(&E)")}));
    QVERIFY(window.englishAction()->isChecked());
    // The count is compared relative to this value, so calls made while the window was being built
    // do not matter.
    const int before = window.retranslations;

    window.chineseAction()->trigger();
    QVERIFY(window.chineseAction()->isChecked());
    QVERIFY(!window.englishAction()->isChecked());
    QCOMPARE(window.retranslations, before + 1);
    QCOMPARE(window.languageMenu()->title(), QStringLiteral("语言(&L)"));
    QCOMPARE(window.helpMenu()->title(), QStringLiteral("帮助(&H)"));
    QCOMPARE(actionTexts(window.helpMenu()),
             (QStringList{QStringLiteral("文档(&H)"), QStringLiteral("关于(&A)")}));
    // The language names stay as they are under either language, so users can find their own
    // whichever is active.
    QCOMPARE(actionTexts(window.languageMenu()),
             (QStringList{QStringLiteral("中文(&Z)"), QStringLiteral("English(&E)")}));

    // Switching twice must not stack a second set of translators.
    window.chineseAction()->trigger();
    // Chinese was chosen twice, but one switch to English must undo it. A translator left
    // installed would still return Chinese texts below.
    window.englishAction()->trigger();
    QVERIFY(window.englishAction()->isChecked());
    QCOMPARE(window.languageMenu()->title(), QStringLiteral("Language(&L)"));
    QCOMPARE(actionTexts(window.helpMenu()),
             (QStringList{QStringLiteral("Document(&H)"), QStringLiteral("About(&A)")}));
    // Asks the application directly: getting the source text back shows that no installed
    // translator answers for it.
    QCOMPARE(QCoreApplication::translate("ZT_MainWindow", "Help(&H)"), QStringLiteral("Help(&H)"));
}

void tst_FrameworkWindow::workingFolderLifetime()
{
    const QString qsDocs = m_dir.filePath(QStringLiteral("docs"));
    writeFile(qsDocs + QStringLiteral("/help/guide.html"), "<html></html>");
    // A binary file outside the help folder shows that the whole package is unpacked, byte for
    // byte.
    writeFile(qsDocs + QStringLiteral("/data/table.bin"), QByteArray(100, '\x5a'));
    const QString qsProgram = makeProgram(QStringLiteral("program"), qsDocs);
    QVERIFY(!qsProgram.isEmpty());
    QFile program(qsProgram);
    QVERIFY(program.open(QIODevice::ReadOnly));
    // The expected checksum covers the complete file, image and package together, so it is taken
    // after packing.
    const QString qsChecksum = QString::fromLatin1(
        QCryptographicHash::hash(program.readAll(), QCryptographicHash::Md5).toHex());

    // Declared outside the block so that the path outlives the window and its removal can be
    // checked.
    QString qsFolder;
    {
        HookWindow window(qsProgram);
        qsFolder = window.workingFolder();
        // The folder name joins the process id and a number, as in /tmp/1234_7/ for process 1234.
        // The temporary path is escaped because it may contain characters that mean something in a
        // pattern.
        const QRegularExpression form(QStringLiteral("^%1/%2_\\d+/$")
                                          .arg(QRegularExpression::escape(QDir::tempPath()))
                                          .arg(QCoreApplication::applicationPid()));
        QVERIFY2(form.match(qsFolder).hasMatch(), qPrintable(qsFolder));
        QCOMPARE(window.programChecksum(), qsChecksum);
        QCOMPARE(window.programName(), QCoreApplication::applicationName());

        const QStringList unpacked = window.unpackedPaths();
        // The count includes the working folder itself, which comes last in the list.
        QCOMPARE(unpacked.size(), 3);
        QCOMPARE(QDir(unpacked.last()).absolutePath(), QDir(qsFolder).absolutePath());
        QFile table(QDir(qsFolder).filePath(QStringLiteral("data/table.bin")));
        QVERIFY(table.open(QIODevice::ReadOnly));
        QCOMPARE(table.readAll(), QByteArray(100, '\x5a'));

        // Two windows in one process, even on the same program file, must not share a folder, or
        // closing one would delete the other's files.
        HookWindow second(qsProgram);
        QVERIFY(second.workingFolder() != qsFolder);
    }
    QVERIFY(!QFileInfo::exists(qsFolder));

    HookWindow plain(makeProgram(QStringLiteral("plain")));
    // With no package there is nothing to unpack, so the folder is named but never created.
    QVERIFY(plain.unpackedPaths().isEmpty());
    QVERIFY(!QFileInfo::exists(plain.workingFolder()));
}

void tst_FrameworkWindow::integrityGate_data()
{
    // The damage name selects what is done to the file. The other columns say whether the window
    // may start, how its error begins and whether a package warning is kept.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("legal");
    QTest::addColumn<QString>("errorStart");
    QTest::addColumn<bool>("warned");

    // A file that no longer ends in a package starts, and says that help is unavailable.
    QTest::newRow("no package") << "no package" << true << QString() << true;
    QTest::newRow("intact package") << "none" << true << QString() << false;
    QTest::newRow("program byte flipped")
        << "image" << false << QStringLiteral("ERROR: The program file has been altered") << false;
    QTest::newRow("package byte flipped")
        << "package" << false << QStringLiteral("ERROR: The program file has been altered")
        << false;
    QTest::newRow("file unreadable")
        << "missing" << false << QStringLiteral("ERROR: The program file cannot be read") << false;
    // Cutting or extending the file hides the end of the package, so it counts as having none. It
    // starts with a warning, unlike a flipped byte, which leaves the package recognisable and its
    // check failing.
    QTest::newRow("ten bytes cut off") << "cut" << true << QString() << true;
    QTest::newRow("bytes appended") << "extended" << true << QString() << true;
}

void tst_FrameworkWindow::integrityGate()
{
    QFETCH(QString, damage);
    QFETCH(bool, legal);
    QFETCH(QString, errorStart);
    QFETCH(bool, warned);

    QString qsProgram;
    if (damage == QLatin1String("no package")) {
        qsProgram = makeProgram(QStringLiteral("plain"));
    } else {
        const QString qsDocs = m_dir.filePath(QStringLiteral("docs"));
        writeFile(qsDocs + QStringLiteral("/help/guide.html"), "<html>guide</html>");
        qsProgram = makeProgram(QStringLiteral("program"), qsDocs);
    }
    QVERIFY(!qsProgram.isEmpty());

    if (damage == QLatin1String("image") || damage == QLatin1String("package")) {
        QFile file(qsProgram);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Byte 100 lies in the program image; 40 from the end lies in the package data.
        const qint64 offset = damage == QLatin1String("image") ? 100 : file.size() - 40;
        QVERIFY(file.seek(offset));
        char byte = 0;
        QVERIFY(file.getChar(&byte));
        // Reading moved the position on by one, so it must go back or the next byte would be
        // overwritten.
        QVERIFY(file.seek(offset));
        // Flipping the lowest bit always changes the byte and leaves the file size alone, so only
        // a check of the content can notice it.
        QVERIFY(file.putChar(char(byte ^ 0x01)));
    } else if (damage == QLatin1String("missing")) {
        QVERIFY(QFile::remove(qsProgram));
    } else if (damage == QLatin1String("cut")) {
        QFile file(qsProgram);
        QVERIFY(file.resize(file.size() - 10));
    } else if (damage == QLatin1String("extended")) {
        QFile file(qsProgram);
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write("0123456789"), qint64(10));
    }

    BoxSeen seen;
    // Created before the window, so it is ready for a box that start-up may open.
    auto handler = acceptMessageBox(&seen);
    HookWindow window(qsProgram);
    // The spies are attached after construction and still see the start-up signals, so the test
    // relies on that work running later, from the event loop.
    QSignalSpy timeQuery(&window, &ZT_MainWindow::doQuertServerTime);
    QSignalSpy illegal(&window, &ZT_MainWindow::illegalExeCrcSignal);

    if (legal) {
        // Once the time query has been sent, the three hooks have run, so their order can be
        // compared without further waiting.
        QTRY_COMPARE(timeQuery.count(), 1);
        QCOMPARE(window.calls,
                 (QStringList{QStringLiteral("startWork"), QStringLiteral("workStarted"),
                              QStringLiteral("workStartedLate")}));
        QVERIFY(window.integrityPassed());
        // A missing package opens no box at start-up; the warning is kept until help is asked for.
        QCOMPARE(handler->handled, 0);
    } else {
        QTRY_COMPARE(handler->handled, 1);
        QVERIFY2(seen.text.startsWith(errorStart), qPrintable(seen.text));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(illegal.count(), 1);
        // After a failed check none of the start-up hooks may run and no time query is sent.
        QVERIFY(window.calls.isEmpty());
        QCOMPARE(timeQuery.count(), 0);
        QVERIFY(!window.integrityPassed());
    }
    QCOMPARE(!window.packageWarning().isEmpty(), warned);
    // Only a file that passed every check unpacks anything.
    const bool intact = damage == QLatin1String("none");
    QCOMPARE(window.unpackedPaths().isEmpty(), !intact);
    QCOMPARE(QFileInfo::exists(window.workingFolder()), intact);
}

void tst_FrameworkWindow::closeEventReleasesBoxes()
{
    HookWindow window(makeProgram(QStringLiteral("plain")));
    window.show();
    // A QPointer turns null when its object is deleted, so it can tell deletion from mere hiding.
    QPointer<QMessageBox> box = window.messageBox();
    QPointer<QMenu> menu = window.helpMenu();
    QVERIFY(window.close());

    // No events are processed after close() returns, so the box and the menu must have been
    // deleted within it.
    QVERIFY(box.isNull());
    QVERIFY(menu.isNull());
    QVERIFY(!window.messageBox());
    QVERIFY(!window.questionBox());
    QVERIFY(!window.helpMenu());
    QVERIFY(window.menuBar()->actions().isEmpty());

    // Later requests find no box and do nothing.
    window.showMessageBoxSlot(QStringLiteral("ERROR: too late"));
    // NoButton differs from both Yes and No, so the caller can see that no answer was given. No
    // ModalHandler runs here, so a box that did open would block the test.
    QCOMPARE(window.showQuestionMessageBox(QStringLiteral("Still there?")), QMessageBox::NoButton);
    window.helpActionTriggered();
}

// This main creates a QApplication, which the widgets in these tests need.
QTEST_MAIN(tst_FrameworkWindow)
#include "tst_framework_window.moc"
