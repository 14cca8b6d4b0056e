#include "zt_port_node.h"

#include <QHash>

namespace zt_port_node {

bool firstDuplicateKey(const QStringList &qslKeys, int *first, int *second)
{
    QHash<QString, int> seen;
    for (int i = 0; i < qslKeys.size(); ++i) {
        const auto found = seen.constFind(qslKeys.at(i));
        if (found != seen.constEnd()) {
            *first = found.value();
            *second = i;
            return true;
        }
        seen.insert(qslKeys.at(i), i);
    }
    return false;
}

bool firstDuplicate(const QStringList &qslPorts, int *first, int *second)
{
    QStringList keys;
    keys.reserve(qslPorts.size());
    for (const QString &port : qslPorts)
        keys << deviceKey(port);
    return firstDuplicateKey(keys, first, second);
}

QString duplicateError(const QString &qsFirst, const QString &qsSecond)
{
    return QStringLiteral("ERROR: %1 and %2 are the same device").arg(qsFirst, qsSecond);
}

QString referenceError(const QString &qsReference, const QString &qsPort)
{
    return QStringLiteral("ERROR: The reference port %1 and the device port %2 are the same device")
        .arg(qsReference, qsPort);
}

} // namespace zt_port_node
