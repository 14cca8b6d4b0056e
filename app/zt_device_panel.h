#pragma once

#include "zt_probe.h"
#include "zt_serial_line.h"

#include <QGroupBox>

class QLabel;
class QPushButton;

// What the probe learned about the device on the open port, and a button to ask again.
class zt_device_panel : public QGroupBox
{
    Q_OBJECT
public:
    explicit zt_device_panel(QWidget *parent = nullptr);

    // No port open: nothing known.
    void clear();
    // A probe is on its way.
    void setProbing();
    void setInfo(const zt_probe::DeviceInfo &info);
    // The interface the probe asks over: a 2-wire device is asked for its test features and
    // longest packets only.
    void setTestInterface(zt_serial_line::Interface lineInterface);
    const zt_probe::DeviceInfo &info() const { return m_info; }
    QString text() const;
    void retranslate();

signals:
    void probeRequested();

private:
    enum class State { Closed, Probing, Probed };

    void showState();

    QLabel *m_text = nullptr;
    QPushButton *m_probeButton = nullptr;
    State m_state = State::Closed;
    zt_probe::DeviceInfo m_info;
    zt_serial_line::Interface m_interface = zt_serial_line::Interface::Hci;
};
