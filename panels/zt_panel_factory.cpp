/*
 * Makes the window's panels through plain functions gathered in one constant table, so the caller
 * needs none of the concrete panel types.
 */
#include "zt_panel_factory.h"

#include "zt_measurement_panel.h"
#include "zt_plan_page.h"
#include "zt_results_panel.h"

namespace {

zt_panel_view *makeMeasurement(zt_sondry_test *dut, QWidget *parent)
{
    return new zt_measurement_panel(dut, parent);
}

zt_panel_view *makePlans(std::function<QString()> busyPort, QWidget *parent)
{
    auto *page = new zt_plan_page(parent);
    page->setBusyPortSource(std::move(busyPort));
    return page;
}

QWidget *makeResults(QWidget *parent)
{
    QString problem;
    return new zt_results_panel(zt_results_store::configFromSettings(&problem), parent);
}

const zt_panel_factory kFactory{makeMeasurement, makePlans, makeResults};

} // namespace

// The table has static storage: the caller must not delete it, and the pointer stays good while
// this module is loaded.
const zt_panel_factory *zt_panels_made()
{
    return &kFactory;
}
