/*
 * One constant table ties each parameter to its key, an older alias where there is one, and the
 * BLE or BR/EDR field it sets. Lookups by parameter go through row(), lookups by field compare the
 * optional columns directly, and the option spellings are derived from the keys on demand. Nothing
 * is cached or changed, so the calls have no order to keep.
 */
#include "zt_plan_keys.h"

#include <optional>

namespace zt_plan_keys {

namespace {

using zt_test_values::BleField;
using zt_test_values::EdrField;

struct Row
{
    Parameter parameter;
    const char *key;
    const char *alias = nullptr;
    // The page's field the value sets, where it is one.
    std::optional<BleField> ble = std::nullopt;
    std::optional<EdrField> edr = std::nullopt;
};

// The order is visible outside through parameters(), and the first row doubles as the fallback of
// row(). A new Parameter needs a row here, or every lookup of it answers with the names of the
// channel.
const Row kRows[] = {
    {Parameter::Channel, "channel", nullptr, BleField::Channel, EdrField::Channel},
    {Parameter::Length, "length", nullptr, BleField::Length},
    {Parameter::Payload, "payload", nullptr, BleField::Payload},
    {Parameter::Phy, "phy", nullptr, BleField::Phy},
    {Parameter::Modulation, "modulation", nullptr, BleField::ModulationIndex},
    // The command line set the BLE level with --power before it had --level.
    {Parameter::Level, "level", "power", BleField::Power},
    {Parameter::Mode, "mode", nullptr, std::nullopt, EdrField::Mode},
    {Parameter::Power, "power", nullptr, std::nullopt, EdrField::Power},
    {Parameter::PacketType, "packet_type", nullptr, std::nullopt, EdrField::PacketType},
    {Parameter::DataType, "data_type", nullptr, std::nullopt, EdrField::DataType},
    {Parameter::Hopping, "hopping", nullptr, std::nullopt, EdrField::Hopping},
    {Parameter::Baud, "baud"},
    {Parameter::DataBits, "data_bits"},
    {Parameter::Parity, "parity"},
    {Parameter::StopBits, "stop_bits"},
    {Parameter::Flow, "flow"},
    {Parameter::RepeatCount, "repeat_count"},
    {Parameter::RepeatIntervalMs, "repeat_interval_ms", "repeat_interval"},
    {Parameter::Channels, "channels"},
    {Parameter::DwellMs, "dwell_ms", "dwell"},
    {Parameter::Packets, "packets", "expected"},
    {Parameter::LimitPercent, "limit_percent", "limit"},
    {Parameter::Reference, "reference"},
    {Parameter::RiskPercent, "risk_percent", "risk"},
    {Parameter::BandPercent, "band_percent", "band"},
    {Parameter::MaxDwellMs, "max_dwell_ms", "max_dwell"},
    {Parameter::Interface, "interface"},
    {Parameter::ReferenceInterface, "reference_interface"},
};

const Row &row(Parameter parameter)
{
    for (const Row &entry : kRows) {
        if (entry.parameter == parameter)
            return entry;
    }
    return kRows[0];
}

QString optionForm(const char *key)
{
    return QString::fromLatin1(key).replace(QLatin1Char('_'), QLatin1Char('-'));
}

} // namespace

QString key(Parameter parameter)
{
    return QString::fromLatin1(row(parameter).key);
}

QString option(Parameter parameter)
{
    return optionForm(row(parameter).key);
}

QStringList aliases(Parameter parameter)
{
    const Row &entry = row(parameter);
    // A null alias gives an empty list, not a list holding one empty string.
    return entry.alias ? QStringList{QString::fromLatin1(entry.alias)} : QStringList();
}

QStringList optionNames(Parameter parameter)
{
    const Row &entry = row(parameter);
    // For DwellMs the list is "dwell-ms", then "dwell".
    QStringList names{optionForm(entry.key)};
    if (entry.alias)
        names << optionForm(entry.alias);
    return names;
}

QList<Parameter> parameters()
{
    QList<Parameter> all;
    for (const Row &entry : kRows)
        all << entry.parameter;
    return all;
}

Parameter bleParameter(BleField field)
{
    for (const Row &entry : kRows) {
        // An empty optional never equals a field, so rows without a BLE column are passed over.
        // BleField::Power leads to Parameter::Level here, while EdrField::Power leads to
        // Parameter::Power below.
        if (entry.ble == field)
            return entry.parameter;
    }
    return Parameter::Channel;
}

Parameter edrParameter(EdrField field)
{
    for (const Row &entry : kRows) {
        if (entry.edr == field)
            return entry.parameter;
    }
    return Parameter::Channel;
}

} // namespace zt_plan_keys
