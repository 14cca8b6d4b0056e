#pragma once

#include "zt_page_rows.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

// The "BR/EDR" page: the six lists of the test configuration block.
class zt_edr_widget : public QWidget
{
    Q_OBJECT
public:
    explicit zt_edr_widget(QWidget *parent = nullptr);
    ~zt_edr_widget() override;

    // Reads the stored choices again, as a new page would (the file may have been edited), and
    // writes the current ones back, as the page does when it goes.
    void reloadChoices();
    void saveChoices();

    QByteArray buildCommand();
    QByteArray buildExpectedHeader() const;

signals:
    void testMessage(QString qsText, QColor qColor);
    void testMessage(QString qsText);

private slots:
    void modeChanged(QString qsText);

private:
    using Row = zt_page_rows::Row;

    Row m_modeRow;
    Row m_channelRow;
    Row m_powerRow;
    Row m_packetTypeRow;
    Row m_hoppingRow;
    Row m_dataTypeRow;
};
