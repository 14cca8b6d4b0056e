#include "zt_devicewatcher.h"

// The window's native events bring every change here; there is nothing to open or watch.
class ZT_DeviceWatcherPrivate
{
};

ZT_DeviceWatcher::ZT_DeviceWatcher(QObject *parent)
    : QObject(parent)
    , m_platform(std::make_unique<ZT_DeviceWatcherPrivate>())
{
    m_settleTimer.setSingleShot(true);
    connect(&m_settleTimer, &QTimer::timeout, this, &ZT_DeviceWatcher::deviceTreeChanged);
}

ZT_DeviceWatcher::~ZT_DeviceWatcher() = default;

void ZT_DeviceWatcher::setWatchedDirectories(const QStringList &) {}

QStringList ZT_DeviceWatcher::watchedDirectories() const
{
    return QStringList();
}

bool ZT_DeviceWatcher::usesUdev() const
{
    return false;
}
