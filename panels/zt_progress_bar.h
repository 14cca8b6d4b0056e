#pragma once

class QProgressBar;

namespace zt_progress_bar {

// Sets the bar's range and value without the repaint QProgressBar makes at once for a new value:
// the bar is painted with the window's other changes, not between a run's exchanges.
void setProgress(QProgressBar *bar, int maximum, int value);

} // namespace zt_progress_bar
