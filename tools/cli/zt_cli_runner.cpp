#include "zt_cli_runner.h"

#include "zt_awake.h"
#include "zt_cli_relay.h"
#include "zt_safefile.h"
#include "zt_sondry_test.h"
#include "zt_worker_client.h"
#include "zt_worker_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <cstdio>

using zt_cli::Severity;

namespace {

// The last part of a dwell that this thread and the worker's spend awake, and how long
// past its end they stay so for the exchanges up to the next dwell.
constexpr int DwellLeadInMs = 1;
constexpr qint64 AwakeAfterDwellNs = 2000000;

using zt_awake::steadyNs;

qint64 nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

zt_cli_runner::zt_cli_runner(const zt_cli::Request &request, QObject *parent)
    : QObject(parent)
    , m_request(request)
    , m_sink(request)
{
    connect(&m_dwell, &ZT_PreciseTimer::timeout, this, &zt_cli_runner::dwellLeadIn);
}

zt_cli_runner::~zt_cli_runner()
{
    retireWorker();
}

void zt_cli_runner::retireWorker()
{
    // Its keep-awake timer too belongs to its thread: not destroyed from this one once that
    // thread has ended.
    zt_sondry_test *worker = m_worker;
    m_worker = nullptr;
    zt_worker_host::retire(worker, &m_thread);
}

void zt_cli_runner::show(const QString &qsText, Severity severity)
{
    if (jsonProbe()) {
        m_probeLines << qsText;
        m_sink.log(qsText);
    } else {
        m_sink.show(qsText, severity);
    }
}

void zt_cli_runner::createWorker()
{
    m_worker = new zt_sondry_test(zt_sondry_test::SettingsUse::ReadOnly);
    m_client = new zt_worker_client(m_worker, this);
    // apply() below sets only the port's own settings; the interface is the worker's.
    m_worker->setInterface(m_request.line.testInterface);
    // A value not given keeps what the worker took from the settings file.
    m_worker->setRepeat(
        m_request.repeatCount ? quint32(m_request.repeatCount) : m_worker->repeatCount(),
        m_request.repeatInterval ? quint32(m_request.repeatInterval) : m_worker->repeatInterval());
}

void zt_cli_runner::start()
{
    zt_cli::flushStdoutWhenIdle();
    QString error;
    if (!m_sink.open(&error)) {
        show(error, Severity::Error);
        end(zt_cli::ExitFileFailed);
        return;
    }
    if (!m_request.captureFile.isEmpty() && !m_request.bOverwrite
        && QFileInfo::exists(m_request.captureFile)) {
        show(QStringLiteral("ERROR: The capture file %1 exists; give --overwrite to replace it")
                 .arg(m_request.captureFile),
             Severity::Error);
        end(zt_cli::ExitFileFailed);
        return;
    }
    if (!m_request.captureFile.isEmpty() && !m_capture.open(m_request.captureFile, &error)) {
        show(QStringLiteral("ERROR: Cannot write the capture file %1: %2")
                 .arg(m_request.captureFile, error),
             Severity::Error);
        end(zt_cli::ExitFileFailed);
        return;
    }
    createWorker();

    const zt_serial_line::Settings &line = m_request.line;
    const QString failedText = QStringLiteral("ERROR: Failed to open device[%1], %2");
    if (m_capture.isOpen()) {
        m_relay = new zt_cli_relay(this);
        const auto tap = [this](bool bReceived, const QByteArray &qbaBytes) {
            if (bReceived) {
                m_capture.received(qbaBytes, nowUs());
                return;
            }
            const QList<zt_btsnoop::Packet> packets = m_sentSplitter.feed(qbaBytes, nowUs());
            for (const zt_btsnoop::Packet &packet : packets)
                m_capture.sent(packet.bytes, packet.unixUs);
        };
        if (!m_relay->start(line, tap, &error)) {
            show(failedText.arg(line.port, error), Severity::Error);
            end(zt_cli::ExitPortFailed);
            return;
        }
        m_worker->setPortName(m_relay->workerPortPath());
    } else if (!zt_serial_line::apply(line, m_worker, &error)) {
        show(failedText.arg(line.port, error), Severity::Error);
        end(zt_cli::ExitPortFailed);
        return;
    }

    m_worker->moveToThread(&m_thread);
    // Every line the worker shows, also one that comes while no request runs.
    connect(m_worker, &zt_sondry_test::testLine, this, &zt_cli_runner::show);
    connect(m_client, &zt_worker_client::finished, this, &zt_cli_runner::onResult);
    connect(m_worker, &zt_sondry_test::openResult, this, &zt_cli_runner::onOpenResult);
    m_thread.start();
    emit m_worker->openDevice(QIODevice::ReadWrite);
}

void zt_cli_runner::onOpenResult(qint32 i32ErrorCode, const QString &qsErrorMessage)
{
    if (i32ErrorCode != 0) {
        show(QStringLiteral("ERROR: Failed to open device[%1], %2")
                 .arg(m_request.line.port, qsErrorMessage),
             Severity::Error);
        end(zt_cli::ExitPortFailed);
        return;
    }
    show(QStringLiteral("Open device[%1] successfully").arg(m_request.line.port), Severity::Info);
    // Said once the capture holds the exchange, not for a port that never opened.
    if (m_capture.isOpen())
        show(
            QStringLiteral("Capturing frames to %1")
                .arg(QDir::toNativeSeparators(QFileInfo(m_request.captureFile).absoluteFilePath())),
            Severity::Info);
    if (m_request.kind == zt_cli::Kind::Probe || m_request.kind == zt_cli::Kind::Sweep) {
        zt_test_result::Request probe;
        probe.exchange = zt_test_result::Exchange::Probe;
        m_client->run(probe);
        return;
    }
    plan();
    runNext();
}

bool zt_cli_runner::jsonProbe() const
{
    return m_request.bJson && m_request.kind == zt_cli::Kind::Probe;
}

void zt_cli_runner::onProbeFinished(const zt_probe::DeviceInfo &info)
{
    if (m_ended)
        return;
    if (m_request.kind == zt_cli::Kind::Probe) {
        const int exitCode = info.answered() ? zt_cli::ExitSuccess : zt_cli::ExitTestFailed;
        m_probeInfo = info;
        end(exitCode);
        return;
    }
    const QString refusal = zt_probe::refusal(info, m_request.test.command, m_request.ble);
    if (!refusal.isEmpty()) {
        show(refusal, Severity::Error);
        m_lastResult = -1;
        end(zt_cli::ExitTestFailed);
        return;
    }
    plan();
    runNext();
}

void zt_cli_runner::plan()
{
    m_plan.clear();
    if (m_request.kind != zt_cli::Kind::Sweep) {
        // A Test End's count also goes into the JSON result as a number.
        const bool bCount
            = !m_request.test.bEdr && m_request.test.command == zt_hci::BleCommand::TestEnd;
        m_plan << PlannedStep{m_request.test, 0, -1, bCount, false};
        return;
    }
    const zt_cli::Step testEnd = zt_cli::bleStep(zt_hci::BleCommand::TestEnd, {});
    m_plan << PlannedStep{testEnd, 0, -1, false, true};
    const zt_hci::BleCommand command = m_request.test.command;
    const bool bReceiver
        = command == zt_hci::BleCommand::RxTest || command == zt_hci::BleCommand::EnRxTest;
    const QList<int> segments
        = bReceiver ? zt_sweep::segments(m_request.dwellMs, m_request.packetRate, counterLimit())
                    : QList<int>{m_request.dwellMs};
    for (int i = 0; i < m_request.channels.size(); ++i) {
        zt_sweep::ChannelResult result;
        result.channel = m_request.channels.at(i);
        result.mhz = zt_sweep::bleChannelMhz(result.channel);
        result.segments = segments.size();
        m_results << result;
        zt_hci::BleParameters parameters = m_request.ble;
        parameters.channel = quint8(result.channel);
        const zt_cli::Step run = zt_cli::bleStep(command, parameters);
        for (const int segmentMs : segments) {
            m_plan << PlannedStep{run, segmentMs, i, false, false};
            m_plan << PlannedStep{testEnd, 0, i, true, false};
        }
    }
}

void zt_cli_runner::runNext(qint64 i64NotBeforeNs)
{
    if (m_ended)
        return;
    if (m_next >= m_plan.size()) {
        const bool bWritten = m_request.kind != zt_cli::Kind::Sweep || writeSweepOutput();
        end(!bWritten  ? zt_cli::ExitFileFailed
            : m_failed ? zt_cli::ExitTestFailed
                       : zt_cli::ExitSuccess);
        return;
    }
    const zt_cli::Step &step = m_plan.at(m_next).step;
    m_lastCount = -1;
    m_lastStatus = -1;
    zt_test_result::Request request;
    request.exchange = step.bEdr ? zt_test_result::Exchange::Edr : zt_test_result::Exchange::Ble;
    request.command = step.frame;
    request.expectedHeader = step.expectedHeader;
    request.notBeforeNs = i64NotBeforeNs;
    m_client->run(request);
    zt_awake::yieldUntil(i64NotBeforeNs);
    // Shown while the frame goes out: the worker's lines come through this thread's event loop,
    // so they still follow these.
    for (int i = 0; i < step.echo.size(); ++i)
        show(step.echo.at(i), i == 0 ? Severity::Echo : Severity::Info);
}

void zt_cli_runner::onResult(const zt_test_result::Result &result)
{
    if (result.exchange == zt_test_result::Exchange::Probe) {
        onProbeFinished(result.device);
        return;
    }
    if (m_ended || m_next >= m_plan.size())
        return;
    const PlannedStep current = m_plan.at(m_next++);
    const qint32 i32ErrorCode = result.code;
    m_lastStatus = result.status ? int(*result.status) : -1;
    if (current.bCollect && result.packetCount)
        m_lastCount = int(*result.packetCount);
    if (i32ErrorCode != 0 && !current.bMayFail) {
        m_failed = true;
        m_lastResult = i32ErrorCode;
        m_failedStatus = m_lastStatus;
    }
    if (current.channelIndex >= 0) {
        zt_sweep::ChannelResult &channel = m_results[current.channelIndex];
        if (i32ErrorCode != 0)
            channel.ok = false;
        // A count after a refused start says nothing about this channel.
        if (current.bCollect && i32ErrorCode == 0 && m_lastCount >= 0 && !m_segmentFailed)
            channel.packets += quint64(m_lastCount);
        // A counter at its top hides how many came, as per and plans say too; a 2-wire one
        // fails its Test End and brings no count at all.
        if (current.bCollect && result.saturated && !m_segmentFailed && !channel.saturated) {
            channel.saturated = true;
            channel.ok = false;
            m_failed = true;
            show(zt_sweep::saturatedError(channel.channel, counterLimit()), Severity::Error);
        }
        m_segmentFailed = !current.bCollect && i32ErrorCode != 0;
    }
    // The exchange's lines came before its end; nothing is left to wait for, and a turn of
    // the event loop in between would only delay the next frame.
    if (i32ErrorCode == 0 && current.dwellAfterMs > 0) {
        // Both threads slept through the dwell: woken a moment before its end, neither pays a
        // processor's slow wake between the dwell and the frame.
        keepAwakeUntil(0);
        const bool leadIn = current.dwellAfterMs > 2 * DwellLeadInMs;
        // The device's dwell began with its reply, not when the reply reached this thread.
        const qint64 startNs = result.replyNs > 0 ? result.replyNs : steadyNs();
        m_dwellEndNs = leadIn ? startNs + qint64(current.dwellAfterMs) * 1000000 : 0;
        m_dwell.start(leadIn ? current.dwellAfterMs - DwellLeadInMs : current.dwellAfterMs);
    } else {
        runNext();
    }
}

void zt_cli_runner::dwellLeadIn()
{
    if (m_dwellEndNs > 0 && !m_ended) {
        const qint64 endNs = m_dwellEndNs;
        m_dwellEndNs = 0;
        keepAwakeUntil(endNs + AwakeAfterDwellNs);
        // Handed over now and sent by the worker at the dwell's end: the hand-over, and the
        // worker's first pass through the request after the dwell, are off the channel's time.
        runNext(endNs);
        return;
    }
    runNext();
}

void zt_cli_runner::keepAwakeUntil(qint64 i64UntilNs)
{
    if (m_awakeUntilNs == 0 && i64UntilNs == 0)
        return;
    m_awakeUntilNs = i64UntilNs;
    m_client->keepAwakeUntil(i64UntilNs);
    // Its output waits for the loop to be idle: at the latest, the next dwell's start.
    zt_awake::keepThreadAwake(this, i64UntilNs);
}

bool zt_cli_runner::writeSweepOutput()
{
    if (m_request.bJson) {
        for (const zt_sweep::ChannelResult &r : qAsConst(m_results)) {
            QJsonObject object{{"type", "channel"},      {"channel", r.channel},
                               {"frequency_mhz", r.mhz}, {"packets", qint64(r.packets)},
                               {"segments", r.segments}, {"ok", r.ok}};
            if (r.saturated)
                object.insert(QStringLiteral("saturated"), true);
            zt_cli::writeStdout(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
        }
    } else {
        const QStringList lines = zt_sweep::table(m_results).split('\n', Qt::SkipEmptyParts);
        for (const QString &line : lines)
            show(line, Severity::Info);
    }
    if (m_request.csvFile.isEmpty())
        return true;
    // Every byte or nothing: an older file at the name stays as it was when the disk is full.
    QString reason;
    if (!zt_safefile::commit(m_request.csvFile, zt_sweep::csv(m_results).toUtf8(),
                             zt_safefile::Replace::Allowed, &reason)) {
        show(QStringLiteral("ERROR: Cannot write the CSV file %1: %2")
                 .arg(m_request.csvFile, reason),
             Severity::Error);
        return false;
    }
    return true;
}

int zt_cli_runner::counterLimit() const
{
    return zt_sweep::counterLimit(m_request.line.testInterface);
}

qint64 zt_cli_runner::resultPackets() const
{
    if (m_request.kind != zt_cli::Kind::Ble || m_request.test.bEdr
        || m_request.test.command != zt_hci::BleCommand::TestEnd || m_plan.isEmpty()
        || m_next < m_plan.size())
        return -1;
    return m_lastCount;
}

void zt_cli_runner::end(int exitCode)
{
    if (m_ended)
        return;
    m_ended = true;
    // A log that lost lines is a file not written, whatever the test did.
    if (m_sink.logFailed())
        exitCode = zt_cli::ExitFileFailed;
    m_dwell.stop();
    retireWorker();
    if (m_relay)
        m_relay->stop();
    m_capture.close();
    // The probe's one object carries its own result, also when the port did not open.
    if (jsonProbe())
        zt_cli::writeStdout(
            zt_cli::probeJson(m_probeInfo, m_probeLines, exitCode, m_request.line.testInterface));
    else if (m_request.bJson)
        zt_cli::writeStdout(
            zt_cli::jsonResult(exitCode, m_lastResult, m_failedStatus, resultPackets()));
    std::fflush(stdout);
    emit finished(exitCode);
}
