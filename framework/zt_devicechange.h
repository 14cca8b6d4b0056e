#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

// Platform-neutral reading of the system's device-change message, and the bookkeeping of the
// maker's attached USB storage devices ("%1:%2" entries: drive, internal name).
namespace ZT_DeviceChange {

constexpr quint32 WmDeviceChange = 0x0219;
constexpr quintptr DbtDevNodesChanged = 0x0007;
constexpr quintptr DbtDeviceArrival = 0x8000;
constexpr quintptr DbtDeviceRemoveComplete = 0x8004;
constexpr quint32 DbtDevTypVolume = 2;
constexpr quint16 DbtfMedia = 0x0001;
constexpr quint16 DbtfNet = 0x0002;

// Layout of the broadcast header and the volume record that follows it (all little-endian
// 32-bit fields, then the 16-bit flags).
constexpr int BroadcastHeaderSize = 12;
constexpr int BroadcastVolumeSize = 18;

enum class Kind { Ignored, TreeChanged, VolumeArrived, VolumeRemoved };

struct Event
{
    Kind kind = Kind::Ignored;
    QStringList drives; // drive letters "A" to "Z", for volume events
};

// Drive letters of the bits set in a volume's unit mask, bit 0 = "A".
QStringList drivesFromUnitMask(quint32 u32UnitMask);

// Decodes one window message. pBroadcast points to the broadcast record of an arrival or
// removal (may be null); only volumes with no flags (no media change, no network drive) count.
Event decode(quint32 u32Message, quintptr wParam, const void *pBroadcast);

// Answers the internal name of the maker's device on that drive, or an empty string when the
// drive is not one of them (or cannot be opened).
using DriveIdentifier = std::function<QString(const QString &qsDrive)>;
using EntryHook = std::function<void(const QString &qsEntry)>;

// For every drive that the identifier names, appends "%1:%2" to the list (an entry already in
// the list is not added twice) and runs the hook with it, drive by drive.
void addArrivedDrives(QStringList &deviceList,
                      const QStringList &qsDrives,
                      const DriveIdentifier &identify,
                      const EntryHook &arrived);

// For every drive, passes each entry of that drive to the hook and takes it out of the list.
void removeDrives(QStringList &deviceList, const QStringList &qsDrives, const EntryHook &removed);

// The drive part of an entry: everything before the first ":".
QString entryDrive(const QString &qsEntry);

// Standard INQUIRY reply: the product identification (trimmed) when the vendor identification
// (trimmed) equals qsVendor, else an empty string.
QString productFromInquiry(const QByteArray &qbaInquiry, const QString &qsVendor);

} // namespace ZT_DeviceChange
