#pragma once

#include "zt_devicechange.h"
#include "zt_settings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The maker's USB mass-storage devices, recognised by a standard SCSI INQUIRY whose vendor
// identification matches the setting below; their product identification is the internal name.
namespace ZT_UsbStorage {

constexpr const char *VendorSettingKey = "USB/vendor_id";
constexpr const char *DefaultVendor = "KESTA";

// The vendor identification to look for: the setting, or the default when it is unset.
inline QString makerVendor()
{
    const QString vendor = readSetting(QLatin1String(VendorSettingKey)).trimmed();
    return vendor.isEmpty() ? QString::fromLatin1(DefaultVendor) : vendor;
}

// Sends INQUIRY to the drive (a letter on Windows, a block device node on Linux) and answers
// the reply, or an empty array when the drive cannot be opened or does not answer. The drive
// is closed before returning.
QByteArray inquiry(const QString &qsDrive);

// The internal name of the maker's device on that drive, or an empty string.
inline QString internalName(const QString &qsDrive)
{
    return ZT_DeviceChange::productFromInquiry(inquiry(qsDrive), makerVendor());
}

// The drives a full scan walks: "A" to "Z" on Windows, the whole-disk nodes on Linux.
QStringList scanDrives();

} // namespace ZT_UsbStorage
