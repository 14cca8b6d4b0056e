#pragma once

#include <QObject>

#include <functional>

// Ctrl+C (and, where there is one, a termination request) lets a command-line run end in order:
// the handler runs in the event loop of context's thread, never inside the signal itself.
namespace zt_interrupt {

// False when the process cannot be told; the default action of the signal then stays.
bool onInterrupt(QObject *context, std::function<void()> handler);

} // namespace zt_interrupt
