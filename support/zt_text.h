#pragma once

#include <QString>

// Text from plans, operators and devices on its way into a terminal, a log, XML or CSV: each
// output gets the one form it can carry safely, the same everywhere.
namespace zt_text {

// For a terminal or a log line: C0 controls but tab, DEL and C1 controls as "\x1b", so a
// name cannot move the cursor, recolour the screen or forge a line; an unpaired surrogate as
// U+FFFD.
QString printable(const QString &qsText);

// Only what XML 1.0 can carry: controls but tab, LF and CR, unpaired surrogates, U+FFFE and
// U+FFFF become U+FFFD.
QString xmlSafe(const QString &qsText);

// One CSV text cell: quoted (quotes doubled) when it holds a comma, quote, CR or LF. A cell
// beginning with "=", "+", "-", "@", tab or CR, which a spreadsheet would take for a formula,
// starts with a "'" inside quotes. Numbers are written as numbers, never through this.
QString csvField(const QString &qsText);

} // namespace zt_text
