#pragma once

#include "zt_page_rows.h"
#include "zt_probe.h"
#include "zt_serial_line.h"
#include "zt_test_values.h"
#include <QByteArray>

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

// The "BLE" page: one of seven LE direct-test commands and its parameters.
class zt_ble_widget : public QWidget
{
    Q_OBJECT
public:
    explicit zt_ble_widget(QWidget *parent = nullptr);
    ~zt_ble_widget() override;

    // The frame for the current choice (echoed to the log while it is built) and the header
    // its reply must begin with.
    QByteArray buildCommand();
    QByteArray buildExpectedHeader() const;

    // What the device says it can do: commands and PHYs it lacks are greyed out with the
    // reason as their tooltip. An empty info (no probe, no answer) offers everything.
    void setDeviceInfo(const zt_probe::DeviceInfo &info);
    const zt_probe::DeviceInfo &deviceInfo() const { return m_deviceInfo; }
    // The interface the page's frames go over. On 2-wire the commands, payloads and PHYs it
    // cannot express are greyed out with the reason, as the device's own limits are; the frame
    // is built as on HCI, and the worker refuses what cannot go.
    void setTestInterface(zt_serial_line::Interface lineInterface);
    zt_serial_line::Interface testInterface() const { return m_interface; }
    // The "ERROR: ..." refusal of the current choice on this device, empty when it may go.
    QString refusal() const;
    // Reads the stored choices again, as a new page would (the file may have been edited), and
    // writes the current ones back, as the page does when it goes.
    void reloadChoices();
    void saveChoices();

signals:
    void testMessage(QString qsText, QColor qColor);
    void testMessage(QString qsText);

public slots:
    void commandTypeChanged(QString qsText);

private:
    using Row = zt_page_rows::Row;

    void resetChoices();
    void restoreChoices();
    void applyPendingChoices();
    static QList<zt_test_values::BleField> allFields();
    const Row *rowFor(zt_test_values::BleField field) const;
    // Greys out the command, payload, PHY and length entries the device or the interface lacks.
    void applyDeviceInfo();
    // Why the interface cannot carry the command with this entry of the field (the command's
    // own refusal when field is empty); empty when it can. An entry is greyed out only when it
    // is refused with the other current choices and with the others at their first entries, so
    // a choice refused only together with another one leaves both offered.
    QString interfaceReason(zt_hci::BleCommand command,
                            std::optional<zt_test_values::BleField> field,
                            int index) const;
    QString twoWireRefusal(zt_hci::BleCommand command,
                           std::optional<zt_test_values::BleField> field,
                           int index,
                           bool bCurrentOthers) const;
    // Why the device cannot send a packet this long; empty when it can or did not say.
    QString lengthReason(int length) const;

    Row m_commandRow;
    Row m_channelRow;
    Row m_lengthRow;
    Row m_payloadRow;
    Row m_phyRow;
    Row m_modulationRow;
    Row m_powerRow;

    // PHY and payload entries depend on the command type, whose configuration arrives queued
    // after construction; their stored texts wait for it.
    bool m_restorePending = false;
    QString m_restoreCommand;
    QString m_restorePhy;
    QString m_restorePayload;
    zt_probe::DeviceInfo m_deviceInfo;
    zt_serial_line::Interface m_interface = zt_serial_line::Interface::Hci;
};
