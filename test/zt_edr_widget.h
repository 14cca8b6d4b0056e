#pragma once

#include <QByteArray>
#include <QColor>
#include <QWidget>

class QComboBox;
class QLabel;

// The "BR/EDR" page: the six lists of the test configuration block.
class zt_edr_widget : public QWidget
{
    Q_OBJECT
public:
    explicit zt_edr_widget(QWidget *parent = nullptr);
    ~zt_edr_widget() override;

    QByteArray buildCommand();
    QByteArray buildExpectedHeader() const;

signals:
    void testMessage(QString qsText, QColor qColor);
    void testMessage(QString qsText);

private slots:
    void modeChanged(QString qsText);
};
