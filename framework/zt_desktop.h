#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace zt_desktop {

using UrlOpener = bool (*)(const QUrl &qUrl);

// Replaces the call into the desktop's default handler; answers the one it replaced.
// Tests use it to see what would be opened without starting a viewer.
UrlOpener setUrlOpener(UrlOpener opener);

// Opens a local file with the desktop's default handler for its type.
bool openWithDesktop(const QString &qsPath);

// Writes a document held in memory to the temporary folder under qsFileName and opens it.
// Answers 0, or the file error code; a name that is not a bare file name is refused with
// QFileDevice::OpenError before anything is written.
qint32 writeAndOpen(const QByteArray &qbaData, const QString &qsFileName);

} // namespace zt_desktop
