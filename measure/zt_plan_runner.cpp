/*
 * Runs the steps of one plan on one port, one at a time, and gathers their results. start() opens
 * the log and the device; from then on runStep() sets off a timer, a worker exchange or a sweep,
 * whose end comes back as a signal and leads to completeStep(), which queues the next step. m_next
 * is the step in progress, m_busy marks something outstanding on a device, and m_running turns
 * away callbacks that come too late. A run ends in finish(), whether the plan was completed,
 * stopped or broken off, and the result goes out from there.
 */
#include "zt_plan_runner.h"

#include "zt_per_runner.h"
#include "zt_sondry_test.h"
#include "zt_sweep.h"
#include "zt_test_values.h"
#include "zt_text.h"
#include "zt_worker_host.h"

#include "zt_safefile.h"

#include <QUuid>

#include <memory>

using zt_plan::StepKind;
using zt_plan::Verdict;
using zt_test_result::Severity;

namespace {

// Whatever port the plan's settings hold is replaced by the port of this run.
zt_serial_line::Settings lineOf(const zt_plan::Settings &settings, const QString &qsPort)
{
    zt_serial_line::Settings line = settings.line;
    line.port = qsPort;
    return line;
}

QString channelList(const QList<int> &channels)
{
    QStringList texts;
    for (const int channel : channels)
        texts << QString::number(channel);
    return texts.join(QStringLiteral(", "));
}

} // namespace

zt_plan_runner::zt_plan_runner(const zt_plan::Plan &plan,
                               const QString &qsPort,
                               const zt_plan_context &context,
                               QObject *parent)
    : QObject(parent)
    , m_plan(plan)
    , m_port(qsPort)
    , m_context(context)
{
    // The results travel in signals, and a queued connection can copy only types that are
    // registered.
    qRegisterMetaType<zt_plan::StepResult>("zt_plan::StepResult");
    qRegisterMetaType<zt_plan::RunResult>("zt_plan::RunResult");
    // A Wait step has no exchange and no result code, so the timer running out is enough to pass
    // it.
    connect(&m_wait, &ZT_PreciseTimer::timeout, this,
            [this] { completeStep(Verdict::Pass, QString()); });
}

zt_plan_runner::~zt_plan_runner()
{
    // The hosts are children of this object as well, and QObject's own clean-up could delete them
    // before the sweep that uses their workers. Deleting the sweep here settles the order.
    delete m_sweep;
}

void zt_plan_runner::show(const QString &qsGiven, Severity severity)
{
    // Plan, step and unit names and device text reach terminals and logs from here.
    const QString qsText = zt_text::printable(qsGiven);
    if (m_log.isOpen()) {
        // Flushed line by line, so a write error shows at the line that meets it instead of
        // staying in the buffer. m_logFailed silences only the repeated message; later lines are
        // still tried.
        const QByteArray bytes = qsText.toUtf8() + "\r\n";
        // Said once: a full disk would otherwise make every later line a second error.
        if ((m_log.write(bytes) != bytes.size() || !m_log.flush()) && !m_logFailed) {
            m_logFailed = true;
            const QString error = QStringLiteral("ERROR: Cannot write the log file %1: %2")
                                      .arg(m_log.fileName(), m_log.errorString());
            // Emitted directly, because show() would write to the failing file again.
            emit message(error, zt_test_result::colourOf(Severity::Error));
            emit line(error, Severity::Error);
        }
    }
    emit message(qsText, zt_test_result::colourOf(severity));
    emit line(qsText, severity);
}

