#include "buildinfo.h"
#include "zt_module.h"
#include "zt_panel_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>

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
    const zt_module::Found found = zt_module::load(QLatin1String(kModuleFile), "sondry_panels");
    switch (found.problem) {
    case zt_module::Problem::Missing:
        *error = QCoreApplication::translate("zt_panels", "%1 is missing beside the program")
                     .arg(QLatin1String(kModuleFile));
        return nullptr;
    case zt_module::Problem::NotLoaded:
        *error = found.detail;
        return nullptr;
    case zt_module::Problem::None:
        break;
    }
    using Entry = const zt_panel_factory *(*)(const char *);
    const auto entry = reinterpret_cast<Entry>(found.entry);
    const zt_panel_factory *made = entry ? entry(kBuildTag) : nullptr;
    if (!made)
        *error = QCoreApplication::translate("zt_panels", "%1 belongs to another build of the "
                                                          "program")
                     .arg(QDir::toNativeSeparators(found.path));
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
