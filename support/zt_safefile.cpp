#include "zt_safefile.h"

#include <QCoreApplication>

namespace zt_safefile {

QString linkRefusal(const QString &qsPath)
{
    return QCoreApplication::translate("zt_safefile",
                                       "%1 is a symbolic link; nothing is written through it")
        .arg(qsPath);
}

QString hardLinkRefusal(const QString &qsPath)
{
    return QCoreApplication::translate(
               "zt_safefile",
               "%1 is a hard link to a file of other names; nothing is written to it")
        .arg(qsPath);
}

QString existsRefusal(const QString &qsPath)
{
    return QCoreApplication::translate("zt_safefile", "%1 already exists; it is left alone")
        .arg(qsPath);
}

QString refusalFor(Kind kind, const QString &qsPath)
{
    switch (kind) {
    case Kind::Link:
        return linkRefusal(qsPath);
    case Kind::HardLink:
        return hardLinkRefusal(qsPath);
    case Kind::Special:
        return specialRefusal(qsPath);
    case Kind::Missing:
    case Kind::Regular:
        break;
    }
    return QString();
}

QString specialRefusal(const QString &qsPath)
{
    return QCoreApplication::translate("zt_safefile", "%1 is not a regular file; it is left alone")
        .arg(qsPath);
}

QString errorLine(Outcome outcome, const QString &qsPath, const QString &qsReason)
{
    switch (outcome) {
    case Outcome::Opened:
        return QString();
    case Outcome::RefusedLink:
    case Outcome::RefusedSpecial:
        return QStringLiteral("ERROR: ") + qsReason;
    case Outcome::Failed:
        break;
    }
    return QStringLiteral("ERROR: Cannot open %1: %2").arg(qsPath, qsReason);
}

} // namespace zt_safefile
