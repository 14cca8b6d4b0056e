// The per-process working folder in the shared temporary folder: nothing planted at its name
// is used, and removing it never reaches through a link.
#include "workdir.h"
#include "zt_workfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// A process id that ran and has ended.
qint64 endedPid()
{
    QProcess process;
    process.start(QStringLiteral("true"), QStringList());
    if (!process.waitForStarted())
        return -1;
    // Read before the wait below, because processId() returns 0 once QProcess has seen the child
    // end.
    const qint64 pid = process.processId();
    // Waiting also reaps the child. Until then it would linger as a zombie whose id still exists.
    process.waitForFinished();
    return pid;
}

} // namespace

// Apart from the name parsing, the tests set up a victim folder next to the working folder, run
// create(), remove() or removeStale() over links and folders planted around it, and then check
// that the victim's files still hold their text. init() gives each data row an empty root, so
// leftovers of one row cannot sway the next.
class tst_workfolder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void createSkipsWhatIsPlanted_data();
    void createSkipsWhatIsPlanted();
    void removeTakesOnlyWhatWasWritten_data();
    void removeTakesOnlyWhatWasWritten();
    void folderNames_data();
    void folderNames();
    void staleFolders();

private:
    std::unique_ptr<QTemporaryDir> m_root;
};

void tst_workfolder::init()
{
    // Assigning a new QTemporaryDir destroys the previous one, which deletes its folder with all
    // that the last row left in it.
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
}

void tst_workfolder::createSkipsWhatIsPlanted_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("nothing") << "";
    QTest::newRow("link to a folder") << "link";
    QTest::newRow("dangling link") << "dangling";
    QTest::newRow("someone's folder") << "folder";
}

void tst_workfolder::createSkipsWhatIsPlanted()
{
    QFETCH(QString, planted);
    const QString root = m_root->path();
    const QString victim = root + QStringLiteral("/victim");
    QVERIFY(putFile(victim + QStringLiteral("/precious.txt"), "keep"));

    // The same seed draws the same first name, so it can be taken beforehand.
    QRandomGenerator foresight(42);
    // This prediction holds only while create() names folders pid_number and takes the number from
    // its first bounded() draw below 1000000000. If that changes, the planted entry no longer
    // stands in the way. The "nothing" row notices it, since there the folder must get exactly
    // this name.
    const QString first = QStringLiteral("%1/7_%2").arg(root).arg(foresight.bounded(1000000000u));
    // The dangling link is a case of its own because an existence check follows links and reports
    // such a name as free.
    if (planted == "link")
        QVERIFY(QFile::link(victim, first));
    else if (planted == "dangling")
        QVERIFY(QFile::link(root + QStringLiteral("/nowhere"), first));
    else if (planted == "folder")
        QVERIFY(QDir().mkdir(first));

    QRandomGenerator random(42);
    zt_workfolder::Identity identity;
    const QString folder = zt_workfolder::create(root, 7, random, &identity);
    QVERIFY(!folder.isEmpty());
    QVERIFY(folder.endsWith('/'));
    // Equal only when nothing was planted; in the other rows create() must have moved on to
    // another name. cleanPath() drops the trailing slash, which the predicted name lacks.
    QCOMPARE(QDir::cleanPath(folder) == first, planted.isEmpty());
    const QFileInfo info(QDir::cleanPath(folder));
    QVERIFY(info.isDir());
    QVERIFY(!info.isSymLink());
    QVERIFY(identity.valid);
    struct stat status = {};
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &status), 0);
    // The mask leaves just the permission bits: full access for the owner, none for group and
    // others, as the parent folder is meant to be a shared one.
    QCOMPARE(int(status.st_mode & 0777), 0700);

    // The list of written paths is empty, so the folder itself must go without being named there.
    QVERIFY(zt_workfolder::remove(folder, identity, {}));
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(contentOf(victim + QStringLiteral("/precious.txt")), QByteArray("keep"));
    // Creating a folder through the dangling link would have made its target appear.
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/nowhere")));
}

void tst_workfolder::removeTakesOnlyWhatWasWritten_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("untouched") << "";
    QTest::newRow("folder replaced by a link") << "folder link";
    QTest::newRow("subfolder replaced by a link") << "subfolder link";
    QTest::newRow("a file someone else put there") << "foreign file";
}

