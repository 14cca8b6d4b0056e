// The probe's decoding on bytes from a device we do not control. The first byte picks the
// question; the rest is the reply as collected.
#include "fuzz_common.h"
#include "zt_hci_status.h"
#include "zt_probe.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QList<zt_probe::Query> queries = zt_probe::queries();
    const zt_probe::Query query = queries.at(data[0] % queries.size());
    const QByteArray reply(reinterpret_cast<const char *>(data + 1), int(size - 1));

    zt_probe::DeviceInfo info;
    const zt_probe::Decoded decoded = zt_probe::decode(query, reply, &info);
    require(decoded.ok == info.answered());
    require(decoded.ok == decoded.error.isEmpty());
    if (decoded.ok)
        require(reply.size() >= zt_hci::HeaderLength + 1 + zt_probe::returnLength(query));
    require(!info.hasCommands || info.supportedCommands.size() == 64);
    require(!info.hasAddress || zt_probe::addressText(info.address).size() == 17);

    // Whatever was learned, the page's questions and the log lines hold.
    for (const QString &name : zt_hci::bleCommandNames()) {
        zt_hci::BleCommand command;
        require(zt_hci::bleCommandFromName(name, &command));
        for (quint8 phy = 0; phy <= 5; ++phy) {
            zt_hci::BleParameters parameters;
            parameters.phy = phy;
            const QString refusal = zt_probe::refusal(info, command, parameters);
            require(refusal.isEmpty() || refusal.startsWith(QLatin1String("ERROR: ")));
        }
        require(zt_probe::commandReason(info, command).isEmpty()
                == (zt_probe::bleCommandSupport(info, command) != zt_probe::Support::No));
    }
    require(zt_probe::describe(info).isEmpty() == !info.answered());
    if (reply.size() > 6) {
        const quint8 status = quint8(reply.at(6));
        require(zt_hci::statusFromLine(zt_hci::commandStatusLine(status)) == status);
    }
    return 0;
}
