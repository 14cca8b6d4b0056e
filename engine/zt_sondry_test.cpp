#include "zt_sondry_test.h"

#include "zt_settings.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>

#include <chrono>

#ifdef Q_OS_UNIX
#include <poll.h>
#endif

namespace {

const QColor &black()
{
    static const QColor colour(QStringLiteral("black"));
    return colour;
}

// Base 10; nothing usable (missing, text, 0) gives the default and writes it back. Anything
// else is clamped to 1..max, leaving the operator's entry in the file as it is.
quint32 bounded(qint64 value, quint32 defaultValue, quint32 maxValue)
{
    return value == 0 ? defaultValue : quint32(qBound<qint64>(1, value, maxValue));
}

quint32 boundedSetting(const QString &qsKey, quint32 defaultValue, quint32 maxValue, bool bRepair)
{
    bool ok = false;
    const qint64 value = readSetting(qsKey).toLongLong(&ok, 10);
    if (!ok || value == 0) {
        if (bRepair)
            writeSetting(qsKey, QString::number(defaultValue));
        return defaultValue;
    }
    return bounded(value, defaultValue, maxValue);
}

qint64 nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

zt_sondry_test::zt_sondry_test(QObject *parent)
    : zt_sondry_test(SettingsUse::Repair, parent)
{}

zt_sondry_test::zt_sondry_test(SettingsUse use, QObject *parent)
    : QSerialPort(parent)
{
    qRegisterMetaType<OpenMode>("OpenMode");
    const bool repair = use == SettingsUse::Repair;
    m_repeatCount = boundedSetting(QStringLiteral("repeat_count"), DefaultRepeatCount,
                                   MaxRepeatCount, repair);
    m_repeatInterval = boundedSetting(QStringLiteral("repeat_interval"), DefaultRepeatInterval,
                                      MaxRepeatInterval, repair);

    connect(this, &zt_sondry_test::startBleTest, this, &zt_sondry_test::startBleTestSlot);
    connect(this, &zt_sondry_test::startEdrTest, this, &zt_sondry_test::startEdrTestSlot);
    connect(this, &zt_sondry_test::openDevice, this, &zt_sondry_test::deviceOpen);
    connect(this, &zt_sondry_test::closeDevice, this, &zt_sondry_test::deviceClose);
    // Also while idle: the far end may hang up between two tests.
    connect(this, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        if (error == QSerialPort::ReadError || error == QSerialPort::ResourceError)
            quietHungUpLine();
    });
}

zt_sondry_test::~zt_sondry_test() = default;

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
    if (m_openCaptureName != m_captureFileName || !m_capture.isOpen()) {
        m_openCaptureName.clear();
        QString error;
        if (!m_capture.open(m_captureFileName, &error)) {
            emit testMessage(QStringLiteral("ERROR: Cannot write the capture file %1: %2")
                                 .arg(m_captureFileName, error),
                             QColor(Qt::red));
            return;
        }
        m_openCaptureName = m_captureFileName;
    }
    m_captureActive = true;
}

QByteArray zt_sondry_test::readAndCapture()
{
    const QByteArray bytes = readAll();
    if (m_captureActive)
        m_capture.received(bytes, nowUs());
    return bytes;
}

void zt_sondry_test::startEdrTestSlot()
{
    runTest(zt_hci::ReplyKind::Edr, QStringLiteral("Configuration data sent successfully!"));
}

void zt_sondry_test::startBleTestSlot()
{
    runTest(zt_hci::ReplyKind::Ble, QStringLiteral("Sent successfully!"));
}

void zt_sondry_test::deviceOpen(OpenMode mode)
{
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
    if (m_commandBytes.isEmpty()) {
        const QString message = QStringLiteral("ERROR: Invalid test command");
        setError(-1, message);
        emit testMessage(message, black());
        emit testFinish(-1);
        return;
    }

    prepareCapture();
    // A time-out left by the last test must not read as a vanished device.
    clearError();
    for (quint32 attempt = 0; attempt < m_repeatCount; ++attempt) {
        if (exchange(kind) == 0 || deviceGone())
            break;
    }

    quietHungUpLine();
    if (errorCode() != 0) {
        emit testMessage(errorMessage(), QColor(Qt::red));
        if (!m_failureDetail.isEmpty())
            emit testMessage(m_failureDetail, black());
    } else
        emit testMessage(qsSuccess, QColor(Qt::darkGreen));
    emit testFinish(errorCode());
}

bool zt_sondry_test::deviceGone() const
{
    return !isOpen() || error() == QSerialPort::ResourceError || lineHungUp();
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

bool zt_sondry_test::writeFrame()
{
    if (write(m_commandBytes) != m_commandBytes.size())
        return false;
    if (m_captureActive)
        m_capture.sent(m_commandBytes, nowUs());
    // The port may hand a short frame to the line at once; then there is nothing to wait for.
    QDeadlineTimer deadline(m_repeatInterval);
    while (bytesToWrite() > 0) {
        if (deadline.hasExpired() || !waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    return true;
}

bool zt_sondry_test::waitForData()
{
    if (bytesAvailable() > 0)
        return true;
    for (quint32 round = 0; round < m_repeatCount; ++round) {
        if (waitForReadyRead(int(m_repeatInterval)))
            return true;
        // A vanished line fails every round at once; waiting out the rest would only spin.
        if (deviceGone())
            return false;
    }
    return false;
}

qint32 zt_sondry_test::exchange(zt_hci::ReplyKind kind)
{
    // A late reply to an earlier attempt is dropped here, but it was on the line.
    if (m_captureActive && bytesAvailable() > 0)
        readAndCapture();
    clear(QSerialPort::AllDirections);
    m_failureDetail.clear();
    if (!writeFrame())
        return setError(-51, zt_hci::sendFailedMessage());
    if (!waitForData())
        return setError(-51, zt_hci::responseTimeoutMessage());

    // A reply may come in pieces; keep collecting until the event is whole or the device stops.
    QByteArray reply = readAndCapture();
    bool timedOut = false;
    while (!zt_hci::isEventComplete(reply)) {
        if (!waitForData()) {
            timedOut = true;
            break;
        }
        reply += readAndCapture();
    }

    emit testMessage(QStringLiteral("reply data: ") + zt_hci::hexText(reply), black());
    const zt_hci::ReplyCheck check = zt_hci::checkReply(kind, reply, m_expectedHeader, timedOut);
    m_failureDetail = check.detail;
    if (check.outcome != zt_hci::ReplyOutcome::Success)
        return setError(-51, check.message);

    emit testMessage(QStringLiteral("return code: 0x%1").arg(uint(check.status), 0, 16), black());
    if (check.hasPacketCount)
        emit testMessage(QStringLiteral("Number_Of_Packets: %1").arg(check.packetCount), black());
    return setError(0, QString());
}
