#include "zt_trace.h"

#include "zt_safefile.h"

#include <QTime>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

quint32 currentThreadId()
{
#ifdef Q_OS_WIN
    return quint32(GetCurrentThreadId());
#else
    return quint32(::syscall(SYS_gettid));
#endif
}

qint32 timeOfDayMs()
{
    const QTime now = QTime::currentTime();
    return now.isValid() ? now.msecsSinceStartOfDay() : -1;
}

// Built during static initialisation so the facility exists before main() runs.
[[maybe_unused]] ZT_TRACE &g_staticTrace = ZT_TRACE::instance();

} // namespace

ZT_TRACE::ZT_TRACE(const QString &qsFileName)
    : m_fileName(qsFileName)
{
    qRegisterMetaType<ZT_TRACE_ITEM>("ZT_TRACE_ITEM");
    m_startTimeMs = timeOfDayMs();
    connect(this, &ZT_TRACE::trace, this, &ZT_TRACE::handleTrace, Qt::AutoConnection);
}

ZT_TRACE::~ZT_TRACE()
{
    if (m_file.isOpen())
        m_file.close();
}

ZT_TRACE &ZT_TRACE::instance()
{
    // A function-local object survives until after main() returns and cannot be used before it
    // is constructed, whatever the order of static initialisers.
    static ZT_TRACE trace;
    return trace;
}

qint32 ZT_TRACE::elapsedMs(qint32 i32StartMs, qint32 i32NowMs)
{
    return (i32NowMs < 0 ? 0 : i32NowMs) - (i32StartMs < 0 ? 0 : i32StartMs);
}

void ZT_TRACE::traceText(const QString &qsText)
{
    ZT_TRACE_ITEM item;
    item.elapsedMs = elapsedMs(m_startTimeMs, timeOfDayMs());
    item.threadId = currentThreadId();
    item.text = qsText;
    emit trace(item);
}

void ZT_TRACE::functionEnter(const QString &qsName)
{
    const int depth = m_depth.fetchAndAddRelaxed(1);
    traceText(QString(qMax(depth, 0), QLatin1Char('\t'))
              + QStringLiteral("---> %1 function enter").arg(qsName));
}

void ZT_TRACE::functionLeave(const QString &qsText)
{
    const int depth = m_depth.fetchAndAddRelaxed(-1) - 1;
    traceText(QString(qMax(depth, 0), QLatin1Char('\t')) + QStringLiteral("<--- %1").arg(qsText));
}

void ZT_TRACE::handleTrace(ZT_TRACE_ITEM item)
{
    if (m_refused)
        return;
    if (!m_fileOpen) {
        if (m_file.isOpen())
            m_file.close();
        m_file.setFileName(m_fileName);
        // Unbuffered, so a full disk fails the write of the line itself, not a later flush.
        QString reason;
        const zt_safefile::Outcome outcome = zt_safefile::open(
            m_file, m_fileName, QIODevice::Append | QIODevice::Truncate | QIODevice::Unbuffered,
            &reason);
        if (outcome == zt_safefile::Outcome::RefusedLink
            || outcome == zt_safefile::Outcome::RefusedSpecial) {
            // Someone else's file or a pipe: said once, and the trace stays off for this run.
            m_refused = true;
            const QString line = zt_safefile::errorLine(outcome, m_fileName, reason);
            qWarning("%s", qUtf8Printable(line));
            emit sendErrorMessage(line);
            return;
        }
        if (outcome != zt_safefile::Outcome::Opened) {
            m_fileOpen = false;
            emit sendErrorMessage(QStringLiteral("ZT_TRACE module internal error: Failed to open "
                                                 "log file - %1, error code:%2, error message:%3")
                                      .arg(m_fileName)
                                      .arg(int(QFileDevice::OpenError))
                                      .arg(reason));
            return;
        }
        m_fileOpen = true;
    }
    const QString line = QStringLiteral("%1 tid:0x%2 time:%3\r\n")
                             .arg(item.text)
                             .arg(item.threadId, 0, 16)
                             .arg(item.elapsedMs);
    const QByteArray bytes = line.toUtf8();
    const qint64 written = m_file.write(bytes);
    if (written != bytes.size()) {
        emit sendErrorMessage(QStringLiteral("ZT_TRACE module internal error: Failed to write "
                                             "trace log - %1, [%2!=%3]")
                                  .arg(line)
                                  .arg(written)
                                  .arg(bytes.size()));
    }
}
