// The device's reply check on bytes from a device we do not control. The first byte picks the
// command and whether the second wait ran out; the rest is the reply as collected.
#include "fuzz_common.h"
#include "zt_hci.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const quint8 selector = data[0];
    const QByteArray reply(reinterpret_cast<const char *>(data + 1), int(size - 1));

    const QStringList names = zt_hci::bleCommandNames();
    const int choice = (selector & 0x0f) % (names.size() + 1);
    const bool edr = choice == names.size();
    const bool secondWaitTimedOut = selector & 0x80;
    zt_hci::BleCommand command = zt_hci::BleCommand::TestEnd;
    if (!edr)
        require(zt_hci::bleCommandFromName(names.at(choice), &command));
    const QByteArray expected
        = edr ? zt_hci::edrExpectedHeader() : zt_hci::bleExpectedHeader(command);
    require(expected.size() == zt_hci::HeaderLength);

    const zt_hci::ReplyCheck check = zt_hci::checkReply(
        edr ? zt_hci::ReplyKind::Edr : zt_hci::ReplyKind::Ble, reply, expected, secondWaitTimedOut);
    if (check.outcome == zt_hci::ReplyOutcome::Success) {
        require(check.message.isEmpty());
        require(check.status == 0);
        require(reply.size() > zt_hci::HeaderLength);
    } else {
        require(check.message.startsWith(QLatin1String("ERROR: ")));
    }
    require(!check.hasPacketCount || (!edr && reply.size() >= zt_hci::HeaderLength + 3));
    if (reply.size() < zt_hci::HeaderLength)
        require(check.outcome == zt_hci::ReplyOutcome::Missing);

    // How the worker decides that a reply is whole, and how it logs what came.
    const int whole = zt_hci::completeEventLength(reply);
    require(whole == 0 || (whole >= 3 && whole <= 3 + 255));
    require(zt_hci::isEventComplete(reply) == (whole > 0 && reply.size() >= whole));
    const QString hex = zt_hci::hexText(reply);
    require(reply.isEmpty() ? hex.isEmpty() : hex.size() == reply.size() * 3 - 1);
    return 0;
}
