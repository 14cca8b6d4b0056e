/*
 * Runs one PER sweep from the command line, from opening the ports to the exit code. Control moves
 * by signals: start() checks the request and opens one or two workers, the last successful open
 * sends each device a probe, the last probe result starts the runner, and the runner's end leads
 * to the table, the CSV file and end(). Two countdown counters hold the chain until both devices
 * have answered. m_ended makes the first ending the only one, and m_reference stays null when an
 * external tester takes the reference's place.
 */
#include "zt_cli_per.h"

#include "zt_interrupt.h"
#include "zt_plan_result.h"
#include "zt_port_node.h"
#include "zt_safefile.h"
#include "zt_sondry_test.h"
#include "zt_worker_host.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

using zt_cli::Severity;

namespace {

// Both devices take the line settings of --port; the reference may speak another interface.
zt_serial_line::Settings hostLine(const zt_serial_line::Settings &line,
                                  const QString &qsPort,
                                  zt_serial_line::Interface lineInterface)
{
    // Everything but the port and the interface comes along with the copy, so a new line setting
    // reaches both devices.
    zt_serial_line::Settings out = line;
    out.port = qsPort;
    out.testInterface = lineInterface;
    return out;
}

} // namespace

zt_cli_per::zt_cli_per(const zt_cli::Request &request, QObject *parent)
    : QObject(parent)
    , m_request(request)
    , m_sink(request)
{
    // The runner is wired here, once; the workers' signals are connected in start(), when it is
    // known whether there is a reference.
    connect(&m_runner, &zt_per_runner::line, this, &zt_cli_per::show);
    connect(&m_runner, &zt_per_runner::rowReady, this, &zt_cli_per::onRow);
    connect(&m_runner, &zt_per_runner::finished, this, &zt_cli_per::onSweepEnd);
    // Interrupted, the sweep still ends both devices' tests before the program goes.
    zt_interrupt::onInterrupt(this, [this] {
        // stop() does not end the program itself: the runner's finished signal does, through
        // onSweepEnd, so the rows measured so far are still reported.
        if (m_runner.isRunning()) {
            show(QStringLiteral("Interrupted: ending the devices' tests"), Severity::Info);
            m_runner.stop();
        } else {
            // No sweep is under way, so there is nothing to wait for. After an earlier ending this
            // call does nothing.
            end(zt_cli::ExitTestFailed);
        }
    });
}

// The hosts are children of this object, so QObject deletes them after the members are gone:
// m_runner, which holds pointers to their workers, goes first.
zt_cli_per::~zt_cli_per() = default;

void zt_cli_per::show(const QString &qsText, Severity severity)
{
    m_sink.show(qsText, severity);
}

