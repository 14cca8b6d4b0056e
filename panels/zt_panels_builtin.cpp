// Linked into programs that carry the panels themselves (the tests, the benchmarks, a build
// without the module): the window takes them from here.
#include "zt_panel_factory.h"

namespace {

const zt_panel_factory *builtin(QString *)
{
    return zt_panels_made();
}

const bool registered = (zt_panels::setSource(builtin), true);

} // namespace