void zt_plan_runner::start()
{
    if (m_running)
        return;
    // Set before anything can fail: finish() does nothing while this is false, and a log that
    // cannot be opened must still produce a finished result.
    m_running = true;
    m_logFailed = false;
    m_result = zt_plan::RunResult();
    m_result.runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_result.plan = m_plan.name;
    m_result.planFile = m_context.planFile;
    m_result.unit = m_context.unit;
    m_result.station = m_context.station;
    m_result.port = m_port;
    m_result.softwareVersion = m_context.softwareVersion;
    // A valid start time from the context takes precedence over the clock; both are kept in UTC.
    m_result.started
        = m_context.started.isValid() ? m_context.started.toUTC() : QDateTime::currentDateTimeUtc();
    m_result.logFile = m_context.logFile;
    // A BTSnoop capture holds HCI packets: a 2-wire line has none to record.
    if (m_plan.settings.line.testInterface == zt_serial_line::Interface::TwoWire)
        m_context.captureFile.clear();
    // Read after the clearing above, so a 2-wire run reports no capture. startSweep() relies on
    // the same emptied name to leave out the reference capture.
    m_result.captureFile = m_context.captureFile;

    if (!m_context.logFile.isEmpty()) {
        // Never through a link or into a pipe left at the name.
        QString reason;
        if (zt_safefile::open(m_log, m_context.logFile,
                              QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text, &reason)
            != zt_safefile::Outcome::Opened) {
            finish(QStringLiteral("ERROR: Cannot write the log file %1: %2")
                       .arg(m_context.logFile, reason));
            return;
        }
    }
    show(QStringLiteral("Plan \"%1\" on %2, unit %3").arg(m_plan.name, m_port, m_context.unit),
         Severity::Info);

    m_host = new zt_worker_host(this);
    zt_sondry_test *worker = m_host->worker();
    const zt_plan::Settings &settings = m_plan.settings;
    // A zero in the plan keeps the worker's present value, each of the two on its own: a count of
    // 5 with an interval of 0 changes the count alone.
    worker->setRepeat(settings.repeatCount ? settings.repeatCount : worker->repeatCount(),
                      settings.repeatIntervalMs ? settings.repeatIntervalMs
                                                : worker->repeatInterval());
    worker->setCaptureFile(m_context.captureFile);
    // Connected before open(), so that an early answer still reaches onOpened().
    connect(m_host, &zt_worker_host::opened, this, &zt_plan_runner::onOpened);
    // Also the sweep's exchanges on this port: every line of the device goes into the log.
    connect(worker, &zt_sondry_test::testLine, this, &zt_plan_runner::show);
    connect(m_host->client(), &zt_worker_client::finished, this, &zt_plan_runner::onWorkerResult);
    QString error;
    // A false return is an immediate refusal. The outcome of an opening that was begun arrives
    // later in onOpened().
    if (!m_host->open(lineOf(settings, m_port), &error))
        finish(QStringLiteral("ERROR: Failed to open device[%1], %2").arg(m_port, error));
}

void zt_plan_runner::onOpened(qint32 i32ErrorCode, const QString &qsErrorMessage)
{
    if (!m_running)
        return;
    if (i32ErrorCode != 0) {
        finish(QStringLiteral("ERROR: Failed to open device[%1], %2").arg(m_port, qsErrorMessage));
        return;
    }
    show(QStringLiteral("Open device[%1] successfully").arg(m_port), Severity::Info);
    // stop() leaves an opening to end by itself, so a stop made meanwhile takes effect here,
    // before the first step sends anything.
    if (m_stopping)
        finish(QStringLiteral("ERROR: Stopped by the operator"));
    else
        runStep();
}

// Marks the run as stopping and ends what is in progress in its own way. A wait is completed as an
// error on the spot, a sweep reports back through sweepFinished(), and an exchange cut short comes
// back through onWorkerResult(). Those handlers see m_stopping and lead the run to its end, so the
// run may still be going when this returns.
void zt_plan_runner::stop()
{
    if (!m_running || m_stopping)
        return;
    m_stopping = true;
    show(QStringLiteral("Stopping the plan on %1").arg(m_port), Severity::Info);
    // The order of these tests matters: m_busy is set during a sweep too, so the sweep has to be
    // asked before it.
    if (m_wait.isActive()) {
        m_wait.stop();
        completeStep(Verdict::Error, QStringLiteral("ERROR: Stopped by the operator"));
    } else if (m_sweep) {
        m_sweep->stop();
    } else if (!m_busy && m_host && m_host->isOpen()) {
        finish(QStringLiteral("ERROR: Stopped by the operator"));
    } else if (m_busy && m_host && m_host->isOpen()) {
        // A silent device would hold the stop for all its attempts; its wait is cut short, then
        // the device's test is ended as after any step.
        m_host->stop();
    }
    // Otherwise the port's opening ends first.
}