// The checks run before a port is touched, and each failure leaves through end() with its own exit
// code.
void zt_cli_per::start()
{
    QString logError;
    // The log opens first, so that the errors of the later checks can go to it too.
    if (!m_sink.open(&logError)) {
        show(logError, Severity::Error);
        end(zt_cli::ExitFileFailed);
        return;
    }

    const bool golden = !m_request.referencePort.isEmpty();
    // Another name of the device under test (a link, another spelling) is no reference.
    if (golden && zt_port_node::sameDevice(m_request.referencePort, m_request.line.port)) {
        show(zt_port_node::referenceError(m_request.referencePort, m_request.line.port),
             Severity::Error);
        end(zt_cli::ExitBadArguments);
        return;
    }
    // The reference's frames go beside the unit's, as a plan keeps them.
    QStringList captures;
    if (!m_request.captureFile.isEmpty()) {
        // The order matters: entry 0 is the unit's file and entry 1 the reference's, and the
        // worker setup below picks them by that index.
        captures << m_request.captureFile;
        if (golden)
            captures << zt_plan::referenceCaptureName(m_request.captureFile);
    }
    for (const QString &capture : qAsConst(captures)) {
        // Both names are checked before a port opens, so an existing reference capture alone is
        // enough to stop the run.
        if (!m_request.bOverwrite && QFileInfo::exists(capture)) {
            show(QStringLiteral("ERROR: The capture file %1 exists; give --overwrite to replace it")
                     .arg(capture),
                 Severity::Error);
            end(zt_cli::ExitFileFailed);
            return;
        }
    }
    m_dut = new zt_worker_host(this);
    if (golden)
        m_reference = new zt_worker_host(this);
    // Both hosts are set up and connected before the next loop opens either, so an early answer
    // finds its slot in place. setRepeat takes count and interval together, so a value of 0 in the
    // request is filled by reading back the worker's own.
    for (zt_worker_host *host : {m_dut, m_reference}) {
        if (!host)
            continue;
        const bool bReference = host == m_reference;
        zt_sondry_test *worker = host->worker();
        if (!captures.isEmpty())
            worker->setCaptureFile(captures.value(bReference ? 1 : 0));
        // A value not given keeps what the worker took from the settings file.
        worker->setRepeat(m_request.repeatCount ? quint32(m_request.repeatCount)
                                                : worker->repeatCount(),
                          m_request.repeatInterval ? quint32(m_request.repeatInterval)
                                                   : worker->repeatInterval());
        connect(worker, &zt_sondry_test::testLine, this,
                [this, bReference](const QString &qsText, Severity severity) {
                    show(bReference ? QStringLiteral("Reference: ") + qsText : qsText, severity);
                });
        connect(host->client(), &zt_worker_client::finished, this,
                [this, bReference](const zt_test_result::Result &result) {
                    // Only a probe's result may count down m_pendingProbes; results of other
                    // exchanges are ignored here.
                    if (result.exchange == zt_test_result::Exchange::Probe)
                        onProbed(bReference, result.device);
                });
        connect(host, &zt_worker_host::opened, this,
                [this, bReference](qint32 code, const QString &qsMessage) {
                    onOpened(bReference, code, qsMessage);
                });
    }
    // Set before the first open(), since onOpened counts it down. With a reference it goes from 2
    // to 1 and waits, then to 0 and the probes go out.
    m_pendingOpens = golden ? 2 : 1;
    for (zt_worker_host *host : {m_dut, m_reference}) {
        if (!host)
            continue;
        const bool bReference = host == m_reference;
        const QString port = bReference ? m_request.referencePort : m_request.line.port;
        QString error;
        // Opening can fail in two ways: at once, with false here, or later, with a non-zero code
        // in onOpened. Both give the same message and exit code.
        if (!host->open(
                hostLine(m_request.line, port,
                         bReference ? m_request.referenceInterface : m_request.line.testInterface),
                &error)) {
            show(QStringLiteral("ERROR: Failed to open device[%1], %2").arg(port, error),
                 Severity::Error);
            end(zt_cli::ExitPortFailed);
            return;
        }
    }
}

void zt_cli_per::onOpened(bool bReference, qint32 i32ErrorCode, const QString &qsMessage)
{
    // One device's answer can arrive after the other has failed. Without this check it would still
    // be reported, and could carry the chain on after finished was emitted.
    if (m_ended)
        return;
    const QString port = bReference ? m_request.referencePort : m_request.line.port;
    if (i32ErrorCode != 0) {
        show(QStringLiteral("ERROR: Failed to open device[%1], %2").arg(port, qsMessage),
             Severity::Error);
        end(zt_cli::ExitPortFailed);
        return;
    }
    show(QStringLiteral("Open device[%1] successfully").arg(port), Severity::Info);
    if (!m_request.captureFile.isEmpty()) {
        const QString capture = bReference ? zt_plan::referenceCaptureName(m_request.captureFile)
                                           : m_request.captureFile;
        show(QStringLiteral("Capturing frames to %1")
                 .arg(QDir::toNativeSeparators(QFileInfo(capture).absoluteFilePath())),
             Severity::Info);
    }
    if (--m_pendingOpens > 0)
        return;
    // What each device can do decides before anything is sent; a silent probe allows all.
    m_pendingProbes = m_reference ? 2 : 1;
    // The count above is set before the first run(), so one device's early result cannot start the
    // sweep while the other is still to be asked.
    zt_test_result::Request probe;
    probe.exchange = zt_test_result::Exchange::Probe;
    for (zt_worker_host *host : {m_dut, m_reference}) {
        if (host)
            host->run(probe);
    }
}

void zt_cli_per::onProbed(bool bReference, const zt_probe::DeviceInfo &info)
{
    if (m_ended)
        return;
    (bReference ? m_referenceInfo : m_dutInfo) = info;
    if (--m_pendingProbes > 0)
        return;
    // The runner gets the workers and both devices' abilities before start(). A null second worker
    // stands for the external tester, whose info stays at its defaults.
    m_runner.setWorkers(m_dut->worker(), m_reference ? m_reference->worker() : nullptr);
    m_runner.setDeviceInfo(m_dutInfo, m_referenceInfo);
    QString error;
    // When the runner refuses, m_swept is still false, so the JSON summary carries no channel
    // counts.
    if (!m_runner.start(m_request.per, &error)) {
        show(error, Severity::Error);
        end(zt_cli::ExitTestFailed);
    }
}

