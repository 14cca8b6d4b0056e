#pragma once

#include <QtGlobal>

class QObject;

// Keeping a thread from sleeping for a short while. A processor left idle for a long wait is
// slow to wake (on a virtual machine most of all), and every hand-over between threads that
// sleep pays that again; where a few exchanges must follow each other closely, the threads on
// their path stay running instead. It costs a processor each for that while: keep it short.
namespace zt_awake {

// Nanoseconds on the steady clock, the clock every deadline here is on.
qint64 steadyNs();

// Returns when the steady clock reaches i64UntilNs, the thread running (yielding) meanwhile:
// for the last moments before a deadline, which a sleep would overshoot.
void yieldUntil(qint64 i64UntilNs);

// Until the steady clock reaches i64UntilNs the event loop of context's thread never waits:
// what is posted to it runs at its next turn. A later call moves the deadline, one at or
// before now ends it. Called in context's thread.
void keepThreadAwake(QObject *context, qint64 i64UntilNs);

} // namespace zt_awake
