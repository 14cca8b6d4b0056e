#include "zt_per_runner.h"

#include "zt_awake.h"
#include "zt_le_timing.h"
#include "zt_sondry_test.h"
#include "zt_sweep.h"
#include "zt_worker_client.h"

#include <chrono>

using zt_test_result::Severity;

namespace {

// The last part of a dwell that the runner and both workers spend awake.
constexpr int DwellLeadInMs = 1;
// How long past a dwell's end they stay awake for the exchanges up to the next dwell; a slow
// line (a real UART, whose bytes alone take milliseconds) gains nothing from more.
constexpr qint64 AwakeAfterDwellNs = 2000000;

using zt_awake::steadyNs;

QString withoutErrorPrefix(const QString &qsText)
{
    static const QString prefix = QStringLiteral("ERROR: ");
    return qsText.startsWith(prefix) ? qsText.mid(prefix.size()) : qsText;
}

} // namespace

zt_per_runner::zt_per_runner(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<zt_per::ChannelRow>("zt_per::ChannelRow");
    connect(&m_dwell, &ZT_PreciseTimer::timeout, this, &zt_per_runner::dwellLeadIn);
}

zt_per_runner::~zt_per_runner()
{
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        disconnect(connection);
}

void zt_per_runner::setWorkers(zt_sondry_test *dut, zt_sondry_test *reference)
{
    if (m_running)
        return;
    // Afresh each time: a new worker may live where an old one did.
    delete m_dutClient;
    delete m_referenceClient;
    m_dutClient = dut ? new zt_worker_client(dut, this) : nullptr;
    m_referenceClient = reference ? new zt_worker_client(reference, this) : nullptr;
    m_dut = dut;
    m_reference = reference;
}

zt_worker_client *zt_per_runner::client(Target target) const
{
    return target == Target::Dut ? m_dutClient : m_referenceClient;
}

void zt_per_runner::say(const QString &qsText, zt_test_result::Severity severity)
{
    emit message(qsText, zt_test_result::colourOf(severity));
    emit line(qsText, severity);
}

quint8 zt_per_runner::receiverPhy(quint8 transmitterPhy)
{
    return transmitterPhy == 4 ? 3 : transmitterPhy;
}

bool zt_per_runner::start(const zt_per_setup &setup, QString *qsError)
{
    const bool golden = setup.mode == zt_per_setup::Mode::GoldenUnit;
    QString error;
    zt_le_timing::Phy phy = zt_le_timing::Phy::Le1M;
    if (m_running)
        error = QStringLiteral("ERROR: A PER sweep is already running");
    else if (!m_dut || !m_dut->isOpen())
        error = QStringLiteral("ERROR: The device under test is not open");
    else if (golden && (!m_reference || !m_reference->isOpen()))
        error = QStringLiteral("ERROR: The reference device is not open");
    else if (golden && m_reference == m_dut)
        error = QStringLiteral("ERROR: The reference and the device under test are one port");
    else if (setup.channels.isEmpty())
        error = QStringLiteral("ERROR: No channels to measure");
    else if (setup.dwellMs <= 0)
        error = QStringLiteral("ERROR: The dwell must be at least 1 ms");
    else if (!zt_le_timing::phyFromHciCode(setup.phy, &phy))
        error = QStringLiteral("ERROR: Invalid PHY code %1").arg(setup.phy);
    else if (!(setup.limitPercent >= 0 && setup.limitPercent <= 100)) // NaN too
        error = QStringLiteral("ERROR: The PER limit must lie in 0..100 %");
    else if (!golden && setup.expectedPerChannel <= 0)
        error = QStringLiteral("ERROR: Enter how many packets the tester sends per channel");
    for (const int channel : setup.channels) {
        if (error.isEmpty() && (channel < 0 || channel > 39))
            error = QStringLiteral("ERROR: Invalid channel %1, channels are 0..39").arg(channel);
    }
    if (error.isEmpty())
        error = capabilityRefusal(setup);
    // The DUT's counter decides how long one receiver run may last: 16 bits on HCI, 15 on
    // 2-wire.
    if (error.isEmpty())
        m_counterLimit = zt_sweep::counterLimit(m_dut->testInterface());
    if (error.isEmpty())
        error = prepareScreening(setup);
    if (!error.isEmpty()) {
        if (qsError)
            *qsError = error;
        return false;
    }

    m_setup = setup;
    // A tester may send at the PHY's highest rate whatever the length; the reference sends at
    // the interval of its own packets.
    const int rate = golden ? int(1000000 / zt_le_timing::packetIntervalUs(phy, setup.dataLength))
                            : zt_sweep::maxPacketRate(receiverPhy(setup.phy));
    m_segments = zt_sweep::segments(setup.dwellMs, rate, m_counterLimit);
    m_rows.clear();
    m_connections.clear();
    connectWorker(Target::Dut);
    if (golden)
        connectWorker(Target::Reference);
    m_running = true;
    m_stopping = false;
    m_stoppedByOperator = false;
    m_halt = false;
    m_waiting = false;
    m_inChannel = false;
    m_cleanupPlanned = false;
    m_channelIndex = -1;
    m_lastReplyNs = 0;
    // Whatever test a device was left in ends first; a refusal there is no failure.
    m_actions.clear();
    if (golden)
        m_actions << Action{Role::Prepare, Target::Reference, 0};
    m_actions << Action{Role::Prepare, Target::Dut, 0};
    next();
    return true;
}

