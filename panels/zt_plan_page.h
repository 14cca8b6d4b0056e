#pragma once

#include "zt_panel_view.h"
#include "zt_plan.h"
#include "zt_plan_result.h"

#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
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
class zt_plan_page : public zt_panel_view
{
    Q_OBJECT
public:
    explicit zt_plan_page(QWidget *parent = nullptr);
    ~zt_plan_page() override;

    // Loads and checks a plan file; false (with every fault logged) when it cannot run.
    bool loadPlan(const QString &qsFileName);
    // The ports the window lists, as its items ("name(description)" or a typed path).
    void setPortItems(const QStringList &items);
    void offerPorts(const QStringList &items, const QString &) override { setPortItems(items); }
    void setPortChecked(const QString &qsPort, bool bChecked);
    QStringList checkedPorts() const;
    // The unit of the device on the port, or of every ticked device when no port is given.
    void setUnit(const QString &qsUnit, const QString &qsPort = QString());
    // The unit typed or scanned for each ticked device, in the order of the ports.
    QStringList units() const;
    void setReportFolder(const QString &qsFolder);
    // Tells which port the window itself holds open (empty for none); a plan refuses it.
    void setBusyPortSource(std::function<QString()> source) { m_busyPort = std::move(source); }
    QString reportFolder() const;

    bool isRunning() const override;
    // The workers whose device may still be in a test while a run has not ended; or only those
    // whose answer is awaited now.
    QList<zt_sondry_test *> devicesInTest(bool bAwaitedOnly = false) const override;
    QList<zt_plan::RunResult> results() const;
    // Writes the report of the run on the port (the first run when empty) as PDF; ".pdf" is
    // added to a name without it.
    bool saveReportPdf(const QString &qsFileName, const QString &qsPort, QString *qsError);
    // Every device's report of the last run in one PDF, a section each.
    bool saveAllReportsPdf(const QString &qsFileName, QString *qsError);
    // The line that ends a run: how many devices passed and, for each that did not, its unit
    // and the steps that failed.
    static QString endMessage(const QList<zt_plan::RunResult> &runs);

    QTableWidget *progressTable() const { return m_progress; }
    // The step under test and the time left while a plan runs; empty otherwise.
    QString progressText() const override { return m_progressText; }

public slots:
    void run();
    void stop();
    void stopRun() override { stop(); }

signals:
    void runFinished();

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
    void rebuildUnitFields();
    void unitEntered(int i32Index);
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
    QWidget *m_unitBox = nullptr;
    QLabel *m_unitHint = nullptr;
    QList<QLineEdit *> m_unitEdits; // one per ticked device, in the order of checkedPorts()
    QStringList m_unitPorts;
    QMap<QString, QString> m_unitByPort; // kept while a port is unticked and ticked again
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
