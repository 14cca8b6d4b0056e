#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "zt_probe.h"
#include "zt_serial_line.h"
#include "zt_test_result.h"

// How sondry-cli shows a log line: its severity as a terminal colour (the window's colours),
// or JSON.
namespace zt_cli {

using Severity = zt_test_result::Severity;

QString severityName(Severity severity);

QByteArray plainLine(const QString &qsText);
QByteArray ansiLine(const QString &qsText, Severity severity);
// {"type": "line", "text", "severity"}; a line that reports a controller status (0..255) also
// carries "status" and "status_name".
QByteArray jsonLine(const QString &qsText, Severity severity, int status = -1);
// {"type": "summary", "result": exit code, "code": the worker's result code of the last failed
// test, else 0}, with "status" and "status_name" when that test's reply carried a status, and
// "packets" when a packet count is given (0 or more).
QByteArray jsonResult(int exitCode, qint32 i32TestCode, int status = -1, qint64 packets = -1);

// The probe's one object ("type": "summary"): "result", "answered", the decoded fields it learned,
// and "lines", the log lines in the order they came; "interface" names the line's.
QByteArray probeJson(const zt_probe::DeviceInfo &info,
                     const QStringList &lines,
                     int exitCode,
                     zt_serial_line::Interface lineInterface = zt_serial_line::Interface::Hci);

} // namespace zt_cli