void zt_per_runner::connectWorker(Target target)
{
    m_connections << connect(
        client(target), &zt_worker_client::finished, this,
        [this, target](const zt_test_result::Result &result) { onResult(target, result); });
}

void zt_per_runner::stop()
{
    if (!m_running || m_stopping)
        return;
    m_stopping = true;
    m_stoppedByOperator = true;
    if (m_waiting) {
        // A silent device would hold the stop for all its attempts; onResult plans the ending.
        client(m_current.target)->stop();
        return;
    }
    m_dwell.stop();
    m_actions = cleanupActions();
    m_cleanupPlanned = true;
    next();
}

QList<zt_sondry_test *> zt_per_runner::devicesInTest(bool bAwaitedOnly) const
{
    QList<zt_sondry_test *> devices;
    if (!m_running)
        return devices;
    const auto add = [this, &devices](Target target) {
        zt_sondry_test *worker = target == Target::Dut ? m_dut : m_reference;
        if (worker && !devices.contains(worker))
            devices << worker;
    };
    if (bAwaitedOnly) {
        if (m_waiting)
            add(m_current.target);
        return devices;
    }
    if (!m_cleanupPlanned) {
        for (const Action &action : cleanupActions())
            add(action.target);
        return devices;
    }
    if (m_waiting)
        add(m_current.target);
    for (const Action &action : m_actions) {
        if (action.role == Role::Cleanup)
            add(action.target);
    }
    return devices;
}

QList<zt_per_runner::Action> zt_per_runner::cleanupActions() const
{
    QList<Action> actions;
    // The transmitter first, so the receiver hears nothing after its count is read.
    if (m_setup.mode == zt_per_setup::Mode::GoldenUnit)
        actions << Action{Role::Cleanup, Target::Reference, 0};
    actions << Action{Role::Cleanup, Target::Dut, 0};
    return actions;
}

void zt_per_runner::planChannel()
{
    const bool golden = m_setup.mode == zt_per_setup::Mode::GoldenUnit;
    m_actions.clear();
    if (screening())
        planScreenedChannel();
    for (const int segmentMs : screening() ? QList<int>() : m_segments) {
        m_actions << Action{Role::RxStart, Target::Dut, 0};
        if (golden)
            m_actions << Action{Role::TxStart, Target::Reference, 0};
        m_actions << Action{Role::Dwell, Target::Dut, segmentMs};
        if (golden)
            m_actions << Action{Role::TxEnd, Target::Reference, 0};
        m_actions << Action{Role::RxEnd, Target::Dut, 0};
    }
    m_inChannel = true;
    m_channelFailed = false;
    m_channelComplete = false;
    m_cleanupPlanned = false;
    m_segmentsDone = 0;
    m_error.clear();
    m_received = m_expected = m_expectedMin = m_expectedMax = m_transmitUs = 0;
    m_saturated = false;
}

