#pragma once

#include "zt_btsnoop.h"
#include "zt_error.h"
#include "zt_hci.h"
#include "zt_probe.h"
#include "zt_serial_line.h"
#include "zt_test_result.h"
#include "zt_two_wire.h"

#include <QByteArray>
#include <QColor>
#include <QDeadlineTimer>
#include <QSerialPort>
#include <QThread>

#include <atomic>
#include <memory>

typedef QIODevice::OpenMode OpenMode;

// The serial-port worker: lives in its own thread, runs one exchange at a time with blocking
// waits, and reports log lines and a result code through queued signals.
class zt_sondry_test : public QSerialPort, public zt_common
{
    Q_OBJECT
public:
    // Bounds of the two settings; values outside are clamped (the file keeps what it holds).
    static constexpr quint32 DefaultRepeatCount = 3;
    static constexpr quint32 MaxRepeatCount = 100;
    static constexpr quint32 DefaultRepeatInterval = 500;
    static constexpr quint32 MaxRepeatInterval = 60000;

    // How the constructor treats the two settings: a missing or unusable value is written back
    // as the default, or (for tools that must leave the file alone) only taken as the default.
    enum class SettingsUse { Repair, ReadOnly };

    explicit zt_sondry_test(QObject *parent = nullptr);
    explicit zt_sondry_test(SettingsUse use, QObject *parent = nullptr);
    ~zt_sondry_test() override;

    // Set by the window from its thread while no test runs.
    void setCommandBytes(const QByteArray &qbaCommand) { m_commandBytes = qbaCommand; }
    void setExpectedHeader(const QByteArray &qbaHeader) { m_expectedHeader = qbaHeader; }
    QByteArray commandBytes() const { return m_commandBytes; }
    QByteArray expectedHeader() const { return m_expectedHeader; }
    quint32 repeatCount() const { return m_repeatCount; }
    quint32 repeatInterval() const { return m_repeatInterval; }
    // Attempts per test and the time-out of each wait, bounded like the settings (0 gives the
    // default). Set while no test runs; the settings file is left alone.
    void setRepeat(quint32 count, quint32 intervalMs);
    // The capture file the next tests record into, empty for none. Set while no test runs;
    // the file is opened in the worker's thread at the start of a test, and kept open (and
    // appended to) while the name stays the same.
    void setCaptureFile(const QString &qsFileName) { m_captureFileName = qsFileName; }
    QString captureFile() const { return m_captureFileName; }
    // What the device speaks on the line. Set while no test runs; HCI unless set. Callers keep
    // giving the HCI frame and header: on 2-wire the worker translates the frame itself.
    void setInterface(zt_serial_line::Interface lineInterface) { m_interface = lineInterface; }
    zt_serial_line::Interface testInterface() const { return m_interface; }
    // Ends the running (or the queued) test at once, from any thread: its wait returns, it
    // reports "ERROR: The test was stopped" and finishes with -51. Call only while a test
    // runs or is queued; the request is spent when that test ends.
    void abortTest() { m_abortRequested = true; }
    // Takes back an abortTest() that came after its test had ended (its testFinish was still
    // on the way), so the next test is not stopped by it. Call from the test's requester on
    // that testFinish, before the next request; spent requests make it a no-op.
    void withdrawAbort() { m_abortRequested = false; }
    // Until the steady clock (zt_awake::steadyNs) reaches i64UntilNs, waits for a reply watch
    // the line without sleeping, so a device that answers at once is heard at once; later
    // waits sleep as before. From any thread; 0 ends it.
    void setAwakeUntil(qint64 i64UntilNs) { m_awakeUntilNs = i64UntilNs; }
    // The device has left (port closed, line hung up, its node gone or taken by another
    // device); a read error alone is no sign. Worker thread only.
    bool deviceGone() const;
    // Bytes dropped since the last test, from any thread.
    qint64 idleBytes() const { return m_idleBytes; }

