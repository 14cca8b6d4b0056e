#include "zt_awake.h"

#include <QThread>
#include <QTimer>
#include <QVariant>

#include <chrono>

namespace zt_awake {

namespace {

const char *const TimerName = "zt_awake";
const char *const DeadlineProperty = "zt_awake_until";

} // namespace

qint64 steadyNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

void yieldUntil(qint64 i64UntilNs)
{
    while (steadyNs() < i64UntilNs)
        QThread::yieldCurrentThread();
}

void keepThreadAwake(QObject *context, qint64 i64UntilNs)
{
    auto *timer
        = context->findChild<QTimer *>(QLatin1String(TimerName), Qt::FindDirectChildrenOnly);
    if (i64UntilNs <= steadyNs()) {
        if (timer)
            timer->stop();
        return;
    }
    if (!timer) {
        timer = new QTimer(context);
        timer->setObjectName(QLatin1String(TimerName));
        QObject::connect(timer, &QTimer::timeout, timer, [timer] {
            if (steadyNs() >= timer->property(DeadlineProperty).toLongLong()) {
                timer->stop();
                return;
            }
            // Whatever else waits for this processor on a busy machine runs first.
            QThread::yieldCurrentThread();
        });
    }
    timer->setProperty(DeadlineProperty, i64UntilNs);
    // A timer of no interval keeps the event loop from waiting while it is active.
    if (!timer->isActive())
        timer->start(0);
}

} // namespace zt_awake
