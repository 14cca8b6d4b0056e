#pragma once

#include "zt_hci.h"
#include "zt_two_wire.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// What the device says about itself: the four standard information commands, their replies
// decoded, and what the device's answers allow. Pure functions, shared by every front end.
namespace zt_probe {

enum class Query {
    LocalVersion,
    LocalCommands,
    LeFeatures,
    Address,
};

// In the order the probe sends them.
QList<Query> queries();
quint16 opcode(Query query);
QString queryName(Query query);
QByteArray frame(Query query);
// The Command Complete header of a whole reply (fourth byte 0x01).
QByteArray expectedHeader(Query query);
// Bytes of return parameters after the status.
int returnLength(Query query);

struct DeviceInfo
{
    bool hasVersion = false;
    quint8 hciVersion = 0;
    quint16 hciRevision = 0;
    quint8 lmpVersion = 0;
    quint16 manufacturer = 0;
    quint16 lmpSubversion = 0;

    bool hasCommands = false;
    QByteArray supportedCommands; // 64 octets, bit n of octet m as the controller lists them

    bool hasLeFeatures = false;
    quint64 leFeatures = 0;

    bool hasAddress = false;
    QByteArray address; // 6 bytes, least significant first as on the wire

    // The longest test packets, from a 2-wire device's answers to LE_Test_Setup (octets of
    // payload and microseconds on air), with the meaning of the LE data length maximums.
    bool hasMaxValues = false;
    quint16 maxTxOctets = 0;
    quint16 maxTxTime = 0;
    quint16 maxRxOctets = 0;
    quint16 maxRxTime = 0;

    // True when at least one question was answered.
    bool answered() const
    {
        return hasVersion || hasCommands || hasLeFeatures || hasAddress || hasMaxValues;
    }
};

struct Decoded
{
    bool ok = false;
    QString error; // why the reply could not be used, when not ok
};

// Decodes one reply (the event from its packet indicator on) into info. The number of allowed
// command packets is ignored; return parameters past the known ones and bytes past the event
// are ignored too, so a newer controller's longer reply still reads.
Decoded decode(Query query, const QByteArray &qbaReply, DeviceInfo *info);

// A 2-wire device's questions, in the order the probe asks them: LE_Test_Setup's read of the
// test features, then of the four maximums (TX octets, TX time, RX octets, RX time).
QList<QByteArray> twoWireQueries();
// The question in words, for a problem line.
QString twoWireQueryName(const QByteArray &qbaQuery);
// Decodes the answer to one of them into the fields that mean the same for HCI: the PHYs and
// the stable modulation index as the LE feature bits, the maximums as hasMaxValues.
Decoded decodeTwoWire(const QByteArray &qbaQuery, const QByteArray &qbaReply, DeviceInfo *info);

// "5.2" for 0x0B; an unknown value reads "unknown".
QString coreVersionName(quint8 version);
// "00:1B:DC:0A:0B:0C", most significant byte first.
QString addressText(const QByteArray &qbaAddress);
// "Name (0x000F)", or "0x000F" where no name is known.
QString companyText(quint16 identifier);
// The log lines and the device panel's rows for what was learned.
QStringList describe(const DeviceInfo &info);
// One line for a report: "Bluetooth 5.2, Maker (0x000f), LMP subversion 0x1234, address
// 00:1A:2B:3C:4B:5A, LE 1M/2M"; only what was learned, empty when nothing was.
QString identityText(const DeviceInfo &info);
// The one line of a probe nobody answered.
QString noAnswerLine();

// What a probe allows. Unknown: the device did not say (no answer, or a command no list
// carries, such as a vendor command): offered as if supported.
enum class Support { Yes, No, Unknown };

Support commandSupport(const DeviceInfo &info, quint16 opcode);
// HCI PHY codes: 1 1M, 2 2M, 3 Coded (S=8), 4 Coded S=2.
Support phySupport(const DeviceInfo &info, quint8 phy);
Support bleCommandSupport(const DeviceInfo &info, zt_hci::BleCommand command);

// Why the device cannot run the command (tooltip text); empty when it can or may.
QString commandReason(const DeviceInfo &info, zt_hci::BleCommand command);
QString phyReason(const DeviceInfo &info, quint8 phy);
// The "ERROR: ..." refusal of a run the device cannot do; empty when it may be sent.
QString refusal(const DeviceInfo &info,
                zt_hci::BleCommand command,
                const zt_hci::BleParameters &parameters);

} // namespace zt_probe

Q_DECLARE_METATYPE(zt_probe::DeviceInfo)
