#include "zt_precise_timer.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QtTest>

// What the timer promises besides its precision (which the benchmarks measure): one timeout
// per start, none after a stop, a new start in place of the old one. A second timer started
// later is the point to look at the first, so nothing sleeps.
class tst_precise_timer : public QObject
{
    Q_OBJECT
private slots:
    void firesOnce_data();
    void firesOnce();
    void stopped();
    void startedAgain();
};

void tst_precise_timer::firesOnce_data()
{
    QTest::addColumn<int>("ms");
    QTest::newRow("zero") << 0;
    QTest::newRow("a few milliseconds") << 5;
    QTest::newRow("longer than a second") << 1100;
}

void tst_precise_timer::firesOnce()
{
    QFETCH(int, ms);
    ZT_PreciseTimer timer;
    QSignalSpy fired(&timer, &ZT_PreciseTimer::timeout);
    QVERIFY(!timer.isActive());
    timer.start(ms);
    QVERIFY(timer.isActive());
    QVERIFY(fired.wait(5000));
    QVERIFY(!timer.isActive());
    ZT_PreciseTimer later;
    QSignalSpy laterFired(&later, &ZT_PreciseTimer::timeout);
    later.start(ms + 30);
    QVERIFY(laterFired.wait(5000));
    QCOMPARE(fired.count(), 1);
}

void tst_precise_timer::stopped()
{
    ZT_PreciseTimer timer;
    QSignalSpy fired(&timer, &ZT_PreciseTimer::timeout);
    timer.start(10);
    timer.stop();
    QVERIFY(!timer.isActive());
    ZT_PreciseTimer later;
    QSignalSpy laterFired(&later, &ZT_PreciseTimer::timeout);
    later.start(60);
    QVERIFY(laterFired.wait(5000));
    QCOMPARE(fired.count(), 0);

    // Stopped after its time had come but before the event loop saw it: still nothing.
    timer.start(1);
    const QDeadlineTimer passed(5);
    while (!passed.hasExpired()) {
    }
    timer.stop();
    later.start(30);
    QVERIFY(laterFired.wait(5000));
    QCOMPARE(fired.count(), 0);
}

void tst_precise_timer::startedAgain()
{
    ZT_PreciseTimer timer;
    QSignalSpy fired(&timer, &ZT_PreciseTimer::timeout);
    timer.start(20);
    timer.start(40);
    QVERIFY(fired.wait(5000));
    ZT_PreciseTimer later;
    QSignalSpy laterFired(&later, &ZT_PreciseTimer::timeout);
    later.start(80);
    QVERIFY(laterFired.wait(5000));
    QCOMPARE(fired.count(), 1);
}

QTEST_GUILESS_MAIN(tst_precise_timer)
#include "tst_precise_timer.moc"
