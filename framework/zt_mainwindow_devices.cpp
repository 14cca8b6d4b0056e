#include "zt_devicechange.h"
#include "zt_devicewatcher.h"
#include "zt_mainwindow.h"
#include "zt_usbstorage.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

void ZT_MainWindow::enableWindowsEvent(bool bEnabled)
{
    if (!bEnabled || m_windowsEventEnabled) {
        m_windowsEventEnabled = bEnabled;
        return;
    }
    m_windowsEventEnabled = true;
#ifdef Q_OS_WIN
    // The system sends device-change messages only to windows that have a native handle.
    winId();
#endif
    if (m_deviceWatcher)
        return;

    m_deviceWatcher = new ZT_DeviceWatcher(this);
    m_deviceWatcher->setChangeFilter([this](const QString &qsPath) {
        return m_deviceChangeMissed || !m_deviceChangeFilter || m_deviceChangeFilter(qsPath);
    });
    connect(m_deviceWatcher, &ZT_DeviceWatcher::deviceTreeChanged, this, [this] {
        m_deviceChangeMissed = !m_windowsEventEnabled;
        if (m_windowsEventEnabled)
            emit deviceChangedSignal();
    });
    connect(m_deviceWatcher, &ZT_DeviceWatcher::volumeArrived, this, &ZT_MainWindow::volumeArrived);
    connect(m_deviceWatcher, &ZT_DeviceWatcher::volumeRemoved, this, &ZT_MainWindow::volumeRemoved);
}

void ZT_MainWindow::volumeArrived(const QString &qsDrive)
{
    if (!m_windowsEventEnabled)
        return;
    ZT_DeviceChange::addArrivedDrives(
        m_deviceList, {qsDrive}, &ZT_UsbStorage::internalName,
        [this](const QString &entry) { usbStorageDeviceArrived(entry); });
}

void ZT_MainWindow::volumeRemoved(const QString &qsDrive)
{
    if (!m_windowsEventEnabled)
        return;
    ZT_DeviceChange::removeDrives(m_deviceList, {qsDrive},
                                  [this](const QString &entry) { usbStorageDeviceRemoved(entry); });
}

void ZT_MainWindow::enableWindowsEvent()
{
    enableWindowsEvent(true);
}

void ZT_MainWindow::_notifyExistingUsbStorageDevice()
{
    ZT_DeviceChange::addArrivedDrives(
        m_deviceList, ZT_UsbStorage::scanDrives(), &ZT_UsbStorage::internalName,
        [this](const QString &entry) { usbStorageDeviceArrived(entry); });
}

void ZT_MainWindow::deviceChangedSlot()
{
    if (m_windowsEventEnabled)
        onDeviceChanged();
}

void ZT_MainWindow::usbStorageDeviceArrived(const QString &) {}

void ZT_MainWindow::usbStorageDeviceRemoved(const QString &) {}

bool ZT_MainWindow::nativeEvent(const QByteArray &eventType, void *message, long *result)
{
#ifdef Q_OS_WIN
    if (m_windowsEventEnabled && m_deviceWatcher && message && eventType == "windows_generic_MSG") {
        const auto *msg = static_cast<const MSG *>(message);
        // The broadcast record is valid only while the message is handled, so volumes are
        // dealt with here, synchronously.
        const ZT_DeviceChange::Event event = ZT_DeviceChange::decode(
            msg->message, msg->wParam, reinterpret_cast<const void *>(msg->lParam));
        switch (event.kind) {
        case ZT_DeviceChange::Kind::TreeChanged:
            emit deviceChangedSignal();
            break;
        case ZT_DeviceChange::Kind::VolumeArrived:
            for (const QString &drive : event.drives)
                volumeArrived(drive);
            break;
        case ZT_DeviceChange::Kind::VolumeRemoved:
            for (const QString &drive : event.drives)
                volumeRemoved(drive);
            break;
        case ZT_DeviceChange::Kind::Ignored:
            break;
        }
    }
#endif
    return QMainWindow::nativeEvent(eventType, message, result);
}
