#include "zt_plan.h"

#include "zt_serial_line.h"
#include "zt_sweep.h"
#include "zt_test_values.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

#include <cmath>

using zt_hci::BleCommand;
using zt_test_values::BleField;
using zt_test_values::EdrField;

namespace zt_plan {

namespace {

struct KindInfo
{
    StepKind kind;
    const char *name;
    QStringList keys; // besides "type" and "name"
};

const QList<KindInfo> &kinds()
{
    static const QList<KindInfo> table{
        {StepKind::Reset, "reset", {}},
        {StepKind::BleTx, "ble_tx", {"version", "channel", "length", "payload", "phy"}},
        {StepKind::BleRx, "ble_rx", {"version", "channel", "phy", "modulation"}},
        {StepKind::TestEnd, "test_end", {"expect"}},
        {StepKind::Power, "power", {"level"}},
        {StepKind::Edr, "edr", {"mode", "channel", "packet_type", "data_type", "power", "hopping"}},
        {StepKind::Wait, "wait", {"ms"}},
        {StepKind::PerSweep,
         "per_sweep",
         {"mode", "channels", "dwell_ms", "packets", "limit_percent", "reference", "version", "phy",
          "modulation", "length", "payload"}},
        {StepKind::Probe, "probe", {"required"}},
    };
    return table;
}

const KindInfo *kindInfo(const QString &qsName)
{
    for (const KindInfo &info : kinds()) {
        if (qsName == QLatin1String(info.name))
            return &info;
    }
    return nullptr;
}

QString typeOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return QStringLiteral("a true/false value");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a text");
    case QJsonValue::Array:
        return QStringLiteral("a list");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    default:
        return QStringLiteral("null");
    }
}

// A whole JSON number as the page's value parsers read it; one too large for an integer keeps
// its exponent form, which they refuse, instead of overflowing the conversion.
QString wholeNumberText(double value)
{
    return std::fabs(value) < 9007199254740992.0 ? QString::number(qint64(value))
                                                 : QString::number(value);
}

QString withoutErrorPrefix(const QString &qsText)
{
    const QString prefix = QStringLiteral("ERROR: ");
    return qsText.startsWith(prefix) ? qsText.mid(prefix.size()) : qsText;
}

// Collects faults with the place they belong to ("step 3", "settings").
class Checker
{
public:
    explicit Checker(QStringList *errors)
        : m_errors(errors)
    {}

    void setPlace(const QString &qsPlace) { m_place = qsPlace; }
    void fault(const QString &qsText)
    {
        m_errors->append(m_place.isEmpty() ? qsText : m_place + QStringLiteral(": ") + qsText);
    }

    void unknownKeys(const QJsonObject &object, const QStringList &known, const QString &qsWhere)
    {
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!known.contains(it.key()))
                fault(QStringLiteral("%1unknown key \"%2\"").arg(qsWhere, it.key()));
        }
    }

    // A whole number within low..high; false (with a fault) for anything else.
    bool number(const QJsonValue &value, const QString &qsKey, qint64 low, qint64 high, qint64 *out)
    {
        if (!value.isDouble()) {
            fault(QStringLiteral("%1 must be a number, not %2").arg(qsKey, typeOf(value)));
            return false;
        }
        const double d = value.toDouble();
        if (d != std::floor(d)) {
            fault(QStringLiteral("%1 %2 is not a whole number").arg(qsKey).arg(d));
            return false;
        }
        if (d < double(low) || d > double(high)) {
            fault(QStringLiteral("%1 %2 is outside %3..%4")
                      .arg(qsKey)
                      .arg(d, 0, 'f', 0)
                      .arg(low)
                      .arg(high));
            return false;
        }
        *out = qint64(d);
        return true;
    }

    bool text(const QJsonValue &value, const QString &qsKey, QString *out)
    {
        if (!value.isString()) {
            fault(QStringLiteral("%1 must be a text, not %2").arg(qsKey, typeOf(value)));
            return false;
        }
        *out = value.toString();
        return true;
    }

private:
    QStringList *m_errors;
    QString m_place;
};

QString bleKey(BleField field)
{
    switch (field) {
    case BleField::Channel:
        return QStringLiteral("channel");
    case BleField::Length:
        return QStringLiteral("length");
    case BleField::Payload:
        return QStringLiteral("payload");
    case BleField::Phy:
        return QStringLiteral("phy");
    case BleField::ModulationIndex:
        return QStringLiteral("modulation");
    case BleField::Power:
        return QStringLiteral("level");
    }
    return {};
}