zt_sondry_test *zt_plan_runner::worker() const
{
    return m_host ? m_host->worker() : nullptr;
}

// A sweep answers for its own devices. Otherwise this port's worker is listed while an exchange is
// outstanding and, unless bAwaitedOnly is set, also when an earlier step left the device testing
// with nothing on the line.
QList<zt_sondry_test *> zt_plan_runner::devicesInTest(bool bAwaitedOnly) const
{
    if (!m_running || !m_host)
        return {};
    if (m_sweep)
        return m_sweep->devicesInTest(bAwaitedOnly);
    if (m_busy || (m_deviceTesting && !bAwaitedOnly))
        return {m_host->worker()};
    return {};
}

// Starts the step at m_next without waiting for it. The branch taken leaves a timer, an exchange
// or a sweep whose end completes the step, or the step is refused and completed at once.
void zt_plan_runner::runStep()
{
    // completeStep() queues this call, so the run may have ended before it arrives.
    if (!m_running)
        return;
    if (m_next >= m_plan.steps.size()) {
        finish(QString());
        return;
    }
    const zt_plan::Step &step = m_plan.steps.at(m_next);
    m_current = zt_plan::StepResult();
    m_current.index = m_next;
    m_current.name = step.name;
    m_current.kind = zt_plan::kindName(step.kind);
    m_current.parameters = step.parameters;
    m_current.started = QDateTime::currentDateTimeUtc();
    // Cleared so that a step without an error line or a packet count does not report those of the
    // step before; -1 stands for no count.
    m_lastError.clear();
    m_lastCount = -1;
    emit stepStarted(m_next);
    show(QStringLiteral("Step %1/%2: %3").arg(m_next + 1).arg(m_plan.steps.size()).arg(step.name),
         Severity::Info);

    switch (step.kind) {
    case StepKind::Wait:
        m_wait.start(step.waitMs);
        return;
    case StepKind::PerSweep:
        startSweep(step);
        return;
    case StepKind::Probe:
        // m_probing collects the answers of this probe, while m_device keeps those of an earlier
        // one until the new probe has answered.
        m_probeQuery = 0;
        m_probing = zt_probe::DeviceInfo();
        // The HCI questions have no 2-wire form: the worker asks LE_Test_Setup's instead.
        if (m_plan.settings.line.testInterface == zt_serial_line::Interface::TwoWire) {
            zt_test_result::Request request;
            request.exchange = zt_test_result::Exchange::Probe;
            m_busy = true;
            m_host->run(request);
            return;
        }
        sendProbeQuery();
        return;
    case StepKind::Edr: {
        sendFrame(true, zt_hci::edrFrame(step.edr), zt_hci::edrExpectedHeader());
        showEcho(zt_test_values::edrEcho(step.edr));
        return;
    }
    default:
        break;
    }
    // Until a probe has answered nothing is known of the device, so no command is refused. The Edr
    // branch returns earlier and does not pass this test.
    const QString refusal
        = m_probed ? zt_probe::refusal(m_device, step.command, step.ble) : QString();
    if (!refusal.isEmpty()) {
        completeStep(Verdict::Error, refusal);
        return;
    }
    sendFrame(false, zt_plan::bleFrame(step), zt_hci::bleExpectedHeader(step.command));
    showEcho(zt_test_values::bleEcho(step.command, step.ble));
}

void zt_plan_runner::showEcho(const QStringList &lines)
{
    // Written while the frame goes out, not before it: each line is a write to the log, and
    // every port's steps wait in this thread. The worker's lines come through this thread's
    // event loop, so they still follow these.
    for (int i = 0; i < lines.size(); ++i)
        show(lines.at(i), i == 0 ? Severity::Echo : Severity::Info);
}

void zt_plan_runner::sendFrame(bool bEdr, const QByteArray &qbaFrame, const QByteArray &qbaHeader)
{
    zt_test_result::Request request;
    request.exchange = bEdr ? zt_test_result::Exchange::Edr : zt_test_result::Exchange::Ble;
    request.command = qbaFrame;
    request.expectedHeader = qbaHeader;
    // Set before the request goes out, as onWorkerResult() drops a result that arrives while this
    // is false.
    m_busy = true;
    m_host->run(request);
}

