/*
 * Gives the window its optional panels or a readable reason why they cannot be had. setSource
 * stores a function in one shared zt_module::Source, and factory asks that object for the result,
 * so the source has to be set before the first request. loadModule has the signature such a source
 * needs: it loads the module by file name and build tag and turns each load problem into a
 * sentence. That sentence can go to unavailable, which shows it in the panel's place.
 */
#include "buildinfo.h"
#include "zt_module.h"
#include "zt_panel_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>

namespace {

zt_module::Source<zt_panel_factory> &source()
{
    // Built on the first call, so setSource works even from another file's static initialiser,
    // whatever the initialisation order.
    static zt_module::Source<zt_panel_factory> panels;
    return panels;
}

// The module and the program come from one build: anything else may differ in every class the
// two share, so the module refuses a program not of its build.
const char kBuildTag[] = SONDRY_VERSION "+" SONDRY_REVISION;
const char kModuleFile[] = "sondry-assist-panels.so";

} // namespace

namespace zt_panels {

void setSource(Source made)
{
    source().set(made);
}

const zt_panel_factory *factory(QString *error)
{
    return source().factory(error,
                            QCoreApplication::translate("zt_panels", "no panels are built in"));
}

const zt_panel_factory *loadModule(QString *error)
{
    const zt_module::Found found
        = zt_module::load(QLatin1String(kModuleFile), "sondry_panels", kBuildTag);
    // error must point to a string here, as each problem case writes through it; on None it is
    // left untouched.
    switch (found.problem) {
    case zt_module::Problem::None:
        break;
    case zt_module::Problem::Missing:
        *error = QCoreApplication::translate("zt_panels", "%1 is missing beside the program")
                     .arg(QLatin1String(kModuleFile));
        break;
    case zt_module::Problem::NotLoaded:
        *error = found.detail;
        break;
    case zt_module::Problem::OtherBuild:
        *error = QCoreApplication::translate("zt_panels", "%1 belongs to another build of the "
                                                          "program")
                     .arg(QDir::toNativeSeparators(found.path));
        break;
    }
    return static_cast<const zt_panel_factory *>(found.made);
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
