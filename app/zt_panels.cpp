#include "buildinfo.h"
#include "zt_panel_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLibrary>

namespace {

struct Loaded
{
    zt_panels::Source source = nullptr;
    bool asked = false;
    const zt_panel_factory *factory = nullptr;
    QString error;
};

Loaded &loaded()
{
    static Loaded state;
    return state;
}

// The module and the program come from one build: anything else may differ in every class the
// two share, so the module refuses a program not of its build.
const char kBuildTag[] = SONDRY_VERSION "+" SONDRY_REVISION;
const char kModuleFile[] = "sondry-assist-panels.so";

} // namespace

namespace zt_panels {

void setSource(Source source)
{
    Loaded &state = loaded();
    state = Loaded();
    state.source = source;
}

const zt_panel_factory *factory(QString *error)
{
    Loaded &state = loaded();
    if (!state.asked) {
        state.asked = true;
        if (state.source)
            state.factory = state.source(&state.error);
        else
            state.error = QCoreApplication::translate("zt_panels", "no panels are built in");
    }
    if (error)
        *error = state.error;
    return state.factory;
}

const zt_panel_factory *loadModule(QString *error)
{
    // Only where the program itself lies: no search path is asked.
    const QDir programDir(QCoreApplication::applicationDirPath());
    const QString candidates[] = {
        programDir.filePath(QLatin1String(kModuleFile)),
        programDir.filePath(QStringLiteral("../lib/sondry-assist/") + QLatin1String(kModuleFile))};
    QString path;
    for (const QString &candidate : candidates) {
        if (QFileInfo::exists(candidate)) {
            path = QDir::cleanPath(candidate);
            break;
        }
    }
    if (path.isEmpty()) {
        *error = QCoreApplication::translate("zt_panels", "%1 is missing beside the program")
                     .arg(QLatin1String(kModuleFile));
        return nullptr;
    }
    // Never unloaded: the panels live until the window goes.
    // Every symbol bound now: a module that does not fit fails here, not in the middle of a run.
    auto *library = new QLibrary(path);
    library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library->load()) {
        *error = library->errorString();
        delete library;
        return nullptr;
    }
    using Entry = const zt_panel_factory *(*)(const char *);
    const auto entry = reinterpret_cast<Entry>(library->resolve("sondry_panels"));
    const zt_panel_factory *made = entry ? entry(kBuildTag) : nullptr;
    if (!made)
        *error = QCoreApplication::translate("zt_panels", "%1 belongs to another build of the "
                                                          "program")
                     .arg(QDir::toNativeSeparators(path));
    return made;
}

QWidget *unavailable(const QString &qsReason, QWidget *parent)
{
    auto *label = new QLabel(
        QCoreApplication::translate("zt_panels", "ERROR: This panel cannot be shown: %1")
            .arg(qsReason),
        parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: red"));
    return label;
}

} // namespace zt_panels
