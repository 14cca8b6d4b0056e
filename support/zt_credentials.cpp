#include "zt_credentials.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zt_credentials {

namespace {

// Far above any real file of secrets; a bigger one is not ours.
constexpr qint64 kMaxBytes = 64 * 1024;

QString unreadable(const QString &qsPath)
{
    return QStringLiteral("the credentials file(%1) cannot be read").arg(qsPath);
}

} // namespace

QString read(const QString &qsPath, QMap<QString, QString> *values)
{
    QFile file;
#ifdef Q_OS_UNIX
    // Non-blocking, so a pipe at the name cannot hold the start up; checked on what was opened,
    // so the name cannot be swapped between the check and the read.
    const int fd = ::open(QFile::encodeName(qsPath).constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return unreadable(qsPath);
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return QStringLiteral("the credentials file(%1) is not a regular file").arg(qsPath);
    }
    if (info.st_mode & 077) {
        ::close(fd);
        return QStringLiteral("the credentials file(%1) may be read by other users, "
                              "allow only its owner (chmod 600)")
            .arg(qsPath);
    }
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return unreadable(qsPath);
    }
#else
    file.setFileName(qsPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return unreadable(qsPath);
#endif
    if (file.size() > kMaxBytes)
        return QStringLiteral("the credentials file(%1) is larger than %2 KiB")
            .arg(qsPath)
            .arg(kMaxBytes / 1024);
    const QByteArray bytes = file.read(kMaxBytes + 1);
    if (bytes.size() > kMaxBytes)
        return QStringLiteral("the credentials file(%1) is larger than %2 KiB")
            .arg(qsPath)
            .arg(kMaxBytes / 1024);
    for (const QByteArray &raw : bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const int equals = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1Char('#')) || equals < 0)
            continue;
        values->insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return QString();
}

} // namespace zt_credentials
