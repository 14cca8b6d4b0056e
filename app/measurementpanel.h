#pragma once

#include "zt_per.h"
#include "zt_per_runner.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class ScreeningBox;
class zt_sondry_test;
class zt_worker_host;

namespace QtCharts {
class QBarCategoryAxis;
class QBarSet;
class QChartView;
class QLineSeries;
class QValueAxis;
} // namespace QtCharts

// The PER measurement beside the log: settings, a bar per channel coloured by verdict with the
// limit as a line, the result table, Stop and export. The device under test is the window's
// worker; a golden unit's reference gets a worker of its own for the run.
class MeasurementPanel : public QWidget
{
    Q_OBJECT
public:
    explicit MeasurementPanel(zt_sondry_test *dut, QWidget *parent = nullptr);
    ~MeasurementPanel() override;

    // The ports the reference can be chosen from (the window's list); the choice is kept, and
    // a preferred item (a virtual reference) is chosen when it first appears.
    void setPortItems(const QStringList &items, const QString &qsPreferred = QString());
    bool isRunning() const;
    // The workers whose device may still be in a test while a sweep has not ended; or only
    // those whose answer is awaited now.
    QList<zt_sondry_test *> devicesInTest(bool bAwaitedOnly = false) const
    {
        return m_runner.devicesInTest(bAwaitedOnly);
    }
    // The window's own test is on the device under test; a sweep may not start meanwhile.
    void setDeviceBusy(bool bBusy) { m_deviceBusy = bBusy; }
    QList<zt_per::ChannelRow> rows() const { return m_rows; }
    zt_per_runner *runner() { return &m_runner; }

    bool exportCsv(const QString &qsFileName, QString *qsError) const;
    bool exportPng(const QString &qsFileName, QString *qsError) const;

public slots:
    void startMeasurement();
    void stopMeasurement();

signals:
    void testMessage(QString qsText, QColor qColor);
    void runningChanged(bool bRunning);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();
    void restoreSettings();
    void saveSettings() const;
    void updateModeFields();
    void setRunning(bool bRunning);
    void runSweep();
    void prepareChart(const QList<int> &channels);
    void showRow(const zt_per::ChannelRow &row);
    void onFinished(bool bStopped);
    // Ends a start that was stopped before its sweep began.
    void endStoppedStart();
    void exportCsvClicked();
    void exportPngClicked();
    QString verdictText(zt_per::Verdict verdict) const;
    // The over-count's legend entry is shown only while a bar of it is drawn.
    void showExcessInLegend(bool bShown);

    zt_sondry_test *m_dut = nullptr;
    zt_worker_host *m_referenceHost = nullptr;
    zt_per_runner m_runner;
    zt_per_setup m_setup;
    zt_probe::DeviceInfo m_dutInfo;       // the window probes its device on every open
    zt_probe::DeviceInfo m_referenceInfo; // probed here after each open
    QList<zt_per::ChannelRow> m_rows;
    bool m_starting = false;
    // Stop was asked for while the reference was opened or probed: the start ends there.
    bool m_startStopped = false;
    bool m_deviceBusy = false;
    QString m_preferredPort;

    QLabel *m_modeLabel = nullptr;
    QComboBox *m_modeCombo = nullptr;
    QLabel *m_referenceLabel = nullptr;
    QComboBox *m_referenceCombo = nullptr;
    QLabel *m_expectedLabel = nullptr;
    QSpinBox *m_expectedSpin = nullptr;
    QLabel *m_channelsLabel = nullptr;
    QLineEdit *m_channelsEdit = nullptr;
    QLabel *m_dwellLabel = nullptr;
    QSpinBox *m_dwellSpin = nullptr;
    QLabel *m_phyLabel = nullptr;
    QComboBox *m_phyCombo = nullptr;
    QLabel *m_lengthLabel = nullptr;
    QSpinBox *m_lengthSpin = nullptr;
    QLabel *m_limitLabel = nullptr;
    QDoubleSpinBox *m_limitSpin = nullptr;
    QCheckBox *m_stopOnErrorCheck = nullptr;
    QPushButton *m_startButton = nullptr;
    QPushButton *m_stopButton = nullptr;
    QPushButton *m_csvButton = nullptr;
    QPushButton *m_pngButton = nullptr;
    QTableWidget *m_table = nullptr;

    QtCharts::QChartView *m_chartView = nullptr;
    QtCharts::QBarSet *m_passSet = nullptr;
    QtCharts::QBarSet *m_failSet = nullptr;
    QtCharts::QBarSet *m_errorSet = nullptr;
    QtCharts::QBarSet *m_excessSet = nullptr;
    QtCharts::QBarSet *m_undecidedSet = nullptr;
    ScreeningBox *m_screeningBox = nullptr;
    QtCharts::QLineSeries *m_limitLine = nullptr;
    QtCharts::QBarCategoryAxis *m_channelAxis = nullptr;
    QtCharts::QValueAxis *m_perAxis = nullptr;
};
