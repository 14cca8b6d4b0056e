#include "zt_safefile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zt_safefile {

namespace {

Kind kindOfStat(int result, const struct stat &info, bool bNamesCount)
{
    if (result != 0)
        return Kind::Missing;
    if (S_ISLNK(info.st_mode))
        return Kind::Link;
    if (!S_ISREG(info.st_mode))
        return Kind::Special;
    return bNamesCount && info.st_nlink > 1 ? Kind::HardLink : Kind::Regular;
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

mode_t creationMask()
{
    // The umask can only be read by setting it; done once, before files are made.
    static const mode_t mask = [] {
        const mode_t current = ::umask(022);
        ::umask(current);
        return current;
    }();
    return mask;
}

bool writeAll(int fd, const QByteArray &data, int *error)
{
    const char *next = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            *error = written < 0 ? errno : ENOSPC;
            return false;
        }
        next += written;
        left -= written;
    }
    return true;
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
    return kindOfStat(::lstat(QFile::encodeName(qsPath).constData(), &info), info, true);
}

Kind targetKindOf(const QString &qsPath)
{
    struct stat info = {};
    return kindOfStat(::stat(QFile::encodeName(qsPath).constData(), &info), info, false);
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
    // Another name of someone else's file: writing here would change it there.
    if ((mode & (QIODevice::WriteOnly | QIODevice::Append)) && info.st_nlink > 1) {
        ::close(fd);
        if (qsReason)
            *qsReason = hardLinkRefusal(qsPath);
        return Outcome::RefusedLink;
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

bool commit(const QString &qsPath, const QByteArray &qbaData, Replace replace, QString *qsReason)
{
    const auto fail = [qsReason](const QString &qsText) {
        if (qsReason)
            *qsReason = qsText;
        return false;
    };
    const auto refusal = [&qsPath, replace] {
        const Kind kind = kindOf(qsPath);
        if (kind == Kind::Regular && replace == Replace::Never)
            return existsRefusal(qsPath);
        return refusalFor(kind, qsPath);
    };
    QString refused = refusal();
    if (!refused.isEmpty())
        return fail(refused);

    const QByteArray target = QFile::encodeName(qsPath);
    const QByteArray folder = QFile::encodeName(QFileInfo(qsPath).path());
    // A short name of its own: a target name near the length limit leaves no room for a suffix.
    QByteArray temporary = folder + "/.sondry-XXXXXX";
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(systemText(errno));
    const auto discard = [&](const QString &qsText) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
        return fail(qsText);
    };
    int error = 0;
    if (::fchmod(fd, 0666 & ~creationMask()) != 0 || !writeAll(fd, qbaData, &error))
        return discard(systemText(error ? error : errno));
    // Some file systems report a lost write only here or at the close.
    if (::fsync(fd) != 0 && errno != EINVAL)
        return discard(systemText(errno));
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0 && errno != EINTR)
        return discard(systemText(errno));

    // Looked at again: something may have been put at the name while the data went out.
    refused = refusal();
    if (!refused.isEmpty())
        return discard(refused);
    int placed = -1;
    if (replace == Replace::Allowed) {
        placed = ::rename(temporary.constData(), target.constData());
    } else {
        placed = ::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(),
                             RENAME_NOREPLACE);
        // File systems without the flag: a second name never replaces a first either.
        if (placed != 0 && (errno == EINVAL || errno == ENOSYS)) {
            placed = ::link(temporary.constData(), target.constData());
            if (placed == 0)
                ::unlink(temporary.constData());
        }
    }
    if (placed != 0)
        return discard(errno == EEXIST ? existsRefusal(qsPath) : systemText(errno));

    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

} // namespace zt_safefile
