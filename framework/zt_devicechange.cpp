/*
 * Turns Windows device-change messages into drive events and keeps a list of "drive:name" entries
 * in step with them. decode yields drive letters, which addArrivedDrives and removeDrives apply to
 * the caller's list, telling a hook about each change. No state is kept between calls.
 */
#include "zt_devicechange.h"

#include <QtEndian>

namespace ZT_DeviceChange {

// Bit 0 is A, so 0x0C gives C and D; bits above 25 are ignored.
QStringList drivesFromUnitMask(quint32 u32UnitMask)
{
    QStringList drives;
    for (int bit = 0; bit < 26; ++bit) {
        if (u32UnitMask & (1u << bit))
            drives.append(QString(QChar('A' + bit)));
    }
    return drives;
}

// Whatever is not recognized returns the event as constructed. pBroadcast is read only during the
// call and may be unaligned.
Event decode(quint32 u32Message, quintptr wParam, const void *pBroadcast)
{
    Event event;
    if (u32Message != WmDeviceChange)
        return event;
    if (wParam == DbtDevNodesChanged) {
        event.kind = Kind::TreeChanged;
        return event;
    }
    if ((wParam != DbtDeviceArrival && wParam != DbtDeviceRemoveComplete) || !pBroadcast)
        return event;

    const auto *bytes = static_cast<const uchar *>(pBroadcast);
    const quint32 size = qFromUnaligned<quint32>(bytes);
    const quint32 deviceType = qFromUnaligned<quint32>(bytes + 4);
    // The declared size guards the reads past the header.
    if (deviceType != DbtDevTypVolume || size < quint32(BroadcastVolumeSize))
        return event;
    const quint32 unitMask = qFromUnaligned<quint32>(bytes + BroadcastHeaderSize);
    const quint16 flags = qFromUnaligned<quint16>(bytes + BroadcastHeaderSize + 4);
    // Nonzero flags mark a medium changed in its drive or a network volume, not a device coming or
    // going.
    if (flags != 0)
        return event;

    event.kind = wParam == DbtDeviceArrival ? Kind::VolumeArrived : Kind::VolumeRemoved;
    event.drives = drivesFromUnitMask(unitMask);
    return event;
}

// Cuts at the first colon, so a name may hold colons itself: "E:X:1" gives "E".
QString entryDrive(const QString &qsEntry)
{
    return qsEntry.section(QLatin1Char(':'), 0, 0);
}

void addArrivedDrives(QStringList &deviceList,
                      const QStringList &qsDrives,
                      const DriveIdentifier &identify,
                      const EntryHook &arrived)
{
    for (const QString &drive : qsDrives) {
        const QString name = identify(drive);
        if (name.isEmpty())
            continue;
        const QString entry = QStringLiteral("%1:%2").arg(drive, name);
        if (deviceList.contains(entry))
            continue;
        // Added before the hook runs, so the hook finds the entry in the list; removeDrives calls
        // its hook while the entry is still there.
        deviceList.append(entry);
        if (arrived)
            arrived(entry);
    }
}

void removeDrives(QStringList &deviceList, const QStringList &qsDrives, const EntryHook &removed)
{
    for (const QString &drive : qsDrives) {
        for (int i = 0; i < deviceList.size();) {
            if (entryDrive(deviceList.at(i)) != drive) {
                ++i;
                continue;
            }
            // A copy, as the list may change under a reference. The index stays put after the
            // removal because the next entry moves into its place.
            const QString entry = deviceList.at(i);
            if (removed)
                removed(entry);
            deviceList.removeOne(entry);
        }
    }
}

QString productFromInquiry(const QByteArray &qbaInquiry, const QString &qsVendor)
{
    // Byte 4 counts the bytes after it; the product field ends at byte 32.
    constexpr int vendorOffset = 8;
    constexpr int productOffset = 16;
    constexpr int productEnd = 32;
    // Byte 4 must be at least 27, as 27 + 5 = 32. The size test comes first, so that byte exists.
    if (qbaInquiry.size() < productEnd || quint8(qbaInquiry.at(4)) + 5 < productEnd)
        return QString();
    const QString vendor = QString::fromLatin1(qbaInquiry.mid(vendorOffset, 8)).trimmed();
    // A blank vendor field never matches, even when qsVendor is blank too.
    if (vendor.isEmpty() || vendor.compare(qsVendor.trimmed(), Qt::CaseInsensitive) != 0)
        return QString();
    return QString::fromLatin1(qbaInquiry.mid(productOffset, productEnd - productOffset)).trimmed();
}

} // namespace ZT_DeviceChange
