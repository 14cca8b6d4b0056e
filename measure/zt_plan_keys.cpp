#include "zt_plan_keys.h"

namespace zt_plan_keys {

namespace {

struct Row
{
    Parameter parameter;
    const char *key;
    const char *alias = nullptr;
};

const Row kRows[] = {
    {Parameter::Channel, "channel"},
    {Parameter::Length, "length"},
    {Parameter::Payload, "payload"},
    {Parameter::Phy, "phy"},
    {Parameter::Modulation, "modulation"},
    // The command line set the BLE level with --power before it had --level.
    {Parameter::Level, "level", "power"},
    {Parameter::Mode, "mode"},
    {Parameter::Power, "power"},
    {Parameter::PacketType, "packet_type"},
    {Parameter::DataType, "data_type"},
    {Parameter::Hopping, "hopping"},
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
    return entry.alias ? QStringList{QString::fromLatin1(entry.alias)} : QStringList();
}

QStringList optionNames(Parameter parameter)
{
    const Row &entry = row(parameter);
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

Parameter bleParameter(zt_test_values::BleField field)
{
    switch (field) {
    case zt_test_values::BleField::Channel:
        return Parameter::Channel;
    case zt_test_values::BleField::Length:
        return Parameter::Length;
    case zt_test_values::BleField::Payload:
        return Parameter::Payload;
    case zt_test_values::BleField::Phy:
        return Parameter::Phy;
    case zt_test_values::BleField::ModulationIndex:
        return Parameter::Modulation;
    case zt_test_values::BleField::Power:
        break;
    }
    return Parameter::Level;
}

Parameter edrParameter(zt_test_values::EdrField field)
{
    switch (field) {
    case zt_test_values::EdrField::Mode:
        return Parameter::Mode;
    case zt_test_values::EdrField::Channel:
        return Parameter::Channel;
    case zt_test_values::EdrField::Power:
        return Parameter::Power;
    case zt_test_values::EdrField::PacketType:
        return Parameter::PacketType;
    case zt_test_values::EdrField::Hopping:
        return Parameter::Hopping;
    case zt_test_values::EdrField::DataType:
        break;
    }
    return Parameter::DataType;
}

} // namespace zt_plan_keys
