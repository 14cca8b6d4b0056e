#pragma once

#include <QObject>

class QSocketNotifier;
class QTimer;

// A single-shot timer that fires within some tens of microseconds of its time. Qt's timers
// wake the event loop through a poll counted in whole milliseconds, so they come up to a
// millisecond late, and a dwell or a wait between two exchanges pays that every time. Where the
// system has no such clock (or it cannot be had) a precise Qt timer stands in.
class ZT_PreciseTimer : public QObject
{
    Q_OBJECT
public:
    explicit ZT_PreciseTimer(QObject *parent = nullptr);
    ~ZT_PreciseTimer() override;

    // Starts (or starts again) for i32Ms milliseconds from now; 0 fires at the next turn of
    // the event loop.
    void start(int i32Ms);
    void stop();
    bool isActive() const { return m_active; }

signals:
    void timeout();

private:
    void expired();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_fallback = nullptr;
    bool m_active = false;
};