void zt_cli_per::onRow(const zt_per::ChannelRow &row)
{
    // JSON rows go out as they are measured; a text run waits for the whole table in onSweepEnd.
    if (m_request.bJson) {
        QJsonObject object = zt_per::json(row);
        object.insert(QStringLiteral("type"), QStringLiteral("channel"));
        zt_cli::writeStdout(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
    }
}

void zt_cli_per::onSweepEnd(bool bStopped)
{
    const QList<zt_per::ChannelRow> rows = m_runner.rows();
    // Both flags are set before the CSV is written, because a failed write goes to end(), whose
    // summary reads them.
    m_swept = true;
    m_stopped = bStopped;
    if (!m_request.bJson) {
        // Shown line by line, so each table line passes through the sink on its own; empty parts,
        // such as one after a final newline, are dropped.
        const QStringList lines = zt_per::table(rows).split('\n', Qt::SkipEmptyParts);
        for (const QString &line : lines)
            show(line, Severity::Info);
    }
    // A sweep cut short by a failure has channels that were never measured.
    const bool complete = rows.size() == m_request.per.channels.size();
    // Passing needs both conditions: with 40 channels asked and 12 measured, all 12 good, complete
    // is false and the run fails.
    const bool passed = complete && zt_per::allPassed(rows);
    // A stopped sweep writes its rows too. A failed write decides the exit code even when each
    // channel passed.
    if (!writeCsv()) {
        end(zt_cli::ExitFileFailed);
        return;
    }
    // The text run ends on the summary, after every other line.
    if (!m_request.bJson)
        show(zt_per::sweepSummary(rows, m_request.per.channels.size(), bStopped),
             passed ? Severity::Success : Severity::Error);
    end(passed ? zt_cli::ExitSuccess : zt_cli::ExitTestFailed);
}

bool zt_cli_per::writeCsv()
{
    // No file asked for counts as success, so the caller needs no case of its own.
    if (m_request.csvFile.isEmpty())
        return true;
    // Every byte or nothing: an older file at the name stays as it was when the disk is full.
    QString reason;
    if (!zt_safefile::commit(m_request.csvFile, zt_per::csv(m_runner.rows()).toUtf8(),
                             zt_safefile::Replace::Allowed, &reason)) {
        show(QStringLiteral("ERROR: Cannot write the CSV file %1: %2")
                 .arg(m_request.csvFile, reason),
             Severity::Error);
        return false;
    }
    return true;
}

void zt_cli_per::end(int exitCode)
{
    // The first exit code wins; later calls return without a second summary or signal.
    if (m_ended)
        return;
    m_ended = true;
    // A log that lost lines is a file not written, whatever the test did.
    if (m_sink.logFailed())
        exitCode = zt_cli::ExitFileFailed;
    if (m_request.bJson) {
        // The object is parsed back from jsonResult so that the keys common to all summaries are
        // built in one place. The code is 0 because a sweep has no single failed test to name.
        QJsonObject summary = QJsonDocument::fromJson(zt_cli::jsonResult(exitCode, 0)).object();
        if (m_swept) {
            // A stopped sweep might give channels 40, measured 12, passed 11: measured falls short
            // by the channels not reached, passed by the failed ones as well.
            const QList<zt_per::ChannelRow> rows = m_runner.rows();
            int passed = 0;
            for (const zt_per::ChannelRow &row : rows)
                passed += row.verdict == zt_per::Verdict::Pass ? 1 : 0;
            summary.insert(QStringLiteral("channels"), m_request.per.channels.size());
            summary.insert(QStringLiteral("measured"), rows.size());
            summary.insert(QStringLiteral("passed"), passed);
            summary.insert(QStringLiteral("stopped"), m_stopped);
            summary.insert(QStringLiteral("text"),
                           zt_per::sweepSummary(rows, m_request.per.channels.size(), m_stopped));
        }
        zt_cli::writeStdout(QJsonDocument(summary).toJson(QJsonDocument::Compact) + '\n');
    }
    // Emitted last, so the summary is already written whatever the receiver does next.
    emit finished(exitCode);
}
