#include "zt_safefile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zt_safefile {

namespace {

Kind kindOfStat(int result, const struct stat &info)
{
    if (result != 0)
        return Kind::Missing;
    if (S_ISLNK(info.st_mode))
        return Kind::Link;
    return S_ISREG(info.st_mode) ? Kind::Regular : Kind::Special;
}

int openFlags(QIODevice::OpenMode mode)
{
    int flags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY;
    const bool writes = mode & (QIODevice::WriteOnly | QIODevice::Append);
    if (writes)
        flags |= (mode & QIODevice::ReadOnly) ? O_RDWR : O_WRONLY;
    else
        flags |= O_RDONLY;
    if (writes && !(mode & QIODevice::ExistingOnly))
        flags |= O_CREAT;
    if (mode & QIODevice::NewOnly)
        flags |= O_CREAT | O_EXCL;
    if (mode & QIODevice::Append)
        flags |= O_APPEND;
    if (writes && (mode & QIODevice::Truncate))
        flags |= O_TRUNC;
    // Checked below before anything is written; the non-blocking open keeps a pipe from
    // stopping the program until someone opens its other end.
    return flags | O_NONBLOCK;
}

} // namespace

Kind kindOf(const QString &qsPath)
{
    struct stat info = {};
    return kindOfStat(::lstat(QFile::encodeName(qsPath).constData(), &info), info);
}

Kind targetKindOf(const QString &qsPath)
{
    struct stat info = {};
    return kindOfStat(::stat(QFile::encodeName(qsPath).constData(), &info), info);
}

Outcome open(QFile &file, const QString &qsPath, QIODevice::OpenMode mode, QString *qsReason)
{
    if (file.isOpen())
        file.close();
    const QByteArray name = QFile::encodeName(qsPath);
    const auto fail = [qsReason, &qsPath](Outcome outcome, const QString &qsText) {
        if (qsReason)
            *qsReason = outcome == Outcome::RefusedLink      ? linkRefusal(qsPath)
                        : outcome == Outcome::RefusedSpecial ? specialRefusal(qsPath)
                                                             : qsText;
        return outcome;
    };
    const auto systemText = [](int error) {
        return QString::fromLocal8Bit(std::strerror(error));
    };

    int flags = openFlags(mode);
    // Truncating must wait until the name is known to be a regular file.
    const bool truncate = flags & O_TRUNC;
    flags &= ~O_TRUNC;
    int fd = -1;
    do {
        fd = ::open(name.constData(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP || kindOf(qsPath) == Kind::Link)
            return fail(Outcome::RefusedLink, QString());
        if (error == ENXIO || kindOf(qsPath) == Kind::Special)
            return fail(Outcome::RefusedSpecial, QString());
        return fail(Outcome::Failed, systemText(error));
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(Outcome::RefusedSpecial, QString());
    }
    if ((truncate && ::ftruncate(fd, 0) != 0)
        || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(Outcome::Failed, systemText(error));
    }
    file.setFileName(qsPath);
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(Outcome::Failed, file.errorString());
    }
    return Outcome::Opened;
}

} // namespace zt_safefile
