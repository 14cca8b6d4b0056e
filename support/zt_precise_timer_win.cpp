#include "zt_precise_timer.h"

#include <QTimer>

ZT_PreciseTimer::ZT_PreciseTimer(QObject *parent)
    : QObject(parent)
    , m_fallback(new QTimer(this))
{
    m_fallback->setSingleShot(true);
    m_fallback->setTimerType(Qt::PreciseTimer);
    connect(m_fallback, &QTimer::timeout, this, &ZT_PreciseTimer::expired);
}

ZT_PreciseTimer::~ZT_PreciseTimer() = default;

void ZT_PreciseTimer::start(int i32Ms)
{
    m_active = true;
    m_fallback->start(qMax(0, i32Ms));
}

void ZT_PreciseTimer::stop()
{
    m_active = false;
    m_fallback->stop();
}

void ZT_PreciseTimer::expired()
{
    if (!m_active)
        return;
    m_active = false;
    emit timeout();
}
