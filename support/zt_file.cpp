#include "zt_file.h"

#include "zt_safefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

ZT_File::ZT_File(QObject *parent)
    : QFile(parent)
{}

QByteArray ZT_File::readFile(const QString &qsPath)
{
    setError(0, QString());
    if (isOpen())
        close();
    setFileName(qsPath);
    if (!open(QIODevice::ReadOnly)) {
        setError(error(), errorString());
        return QByteArray();
    }
    const qint64 fileSize = size();
    QByteArray data = readAll();
    if (data.size() != fileSize) {
        setError(-3, QStringLiteral("ERROR: Failed to read data from file(%1), file size=%2, "
                                    "length of data=%3")
                         .arg(qsPath)
                         .arg(fileSize)
                         .arg(data.size()));
    }
    close();
    return data;
}

qint32
ZT_File::writeFile(const QByteArray &qbaData, const QString &qsPath, bool bRelativeToProgramFolder)
{
    setError(0, QString());
    QString path = qsPath;
    if (bRelativeToProgramFolder && QDir::isRelativePath(path))
        path = QCoreApplication::applicationDirPath() + QLatin1Char('/') + path;
    if (isOpen())
        close();
    setFileName(path);

    const auto writeFailed = [this, &path, &qbaData](qint64 written) {
        return setError(-4, QStringLiteral("ERROR: Failed to write data to file(%1), bytes of "
                                           "written=%2, length of data=%3")
                                .arg(path)
                                .arg(written)
                                .arg(qbaData.size()));
    };

    // A link would carry the write to its target, a second name would change someone else's
    // file; a pipe or device is nobody's download.
    const zt_safefile::Kind kind = zt_safefile::kindOf(path);
    const QString refusal = zt_safefile::refusalFor(kind, path);
    if (!refusal.isEmpty()) {
        setError(int(QFileDevice::OpenError),
                 zt_safefile::errorLine(kind == zt_safefile::Kind::Special
                                            ? zt_safefile::Outcome::RefusedSpecial
                                            : zt_safefile::Outcome::RefusedLink,
                                        path, refusal));
        return -6;
    }
    // Written beside the target and renamed over it, so a failure never leaves a partial file.
    QSaveFile saveFile(path);
    if (!saveFile.open(QIODevice::WriteOnly)) {
        setError(saveFile.error(), saveFile.errorString());
        return -6;
    }
    const qint64 written = saveFile.write(qbaData);
    if (written != qbaData.size()) {
        saveFile.cancelWriting();
        return writeFailed(qMax<qint64>(written, 0));
    }
    // Nothing reached the target when the final flush or the rename fails; the flush is asked
    // first because a commit after a failed flush still renames the short file into place.
    if (!saveFile.flush()) {
        saveFile.cancelWriting();
        return writeFailed(0);
    }
    if (!saveFile.commit())
        return writeFailed(0);
    return m_errorCode;
}
