// The events a 2-wire device sends back, decoded and checked as the worker does, and the byte
// stream paired into words however it is cut. The first byte picks the command the reply
// answers and where the stream is cut; the rest is the reply. The same bytes also go through
// the translation of an HCI frame, which takes frames from any front end, and, as commands, to
// the simulator's 2-wire device.
#include "fuzz_common.h"
#include "zt_controller_core.h"
#include "zt_two_wire.h"
#include "zt_two_wire_core.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray stream(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const QByteArray commands[] = {
        zt_two_wire::resetFrame(),
        zt_two_wire::readFeaturesFrame(),
        zt_two_wire::readMaximumFrame(zt_two_wire::Maximum::TxTime),
        zt_two_wire::readMaximumFrame(zt_two_wire::Maximum::RxOctets),
        zt_two_wire::receiverTestFrame(0),
        zt_two_wire::transmitterTestFrame(39, 63, zt_two_wire::Payload::Prbs9),
        zt_two_wire::testEndFrame(),
        zt_two_wire::setupFrame(zt_two_wire::Control::TransmitPower, 0),
    };
    const QByteArray &command = commands[data[0] % 8];
    const quint16 commandWord = *zt_two_wire::word(command);

    const zt_two_wire::EventCheck check = zt_two_wire::checkEvent(command, stream);
    require(check.message.isEmpty() == (check.outcome == zt_two_wire::EventOutcome::Success));
    require(check.message.isEmpty() || check.message.startsWith(QLatin1String("ERROR: ")));
    if (stream.size() >= zt_two_wire::FrameLength)
        require(check.extraBytes == stream.size() - zt_two_wire::FrameLength);
    if (check.outcome == zt_two_wire::EventOutcome::Success)
        require(check.event.kind == zt_two_wire::expectedEvent(commandWord));

    const int cut = stream.isEmpty() ? 0 : (data[0] >> 3) % (stream.size() + 1);
    zt_two_wire_word_reader reader;
    int words = 0;
    // The same words as commands to the simulator's 2-wire device: one whole event each.
    zt_controller_core core;
    zt_two_wire_core device;
    zt_two_wire_describer describer;
    qint64 nowMs = 0;
    for (const QByteArray &piece : {stream.left(cut), stream.mid(cut)}) {
        reader.append(piece);
        quint16 value = 0;
        while (reader.takeWord(&value)) {
            const QByteArray frame = zt_two_wire::frame(value);
            require(frame == stream.mid(words * 2, 2));
            ++words;
            const std::optional<zt_two_wire::Event> event = zt_two_wire::decodeEvent(frame);
            require(event.has_value());
            // What was decoded is built back into the same two bytes.
            const QByteArray rebuilt
                = event->kind == zt_two_wire::EventKind::PacketReport
                      ? zt_two_wire::packetReportFrame(event->packetCount)
                      : zt_two_wire::statusFrame(event->error, event->response);
            require(rebuilt == frame);
            require(event->packetCount <= zt_two_wire::MaxPacketCount);
            require(!zt_two_wire::describeEvent(value).isEmpty());
            require(!zt_two_wire::describeEvent(value, commandWord).isEmpty());
            require(!zt_two_wire::describeCommand(value).isEmpty());
            zt_two_wire::applySetup(zt_two_wire::SetupState(), value);
            nowMs += 625;
            const QByteArray answer = device.answer(&core, value, nowMs);
            require(answer.size() == zt_two_wire::FrameLength);
            require(!describer.command(frame).isEmpty() && !describer.event(answer).isEmpty());
        }
        require(reader.pendingBytes() < zt_two_wire::FrameLength);
    }
    require(words == stream.size() / 2);

    const zt_two_wire::Translation translation = zt_two_wire::translateHci(stream);
    require(translation.ok() != translation.commands.isEmpty());
    require(translation.ok() || translation.refusal.startsWith(QLatin1String("ERROR: ")));
    zt_two_wire::SetupState state;
    for (const QByteArray &frame : translation.commands) {
        const std::optional<quint16> value = zt_two_wire::word(frame);
        require(value.has_value());
        // Every command of a translation is one the device accepts.
        const std::optional<zt_two_wire::SetupState> next = zt_two_wire::applySetup(state, *value);
        require(next.has_value());
        state = *next;
    }
    return 0;
}
