#pragma once

#include "zt_plan.h"
#include "zt_plan_result.h"
#include "zt_result_rows.h"
#include "zt_test_result.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QThreadPool>

class zt_plan_runner;
class zt_sondry_test;
class zt_results_store;

// One plan on several ports at once: a runner (and so a worker thread) per port, each with its
// own log file, capture and results. Every completed step goes to the results store's writer
// as it ends, and every step a run did not reach when the run ends, as skipped; every port's
// run gets its reports when it ends. A port that fails or goes away ends only its own run.
// finished() comes once the store holds every row on disk.
class zt_plan_station : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QStringList units; // one for every port, or one for all
        QString station;
        QString softwareVersion;
        QString planFile;
        QString reportFolder; // empty: the working directory
        QString referencePort;
        bool bCapture = true; // a BTSnoop file beside each port's log
    };

    // The store may be null (no results kept); it must outlive the station.
    explicit zt_plan_station(zt_results_store *store, QObject *parent = nullptr);
    ~zt_plan_station() override;

    // False with an "ERROR: ..." text when the ports or the options cannot run the plan.
    bool start(const zt_plan::Plan &plan,
               const QStringList &ports,
               const Options &options,
               QString *qsError);
    void stop();
    bool isRunning() const { return m_running > 0 || m_draining; }
    // The workers of runs not yet ended whose device may still be in a test; or only those
    // whose answer is awaited now.
    QList<zt_sondry_test *> devicesInTest(bool bAwaitedOnly = false) const;

    QList<zt_plan::RunResult> results() const { return m_results; }
    QStringList reportFiles() const { return m_reportFiles; }
    bool storeFailed() const { return m_storeFailed; }
    bool reportFailed() const { return m_reportFailed; }
    // 4 a report or the results could not be written (whatever the verdicts), else 3 a port
    // failed or went away, 1 a step failed or a run was stopped, 0 every step passed.
    int exitCode() const;

    // "1.0.4 (revision)".
    static QString softwareVersion();

signals:
    void message(QString qsPort, QString qsText, QColor qColor);
    // The same lines as what they are, for a front end that picks its own colours.
    void line(QString qsPort, QString qsText, zt_test_result::Severity severity);
    void stepStarted(QString qsPort, int i32Index);
    void stepFinished(QString qsPort, zt_plan::StepResult step);
    void runFinished(zt_plan::RunResult run);
    void finished();

private:
    void say(const QString &qsPort, const QString &qsText, zt_test_result::Severity severity);
    void onStepFinished(zt_plan_runner *runner, const zt_plan::StepResult &step);
    void onRunFinished(zt_plan_runner *runner, const zt_plan::RunResult &run);
    void onReportWritten(const zt_plan::RunResult &run,
                         bool bWritten,
                         const QStringList &files,
                         const QString &qsError);
    void onDrained();

    zt_results_store *m_store = nullptr;
    Options m_options;
    QList<zt_plan_runner *> m_runners;
    QList<QList<zt_result_row>> m_rows; // per runner, what the store was given
    QStringList m_bases;                // per runner, the folder/name of its files
    QList<zt_plan::RunResult> m_results;
    QStringList m_reportFiles;
    int m_running = 0;
    bool m_draining = false;
    int m_rejectedBefore = 0;
    bool m_storeFailed = false;
    bool m_reportFailed = false;
    // Reports are written here: each file is synced to disk, and the ports still running must
    // not wait for that between their steps.
    QThreadPool m_reportWriters;
};