void zt_per_runner::next(qint64 i64NotBeforeNs)
{
    if (!m_running || m_waiting)
        return;
    while (m_actions.isEmpty()) {
        if (m_inChannel)
            channelDone();
        if (m_stopping || m_halt || ++m_channelIndex >= m_setup.channels.size()) {
            finish();
            return;
        }
        planChannel();
        emit channelStarted(m_setup.channels.at(m_channelIndex));
    }
    const Action action = m_actions.takeFirst();
    if (action.role == Role::Dwell) {
        m_current = action;
        // Every thread of the next exchanges has slept through the dwell: woken together a
        // moment before its end, none of them pays a processor's slow wake on the path.
        keepAwakeUntil(0);
        const bool leadIn = action.dwellMs > 2 * DwellLeadInMs;
        // The devices' dwell began with the last reply, not when it reached this thread.
        const qint64 startNs = m_lastReplyNs > 0 ? m_lastReplyNs : steadyNs();
        m_dwellEndNs = leadIn ? startNs + qint64(action.dwellMs) * 1000000 : 0;
        m_dwell.start(leadIn ? action.dwellMs - DwellLeadInMs : action.dwellMs);
        return;
    }
    send(action, i64NotBeforeNs);
}

void zt_per_runner::dwellLeadIn()
{
    if (m_dwellEndNs > 0 && m_running) {
        const qint64 endNs = m_dwellEndNs;
        m_dwellEndNs = 0;
        keepAwakeUntil(endNs + AwakeAfterDwellNs);
        // The frame after the dwell is handed over now and sent by its worker at the end: no
        // hand-over lies between the dwell and the frame.
        next(endNs);
        return;
    }
    next();
}

void zt_per_runner::keepAwakeUntil(qint64 i64UntilNs)
{
    if (m_awakeUntilNs == 0 && i64UntilNs == 0)
        return;
    m_awakeUntilNs = i64UntilNs;
    for (zt_worker_client *worker : {m_dutClient, m_referenceClient}) {
        if (worker)
            worker->keepAwakeUntil(i64UntilNs);
    }
    zt_awake::keepThreadAwake(this, i64UntilNs);
}

void zt_per_runner::setDeviceInfo(const zt_probe::DeviceInfo &dut,
                                  const zt_probe::DeviceInfo &reference)
{
    m_dutInfo = dut;
    m_referenceInfo = reference;
}

QString zt_per_runner::capabilityRefusal(const zt_per_setup &setup) const
{
    zt_hci::BleParameters parameters;
    parameters.phy = receiverPhy(setup.phy);
    QString refusal = zt_probe::refusal(m_dutInfo, commandFor(setup, Role::RxStart), parameters);
    if (!refusal.isEmpty())
        return QStringLiteral("%1 (%2)").arg(refusal, targetName(Target::Dut));
    if (setup.mode != zt_per_setup::Mode::GoldenUnit)
        return QString();
    parameters.phy = setup.phy;
    refusal = zt_probe::refusal(m_referenceInfo, commandFor(setup, Role::TxStart), parameters);
    return refusal.isEmpty()
               ? QString()
               : QStringLiteral("%1 (%2)").arg(refusal, targetName(Target::Reference));
}

zt_hci::BleCommand zt_per_runner::commandFor(const zt_per_setup &setup, Role role)
{
    const bool legacy = setup.phy == 1;
    switch (role) {
    case Role::RxStart:
        return legacy && setup.modulationIndex == 0 ? zt_hci::BleCommand::RxTest
                                                    : zt_hci::BleCommand::EnRxTest;
    case Role::TxStart:
        return legacy ? zt_hci::BleCommand::TxTest : zt_hci::BleCommand::EnTxTest;
    default:
        break;
    }
    return zt_hci::BleCommand::TestEnd;
}

