/*
 * Stateless string helpers: they turn a port into its list text and back, find its device path,
 * name a log file and return the fixed settings keys, in any order of calls.
 */
#include "zt_serial_settings.h"

namespace zt_serial_settings {

QString portItemText(const QString &qsName, const QString &qsDescription)
{
    // The two-argument arg fills both places in one pass, so a "%2" inside the name stays as it
    // is.
    return QStringLiteral("%1(%2)").arg(qsName, qsDescription);
}

QString portNameFromItem(const QString &qsItem)
{
    const int bracket = qsItem.indexOf('(');
    return bracket < 0 ? qsItem : qsItem.left(bracket);
}

bool isTypedPath(const QString &qsItem)
{
    return !qsItem.isEmpty() && !qsItem.contains(QLatin1Char('('));
}

QString portLocation(const QString &qsPortName)
{
#ifdef Q_OS_WIN
    return qsPortName;
#else
    if (qsPortName.isEmpty() || qsPortName.startsWith(QLatin1Char('/')))
        return qsPortName;
    return QStringLiteral("/dev/") + qsPortName;
#endif
}

QString logFileNameFor(const QString &qsApplicationName, const QDateTime &when)
{
    // 2022-02-03T16:04:35 has 19 characters; the cut drops a zone suffix such as "Z", and Windows
    // forbids ":" in file names.
    const QString stamp = when.toString(Qt::ISODate).left(19).replace(':', '-');
    return QStringLiteral("%1_%2.log").arg(qsApplicationName, stamp);
}

QString portKey()
{
    return QStringLiteral("SERIAL/Port");
}
QString baudRateKey()
{
    return QStringLiteral("SERIAL/Baudrate");
}
QString dataBitsKey()
{
    return QStringLiteral("SERIAL/Data Bits");
}
QString parityKey()
{
    return QStringLiteral("SERIAL/Parity");
}
QString stopBitsKey()
{
    return QStringLiteral("SERIAL/Stop Bits");
}
QString flowControlKey()
{
    return QStringLiteral("SERIAL/Flow Type");
}

} // namespace zt_serial_settings