void zt_plan_runner::sendProbeQuery()
{
    const zt_probe::Query query = zt_probe::queries().at(m_probeQuery);
    const QByteArray frame = zt_probe::frame(query);
    show(QStringLiteral("%1 %2").arg(zt_hci::hexText(frame), zt_probe::queryName(query)),
         Severity::Echo);
    // onWorkerResult() keeps the old reply when a result brings none. Without the clearing, the
    // answer to the previous query could be decoded as the answer to this one.
    m_lastReply.clear();
    sendFrame(false, frame, zt_probe::expectedHeader(query));
}

// Takes the answer to one query and asks the next. A query that fails or cannot be decoded does
// not fail the probe by itself: the others are still asked, and probeDone() judges by what
// m_probing has collected.
void zt_plan_runner::probeAnswered(qint32 i32ErrorCode)
{
    const zt_probe::Query query = zt_probe::queries().at(m_probeQuery);
    if (i32ErrorCode == 0) {
        const zt_probe::Decoded decoded = zt_probe::decode(query, m_lastReply, &m_probing);
        if (!decoded.ok)
            show(QStringLiteral("ERROR: %1: %2").arg(zt_probe::queryName(query), decoded.error),
                 Severity::Error);
    }
    // A device gone mid-probe would fail every further query the same way.
    if (i32ErrorCode != 0 && portGone()) {
        // The step is recorded first, so finish() marks only the steps after it as not run. With a
        // stop pending this call may already end the run, hence the test that follows.
        completeStep(Verdict::Error, m_lastError);
        if (m_running)
            finish(QStringLiteral("ERROR: The device on %1 is gone").arg(m_port));
        return;
    }
    // The index moves on before it is compared: with three queries, 2 becomes 3 and the probe is
    // over. A stop also ends it here, with what has been learned so far.
    if (++m_probeQuery < zt_probe::queries().size() && !m_stopping) {
        sendProbeQuery();
        return;
    }
    probeDone();
}

void zt_plan_runner::probeDone()
{
    const zt_plan::Step &step = m_plan.steps.at(m_next);
    // A silent device is an error only where the step requires the probe. Either way m_device and
    // m_probed stay as an earlier probe left them.
    if (!m_probing.answered()) {
        show(zt_probe::noAnswerLine(), Severity::Info);
        completeStep(step.probeRequired ? Verdict::Error : Verdict::Pass, zt_probe::noAnswerLine());
        return;
    }
    // From here on later BLE steps and sweeps are checked against this device before anything is
    // sent.
    m_device = m_probing;
    m_probed = true;
    m_result.dutIdentity = zt_probe::identityText(m_device);
    const QStringList lines = zt_probe::describe(m_device);
    for (const QString &line : lines)
        show(line, Severity::Info);
    completeStep(Verdict::Pass, lines.join(QStringLiteral("; ")));
}

