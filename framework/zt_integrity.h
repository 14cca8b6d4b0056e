#pragma once

#include "zt_package.h"

#include <QByteArray>
#include <QString>

namespace zt_integrity {

enum class Result { Intact, NoPackage, Tampered, Unreadable };

// Intact when the file carries a package of ours whose checks cover every byte of the program
// image and of the package; NoPackage when it carries none. parsed receives the package read.
Result checkExecutable(const QString &qsPath, zt_package::Package *parsed = nullptr);
// The same check over a file already read whole.
Result checkImage(const QByteArray &qbaImage, zt_package::Package *parsed = nullptr);

// Lower-case hexadecimal MD5 of data.
QString md5Hex(const QByteArray &data);

} // namespace zt_integrity