void tst_workfolder::removeTakesOnlyWhatWasWritten()
{
    QFETCH(QString, change);
    const QString root = m_root->path();
    const QString victim = root + QStringLiteral("/victim");
    // Both files lie where a removal that follows links would land. With the whole folder
    // replaced, help/guide.html resolves to the victim's help/guide.html; with only help replaced,
    // it resolves to the victim's guide.html.
    QVERIFY(putFile(victim + QStringLiteral("/help/guide.html"), "theirs"));
    QVERIFY(putFile(victim + QStringLiteral("/guide.html"), "theirs too"));

    QRandomGenerator random(1);
    zt_workfolder::Identity identity;
    const QString folder = zt_workfolder::create(root, 9, random, &identity);
    QVERIFY(!folder.isEmpty());
    const QString ours = folder + QStringLiteral("help/guide.html");
    QVERIFY(putFile(ours, "ours"));
    // Without the trailing slash the path names the entry itself, so a link can be put in its
    // place.
    const QString path = QDir::cleanPath(folder);

    // The swaps happen after create() filled the identity, which therefore still describes the
    // original folder.
    if (change == "folder link") {
        QVERIFY(QDir(path).removeRecursively());
        QVERIFY(QFile::link(victim, path));
    } else if (change == "subfolder link") {
        QVERIFY(QDir(path + QStringLiteral("/help")).removeRecursively());
        QVERIFY(QFile::link(victim, path + QStringLiteral("/help")));
    } else if (change == "foreign file") {
        QVERIFY(putFile(folder + QStringLiteral("help/notes.txt"), "foreign"));
    }

    const bool complete = zt_workfolder::remove(folder, identity, {ours, folder});
    QCOMPARE(contentOf(victim + QStringLiteral("/help/guide.html")), QByteArray("theirs"));
    QCOMPARE(contentOf(victim + QStringLiteral("/guide.html")), QByteArray("theirs too"));
    if (change.isEmpty()) {
        QVERIFY(complete);
        QVERIFY(!QFileInfo::exists(path));
    } else {
        // False tells the caller that something was left in place, whether a link or a file it did
        // not list.
        QVERIFY(!complete);
    }
    // A foreign file does not stop the removal of our own: guide.html goes, while notes.txt stays
    // and keeps its folders.
    if (change == "foreign file") {
        QCOMPARE(contentOf(folder + QStringLiteral("help/notes.txt")), QByteArray("foreign"));
        QVERIFY(!QFileInfo::exists(ours));
    }
}

void tst_workfolder::folderNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ours");
    QTest::addColumn<qint64>("pid");
    QTest::newRow("pid and number") << "1234_987654321" << true << qint64(1234);
    QTest::newRow("no number") << "1234_" << false << qint64(0);
    QTest::newRow("letters") << "1234_abc" << false << qint64(0);
    QTest::newRow("another program's folder") << "sondry-test.aB3dE9" << false << qint64(0);
    // Read as a number, 0123 would pass for process 123, but a process id is never written with a
    // leading zero.
    QTest::newRow("leading zero") << "0123_5" << false << qint64(0);
    QTest::newRow("suffix") << "1234_5.old" << false << qint64(0);
}

void tst_workfolder::folderNames()
{
    QFETCH(QString, name);
    QFETCH(bool, ours);
    QFETCH(qint64, pid);
    // Rejected names expect 0, so isFolderName() must not leave a half-parsed id such as 1234
    // behind.
    qint64 found = 0;
    QCOMPARE(zt_workfolder::isFolderName(name, &found), ours);
    QCOMPARE(found, pid);
}

void tst_workfolder::staleFolders()
{
    const QString root = m_root->path();
    const qint64 gone = endedPid();
    QVERIFY(gone > 0);
    // Guards the rest of the test: had the system already given the id to a new process, the stale
    // folder would rightly be kept.
    QVERIFY(!zt_workfolder::processRuns(gone));
    QVERIFY(zt_workfolder::processRuns(QCoreApplication::applicationPid()));
    const QString victim = root + QStringLiteral("/victim");
    QVERIFY(putFile(victim + QStringLiteral("/precious.txt"), "keep"));

    const QString stale = QStringLiteral("%1/%2_11").arg(root).arg(gone);
    QVERIFY(putFile(stale + QStringLiteral("/help/guide.html"), "left behind"));
    // A link inside a stale folder goes, its target stays.
    QVERIFY(QFile::link(victim, stale + QStringLiteral("/help/victim")));
    // The name fits and the process is gone, yet the entry is a link, so it must neither be
    // removed nor reported.
    const QString staleLink = QStringLiteral("%1/%2_12").arg(root).arg(gone);
    QVERIFY(QFile::link(victim, staleLink));
    const QString live
        = QStringLiteral("%1/%2_13").arg(root).arg(QCoreApplication::applicationPid());
    QVERIFY(QDir().mkdir(live));
    // The x is no number, so this folder is not ours although it starts with an ended process id.
    const QString foreign = QStringLiteral("%1/%2_x").arg(root).arg(gone);
    QVERIFY(QDir().mkdir(foreign));

    // Comparing the whole list also proves that the link, the live folder and the foreign one are
    // not reported as removed.
    QCOMPARE(zt_workfolder::removeStale(root), QStringList{stale});
    QVERIFY(!QFileInfo::exists(stale));
    QVERIFY(QFileInfo(staleLink).isSymLink());
    QVERIFY(QFileInfo(live).isDir());
    QVERIFY(QFileInfo(foreign).isDir());
    QCOMPARE(contentOf(victim + QStringLiteral("/precious.txt")), QByteArray("keep"));
}

QTEST_GUILESS_MAIN(tst_workfolder)
#include "tst_workfolder.moc"