// Sorts the end of an exchange on this port in a fixed order. Reply, last error and count are kept
// first; then come the test end after a stop, the probe, a failed exchange and finally success,
// which updates m_deviceTesting and judges the count of a test end.
void zt_plan_runner::onWorkerResult(const zt_test_result::Result &result)
{
    // A sweep's exchanges are the sweep's own.
    if (!m_busy || m_sweep)
        return;
    m_busy = false;
    // An empty reply leaves the earlier one in place, so a caller that must tell silence from an
    // answer clears m_lastReply before it sends.
    if (!result.reply.isEmpty())
        m_lastReply = result.reply;
    for (const zt_test_result::Line &line : result.lines) {
        if (line.severity == Severity::Error)
            m_lastError = line.text;
    }
    if (result.packetCount)
        m_lastCount = *result.packetCount;
    const qint32 i32ErrorCode = result.code;
    // This result belongs to the command of endDeviceTest(), not to a step. The stopped step is
    // already recorded and m_next has moved past it, perhaps past the end of the plan, so this has
    // to come before the lookup of the step.
    if (m_endingTest) {
        m_endingTest = false;
        m_deviceTesting = false;
        // A failing code that came with a reply still means the device answered; only silence
        // leaves its state in doubt.
        if (i32ErrorCode != 0 && m_lastReply.isEmpty())
            show(tr("ERROR: The device on %1 did not answer the test end; it may still be in "
                    "a test")
                     .arg(m_port),
                 Severity::Error);
        finish(QStringLiteral("ERROR: Stopped by the operator"));
        return;
    }
    const zt_plan::Step &step = m_plan.steps.at(m_next);
    m_current.code = i32ErrorCode;
    // A Probe exchange brings everything decoded in one result. The HCI probe arrives one reply at
    // a time and goes on in probeAnswered().
    if (step.kind == StepKind::Probe && result.exchange == zt_test_result::Exchange::Probe) {
        m_probing = result.device;
        probeDone();
        return;
    }
    if (step.kind == StepKind::Probe) {
        probeAnswered(i32ErrorCode);
        return;
    }
    if (i32ErrorCode != 0) {
        // Stopped while the start was on the line: the device may have begun its test. It did
        // not answer the start, so the end is sent without waiting for its answer.
        if (m_stopping
            && (step.kind == StepKind::BleTx || step.kind == StepKind::BleRx
                || step.kind == StepKind::Edr)) {
            m_deviceTesting = true;
            m_deviceTestIsEdr = step.kind == StepKind::Edr;
            m_endUnawaited = true;
        }
        const QString error = m_lastError.isEmpty()
                                  ? QStringLiteral("ERROR: Test failed, code %1").arg(i32ErrorCode)
                                  : m_lastError;
        // Asked before completeStep(), which can end the run and close the host when a stop is
        // pending.
        const bool gone = portGone();
        completeStep(Verdict::Error, error);
        if (gone && m_running)
            finish(QStringLiteral("ERROR: The device on %1 is gone").arg(m_port));
        return;
    }
    switch (step.kind) {
    case StepKind::BleTx:
    case StepKind::BleRx:
    case StepKind::Edr:
        // Remembered beyond this step: a stop during a later one, a wait for instance, still has
        // to end this test, and the kind decides which command does it.
        m_deviceTesting = true;
        m_deviceTestIsEdr = step.kind == StepKind::Edr;
        break;
    case StepKind::TestEnd:
    case StepKind::Reset:
        m_deviceTesting = false;
        break;
    default:
        break;
    }
    // The other kinds that get this far are passed by the zero code alone; only a test end has a
    // count to judge.
    if (step.kind != StepKind::TestEnd) {
        completeStep(Verdict::Pass, QString());
        return;
    }
    // Both limits belong to the range: with 950 and 1000, a count of 950 or 1000 passes and 949
    // fails. The missing count is tested before the range, as -1 would otherwise be reported like
    // a counted number.
    m_current.count = m_lastCount;
    if (!step.hasExpectation)
        completeStep(Verdict::Pass, QString());
    else if (m_lastCount < 0)
        completeStep(Verdict::Fail, QStringLiteral("the reply carried no packet count"));
    else if (m_lastCount < step.expectMin || m_lastCount > step.expectMax)
        completeStep(Verdict::Fail, QStringLiteral("count %1 is outside %2..%3")
                                        .arg(m_lastCount)
                                        .arg(step.expectMin)
                                        .arg(step.expectMax));
    else
        completeStep(Verdict::Pass, QString());
}

