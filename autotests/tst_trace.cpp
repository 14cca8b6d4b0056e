/*
 * Writes through ZT_TRACE objects to files in temporary folders and checks what reached the disk,
 * or what sendErrorMessage reported when nothing could be written. Tests that look at content read
 * the file back with traceLines, which cuts it at "\r\n", and parseLine, which parts the text from
 * the thread id and time at its end. Some trace objects live in an inner scope so that they are
 * gone before the file is reopened. The failure tests attach a QSignalSpy before the first write,
 * so that no message is missed. The elapsedMs test needs no file and runs from a table.
 */
#include "zt_trace.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/syscall.h>
#endif

namespace {

// A file that cannot be opened and an empty file both give an empty list, so callers check the
// size before they use an index. For example, "a\r\nb\r\n" splits into "a", "b" and "", and two
// lines remain.
QStringList traceLines(const QString &qsPath)
{
    QFile file(qsPath);
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    // The last line ends in "\r\n" too, which leaves an empty piece behind.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

struct ParsedLine
{
    QString text;
    quint32 threadId = 0;
    qint32 elapsedMs = 0;
    // Stays false when the line does not match the pattern, so a default ParsedLine stands for a
    // malformed line.
    bool ok = false;
};

ParsedLine parseLine(const QString &qsLine)
{
    // The first group is greedy, so only the last " tid:… time:…" is cut off, even if the traced
    // text holds something similar. "one tid:0x1f time:-5" gives the text "one", thread id 31 and
    // -5 ms.
    static const QRegularExpression pattern(
        QStringLiteral("^(.*) tid:0x([0-9a-f]+) time:(-?[0-9]+)$"));
    const QRegularExpressionMatch match = pattern.match(qsLine);
    ParsedLine parsed;
    if (!match.hasMatch())
        return parsed;
    parsed.text = match.captured(1);
    // ok reports on this conversion: a thread id that needs more than 32 bits would leave it
    // false.
    parsed.threadId = match.captured(2).toUInt(&parsed.ok, 16);
    parsed.elapsedMs = match.captured(3).toInt();
    return parsed;
}

} // namespace

class tst_Trace : public QObject
{
    Q_OBJECT

private slots:
    void globalObjectBeforeMain();
    void secondRunReplacesFirst();
    void lineFormatAndNesting();
    void lineFromAnotherThread();
    void unwritableLocation_data();
    void unwritableLocation();
    void fullDevice();
    void refusesLinksAndPipes_data();
    void refusesLinksAndPipes();
    void elapsedMs_data();
    void elapsedMs();
};

void tst_Trace::globalObjectBeforeMain()
{
    // The static initialiser has already built the global object and registered the type.
    QVERIFY(QMetaType::type("ZT_TRACE_ITEM") != QMetaType::UnknownType);
    QCOMPARE(&ZT_TRACE::instance(), &ZT_TRACE::instance());
    // Without a parent, no other QObject deletes the global object.
    QCOMPARE(ZT_TRACE::instance().parent(), nullptr);
}

void tst_Trace::secondRunReplacesFirst()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("trace_log.txt"));
    {
        ZT_TRACE first(path);
        first.traceText(QStringLiteral("first run, line one"));
        first.traceText(QStringLiteral("first run, line two"));
        // Counted while the first object is still alive, so the lines must be in the file when
        // traceText returns, not only after destruction.
        QCOMPARE(traceLines(path).size(), 2);
    }
    {
        ZT_TRACE second(path);
        second.traceText(QStringLiteral("second run"));
    }
    const QStringList lines = traceLines(path);
    // One line and not three: a new object starts the file afresh instead of appending to the
    // earlier run.
    QCOMPARE(lines.size(), 1);
    QCOMPARE(parseLine(lines.first()).text, QStringLiteral("second run"));
}

