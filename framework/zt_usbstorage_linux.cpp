/*
 * Reads a block device's SCSI INQUIRY data through the SG_IO ioctl and lists the whole disks to
 * ask. The paths scanDrives() builds are in the form inquiry() opens. Within inquiry() one
 * descriptor is opened, checked, used for a single command and closed, and every failure gives the
 * same empty array.
 */
#include "zt_usbstorage.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZT_UsbStorage {

QByteArray inquiry(const QString &qsDrive)
{
    // O_NONBLOCK keeps the open from hanging, for example on a FIFO without a writer, before fstat
    // can turn the node down.
    const int fd
        = ::open(QFile::encodeName(qsDrive).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();

    QByteArray reply;
    struct stat info = {};
    // Only block devices are asked; any other node named here is left alone.
    if (::fstat(fd, &info) == 0 && S_ISBLK(info.st_mode)) {
        constexpr int replyLength = 96;
        unsigned char cdb[6] = {0x12, 0, 0, 0, replyLength, 0};
        unsigned char data[replyLength] = {};
        unsigned char sense[32] = {};
        sg_io_hdr_t request = {};
        request.interface_id = 'S';
        request.dxfer_direction = SG_DXFER_FROM_DEV;
        request.cmd_len = sizeof(cdb);
        request.mx_sb_len = sizeof(sense);
        request.dxfer_len = replyLength;
        request.dxferp = data;
        request.cmdp = cdb;
        request.sbp = sense;
        request.timeout = 2000;
        // The ioctl can return 0 although the command failed, hence the info bits. resid counts
        // undelivered bytes: 60 leaves a 36-byte reply, 96 means nothing came.
        if (::ioctl(fd, SG_IO, &request) == 0 && (request.info & SG_INFO_OK_MASK) == SG_INFO_OK
            && request.resid >= 0 && request.resid < replyLength) {
            reply = QByteArray(reinterpret_cast<const char *>(data), replyLength - request.resid);
        }
    }
    ::close(fd);
    return reply;
}

QStringList scanDrives()
{
    QStringList drives;
    // Partitions refuse SG_IO to unprivileged callers, so only whole disks are asked.
    const QStringList disks
        = QDir(QStringLiteral("/sys/block"))
              .entryList(QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &disk : disks)
        drives.append(QStringLiteral("/dev/") + disk);
    return drives;
}

} // namespace ZT_UsbStorage