// Readies the devices a sweep needs. With an external tester the unit is enough. A golden-unit
// sweep first opens the reference device, then probes it and only then starts, each stage set off
// by the signal that ends the one before.
void zt_plan_runner::startSweep(const zt_plan::Step &step)
{
    const QString refusal
        = m_probed ? zt_probe::refusal(m_device, step.command, step.ble) : QString();
    if (!refusal.isEmpty()) {
        completeStep(Verdict::Error, refusal);
        return;
    }
    if (step.perMode == zt_plan::PerMode::Tester) {
        startSweepOnWorkers(step);
        return;
    }
    // The reference port given for the run outranks the one written in the step.
    const QString reference
        = m_context.referencePort.isEmpty() ? step.referencePort : m_context.referencePort;
    if (reference.isEmpty()) {
        completeStep(Verdict::Error, QStringLiteral("ERROR: A golden-unit sweep needs the "
                                                    "reference device's port"));
        return;
    }
    // The reference device stays open between sweeps, so a later golden-unit sweep skips the
    // opening and the probe and uses the m_referenceInfo already gathered.
    if (m_reference && m_reference->isOpen()) {
        startSweepOnWorkers(step);
        return;
    }
    // A host that is still here is not open. Deleting it also drops its connections, so nothing it
    // emits can reach this step.
    delete m_reference;
    m_reference = new zt_worker_host(this);
    m_referenceInfo = zt_probe::DeviceInfo();
    m_result.referencePort = reference;
    // The golden unit's frames are part of the run's record as much as the unit's.
    const zt_serial_line::Settings referenceLine = m_plan.settings.referenceLine(reference);
    if (!m_context.captureFile.isEmpty()
        && referenceLine.testInterface == zt_serial_line::Interface::Hci) {
        m_result.referenceCaptureFile = zt_plan::referenceCaptureName(m_context.captureFile);
        m_reference->worker()->setCaptureFile(m_result.referenceCaptureFile);
    }
    // Set for the whole opening, so that stop() does not take the run for idle and finish it while
    // the reference device is still being opened.
    m_busy = true;
    connect(m_reference, &zt_worker_host::opened, this,
            [this, reference](qint32 i32ErrorCode, const QString &qsErrorMessage) {
                // Cleared before completeStep(): with a stop pending that call can send a test
                // end, which sets the flag again for its own exchange.
                m_busy = false;
                if (i32ErrorCode != 0) {
                    completeStep(Verdict::Error,
                                 QStringLiteral("ERROR: Failed to open the reference device[%1], "
                                                "%2")
                                     .arg(reference, qsErrorMessage));
                    return;
                }
                if (m_stopping)
                    completeStep(Verdict::Error, QStringLiteral("ERROR: Stopped by the operator"));
                else
                    probeReference();
            });
    QString error;
    if (!m_reference->open(referenceLine, &error)) {
        m_busy = false;
        completeStep(Verdict::Error,
                     QStringLiteral("ERROR: Failed to open the reference device[%1], %2")
                         .arg(reference, error));
    }
}

// The report names the golden unit, and what it can send decides before the sweep starts.
void zt_plan_runner::probeReference()
{
    m_busy = true;
    // The handler serves one exchange and disconnects itself first, or a later exchange of the
    // reference device would run it again. The shared pointer lets the lambda hold a connection
    // that exists only after connect() has returned.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(m_reference->client(), &zt_worker_client::finished, this,
                          [this, connection](const zt_test_result::Result &result) {
                              disconnect(*connection);
                              const zt_probe::DeviceInfo &info = result.device;
                              m_busy = false;
                              // The result's code is not looked at: a reference device that gave
                              // no answer does not keep the sweep from starting.
                              m_referenceInfo = info;
                              m_result.referenceIdentity = zt_probe::identityText(info);
                              if (!m_running)
                                  return;
                              if (m_stopping)
                                  completeStep(Verdict::Error,
                                               QStringLiteral("ERROR: Stopped by the operator"));
                              else
                                  startSweepOnWorkers(m_plan.steps.at(m_next));
                          });
    zt_test_result::Request request;
    request.exchange = zt_test_result::Exchange::Probe;
    m_reference->run(request);
}

