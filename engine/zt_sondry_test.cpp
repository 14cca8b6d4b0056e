#include "zt_sondry_test.h"

#include "zt_awake.h"
#include "zt_port_node.h"
#include "zt_settings.h"
#include "zt_sweep.h"
#include "zt_trace.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QThread>

#include <chrono>

#ifdef Q_OS_UNIX
#include <poll.h>
#include <unistd.h>
#endif

namespace {

// Base 10; nothing usable (missing, text, 0) gives the default and writes it back. Anything
// else is clamped to 1..max, leaving the operator's entry in the file as it is.
quint32 bounded(qint64 value, quint32 defaultValue, quint32 maxValue)
{
    return value == 0 ? defaultValue : quint32(qBound<qint64>(1, value, maxValue));
}

// repairs, when given, collects the defaults to write back; they go to the file in one write.
quint32 boundedSetting(const QString &qsKey,
                       const QString &qsStored,
                       quint32 defaultValue,
                       quint32 maxValue,
                       QList<QPair<QString, QString>> *repairs)
{
    bool ok = false;
    const qint64 value = qsStored.toLongLong(&ok, 10);
    if (!ok || value == 0) {
        if (repairs)
            repairs->append({qsKey, QString::number(defaultValue)});
        return defaultValue;
    }
    return bounded(value, defaultValue, maxValue);
}

// Longest single blocking wait: a stop request is seen within this time.
constexpr int WaitSliceMs = 20;

qint64 nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

zt_test_result::Exchange exchangeOf(zt_hci::ReplyKind kind)
{
    return kind == zt_hci::ReplyKind::Edr ? zt_test_result::Exchange::Edr
                                          : zt_test_result::Exchange::Ble;
}

} // namespace

zt_sondry_test::zt_sondry_test(QObject *parent)
    : zt_sondry_test(SettingsUse::Repair, parent)
{}

zt_sondry_test::zt_sondry_test(SettingsUse use, QObject *parent)
    : QSerialPort(parent)
{
    qRegisterMetaType<OpenMode>("OpenMode");
    // A first start repairs both values in one write, made in a thread of its own: its lock
    // file and two syncs to disk would otherwise hold up whoever builds the worker (the window,
    // before it first shows).
    QList<QPair<QString, QString>> repairs;
    QList<QPair<QString, QString>> *const repair = use == SettingsUse::Repair ? &repairs : nullptr;
    const QString countKey = QStringLiteral("repeat_count");
    const QString intervalKey = QStringLiteral("repeat_interval");
    const QStringList stored = readSettings({countKey, intervalKey});
    m_repeatCount
        = boundedSetting(countKey, stored.at(0), DefaultRepeatCount, MaxRepeatCount, repair);
    m_repeatInterval = boundedSetting(intervalKey, stored.at(1), DefaultRepeatInterval,
                                      MaxRepeatInterval, repair);
    if (!repairs.isEmpty()) {
        m_repairWriter.reset(QThread::create([repairs] { writeSettings(repairs); }));
        m_repairWriter->start();
    }

    connect(this, &zt_sondry_test::startBleTest, this, &zt_sondry_test::startBleTestSlot);
    connect(this, &zt_sondry_test::startEdrTest, this, &zt_sondry_test::startEdrTestSlot);
    connect(this, &zt_sondry_test::openDevice, this, &zt_sondry_test::deviceOpen);
    connect(this, &zt_sondry_test::closeDevice, this, &zt_sondry_test::deviceClose);
    qRegisterMetaType<zt_probe::DeviceInfo>("zt_probe::DeviceInfo");
    connect(this, &zt_sondry_test::startProbe, this, &zt_sondry_test::probeSlot);
    qRegisterMetaType<zt_test_result::Severity>("zt_test_result::Severity");
    qRegisterMetaType<zt_test_result::Request>("zt_test_result::Request");
    qRegisterMetaType<zt_test_result::Result>("zt_test_result::Result");
    connect(this, &zt_sondry_test::startRequest, this, &zt_sondry_test::requestSlot);
    setReadBufferSize(ReadBufferSize);
    connect(this, &QIODevice::readyRead, this, &zt_sondry_test::dropIdleBytes);
    connect(this, &QIODevice::aboutToClose, this, &zt_sondry_test::reportIdleBytes);
    // Also while idle: the far end may hang up between two tests.
    connect(this, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        if (error == QSerialPort::ReadError || error == QSerialPort::ResourceError)
            readFailed();
    });
}

