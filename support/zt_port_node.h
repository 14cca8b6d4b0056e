#pragma once

#include <QString>
#include <QStringList>

// Which device a port name leads to. Two names of one device (a link and its target, a path
// spelt another way) must count as one port: one unit, never both reference and DUT.
namespace zt_port_node {

// The name as the serial port opens it: a bare name lives in /dev (on Windows: as given).
QString systemLocation(const QString &qsPort);

// Equal for two names of one device. On Linux the character device the node stands for, once
// every link is followed; a name that leads nowhere keys by its cleaned absolute path. On
// Windows the port name without its "\\.\" prefix, in upper case (names ignore case there).
QString deviceKey(const QString &qsPort);

inline bool sameDevice(const QString &qsFirst, const QString &qsSecond)
{
    return deviceKey(qsFirst) == deviceKey(qsSecond);
}

// The first two names in qslPorts that lead to one device, as indices (second > first);
// false when every name leads to a device of its own.
bool firstDuplicate(const QStringList &qslPorts, int *first, int *second);
// The same over keys already made, for callers that hold them (pure).
bool firstDuplicateKey(const QStringList &qslKeys, int *first, int *second);

// "ERROR: ..." lines naming both names: two device ports, the reference and a device port.
QString duplicateError(const QString &qsFirst, const QString &qsSecond);
QString referenceError(const QString &qsReference, const QString &qsPort);

// True once the device behind an open port has left the system: the line hung up, its node is
// gone or now stands for another device, or the open descriptor (handle) is no longer valid.
// A port that merely reported a read error, with nothing to read, is still there.
bool vanished(const QString &qsPort, qintptr handle);

} // namespace zt_port_node
