#include "zt_probe.h"

#include "zt_company.h"
#include "zt_hci_status.h"

#include <QCoreApplication>

namespace zt_probe {

namespace {

struct QueryInfo
{
    Query query;
    quint16 opcode;
    int returnLength;
};

const QueryInfo kQueries[] = {
    {Query::LocalVersion, zt_hci::Opcode::ReadLocalVersion, 8},
    {Query::LocalCommands, zt_hci::Opcode::ReadLocalCommands, 64},
    {Query::LeFeatures, zt_hci::Opcode::LeReadLocalFeatures, 8},
    {Query::Address, zt_hci::Opcode::ReadBdAddr, 6},
};

const QueryInfo &info(Query query)
{
    for (const QueryInfo &entry : kQueries) {
        if (entry.query == query)
            return entry;
    }
    return kQueries[0];
}

// LE feature bits that decide the PHYs, and those a 2-wire device's test features also say.
constexpr int LeDataLengthBit = 5;
constexpr int Le2mPhyBit = 8;
constexpr int LeCodedPhyBit = 11;
constexpr int LeStableModulationTxBit = 12;

QString hex(uint value, int digits)
{
    return QStringLiteral("0x%1").arg(value, digits, 16, QLatin1Char('0'));
}

quint16 le16(const QByteArray &qbaData, int at)
{
    return quint16(quint8(qbaData.at(at)) | (quint8(qbaData.at(at + 1)) << 8));
}

Decoded refused(const QString &qsError)
{
    Decoded decoded;
    decoded.error = qsError;
    return decoded;
}

QString phyName(quint8 phy)
{
    switch (phy) {
    case 1:
        return QStringLiteral("LE 1M PHY");
    case 2:
        return QStringLiteral("LE 2M PHY");
    default:
        break;
    }
    return QStringLiteral("LE Coded PHY");
}

} // namespace

QList<Query> queries()
{
    return {Query::LocalVersion, Query::LocalCommands, Query::LeFeatures, Query::Address};
}

quint16 opcode(Query query)
{
    return info(query).opcode;
}

QString queryName(Query query)
{
    return zt_hci::commandTitle(info(query).opcode);
}

QByteArray frame(Query query)
{
    const quint16 code = opcode(query);
    QByteArray bytes;
    bytes.append(char(zt_hci::CommandPacket));
    bytes.append(char(code & 0xFF));
    bytes.append(char(code >> 8));
    bytes.append(char(0));
    return bytes;
}

QByteArray expectedHeader(Query query)
{
    const quint16 code = opcode(query);
    QByteArray header;
    header.append(char(zt_hci::EventPacket));
    header.append(char(zt_hci::CommandCompleteEvent));
    header.append(char(4 + returnLength(query)));
    header.append(char(0x01));
    header.append(char(code & 0xFF));
    header.append(char(code >> 8));
    return header;
}

int returnLength(Query query)
{
    return info(query).returnLength;
}

Decoded decode(Query query, const QByteArray &qbaReply, DeviceInfo *info)
{
    const quint16 code = opcode(query);
    if (qbaReply.isEmpty())
        return refused(QCoreApplication::translate("zt_probe", "no answer"));
    if (qbaReply.size() >= 7 && quint8(qbaReply.at(0)) == zt_hci::EventPacket
        && quint8(qbaReply.at(1)) == zt_hci::CommandStatusEvent && le16(qbaReply, 5) == code) {
        return refused(
            QCoreApplication::translate("zt_probe", "the device answered Command Status %1 %2")
                .arg(hex(quint8(qbaReply.at(3)), 2),
                     zt_hci::statusNameText(quint8(qbaReply.at(3)))));
    }
    if (qbaReply.size() < zt_hci::HeaderLength + 1)
        return refused(QCoreApplication::translate("zt_probe", "reply too short (%1 bytes)")
                           .arg(qbaReply.size()));
    if (quint8(qbaReply.at(0)) != zt_hci::EventPacket
        || quint8(qbaReply.at(1)) != zt_hci::CommandCompleteEvent || le16(qbaReply, 4) != code)
        return refused(QCoreApplication::translate(
            "zt_probe", "the reply is not this command's Command Complete"));

    // Parameters the event claims and bytes that came: the shorter decides what can be read.
    const int eventEnd = qMin(qbaReply.size(), 3 + int(quint8(qbaReply.at(2))));
    const int status = eventEnd > zt_hci::HeaderLength ? quint8(qbaReply.at(6)) : -1;
    if (status > 0)
        return refused(zt_hci::statusLine(quint8(status)));
    const int needed = zt_hci::HeaderLength + 1 + returnLength(query);
    if (eventEnd < needed) {
        return refused(QCoreApplication::translate("zt_probe", "reply too short (%1 of %2 bytes)")
                           .arg(qMin(qbaReply.size(), eventEnd))
                           .arg(needed));
    }

    const QByteArray values = qbaReply.mid(zt_hci::HeaderLength + 1, returnLength(query));
    switch (query) {
    case Query::LocalVersion:
        info->hasVersion = true;
        info->hciVersion = quint8(values.at(0));
        info->hciRevision = le16(values, 1);
        info->lmpVersion = quint8(values.at(3));
        info->manufacturer = le16(values, 4);
        info->lmpSubversion = le16(values, 6);
        break;
    case Query::LocalCommands:
        info->hasCommands = true;
        info->supportedCommands = values;
        break;
    case Query::LeFeatures:
        info->hasLeFeatures = true;
        info->leFeatures = 0;
        for (int i = 0; i < 8; ++i)
            info->leFeatures |= quint64(quint8(values.at(i))) << (8 * i);
        break;
    case Query::Address:
        info->hasAddress = true;
        info->address = values;
        break;
    }
    Decoded decoded;
    decoded.ok = true;
    return decoded;
}

QList<QByteArray> twoWireQueries()
{
    using zt_two_wire::Maximum;
    return {zt_two_wire::readFeaturesFrame(), zt_two_wire::readMaximumFrame(Maximum::TxOctets),
            zt_two_wire::readMaximumFrame(Maximum::TxTime),
            zt_two_wire::readMaximumFrame(Maximum::RxOctets),
            zt_two_wire::readMaximumFrame(Maximum::RxTime)};
}

QString twoWireQueryName(const QByteArray &qbaQuery)
{
    return zt_two_wire::describeCommand(zt_two_wire::word(qbaQuery).value_or(0));
}

Decoded decodeTwoWire(const QByteArray &qbaQuery, const QByteArray &qbaReply, DeviceInfo *info)
{
    using zt_two_wire::EventOutcome;
    const zt_two_wire::EventCheck check = zt_two_wire::checkEvent(qbaQuery, qbaReply);
    switch (check.outcome) {
    case EventOutcome::Missing:
        return refused(QCoreApplication::translate("zt_probe", "no answer"));
    case EventOutcome::Truncated:
        return refused(QCoreApplication::translate("zt_probe", "reply too short (%1 bytes)")
                           .arg(qbaReply.size()));
    case EventOutcome::WrongKind:
        return refused(
            QCoreApplication::translate("zt_probe", "the reply is not an LE_Test_Status event"));
    case EventOutcome::Failed:
        // Devices older than these questions answer them with an error.
        return refused(
            QCoreApplication::translate("zt_probe", "the device answered with an error status"));
    case EventOutcome::Success:
        break;
    }
    if (check.extraBytes > 0)
        return refused(QCoreApplication::translate("zt_probe", "%1 bytes came where one 2-byte "
                                                               "event was due")
                           .arg(qbaReply.size()));

    const zt_two_wire::Command command
        = zt_two_wire::decodeCommand(zt_two_wire::word(qbaQuery).value_or(0));
    const quint16 response = check.event.response;
    if (command.channel == quint8(zt_two_wire::Control::ReadFeatures)) {
        const zt_two_wire::Features features = zt_two_wire::featuresFromResponse(response);
        const auto bit = [](bool bSet, int position) {
            return bSet ? quint64(1) << position : quint64(0);
        };
        info->hasLeFeatures = true;
        info->leFeatures
            = bit(features.has(zt_two_wire::DataLengthExtension), LeDataLengthBit)
              | bit(features.has(zt_two_wire::Le2MPhy), Le2mPhyBit)
              | bit(features.has(zt_two_wire::LeCodedPhy), LeCodedPhyBit)
              | bit(features.has(zt_two_wire::StableModulationIndex), LeStableModulationTxBit);
    } else {
        const auto maximum = zt_two_wire::Maximum(command.length);
        const auto value
            = quint16(qMin<quint32>(zt_two_wire::maximumFromResponse(maximum, response), 0xFFFF));
        switch (maximum) {
        case zt_two_wire::Maximum::TxOctets:
            info->maxTxOctets = value;
            break;
        case zt_two_wire::Maximum::TxTime:
            info->maxTxTime = value;
            break;
        case zt_two_wire::Maximum::RxOctets:
            info->maxRxOctets = value;
            break;
        case zt_two_wire::Maximum::RxTime:
            info->maxRxTime = value;
            break;
        case zt_two_wire::Maximum::CteLength:
            break;
        }
        info->hasMaxValues = true;
    }
    Decoded decoded;
    decoded.ok = true;
    return decoded;
}

QString coreVersionName(quint8 version)
{
    static const char *const names[]
        = {"1.0b", "1.1", "1.2", "2.0 + EDR", "2.1 + EDR", "3.0 + HS", "4.0", "4.1",
           "4.2",  "5.0", "5.1", "5.2",       "5.3",       "5.4",      "6.0", "6.1"};
    if (version < sizeof names / sizeof names[0])
        return QString::fromLatin1(names[version]);
    return QCoreApplication::translate("zt_probe", "unknown");
}

QString addressText(const QByteArray &qbaAddress)
{
    QStringList parts;
    for (int i = qbaAddress.size() - 1; i >= 0; --i)
        parts << QStringLiteral("%1")
                     .arg(uint(quint8(qbaAddress.at(i))), 2, 16, QLatin1Char('0'))
                     .toUpper();
    return parts.join(QLatin1Char(':'));
}

QString companyText(quint16 identifier)
{
    const QString code = QStringLiteral("0x%1").arg(uint(identifier), 4, 16, QLatin1Char('0'));
    const QString name = zt_company::companyName(identifier);
    return name.isEmpty() ? code : QStringLiteral("%1 (%2)").arg(name, code);
}

QString identityText(const DeviceInfo &info)
{
    QStringList parts;
    if (info.hasVersion) {
        parts << QStringLiteral("Bluetooth %1").arg(coreVersionName(info.lmpVersion))
              << companyText(info.manufacturer)
              << QStringLiteral("LMP subversion %1").arg(hex(info.lmpSubversion, 4));
    }
    if (info.hasAddress)
        parts << QStringLiteral("address %1").arg(addressText(info.address));
    if (info.hasLeFeatures) {
        QStringList phys{QStringLiteral("1M")};
        if (phySupport(info, 2) == Support::Yes)
            phys << QStringLiteral("2M");
        if (phySupport(info, 3) == Support::Yes)
            phys << QStringLiteral("Coded");
        parts << QStringLiteral("LE ") + phys.join(QLatin1Char('/'));
    }
    return parts.join(QStringLiteral(", "));
}

QStringList describe(const DeviceInfo &info)
{
    // A maximum the device did not give (none is 0).
    const auto known = [](quint16 value) {
        return value ? QString::number(value) : QStringLiteral("?");
    };
    QStringList lines;
    if (info.hasVersion) {
        lines << QCoreApplication::translate("zt_probe", "HCI version: %1 (%2), revision %3")
                     .arg(coreVersionName(info.hciVersion), hex(info.hciVersion, 2),
                          hex(info.hciRevision, 4));
        lines << QCoreApplication::translate("zt_probe", "LMP version: %1 (%2), subversion %3")
                     .arg(coreVersionName(info.lmpVersion), hex(info.lmpVersion, 2),
                          hex(info.lmpSubversion, 4));
        lines << QCoreApplication::translate("zt_probe", "Manufacturer: %1")
                     .arg(companyText(info.manufacturer));
    }
    if (info.hasAddress)
        lines << QCoreApplication::translate("zt_probe", "Address: %1")
                     .arg(addressText(info.address));
    if (info.hasLeFeatures) {
        QStringList phys{QStringLiteral("1M")};
        if (phySupport(info, 2) == Support::Yes)
            phys << QStringLiteral("2M");
        if (phySupport(info, 3) == Support::Yes)
            phys << QStringLiteral("Coded");
        lines << QCoreApplication::translate("zt_probe", "LE PHYs: %1")
                     .arg(phys.join(QStringLiteral(", ")));
    }
    if (info.hasMaxValues) {
        lines << QCoreApplication::translate("zt_probe",
                                             "Longest test packets: TX %1 octets, %2 µs; RX %3 "
                                             "octets, %4 µs")
                     .arg(known(info.maxTxOctets), known(info.maxTxTime), known(info.maxRxOctets),
                          known(info.maxRxTime));
    }
    if (info.hasCommands) {
        QStringList missing;
        for (const QString &name : zt_hci::bleCommandNames()) {
            zt_hci::BleCommand command;
            zt_hci::bleCommandFromName(name, &command);
            if (bleCommandSupport(info, command) == Support::No)
                missing << name;
        }
        lines << (missing.isEmpty()
                      ? QCoreApplication::translate("zt_probe", "Test commands: all listed")
                      : QCoreApplication::translate("zt_probe", "Test commands not listed: %1")
                            .arg(missing.join(QStringLiteral(", "))));
    }
    return lines;
}

QString noAnswerLine()
{
    return QCoreApplication::translate(
        "zt_probe", "The device did not answer the probe; every command stays offered");
}

Support commandSupport(const DeviceInfo &info, quint16 opcode)
{
    int octet = 0;
    int bit = 0;
    if (!info.hasCommands || !zt_hci::listedBit(opcode, &octet, &bit)
        || info.supportedCommands.size() <= octet)
        return Support::Unknown;
    return (quint8(info.supportedCommands.at(octet)) >> bit) & 1 ? Support::Yes : Support::No;
}

Support phySupport(const DeviceInfo &info, quint8 phy)
{
    if (phy == 1)
        return Support::Yes;
    if (!info.hasLeFeatures || phy < 1 || phy > 4)
        return Support::Unknown;
    const int bit = phy == 2 ? Le2mPhyBit : LeCodedPhyBit;
    return (info.leFeatures >> bit) & 1 ? Support::Yes : Support::No;
}

Support bleCommandSupport(const DeviceInfo &info, zt_hci::BleCommand command)
{
    return commandSupport(info, zt_hci::bleOpcode(command));
}

QString commandReason(const DeviceInfo &info, zt_hci::BleCommand command)
{
    if (bleCommandSupport(info, command) != Support::No)
        return QString();
    return QCoreApplication::translate("zt_probe",
                                       "The device does not list %1 among its supported commands")
        .arg(zt_hci::commandTitle(zt_hci::bleOpcode(command)));
}

QString phyReason(const DeviceInfo &info, quint8 phy)
{
    if (phySupport(info, phy) != Support::No)
        return QString();
    return QCoreApplication::translate("zt_probe", "The device's LE features do not include the %1")
        .arg(phyName(phy));
}

QString
refusal(const DeviceInfo &info, zt_hci::BleCommand command, const zt_hci::BleParameters &parameters)
{
    QString reason = commandReason(info, command);
    const bool choosesPhy
        = command == zt_hci::BleCommand::EnRxTest || command == zt_hci::BleCommand::EnTxTest;
    if (reason.isEmpty() && choosesPhy)
        reason = phyReason(info, parameters.phy);
    if (reason.isEmpty())
        return QString();
    // The reason is also a tooltip of its own, so it starts with a capital.
    reason[0] = reason.at(0).toLower();
    return QCoreApplication::translate("zt_probe", "ERROR: %1 was not sent: %2")
        .arg(zt_hci::bleCommandName(command), reason);
}

} // namespace zt_probe
