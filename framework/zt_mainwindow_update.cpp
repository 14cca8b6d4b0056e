#include "zt_mainwindow.h"

#include "zt_settings.h"
#include "zt_trup_codec.h"
#include "zt_trupclient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStatusBar>
#include <QTemporaryFile>

namespace {

#ifdef Q_OS_WIN
const char kStemSuffix[] = "_win";
const char kFileSuffix[] = ".exe";
#else
const char kStemSuffix[] = "_linux";
const char kFileSuffix[] = "";
#endif

const char kProgressContext[] = "zt_update_progress";

QString downloadName(const QString &qsProgramName, const QString &qsVersion)
{
    return qsProgramName + QLatin1Char('_') + qsVersion + QLatin1String(kFileSuffix);
}

// Tried, not judged from the permission bits: a package's folder may be writable to the
// administrator yet sit on a read-only system, or be the other way round.
bool canWriteIn(const QString &qsFolder)
{
    QTemporaryFile probe(QDir(qsFolder).filePath(QStringLiteral(".write-probe-XXXXXX")));
    return probe.open();
}

void makeExecutable(const QString &qsPath)
{
    QFile::Permissions permissions = QFile::permissions(qsPath);
    permissions |= QFile::ExeOwner | QFile::ExeUser;
    if (permissions & QFile::ReadGroup)
        permissions |= QFile::ExeGroup;
    if (permissions & QFile::ReadOther)
        permissions |= QFile::ExeOther;
    QFile::setPermissions(qsPath, permissions);
}

} // namespace

void ZT_MainWindow::serverTimeReply(qint32 i32Error, QString)
{
    if (i32Error == 0)
        startUpdateCheck();
}

void ZT_MainWindow::startUpdateCheck(bool bSkip)
{
    if (bSkip || m_programName.isEmpty() || !m_serverClient)
        return;
    m_customerId = readSetting(QStringLiteral("SERVER/customer_id")).trimmed();
    if (m_customerId.isEmpty()) {
        qWarning("ERROR: SERVER/customer_id is not set, the update check is skipped");
        return;
    }

    // The download runs in the client thread; its progress is shown here, in the GUI thread.
    if (!findChild<QObject *>(QLatin1String(kProgressContext), Qt::FindDirectChildrenOnly)) {
        auto *context = new QObject(this);
        context->setObjectName(QLatin1String(kProgressContext));
        connect(m_serverClient, &ZT_trupClient::fileDownloadProgress, context,
                [this](uint u32Progress, QString qsMessage) {
                    const QString text = QCoreApplication::translate(
                        "ZT_MainWindow", qsMessage.toUtf8().constData());
                    statusBar()->showMessage(
                        u32Progress >= 100 ? text
                                           : QStringLiteral("%1 %2%").arg(text).arg(u32Progress));
                });
    }
    startChecksum();
    emit doQueryServerFileList(m_customerId, m_programName + QLatin1String(kStemSuffix));
}

void ZT_MainWindow::fileListReply(qint32 i32Error, QString)
{
    if (i32Error != 0 || !m_serverClient)
        return;
    const QList<ZT_FILE_LIST_ITEM> items = m_serverClient->fileList();
    if (items.isEmpty())
        return;
    const ZT_FILE_LIST_ITEM &item = items.first();
    // The version becomes part of a file name; it must not lead anywhere else.
    if (!zt_trup_codec::isSafeVersion(item.version)) {
        qWarning("ERROR: The offered program has an unusable version text, it is not downloaded");
        return;
    }
    if (zt_trup_codec::sameHexDigest(item.checksum, programChecksum()))
        return;
    if (item.uptimeMs <= m_buildTime)
        return;

    const QString name = downloadName(m_programName, item.version);
    const QString path = QDir(programFolder()).filePath(name);
    if (QFileInfo(path).isFile()) {
        ZT_File existing;
        const QByteArray data = existing.readFile(path);
        if (existing.errorCode() == 0
            && zt_trup_codec::sameHexDigest(zt_trup_codec::md5Hex(data), item.checksum)) {
            newProgramExists(name);
            return;
        }
    }
    // Nothing is fetched that could not be kept.
    if (!canWriteIn(programFolder())) {
        reportUnwritableProgramFolder(name);
        return;
    }
    emit doGetFirmwareFromServer(item);
}

void ZT_MainWindow::handleFileDownloadDone(qint32 i32Error, ZT_FILE_LIST_ITEM fwItem)
{
    if (i32Error != 0)
        return;
    if (!zt_trup_codec::isSafeVersion(fwItem.version)
        || !zt_trup_codec::sameHexDigest(zt_trup_codec::md5Hex(fwItem.data), fwItem.checksum)) {
        setError(-51, QStringLiteral("ERROR: The downloaded program is not written: its version "
                                     "text or checksum is unusable"));
        qWarning("%s", qPrintable(m_errorMessage));
        return;
    }
    const QString name = downloadName(m_programName, fwItem.version);
    const QString path = QDir(programFolder()).filePath(name);
    ZT_File file;
    setError(file.writeFile(fwItem.data, path), file.errorMessage());
    if (m_errorCode != 0) {
        qWarning("%s", qPrintable(m_errorMessage));
        if (!canWriteIn(programFolder()))
            reportUnwritableProgramFolder(name);
        return;
    }
#ifndef Q_OS_WIN
    makeExecutable(path);
#endif
    newProgramDownloaded(name);
}

void ZT_MainWindow::newProgramExists(const QString &qsFileName)
{
    emit showMessageBox(tr("A new version of the program already exists in the program "
                           "directory,\nplease use it(%1)")
                            .arg(qsFileName));
}

void ZT_MainWindow::newProgramDownloaded(const QString &qsFileName)
{
    emit showMessageBox(
        tr("A new version of the program has been downloaded successfully,\nplease use it(%1)")
            .arg(qsFileName));
}

QString ZT_MainWindow::programFolder() const
{
    return QFileInfo(m_executablePath).absolutePath();
}

void ZT_MainWindow::reportUnwritableProgramFolder(const QString &qsFileName)
{
    setError(-6, tr("ERROR: The new version of the program (%1) cannot be saved: the program "
                    "folder %2 is not writable. A program installed from a package is updated "
                    "through its package: install the new %3 package with the system's package "
                    "manager.")
                     .arg(qsFileName, QDir::toNativeSeparators(programFolder()), m_programName));
    qWarning("%s", qPrintable(m_errorMessage));
    emit showMessageBox(m_errorMessage);
}
