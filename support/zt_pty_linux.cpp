#include "zt_pty.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace zt_pty {

bool open(Pair *pair, QString *qsError)
{
    int masterFd = -1;
    int slaveFd = -1;
    char name[256] = {};
    if (::openpty(&masterFd, &slaveFd, name, nullptr, nullptr) != 0) {
        if (qsError)
            *qsError = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The bytes are binary frames, not terminal text.
    termios attributes = {};
    if (::tcgetattr(slaveFd, &attributes) == 0) {
        ::cfmakeraw(&attributes);
        ::tcsetattr(slaveFd, TCSANOW, &attributes);
    }
    ::fcntl(masterFd, F_SETFL, ::fcntl(masterFd, F_GETFL) | O_NONBLOCK);
    ::fcntl(masterFd, F_SETFD, FD_CLOEXEC);
    ::fcntl(slaveFd, F_SETFD, FD_CLOEXEC);
    pair->masterFd = masterFd;
    pair->slaveFd = slaveFd;
    pair->slavePath = QString::fromLocal8Bit(name);
    return true;
}

qint64 read(int fd, char *data, qint64 size)
{
    const ssize_t got = ::read(fd, data, size_t(size));
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return 0;
    return got > 0 ? qint64(got) : -1;
}

qint64 write(int fd, const char *data, qint64 size)
{
    for (;;) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        return written >= 0 ? qint64(written) : -1;
    }
}

void close(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

} // namespace zt_pty
