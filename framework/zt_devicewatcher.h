#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class ZT_DeviceWatcherPrivate;

// The platform's device-change notifications, reduced to what the framework window needs:
// the device tree changed (a burst of changes folded into one signal), a volume arrived, a
// volume was removed. On Linux it reads a udev monitor where a udev daemon runs and watches
// the device directories in any case; on Windows the window's native events carry the news,
// so the watcher only forwards what the window hands to it.
class ZT_DeviceWatcher : public QObject
{
    Q_OBJECT
public:
    explicit ZT_DeviceWatcher(QObject *parent = nullptr);
    ~ZT_DeviceWatcher() override;

    // Replaces the directories whose entries are watched ("/dev" and "/dev/pts" by default).
    void setWatchedDirectories(const QStringList &qsDirectories);
    QStringList watchedDirectories() const;
    bool usesUdev() const;

    // A change settles once no further change came for this long, but the signal never waits
    // longer than the cap after the first change of a burst.
    void setSettleInterval(int msSettle, int msCap)
    {
        m_settleMs = qMax(0, msSettle);
        m_capMs = qMax(m_settleMs, msCap);
    }

    // Decides whether a change of this device node can matter to the window; without one,
    // every change does.
    void setChangeFilter(std::function<bool(const QString &qsPath)> filter)
    {
        m_filter = std::move(filter);
    }
    bool changeMatters(const QString &qsPath) const { return !m_filter || m_filter(qsPath); }

    // One raw change of the device tree; folded with the others of its burst.
    void noteChange()
    {
        if (!m_settleTimer.isActive())
            m_burstStart.start();
        const qint64 left = qMax<qint64>(0, m_capMs - m_burstStart.elapsed());
        m_settleTimer.start(int(qMin<qint64>(m_settleMs, left)));
    }

signals:
    void deviceTreeChanged();
    void volumeArrived(QString qsDrive);
    void volumeRemoved(QString qsDrive);

private:
    QTimer m_settleTimer;
    QElapsedTimer m_burstStart;
    int m_settleMs = 40;
    int m_capMs = 250;
    std::function<bool(const QString &)> m_filter;
    std::unique_ptr<ZT_DeviceWatcherPrivate> m_platform;
};
