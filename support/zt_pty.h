#pragma once

#include <QString>
#include <QtGlobal>

// The pseudo-terminal pair behind the virtual controller and the command line's capture relay.
// Windows has no pseudo-terminal a serial port can open, so there open() fails with a message.
namespace zt_pty {

struct Pair
{
    int masterFd = -1;
    int slaveFd = -1;
    QString slavePath;
};

// A new pair in raw mode, master non-blocking, both closed on exec.
bool open(Pair *pair, QString *qsError);
// Bytes read, 0 when none are waiting yet, -1 once the other side is gone or on failure.
qint64 read(int fd, char *data, qint64 size);
// Bytes written (retried after a signal), -1 on failure.
qint64 write(int fd, const char *data, qint64 size);
void close(int fd);

} // namespace zt_pty
