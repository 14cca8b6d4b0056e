#include "zt_workdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace zt_workdir {

QString userDataToken()
{
    return QStringLiteral("@appdata");
}

QString resolve(const QString &qsArgument)
{
    if (qsArgument == userDataToken()) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        return folder.isEmpty() ? QString() : QDir::cleanPath(folder);
    }
    if (qsArgument.isEmpty())
        return QString();
    return QDir::cleanPath(QDir::current().absoluteFilePath(qsArgument));
}

bool enter(const QString &qsArgument, QString *qsError)
{
    const QString folder = resolve(qsArgument);
    if (folder.isEmpty()) {
        *qsError = QCoreApplication::translate("zt_workdir",
                                               "ERROR: No working folder is known for \"%1\"")
                       .arg(qsArgument);
        return false;
    }
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        *qsError = QCoreApplication::translate("zt_workdir",
                                               "ERROR: The working folder %1 cannot be created")
                       .arg(QDir::toNativeSeparators(folder));
        return false;
    }
    if (!QDir::setCurrent(folder)) {
        *qsError = QCoreApplication::translate("zt_workdir",
                                               "ERROR: The working folder %1 cannot be entered")
                       .arg(QDir::toNativeSeparators(folder));
        return false;
    }
    return true;
}

} // namespace zt_workdir
