#pragma once

#include "zt_awake.h"
#include "zt_hci.h"
#include "zt_per.h"
#include "zt_precise_timer.h"
#include "zt_probe.h"
#include "zt_screening.h"
#include "zt_test_result.h"

#include <QColor>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTimer>

class zt_sondry_test;
class zt_worker_client;
Q_DECLARE_METATYPE(zt_per::ChannelRow)

// What a PER sweep measures and how.
struct zt_per_setup
{
    enum class Mode {
        ExternalTester, // a tester sends expectedPerChannel packets on each channel
        GoldenUnit,     // a reference device transmits; its transmit time gives the count
    };
    Mode mode = Mode::GoldenUnit;
    QList<int> channels;
    int dwellMs = 1000;
    quint8 phy = 1; // HCI transmitter PHY code 1..4; the receiver takes 3 for either coding
    quint8 dataLength = 37;
    quint8 payload = 0;
    quint8 modulationIndex = 0;
    double limitPercent = zt_per::DefaultLimitPercent;
    qint64 expectedPerChannel = 0; // external tester mode
    bool stopOnError = false;      // a failed channel ends the sweep instead of moving on
    // Golden unit only: each channel ends once its verdict is certain (docs/screening.md).
    zt_screening::Settings screening;
};

// Runs a PER sweep on workers that live in threads of their own, from the caller's thread:
// each step is one queued test on one worker, the next begins when its result arrives.
// Per channel: receiver start, reference transmitter start, dwell, reference end, receiver
// end; long dwells are split so the DUT's counter (16 bits on HCI, 15 on 2-wire) cannot
// wrap.
class zt_per_runner : public QObject
{
    Q_OBJECT
public:
    explicit zt_per_runner(QObject *parent = nullptr);
    ~zt_per_runner() override;

    // Open workers, idle while the sweep runs; the reference only for the golden unit.
    void setWorkers(zt_sondry_test *dut, zt_sondry_test *reference = nullptr);
    // What each device's probe found; start() refuses a sweep a device cannot run. Left unset
    // (or unanswered) everything is offered, as for a firmware that only speaks the tests.
    void setDeviceInfo(const zt_probe::DeviceInfo &dut,
                       const zt_probe::DeviceInfo &reference = zt_probe::DeviceInfo());
    // False with an "ERROR: ..." text when the setup or the workers cannot run.
    bool start(const zt_per_setup &setup, QString *qsError);
    // Cuts the exchange on the line short, ends both devices' tests, then finished(true).
    void stop();
    bool isRunning() const { return m_running; }
    // The workers whose device may still be in a test: not yet ended, or its end unanswered;
    // or only the one whose answer is awaited now.
    QList<zt_sondry_test *> devicesInTest(bool bAwaitedOnly = false) const;
    QList<zt_per::ChannelRow> rows() const { return m_rows; }
    zt_per_setup setup() const { return m_setup; }

    // Receiver code for a transmitter PHY code (both codings are received as 3).
    static quint8 receiverPhy(quint8 transmitterPhy);

signals:
    void channelStarted(int channel);
    void rowReady(zt_per::ChannelRow row);
    // The runner's own log lines (frames it sends, each channel's result), in the log view's
    // colours and as what they are.
    void message(QString qsText, QColor qColor);
    void line(QString qsText, zt_test_result::Severity severity);
    void finished(bool bStopped);

private:
    enum class Target { Dut, Reference };
    enum class Role { Prepare, RxStart, TxStart, Dwell, TxEnd, RxEnd, Cleanup };
    struct Action
    {
        Role role = Role::Prepare;
        Target target = Target::Dut;
        int dwellMs = 0;
    };

    void connectWorker(Target target);
    zt_worker_client *client(Target target) const;
    void say(const QString &qsText, zt_test_result::Severity severity);
    void planChannel();
    // i64NotBeforeNs holds the next frame in its worker until then (on the steady clock).
    void next(qint64 i64NotBeforeNs = 0);
    void dwellLeadIn();
    // The runner's and both workers' threads; 0 lets them sleep again.
    void keepAwakeUntil(qint64 i64UntilNs);
    void send(const Action &action, qint64 i64NotBeforeNs);
    void onResult(Target target, const zt_test_result::Result &result);
    void failChannel(const QString &qsError);
    void channelDone();
    void finish();
    QList<Action> cleanupActions() const;
    static zt_hci::BleCommand commandFor(const zt_per_setup &setup, Role role);
    QString capabilityRefusal(const zt_per_setup &setup) const;
    QString targetName(Target target) const;
    static qint64 nowUs() { return zt_awake::steadyNs() / 1000; }
    // Screening (zt_per_runner_screening.cpp).
    bool screening() const;
    // Empty, or "ERROR: ..." for a setup that cannot screen; sets the slice lengths.
    QString prepareScreening(const zt_per_setup &setup);
    void planScreenedChannel();
    void screenSlice(qint64 doneUs);
    void applyScreening(zt_per::ChannelRow *row) const;

    zt_sondry_test *m_dut = nullptr;
    zt_sondry_test *m_reference = nullptr;
    zt_worker_client *m_dutClient = nullptr;
    zt_worker_client *m_referenceClient = nullptr;
    zt_probe::DeviceInfo m_dutInfo;
    zt_probe::DeviceInfo m_referenceInfo;
    QList<QMetaObject::Connection> m_connections;
    zt_per_setup m_setup;
    QList<int> m_segments;
    int m_counterLimit = 65535; // the DUT's packet counter's top
    QList<Action> m_actions;
    Action m_current;
    bool m_waiting = false; // an exchange is on its way
    bool m_running = false;
    bool m_stopping = false;
    bool m_stoppedByOperator = false;
    bool m_halt = false; // a failure ends the sweep after its channel
    bool m_inChannel = false;
    bool m_channelFailed = false;
    bool m_channelComplete = false;
    bool m_cleanupPlanned = false;
    int m_segmentsDone = 0;
    int m_channelIndex = -1;
    ZT_PreciseTimer m_dwell;
    qint64 m_dwellEndNs = 0;   // on the steady clock; 0 while the timer runs to the end itself
    qint64 m_awakeUntilNs = 0; // on the steady clock; 0 while the threads may sleep
    qint64 m_lastReplyNs = 0;  // when the last exchange's reply was complete; 0 unknown

    // The channel being measured.
    QString m_error;
    int m_lastCount = -1; // the receiver's count from the last Test End
    qint64 m_received = 0;
    qint64 m_expected = 0;
    qint64 m_expectedMin = 0;
    qint64 m_expectedMax = 0;
    qint64 m_transmitUs = 0;
    qint64 m_sentUs = 0;
    qint64 m_txStartSentUs = 0;
    qint64 m_txStartDoneUs = 0;
    bool m_saturated = false;
    QList<zt_per::ChannelRow> m_rows;

    // Screening: the receiver's current slice and the channel's decision so far.
    int m_firstSliceMs = 0;
    int m_sliceLimitMs = 0;
    int m_maxDwellMs = 0;
    int m_sliceMs = 0;
    int m_listenedMs = 0;
    int m_slicesDone = 0;
    qint64 m_sliceStartSentUs = 0;
    qint64 m_sliceStartDoneUs = 0;
    bool m_sliceAfterTxStart = false;
    qint64 m_sliceExcessCount = -1; // a slice counted more than it could have heard
    qint64 m_sliceExcessMost = 0;
    zt_per::Decision m_decision = zt_per::Decision::None;
};