QString edrKey(EdrField field)
{
    switch (field) {
    case EdrField::Mode:
        return QStringLiteral("mode");
    case EdrField::Channel:
        return QStringLiteral("channel");
    case EdrField::Power:
        return QStringLiteral("power");
    case EdrField::PacketType:
        return QStringLiteral("packet_type");
    case EdrField::Hopping:
        return QStringLiteral("hopping");
    case EdrField::DataType:
        return QStringLiteral("data_type");
    }
    return {};
}

// Fields whose numbers are positions in a plain range; the others (payload, PHY, modulation)
// take the codes the page's value rules accept.
bool rangeOfBleField(BleField field, qint64 *high)
{
    switch (field) {
    case BleField::Channel:
        *high = 39;
        return true;
    case BleField::Length:
        *high = 255;
        return true;
    case BleField::Power:
        *high = 10;
        return true;
    default:
        return false;
    }
}

// One BLE field of a step: a number, or an entry of the page's list.
void bleField(Checker &check,
              const QJsonObject &object,
              BleCommand command,
              BleField field,
              zt_hci::BleParameters *parameters)
{
    const QString key = bleKey(field);
    if (!object.contains(key))
        return;
    const QJsonValue value = object.value(key);
    qint64 high = 0;
    if (value.isDouble() && rangeOfBleField(field, &high)) {
        qint64 number = 0;
        if (check.number(value, key, 0, high, &number))
            zt_test_values::setBleParameterCode(parameters, field, quint8(number));
        return;
    }
    QString input;
    if (value.isDouble() && value.toDouble() == std::floor(value.toDouble()))
        input = wholeNumberText(value.toDouble());
    else if (value.isString())
        input = value.toString();
    else {
        check.fault(
            QStringLiteral("%1 must be a number or a text, not %2").arg(key, typeOf(value)));
        return;
    }
    const zt_test_values::Value result = zt_test_values::bleValue(command, field, input);
    if (!result.ok) {
        check.fault(withoutErrorPrefix(result.error));
        return;
    }
    zt_test_values::setBleParameterCode(parameters, field, result.code);
}

// Version 1 or 2 of the LE test commands; the keys only version 2 takes are refused with v1.
BleCommand versionedCommand(Checker &check,
                            const QJsonObject &object,
                            BleCommand v1,
                            BleCommand v2,
                            const QList<BleField> &v2Only)
{
    qint64 version = 1;
    if (object.contains("version"))
        check.number(object.value("version"), QStringLiteral("version"), 1, 2, &version);
    const BleCommand command = version == 2 ? v2 : v1;
    if (version == 1) {
        for (const BleField field : v2Only) {
            if (object.contains(bleKey(field)))
                check.fault(QStringLiteral("\"%1\" needs version 2").arg(bleKey(field)));
        }
    }
    return command;
}

void bleFields(Checker &check, const QJsonObject &object, Step *step)
{
    const QList<BleField> fields = zt_test_values::bleFields(step->command);
    for (const BleField field : fields) {
        if (field == BleField::Phy && !object.contains(bleKey(field)))
            continue;
        bleField(check, object, step->command, field, &step->ble);
    }
}

void expectation(Checker &check, const QJsonValue &value, Step *step)
{
    if (!value.isObject()) {
        check.fault(
            QStringLiteral("expect must be an object with min and max, not %1").arg(typeOf(value)));
        return;
    }
    const QJsonObject expect = value.toObject();
    check.unknownKeys(expect, {"min", "max"}, QStringLiteral("expect: "));
    if (!expect.contains("min") && !expect.contains("max")) {
        check.fault(QStringLiteral("expect needs min, max or both"));
        return;
    }
    qint64 low = 0;
    qint64 high = 65535;
    bool ok = true;
    if (expect.contains("min"))
        ok = check.number(expect.value("min"), QStringLiteral("expect min"), 0, 65535, &low) && ok;
    if (expect.contains("max"))
        ok = check.number(expect.value("max"), QStringLiteral("expect max"), 0, 65535, &high) && ok;
    if (ok && low > high) {
        check.fault(QStringLiteral("expect min %1 is above max %2").arg(low).arg(high));
        return;
    }
    step->hasExpectation = true;
    step->expectMin = quint32(low);
    step->expectMax = quint32(high);
}