zt_sondry_test::~zt_sondry_test()
{
    if (m_repairWriter)
        m_repairWriter->wait();
}

void zt_sondry_test::setRepeat(quint32 count, quint32 intervalMs)
{
    m_repeatCount = bounded(count, DefaultRepeatCount, MaxRepeatCount);
    m_repeatInterval = bounded(intervalMs, DefaultRepeatInterval, MaxRepeatInterval);
}

void zt_sondry_test::prepareCapture()
{
    m_captureActive = false;
    if (m_captureFileName.isEmpty())
        return;
    // The capture format holds HCI packets; 2-wire words in it would read as garbage.
    if (m_interface == zt_serial_line::Interface::TwoWire) {
        if (m_refusedCaptureName != m_captureFileName) {
            m_refusedCaptureName = m_captureFileName;
            say(tr("ERROR: No capture is written on a 2-wire line (the capture format holds "
                   "HCI packets); %1 stays as it is")
                    .arg(m_captureFileName),
                zt_test_result::Severity::Error);
        }
        return;
    }
    m_refusedCaptureName.clear();
    if (m_openCaptureName != m_captureFileName || !m_capture.isOpen()) {
        m_openCaptureName.clear();
        QString error;
        if (!m_capture.open(m_captureFileName, &error)) {
            say(QStringLiteral("ERROR: Cannot write the capture file %1: %2")
                    .arg(m_captureFileName, error),
                zt_test_result::Severity::Error);
            return;
        }
        m_openCaptureName = m_captureFileName;
    }
    m_captureActive = true;
}

QByteArray zt_sondry_test::readAndCapture(qint64 maxBytes)
{
    const QByteArray bytes = read(maxBytes);
    if (m_captureActive)
        m_capture.received(bytes, nowUs());
    return bytes;
}

void zt_sondry_test::say(const QString &qsText, zt_test_result::Severity severity)
{
    emit testMessage(qsText, zt_test_result::colourOf(severity));
    emit testLine(qsText, severity);
    m_result.lines << zt_test_result::Line{qsText, severity};
}

void zt_sondry_test::requestSlot(const zt_test_result::Request &request)
{
    m_requestId = request.id;
    if (request.exchange == zt_test_result::Exchange::Probe) {
        probeSlot();
    } else {
        m_commandBytes = request.command;
        m_expectedHeader = request.expectedHeader;
        m_notBeforeNs = request.notBeforeNs;
        if (request.exchange == zt_test_result::Exchange::Edr)
            startEdrTestSlot();
        else
            startBleTestSlot();
    }
    m_requestId = 0;
    m_notBeforeNs = 0;
}

void zt_sondry_test::startEdrTestSlot()
{
    runTest(zt_hci::ReplyKind::Edr, QStringLiteral("Configuration data sent successfully!"));
}

void zt_sondry_test::startBleTestSlot()
{
    runTest(zt_hci::ReplyKind::Ble, QStringLiteral("Sent successfully!"));
}

void zt_sondry_test::dropIdleBytes()
{
    // During a test the exchange reads what it needs; readyRead also fires inside its waits.
    if (m_testRunning)
        return;
    const qint64 available = bytesAvailable();
    if (available <= 0)
        return;
    if (m_idleBytes == 0)
        ZT_TRACE::instance().traceText(
            QStringLiteral("zt_sondry_test: %1 sends while no test runs").arg(portName()));
    m_idleBytes += skip(available);
}

void zt_sondry_test::reportIdleBytes()
{
    if (m_idleBytes <= 0)
        return;
    ZT_TRACE::instance().traceText(QStringLiteral("zt_sondry_test: dropped %1 bytes from %2 "
                                                  "received while no test ran")
                                       .arg(m_idleBytes.load())
                                       .arg(portName()));
    say(tr("WARNING: The device sent %1 bytes while no test ran; they were dropped")
            .arg(m_idleBytes.load()),
        zt_test_result::Severity::Info);
    m_idleBytes = 0;
}