void tst_Trace::lineFormatAndNesting()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("trace_log.txt"));
    {
        ZT_TRACE trace(path);
        // The depth grows after an enter line is written and shrinks before a leave line is
        // written. So the outer pair has no tab, the inner pair has one, and the plain text that
        // follows is back at depth 0.
        trace.functionEnter(QStringLiteral("ZT_MainWindow::ZT_MainWindow"));
        trace.functionEnter(QStringLiteral("zt_package::unpack"));
        trace.functionLeave(QStringLiteral("zt_package::unpack returns true in /tmp/x"));
        trace.functionLeave(QStringLiteral("ZT_MainWindow::ZT_MainWindow returns 0"));
        trace.traceText(QString::fromUtf8("中文 text"));
    }
    QFile file(path);
    // Opened without QIODevice::Text, so that "\r\n" is seen exactly as it was stored.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    QVERIFY(raw.endsWith("\r\n"));
    // Five calls, five line ends: none is doubled or left out.
    QCOMPARE(raw.count("\r\n"), 5);

    const QStringList expected = {
        QStringLiteral("---> ZT_MainWindow::ZT_MainWindow function enter"),
        QStringLiteral("\t---> zt_package::unpack function enter"),
        QStringLiteral("\t<--- zt_package::unpack returns true in /tmp/x"),
        QStringLiteral("<--- ZT_MainWindow::ZT_MainWindow returns 0"),
        QString::fromUtf8("中文 text"),
    };
    const QStringList lines = traceLines(path);
    QCOMPARE(lines.size(), expected.size());
    for (int i = 0; i < lines.size(); ++i) {
        const ParsedLine parsed = parseLine(lines.at(i));
        QVERIFY2(parsed.ok, qPrintable(lines.at(i)));
        QCOMPARE(parsed.text, expected.at(i));
#ifdef Q_OS_LINUX
        // The kernel's thread id is expected here, taken from the thread that made the calls.
        QCOMPARE(parsed.threadId, quint32(::syscall(SYS_gettid)));
#endif
        // A run of this test near midnight may give a negative figure; both are sound.
        QVERIFY(parsed.elapsedMs < 60000);
    }
}

void tst_Trace::lineFromAnotherThread()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("trace_log.txt"));
    ZT_TRACE trace(path);
    trace.traceText(QStringLiteral("main thread"));

    // The trace object belongs to the test thread, so this call comes from a foreign thread.
    // QThread::create leaves the thread object to the caller, who must wait for it to finish
    // before deleting it.
    QThread *worker = QThread::create([&trace] { trace.traceText(QStringLiteral("worker")); });
    worker->start();
    QVERIFY(worker->wait());
    delete worker;

    // The worker's line is queued to this thread and written when the loop runs.
    QTRY_COMPARE(traceLines(path).size(), 2);
    // The direct line comes first because it was written before the worker started.
    const ParsedLine mainLine = parseLine(traceLines(path).at(0));
    const ParsedLine workerLine = parseLine(traceLines(path).at(1));
    QCOMPARE(workerLine.text, QStringLiteral("worker"));
    QVERIFY(workerLine.ok);
    QVERIFY(workerLine.threadId != mainLine.threadId);
}

void tst_Trace::unwritableLocation_data()
{
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::newRow("folder without write permission") << true;
    QTest::newRow("folder path through a plain file") << false;
}

void tst_Trace::unwritableLocation()
{
    QFETCH(bool, readOnlyFolder);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path;
    if (readOnlyFolder) {
#ifdef Q_OS_UNIX
        // The superuser can create files in a folder without write permission, so this row could
        // not fail as it must.
        if (::geteuid() == 0)
            QSKIP("permissions do not bind the superuser");
#endif
        // Read and execute without write: the folder can be entered, but no file can be created in
        // it.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        path = dir.filePath(QStringLiteral("trace_log.txt"));
    } else {
        QFile plain(dir.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        // Uses a plain file as if it were a folder, so opening fails whatever the user's rights.
        path = dir.filePath(QStringLiteral("plain/trace_log.txt"));
    }

    ZT_TRACE trace(path);
    QSignalSpy errors(&trace, &ZT_TRACE::sendErrorMessage);
    trace.traceText(QStringLiteral("one"));
    trace.functionEnter(QStringLiteral("A::b"));
    trace.functionLeave(QStringLiteral("A::b returns 0"));
    // One message for each line: a failed open is tried and reported again on the next call,
    // unlike the refusal in refusesLinksAndPipes.
    QCOMPARE(errors.count(), 3);

    // Repeats the failing open to get the system's own error text, which depends on platform and
    // language and so cannot be a literal.
    QFile probe(path);
    QVERIFY(!probe.open(QIODevice::Append));
    const QString expected
        = QStringLiteral("ZT_TRACE module internal error: Failed to open log file "
                         "- %1, error code:%2, error message:%3")
              .arg(path)
              .arg(int(QFileDevice::OpenError))
              .arg(probe.errorString());
    QCOMPARE(errors.at(0).at(0).toString(), expected);
    QCOMPARE(errors.at(2).at(0).toString(), expected);
    // Gives the owner write access again before QTemporaryDir clears the folder away.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!QFileInfo(path).isFile());
}

void tst_Trace::fullDevice()
{
#ifndef Q_OS_UNIX
    QSKIP("needs a file size limit");
#else
    // A file that cannot grow past a few bytes fails its writes as on a full disk (a device
    // such as /dev/full is never opened as the trace).
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("trace_log.txt"));
    ZT_TRACE trace(path);
    QSignalSpy errors(&trace, &ZT_TRACE::sendErrorMessage);
    rlimit saved = {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. When it is ignored, a write beyond the limit fails with
    // an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, because an ordinary process could not raise the hard limit
    // again. Even the shortest line, "one tid:0x1 time:0" with its line end, takes 20 bytes and
    // cannot fit in 10.
    small.rlim_cur = 10;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    trace.traceText(QStringLiteral("one"));
    trace.traceText(QStringLiteral("two"));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and handler are put back before the next check, since a failing QCOMPARE leaves the
    // function at once and later tests would inherit them.
    std::signal(SIGXFSZ, oldHandler);
    QCOMPARE(errors.count(), 2);
    // Captures the full line with its line end, the number of bytes written and the number wanted.
    // The first number may be negative, as when a write fails outright.
    static const QRegularExpression pattern(
        QStringLiteral("^ZT_TRACE module internal error: Failed to write trace log - "
                       "(two tid:0x[0-9a-f]+ time:-?[0-9]+\\r\\n), \\[(-?[0-9]+)!=([0-9]+)\\]$"));
    const QRegularExpressionMatch match = pattern.match(errors.at(1).at(0).toString());
    QVERIFY2(match.hasMatch(), qPrintable(errors.at(1).at(0).toString()));
    QVERIFY(match.captured(2).toInt() < match.captured(3).toInt());
    // The wanted number counts UTF-8 bytes with the line end included, not characters.
    QCOMPARE(match.captured(3).toInt(), match.captured(1).toUtf8().size());
#endif
}

void tst_Trace::refusesLinksAndPipes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("link to another file") << "link";
    QTest::newRow("link to a missing file") << "dangling";
    QTest::newRow("named pipe") << "fifo";
}