void edrFields(Checker &check, const QJsonObject &object, Step *step)
{
    for (const EdrField field : zt_test_values::edrFields()) {
        const QString key = edrKey(field);
        if (!object.contains(key))
            continue;
        const QJsonValue value = object.value(key);
        if (field == EdrField::Channel && value.isDouble()) {
            qint64 channel = 0;
            if (check.number(value, key, 0, 78, &channel))
                step->edr.channel = quint8(channel);
            continue;
        }
        QString input;
        if (value.isBool() && field == EdrField::Hopping)
            input = value.toBool() ? QStringLiteral("ON") : QStringLiteral("OFF");
        else if (value.isDouble() && value.toDouble() == std::floor(value.toDouble()))
            input = wholeNumberText(value.toDouble());
        else if (value.isString())
            input = value.toString();
        else {
            check.fault(
                QStringLiteral("%1 must be a number or a text, not %2").arg(key, typeOf(value)));
            continue;
        }
        const zt_test_values::Value result = zt_test_values::edrValue(field, input);
        if (!result.ok)
            check.fault(withoutErrorPrefix(result.error));
        else
            zt_test_values::setEdrParameterCode(&step->edr, field, result.code);
    }
}

void perSweep(Checker &check, const QJsonObject &object, Step *step)
{
    QString mode;
    if (!object.contains("mode"))
        check.fault(QStringLiteral("missing \"mode\": tester or golden"));
    else if (check.text(object.value("mode"), QStringLiteral("mode"), &mode)) {
        if (mode == QLatin1String("tester"))
            step->perMode = PerMode::Tester;
        else if (mode == QLatin1String("golden"))
            step->perMode = PerMode::Golden;
        else
            check.fault(
                QStringLiteral("mode \"%1\" is unknown, accepted: tester, golden").arg(mode));
    }
    const bool golden = step->perMode == PerMode::Golden;

    step->command = versionedCommand(check, object, BleCommand::RxTest, BleCommand::EnRxTest,
                                     {BleField::Phy, BleField::ModulationIndex});
    bleFields(check, object, step);
    // The reference's transmitter carries the length and the payload; a tester has its own.
    for (const BleField field : {BleField::Length, BleField::Payload}) {
        if (!object.contains(bleKey(field)))
            continue;
        if (!golden) {
            check.fault(QStringLiteral("\"%1\" belongs to the golden mode").arg(bleKey(field)));
            continue;
        }
        bleField(check, object, BleCommand::EnTxTest, field, &step->ble);
    }

    step->channels.clear();
    const QJsonValue channels = object.value("channels");
    if (channels.isUndefined()) {
        for (int c = 0; c <= 39; ++c)
            step->channels << c;
    } else if (channels.isString()) {
        QString error;
        if (!zt_sweep::parseChannels(channels.toString(), 39, &step->channels, &error))
            check.fault(withoutErrorPrefix(error));
    } else if (channels.isArray()) {
        const QJsonArray list = channels.toArray();
        for (const QJsonValue &entry : list) {
            qint64 channel = 0;
            if (check.number(entry, QStringLiteral("channel"), 0, 39, &channel))
                step->channels << int(channel);
        }
        if (list.isEmpty())
            check.fault(QStringLiteral("channels is empty"));
    } else {
        check.fault(QStringLiteral("channels must be a text such as \"0-39\" or a list of "
                                   "numbers, not %1")
                        .arg(typeOf(channels)));
    }

    qint64 number = 0;
    if (object.contains("dwell_ms")
        && check.number(object.value("dwell_ms"), QStringLiteral("dwell_ms"), 1, 3600000, &number))
        step->dwellMs = int(number);
    if (object.contains("packets")) {
        if (golden)
            check.fault(QStringLiteral("\"packets\" belongs to the tester mode; the golden mode "
                                       "counts what the reference sent"));
        else if (check.number(object.value("packets"), QStringLiteral("packets"), 1, 65535,
                              &number))
            step->testerPackets = quint32(number);
    } else if (!golden && !mode.isEmpty()) {
        check.fault(QStringLiteral("missing \"packets\": how many the tester sends per channel"));
    }
    if (object.contains("limit_percent")) {
        const QJsonValue limit = object.value("limit_percent");
        if (!limit.isDouble())
            check.fault(
                QStringLiteral("limit_percent must be a number, not %1").arg(typeOf(limit)));
        else if (limit.toDouble() < 0 || limit.toDouble() > 100)
            check.fault(QStringLiteral("limit_percent %1 is outside 0..100").arg(limit.toDouble()));
        else
            step->limitPercent = limit.toDouble();
    }
    if (object.contains("reference")) {
        if (!golden)
            check.fault(QStringLiteral("\"reference\" belongs to the golden mode"));
        else
            check.text(object.value("reference"), QStringLiteral("reference"),
                       &step->referencePort);
    }
}

