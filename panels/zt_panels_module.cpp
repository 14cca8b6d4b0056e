// The entry of the panels module the program loads after its first paint.
#include "buildinfo.h"
#include "zt_panel_factory.h"

#include <cstring>

extern "C" Q_DECL_EXPORT const void *sondry_panels(const char *buildTag)
{
    return std::strcmp(buildTag, SONDRY_VERSION "+" SONDRY_REVISION) == 0 ? zt_panels_made()
                                                                          : nullptr;
}
