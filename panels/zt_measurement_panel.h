#pragma once

#include "zt_panel_view.h"
#include "zt_per.h"
#include "zt_per_runner.h"

#include <QColor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTableWidget;
class zt_screening_box;
class QToolButton;
class zt_per_chart;
class zt_sondry_test;
class zt_worker_host;

// The PER measurement beside the log: settings, a bar per channel coloured by verdict with the
// limit as a line, the result table, Stop and export. The device under test is the window's
// worker; a golden unit's reference gets a worker of its own for the run.
class zt_measurement_panel : public zt_panel_view
{
    Q_OBJECT
public:
    explicit zt_measurement_panel(zt_sondry_test *dut, QWidget *parent = nullptr);
    ~zt_measurement_panel() override;

    // The ports the reference can be chosen from (the window's list); the choice is kept, and
    // a preferred item (a virtual reference) is chosen when it first appears.
    void setPortItems(const QStringList &items, const QString &qsPreferred = QString());
    void offerPorts(const QStringList &items, const QString &qsPreferred) override
    {
        setPortItems(items, qsPreferred);
    }
    bool isRunning() const override;
    // The workers whose device may still be in a test while a sweep has not ended; or only
    // those whose answer is awaited now.
    QList<zt_sondry_test *> devicesInTest(bool bAwaitedOnly = false) const override
    {
        return m_runner.devicesInTest(bAwaitedOnly);
    }
    // The window's own test is on the device under test; a sweep may not start meanwhile.
    void setDeviceBusy(bool bBusy) override { m_deviceBusy = bBusy; }
    QList<zt_per::ChannelRow> rows() const { return m_rows; }
    zt_per_runner *runner() { return &m_runner; }
    zt_per_chart *chart() const { return m_chart; }

    // The lines that say what was measured, on what and how, above an exported chart and as
    // the CSV's comment lines.
    QStringList headerLines() const;
    // "per_<unit>_<date>-<time>.<suffix>", the unit left out when none is given.
    QString defaultExportName(const QString &qsSuffix) const;
    bool exportCsv(const QString &qsFileName, QString *qsError) const;
    bool exportPng(const QString &qsFileName, QString *qsError) const;
    // The channel under test and the time left while a sweep runs; empty otherwise.
    QString progressText() const override { return m_progressText; }

public slots:
    void startMeasurement();
    void stopMeasurement();
    void stopRun() override { stopMeasurement(); }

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
    QString identityText(const zt_probe::DeviceInfo &info) const;
    void updateProgress();
    void setSettingsShown(bool bShown);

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
    QDateTime m_sweepStarted;
    QString m_sweepUnit;
    QString m_sweepPort;
    QString m_sweepReferencePort;
    QElapsedTimer m_sweepClock;
    QElapsedTimer m_channelClock;
    int m_channelIndex = -1;
    int m_currentChannel = -1;
    qint64 m_doneElapsedMs = 0;
    QTimer m_progressTimer;
    QString m_progressText;

    QToolButton *m_settingsToggle = nullptr;
    QWidget *m_settingsBox = nullptr;
    QWidget *m_settingsArea = nullptr; // scrolls the settings when the panel is short
    QLabel *m_unitLabel = nullptr;
    QLineEdit *m_unitEdit = nullptr;
    QLabel *m_modeLabel = nullptr;
    QComboBox *m_modeCombo = nullptr;
    QLabel *m_referenceLabel = nullptr;
    QComboBox *m_referenceCombo = nullptr;
    QLabel *m_referenceInterfaceLabel = nullptr;
    QComboBox *m_referenceInterfaceCombo = nullptr; // HCI, 2-wire: what the reference speaks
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
    QProgressBar *m_progressBar = nullptr;
    QLabel *m_progressLabel = nullptr;
    QSplitter *m_splitter = nullptr;
    zt_per_chart *m_chart = nullptr;
    QTableWidget *m_table = nullptr;

    zt_screening_box *m_screeningBox = nullptr;
};
