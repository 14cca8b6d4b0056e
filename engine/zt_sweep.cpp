/*
 * Plans a channel sweep and handles its text: a dwell is cut into segments the receiver's packet
 * counter can take, channel lists and packet counts are read from strings, and results become a
 * table or CSV. The interface gives the counter's top and the PHY the packet rate; segments()
 * passes both to segmentLimitMs(), which gets its packet budget from safePackets(). No state is
 * kept between calls apart from constant patterns.
 */
#include "zt_sweep.h"

#include "zt_two_wire.h"

#include <QRegularExpression>
#include <QStringList>

namespace zt_sweep {

int bleChannelMhz(int channel)
{
    return 2402 + 2 * channel;
}

int edrChannelMhz(int channel)
{
    return 2402 + channel;
}

int maxPacketRate(quint8 phy)
{
    return phy >= 3 ? 800 : 1600;
}

int counterLimit(zt_serial_line::Interface lineInterface)
{
    return lineInterface == zt_serial_line::Interface::TwoWire ? int(zt_two_wire::MaxPacketCount)
                                                               : CounterLimit;
}

int safePackets(int counterLimit)
{
    // Keeps the 60000 of 65535 proportion for another top: 32767 gives 29999. The product is taken
    // in 64 bits because 65535 * 60000 does not fit an int.
    return int(qint64(counterLimit) * SafePackets / CounterLimit);
}

int segmentLimitMs(int packetsPerSecond, int counterLimit)
{
    // With no rate to plan for, 0 means no limit, and segments() then leaves the dwell in one
    // piece.
    if (packetsPerSecond <= 0)
        return 0;
    // 60000 packets at 1600 per second give 37500 ms. The floor of 1 ms keeps a very high rate
    // from yielding 0, which would read as no limit.
    return int(qMax<qint64>(1, qint64(safePackets(counterLimit)) * 1000 / packetsPerSecond));
}

QList<int> segments(int dwellMs, int packetsPerSecond, int counterLimit)
{
    QList<int> out;
    if (dwellMs <= 0)
        return out;
    const int limit = segmentLimitMs(packetsPerSecond, counterLimit);
    // Rounds up, so 80000 ms at a limit of 37500 takes 3 segments.
    const int count = limit <= 0 ? 1 : int((qint64(dwellMs) + limit - 1) / limit);
    // The first segments take the remainder, 1 ms each: 80000 ms in 3 gives 26667, 26667 and
    // 26666, which add up to the dwell exactly.
    for (int i = 0; i < count; ++i)
        out << dwellMs / count + (i < dwellMs % count ? 1 : 0);
    return out;
}

bool parseChannels(const QString &qsText, int maxChannel, QList<int> *channels, QString *qsError)
{
    // A step is only accepted after a range, so "5:2" does not match, nor does an empty item.
    static const QRegularExpression item(QStringLiteral("^(\\d+)(?:-(\\d+)(?::(\\d+))?)?$"));
    channels->clear();
    const QStringList parts = qsText.split(QLatin1Char(','));
    for (const QString &rawPart : parts) {
        const QString part = rawPart.trimmed();
        const QRegularExpressionMatch m = item.match(part);
        if (!m.hasMatch()) {
            *qsError = QStringLiteral("ERROR: Invalid channel list \"%1\", expected for example "
                                      "\"0-39\", \"0,19,39\" or \"0-38:2\"")
                           .arg(qsText);
            return false;
        }
        const int first = m.captured(1).toInt();
        const int last = m.captured(2).isEmpty() ? first : m.captured(2).toInt();
        const int step = m.captured(3).isEmpty() ? 1 : m.captured(3).toInt();
        // toInt gives 0 for a number too big for an int, which would pass as channel 0; the limit
        // of three digits refuses it. An oversized step becomes 0 as well and fails step < 1.
        if (first > maxChannel || last > maxChannel || last < first || step < 1
            || m.captured(1).size() > 3 || m.captured(2).size() > 3) {
            *qsError = QStringLiteral("ERROR: Invalid channel range \"%1\", channels are 0..%2")
                           .arg(part)
                           .arg(maxChannel);
            return false;
        }
        // 64-bit, so a step near the int limit cannot overflow past the last channel.
        for (qint64 channel = first; channel <= last; channel += step)
            channels->append(int(channel));
    }
    return !channels->isEmpty();
}

int packetCountFromLine(const QString &qsLine)
{
    static const QString prefix = QStringLiteral("Number_Of_Packets: ");
    if (!qsLine.startsWith(prefix))
        return -1;
    bool ok = false;
    const uint count = qsLine.mid(prefix.size()).trimmed().toUInt(&ok);
    return ok && count <= CounterLimit ? int(count) : -1;
}

QString saturatedError(int channel, int counterLimit)
{
    // No comma, so the text is one CSV field as it stands.
    return QStringLiteral("ERROR: Channel %1: the packet counter reached %2; the count is not "
                          "usable")
        .arg(channel)
        .arg(counterLimit);
}

QString table(const QList<ChannelResult> &results)
{
    QString out = QStringLiteral("channel  MHz   packets  segments\n");
    for (const ChannelResult &r : results) {
        out += QStringLiteral("%1  %2  %3  %4%5\n")
                   .arg(r.channel, 7)
                   .arg(r.mhz, 4)
                   .arg(r.packets, 8)
                   .arg(r.segments, 8)
                   .arg(r.saturated ? QStringLiteral("  saturated")
                        : r.ok      ? QString()
                                    : QStringLiteral("  failed"));
    }
    return out;
}

QString csv(const QList<ChannelResult> &results)
{
    QString out = QStringLiteral("channel,frequency_mhz,packets,error\n");
    for (const ChannelResult &r : results)
        out += QStringLiteral("%1,%2,%3,%4\n")
                   .arg(r.channel)
                   .arg(r.mhz)
                   .arg(r.packets)
                   .arg(r.saturated ? saturatedError(r.channel) : QString());
    return out;
}

} // namespace zt_sweep
