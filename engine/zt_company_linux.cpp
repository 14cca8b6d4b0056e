#include "zt_company.h"

#include <bluetooth/bluetooth.h>

#include <cstring>

namespace zt_platform {

QString companyName(quint16 identifier)
{
    const char *name = bt_compidtostr(int(identifier));
    // The library answers every identifier; an unassigned one gets this placeholder.
    if (!name || !*name || std::strcmp(name, "not assigned") == 0)
        return QString();
    return QString::fromUtf8(name);
}

} // namespace zt_platform
