#include "zt_trup_transport.h"

#include "buildinfo.h"
#include "zt_module.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>

namespace {

struct Loaded
{
    zt_trup_transports::Source source = nullptr;
    bool asked = false;
    const zt_trup_transport_factory *factory = nullptr;
    QString error;
};

QBasicMutex loadedMutex;

Loaded &loaded()
{
    static Loaded state;
    return state;
}

// Module and program share every class of the client: only one build's pair fits together.
const char kBuildTag[] = SONDRY_VERSION "+" SONDRY_REVISION;
const char kModuleFile[] = "sondry-assist-https.so";

} // namespace

namespace zt_trup_transports {

void setSource(Source source)
{
    QMutexLocker lock(&loadedMutex);
    Loaded &state = loaded();
    state = Loaded();
    state.source = source;
}

const zt_trup_transport_factory *factory(QString *error)
{
    // Clients may be made in more than one thread (the window's, a test's).
    QMutexLocker lock(&loadedMutex);
    Loaded &state = loaded();
    if (!state.asked) {
        state.asked = true;
        if (state.source)
            state.factory = state.source(&state.error);
        else
            state.error = QStringLiteral("the program has no HTTPS client built in");
    }
    *error = state.error;
    return state.factory;
}

const zt_trup_transport_factory *loadModule(QString *error)
{
    const zt_module::Found found = zt_module::load(QLatin1String(kModuleFile), "sondry_https");
    switch (found.problem) {
    case zt_module::Problem::Missing:
        *error = QStringLiteral("%1 is missing beside the program").arg(QLatin1String(kModuleFile));
        return nullptr;
    case zt_module::Problem::NotLoaded:
        *error = found.detail;
        return nullptr;
    case zt_module::Problem::None:
        break;
    }
    using Entry = const zt_trup_transport_factory *(*)(const char *);
    const auto entry = reinterpret_cast<Entry>(found.entry);
    const zt_trup_transport_factory *made = entry ? entry(kBuildTag) : nullptr;
    if (!made)
        *error = QStringLiteral("%1 belongs to another build of the program")
                     .arg(QDir::toNativeSeparators(found.path));
    return made;
}

} // namespace zt_trup_transports
