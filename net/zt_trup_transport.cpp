/*
 * Holds the one place a transport factory can come from. A program hands setSource a function,
 * factory calls on that source, and loadModule has the same signature, so it can serve as the
 * source that fetches the factory from a separate module.
 */
#include "zt_trup_transport.h"

#include "buildinfo.h"
#include "zt_module.h"

#include <QDir>

namespace {

// Constructed on the first call, so a registration that runs during static initialization still
// finds it ready.
zt_module::Source<zt_trup_transport_factory> &source()
{
    static zt_module::Source<zt_trup_transport_factory> transports;
    return transports;
}

// Module and program share every class of the client: only one build's pair fits together.
const char kBuildTag[] = SONDRY_VERSION "+" SONDRY_REVISION;
const char kModuleFile[] = "sondry-assist-https.so";

} // namespace

namespace zt_trup_transports {

void setSource(Source made)
{
    source().set(made);
}

const zt_trup_transport_factory *factory(QString *error)
{
    return source().factory(error, QStringLiteral("the program has no HTTPS client built in"));
}

const zt_trup_transport_factory *loadModule(QString *error)
{
    const zt_module::Found found
        = zt_module::load(QLatin1String(kModuleFile), "sondry_https", kBuildTag);
    // On success *error is left untouched; the failing cases fill it and then share the return
    // below.
    switch (found.problem) {
    case zt_module::Problem::None:
        break;
    case zt_module::Problem::Missing:
        *error = QStringLiteral("%1 is missing beside the program").arg(QLatin1String(kModuleFile));
        break;
    case zt_module::Problem::NotLoaded:
        *error = found.detail;
        break;
    case zt_module::Problem::OtherBuild:
        *error = QStringLiteral("%1 belongs to another build of the program")
                     .arg(QDir::toNativeSeparators(found.path));
        break;
    }
    return static_cast<const zt_trup_transport_factory *>(found.made);
}

} // namespace zt_trup_transports
