// The entry of the HTTPS module the program loads once a web service is configured.
#include "buildinfo.h"
#include "zt_trup_session.h"

#include <cstring>

namespace {

zt_trup_transport *made(zt_trup_listener *listener, QObject *parent)
{
    return new zt_trup_session(listener, parent);
}

const zt_trup_transport_factory kFactory{made};

} // namespace

extern "C" Q_DECL_EXPORT const void *sondry_https(const char *buildTag)
{
    return std::strcmp(buildTag, SONDRY_VERSION "+" SONDRY_REVISION) == 0 ? &kFactory : nullptr;
}
