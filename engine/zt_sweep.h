#pragma once

#include "zt_serial_line.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// Planning and summing of channel sweeps. The receiver's packet counter is 16 bits wide, so a
// long dwell is cut into segments that cannot wrap it at the PHY's packet rate.
namespace zt_sweep {

constexpr int CounterLimit = 65535;
// Packets a segment may be planned for: below the counter's limit with room for a tester that
// sends a little faster than the nominal rate.
constexpr int SafePackets = 60000;
// The top of the receiver's counter on the interface the device speaks: the 2-wire packet
// report's is 15 bits wide.
int counterLimit(zt_serial_line::Interface lineInterface);
// Packets a segment may be planned for below a counter's top, with SafePackets' margin.
int safePackets(int counterLimit);

int bleChannelMhz(int channel); // 2402 + 2n
int edrChannelMhz(int channel); // 2402 + n

// Highest test packet rate per second on the PHY (HCI PHY code; 0 for the version-1 commands,
// which use the 1M PHY): the shortest test packet interval, 625 µs, on 1M and 2M; 1250 µs on
// the coded PHY.
int maxPacketRate(quint8 phy);

// Dwell per segment, in ms, so that a segment at the given rate stays within
// safePackets(counterLimit).
int segmentLimitMs(int packetsPerSecond, int counterLimit = CounterLimit);
// The dwell split into equal-as-possible segments of at most segmentLimitMs.
QList<int> segments(int dwellMs, int packetsPerSecond, int counterLimit = CounterLimit);

// "0-39", "0,12,39", "10-20:2" (step) or mixtures of them; false on a malformed list or a
// channel outside 0..maxChannel.
bool parseChannels(const QString &qsText, int maxChannel, QList<int> *channels, QString *qsError);

// The count of a "Number_Of_Packets: N" log line, -1 for other lines.
int packetCountFromLine(const QString &qsLine);

struct ChannelResult
{
    int channel = 0;
    int mhz = 0;
    quint64 packets = 0;
    int segments = 0;
    bool ok = true; // every segment's exchanges succeeded
    // A segment's count stopped at CounterLimit: packets holds no real count.
    bool saturated = false;
};

// "ERROR: ..." for a channel whose counter stopped at its top.
QString saturatedError(int channel, int counterLimit = CounterLimit);

QString table(const QList<ChannelResult> &results);
// Header "channel,frequency_mhz,packets,error", then one line per channel; error holds
// saturatedError() for a channel whose counter stopped at its top.
QString csv(const QList<ChannelResult> &results);

} // namespace zt_sweep
