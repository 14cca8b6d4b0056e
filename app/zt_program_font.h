#pragma once

// The program's own application font setting. The benchmarks that build the window apply it
// too, so that their window lays out and paints its texts as the program's does.
namespace zt_program_font {

// After the application object is made, before the first widget.
void apply();

} // namespace zt_program_font
