#include "zt_interrupt.h"

#include <QMetaObject>

#include <csignal>

namespace zt_interrupt {

namespace {

QObject *g_context = nullptr;
std::function<void()> g_handler;

// Windows runs the handler in a thread of its own; posting to the event loop is safe there.
void onSignal(int signal)
{
    std::signal(signal, onSignal);
    if (g_context)
        QMetaObject::invokeMethod(
            g_context, [] { g_handler(); }, Qt::QueuedConnection);
}

} // namespace

bool onInterrupt(QObject *context, std::function<void()> handler)
{
    g_context = context;
    g_handler = std::move(handler);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    return true;
}

} // namespace zt_interrupt
