// The screening half of the PER runner: the reference transmits through the whole channel
// while the device under test receives in growing slices, until zt_screening decides.
#include "zt_per_runner.h"

#include "zt_le_timing.h"
#include "zt_sweep.h"

#include <cmath>

namespace {

// The first slice never shorter, so the exchanges stay a small share of it.
constexpr int ShortestSliceMs = 30;

zt_le_timing::Phy phyOf(const zt_per_setup &setup)
{
    zt_le_timing::Phy phy = zt_le_timing::Phy::Le1M;
    zt_le_timing::phyFromHciCode(setup.phy, &phy);
    return phy;
}

} // namespace

bool zt_per_runner::screening() const
{
    return m_setup.screening.enabled && m_setup.mode == zt_per_setup::Mode::GoldenUnit;
}

QString zt_per_runner::prepareScreening(const zt_per_setup &setup)
{
    if (!setup.screening.enabled)
        return QString();
    if (setup.mode != zt_per_setup::Mode::GoldenUnit)
        return QStringLiteral("ERROR: Screening needs the golden unit: an external tester's "
                              "burst is fixed, so a channel cannot end early");
    const QString error = zt_screening::check(setup.screening, setup.limitPercent);
    if (!error.isEmpty())
        return error;
    const qint64 intervalUs = zt_le_timing::packetIntervalUs(phyOf(setup), setup.dataLength);
    m_maxDwellMs = setup.screening.maxDwellMs > 0 ? setup.screening.maxDwellMs : setup.dwellMs;
    m_sliceLimitMs = zt_sweep::segmentLimitMs(int(1000000 / intervalUs), m_counterLimit);
    // Long enough that a channel losing little passes in the first slice.
    const qint64 packets = zt_screening::packetsToPass(setup.screening, setup.limitPercent);
    const qint64 clearMs = (packets * 13 / 10 * intervalUs + 999) / 1000;
    m_firstSliceMs = int(qBound<qint64>(ShortestSliceMs, clearMs, m_sliceLimitMs));
    return QString();
}

void zt_per_runner::planScreenedChannel()
{
    m_sliceMs = qMin(m_firstSliceMs, m_maxDwellMs);
    m_listenedMs = 0;
    m_slicesDone = 0;
    m_decision = zt_per::Decision::None;
    m_sliceAfterTxStart = true;
    m_sliceExcessCount = -1;
    m_actions << Action{Role::RxStart, Target::Dut, 0}
              << Action{Role::TxStart, Target::Reference, 0}
              << Action{Role::Dwell, Target::Dut, m_sliceMs} << Action{Role::RxEnd, Target::Dut, 0};
}

void zt_per_runner::screenSlice(qint64 doneUs)
{
    const zt_le_timing::Phy phy = phyOf(m_setup);
    const qint64 intervalUs = zt_le_timing::packetIntervalUs(phy, m_setup.dataLength);
    const qint64 packetUs = zt_le_timing::packetLengthUs(phy, m_setup.dataLength);
    // As for the fixed test: the device acted somewhere inside each exchange, so the middles,
    // and half of both round trips as the uncertainty.
    const qint64 durationUs = (m_sentUs + doneUs - m_sliceStartSentUs - m_sliceStartDoneUs) / 2;
    const qint64 spreadUs = (m_sliceStartDoneUs - m_sliceStartSentUs + doneUs - m_sentUs + 1) / 2;
    // The transmitter runs on at both ends of a slice: a packet cut by either end is not
    // counted, one just inside may be.
    const qint64 least = qMax<qint64>(0, (durationUs - spreadUs - packetUs) / intervalUs);
    const qint64 most = qMax<qint64>(0, durationUs + spreadUs) / intervalUs + 1;
    const qint64 middle = m_sliceAfterTxStart
                              ? zt_le_timing::packetsInDuration(durationUs, intervalUs)
                              : (qMax<qint64>(0, durationUs) + intervalUs / 2) / intervalUs;
    m_expected += qBound(least, middle, most);
    m_expectedMin += least;
    m_expectedMax += most;
    m_listenedMs += m_sliceMs;
    ++m_slicesDone;

    const zt_screening::Decision decision = zt_screening::decide(
        m_setup.screening, m_setup.limitPercent, m_received, m_expectedMin, m_expectedMax);
    // Each slice on its own as well: a receiver that counts what it cannot have heard in one
    // slice cannot be trusted with the others.
    if (m_lastCount > most && m_sliceExcessCount < 0) {
        m_sliceExcessCount = m_lastCount;
        m_sliceExcessMost = most;
    }
    const bool excess = m_received > m_expectedMax || m_sliceExcessCount >= 0;
    if (decision == zt_screening::Decision::Continue && !excess && m_listenedMs < m_maxDwellMs) {
        m_sliceMs = qMin(qMin(m_sliceMs * 2, m_sliceLimitMs), m_maxDwellMs - m_listenedMs);
        m_sliceAfterTxStart = false;
        m_actions << Action{Role::RxStart, Target::Dut, 0}
                  << Action{Role::Dwell, Target::Dut, m_sliceMs}
                  << Action{Role::RxEnd, Target::Dut, 0};
        return;
    }
    m_decision = decision == zt_screening::Decision::Pass   ? zt_per::Decision::Pass
                 : decision == zt_screening::Decision::Fail ? zt_per::Decision::Fail
                                                            : zt_per::Decision::Undecided;
    m_channelComplete = true;
    m_actions << Action{Role::TxEnd, Target::Reference, 0};
}

void zt_per_runner::applyScreening(zt_per::ChannelRow *row) const
{
    row->segments = m_slicesDone;
    if (row->verdict != zt_per::Verdict::Error && m_sliceExcessCount >= 0) {
        row->excess = true;
        row->verdict = zt_per::Verdict::Error;
        row->perPercent = row->perMinPercent = row->perMaxPercent = 100.0;
        row->error = zt_per::excessError(row->channel, m_sliceExcessCount, m_sliceExcessMost);
    }
    if (row->verdict == zt_per::Verdict::Error)
        return;
    row->decision = m_decision;
    const zt_screening::Interval bounds = zt_screening::interval(
        m_setup.screening, row->received, row->expectedMin, row->expectedMax);
    row->intervalLowPercent = bounds.lowPercent;
    row->intervalHighPercent = bounds.highPercent;
}
