/*
 * Builds the return bytes for the information commands from the identity's fields and capability
 * flags. probeReturn is the entry point and draws on supportedCommands and leFeatures, so a change
 * to a flag shows in the next answer. Nothing is cached.
 */
#include "zt_controller_identity.h"

#include "zt_hci.h"
#include "zt_probe.h"

namespace {

void appendLe16(QByteArray *bytes, quint16 value)
{
    bytes->append(char(value & 0xFF));
    bytes->append(char(value >> 8));
}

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
    for (const quint16 opcode : zt_hci::listedOpcodes()) {
        // With v2Tests off, the two version 2 tests are left out of the mask, so a host reading it
        // sees them as unsupported.
        if (!v2Tests
            && (opcode == zt_hci::Opcode::LeReceiverTestV2
                || opcode == zt_hci::Opcode::LeTransmitterTestV2))
            continue;
        int octet = 0;
        int bit = 0;
        zt_hci::listedBit(opcode, &octet, &bit);
        mask[octet] = char(quint8(mask.at(octet)) | (1 << bit));
    }
    return mask;
}

quint64 zt_controller_identity::leFeatures() const
{
    // With both PHYs present the value is 0x900, which probeReturn sends low byte first as 00 09
    // and six zero bytes.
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
    case zt_hci::Opcode::ReadLocalVersion:
        values.append(char(hciVersion));
        appendLe16(&values, hciRevision);
        values.append(char(lmpVersion));
        appendLe16(&values, manufacturer);
        appendLe16(&values, lmpSubversion);
        break;
    case zt_hci::Opcode::ReadLocalCommands:
        values = supportedCommands();
        break;
    case zt_hci::Opcode::LeReadLocalFeatures:
        for (int i = 0; i < 8; ++i)
            values.append(char((leFeatures() >> (8 * i)) & 0xFF));
        break;
    case zt_hci::Opcode::ReadBdAddr:
        // Pads a short address with zeros and cuts a long one, so the field is exactly six bytes.
        values = address.leftJustified(6, '\0', true);
        break;
    default:
        break;
    }
    return values;
}