// Copies the step into the sweep's setup and hands over the workers. From here until
// sweepFinished() the exchanges on this port belong to the sweep, and onWorkerResult() leaves them
// alone.
void zt_plan_runner::startSweepOnWorkers(const zt_plan::Step &step)
{
    const bool golden = step.perMode == zt_plan::PerMode::Golden;
    zt_per_setup setup;
    setup.mode = golden ? zt_per_setup::Mode::GoldenUnit : zt_per_setup::Mode::ExternalTester;
    setup.channels = step.channels;
    setup.dwellMs = step.dwellMs;
    setup.phy = step.ble.phy;
    setup.dataLength = step.ble.dataLength;
    setup.payload = step.ble.payload;
    setup.modulationIndex = step.ble.modulationIndex;
    setup.limitPercent = step.limitPercent;
    setup.screening = step.screening;
    setup.expectedPerChannel = step.testerPackets;

    m_sweep = new zt_per_runner(this);
    // Without a golden unit the second worker is null and its information empty. A unit that was
    // not probed is likewise described by an empty DeviceInfo.
    m_sweep->setWorkers(m_host->worker(), golden ? m_reference->worker() : nullptr);
    m_sweep->setDeviceInfo(m_probed ? m_device : zt_probe::DeviceInfo(),
                           golden ? m_referenceInfo : zt_probe::DeviceInfo());
    connect(m_sweep, &zt_per_runner::line, this, &zt_plan_runner::show);
    connect(m_sweep, &zt_per_runner::finished, this, &zt_plan_runner::sweepFinished);
    m_busy = true;
    QString error;
    if (!m_sweep->start(setup, &error)) {
        m_sweep->deleteLater();
        // Cleared before completeStep(), which can send a test end when a stop is pending;
        // onWorkerResult() would drop its answer while m_sweep is set.
        m_sweep = nullptr;
        m_busy = false;
        completeStep(Verdict::Error, error);
    }
}

void zt_plan_runner::sweepFinished(bool bStopped)
{
    // Taken before the sweep is let go, and before the stop is looked at, so a stopped sweep still
    // reports the rows it has.
    m_current.per = m_sweep->rows();
    // Not deleted at once, because this runs inside the sweep's own signal.
    m_sweep->deleteLater();
    m_sweep = nullptr;
    m_busy = false;
    // The sweep ends its own tests.
    m_deviceTesting = false;
    if (bStopped) {
        completeStep(Verdict::Error, QStringLiteral("ERROR: Stopped by the operator"));
        return;
    }
    QList<int> failed;
    QString error;
    // An error outranks a fail, and only the first error is named. With channel 3 failed and
    // channel 7 in error, the step ends as Error and its message names channel 7 alone.
    for (const zt_per::ChannelRow &row : qAsConst(m_current.per)) {
        if (row.verdict == zt_per::Verdict::Error && error.isEmpty())
            error = QStringLiteral("channel %1: %2").arg(row.channel).arg(row.error);
        else if (row.verdict == zt_per::Verdict::Fail)
            failed << row.channel;
    }
    // The question blocks this thread, so it is put only after an error, and before completeStep()
    // can close the host.
    const bool gone = !error.isEmpty() && portGone();
    if (!error.isEmpty())
        completeStep(Verdict::Error, error);
    else if (!failed.isEmpty())
        completeStep(Verdict::Fail, QStringLiteral("PER above %1 % on channel %2")
                                        .arg(m_plan.steps.at(m_next).limitPercent)
                                        .arg(channelList(failed)));
    else
        completeStep(Verdict::Pass, QString());
    if (gone && m_running)
        finish(QStringLiteral("ERROR: The device on %1 is gone").arg(m_port));
}

// Records the step in progress, moves m_next on and decides what follows. A step gets its verdict
// here; finish() adds rows only for the steps that have none.
void zt_plan_runner::completeStep(Verdict verdict, const QString &qsMessage)
{
    // A callback that comes after finish() must not add a row to a result already sent out.
    if (!m_running)
        return;
    m_current.finished = QDateTime::currentDateTimeUtc();
    m_current.verdict = verdict;
    m_current.message = qsMessage;
    m_result.steps << m_current;
    ++m_next;
    const bool pass = verdict == Verdict::Pass;
    // The three texts go in through one arg() call, which fills its places in a single pass, so a
    // "%3" inside a step's name stays as it is.
    show(QStringLiteral("Step %1 %2: %3%4")
             .arg(m_current.index + 1)
             .arg(m_current.name, zt_plan::verdictName(verdict).toUpper(),
                  qsMessage.isEmpty() ? QString()
                                      : QStringLiteral(" (") + qsMessage + QLatin1Char(')')),
         pass ? Severity::Success : Severity::Error);
    emit stepFinished(m_current);
    // The next step is queued, not called: steps completed at once would otherwise nest deeper
    // with each one, and callers still act after this returns. With a stop pending no further step
    // is begun.
    if (m_stopping)
        endDeviceTest();
    else
        QTimer::singleShot(0, this, &zt_plan_runner::runStep);
}