void zt_sondry_test::deviceOpen(OpenMode mode)
{
    m_idleBytes = 0;
    m_lastFrameAnswered = false;
    if (open(mode))
        emit openResult(0, errorString());
    else
        emit openResult(error(), errorString());
}

void zt_sondry_test::deviceClose()
{
    close();
}

void zt_sondry_test::runTest(zt_hci::ReplyKind kind, const QString &qsSuccess)
{
    m_result = zt_test_result::Result();
    m_result.id = m_requestId;
    m_result.exchange = exchangeOf(kind);
    m_attemptStatus.reset();
    dropIdleBytes();
    reportIdleBytes();
    if (m_commandBytes.isEmpty()) {
        m_abortRequested = false;
        const QString message = QStringLiteral("ERROR: Invalid test command");
        setError(-1, message);
        say(message, zt_test_result::Severity::Info);
        m_result.code = -1;
        emit testResult(m_result);
        emit testFinish(-1);
        return;
    }

    QList<QByteArray> twoWire;
    if (m_interface == zt_serial_line::Interface::TwoWire) {
        // Refused before anything goes out: half a translated test would leave the device set
        // up for something nobody asked for.
        const zt_two_wire::Translation translation = zt_two_wire::translateHci(m_commandBytes);
        if (!translation.ok()) {
            m_abortRequested = false;
            const QString message = translation.refusal;
            setError(-51, message);
            say(message, zt_test_result::Severity::Error);
            m_result.code = -51;
            emit testResult(m_result);
            emit testFinish(-51);
            return;
        }
        twoWire = translation.commands;
    }

    m_testRunning = true;
    m_finalFailure = false;
    prepareCapture();
    // A time-out left by the last test must not read as a vanished device.
    clearError();
    // Awake, as the requester that asked for the wait is; a stop sends at once, as without it.
    while (zt_awake::steadyNs() < m_notBeforeNs && !stopRequested())
        QThread::yieldCurrentThread();
    m_notBeforeNs = 0;
    for (quint32 attempt = 0; attempt < m_repeatCount; ++attempt) {
        const qint32 result = twoWire.isEmpty() ? exchange(kind, attempt + 1)
                                                : twoWireExchange(twoWire, attempt + 1);
        if (result == 0 || deviceGone() || m_finalFailure)
            break;
        if (stopRequested()) {
            setError(StoppedCode, tr("ERROR: The test was stopped"));
            m_failureDetail.clear();
            m_attemptStatus.reset();
            m_result.stopped = true;
            break;
        }
    }
    // What came after the reply belongs to this test, not to the idle line.
    if (bytesAvailable() > 0)
        readAndCapture(bytesAvailable());
    m_testRunning = false;
    m_abortRequested = false;

    quietHungUpLine();
    if (errorCode() != 0) {
        say(errorMessage(), zt_test_result::Severity::Error);
        if (!m_failureDetail.isEmpty())
            say(m_failureDetail, zt_test_result::Severity::Info);
        m_result.packetCount.reset();
    } else {
        say(qsSuccess, zt_test_result::Severity::Success);
    }
    m_result.code = errorCode();
    m_result.status = m_attemptStatus;
    // A 2-wire count that stopped at its top has failed the test already and left no count.
    m_result.saturated
        = m_result.saturated
          || (m_result.packetCount && *m_result.packetCount >= zt_sweep::CounterLimit);
    emit testResult(m_result);
    emit testFinish(errorCode());
}

bool zt_sondry_test::deviceGone() const
{
    // The port's error says little: a wake-up with nothing to read reports one too.
    return !isOpen() || zt_port_node::vanished(portName(), qintptr(handle()));
}

void zt_sondry_test::readFailed()
{
    if (deviceGone()) {
        quietHungUpLine();
        return;
    }
    // Nothing to read, yet the port took it for a lost device and stopped listening: the
    // device is still there, so listen on and forget the error.
    clearError();
    const QList<QSocketNotifier *> notifiers = findChildren<QSocketNotifier *>();
    for (QSocketNotifier *notifier : notifiers) {
        if (notifier->type() == QSocketNotifier::Read)
            notifier->setEnabled(true);
    }
}

