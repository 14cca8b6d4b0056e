#pragma once

#include "zt_plan.h"
#include "zt_plan_result.h"

#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableWidget;
class zt_plan_station;
class zt_results_store;
class zt_sondry_test;

// The Plans page: open a plan, tick the devices to run it on, type or scan the unit, run and
// stop; the table shows each step's progress and verdict on every device. Reports go to the
// chosen folder, results to the store of the settings file; the selected run saves as PDF.
class PlanPage : public QWidget
{
    Q_OBJECT
public:
    explicit PlanPage(QWidget *parent = nullptr);
    ~PlanPage() override;

    // Loads and checks a plan file; false (with every fault logged) when it cannot run.
    bool loadPlan(const QString &qsFileName);
    // The ports the window lists, as its items ("name(description)" or a typed path).
    void setPortItems(const QStringList &items);
    void setPortChecked(const QString &qsPort, bool bChecked);
    QStringList checkedPorts() const;
    void setUnit(const QString &qsUnit);
    void setReportFolder(const QString &qsFolder);
    // Tells which port the window itself holds open (empty for none); a plan refuses it.
    void setBusyPortSource(std::function<QString()> source) { m_busyPort = std::move(source); }
    QString reportFolder() const;

    bool isRunning() const;
    // The workers whose device may still be in a test while a run has not ended; or only those
    // whose answer is awaited now.
    QList<zt_sondry_test *> devicesInTest(bool bAwaitedOnly = false) const;
    QList<zt_plan::RunResult> results() const;
    // Writes the report of the run on the port (the first run when empty) as PDF.
    bool saveReportPdf(const QString &qsFileName, const QString &qsPort, QString *qsError);

    QTableWidget *progressTable() const { return m_progress; }
    // The step under test and the time left while a plan runs; empty otherwise.
    QString progressText() const { return m_progressText; }

public slots:
    void run();
    void stop();

signals:
    void testMessage(QString qsText, QColor qColor);
    void runningChanged(bool bRunning);
    void runFinished();
    void progressChanged(QString qsText);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();
    void openPlanClicked();
    void chooseFolderClicked();
    void savePdfClicked();
    void addPortClicked();
    void setRunning(bool bRunning);
    void fillProgress(const QStringList &ports);
    void setCell(int row, int column, const QString &qsText, const QColor &qColor);
    bool ensureStore();
    void updateProgress();

    // How far each port's run is, for the time left.
    struct PortProgress
    {
        int current = -1; // the step under way
        int done = 0;
        bool ended = false;
        qint64 doneNominalMs = 0;
        qint64 doneElapsedMs = 0;
        int doneUnits = 0;
        QElapsedTimer stepClock;
    };
    QHash<QString, PortProgress> m_portProgress;
    QTimer m_progressTimer;
    QString m_progressText;

    zt_plan::Plan m_plan;
    bool m_planLoaded = false;
    QString m_planFile;
    QStringList m_runPorts;
    std::unique_ptr<zt_results_store> m_store;
    zt_plan_station *m_station = nullptr;
    std::function<QString()> m_busyPort;

    QLabel *m_planLabel = nullptr;
    QLabel *m_planName = nullptr;
    QPushButton *m_openButton = nullptr;
    QLabel *m_devicesLabel = nullptr;
    QListWidget *m_devices = nullptr;
    QLineEdit *m_addPortEdit = nullptr;
    QPushButton *m_addPortButton = nullptr;
    QLabel *m_unitLabel = nullptr;
    QLineEdit *m_unitEdit = nullptr;
    QLabel *m_folderLabel = nullptr;
    QLineEdit *m_folderEdit = nullptr;
    QPushButton *m_folderButton = nullptr;
    QPushButton *m_runButton = nullptr;
    QPushButton *m_stopButton = nullptr;
    QPushButton *m_pdfButton = nullptr;
    QTableWidget *m_progress = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QLabel *m_progressLabel = nullptr;
};
