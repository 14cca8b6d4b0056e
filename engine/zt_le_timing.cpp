#include "zt_le_timing.h"

namespace zt_le_timing {

namespace {

// Uncoded PHYs: preamble octets; access address 4, PDU header 2 and CRC 3 octets follow.
constexpr int HeaderOctets = 2;
constexpr int AccessAddressOctets = 4;
constexpr int CrcOctets = 3;

// Coded PHY: the first FEC block (access address, CI, TERM1) is always sent at S=8.
constexpr qint64 CodedPreambleUs = 80;
constexpr qint64 CodedAccessAddressUs = 256;
constexpr qint64 CodedCiUs = 16;
constexpr qint64 CodedTerm1Us = 24;
constexpr int Term2Bits = 3;

} // namespace

bool phyFromHciCode(quint8 code, Phy *phy)
{
    switch (code) {
    case 1:
        *phy = Phy::Le1M;
        return true;
    case 2:
        *phy = Phy::Le2M;
        return true;
    case 3:
        *phy = Phy::CodedS8;
        return true;
    case 4:
        *phy = Phy::CodedS2;
        return true;
    default:
        return false;
    }
}

quint8 hciCode(Phy phy)
{
    switch (phy) {
    case Phy::Le1M:
        return 1;
    case Phy::Le2M:
        return 2;
    case Phy::CodedS8:
        return 3;
    case Phy::CodedS2:
        return 4;
    }
    return 1;
}

QString phyName(Phy phy)
{
    switch (phy) {
    case Phy::Le1M:
        return QStringLiteral("1M");
    case Phy::Le2M:
        return QStringLiteral("2M");
    case Phy::CodedS8:
        return QStringLiteral("Coded S=8");
    case Phy::CodedS2:
        return QStringLiteral("Coded S=2");
    }
    return QString();
}

qint64 packetLengthUs(Phy phy, int dataLength)
{
    if (dataLength < 0 || dataLength > MaxDataLength)
        return -1;
    const qint64 pduCrcOctets = HeaderOctets + dataLength + CrcOctets;
    switch (phy) {
    case Phy::Le1M:
        return 8 * (1 + AccessAddressOctets + pduCrcOctets);
    case Phy::Le2M:
        return 4 * (2 + AccessAddressOctets + pduCrcOctets);
    case Phy::CodedS8:
    case Phy::CodedS2: {
        const qint64 usPerBit = phy == Phy::CodedS8 ? 8 : 2;
        return CodedPreambleUs + CodedAccessAddressUs + CodedCiUs + CodedTerm1Us
               + (8 * pduCrcOctets + Term2Bits) * usPerBit;
    }
    }
    return -1;
}

qint64 intervalForLengthUs(qint64 lengthUs)
{
    if (lengthUs < 0)
        return -1;
    return (lengthUs + 249 + 624) / 625 * 625;
}

qint64 packetIntervalUs(Phy phy, int dataLength)
{
    return intervalForLengthUs(packetLengthUs(phy, dataLength));
}

qint64 packetsInDuration(qint64 durationUs, qint64 intervalUs)
{
    if (durationUs <= 0 || intervalUs <= 0)
        return 0;
    return (durationUs + intervalUs - 1) / intervalUs;
}

qint64 durationForPackets(qint64 packets, qint64 intervalUs)
{
    if (packets <= 0 || intervalUs <= 0)
        return 0;
    return (packets - 1) * intervalUs + 1;
}

} // namespace zt_le_timing