bool zt_sondry_test::lineHungUp() const
{
#ifdef Q_OS_UNIX
    if (!isOpen())
        return false;
    pollfd descriptor = {handle(), POLLIN, 0};
    return ::poll(&descriptor, 1, 0) > 0 && (descriptor.revents & (POLLHUP | POLLNVAL));
#else
    return false;
#endif
}

void zt_sondry_test::quietHungUpLine()
{
    // A hung-up line reads as end of file for ever: the port's notifiers would wake this thread
    // without pause until the window closes the port. A hang-up always leaves an error behind.
    if (error() == QSerialPort::NoError || !lineHungUp())
        return;
    const QList<QSocketNotifier *> notifiers = findChildren<QSocketNotifier *>();
    for (QSocketNotifier *notifier : notifiers)
        notifier->setEnabled(false);
}

bool zt_sondry_test::writeFrame(const QByteArray &qbaFrame)
{
    // Before the write: the device can act on the frame as soon as its bytes are handed over.
    const qint64 startNs = zt_awake::steadyNs();
    m_lastFrameAnswered = false;
    QByteArray rest = qbaFrame;
#ifdef Q_OS_UNIX
    // Straight to the line when nothing waits before it: the port's own buffer would arm its
    // write notifier for the frame and wake this thread once more afterwards to disarm it.
    // Whatever the line does not take at once (or an error) goes the port's way, as before.
    if (bytesToWrite() == 0) {
        const ssize_t written = ::write(handle(), rest.constData(), size_t(rest.size()));
        if (written > 0)
            rest.remove(0, int(written));
    }
#endif
    if (!rest.isEmpty() && write(rest) != rest.size())
        return false;
    if (m_captureActive)
        m_capture.sent(qbaFrame, nowUs());
    // The port may hand a short frame to the line at once; then there is nothing to wait for.
    QDeadlineTimer deadline(m_repeatInterval);
    // A stop lets the frame have one slice to reach the line: a test end asked for after a stop
    // still goes out, only its reply is not waited for.
    bool triedOnce = false;
    while (bytesToWrite() > 0) {
        if (deadline.hasExpired() || (stopRequested() && triedOnce))
            return false;
        triedOnce = true;
        const int slice = int(qMin<qint64>(deadline.remainingTime(), WaitSliceMs));
        if (!waitForBytesWritten(slice) && (error() != QSerialPort::TimeoutError || deviceGone()))
            return false;
    }
    m_result.sentNs = startNs;
    return true;
}

void zt_sondry_test::clearBeforeFrame()
{
    // A flush is a system call, and a slow one on a line left idle for a while: only what may
    // be there is flushed. Output may hold the rest of a frame nobody answered.
    if (!m_lastFrameAnswered || bytesToWrite() > 0)
        clear(QSerialPort::AllDirections);
    else if (inputPending())
        clear(QSerialPort::Input);
}

bool zt_sondry_test::waitForData(const QDeadlineTimer &deadline)
{
    // In slices, so a stop request ends the wait at once on every platform.
    while (bytesAvailable() <= 0) {
        if (deadline.hasExpired() || stopRequested())
            return false;
        if (m_awakeUntilNs.load(std::memory_order_relaxed) != 0 && watchLineAwake(deadline)
            && waitForReadyRead(0))
            continue;
        const int slice = int(qMin<qint64>(deadline.remainingTime(), WaitSliceMs));
        if (waitForReadyRead(slice))
            continue;
        // A vanished line fails every wait at once; waiting out the rest would only spin.
        if (deviceGone())
            return false;
    }
    return true;
}

bool zt_sondry_test::watchLineAwake(const QDeadlineTimer &deadline)
{
#ifdef Q_OS_UNIX
    pollfd descriptor = {handle(), POLLIN, 0};
    while (zt_awake::steadyNs() < m_awakeUntilNs.load(std::memory_order_relaxed)
           && !deadline.hasExpired() && !stopRequested()) {
        if (::poll(&descriptor, 1, 0) != 0)
            return true;
        QThread::yieldCurrentThread();
    }
#else
    Q_UNUSED(deadline)
#endif
    return false;
}

