#include "zt_safefile.h"

#include <QFileInfo>
#include <QSaveFile>

namespace zt_safefile {

Kind kindOf(const QString &qsPath)
{
    const QFileInfo info(qsPath);
    if (info.isSymLink())
        return Kind::Link;
    if (!info.exists())
        return Kind::Missing;
    return info.isFile() ? Kind::Regular : Kind::Special;
}

Kind targetKindOf(const QString &qsPath)
{
    const QFileInfo info(qsPath);
    if (!info.exists())
        return Kind::Missing;
    return info.isFile() ? Kind::Regular : Kind::Special;
}

Outcome open(QFile &file, const QString &qsPath, QIODevice::OpenMode mode, QString *qsReason)
{
    if (file.isOpen())
        file.close();
    Outcome outcome = Outcome::Opened;
    QString text;
    switch (kindOf(qsPath)) {
    case Kind::Link:
    case Kind::HardLink:
        outcome = Outcome::RefusedLink;
        break;
    case Kind::Special:
        outcome = Outcome::RefusedSpecial;
        break;
    case Kind::Missing:
    case Kind::Regular:
        file.setFileName(qsPath);
        if (file.open(mode))
            return Outcome::Opened;
        outcome = Outcome::Failed;
        text = file.errorString();
        break;
    }
    if (qsReason)
        *qsReason = outcome == Outcome::RefusedLink      ? linkRefusal(qsPath)
                    : outcome == Outcome::RefusedSpecial ? specialRefusal(qsPath)
                                                         : text;
    return outcome;
}

bool commit(const QString &qsPath, const QByteArray &qbaData, Replace replace, QString *qsReason)
{
    const Kind kind = kindOf(qsPath);
    QString text = kind == Kind::Regular && replace == Replace::Never ? existsRefusal(qsPath)
                                                                      : refusalFor(kind, qsPath);
    if (text.isEmpty()) {
        QSaveFile file(qsPath);
        // The flush is checked here: a commit after a failed flush would still rename.
        if (file.open(QIODevice::WriteOnly) && file.write(qbaData) == qbaData.size() && file.flush()
            && file.commit())
            return true;
        text = file.errorString();
        file.cancelWriting();
    }
    if (qsReason)
        *qsReason = text;
    return false;
}

} // namespace zt_safefile
