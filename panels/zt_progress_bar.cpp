#include "zt_progress_bar.h"

#include <QProgressBar>

namespace zt_progress_bar {

void setProgress(QProgressBar *bar, int maximum, int value)
{
    // Unchanged, it is not painted again either.
    if (bar->minimum() == 0 && bar->maximum() == maximum && bar->value() == value)
        return;
    // Turned off by someone else, the bar does not repaint anyway, and stays off.
    const bool ours = !bar->testAttribute(Qt::WA_ForceUpdatesDisabled);
    if (ours)
        bar->setUpdatesEnabled(false);
    bar->setRange(0, maximum);
    bar->setValue(value);
    if (ours)
        bar->setUpdatesEnabled(true);
}

} // namespace zt_progress_bar
