#pragma once

#include "zt_cli_options.h"
#include "zt_cli_output.h"
#include "zt_cli_sink.h"
#include "zt_per_runner.h"

#include <QObject>

class zt_worker_host;

// sondry-cli per: opens the device under test (and the reference of a golden unit), each
// with a worker in its own thread, runs the PER sweep and prints one row per channel.
class zt_cli_per : public QObject
{
    Q_OBJECT
public:
    explicit zt_cli_per(const zt_cli::Request &request, QObject *parent = nullptr);
    ~zt_cli_per() override;

    void start();

signals:
    void finished(int exitCode);

private:
    void show(const QString &qsText, zt_cli::Severity severity);
    void onOpened(bool bReference, qint32 i32ErrorCode, const QString &qsMessage);
    void onProbed(bool bReference, const zt_probe::DeviceInfo &info);
    void onRow(const zt_per::ChannelRow &row);
    void onSweepEnd(bool bStopped);
    bool writeCsv();
    void end(int exitCode);

    zt_cli::Request m_request;
    zt_worker_host *m_dut = nullptr;
    zt_worker_host *m_reference = nullptr;
    zt_per_runner m_runner;
    zt_cli::zt_line_sink m_sink;
    int m_pendingOpens = 0;
    int m_pendingProbes = 0;
    zt_probe::DeviceInfo m_dutInfo;
    zt_probe::DeviceInfo m_referenceInfo;
    bool m_ended = false;
    bool m_swept = false; // the sweep ran to its end or its stop
    bool m_stopped = false;
};