bool zt_sondry_test::collectReply(const QDeadlineTimer &deadline,
                                  QByteArray *qbaReply,
                                  bool *bTimedOut)
{
    *bTimedOut = false;
    m_result.replyNs = 0;
    if (!waitForData(deadline))
        return false;
    m_lastFrameAnswered = true;
    // A reply may come in pieces; keep collecting until the event is whole or the time is up,
    // and never take in more than the event can hold.
    for (;;) {
        const int wanted = qbaReply->size() < 3 ? 3 : zt_hci::completeEventLength(*qbaReply);
        *qbaReply += readAndCapture(wanted - qbaReply->size());
        if (zt_hci::isEventComplete(*qbaReply)) {
            m_result.replyNs = zt_awake::steadyNs();
            return true;
        }
        if (!waitForData(deadline)) {
            *bTimedOut = true;
            return true;
        }
    }
}

qint32 zt_sondry_test::exchange(zt_hci::ReplyKind kind, quint32 attempt)
{
    // A late reply to an earlier attempt is dropped here, but it was on the line.
    if (m_captureActive && bytesAvailable() > 0)
        readAndCapture(bytesAvailable());
    clearBeforeFrame();
    m_failureDetail.clear();
    m_attemptStatus.reset();
    if (!writeFrame(m_commandBytes))
        return setError(-51, zt_hci::sendFailedMessage());

    // One deadline for the whole reply: bytes that trickle in do not extend it.
    const QDeadlineTimer deadline(qint64(m_repeatCount) * m_repeatInterval);
    emit replyAttempt(int(attempt), int(m_repeatCount));
    QByteArray reply;
    bool timedOut = false;
    if (!collectReply(deadline, &reply, &timedOut))
        return setError(-51, zt_hci::responseTimeoutMessage());

    m_result.reply = reply;
    say(QStringLiteral("reply data: ") + zt_hci::hexText(reply), zt_test_result::Severity::Info);
    const zt_hci::ReplyCheck check = zt_hci::checkReply(kind, reply, m_expectedHeader, timedOut);
    m_failureDetail = check.detail;
    if (check.outcome == zt_hci::ReplyOutcome::Success
        || check.outcome == zt_hci::ReplyOutcome::TestFailed || check.commandStatus)
        m_attemptStatus = check.status;
    if (check.outcome != zt_hci::ReplyOutcome::Success)
        return setError(-51, check.message);

    say(QStringLiteral("return code: 0x%1").arg(uint(check.status), 0, 16),
        zt_test_result::Severity::Info);
    if (check.hasPacketCount) {
        say(QStringLiteral("Number_Of_Packets: %1").arg(check.packetCount),
            zt_test_result::Severity::Info);
        m_result.packetCount = check.packetCount;
    }
    return setError(0, QString());
}

bool zt_sondry_test::inputPending()
{
    if (bytesAvailable() > 0)
        return true;
#ifdef Q_OS_UNIX
    if (!isOpen())
        return false;
    pollfd descriptor = {handle(), POLLIN, 0};
    return ::poll(&descriptor, 1, 0) > 0 && (descriptor.revents & POLLIN)
           && !(descriptor.revents & (POLLHUP | POLLNVAL));
#else
    return false;
#endif
}

QByteArray zt_sondry_test::takePendingInput()
{
    QByteArray taken;
    // Bounded: a device that talks on cannot keep the test here.
    while (taken.size() < ReadBufferSize && inputPending()) {
        if (bytesAvailable() <= 0 && !waitForReadyRead(WaitSliceMs))
            break;
        taken += readAndCapture(qMin<qint64>(bytesAvailable(), ReadBufferSize - taken.size()));
    }
    return taken;
}

void zt_sondry_test::dropPendingInput(bool bTell)
{
    const QByteArray dropped = takePendingInput();
    clear(QSerialPort::AllDirections);
    if (bTell && !dropped.isEmpty())
        say(tr("The device sent %1 bytes that answer no command (%2); they were "
               "dropped")
                .arg(dropped.size())
                .arg(zt_hci::hexText(dropped.left(16))),
            zt_test_result::Severity::Info);
}

