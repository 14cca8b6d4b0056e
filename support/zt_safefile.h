#pragma once

#include <QFile>
#include <QString>

// Files the program creates by a predictable name, opened so that a link or a special file
// left at that name is refused: never written through, never blocked on.
namespace zt_safefile {

enum class Kind { Missing, Regular, Link, Special };

// What the name itself is (a link is not followed).
Kind kindOf(const QString &qsPath);
// What the name leads to, following links.
Kind targetKindOf(const QString &qsPath);

enum class Outcome { Opened, RefusedLink, RefusedSpecial, Failed };

// Opens qsPath with mode as a regular file, creating it when the mode writes, but never
// through a symbolic link and never a pipe, device or folder. Otherwise the file stays closed
// and qsReason (when given) says why: a refusal naming the file, or the system's text.
Outcome open(QFile &file, const QString &qsPath, QIODevice::OpenMode mode, QString *qsReason);
// The "ERROR: ..." line for an outcome other than Opened and its reason.
QString errorLine(Outcome outcome, const QString &qsPath, const QString &qsReason);

// The reasons of the two refusals, naming the file.
QString linkRefusal(const QString &qsPath);
QString specialRefusal(const QString &qsPath);

} // namespace zt_safefile
