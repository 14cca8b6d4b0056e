#include "zt_pty.h"

namespace zt_pty {

bool open(Pair *, QString *qsError)
{
    if (qsError)
        *qsError = QStringLiteral("pseudo-terminals are not available on Windows");
    return false;
}

qint64 read(int, char *, qint64)
{
    return -1;
}

qint64 write(int, const char *, qint64)
{
    return -1;
}

void close(int) {}

} // namespace zt_pty
