/*
 * Creates, recognises and removes working folders named after a process id and a random number.
 * The Identity that create() fills in has to be kept and given to remove(), which compares it with
 * what now stands at the path before deleting anything. removeStale() has no identity to compare
 * and relies on the name pattern, the process check and the owner check instead.
 */
#include "zt_workfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace zt_workfolder {

QString create(const QString &qsRoot, qint64 i64Pid, QRandomGenerator &random, Identity *identity)
{
    // Only a taken name is worth another draw; any other failure ends the loop at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Root "/tmp", pid 1234 and draw 56 give "/tmp/1234_56/". The draw stays below 1000000000,
        // so isFolderName() accepts its digits.
        const QString path
            = QStringLiteral("%1/%2_%3/").arg(qsRoot).arg(i64Pid).arg(random.bounded(1000000000u));
        bool exists = false;
        if (makePrivateFolder(QDir::cleanPath(path), &exists)) {
            const Identity made = identityOf(path);
            if (!made.valid)
                return QString();
            if (identity)
                *identity = made;
            return path;
        }
        if (!exists)
            return QString();
    }
    return QString();
}

bool remove(const QString &qsFolder, const Identity &identity, const QStringList &files)
{
    const QString root = QDir::cleanPath(qsFolder);
    const Identity now = identityOf(root);
    if (!identity.valid || !now.valid || now.device != identity.device
        || now.inode != identity.inode)
        return false;

    bool complete = true;
    QStringList folders;
    // The closing slash keeps siblings out: with root "/tmp/12_3", the path "/tmp/12_34/a" does
    // not match. Such outside paths are skipped without making the result false.
    const QString prefix = root + QLatin1Char('/');
    for (const QString &qsFile : files) {
        const QString path = QDir::cleanPath(qsFile);
        if (!path.startsWith(prefix))
            continue;
        // Every folder on the way must still be a real folder, or the removal could land
        // somewhere a link points to.
        bool throughLink = false;
        // For "<root>/a/b/f" this visits "<root>/a/b", then "<root>/a", and stops at the root,
        // already checked above. A missing folder is invalid too and counts as something left.
        for (QString folder = QFileInfo(path).path(); folder.size() > root.size();
             folder = QFileInfo(folder).path()) {
            if (!identityOf(folder).valid) {
                throughLink = true;
                break;
            }
            if (!folders.contains(folder))
                folders.append(folder);
        }
        if (throughLink || (QFileInfo::exists(path) && !QFile::remove(path)))
            complete = false;
    }
    // Deepest first; rmdir removes only empty folders and never a link's target.
    std::sort(folders.begin(), folders.end(),
              [](const QString &a, const QString &b) { return a.count('/') > b.count('/'); });
    // rmdir stands before the && so that it still runs after an earlier failure.
    for (const QString &folder : qAsConst(folders))
        complete = QDir().rmdir(folder) && complete;
    return QDir().rmdir(root) && complete;
}

bool isFolderName(const QString &qsName, qint64 *pid)
{
    // "12_7" yields 12, while "012_7" and "0_7" are refused. Ten digits fit a qint64 but can
    // exceed a 32-bit process id.
    static const QRegularExpression form(QStringLiteral("^([1-9][0-9]{0,9})_[0-9]{1,10}$"));
    const QRegularExpressionMatch match = form.match(qsName);
    if (!match.hasMatch())
        return false;
    if (pid)
        *pid = match.captured(1).toLongLong();
    return true;
}

QStringList removeStale(const QString &qsRoot)
{
    QStringList removed;
    const QFileInfoList entries
        = QDir(qsRoot).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &info : entries) {
        qint64 pid = 0;
        // The name test comes first because it sets pid for processRuns(). A folder whose id now
        // belongs to another running process is kept.
        if (!isFolderName(info.fileName(), &pid) || info.isSymLink() || processRuns(pid)
            || !ownedByThisUser(info.filePath()))
            continue;
        // removeRecursively deletes links it meets inside instead of descending into them.
        if (QDir(info.filePath()).removeRecursively())
            removed.append(info.filePath());
    }
    return removed;
}

} // namespace zt_workfolder
