#pragma once

#include "zt_package.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace zt_integrity {

enum class Result { Intact, NoPackage, Tampered, Unreadable };

// Intact when the file carries a package of ours whose checks cover every byte of the program
// image and of the package; NoPackage when it carries none. parsed receives the package read.
Result checkExecutable(const QString &qsPath, zt_package::Package *parsed = nullptr);
// The same check over a file already read whole.
Result checkImage(const QByteArray &qbaImage, zt_package::Package *parsed = nullptr);

// A file's bytes without copying them where the system maps files (a program file is large
// and read whole at every start), read otherwise. bytes() lives as long as the image.
class FileImage
{
public:
    explicit FileImage(const QString &qsPath);
    FileImage(const FileImage &) = delete;
    FileImage &operator=(const FileImage &) = delete;

    bool isReadable() const { return m_readable; }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QFile m_file;
    QByteArray m_bytes;
    bool m_readable = false;
};

// Lower-case hexadecimal MD5 of data.
QString md5Hex(const QByteArray &data);

} // namespace zt_integrity
