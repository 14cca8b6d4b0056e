#include "zt_port_node.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <poll.h>
#include <sys/stat.h>

namespace zt_port_node {

QString systemLocation(const QString &qsPort)
{
    // As the serial port itself reads a name.
    if (qsPort.startsWith(QLatin1Char('/')) || qsPort.startsWith(QLatin1String("./"))
        || qsPort.startsWith(QLatin1String("../")))
        return qsPort;
    return QStringLiteral("/dev/") + qsPort;
}

QString deviceKey(const QString &qsPort)
{
    const QString location = systemLocation(qsPort);
    struct stat node = {};
    if (::stat(QFile::encodeName(location).constData(), &node) == 0) {
        // Two nodes for one character device (a copy made with mknod) are one device too.
        if (S_ISCHR(node.st_mode))
            return QStringLiteral("char %1").arg(quint64(node.st_rdev));
        return QStringLiteral("node %1:%2").arg(quint64(node.st_dev)).arg(quint64(node.st_ino));
    }
    return QStringLiteral("path ") + QDir::cleanPath(QDir::current().absoluteFilePath(location));
}

bool vanished(const QString &qsPort, qintptr handle)
{
    struct stat open = {};
    if (handle < 0 || ::fstat(int(handle), &open) != 0)
        return true;
    // The far end hung up (a pseudo-terminal's master closed, a tty hangup on unplug).
    pollfd descriptor = {int(handle), POLLIN, 0};
    if (::poll(&descriptor, 1, 0) > 0 && (descriptor.revents & (POLLHUP | POLLNVAL)))
        return true;
    struct stat node = {};
    if (::stat(QFile::encodeName(systemLocation(qsPort)).constData(), &node) != 0)
        return errno == ENOENT || errno == ENOTDIR || errno == ENODEV || errno == ENXIO;
    // Unplugged and another device came under the same name: ours is still gone.
    if (S_ISCHR(open.st_mode))
        return !S_ISCHR(node.st_mode) || node.st_rdev != open.st_rdev;
    return node.st_dev != open.st_dev || node.st_ino != open.st_ino;
}

} // namespace zt_port_node
