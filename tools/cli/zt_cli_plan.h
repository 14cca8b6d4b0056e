#pragma once

#include <QStringList>

// sondry-cli plan FILE --port A [--port B ...] and sondry-cli results: the production runs and
// the listing of what they recorded.
namespace zt_cli {

// True when the first argument after the program names one of the two.
bool isPlanCommand(const QStringList &arguments);
// Runs it to the end (with an event loop for a plan) and returns the exit code.
int runPlanCommand(const QStringList &arguments);

QString planHelpText();

} // namespace zt_cli
