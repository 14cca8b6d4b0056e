// Plan files as an operator may write them: whatever the bytes, loading either accepts a plan
// whose every value lies in its range, or names at least one fault, each with its place.

// Qt's JSON parser leaks on repeated keys; see fuzz_envelope.cpp.
#define SONDRY_FUZZ_MORE_SUPPRESSIONS "leak:libQt5Core.so\n"
#include "fuzz_common.h"
#include "zt_plan.h"

#include <cstdint>

namespace {

// "step N: ..." with N from 1; by hand, as a regular expression refuses text with a lone
// surrogate, which a JSON escape can make.
bool hasStepPlace(const QString &qsError)
{
    int i = 5;
    if (!qsError.startsWith(QLatin1String("step ")) || i >= qsError.size()
        || qsError.at(i) == QLatin1Char('0'))
        return false;
    while (i < qsError.size() && qsError.at(i).isDigit() && qsError.at(i).unicode() < 128)
        ++i;
    return i > 5 && qsError.mid(i, 2) == QLatin1String(": ");
}

// A name a report, a log and the results database can carry: valid UTF-16, no control
// character, within the bound.
bool cleanName(const QString &qsName)
{
    if (qsName.size() > zt_plan::MaxNameChars)
        return false;
    for (int i = 0; i < qsName.size(); ++i) {
        const QChar c = qsName.at(i);
        if (c.isHighSurrogate() && i + 1 < qsName.size() && qsName.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate() || c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const zt_plan::LoadResult result = zt_plan::parse(bytes);
    require(result.ok == result.errors.isEmpty());
    // A file made of faults gets a bounded list, the rest counted in one line.
    require(result.errors.size() <= zt_plan::MaxFaults + 1);
    for (const QString &error : result.errors) {
        require(!error.isEmpty());
        // A fault of a step names its place; a plan-level key may itself be called "step".
        if (error.startsWith(QLatin1String("step ")) && error.size() > 5 && error.at(5).isDigit())
            require(hasStepPlace(error));
    }
    if (!result.ok)
        return 0;
    const zt_plan::Plan &plan = result.plan;
    require(!plan.name.trimmed().isEmpty());
    require(!plan.steps.isEmpty() && plan.steps.size() <= zt_plan::MaxSteps);
    require(cleanName(plan.name));
    require(plan.settings.line.baudRate > 0);
    require(plan.settings.repeatCount <= 100 && plan.settings.repeatIntervalMs <= 60000);
    for (const zt_plan::Step &step : plan.steps) {
        require(!step.name.isNull() && cleanName(step.name));
        require(step.ble.channel <= 39 && step.ble.power <= 10 && step.ble.phy >= 1
                && step.ble.phy <= 4);
        require(step.edr.channel <= 78 && step.edr.power <= 10);
        switch (step.kind) {
        case zt_plan::StepKind::Wait:
            require(step.waitMs >= 1 && step.waitMs <= 3600000);
            break;
        case zt_plan::StepKind::TestEnd:
            require(step.expectMin <= step.expectMax && step.expectMax <= 65535);
            break;
        case zt_plan::StepKind::PerSweep:
            require(!step.channels.isEmpty() && step.channels.size() <= zt_plan::MaxSweepChannels);
            for (const int channel : step.channels)
                require(channel >= 0 && channel <= 39);
            require(step.dwellMs >= 1 && step.limitPercent >= 0 && step.limitPercent <= 100);
            require(step.perMode == zt_plan::PerMode::Golden || step.testerPackets >= 1);
            break;
        case zt_plan::StepKind::Edr:
        case zt_plan::StepKind::Probe:
        case zt_plan::StepKind::Reset:
            break;
        default: {
            // The frame's length byte counts the parameters that follow it.
            const QByteArray frame = zt_plan::bleFrame(step);
            require(frame.size() >= 4 && quint8(frame.at(3)) == frame.size() - 4);
            break;
        }
        }
    }
    return 0;
}
