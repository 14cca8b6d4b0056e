#pragma once

#include "zt_panel_view.h"

// The panels of this folder, made for the window.
const zt_panel_factory *zt_panels_made();
