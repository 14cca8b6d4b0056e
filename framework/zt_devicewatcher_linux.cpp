#include "zt_devicewatcher.h"

#include <QFile>
#include <QSocketNotifier>

#include <libudev.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

class ZT_DeviceWatcherPrivate
{
public:
    ~ZT_DeviceWatcherPrivate()
    {
        m_inotifyNotifier.reset();
        if (m_inotifyFd >= 0)
            ::close(m_inotifyFd);
        m_udevNotifier.reset();
        if (m_monitor)
            udev_monitor_unref(m_monitor);
        if (m_udev)
            udev_unref(m_udev);
    }

    int m_inotifyFd = -1;
    QList<int> m_watches;
    QStringList m_directories;
    std::unique_ptr<QSocketNotifier> m_inotifyNotifier;
    udev *m_udev = nullptr;
    udev_monitor *m_monitor = nullptr;
    std::unique_ptr<QSocketNotifier> m_udevNotifier;
};

namespace {

// Only entries coming and going count: writes to a terminal would otherwise look like changes.
constexpr uint32_t directoryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

void drainInotify(int fd, const ZT_DeviceWatcherPrivate &platform, ZT_DeviceWatcher *watcher)
{
    alignas(inotify_event) char buffer[4096];
    bool changed = false;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got > 0) {
            // A removed watch reports itself once; that is no change of the directory.
            for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->mask & IN_Q_OVERFLOW) {
                    changed = true;
                } else if ((event->mask & directoryEvents) && !changed) {
                    const int which = platform.m_watches.indexOf(event->wd);
                    const QString directory
                        = which >= 0 ? platform.m_directories.value(which) : QString();
                    const QString name
                        = event->len > 0 ? QFile::decodeName(event->name) : QString();
                    changed = watcher->changeMatters(directory + QLatin1Char('/') + name);
                }
                at += ssize_t(sizeof(inotify_event)) + ssize_t(event->len);
            }
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        break;
    }
    if (changed)
        watcher->noteChange();
}

void drainUdev(udev_monitor *monitor, ZT_DeviceWatcher *watcher)
{
    while (udev_device *device = udev_monitor_receive_device(monitor)) {
        const QByteArray subsystem = udev_device_get_subsystem(device);
        const QByteArray action = udev_device_get_action(device);
        const char *node = udev_device_get_devnode(device);
        if (subsystem == "block" && node) {
            const QString drive = QFile::decodeName(node);
            if (action == "add")
                emit watcher->volumeArrived(drive);
            else if (action == "remove")
                emit watcher->volumeRemoved(drive);
        }
        const bool matters = !node || watcher->changeMatters(QFile::decodeName(node));
        udev_device_unref(device);
        if (matters)
            watcher->noteChange();
    }
}

} // namespace

ZT_DeviceWatcher::ZT_DeviceWatcher(QObject *parent)
    : QObject(parent)
    , m_platform(std::make_unique<ZT_DeviceWatcherPrivate>())
{
    m_settleTimer.setSingleShot(true);
    connect(&m_settleTimer, &QTimer::timeout, this, &ZT_DeviceWatcher::deviceTreeChanged);

    m_platform->m_inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_platform->m_inotifyFd >= 0) {
        m_platform->m_inotifyNotifier
            = std::make_unique<QSocketNotifier>(m_platform->m_inotifyFd, QSocketNotifier::Read);
        connect(m_platform->m_inotifyNotifier.get(), &QSocketNotifier::activated, this,
                [this] { drainInotify(m_platform->m_inotifyFd, *m_platform, this); });
    }
    setWatchedDirectories({QStringLiteral("/dev"), QStringLiteral("/dev/pts")});

    // Without a udev daemon nobody feeds the monitor; the directories still show the nodes.
    if (!QFile::exists(QStringLiteral("/run/udev/control")))
        return;
    m_platform->m_udev = udev_new();
    if (!m_platform->m_udev)
        return;
    m_platform->m_monitor = udev_monitor_new_from_netlink(m_platform->m_udev, "udev");
    if (!m_platform->m_monitor)
        return;
    udev_monitor_filter_add_match_subsystem_devtype(m_platform->m_monitor, "tty", nullptr);
    udev_monitor_filter_add_match_subsystem_devtype(m_platform->m_monitor, "block", nullptr);
    if (udev_monitor_enable_receiving(m_platform->m_monitor) < 0) {
        udev_monitor_unref(m_platform->m_monitor);
        m_platform->m_monitor = nullptr;
        return;
    }
    m_platform->m_udevNotifier = std::make_unique<QSocketNotifier>(
        udev_monitor_get_fd(m_platform->m_monitor), QSocketNotifier::Read);
    connect(m_platform->m_udevNotifier.get(), &QSocketNotifier::activated, this,
            [this] { drainUdev(m_platform->m_monitor, this); });
}

ZT_DeviceWatcher::~ZT_DeviceWatcher() = default;

void ZT_DeviceWatcher::setWatchedDirectories(const QStringList &qsDirectories)
{
    const int fd = m_platform->m_inotifyFd;
    if (fd < 0)
        return;
    for (int watch : qAsConst(m_platform->m_watches))
        inotify_rm_watch(fd, watch);
    m_platform->m_watches.clear();
    m_platform->m_directories.clear();
    for (const QString &directory : qsDirectories) {
        const int watch = inotify_add_watch(fd, QFile::encodeName(directory).constData(),
                                            directoryEvents | IN_ONLYDIR);
        if (watch < 0)
            continue;
        m_platform->m_watches.append(watch);
        m_platform->m_directories.append(directory);
    }
}

QStringList ZT_DeviceWatcher::watchedDirectories() const
{
    return m_platform->m_directories;
}

bool ZT_DeviceWatcher::usesUdev() const
{
    return m_platform->m_udevNotifier != nullptr;
}
