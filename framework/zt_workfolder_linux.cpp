/*
 * Supplies the POSIX side of the working folder: creation, identity, process and owner checks.
 * Both lookups use lstat, so a link is judged itself and not its target.
 */
#include "zt_workfolder.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace zt_workfolder {

bool makePrivateFolder(const QString &qsPath, bool *exists)
{
    // mkdir fails on any name that exists, a link included, so nothing else can stand in.
    const int result = ::mkdir(QFile::encodeName(qsPath).constData(), 0700);
    *exists = result != 0 && errno == EEXIST;
    return result == 0;
}

Identity identityOf(const QString &qsPath)
{
    struct stat info = {};
    Identity identity;
    QString path = qsPath;
    // With a slash at the end lstat would follow a link, so slashes go first; a lone "/" stays.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return identity;
    identity.device = quint64(info.st_dev);
    identity.inode = quint64(info.st_ino);
    identity.valid = true;
    return identity;
}

bool processRuns(qint64 i64Pid)
{
    // kill() treats 0 and negative ids as process groups. Ids out of range count as running, which
    // keeps their folder.
    if (i64Pid <= 0 || i64Pid > qint64(INT32_MAX))
        return true;
    // Signal 0 only probes; EPERM still means the process exists.
    return ::kill(pid_t(i64Pid), 0) == 0 || errno != ESRCH;
}

bool ownedByThisUser(const QString &qsPath)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(qsPath).constData(), &info) == 0 && info.st_uid == ::getuid();
}

} // namespace zt_workfolder
