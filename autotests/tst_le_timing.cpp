/*
 * Checks the timing of LE test packets: how long a packet lasts, the interval at which packets
 * follow each other, and how many start within a given duration. An interval is the packet length
 * plus 249 us, rounded up to whole slots of 625 us. Tables hold values worked out by hand, while
 * loops and round trips test rules that must hold between neighbouring values. Input outside the
 * range gives -1 for lengths and intervals and 0 for packet counts.
 */
#include "zt_le_timing.h"

#include <QtTest>

using zt_le_timing::Phy;
// Needed to use the enum as a test data column.
Q_DECLARE_METATYPE(zt_le_timing::Phy)

class tst_le_timing : public QObject
{
    Q_OBJECT
private slots:
    void packetLengthAndInterval_data();
    void packetLengthAndInterval();
    void intervalFormula_data();
    void intervalFormula();
    void lengthsOutsideTheRange();
    void packetsInDuration_data();
    void packetsInDuration();
    void hciCodes();
};

void tst_le_timing::packetLengthAndInterval_data()
{
    QTest::addColumn<Phy>("phy");
    QTest::addColumn<int>("length");
    QTest::addColumn<qint64>("packetUs");
    QTest::addColumn<qint64>("intervalUs");

    // 1M: (1 + 4 + 2 + n + 3) octets at 8 us.
    QTest::newRow("1M, 0 bytes") << Phy::Le1M << 0 << qint64(80) << qint64(625);
    // 47 octets at 8 us make 376 us; with 249 us added that is 625, exactly one slot.
    QTest::newRow("1M, 37 bytes") << Phy::Le1M << 37 << qint64(376) << qint64(625);
    // 265 octets make 2120 us, and 2369 us with the gap, which rounds up to four slots, 2500 us.
    QTest::newRow("1M, 255 bytes") << Phy::Le1M << 255 << qint64(2120) << qint64(2500);
    // 2M: two preamble octets, 4 us each.
    QTest::newRow("2M, 0 bytes") << Phy::Le2M << 0 << qint64(44) << qint64(625);
    QTest::newRow("2M, 37 bytes") << Phy::Le2M << 37 << qint64(192) << qint64(625);
    // 266 octets at 4 us make 1064 us, and 1313 us with the gap: just over two slots, so three are
    // taken, 1875 us.
    QTest::newRow("2M, 255 bytes") << Phy::Le2M << 255 << qint64(1064) << qint64(1875);
    // Coded: 376 us for preamble, access address, CI and TERM1, then (43 + 8n) bits at S.
    QTest::newRow("S=8, 0 bytes") << Phy::CodedS8 << 0 << qint64(720) << qint64(1250);
    // 43 + 296 = 339 bits at 8 us are 2712 us, and 3088 us with the fixed part. The gap makes it
    // 3337 us, so six slots, 3750 us.
    QTest::newRow("S=8, 37 bytes") << Phy::CodedS8 << 37 << qint64(3088) << qint64(3750);
    QTest::newRow("S=8, 255 bytes") << Phy::CodedS8 << 255 << qint64(17040) << qint64(17500);
    QTest::newRow("S=2, 0 bytes") << Phy::CodedS2 << 0 << qint64(462) << qint64(1250);
    // The same 339 bits at 2 us are 678 us, 1054 us in all; the fixed 376 us do not shrink with S.
    QTest::newRow("S=2, 37 bytes") << Phy::CodedS2 << 37 << qint64(1054) << qint64(1875);
    QTest::newRow("S=2, 255 bytes") << Phy::CodedS2 << 255 << qint64(4542) << qint64(5000);
}

void tst_le_timing::packetLengthAndInterval()
{
    QFETCH(Phy, phy);
    QFETCH(int, length);
    QFETCH(qint64, packetUs);
    QFETCH(qint64, intervalUs);
    QCOMPARE(zt_le_timing::packetLengthUs(phy, length), packetUs);
    QCOMPARE(zt_le_timing::packetIntervalUs(phy, length), intervalUs);
    // At least 249 us of silence between two packets.
    QVERIFY(intervalUs - packetUs >= 249);
}

