#pragma once

#include <QString>

// A part of the program built as a module of its own, so that the libraries it needs are
// loaded only when it is.
namespace zt_module {

enum class Problem { None, Missing, NotLoaded };

struct Found
{
    // The module's entry, nullptr when the module has none of that name.
    QFunctionPointer entry = nullptr;
    Problem problem = Problem::None;
    QString path;
    // The loader's words when it could not be loaded.
    QString detail;
};

// Loads qsFileName from beside the program or from its installed library folder (no search
// path is asked), every symbol bound at once, and looks up its entry. Never unloaded.
Found load(const QString &qsFileName, const char *entry);

} // namespace zt_module
