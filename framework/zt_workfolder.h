#pragma once

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

// The per-process working folder in the shared temporary folder, "<pid>_<number>": made so
// that nobody else's file or link can stand in for it, and removed without following links.
namespace zt_workfolder {

// What the name itself is when the folder was made; a later folder or link at the same name
// has another identity.
struct Identity
{
    quint64 device = 0;
    quint64 inode = 0;
    bool valid = false;
};

// Makes "<root>/<pid>_<number>/" exclusively and private to this user, drawing a new number
// while the name is taken. Empty on failure.
QString create(const QString &qsRoot, qint64 i64Pid, QRandomGenerator &random, Identity *identity);

// The identity of the folder at qsPath; invalid when it is a link or no folder.
Identity identityOf(const QString &qsPath);

// Removes the listed files (paths inside qsFolder), then the folders between them and
// qsFolder once empty, then qsFolder itself when empty. Nothing when qsFolder is no longer
// the folder that identity names. False when something was left.
bool remove(const QString &qsFolder, const Identity &identity, const QStringList &files);

// True for a name of our pattern; pid receives its process id.
bool isFolderName(const QString &qsName, qint64 *pid);

// Removes the folders of our pattern below qsRoot that belong to this user and whose process
// no longer runs; links are never followed. Returns what was removed.
QStringList removeStale(const QString &qsRoot);

// Platform parts.
bool makePrivateFolder(const QString &qsPath, bool *exists);
bool processRuns(qint64 i64Pid);
bool ownedByThisUser(const QString &qsPath);

} // namespace zt_workfolder