void parseStep(Checker &check, const QJsonObject &object, Step *step)
{
    step->parameters = object;
    if (!object.contains("type")) {
        check.fault(QStringLiteral("missing \"type\", accepted: %1").arg(kindNames().join(", ")));
        return;
    }
    QString type;
    if (!check.text(object.value("type"), QStringLiteral("type"), &type))
        return;
    const KindInfo *info = kindInfo(type);
    if (!info) {
        check.fault(QStringLiteral("type \"%1\" is unknown, accepted: %2")
                        .arg(type, kindNames().join(", ")));
        return;
    }
    step->kind = info->kind;
    check.unknownKeys(object, QStringList{"type", "name"} + info->keys, QString());
    step->name = type;
    if (object.contains("name"))
        check.text(object.value("name"), QStringLiteral("name"), &step->name);

    qint64 number = 0;
    switch (step->kind) {
    case StepKind::Reset:
        step->command = BleCommand::LeReset;
        break;
    case StepKind::BleTx:
        step->command = versionedCommand(check, object, BleCommand::TxTest, BleCommand::EnTxTest,
                                         {BleField::Phy});
        bleFields(check, object, step);
        break;
    case StepKind::BleRx:
        step->command = versionedCommand(check, object, BleCommand::RxTest, BleCommand::EnRxTest,
                                         {BleField::Phy, BleField::ModulationIndex});
        bleFields(check, object, step);
        break;
    case StepKind::TestEnd:
        step->command = BleCommand::TestEnd;
        if (object.contains("expect"))
            expectation(check, object.value("expect"), step);
        break;
    case StepKind::Power:
        step->command = BleCommand::PowerTest;
        if (!object.contains("level"))
            check.fault(QStringLiteral("missing \"level\" (0..10)"));
        bleFields(check, object, step);
        break;
    case StepKind::Edr:
        edrFields(check, object, step);
        break;
    case StepKind::Wait:
        if (!object.contains("ms"))
            check.fault(QStringLiteral("missing \"ms\""));
        else if (check.number(object.value("ms"), QStringLiteral("ms"), 1, 3600000, &number))
            step->waitMs = int(number);
        break;
    case StepKind::PerSweep:
        perSweep(check, object, step);
        break;
    case StepKind::Probe:
        if (object.contains("required")) {
            const QJsonValue required = object.value("required");
            if (required.isBool())
                step->probeRequired = required.toBool();
            else
                check.fault(
                    QStringLiteral("required must be true or false, not %1").arg(typeOf(required)));
        }
        break;
    }
}

// A line setting given as a number or a text, through the serial group's own texts.
void lineSetting(Checker &check,
                 const QJsonObject &object,
                 const QString &qsKey,
                 const QStringList &texts,
                 std::optional<qint32> (*fromText)(const QString &),
                 qint32 *out)
{
    if (!object.contains(qsKey))
        return;
    const QJsonValue value = object.value(qsKey);
    QString text;
    if (value.isDouble())
        text = QString::number(value.toDouble());
    else if (value.isString())
        text = value.toString();
    const std::optional<qint32> mapped = fromText(text);
    if (!mapped) {
        check.fault(QStringLiteral("%1 %2 is not one of %3")
                        .arg(qsKey,
                             value.isString() ? QLatin1Char('"') + text + QLatin1Char('"')
                                              : (text.isEmpty() ? typeOf(value) : text),
                             texts.join(", ")));
        return;
    }
    *out = *mapped;
}