void tst_le_timing::intervalFormula_data()
{
    QTest::addColumn<qint64>("lengthUs");
    QTest::addColumn<qint64>("intervalUs");

    // Even a length of zero takes a slot, because the gap of 249 us alone has to be rounded up.
    QTest::newRow("no packet") << qint64(0) << qint64(625);
    QTest::newRow("fills one slot exactly") << qint64(376) << qint64(625);
    // 377 + 249 = 626, one over the slot, so a second slot is taken whole. With the row above,
    // this pins down the edge of the rounding.
    QTest::newRow("one microsecond over a slot") << qint64(377) << qint64(1250);
    QTest::newRow("fills two slots exactly") << qint64(1001) << qint64(1250);
    // The -1 that packetLengthUs() gives for a bad length is passed on and not rounded to an
    // interval.
    QTest::newRow("negative") << qint64(-1) << qint64(-1);
}

void tst_le_timing::intervalFormula()
{
    QFETCH(qint64, lengthUs);
    QFETCH(qint64, intervalUs);
    QCOMPARE(zt_le_timing::intervalForLengthUs(lengthUs), intervalUs);
}

void tst_le_timing::lengthsOutsideTheRange()
{
    for (const Phy phy : {Phy::Le1M, Phy::Le2M, Phy::CodedS8, Phy::CodedS2}) {
        QCOMPARE(zt_le_timing::packetLengthUs(phy, -1), qint64(-1));
        QCOMPARE(zt_le_timing::packetLengthUs(phy, 256), qint64(-1));
        QCOMPARE(zt_le_timing::packetIntervalUs(phy, 256), qint64(-1));
        // Every added byte lengthens the packet; the interval never shrinks.
        for (int length = 1; length <= zt_le_timing::MaxDataLength; ++length) {
            QVERIFY(zt_le_timing::packetLengthUs(phy, length)
                    > zt_le_timing::packetLengthUs(phy, length - 1));
            QVERIFY(zt_le_timing::packetIntervalUs(phy, length)
                    >= zt_le_timing::packetIntervalUs(phy, length - 1));
        }
    }
}

void tst_le_timing::packetsInDuration_data()
{
    QTest::addColumn<qint64>("durationUs");
    QTest::addColumn<qint64>("intervalUs");
    QTest::addColumn<qint64>("packets");

    QTest::newRow("one second at 625 us") << qint64(1000000) << qint64(625) << qint64(1600);
    // Packets are counted by their start, the first one at time zero, so the division rounds up: 1
    // us already holds one packet and 626 us hold two.
    QTest::newRow("a packet starts the test") << qint64(1) << qint64(625) << qint64(1);
    QTest::newRow("just past a slot") << qint64(626) << qint64(625) << qint64(2);
    // 1000000 / 3750 is 266.67, so the 267th packet still starts within the second.
    QTest::newRow("one second coded 37 bytes") << qint64(1000000) << qint64(3750) << qint64(267);
    QTest::newRow("no time") << qint64(0) << qint64(625) << qint64(0);
    QTest::newRow("negative time") << qint64(-5) << qint64(625) << qint64(0);
    // An interval of zero must give zero packets and not a division by zero.
    QTest::newRow("no interval") << qint64(1000) << qint64(0) << qint64(0);
}

void tst_le_timing::packetsInDuration()
{
    QFETCH(qint64, durationUs);
    QFETCH(qint64, intervalUs);
    QFETCH(qint64, packets);
    QCOMPARE(zt_le_timing::packetsInDuration(durationUs, intervalUs), packets);
    if (packets > 0) {
        // The shortest duration that holds this many packets is one microsecond past the start of
        // the last one: for 1600 packets at 625 us, 1599 * 625 + 1 = 999376 us. One microsecond
        // less must lose exactly one packet, which leaves no other value that passes.
        const qint64 shortest = zt_le_timing::durationForPackets(packets, intervalUs);
        QCOMPARE(zt_le_timing::packetsInDuration(shortest, intervalUs), packets);
        QCOMPARE(zt_le_timing::packetsInDuration(shortest - 1, intervalUs), packets - 1);
    }
}

void tst_le_timing::hciCodes()
{
    // Runs from 0 to 5 to take in the first code on either side of the valid range, 1 to 4. For a
    // valid code the way back must give the same code; for the others the phy is not looked at.
    for (quint8 code = 0; code < 6; ++code) {
        Phy phy = Phy::Le1M;
        const bool known = zt_le_timing::phyFromHciCode(code, &phy);
        QCOMPARE(known, code >= 1 && code <= 4);
        if (known)
            QCOMPARE(zt_le_timing::hciCode(phy), code);
    }
    QCOMPARE(zt_le_timing::phyName(Phy::CodedS2), QStringLiteral("Coded S=2"));
}

// Pure arithmetic, so the test runs without a GUI application or a display.
QTEST_GUILESS_MAIN(tst_le_timing)
#include "tst_le_timing.moc"
