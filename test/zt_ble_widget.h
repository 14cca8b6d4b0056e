#pragma once

#include <QByteArray>
#include <QColor>
#include <QWidget>

class QComboBox;
class QLabel;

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

signals:
    void testMessage(QString qsText, QColor qColor);
    void testMessage(QString qsText);

public slots:
    void commandTypeChanged(QString qsText);
};
