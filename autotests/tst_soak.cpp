// Thousands of exchanges between the worker in its thread and the virtual controller, with a
// seeded mix of device faults: every test must end once, with the outcome its fault calls for,
// and the process must not grow while it runs.
#include "worker_rig.h"
#include "zt_hci.h"
#include "zt_hci_status.h"
#include "zt_settings.h"
#include "zt_virtual_controller.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define SONDRY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SONDRY_ASAN 1
#endif
#endif
#ifdef SONDRY_ASAN
// From the sanitizer runtime; not every compiler ships the header that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using Fault = zt_virtual_controller::Fault;

constexpr quint32 Seed = 20261231;
constexpr int Exchanges = 3000;
constexpr int Checkpoint = 1000;
// One round of waiting per exchange. Late and split replies come well inside it, so they must
// succeed; a silent device costs one whole round.
constexpr int RepeatIntervalMs = 150;
constexpr int LateMs = 3;
constexpr int SplitGapMs = 1;
constexpr qint64 GrowthBound = 8 * 1024 * 1024;

// AddressSanitizer holds freed blocks back for a while, so resident memory climbs under it
// whatever the program does; there the allocator's count of live bytes is the measure.
#ifdef SONDRY_ASAN
const char *const MemoryMeasure = "live heap";
qint64 residentBytes()
{
    return qint64(__sanitizer_get_current_allocated_bytes());
}
#else
const char *const MemoryMeasure = "resident memory";
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}
#endif

struct Plan
{
    Fault fault = Fault::None;
    int value = 0;
    bool edr = false;
    zt_hci::BleCommand command = zt_hci::BleCommand::TxTest;
};

Plan drawPlan(QRandomGenerator *random)
{
    // Weighted so that the costly silent case stays rare.
    static const Fault mix[]
        = {Fault::None,        Fault::None,        Fault::None,        Fault::Late,
           Fault::Late,        Fault::Split,       Fault::Split,       Fault::WrongHeader,
           Fault::WrongHeader, Fault::ErrorStatus, Fault::ErrorStatus, Fault::Silent};
    static const zt_hci::BleCommand commands[]
        = {zt_hci::BleCommand::RxTest,   zt_hci::BleCommand::EnRxTest, zt_hci::BleCommand::TxTest,
           zt_hci::BleCommand::EnTxTest, zt_hci::BleCommand::TestEnd,  zt_hci::BleCommand::LeReset,
           zt_hci::BleCommand::PowerTest};
    Plan plan;
    plan.fault = mix[random->bounded(int(sizeof mix / sizeof mix[0]))];
    if (plan.fault == Fault::Late)
        plan.value = LateMs;
    else if (plan.fault == Fault::Split)
        plan.value = SplitGapMs;
    else if (plan.fault == Fault::ErrorStatus)
        plan.value = 1 + random->bounded(255);
    const int pick = random->bounded(8);
    plan.edr = pick == 7;
    if (!plan.edr)
        plan.command = commands[pick];
    return plan;
}

QString expectedLastLine(const Plan &plan)
{
    switch (plan.fault) {
    case Fault::Silent:
        return zt_hci::responseTimeoutMessage();
    case Fault::WrongHeader:
        return zt_hci::headerErrorMessage();
    case Fault::ErrorStatus:
        // The failure, then the status in words.
        return zt_hci::statusLine(quint8(plan.value));
    default:
        return plan.edr ? QStringLiteral("Configuration data sent successfully!")
                        : QStringLiteral("Sent successfully!");
    }
}

} // namespace

class tst_soak : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void faultMix();
};

void tst_soak::initTestCase()
{
    // The worker reads both when it is made.
    writeSetting(QStringLiteral("repeat_count"), QStringLiteral("1"));
    writeSetting(QStringLiteral("repeat_interval"), QString::number(RepeatIntervalMs));
}

void tst_soak::faultMix()
{
    zt_virtual_controller controller;
    QVERIFY(controller.start());
    WorkerRig rig;
    QCOMPARE(rig.worker()->repeatCount(), 1u);
    QCOMPARE(rig.worker()->repeatInterval(), quint32(RepeatIntervalMs));
    QCOMPARE(rig.open(controller.portPath()), 0);

    int finishes = 0;
    connect(&rig, &WorkerRig::finished, this, [&finishes] { ++finishes; });

    QRandomGenerator random(Seed);
    QMap<Fault, int> faultCounts;
    qint64 rssAtCheckpoint = 0;
    const qint64 rssAtStart = residentBytes();
    zt_hci::BleParameters parameters;
    zt_hci::EdrParameters edrParameters;

    for (int exchange = 1; exchange <= Exchanges; ++exchange) {
        const Plan plan = drawPlan(&random);
        ++faultCounts[plan.fault];
        controller.queueFault(plan.fault, plan.value);
        rig.clearLines();

        parameters.channel = quint8(random.bounded(40));
        edrParameters.channel = quint8(random.bounded(79));
        const qint32 code
            = plan.edr ? rig.runEdr(zt_hci::edrFrame(edrParameters), zt_hci::edrExpectedHeader())
                       : rig.runBle(zt_hci::bleFrame(plan.command, parameters),
                                    zt_hci::bleExpectedHeader(plan.command));

        const bool succeeds
            = plan.fault == Fault::None || plan.fault == Fault::Late || plan.fault == Fault::Split;
        const QString where = QStringLiteral("exchange %1, fault %2")
                                  .arg(exchange)
                                  .arg(QMetaEnum::fromType<Fault>().valueToKey(int(plan.fault)));
        if (code != (succeeds ? 0 : -51) || rig.lines().isEmpty()
            || rig.lines().constLast().text != expectedLastLine(plan) || finishes != exchange) {
            qWarning() << where << "code" << code << "finishes" << finishes << rig.texts();
            QFAIL(qPrintable(where));
        }
        if (exchange == Checkpoint)
            rssAtCheckpoint = residentBytes();
    }

    // A second result of any test would have arrived by the time the next one ended; check the
    // last one too with one more plain exchange.
    controller.queueFault(Fault::None);
    QCOMPARE(rig.runBle(zt_hci::bleFrame(zt_hci::BleCommand::LeReset, parameters),
                        zt_hci::bleExpectedHeader(zt_hci::BleCommand::LeReset)),
             0);
    QCOMPARE(finishes, Exchanges + 1);
    QCOMPARE(controller.commandCount(), Exchanges + 1);

    const qint64 rssAtEnd = residentBytes();
    qInfo("soak: seed %u, %d exchanges (+1 check), faults: none %d, late %d, split %d, wrong "
          "header %d, error status %d, silent %d",
          Seed, Exchanges, faultCounts.value(Fault::None), faultCounts.value(Fault::Late),
          faultCounts.value(Fault::Split), faultCounts.value(Fault::WrongHeader),
          faultCounts.value(Fault::ErrorStatus), faultCounts.value(Fault::Silent));
    qInfo("soak: %s at start %lld KiB, after %d exchanges %lld KiB, at the end %lld "
          "KiB (growth %lld KiB)",
          MemoryMeasure, rssAtStart / 1024, Checkpoint, rssAtCheckpoint / 1024, rssAtEnd / 1024,
          (rssAtEnd - rssAtCheckpoint) / 1024);
    QVERIFY(rssAtCheckpoint > 0 && rssAtEnd > 0);
    QVERIFY2(rssAtEnd - rssAtCheckpoint < GrowthBound,
             qPrintable(QStringLiteral("grew by %1 KiB").arg((rssAtEnd - rssAtCheckpoint) / 1024)));
}

QTEST_GUILESS_MAIN(tst_soak)
#include "tst_soak.moc"
