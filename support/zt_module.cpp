#include "zt_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace zt_module {

Found load(const QString &qsFileName, const char *entry, const char *buildTag)
{
    Found found;
    const QDir programDir(QCoreApplication::applicationDirPath());
    const QString candidates[]
        = {programDir.filePath(qsFileName),
           programDir.filePath(QStringLiteral("../lib/sondry-assist/") + qsFileName)};
    for (const QString &candidate : candidates) {
        if (QFileInfo::exists(candidate)) {
            found.path = QDir::cleanPath(candidate);
            break;
        }
    }
    if (found.path.isEmpty()) {
        found.problem = Problem::Missing;
        return found;
    }
    // Its objects live until the program ends, so it stays loaded.
    // A module that does not fit the program fails here, not in the middle of a run.
    auto *library = new QLibrary(found.path);
    library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library->load()) {
        found.problem = Problem::NotLoaded;
        found.detail = library->errorString();
        delete library;
        return found;
    }
    using Entry = const void *(*)(const char *);
    const auto made = reinterpret_cast<Entry>(library->resolve(entry));
    found.made = made ? made(buildTag) : nullptr;
    if (!found.made)
        found.problem = Problem::OtherBuild;
    return found;
}

} // namespace zt_module
