#pragma once

#include "zt_test_values.h"

#include <QList>
#include <QString>
#include <QStringList>

// The one name of every value a plan and the command line both carry. The canonical name is
// the plan's key; the command line spells it with '-' for '_'. An alias is an older spelling
// (the command line's, where it differed) that both still accept.
namespace zt_plan_keys {

enum class Parameter {
    Channel,
    Length,
    Payload,
    Phy,
    Modulation,
    Level, // the BLE transmit power level of POWER_TEST_CMD
    Mode,
    Power, // the BR/EDR block's power level
    PacketType,
    DataType,
    Hopping,
    Baud,
    DataBits,
    Parity,
    StopBits,
    Flow,
    RepeatCount,
    RepeatIntervalMs,
    Channels,
    DwellMs,
    Packets,
    LimitPercent,
    Reference,
    RiskPercent,
    BandPercent,
    MaxDwellMs,
    Interface,          // "hci" or "two-wire": what every device of the run speaks
    ReferenceInterface, // the golden unit's, when it differs from the device under test's
};

// "packet_type": the plan's key.
QString key(Parameter parameter);
// "packet-type": the command line's option, without the dashes in front.
QString option(Parameter parameter);
// Older spellings in the key's form ("dwell" for "dwell_ms"); empty for most.
QStringList aliases(Parameter parameter);
// The option and every alias in the option's form, the option first.
QStringList optionNames(Parameter parameter);
// The rows in table order.
QList<Parameter> parameters();

Parameter bleParameter(zt_test_values::BleField field);
Parameter edrParameter(zt_test_values::EdrField field);

} // namespace zt_plan_keys
