/*
 * Tests how zt_port_node tells that two port names lead to one device, finds the first duplicate
 * in a list of names, and notices that an opened port has gone. init() runs before each test body
 * and each data row, opening two pseudo-terminals and linking names in a temporary folder to them;
 * cleanup() frees them again. The _data functions run before init(), so their rows hold
 * placeholders, which the test body turns into real paths with expand().
 */
#include "ptypair.h"
#include "zt_port_node.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

// Two names of one device count as one port; a device counts as gone only once it left.
class tst_port_node : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sameDevice_data();
    void sameDevice();
    void firstDuplicateKey_data();
    void firstDuplicateKey();
    void firstDuplicateNamesBoth();
    void vanished_data();
    void vanished();

private:
    // {pty}, {other} (a second terminal) and {dir} (a temporary folder) in a name.
    QString expand(QString qsName) const;

    // All three are null until init() allocates them, so a _data function must not touch them.
    PtyPair *m_pty = nullptr;
    PtyPair *m_other = nullptr;
    QTemporaryDir *m_dir = nullptr;
};

void tst_port_node::init()
{
    m_pty = new PtyPair;
    m_other = new PtyPair;
    m_dir = new QTemporaryDir;
    QVERIFY(m_pty->open());
    QVERIFY(m_other->open());
    QVERIFY(m_dir->isValid());
    // expand() cuts the first five characters off this path, the length of "/dev/", so the path
    // has to begin with them.
    QVERIFY(m_pty->slavePath().startsWith("/dev/"));
    QVERIFY(QFile::link(m_pty->slavePath(), m_dir->filePath("link")));
    // This name needs two steps to reach the terminal, so following a single link is not enough to
    // match it.
    QVERIFY(QFile::link(m_dir->filePath("link"), m_dir->filePath("link to link")));
    QVERIFY(QFile::link(m_other->slavePath(), m_dir->filePath("other link")));
}

void tst_port_node::cleanup()
{
    delete m_pty;
    delete m_other;
    // Takes the folder and the links in it away, but not the devices they lead to.
    delete m_dir;
    m_pty = m_other = nullptr;
    m_dir = nullptr;
}

QString tst_port_node::expand(QString qsName) const
{
    // With a slave at /dev/pts/7, {bare} becomes pts/7, {ptydir} pts and {ptyname} 7, so
    // "/dev/./{ptydir}//{ptyname}" reads /dev/./pts//7.
    return qsName.replace("{pty}", m_pty->slavePath())
        .replace("{bare}", m_pty->slavePath().mid(5))
        .replace("{ptydir}", m_pty->slavePath().mid(5).section('/', 0, -2))
        .replace("{ptyname}", m_pty->slavePath().section('/', -1))
        .replace("{other}", m_other->slavePath())
        .replace("{dir}", m_dir->path());
}

void tst_port_node::sameDevice_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("same");

    QTest::newRow("one name twice") << "{pty}"
                                    << "{pty}" << true;
    QTest::newRow("dot-dot spelling") << "{pty}"
                                      << "/dev/../dev/{bare}" << true;
    QTest::newRow("dot and double slash") << "{pty}"
                                          << "/dev/./{ptydir}//{ptyname}" << true;
    QTest::newRow("bare name in /dev") << "{bare}"
                                       << "{pty}" << true;
    QTest::newRow("link in a folder") << "{dir}/link"
                                      << "{pty}" << true;
    QTest::newRow("link to a link") << "{dir}/link to link"
                                    << "/dev/../dev/{bare}" << true;
    QTest::newRow("another terminal") << "{pty}"
                                      << "{other}" << false;
    QTest::newRow("link to another terminal") << "{dir}/other link"
                                              << "{pty}" << false;
    // No device stands behind either name, so the match has to come from the spelling once the "."
    // is dropped.
    QTest::newRow("missing, spelt two ways") << "{dir}/none"
                                             << "{dir}/./none" << true;
    QTest::newRow("missing and a terminal") << "{dir}/none"
                                            << "{pty}" << false;
}

