#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

// How sondry-cli shows a log line: the window's colours as terminal colours, or JSON.
namespace sondry_cli {

enum class Severity { Info, Error, Success, Echo };

// The window's colours: red errors, dark green success, blue command echoes, anything else
// (black) information.
Severity severityOf(const QColor &qColor);
QString severityName(Severity severity);

QByteArray plainLine(const QString &qsText);
QByteArray ansiLine(const QString &qsText, Severity severity);
QByteArray jsonLine(const QString &qsText, Severity severity);
// {"result": exit code, "code": the worker's result code of the last failed test, else 0}
QByteArray jsonResult(int exitCode, qint32 i32TestCode);

} // namespace sondry_cli
