#include "zt_company.h"

namespace zt_company {

// No system table of company identifiers here: the identifier is shown as it is.
QString companyName(quint16 identifier)
{
    Q_UNUSED(identifier)
    return QString();
}

} // namespace zt_company
