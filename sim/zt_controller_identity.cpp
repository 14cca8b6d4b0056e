#include "zt_controller_identity.h"

#include "zt_probe.h"

namespace {

void appendLe16(QByteArray *bytes, quint16 value)
{
    bytes->append(char(value & 0xFF));
    bytes->append(char(value >> 8));
}

// Octet and bit of each command this controller knows in the supported-commands list.
struct Listed
{
    quint16 opcode;
    int octet;
    int bit;
};

const Listed kListed[] = {
    {0x0C03, 5, 7},  {0x1001, 14, 3}, {0x1009, 15, 1}, {0x2003, 25, 2},
    {0x201D, 28, 4}, {0x201E, 28, 5}, {0x201F, 28, 6},
};
const Listed kListedV2[] = {{0x2033, 35, 7}, {0x2034, 36, 0}};

} // namespace

bool zt_controller_identity::isProbeOpcode(quint16 opcode)
{
    for (const zt_probe::Query query : zt_probe::queries()) {
        if (zt_probe::opcode(query) == opcode)
            return true;
    }
    return false;
}

QByteArray zt_controller_identity::supportedCommands() const
{
    QByteArray mask(64, '\0');
    const auto set = [&mask](const Listed &entry) {
        mask[entry.octet] = char(quint8(mask.at(entry.octet)) | (1 << entry.bit));
    };
    for (const Listed &entry : kListed)
        set(entry);
    if (v2Tests) {
        for (const Listed &entry : kListedV2)
            set(entry);
    }
    return mask;
}

quint64 zt_controller_identity::leFeatures() const
{
    quint64 features = 0;
    if (le2m)
        features |= quint64(1) << 8;
    if (coded)
        features |= quint64(1) << 11;
    return features;
}

QByteArray zt_controller_identity::probeReturn(quint16 opcode) const
{
    QByteArray values;
    switch (opcode) {
    case 0x1001:
        values.append(char(hciVersion));
        appendLe16(&values, hciRevision);
        values.append(char(lmpVersion));
        appendLe16(&values, manufacturer);
        appendLe16(&values, lmpSubversion);
        break;
    case 0x1002:
        values = supportedCommands();
        break;
    case 0x2003:
        for (int i = 0; i < 8; ++i)
            values.append(char((leFeatures() >> (8 * i)) & 0xFF));
        break;
    case 0x1009:
        values = address.leftJustified(6, '\0', true);
        break;
    default:
        break;
    }
    return values;
}
