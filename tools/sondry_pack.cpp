// sondry-pack EXECUTABLE FOLDER: appends every file under FOLDER to EXECUTABLE as its resource
// package, replacing a package appended before.

#include "zt_package.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>

namespace {

int fail(const QString &qsMessage)
{
    std::fprintf(stderr, "sondry-pack: %s\n", qPrintable(qsMessage));
    return 1;
}

// Reads the files under qsFolder into items, named by relative path. It stops at the first failure
// with *error set; items may then already hold earlier files, so the caller must not use it.
bool collectItems(const QString &qsFolder,
                  const QString &qsPrefix,
                  QList<zt_package::Item> *items,
                  QString *error)
{
    const QDir root(QFileInfo(qsFolder).absoluteFilePath());
    QStringList paths;
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(root.relativeFilePath(it.next()));
    // The directory iterator promises no order; sorting makes the same folder give the same item
    // order on each run.
    std::sort(paths.begin(), paths.end());

    for (const QString &path : paths) {
        // With prefix "icons" and path "a/b.png" the item is named "icons/a/b.png"; the check
        // below covers this whole name.
        const QString name = qsPrefix.isEmpty() ? path : qsPrefix + QLatin1Char('/') + path;
        if (!zt_package::isSafeItemPath(name)) {
            *error = QStringLiteral("cannot pack %1: the name is not portable").arg(name);
            return false;
        }
        QFile file(root.filePath(path));
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString());
            return false;
        }
        // readAll() returns what it got even when a read fails, so the size taken beforehand is
        // the test: 60 bytes from a file of 100 is refused.
        const qint64 expectedSize = file.size();
        zt_package::Item item{name, file.readAll()};
        if (item.data.size() != expectedSize) {
            *error = QStringLiteral("cannot read %1 completely").arg(file.fileName());
            return false;
        }
        items->append(item);
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program's own name counts as one argument, so 3 means no PREFIX and 4 means one.
    if (args.size() != 3 && args.size() != 4)
        return fail(QStringLiteral("usage: sondry-pack EXECUTABLE FOLDER [PREFIX]"));
    const QString executable = args.at(1);
    const QString folder = args.at(2);
    // The items are named after their path under FOLDER, below PREFIX when one is given.
    const QString prefix = args.size() == 4 ? args.at(3) : QString();
    if (!prefix.isEmpty() && !zt_package::isSafeItemPath(prefix))
        return fail(QStringLiteral("%1 is not a portable folder name").arg(prefix));

    if (!QFileInfo(folder).isDir())
        return fail(QStringLiteral("%1 is not a folder").arg(folder));
    QList<zt_package::Item> items;
    QString error;
    if (!collectItems(folder, prefix, &items, &error))
        return fail(error);

    QFile input(executable);
    if (!input.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(executable, input.errorString()));
    const qint64 expectedSize = input.size();
    QByteArray image = input.readAll();
    input.close();
    if (image.size() != expectedSize)
        return fail(QStringLiteral("cannot read %1 completely").arg(executable));
    // The output is written as a new file, so the permissions must be carried over or the
    // executable bit could be lost.
    const QFileDevice::Permissions permissions = input.permissions();

    // Strip an earlier package so running again, or after a relink, gives the same file.
    const zt_package::Package previous = zt_package::parse(image);
    // In a damaged package the length of the executable before it can't be relied on, so nothing
    // is cut or written.
    if (previous.status == zt_package::Status::Corrupt)
        return fail(QStringLiteral("%1 ends in a damaged resource package; relink it first")
                        .arg(executable));
    // With an image length of 1000 in a file of 1200 bytes, the last 200 go and the new tail
    // starts at 1000.
    if (previous.status == zt_package::Status::Valid)
        image.truncate(int(previous.imageLength));

    // Must come after the cut, since the tail is built for the image it will follow. An empty
    // result means refusal.
    const QByteArray tail = zt_package::buildTail(image, items);
    if (tail.isEmpty())
        return fail(QStringLiteral("%1 or the files under %2 are too large for a package")
                        .arg(executable, folder));

    // QSaveFile collects the output in a temporary file and replaces the executable only in
    // commit(), so a failure before that leaves the old one as it was.
    QSaveFile output(executable);
    if (!output.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1: %2").arg(executable, output.errorString()));
    // The order matters: image, then tail, then permissions, and commit() last, so the file
    // already has its mode when it takes the name.
    if (output.write(image) != image.size() || output.write(tail) != tail.size()
        || !output.setPermissions(permissions) || !output.commit()) {
        // Taken first because cancelWriting() sets an error text of its own.
        const QString reason = output.errorString();
        output.cancelWriting();
        return fail(QStringLiteral("cannot write %1: %2").arg(executable, reason));
    }
    std::printf("sondry-pack: %d files from %s appended to %s\n", items.size(),
                qPrintable(QDir::toNativeSeparators(folder)),
                qPrintable(QDir::toNativeSeparators(executable)));
    return 0;
}