QString zt_per_runner::targetName(Target target) const
{
    return target == Target::Dut ? QStringLiteral("DUT") : QStringLiteral("Reference");
}

void zt_per_runner::send(const Action &action, qint64 i64NotBeforeNs)
{
    const zt_hci::BleCommand command = commandFor(m_setup, action.role);
    zt_hci::BleParameters parameters;
    if (m_channelIndex >= 0)
        parameters.channel = quint8(m_setup.channels.at(m_channelIndex));
    parameters.dataLength = m_setup.dataLength;
    parameters.payload = m_setup.payload;
    parameters.phy = action.role == Role::RxStart ? receiverPhy(m_setup.phy) : m_setup.phy;
    parameters.modulationIndex = m_setup.modulationIndex;
    const QByteArray frame = zt_hci::bleFrame(command, parameters);

    m_current = action;
    m_waiting = true;
    zt_test_result::Request request;
    request.command = frame;
    request.expectedHeader = zt_hci::bleExpectedHeader(command);
    request.notBeforeNs = i64NotBeforeNs;
    m_sentUs = nowUs();
    m_lastReplyNs = 0;
    client(action.target)->run(request);
    // Shown while the frame goes out: the echo's text and whatever shows it stay off the
    // line's path, and the worker's lines come through this thread's queue, after it.
    say(QStringLiteral("%1: %2 %3")
            .arg(targetName(action.target), zt_hci::bleCommandName(command),
                 zt_hci::hexText(frame)),
        Severity::Echo);
}

void zt_per_runner::onResult(Target target, const zt_test_result::Result &result)
{
    if (!m_running || !m_waiting || target != m_current.target)
        return;
    m_waiting = false;
    // The worker's own stamps: the device acted after its frame began to go out and before its
    // reply was complete. A held frame left later than it was handed over, and neither
    // hand-over is any part of the device's time.
    const qint64 doneUs = result.replyNs > 0 ? result.replyNs / 1000 : nowUs();
    if (result.sentNs > 0)
        m_sentUs = result.sentNs / 1000;
    m_lastReplyNs = result.replyNs;
    const Role role = m_current.role;
    QString lastError;
    for (const zt_test_result::Line &line : result.lines) {
        if (line.severity == Severity::Error)
            lastError = line.text;
    }
    const qint32 i32ErrorCode = result.code;
    const QString failure
        = i32ErrorCode == 0
              ? QString()
              : (lastError.isEmpty() ? QStringLiteral("result code %1").arg(i32ErrorCode)
                                     : withoutErrorPrefix(lastError));
    m_lastCount = role == Role::RxEnd && result.packetCount ? int(*result.packetCount) : -1;

    if (role == Role::Cleanup && !failure.isEmpty()) {
        say(QStringLiteral("ERROR: %1 may still be in a test: %2").arg(targetName(target), failure),
            Severity::Error);
    } else if (m_stoppedByOperator && !failure.isEmpty()) {
        // Cut short by the stop: the channel was not measured, it did not fail.
    } else if (role != Role::Prepare && role != Role::Cleanup && !failure.isEmpty()) {
        failChannel(QStringLiteral("ERROR: %1 on channel %2: %3")
                        .arg(targetName(target))
                        .arg(m_setup.channels.at(m_channelIndex))
                        .arg(failure));
    } else if (role == Role::RxStart && screening()) {
        m_sliceStartSentUs = m_sentUs;
        m_sliceStartDoneUs = doneUs;
    } else if (role == Role::TxStart) {
        m_txStartSentUs = m_sliceStartSentUs = m_sentUs;
        m_txStartDoneUs = m_sliceStartDoneUs = doneUs;
    } else if (role == Role::TxEnd) {
        zt_le_timing::Phy phy = zt_le_timing::Phy::Le1M;
        zt_le_timing::phyFromHciCode(m_setup.phy, &phy);
        const qint64 interval = zt_le_timing::packetIntervalUs(phy, m_setup.dataLength);
        // The device acted somewhere inside each exchange: take the middles, and half of
        // both round trips as the uncertainty.
        const qint64 durationUs = (m_sentUs + doneUs - m_txStartSentUs - m_txStartDoneUs) / 2;
        const qint64 spreadUs = (m_txStartDoneUs - m_txStartSentUs + doneUs - m_sentUs + 1) / 2;
        m_transmitUs += durationUs;
        if (!screening()) { // a screened channel is counted slice by slice
            m_expected += zt_le_timing::packetsInDuration(durationUs, interval);
            m_expectedMin += zt_le_timing::packetsInDuration(durationUs - spreadUs, interval);
            m_expectedMax += zt_le_timing::packetsInDuration(durationUs + spreadUs, interval);
        }
    } else if (role == Role::RxEnd) {
        if (m_lastCount < 0) {
            failChannel(QStringLiteral("ERROR: DUT on channel %1: no packet count in the reply")
                            .arg(m_setup.channels.at(m_channelIndex)));
        } else {
            m_received += m_lastCount;
            m_saturated = m_saturated || result.saturated;
            if (screening())
                screenSlice(doneUs);
            else if (++m_segmentsDone == m_segments.size())
                m_channelComplete = true;
        }
    }

    if (m_stopping && !m_cleanupPlanned) {
        m_actions = cleanupActions();
        m_cleanupPlanned = true;
    }
    next();
}

