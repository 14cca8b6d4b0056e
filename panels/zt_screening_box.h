#pragma once

#include "zt_screening.h"

#include <QGroupBox>
#include <QList>
#include <QPair>

class QDoubleSpinBox;
class QLabel;
class QSpinBox;

// The Measurement panel's screening choice: a checkable group with the risk, the band and the
// maximum dwell of the sequential test (docs/screening.md).
class zt_screening_box : public QGroupBox
{
    Q_OBJECT
public:
    explicit zt_screening_box(QWidget *parent = nullptr);

    // Off when the box is unchecked; a maximum dwell of 0 means the sweep's dwell.
    zt_screening::Settings settings() const;
    void setSettings(const zt_screening::Settings &settings);
    void restoreSettings();
    // The keys and texts to store, for the panel's one write.
    QList<QPair<QString, QString>> settingsToSave() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();

    QLabel *m_riskLabel = nullptr;
    QLabel *m_bandLabel = nullptr;
    QLabel *m_maxDwellLabel = nullptr;
    QDoubleSpinBox *m_riskSpin = nullptr;
    QDoubleSpinBox *m_bandSpin = nullptr;
    QSpinBox *m_maxDwellSpin = nullptr;
};
