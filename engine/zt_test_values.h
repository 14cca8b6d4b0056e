#pragma once

#include "zt_hci.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The entries of the two parameter pages' lists and the codes they stand for, without widgets,
// so the pages and the command line accept and show the same values.
namespace zt_test_values {

enum class BleField { Channel, Length, Payload, Phy, ModulationIndex, Power };
enum class EdrField { Mode, Channel, Power, PacketType, Hopping, DataType };

QString singleCarrierText();
constexpr quint8 SingleCarrierCode = 0xF0;

// The BLE page's lists as shown for a command (payload and PHY lists depend on it).
QStringList bleChannelTexts();
QStringList bleLengthTexts();
QStringList blePayloadTexts(zt_hci::BleCommand command);
QStringList blePhyTexts(zt_hci::BleCommand command);
QStringList bleModulationTexts();
QStringList blePowerTexts();
QStringList bleTexts(zt_hci::BleCommand command, BleField field);

// The row's key part: "ch_index", "len_of_test_data", "Package_Payload", "PHY",
// "Modulation_Index", "Transmit_Power".
QString bleFieldName(BleField field);
// Parameters the command's frame carries, in frame order.
QList<BleField> bleFields(zt_hci::BleCommand command);
// Code sent for a list position (PHY: position + 1; payload "single carrier": 0xF0).
quint8 bleCodeForIndex(zt_hci::BleCommand command, BleField field, int index);

QStringList edrTexts(EdrField field);
QString edrFieldName(EdrField field);
QList<EdrField> edrFields();

struct Value
{
    bool ok = false;
    quint8 code = 0;
    QString text;  // the list entry the value stands for
    QString error; // "ERROR: ..." naming the accepted values when not ok
};

// Accepts a list entry (letter case ignored) or its number: the code for payload and PHY, the
// position for the others; numbers in decimal or with a "0x" prefix.
Value bleValue(zt_hci::BleCommand command, BleField field, const QString &qsInput);
Value edrValue(EdrField field, const QString &qsInput);

// The list entry a parameter's code stands for; the field's value in a parameter set.
QString bleTextForCode(zt_hci::BleCommand command, BleField field, quint8 code);
quint8 bleParameterCode(const zt_hci::BleParameters &parameters, BleField field);
void setBleParameterCode(zt_hci::BleParameters *parameters, BleField field, quint8 code);
void setEdrParameterCode(zt_hci::EdrParameters *parameters, EdrField field, quint8 code);

// Lines the BLE page logs while it builds a frame: the frame in hexadecimal (shown blue), then
// "\t TEST BLE", the command type and one line per parameter of the frame (shown black).
QStringList bleEcho(zt_hci::BleCommand command, const zt_hci::BleParameters &parameters);

// The same for the BR/EDR page: the frame, "\t TEST BR/EDR", one line per field in frame order.
QStringList edrEcho(const zt_hci::EdrParameters &parameters);

// Text of the accepted values for messages and help: entries, then the number range.
QString bleAccepted(zt_hci::BleCommand command, BleField field);
QString edrAccepted(EdrField field);

} // namespace zt_test_values