void zt_per_runner::failChannel(const QString &qsError)
{
    if (!m_channelFailed) {
        m_channelFailed = true;
        m_error = qsError;
    }
    if (!m_cleanupPlanned) {
        m_actions = cleanupActions();
        m_cleanupPlanned = true;
    }
    if (m_setup.stopOnError)
        m_halt = true;
}

void zt_per_runner::channelDone()
{
    m_inChannel = false;
    const int channel = m_setup.channels.at(m_channelIndex);
    zt_per::ChannelRow row;
    if (m_channelFailed) {
        row = zt_per::errorRow(channel, m_error);
    } else if (!m_channelComplete) {
        return; // stopped before its count was read: nothing measured
    } else {
        const bool golden = m_setup.mode == zt_per_setup::Mode::GoldenUnit;
        const qint64 expected = golden ? m_expected : m_setup.expectedPerChannel;
        row = zt_per::measuredRow(channel, expected, golden ? m_expectedMin : expected,
                                  golden ? m_expectedMax : expected, m_received,
                                  m_setup.limitPercent);
        // A counter stopped at its top hides how many came; its figures stay for the record.
        if (m_saturated) {
            row.verdict = zt_per::Verdict::Error;
            row.perPercent = row.perMinPercent = row.perMaxPercent = 100.0;
            row.error = QStringLiteral("ERROR: DUT on channel %1: the packet counter reached %2, "
                                       "the count is not usable")
                            .arg(channel)
                            .arg(m_counterLimit);
        }
    }
    row.segments = m_segments.size();
    row.transmitUs = m_transmitUs;
    if (screening())
        applyScreening(&row);
    m_rows << row;
    if (row.verdict == zt_per::Verdict::Error) {
        say(row.error, Severity::Error);
    } else {
        const QString screened = row.decision == zt_per::Decision::None
                                     ? QString()
                                     : QStringLiteral(", ") + zt_per::decisionText(row);
        say(QStringLiteral("PER channel %1 (%2 MHz): expected %3, received %4, PER %5, %6%7")
                .arg(row.channel)
                .arg(row.mhz)
                .arg(zt_per::expectedText(row))
                .arg(row.received)
                .arg(zt_per::perText(row), zt_per::verdictName(row.verdict), screened),
            row.verdict == zt_per::Verdict::Pass ? Severity::Success : Severity::Error);
    }
    emit rowReady(row);
    if (row.verdict != zt_per::Verdict::Pass && m_setup.stopOnError)
        m_halt = true;
}

void zt_per_runner::finish()
{
    m_running = false;
    m_dwell.stop();
    keepAwakeUntil(0);
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        disconnect(connection);
    m_connections.clear();
    emit finished(m_stoppedByOperator);
}
