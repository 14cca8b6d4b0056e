#pragma once

#include "zt_cli_options.h"
#include "zt_cli_output.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace zt_cli {

// Where a run's lines go: standard output as plain, coloured or JSON lines, and the --log file,
// each line on disk before the next is shown.
class zt_line_sink
{
public:
    explicit zt_line_sink(const Request &request);

    // Opens the --log file for appending, when there is one; false with an "ERROR: ..." text.
    bool open(QString *qsError);
    // A line that reports a controller status carries it in JSON.
    void show(const QString &qsText, Severity severity);
    // The log file only, for a line the output shows in another form.
    void log(const QString &qsText);
    // A line did not reach the --log file (said once on stderr); the run ends with exit 4.
    bool logFailed() const { return m_logFailed; }

private:
    bool m_json = false;
    bool m_ansi = false;
    QString m_logFile;
    QFile m_log;
    bool m_logFailed = false;
};

// Written and flushed at once, so a pipe reader sees each line as it comes; after
// flushStdoutWhenIdle(), flushed each time the thread's event loop has nothing left to do.
void writeStdout(const QByteArray &qbaBytes);
// One write for all the lines an event loop turn shows (an exchange's lines and the next
// frame's echo) instead of one each on the line's path; the reader still has them before the
// program waits. Call from the thread that writes.
void flushStdoutWhenIdle();

} // namespace zt_cli