    // What the port holds unread at most; a device that talks on cannot grow it further.
    static constexpr qint64 ReadBufferSize = 16384;
    static constexpr qint32 StoppedCode = -51;
    // The probe's attempts per question and wait per attempt, at most (the settings may ask
    // for less).
    static constexpr quint32 ProbeAttempts = 2;
    static constexpr quint32 ProbeWaitMs = 300;

signals:
    void testMessage(QString qsText, QColor qColor);
    void testMessage(QString qsText);
    void testFinish(qint32 i32ErrorCode);
    void openResult(qint32 i32ErrorCode, QString qsErrorMessage);
    void openDevice(OpenMode mode);
    void closeDevice();
    void startEdrTest();
    void startBleTest();
    // A wait for the reply to attempt i32Attempt (from 1) of i32Attempts starts.
    void replyAttempt(int i32Attempt, int i32Attempts);
    // Asks the device what it is and can do; the answer comes as probeFinished, after the
    // decoded lines (or the one line saying nobody answered).
    void startProbe();
    void probeFinished(zt_probe::DeviceInfo info);
    // The typed path beside the start signals: the request's frame and header are taken in
    // the worker's thread, so nothing is set across threads. Each line comes as testLine too
    // (after its testMessage), and the whole test as testResult just before testFinish (or
    // probeFinished).
    void startRequest(zt_test_result::Request request);
    void testLine(QString qsText, zt_test_result::Severity severity);
    void testResult(zt_test_result::Result result);

private slots:
    void startEdrTestSlot();
    void startBleTestSlot();
    void deviceOpen(OpenMode mode);
    void deviceClose();
    void probeSlot();
    void requestSlot(const zt_test_result::Request &request);

private:
    // Every line of a test: testMessage in the severity's colour, testLine, and the result.
    void say(const QString &qsText, zt_test_result::Severity severity);
    void runTest(zt_hci::ReplyKind kind, const QString &qsSuccess);
    qint32 exchange(zt_hci::ReplyKind kind, quint32 attempt);
    // True as soon as bytes are ready; false at the deadline, on a stop or a vanished line.
    bool waitForData(const QDeadlineTimer &deadline);
    bool writeFrame(const QByteArray &qbaFrame);
    // Drops what waits on the line before a frame goes out.
    void clearBeforeFrame();
    // Waits for a reply's first bytes, then collects up to one whole event or the deadline
    // (bTimedOut). False when nothing came at all.
    bool collectReply(const QDeadlineTimer &deadline, QByteArray *qbaReply, bool *bTimedOut);
    // One probe question: a few short attempts, the reply (empty when none came).
    QByteArray probeReply(const QByteArray &qbaFrame, int attempts, int waitMs);
    bool stopRequested() const { return m_abortRequested; }
    // While awake: true once bytes wait on the line (or it is no longer well), false when the
    // awake time or the deadline ran out first. Always false off Unix.
    bool watchLineAwake(const QDeadlineTimer &deadline);
    // Bytes that came while no test ran: dropped, counted, and told once.
    void dropIdleBytes();
    void reportIdleBytes();
    void readFailed();
    // The far end closed (a pseudo-terminal's master, a hang-up): reads give end of file.
    bool lineHungUp() const;
    void quietHungUpLine();
    void prepareCapture();
    // The 2-wire path: one attempt runs the commands in order, each only after the event for
    // the one before it.
    qint32 twoWireExchange(const QList<QByteArray> &qbaCommands, quint32 attempt);
    // One command out and its event back: the event's two bytes, or what came instead (none,
    // one byte, more than one event's worth). bTest: a test's command, logged in words.
    // False when the command could not be written (the failure is stored).
    bool twoWireReply(const QByteArray &qbaCommand,
                      const QString &qsWords,
                      int waitMs,
                      bool bTest,
                      QByteArray *qbaReply);
    // Unread bytes, in the port or still on the line.
    bool inputPending();
    QByteArray takePendingInput();
    void dropPendingInput(bool bTell);
    void twoWireProbe(int attempts, int waitMs, zt_probe::DeviceInfo *info, QStringList *problems);
    QByteArray readAndCapture(qint64 maxBytes);

    QByteArray m_commandBytes;
    QByteArray m_expectedHeader;
    quint32 m_repeatCount = DefaultRepeatCount;
    quint32 m_repeatInterval = DefaultRepeatInterval;
    // Writes the construction's repairs beside whoever made the worker; joined on destruction.
    std::unique_ptr<QThread> m_repairWriter;
    QString m_captureFileName;
    // Worker thread only.
    zt_btsnoop_writer m_capture;
    QString m_openCaptureName;
    QString m_refusedCaptureName;
    bool m_captureActive = false;
    // The status in words after the last attempt's failure, when its reply carried one.
    QString m_failureDetail;
    bool m_testRunning = false;
    zt_serial_line::Interface m_interface = zt_serial_line::Interface::Hci;
    // Set by a failure no further attempt can mend (a saturated count: the test has ended).
    bool m_finalFailure = false;
    // The test being run, as testResult will carry it.
    zt_test_result::Result m_result;
    quint64 m_requestId = 0;
    std::optional<quint8> m_attemptStatus;
    std::atomic<qint64> m_idleBytes{0};
    // Set from any thread.
    std::atomic<bool> m_abortRequested{false};
    std::atomic<qint64> m_awakeUntilNs{0};
    // Bytes came back after the last frame written: it left whole.
    bool m_lastFrameAnswered = false;
    // The running request's; spent by its first attempt.
    qint64 m_notBeforeNs = 0;
};

Q_DECLARE_METATYPE(OpenMode)
