#include "zt_company.h"

#include <QLibrary>

#include <cstring>

namespace zt_company {

namespace {

using CompanyToText = const char *(*)(int);

// The system's Bluetooth library keeps the assigned company identifiers up to date. It is
// looked up at run time, so a system without it still runs and shows the bare identifier.
CompanyToText lookup()
{
    static const CompanyToText function = [] {
        QLibrary library(QStringLiteral("bluetooth"), 3);
        return reinterpret_cast<CompanyToText>(library.resolve("bt_compidtostr"));
    }();
    return function;
}

} // namespace

QString companyName(quint16 identifier)
{
    const CompanyToText toText = lookup();
    const char *name = toText ? toText(int(identifier)) : nullptr;
    // The library answers every identifier; an unassigned one gets this placeholder.
    if (!name || !*name || std::strcmp(name, "not assigned") == 0)
        return QString();
    return QString::fromUtf8(name);
}

} // namespace zt_company
