#pragma once

#include <QFile>
#include <QString>

// Files the program creates by a predictable name, opened so that a link or a special file
// left at that name is refused: never written through, never blocked on.
namespace zt_safefile {

// A regular file with more than one name is a HardLink: writing it would change the file under
// its other names too.
enum class Kind { Missing, Regular, Link, HardLink, Special };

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

// The reasons of the refusals, naming the file.
QString linkRefusal(const QString &qsPath);
QString hardLinkRefusal(const QString &qsPath);
QString specialRefusal(const QString &qsPath);
QString existsRefusal(const QString &qsPath);
// The refusal for a name of that kind; empty for Missing and Regular.
QString refusalFor(Kind kind, const QString &qsPath);

enum class Replace { Allowed, Never };

// Writes the whole of qbaData to a new file in qsPath's folder and only then puts it at qsPath,
// so a failure part-way (a full disk, a size limit) leaves whatever was there before untouched.
// A link, a hard-linked or special file at qsPath is refused, and with Replace::Never so is any
// file. False with qsReason (naming the file or giving the system's text) otherwise.
bool commit(const QString &qsPath, const QByteArray &qbaData, Replace replace, QString *qsReason);

} // namespace zt_safefile
