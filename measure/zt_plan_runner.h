#pragma once

#include "zt_plan.h"
#include "zt_plan_result.h"
#include "zt_precise_timer.h"
#include "zt_probe.h"
#include "zt_test_result.h"

#include <QColor>
#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QTimer>

class zt_per_runner;
class zt_sondry_test;
class zt_worker_host;

// What a run carries besides the plan and the port.
struct zt_plan_context
{
    QString unit;
    QString station;
    QString softwareVersion;
    QString planFile;
    QString logFile;       // every line of this port's run, empty for none
    QString captureFile;   // BTSnoop capture of this port, empty for none
    QString referencePort; // golden-unit sweeps; empty: the plan's own
    QDateTime started;     // the run's start as its files are named; invalid: now
};

// Runs a plan on one port from the caller's thread, with a worker in a thread of its own:
// each step is one queued exchange (or a wait, or a sweep), the next starts when its result
// arrives. A failed step does not end the run; a port that is gone does.
class zt_plan_runner : public QObject
{
    Q_OBJECT
public:
    zt_plan_runner(const zt_plan::Plan &plan,
                   const QString &qsPort,
                   const zt_plan_context &context,
                   QObject *parent = nullptr);
    ~zt_plan_runner() override;

    void start();
    // Ends the device's running test once the exchange on the line is done, then finished();
    // the steps not reached are skipped.
    void stop();
    bool isRunning() const { return m_running; }
    QString port() const { return m_port; }
    zt_plan::RunResult result() const { return m_result; }
    // The port's worker once started (its signals can be watched; it lives in its own thread).
    zt_sondry_test *worker() const;
    // The workers whose device may still be in a test while the run has not ended; or only the
    // one whose answer is awaited now.
    QList<zt_sondry_test *> devicesInTest(bool bAwaitedOnly = false) const;

signals:
    // Every line of the run, also written to the port's log file: in the log view's colours,
    // and as what it is.
    void message(QString qsText, QColor qColor);
    void line(QString qsText, zt_test_result::Severity severity);
    void stepStarted(int i32Index);
    void stepFinished(zt_plan::StepResult step);
    void finished(zt_plan::RunResult run);

private:
    void onOpened(qint32 i32ErrorCode, const QString &qsErrorMessage);
    void onWorkerResult(const zt_test_result::Result &result);
    void runStep();
    void sendFrame(bool bEdr, const QByteArray &qbaFrame, const QByteArray &qbaHeader);
    void startSweep(const zt_plan::Step &step);
    void probeReference();
    void startSweepOnWorkers(const zt_plan::Step &step);
    void sweepFinished(bool bStopped);
    void sendProbeQuery();
    void probeAnswered(qint32 i32ErrorCode);
    // What the probe learned, as the step's verdict and the later steps' limits.
    void probeDone();
    void completeStep(zt_plan::Verdict verdict, const QString &qsMessage);
    void endDeviceTest();
    bool portGone() const;
    void finish(const QString &qsFailure);
    void show(const QString &qsText, zt_test_result::Severity severity);
    void showEcho(const QStringList &lines);

    zt_plan::Plan m_plan;
    QString m_port;
    zt_plan_context m_context;
    zt_plan::RunResult m_result;
    zt_worker_host *m_host = nullptr;
    zt_worker_host *m_reference = nullptr;
    zt_probe::DeviceInfo m_referenceInfo;
    QPointer<zt_per_runner> m_sweep;
    QFile m_log;
    bool m_logFailed = false;
    ZT_PreciseTimer m_wait;

    int m_next = 0;
    zt_plan::StepResult m_current;
    bool m_running = false;
    bool m_stopping = false;
    bool m_busy = false;          // an exchange or a sweep is on its way
    bool m_endingTest = false;    // the exchange on its way is the stop's test end
    bool m_deviceTesting = false; // a transmitter or receiver test is running on the device
    bool m_deviceTestIsEdr = false;
    bool m_endUnawaited = false; // the stop's end goes out without waiting for its answer
    QString m_lastError;
    qint64 m_lastCount = -1;
    QByteArray m_lastReply;
    // What the last probe learned; later steps the device cannot run are refused unsent.
    int m_probeQuery = 0;
    zt_probe::DeviceInfo m_probing;
    zt_probe::DeviceInfo m_device;
    bool m_probed = false;
};
