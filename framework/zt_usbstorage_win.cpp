/*
 * Sends a SCSI INQUIRY to a drive letter through the Windows pass-through IOCTL. A letter must
 * pass the form and drive type checks before its volume is opened, so network and optical drives
 * are never asked. scanDrives() offers all 26 letters and leaves it to inquiry() to answer empty
 * for the unsuitable ones.
 */
#include "zt_usbstorage.h"

#include <windows.h>

#include <ntddscsi.h>

#include <cstddef>

namespace ZT_UsbStorage {

namespace {

constexpr ULONG replyLength = 96;

// One buffer holds request, sense and data because this IOCTL locates the last two by offset from
// the start of the request, not by pointer.
struct PassThrough
{
    SCSI_PASS_THROUGH request;
    ULONG align;
    UCHAR sense[32];
    UCHAR data[replyLength];
};

} // namespace

QByteArray inquiry(const QString &qsDrive)
{
    // "C" passes; "c", "C:" and an empty string do not.
    if (qsDrive.size() != 1 || qsDrive.at(0) < QLatin1Char('A') || qsDrive.at(0) > QLatin1Char('Z'))
        return QByteArray();
    const QString root = qsDrive + QStringLiteral(":\\");
    const UINT type = GetDriveTypeW(reinterpret_cast<LPCWSTR>(root.utf16()));
    if (type != DRIVE_REMOVABLE && type != DRIVE_FIXED)
        return QByteArray();

    const QString volume = QStringLiteral("\\\\.\\") + qsDrive + QLatin1Char(':');
    // The pass-through IOCTL demands both read and write access on the handle, even for a command
    // that only reads.
    HANDLE handle
        = CreateFileW(reinterpret_cast<LPCWSTR>(volume.utf16()), GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return QByteArray();

    PassThrough block = {};
    block.request.Length = sizeof(SCSI_PASS_THROUGH);
    block.request.CdbLength = 6;
    block.request.SenseInfoLength = sizeof(block.sense);
    block.request.DataIn = SCSI_IOCTL_DATA_IN;
    block.request.DataTransferLength = replyLength;
    // Counted in seconds.
    block.request.TimeOutValue = 2;
    block.request.DataBufferOffset = offsetof(PassThrough, data);
    block.request.SenseInfoOffset = offsetof(PassThrough, sense);
    block.request.Cdb[0] = 0x12;
    block.request.Cdb[4] = replyLength;

    DWORD returned = 0;
    QByteArray reply;
    // The block is input and output at once: on return DataTransferLength holds the bytes
    // transferred, and the bound keeps the copy below inside data.
    if (DeviceIoControl(handle, IOCTL_SCSI_PASS_THROUGH, &block, sizeof(block), &block,
                        sizeof(block), &returned, nullptr)
        && block.request.ScsiStatus == 0 && block.request.DataTransferLength <= replyLength) {
        reply = QByteArray(reinterpret_cast<const char *>(block.data),
                           int(block.request.DataTransferLength));
    }
    CloseHandle(handle);
    return reply;
}

QStringList scanDrives()
{
    QStringList drives;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        drives.append(QString(QLatin1Char(letter)));
    return drives;
}

} // namespace ZT_UsbStorage
