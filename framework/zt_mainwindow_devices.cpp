// Placeholder until the device-change layer lands.
#include "zt_mainwindow.h"

void ZT_MainWindow::enableWindowsEvent(bool bEnabled) { m_windowsEventEnabled = bEnabled; }

void ZT_MainWindow::enableWindowsEvent() { enableWindowsEvent(true); }

void ZT_MainWindow::_notifyExistingUsbStorageDevice() {}

void ZT_MainWindow::deviceChangedSlot()
{
    if (m_windowsEventEnabled)
        onDeviceChanged();
}

void ZT_MainWindow::usbStorageDeviceArrived(const QString &) {}

void ZT_MainWindow::usbStorageDeviceRemoved(const QString &) {}

bool ZT_MainWindow::nativeEvent(const QByteArray &eventType, void *message, long *result)
{
    return QMainWindow::nativeEvent(eventType, message, result);
}