void parseSettings(Checker &check, const QJsonValue &value, Settings *settings)
{
    check.setPlace(QStringLiteral("settings"));
    if (!value.isObject()) {
        check.fault(QStringLiteral("must be an object, not %1").arg(typeOf(value)));
        return;
    }
    const QJsonObject object = value.toObject();
    check.unknownKeys(
        object,
        {"baud", "data_bits", "parity", "stop_bits", "flow", "repeat_count", "repeat_interval_ms"},
        QString());
    if (object.contains("baud")) {
        const QJsonValue baud = object.value("baud");
        const QString text
            = baud.isDouble() ? QString::number(baud.toDouble(), 'f', 0) : baud.toString();
        const std::optional<quint32> rate = zt_serial_line::parseBaudText(text);
        if (!rate || *rate == 0 || *rate > quint32(std::numeric_limits<qint32>::max())
            || (baud.isDouble() && baud.toDouble() != std::floor(baud.toDouble())))
            check.fault(
                QStringLiteral("baud %1 is not a baud rate")
                    .arg(baud.isString() ? QLatin1Char('"') + text + QLatin1Char('"') : text));
        else
            settings->line.baudRate = qint32(*rate);
    }
    lineSetting(check, object, QStringLiteral("data_bits"), zt_serial_line::dataBitsTexts(),
                zt_serial_line::dataBitsFromText, &settings->line.dataBits);
    lineSetting(check, object, QStringLiteral("parity"), zt_serial_line::parityTexts(),
                zt_serial_line::parityFromText, &settings->line.parity);
    lineSetting(check, object, QStringLiteral("stop_bits"), zt_serial_line::stopBitsTexts(),
                zt_serial_line::stopBitsFromText, &settings->line.stopBits);
    lineSetting(check, object, QStringLiteral("flow"), zt_serial_line::flowControlTexts(),
                zt_serial_line::flowControlFromText, &settings->line.flowControl);
    qint64 number = 0;
    if (object.contains("repeat_count")
        && check.number(object.value("repeat_count"), QStringLiteral("repeat_count"), 1, 100,
                        &number))
        settings->repeatCount = quint32(number);
    if (object.contains("repeat_interval_ms")
        && check.number(object.value("repeat_interval_ms"), QStringLiteral("repeat_interval_ms"), 1,
                        60000, &number))
        settings->repeatIntervalMs = quint32(number);
}

// Line and column of a byte offset, for a parse error a person can find.
QString placeOf(const QByteArray &qbaJson, int offset)
{
    int line = 1;
    int column = 1;
    for (int i = 0; i < offset && i < qbaJson.size(); ++i) {
        if (qbaJson.at(i) == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

} // namespace

QString kindName(StepKind kind)
{
    for (const KindInfo &info : kinds()) {
        if (info.kind == kind)
            return QLatin1String(info.name);
    }
    return {};
}

QStringList kindNames()
{
    QStringList names;
    for (const KindInfo &info : kinds())
        names << QLatin1String(info.name);
    return names;
}

LoadResult parse(const QByteArray &qbaJson)
{
    LoadResult result;
    Checker check(&result.errors);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(qbaJson, &error);
    if (error.error != QJsonParseError::NoError) {
        // The parser stops one past the character it could not take.
        check.fault(QStringLiteral("not valid JSON: %1 at %2")
                        .arg(error.errorString(), placeOf(qbaJson, qMax(0, error.offset - 1))));
        return result;
    }
    if (!document.isObject()) {
        check.fault(QStringLiteral("a plan is a JSON object with \"name\" and \"steps\""));
        return result;
    }
    const QJsonObject top = document.object();
    check.unknownKeys(top, {"name", "description", "settings", "steps"}, QString());
    Plan &plan = result.plan;
    if (!top.contains("name"))
        check.fault(QStringLiteral("missing \"name\""));
    else if (check.text(top.value("name"), QStringLiteral("name"), &plan.name)
             && plan.name.trimmed().isEmpty())
        check.fault(QStringLiteral("name is empty"));
    if (top.contains("description"))
        check.text(top.value("description"), QStringLiteral("description"), &plan.description);
    if (top.contains("settings"))
        parseSettings(check, top.value("settings"), &plan.settings);
    check.setPlace(QString());

    const QJsonValue steps = top.value("steps");
    if (steps.isUndefined()) {
        check.fault(QStringLiteral("missing \"steps\""));
    } else if (!steps.isArray()) {
        check.fault(QStringLiteral("steps must be a list, not %1").arg(typeOf(steps)));
    } else if (steps.toArray().isEmpty()) {
        check.fault(QStringLiteral("steps is empty"));
    } else {
        const QJsonArray list = steps.toArray();
        for (int i = 0; i < list.size(); ++i) {
            check.setPlace(QStringLiteral("step %1").arg(i + 1));
            if (!list.at(i).isObject()) {
                check.fault(QStringLiteral("must be an object, not %1").arg(typeOf(list.at(i))));
                continue;
            }
            Step step;
            parseStep(check, list.at(i).toObject(), &step);
            plan.steps << step;
        }
    }
    result.ok = result.errors.isEmpty();
    return result;
}

LoadResult load(const QString &qsFileName)
{
    QFile file(qsFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        LoadResult result;
        result.errors
            << QStringLiteral("%1: cannot be read: %2").arg(qsFileName, file.errorString());
        return result;
    }
    return parse(file.readAll());
}

QByteArray bleFrame(const Step &step)
{
    return zt_hci::bleFrame(step.command, step.ble);
}

} // namespace zt_plan
