#include "zt_desktop.h"

#include "zt_safefile.h"

#include <QDesktopServices>
#include <QDir>

namespace zt_desktop {

namespace {

bool desktopOpen(const QUrl &qUrl)
{
    return QDesktopServices::openUrl(qUrl);
}

UrlOpener s_opener = &desktopOpen;

bool isBareFileName(const QString &qsFileName)
{
    // A colon would name a drive or an alternate stream on Windows.
    return !qsFileName.isEmpty() && !qsFileName.contains(QLatin1Char('/'))
           && !qsFileName.contains(QLatin1Char('\\')) && !qsFileName.contains(QLatin1Char(':'))
           && !qsFileName.contains(QLatin1String(".."));
}

} // namespace

UrlOpener setUrlOpener(UrlOpener opener)
{
    UrlOpener previous = s_opener;
    s_opener = opener ? opener : &desktopOpen;
    return previous;
}

bool openWithDesktop(const QString &qsPath)
{
    return s_opener(QUrl::fromLocalFile(qsPath));
}

qint32 writeAndOpen(const QByteArray &qbaData, const QString &qsFileName)
{
    if (!isBareFileName(qsFileName))
        return QFileDevice::OpenError;

    const QString qsPath = QDir::tempPath() + QLatin1Char('/') + qsFileName;
    // A shared folder: a link left at the name is refused, never written through.
    if (!zt_safefile::commit(qsPath, qbaData, zt_safefile::Replace::Allowed, nullptr))
        return qint32(QFileDevice::WriteError);
    openWithDesktop(qsPath);
    return 0;
}

} // namespace zt_desktop
