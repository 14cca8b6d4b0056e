#pragma once

#include "zt_btsnoop.h"
#include "zt_cli_options.h"
#include "zt_cli_output.h"
#include "zt_cli_sink.h"
#include "zt_precise_timer.h"
#include "zt_sweep.h"

#include <QObject>
#include <QThread>
#include <QTimer>

class zt_cli_relay;
class zt_sondry_test;
class zt_worker_client;

// Runs a request with the window's worker in its own thread: opens the port, sends the planned
// frames one at a time, prints every line, and ends with an exit code.
class zt_cli_runner : public QObject
{
    Q_OBJECT
public:
    explicit zt_cli_runner(const zt_cli::Request &request, QObject *parent = nullptr);
    ~zt_cli_runner() override;

    void start();

signals:
    void finished(int exitCode);

private:
    struct PlannedStep
    {
        zt_cli::Step step;
        int dwellAfterMs = 0;
        int channelIndex = -1; // sweep result the step belongs to
        bool bCollect = false; // a Test End whose count is added to the channel
        bool bMayFail = false; // the Test End that only brings the device to a known state
    };

    void onResult(const zt_test_result::Result &result);
    void onOpenResult(qint32 i32ErrorCode, const QString &qsErrorMessage);
    // A probe comes first for probe and sweep: a sweep the device cannot run is refused.
    void onProbeFinished(const zt_probe::DeviceInfo &info);
    bool jsonProbe() const;
    void show(const QString &qsText, zt_test_result::Severity severity);
    void plan();
    // i64NotBeforeNs: the frame goes out then (steady clock), the echo with it; 0 at once.
    void runNext(qint64 i64NotBeforeNs = 0);
    void dwellLeadIn();
    // This thread and the worker's; 0 lets them sleep again.
    void keepAwakeUntil(qint64 i64UntilNs);
    void end(int exitCode);
    // Ends the worker and its thread; the worker is gone after it.
    void retireWorker();
    void createWorker();
    bool writeSweepOutput();
    // The count TEST_END_CMD reported when the run was that one test, else -1.
    qint64 resultPackets() const;
    // The top of the device's packet counter on the line's interface.
    int counterLimit() const;

    zt_cli::Request m_request;
    QThread m_thread;
    zt_sondry_test *m_worker = nullptr;
    zt_worker_client *m_client = nullptr;
    zt_cli_relay *m_relay = nullptr;
    zt_btsnoop_writer m_capture;
    zt_btsnoop::H4Splitter m_sentSplitter;
    zt_cli::zt_line_sink m_sink;
    QList<PlannedStep> m_plan;
    int m_next = 0;
    int m_lastCount = -1;
    bool m_failed = false;
    bool m_segmentFailed = false;
    qint32 m_lastResult = 0;
    // Controller status of the running step's reply, and of the last failed step (-1: none).
    int m_lastStatus = -1;
    int m_failedStatus = -1;
    QStringList m_probeLines; // probe --json: the lines go into its one object
    zt_probe::DeviceInfo m_probeInfo;
    bool m_ended = false;
    QList<zt_sweep::ChannelResult> m_results;
    ZT_PreciseTimer m_dwell;
    qint64 m_dwellEndNs = 0;   // on the steady clock, while the dwell's last moment runs awake
    qint64 m_awakeUntilNs = 0; // on the steady clock; 0 while the threads may sleep
};
