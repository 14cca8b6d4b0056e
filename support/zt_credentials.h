#pragma once

#include <QMap>
#include <QString>

// Secrets live in a key=value file of their own (UTF-8, one pair a line, blanks around "="
// ignored, "#" comments) that only its owner may read; never in the settings file.
namespace zt_credentials {

// Reads every pair into *values. Returns the problem, or an empty text when the file could be
// used; a file group or others may access is refused unread.
QString read(const QString &qsPath, QMap<QString, QString> *values);

} // namespace zt_credentials
