#include "zt_precise_timer.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

ZT_PreciseTimer::ZT_PreciseTimer(QObject *parent)
    : QObject(parent)
{
    m_fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &ZT_PreciseTimer::expired);
        return;
    }
    m_fallback = new QTimer(this);
    m_fallback->setSingleShot(true);
    m_fallback->setTimerType(Qt::PreciseTimer);
    connect(m_fallback, &QTimer::timeout, this, &ZT_PreciseTimer::expired);
}

ZT_PreciseTimer::~ZT_PreciseTimer()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void ZT_PreciseTimer::start(int i32Ms)
{
    m_active = true;
    if (m_fallback) {
        m_fallback->start(qMax(0, i32Ms));
        return;
    }
    itimerspec spec = {};
    const qint64 ns = qMax(0, i32Ms) * qint64(1000000);
    // A zero time would disarm the clock instead.
    spec.it_value.tv_sec = time_t(ns / 1000000000);
    spec.it_value.tv_nsec = long(ns % 1000000000) + (ns == 0 ? 1 : 0);
    ::timerfd_settime(m_fd, 0, &spec, nullptr);
}

void ZT_PreciseTimer::stop()
{
    m_active = false;
    if (m_fallback) {
        m_fallback->stop();
        return;
    }
    const itimerspec off = {};
    ::timerfd_settime(m_fd, 0, &off, nullptr);
}

void ZT_PreciseTimer::expired()
{
    if (m_fd >= 0) {
        // Read, or the notifier fires again at once; a stop may have come meanwhile.
        std::uint64_t expirations = 0;
        if (::read(m_fd, &expirations, sizeof expirations) != sizeof expirations)
            return;
    }
    if (!m_active)
        return;
    m_active = false;
    emit timeout();
}
