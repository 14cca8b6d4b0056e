/*
 * Simulates a shared radio by recording when stations transmit and receive, then working out
 * packet counts from the overlap in time. No packets are produced while a test runs:
 * startTransmitter and startReceiver only note a start time, and endTest does the arithmetic and
 * applies the channel's loss. One mutex guards the loss table, the random generator and both
 * lists. Methods with Locked in their name expect the caller to hold it already, since it is not
 * recursive.
 */
#include "zt_sim_air.h"

#include "zt_le_timing.h"
#include "zt_sweep.h"

#include <QMutexLocker>
#include <QStringList>

namespace {

// Enough history for a receiver that outlives many short transmissions.
constexpr int KeptTransmissions = 256;

bool phyMatches(int rxPhy, int txPhy)
{
    // A coded receiver decodes both codings.
    return rxPhy == txPhy || (rxPhy == 3 && txPhy == 4);
}

} // namespace

// The seed fixes the sequence of loss draws, so the same counts requested in the same order lose
// the same packets.
zt_sim_air::zt_sim_air(quint32 seed)
    : m_random(seed)
    , m_loss(ChannelCount, 0.0)
{
    m_clock.start();
}

void zt_sim_air::setLoss(const QVector<double> &loss)
{
    QMutexLocker locker(&m_mutex);
    m_loss = loss;
    // Forces the table to one entry per channel: missing entries become 0.0 and surplus ones are
    // cut off.
    m_loss.resize(ChannelCount);
}

QVector<double> zt_sim_air::loss() const
{
    QMutexLocker locker(&m_mutex);
    return m_loss;
}

bool zt_sim_air::parseLoss(const QString &qsText, QVector<double> *loss, QString *qsError)
{
    // Work goes into a local table so that *loss stays untouched when an item is bad. Empty text
    // succeeds and gives a table without loss.
    QVector<double> table(ChannelCount, 0.0);
    const QStringList items = qsText.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &rawItem : items) {
        const QString item = rawItem.trimmed();
        // The colon must have something before it, hence the test for > 0. In "0-39:0.01,17:0.6"
        // the first item fills all 40 entries and the second then overwrites entry 17 with 0.6.
        const int colon = item.lastIndexOf(QLatin1Char(':'));
        bool ok = colon > 0;
        const double probability = ok ? item.mid(colon + 1).toDouble(&ok) : 0.0;
        QList<int> channels;
        QString channelError;
        if (!ok || probability < 0.0 || probability > 1.0
            || !zt_sweep::parseChannels(item.left(colon), ChannelCount - 1, &channels,
                                        &channelError)) {
            *qsError = QStringLiteral("ERROR: Invalid loss \"%1\", expected channels and a "
                                      "probability 0..1, for example \"0-39:0.01,17:0.6\"")
                           .arg(item);
            return false;
        }
        for (const int channel : qAsConst(channels))
            table[channel] = probability;
    }
    *loss = table;
    return true;
}

qint64 zt_sim_air::nowUs() const
{
    return m_clock.nsecsElapsed() / 1000;
}

void zt_sim_air::startTransmitter(int station, int channel, int phy, int dataLength)
{
    zt_le_timing::Phy timingPhy = zt_le_timing::Phy::Le1M;
    zt_le_timing::phyFromHciCode(quint8(phy), &timingPhy);
    QMutexLocker locker(&m_mutex);
    const qint64 now = nowUs();
    // Must come before the append: endLocked closes every open transmission of the station and
    // would close the new one at once.
    endLocked(station, now);
    Transmission tx;
    tx.station = station;
    tx.channel = channel;
    tx.phy = phy;
    tx.intervalUs = zt_le_timing::packetIntervalUs(timingPhy, dataLength);
    tx.startUs = now;
    m_transmissions.append(tx);
    // Drops the oldest entries first. Finished transmissions have to stay for a while because a
    // receiver still running may yet count them.
    while (m_transmissions.size() > KeptTransmissions)
        m_transmissions.removeFirst();
}