// Last stage of a stopped run. With no test left on the device, or no open port, the run finishes
// at once. Otherwise the ending command is sent and onWorkerResult() finishes the run when it sees
// m_endingTest.
void zt_plan_runner::endDeviceTest()
{
    if (!m_deviceTesting || !m_host || !m_host->isOpen()) {
        finish(QStringLiteral("ERROR: Stopped by the operator"));
        return;
    }
    // A BR/EDR test has no end command of its own; a reset ends it.
    const zt_hci::BleCommand command
        = m_deviceTestIsEdr ? zt_hci::BleCommand::LeReset : zt_hci::BleCommand::TestEnd;
    const QByteArray frame = zt_hci::bleFrame(command, {});
    show(zt_hci::hexText(frame), Severity::Echo);
    // An empty reply afterwards is how onWorkerResult() recognises a device that stayed silent.
    m_lastReply.clear();
    m_endingTest = true;
    sendFrame(false, frame, zt_hci::bleExpectedHeader(command));
    // Set when the start went unanswered; cutting the wait short keeps a silent device from
    // holding up the stop a second time.
    if (m_endUnawaited) {
        m_endUnawaited = false;
        m_host->stop();
    }
}

// Asks the worker in its own thread and blocks until it has answered, which is why the lambda may
// write to a local variable. Such a call deadlocks if the worker lives in the calling thread, so
// it needs a thread of its own.
bool zt_plan_runner::portGone() const
{
    if (!m_host)
        return true;
    zt_sondry_test *worker = m_host->worker();
    bool gone = false;
    QMetaObject::invokeMethod(
        worker, [worker, &gone] { gone = worker->deviceGone(); }, Qt::BlockingQueuedConnection);
    return gone;
}

// Ends the run once; a further call returns at the first test. It fills in the steps not run,
// settles failure and verdict, writes the last lines, closes the devices and the log, and then
// emits the result.
void zt_plan_runner::finish(const QString &qsFailure)
{
    if (!m_running)
        return;
    m_wait.stop();
    const QString reason = qsFailure.isEmpty() ? QString()
                           : m_stopping        ? QStringLiteral("stopped by the operator")
                                               : qsFailure;
    // The number of results is the index of the first step without one: with 5 steps and 2
    // results, steps 2, 3 and 4 are added as Skipped, so the result has a row for each step of the
    // plan.
    for (int i = m_result.steps.size(); i < m_plan.steps.size(); ++i) {
        const zt_plan::Step &step = m_plan.steps.at(i);
        zt_plan::StepResult skipped;
        skipped.index = i;
        skipped.name = step.name;
        skipped.kind = zt_plan::kindName(step.kind);
        skipped.parameters = step.parameters;
        skipped.verdict = Verdict::Skipped;
        skipped.message = QStringLiteral("not run: ") + reason;
        m_result.steps << skipped;
    }
    // A stop replaces the given failure, so a device lost while stopping is still reported as
    // stopped by the operator.
    m_result.failure = m_stopping ? QStringLiteral("ERROR: Stopped by the operator") : qsFailure;
    m_result.bStopped = m_stopping;
    // overall() is asked only when nothing broke the run off, so the Skipped rows added above
    // never reach it. A plan without steps comes out as Skipped.
    m_result.verdict
        = m_result.failure.isEmpty() ? zt_plan::overall(m_result.steps) : Verdict::Error;
    m_result.finished = QDateTime::currentDateTimeUtc();
    if (!qsFailure.isEmpty())
        show(m_result.failure, Severity::Error);
    show(QStringLiteral("Plan \"%1\" on %2: %3")
             .arg(m_plan.name, m_port, zt_plan::verdictName(m_result.verdict).toUpper()),
         m_result.verdict == Verdict::Pass ? Severity::Success : Severity::Error);
    if (m_host)
        m_host->close();
    if (m_reference)
        m_reference->close();
    // Closed after the last show() and before the signal, so a receiver finds the log complete.
    m_log.close();
    // Cleared before the signal, so devicesInTest() is already empty for a receiver that asks.
    m_running = false;
    emit finished(m_result);
}
