/*
 * Supplies the Windows side of the working folder, using Qt for the folder checks and the Win32
 * API for the process check.
 */
#include "zt_workfolder.h"

#include <QDir>
#include <QFileInfo>

#include <qt_windows.h>

namespace zt_workfolder {

bool makePrivateFolder(const QString &qsPath, bool *exists)
{
    // The user's own temporary folder is private already; CreateDirectory fails on any name
    // that exists.
    *exists = QFileInfo::exists(qsPath) || QFileInfo(qsPath).isSymLink();
    return !*exists && QDir().mkdir(qsPath);
}

Identity identityOf(const QString &qsPath)
{
    const QFileInfo info(QDir::cleanPath(qsPath));
    Identity identity;
    identity.valid = info.isDir() && !info.isSymLink();
    return identity;
}

bool processRuns(qint64 i64Pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(i64Pid));
    // An id that no process has gives ERROR_INVALID_PARAMETER; other errors, such as denied
    // access, count as running.
    if (!process)
        return GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    // A finished process can still be opened while someone holds a handle to it, so the exit code
    // decides.
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

bool ownedByThisUser(const QString &)
{
    return true;
}

} // namespace zt_workfolder