void zt_sim_air::startReceiver(int station, int channel, int phy)
{
    QMutexLocker locker(&m_mutex);
    const qint64 now = nowUs();
    endLocked(station, now);
    m_receptions.append({station, channel, phy, now});
}

quint16 zt_sim_air::endTest(int station)
{
    QMutexLocker locker(&m_mutex);
    const qint64 now = nowUs();
    quint16 count = 0;
    // Counting comes before endLocked, which removes the reception it reads. A station that was
    // transmitting has no reception, so its count stays 0.
    for (const Reception &rx : qAsConst(m_receptions)) {
        if (rx.station == station)
            count = countLocked(rx, now);
    }
    endLocked(station, now);
    return count;
}

void zt_sim_air::endLocked(int station, qint64 nowUs)
{
    // Transmissions are kept with an end time for later counts, whereas receptions are deleted, so
    // presence in m_receptions means running.
    for (Transmission &tx : m_transmissions) {
        if (tx.station == station && tx.endUs < 0)
            tx.endUs = nowUs;
    }
    for (int i = m_receptions.size() - 1; i >= 0; --i) {
        if (m_receptions.at(i).station == station)
            m_receptions.removeAt(i);
    }
}

// Adds up the packets of every matching transmitter; transmissions that overlap in time do not
// disturb one another. The caller holds the mutex, which also protects the generator used for the
// losses.
quint16 zt_sim_air::countLocked(const Reception &rx, qint64 endUs)
{
    qint64 heard = 0;
    for (const Transmission &tx : qAsConst(m_transmissions)) {
        if (tx.station == rx.station || tx.channel != rx.channel || !phyMatches(rx.phy, tx.phy)
            || tx.intervalUs <= 0)
            continue;
        const qint64 from = qMax(rx.startUs, tx.startUs);
        const qint64 to = qMin(endUs, tx.endUs < 0 ? endUs : tx.endUs);
        if (to <= from)
            continue;
        // Packets leave at tx.startUs + k * interval.
        const qint64 first = (from - tx.startUs + tx.intervalUs - 1) / tx.intervalUs;
        // Both divisions round up, which counts packet starts in the window from <= t < to. With a
        // transmitter started at 1000, interval 625, and a receiver from 1500 to 4000, first is 1
        // and last is 5: the four packets at 1625, 2250, 2875 and 3500.
        const qint64 last = (to - tx.startUs + tx.intervalUs - 1) / tx.intervalUs;
        heard += qMax<qint64>(0, last - first);
    }
    const double loss = rx.channel >= 0 && rx.channel < m_loss.size() ? m_loss.at(rx.channel) : 0.0;
    qint64 received = heard;
    if (loss >= 1.0) {
        received = 0;
    } else if (loss > 0.0) {
        // Draws once per packet, so the result varies as real losses would, and the time under the
        // lock grows with the count. Losses of 0 and 1 skip the draws and leave the generator
        // where it was.
        std::bernoulli_distribution lost(loss);
        for (qint64 i = 0; i < heard; ++i) {
            if (lost(m_random))
                --received;
        }
    }
    return quint16(qMin<qint64>(received, 0xFFFF));
}

bool zt_sim_air::isTesting(int station) const
{
    QMutexLocker locker(&m_mutex);
    for (const Transmission &tx : m_transmissions) {
        if (tx.station == station && tx.endUs < 0)
            return true;
    }
    for (const Reception &rx : m_receptions) {
        if (rx.station == station)
            return true;
    }
    return false;
}

qint64 zt_sim_air::packetsSent(int station) const
{
    QMutexLocker locker(&m_mutex);
    const qint64 now = nowUs();
    // Searches from the newest entry back, so a running or latest test wins over earlier ones. The
    // result is what was sent, regardless of receivers or loss.
    for (int i = m_transmissions.size() - 1; i >= 0; --i) {
        const Transmission &tx = m_transmissions.at(i);
        if (tx.station == station)
            return zt_le_timing::packetsInDuration((tx.endUs < 0 ? now : tx.endUs) - tx.startUs,
                                                   tx.intervalUs);
    }
    return 0;
}
