// The byte stream the virtual controller reads from the host, split into commands, answered and
// described as the simulator tool prints it. The first byte says where the stream is cut in two
// reads, so packets that arrive in pieces are covered too.
#include "fuzz_common.h"
#include "zt_controller_core.h"
#include "zt_hci.h"
#include "zt_hci_decode.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray stream(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const int cut = stream.isEmpty() ? 0 : data[0] % (stream.size() + 1);

    zt_hci_command_parser parser;
    zt_controller_core core;
    core.setLeOnly(data[0] & 0x80);
    qint64 nowMs = 0;
    for (const QByteArray &piece : {stream.left(cut), stream.mid(cut)}) {
        parser.append(piece);
        QByteArray packet;
        while (parser.takePacket(&packet)) {
            require(packet.size() >= 4 && quint8(packet.at(0)) == zt_hci::CommandPacket);
            require(packet.size() == 4 + quint8(packet.at(3)));
            nowMs += 625;
            const QByteArray answer = core.answer(packet, nowMs);
            // Every answer is one whole event, as the worker's reply check expects.
            require(!answer.isEmpty() && quint8(answer.at(0)) == zt_hci::EventPacket);
            require(zt_hci::completeEventLength(answer) == answer.size());
            require(!zt_hci_decode::describePacket(packet).isEmpty());
            require(!zt_hci_decode::describeEvent(answer).isEmpty());
        }
        // What is left can only be the start of a packet still to come.
        require(parser.pendingBytes() < 4 + 255);
    }
    zt_hci_decode::describePacket(stream);
    zt_hci_decode::describeEvent(stream);
    return 0;
}
