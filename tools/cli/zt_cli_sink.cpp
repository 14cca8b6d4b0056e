/*
 * Writes a run's lines to standard output in one of three forms and appends a printable copy to an
 * optional log file. show() picks the form, JSON before colour, then hands the unformatted text to
 * log(), which does nothing until open() has opened the file. Lines for standard output go through
 * writeStdout(), whose flushing depends on one flag shared by the whole program that
 * flushStdoutWhenIdle() sets and nothing clears.
 */
#include "zt_cli_sink.h"

#include "zt_hci_status.h"
#include "zt_safefile.h"
#include "zt_text.h"

#include <QAbstractEventDispatcher>

#include <cstdio>
#include <unistd.h>

namespace zt_cli {

namespace {

bool flushWhenIdle = false;

} // namespace

zt_line_sink::zt_line_sink(const Request &request)
    : m_json(request.bJson)
    , m_ansi(request.colour == Colour::Always
             || (request.colour == Colour::Auto && isatty(STDOUT_FILENO)))
    , m_logFile(request.logFile)
{}

bool zt_line_sink::open(QString *qsError)
{
    if (m_logFile.isEmpty() || m_log.isOpen())
        return true;
    // Never through a link or into a pipe left at the name.
    QString reason;
    if (zt_safefile::open(m_log, m_logFile, QIODevice::WriteOnly | QIODevice::Append, &reason)
        == zt_safefile::Outcome::Opened)
        return true;
    if (qsError)
        *qsError = QStringLiteral("ERROR: Cannot write the log file %1: %2").arg(m_logFile, reason);
    return false;
}

void zt_line_sink::show(const QString &qsText, Severity severity)
{
    if (m_json)
        writeStdout(jsonLine(qsText, severity, zt_hci::statusFromLine(qsText)));
    else if (m_ansi)
        writeStdout(ansiLine(qsText, severity));
    else
        writeStdout(plainLine(qsText));
    log(qsText);
}

void zt_line_sink::log(const QString &qsText)
{
    if (!m_log.isOpen())
        return;
    const QByteArray line = zt_text::printable(qsText).toUtf8() + "\r\n";
    // A failed log does not stop later attempts: each line is still written, and m_logFailed only
    // keeps the message from being repeated.
    if ((m_log.write(line) == line.size() && m_log.flush()) || m_logFailed)
        return;
    m_logFailed = true;
    std::fflush(stdout); // what was shown before stays before the error
    const QString error = QStringLiteral("ERROR: Cannot write the log file %1: %2")
                              .arg(m_logFile, m_log.errorString());
    std::fputs(zt_text::printable(error).toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

void writeStdout(const QByteArray &qbaBytes)
{
    std::fwrite(qbaBytes.constData(), 1, size_t(qbaBytes.size()), stdout);
    if (!flushWhenIdle)
        std::fflush(stdout);
}

void flushStdoutWhenIdle()
{
    // Without a dispatcher in this thread the flag stays false, so writeStdout() goes on flushing
    // each write; setting it anyway would leave lines in the buffer.
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (flushWhenIdle || !dispatcher)
        return;
    flushWhenIdle = true;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                     [] { std::fflush(stdout); });
}

} // namespace zt_cli