bool zt_sondry_test::twoWireReply(const QByteArray &qbaCommand,
                                  const QString &qsWords,
                                  int waitMs,
                                  bool bTest,
                                  QByteArray *qbaReply)
{
    // What came since the last event answers no command sent since.
    dropPendingInput(bTest);
    if (bTest)
        say(tr("2-wire command: %1 (%2)").arg(qsWords, zt_hci::hexText(qbaCommand)),
            zt_test_result::Severity::Info);
    qbaReply->clear();
    if (!writeFrame(qbaCommand)) {
        setError(-51, zt_hci::sendFailedMessage());
        return false;
    }
    // One deadline for the event, however its bytes trickle in.
    const QDeadlineTimer deadline(waitMs);
    m_result.replyNs = 0;
    while (qbaReply->size() < zt_two_wire::FrameLength && waitForData(deadline))
        *qbaReply += readAndCapture(zt_two_wire::FrameLength - qbaReply->size());
    if (qbaReply->size() == zt_two_wire::FrameLength)
        m_result.replyNs = zt_awake::steadyNs();
    // Bytes beyond the event came with it: an event has no length of its own, so which two
    // are the event cannot be told.
    if (qbaReply->size() == zt_two_wire::FrameLength && inputPending())
        *qbaReply += takePendingInput();
    if (bTest && !qbaReply->isEmpty()) {
        m_result.reply = *qbaReply;
        say(QStringLiteral("reply data: ") + zt_hci::hexText(*qbaReply),
            zt_test_result::Severity::Info);
    }
    return true;
}

qint32 zt_sondry_test::twoWireExchange(const QList<QByteArray> &qbaCommands, quint32 attempt)
{
    m_failureDetail.clear();
    m_attemptStatus.reset();
    emit replyAttempt(int(attempt), int(m_repeatCount));
    // The device starts each test from a setup reset, so the state is known from here on.
    zt_two_wire::SetupState state;
    const int waitMs = int(qint64(m_repeatCount) * m_repeatInterval);
    for (const QByteArray &command : qbaCommands) {
        // A stop lets the first command go out, as for HCI; the rest of the test does not.
        if (stopRequested() && &command != &qbaCommands.first())
            return setError(-51, zt_hci::responseTimeoutMessage());
        const quint16 commandWord = zt_two_wire::word(command).value_or(0);
        const QString words = zt_two_wire::describeCommand(commandWord, state);
        state = zt_two_wire::applySetup(state, commandWord).value_or(state);
        QByteArray reply;
        if (!twoWireReply(command, words, waitMs, true, &reply))
            return -51;
        const zt_two_wire::EventCheck check = zt_two_wire::checkEvent(command, reply);
        if (check.outcome == zt_two_wire::EventOutcome::Missing)
            return setError(-51, check.message);
        if (check.outcome == zt_two_wire::EventOutcome::Truncated) {
            m_failureDetail = tr("Only %1 byte of the 2-byte event came (%2)")
                                  .arg(reply.size())
                                  .arg(zt_hci::hexText(reply));
            return setError(-51, check.message);
        }
        if (check.extraBytes > 0) {
            m_failureDetail = tr("The device sent %1 bytes where one 2-byte event was due; which "
                                 "two are the event cannot be told")
                                  .arg(reply.size());
            return setError(-51, zt_hci::headerErrorMessage());
        }
        const quint16 eventWord = zt_two_wire::word(reply).value_or(0);
        say(tr("2-wire event: %1").arg(zt_two_wire::describeEvent(eventWord, commandWord)),
            zt_test_result::Severity::Info);
        if (check.outcome == zt_two_wire::EventOutcome::WrongKind) {
            m_failureDetail = tr("The device answered %1 with %2")
                                  .arg(words, zt_two_wire::describeEvent(eventWord, commandWord));
            return setError(-51, check.message);
        }
        // The status bit as the controller status (1 an error); a packet report is the device's
        // success too.
        m_attemptStatus = quint8(check.outcome == zt_two_wire::EventOutcome::Failed ? 1 : 0);
        if (check.outcome == zt_two_wire::EventOutcome::Failed) {
            m_failureDetail = tr("The device reported an error for %1").arg(words);
            return setError(-51, check.message);
        }
        if (check.event.kind == zt_two_wire::EventKind::PacketReport) {
            // The counter stops at its top: what it shows then is no count. The test has
            // ended, so a further attempt could only count nothing.
            if (check.event.packetCount >= zt_two_wire::MaxPacketCount) {
                m_finalFailure = true;
                m_result.saturated = true;
                return setError(-51, tr("ERROR: The packet counter reached %1; the count is not "
                                        "usable")
                                         .arg(zt_two_wire::MaxPacketCount));
            }
            say(QStringLiteral("Number_Of_Packets: %1").arg(check.event.packetCount),
                zt_test_result::Severity::Info);
            m_result.packetCount = check.event.packetCount;
        }
    }
    return setError(0, QString());
}

