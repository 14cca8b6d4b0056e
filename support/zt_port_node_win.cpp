#include "zt_port_node.h"

#include <string>

#include <windows.h>

namespace zt_port_node {

namespace {

QString bareName(const QString &qsPort)
{
    QString name = qsPort.trimmed();
    if (name.startsWith(QLatin1String("\\\\.\\")) || name.startsWith(QLatin1String("//./")))
        name.remove(0, 4);
    return name;
}

} // namespace

QString systemLocation(const QString &qsPort)
{
    return qsPort;
}

QString deviceKey(const QString &qsPort)
{
    return bareName(qsPort).toUpper();
}

bool vanished(const QString &qsPort, qintptr handle)
{
    if (handle == 0 || reinterpret_cast<HANDLE>(handle) == INVALID_HANDLE_VALUE)
        return true;
    // An unplugged adapter takes its DOS device name with it.
    const std::wstring name = bareName(qsPort).toStdWString();
    wchar_t target[512];
    return ::QueryDosDeviceW(name.c_str(), target, DWORD(sizeof target / sizeof *target)) == 0
           && ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

} // namespace zt_port_node