void tst_port_node::sameDevice()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, same);

    first = expand(first);
    second = expand(second);
    QCOMPARE(zt_port_node::sameDevice(first, second), same);
    // The answer must not depend on which name comes first.
    QCOMPARE(zt_port_node::sameDevice(second, first), same);
    int a = -1;
    int b = -1;
    // A list of two has to agree with sameDevice(); the indices are compared only when a duplicate
    // is expected.
    QCOMPARE(zt_port_node::firstDuplicate({first, second}, &a, &b), same);
    if (same) {
        QCOMPARE(a, 0);
        QCOMPARE(b, 1);
    }
}

void tst_port_node::firstDuplicateKey_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");

    QTest::newRow("none") << QStringList{} << -1 << -1;
    QTest::newRow("one") << QStringList{"a"} << -1 << -1;
    QTest::newRow("all different") << QStringList{"a", "b", "c"} << -1 << -1;
    QTest::newRow("first two") << QStringList{"a", "a", "b"} << 0 << 1;
    QTest::newRow("last and first") << QStringList{"a", "b", "c", "a"} << 0 << 3;
    // The pair that is complete first wins: index 2 repeats the b at 1 before index 3 repeats the
    // a at 0, so the result is 1 and 2.
    QTest::newRow("earliest second wins") << QStringList{"a", "b", "b", "a"} << 1 << 2;
}

void tst_port_node::firstDuplicateKey()
{
    QFETCH(QStringList, keys);
    QFETCH(int, first);
    QFETCH(int, second);

    // Preset to -1, the value the rows without a duplicate expect back.
    int a = -1;
    int b = -1;
    QCOMPARE(zt_port_node::firstDuplicateKey(keys, &a, &b), first >= 0);
    QCOMPARE(a, first);
    QCOMPARE(b, second);
}

void tst_port_node::firstDuplicateNamesBoth()
{
    const QString link = m_dir->filePath("link");
    // The unrelated terminal comes first, so the duplicates sit at 1 and 2 and the indices cannot
    // be right by default.
    const QStringList ports{m_other->slavePath(), m_pty->slavePath(), link};
    int a = -1;
    int b = -1;
    QVERIFY(zt_port_node::firstDuplicate(ports, &a, &b));
    // The message quotes the names as they were given: the link appears as itself, not as the
    // terminal it leads to.
    QCOMPARE(zt_port_node::duplicateError(ports.at(a), ports.at(b)),
             "ERROR: " + m_pty->slavePath() + " and " + link + " are the same device");
}

void tst_port_node::vanished_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("gone");

    QTest::newRow("still there") << "none" << false;
    QTest::newRow("far end hung up") << "hang up" << true;
    QTest::newRow("node removed") << "remove link" << true;
    QTest::newRow("name now leads to another device") << "retarget link" << true;
}

void tst_port_node::vanished()
{
    QFETCH(QString, change);
    QFETCH(bool, gone);

    // Opened by the link's name, as an operator's by-id name would be.
    const QString link = m_dir->filePath("link");
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    const int fd = ::open(QFile::encodeName(link).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(fd >= 0);
    // The port has to count as present first, or the rows that expect it gone would prove nothing.
    QVERIFY(!zt_port_node::vanished(link, fd));

    if (change == "hang up") {
        m_pty->closeMaster();
    } else if (change == "remove link") {
        // The descriptor still reaches a live terminal here; losing the name alone makes the port
        // count as gone.
        QVERIFY(QFile::remove(link));
    } else if (change == "retarget link") {
        QVERIFY(QFile::remove(link));
        // The name exists again and the old terminal is still open, but the two are no longer one
        // device, so checking that the name exists would not be enough.
        QVERIFY(QFile::link(m_other->slavePath(), link));
    }
    QCOMPARE(zt_port_node::vanished(link, fd), gone);
    ::close(fd);
    // Without a descriptor the port counts as gone, even in the row where the link still leads to
    // a live terminal.
    QVERIFY(zt_port_node::vanished(link, -1));
}

QTEST_GUILESS_MAIN(tst_port_node)
#include "tst_port_node.moc"