QByteArray zt_sondry_test::probeReply(const QByteArray &qbaFrame, int attempts, int waitMs)
{
    QByteArray reply;
    for (int attempt = 0; attempt < attempts && reply.isEmpty(); ++attempt) {
        if (m_captureActive && bytesAvailable() > 0)
            readAndCapture(bytesAvailable());
        clear(QSerialPort::AllDirections);
        if (!writeFrame(qbaFrame) || deviceGone() || stopRequested())
            break;
        bool timedOut = false;
        collectReply(QDeadlineTimer(waitMs), &reply, &timedOut);
        if (deviceGone() || stopRequested())
            break;
    }
    return reply;
}

void zt_sondry_test::twoWireProbe(int attempts,
                                  int waitMs,
                                  zt_probe::DeviceInfo *info,
                                  QStringList *problems)
{
    bool anyBytes = false;
    for (const QByteArray &query : zt_probe::twoWireQueries()) {
        QByteArray reply;
        for (int attempt = 0; attempt < attempts && reply.isEmpty(); ++attempt) {
            if (!twoWireReply(query, QString(), waitMs, false, &reply) || deviceGone()
                || stopRequested())
                break;
        }
        anyBytes = anyBytes || !reply.isEmpty();
        // Silent to the first question: it will be silent to the others too.
        if (!anyBytes || deviceGone() || stopRequested())
            break;
        const zt_probe::Decoded decoded = zt_probe::decodeTwoWire(query, reply, info);
        if (!decoded.ok)
            *problems << QStringLiteral("%1: %2").arg(zt_probe::twoWireQueryName(query),
                                                      decoded.error);
    }
    // The line ends quiet: a late answer is not the next test's event.
    dropPendingInput(false);
}

void zt_sondry_test::probeSlot()
{
    m_result = zt_test_result::Result();
    m_result.id = m_requestId;
    m_result.exchange = zt_test_result::Exchange::Probe;
    dropIdleBytes();
    reportIdleBytes();
    m_testRunning = true;
    prepareCapture();
    // Short and few: a device that only speaks the test commands must not hold up a test.
    const int attempts = int(qMin<quint32>(m_repeatCount, ProbeAttempts));
    const int waitMs = int(qMin<quint32>(m_repeatInterval, ProbeWaitMs));
    zt_probe::DeviceInfo info;
    QStringList problems;
    bool anyBytes = false;
    if (m_interface == zt_serial_line::Interface::TwoWire)
        twoWireProbe(attempts, waitMs, &info, &problems);
    for (const zt_probe::Query query : zt_probe::queries()) {
        if (m_interface == zt_serial_line::Interface::TwoWire)
            break;
        const QByteArray reply = probeReply(zt_probe::frame(query), attempts, waitMs);
        anyBytes = anyBytes || !reply.isEmpty();
        // Silent to the first question: it will be silent to the others too.
        if (!anyBytes || deviceGone() || stopRequested())
            break;
        const zt_probe::Decoded decoded = zt_probe::decode(query, reply, &info);
        if (!decoded.ok)
            problems << QStringLiteral("%1: %2").arg(zt_probe::queryName(query), decoded.error);
    }
    if (bytesAvailable() > 0)
        readAndCapture(bytesAvailable());
    m_testRunning = false;
    m_abortRequested = false;
    quietHungUpLine();

    // What was learned, what went wrong, and the plain word when nothing was learned.
    QStringList lines = zt_probe::describe(info) + problems;
    if (!info.answered())
        lines << zt_probe::noAnswerLine();
    for (const QString &line : qAsConst(lines))
        say(line, zt_test_result::Severity::Info);
    m_result.device = info;
    emit testResult(m_result);
    emit probeFinished(info);
}