void tst_Trace::refusesLinksAndPipes()
{
#ifndef Q_OS_UNIX
    QSKIP("links and pipes of this kind are a Unix matter");
#else
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("trace_log.txt"));
    const QString target = dir.filePath(QStringLiteral("precious.txt"));
    if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        if (kind == "link") {
            QFile precious(target);
            QVERIFY(precious.open(QIODevice::WriteOnly));
            precious.write("keep me");
        }
        // The link is made at the trace path and points to the target. In the "dangling" row the
        // target was never created.
        QVERIFY(QFile::link(target, path));
    }

    ZT_TRACE trace(path);
    QSignalSpy errors(&trace, &ZT_TRACE::sendErrorMessage);
    trace.traceText(QStringLiteral("one"));
    trace.traceText(QStringLiteral("two"));
    // Two lines but one message: the refusal is reported once and the second line is dropped
    // silently.
    QCOMPARE(errors.count(), 1);
    QVERIFY2(errors.first().first().toString().startsWith("ERROR: " + path),
             qPrintable(errors.first().first().toString()));
    if (kind == "link") {
        QFile precious(target);
        QVERIFY(precious.open(QIODevice::ReadOnly));
        QCOMPARE(precious.readAll(), QByteArray("keep me"));
    } else if (kind == "dangling") {
        // Opening through the link for writing would have created the target.
        QVERIFY(!QFileInfo::exists(target));
    }
#endif
}

void tst_Trace::elapsedMs_data()
{
    QTest::addColumn<qint32>("start");
    QTest::addColumn<qint32>("now");
    QTest::addColumn<qint32>("elapsed");
    QTest::newRow("same moment") << 1000 << 1000 << 0;
    QTest::newRow("three and a half seconds") << 1000 << 4500 << 3500;
    // The difference is plain and does not wrap at midnight: 500 - 86399000 = -86398500.
    QTest::newRow("across midnight") << 86399000 << 500 << -86398500;
    // A reading of -1 counts as 0, so this is 700 - 0, and the next row is 0 - 500.
    QTest::newRow("invalid start") << -1 << 700 << 700;
    QTest::newRow("invalid now") << 500 << -1 << -500;
}

void tst_Trace::elapsedMs()
{
    QFETCH(qint32, start);
    QFETCH(qint32, now);
    QFETCH(qint32, elapsed);
    QCOMPARE(ZT_TRACE::elapsedMs(start, now), elapsed);
}

// Builds a QCoreApplication, which gives the queued calls an event loop without needing a display.
QTEST_GUILESS_MAIN(tst_Trace)
#include "tst_trace.moc"
