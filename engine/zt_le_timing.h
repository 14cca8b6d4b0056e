#pragma once

#include <QString>
#include <QtGlobal>

// On-air length and spacing of LE direct test packets, and the packet counts they give.
// Times are in microseconds.
namespace zt_le_timing {

enum class Phy { Le1M, Le2M, CodedS8, CodedS2 };

constexpr int MaxDataLength = 255;

// The transmitter test's HCI PHY code (1 1M, 2 2M, 3 coded S=8, 4 coded S=2); false for others.
bool phyFromHciCode(quint8 code, Phy *phy);
quint8 hciCode(Phy phy);
QString phyName(Phy phy); // "1M", "2M", "Coded S=8", "Coded S=2"

// Whole packet on air: preamble, access address, (coded: CI and TERM1), PDU header and
// payload, CRC, (coded: TERM2). -1 for a data length outside 0..255.
qint64 packetLengthUs(Phy phy, int dataLength);
// I(L) = ceil((L + 249) / 625) * 625, L the packet length; -1 for a negative length.
qint64 intervalForLengthUs(qint64 lengthUs);
qint64 packetIntervalUs(Phy phy, int dataLength);

// Packets a transmitter sends in a test lasting durationUs: the first at the start, then one
// every interval, so ceil(duration / interval); 0 for a duration or interval not above 0.
qint64 packetsInDuration(qint64 durationUs, qint64 intervalUs);
// The shortest time in which a transmitter sends that many packets.
qint64 durationForPackets(qint64 packets, qint64 intervalUs);

} // namespace zt_le_timing
