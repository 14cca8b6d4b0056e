/*
 * Reads a test plan from a JSON file and turns it into typed settings and steps, or into a list of
 * faults that say where they belong. load() fetches the bytes through readPlanFile() and hands
 * them to parse(), which works in stages: size, structure scan, JSON reader, text rules, then the
 * values of the settings and steps. A fault in one of the earlier stages ends the work, while the
 * value stage carries on so that one run can report many faults. The helpers share one Checker,
 * which holds the current place and the fault list. Older key spellings become canonical before
 * the fields of a step or of the settings are read.
 */
#include "zt_plan.h"

#include "zt_plan_keys.h"

#include "zt_serial_line.h"
#include "zt_sweep.h"
#include "zt_test_values.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>
#include <QVector>

#include <algorithm>
#include <cmath>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using zt_hci::BleCommand;
using zt_test_values::BleField;
using zt_test_values::EdrField;
using P = zt_plan_keys::Parameter;
using zt_plan_keys::key;

namespace zt_plan {

namespace {

// One row per step type. The keys are the canonical spellings and serve two purposes:
// canonicalKeys() uses them to decide which older spellings apply to the step, and unknownKeys()
// refuses what is left over.
struct KindInfo
{
    StepKind kind;
    const char *name;
    QStringList keys; // besides "type" and "name"
};

// The table is built on the first call and lives until the program ends, which is what lets
// kindInfo() hand out pointers into it. A new kind needs a row here and a case in parseStep(). The
// keys inside "screening" are not part of the row; screeningKeys() has them.
const QList<KindInfo> &kinds()
{
    static const QList<KindInfo> table{
        {StepKind::Reset, "reset", {}},
        {StepKind::BleTx,
         "ble_tx",
         {"version", key(P::Channel), key(P::Length), key(P::Payload), key(P::Phy)}},
        {StepKind::BleRx, "ble_rx", {"version", key(P::Channel), key(P::Phy), key(P::Modulation)}},
        {StepKind::TestEnd, "test_end", {"expect"}},
        {StepKind::Power, "power", {key(P::Level)}},
        {StepKind::Edr,
         "edr",
         {key(P::Mode), key(P::Channel), key(P::PacketType), key(P::DataType), key(P::Power),
          key(P::Hopping)}},
        {StepKind::Wait, "wait", {"ms"}},
        {StepKind::PerSweep,
         "per_sweep",
         {"mode", key(P::Channels), key(P::DwellMs), key(P::Packets), key(P::LimitPercent),
          key(P::Reference), "version", key(P::Phy), key(P::Modulation), key(P::Length),
          key(P::Payload), "screening"}},
        {StepKind::Probe, "probe", {"required"}},
    };
    return table;
}

// The match is exact and case-sensitive, and an unknown name gives null, which parseStep() must
// test before it uses the row.
const KindInfo *kindInfo(const QString &qsName)
{
    for (const KindInfo &info : kinds()) {
        if (qsName == QLatin1String(info.name))
            return &info;
    }
    return nullptr;
}

// The words are chosen to end a message such as "ms must be a number, not a text". Null and a
// missing value both come out as "null", so callers that care about a missing key check for it
// first.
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
    // The bound is 2 to the power 53, below which a double holds whole numbers exactly: 37 gives
    // "37", while 1e300 gives "1e+300". The cast drops a fraction, so 2.5 would give "2";
    // bleField() and edrFields() therefore test for a whole number before they call this.
    return std::fabs(value) < 9007199254740992.0 ? QString::number(qint64(value))
                                                 : QString::number(value);
}

// The value rules of other modules start their messages with "ERROR: ". Here the text follows a
// place, so without this a fault would read "step 3: ERROR: ..." instead of "step 3: ...".
QString withoutErrorPrefix(const QString &qsText)
{
    const QString prefix = QStringLiteral("ERROR: ");
    return qsText.startsWith(prefix) ? qsText.mid(prefix.size()) : qsText;
}

// A text from the file as a message quotes it: control characters and unpaired surrogates
// escaped, a long one cut, so a hostile key cannot drive the terminal or flood the log.
QString shown(const QString &qsText)
{
    const int limit = 60;
    QString out;
    for (int i = 0; i < qsText.size() && i < limit; ++i) {
        const QChar c = qsText.at(i);
        const ushort u = c.unicode();
        // The loop takes one UTF-16 unit at a time, so each half of a pair has to look at its
        // neighbour: a high half forward, a low half back. A half without its partner is escaped
        // like a control character.
        const bool paired
            = (c.isHighSurrogate() && i + 1 < qsText.size() && qsText.at(i + 1).isLowSurrogate())
              || (c.isLowSurrogate() && i > 0 && qsText.at(i - 1).isHighSurrogate());
        if (u < 0x20 || (u >= 0x7f && u < 0xa0) || (c.isSurrogate() && !paired))
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    if (qsText.size() > limit)
        out += QChar(0x2026);
    return out;
}

// Collects faults with the place they belong to ("step 3", "settings").
class Checker
{
public:
    // The list belongs to the caller and must outlive the checker. Faults go straight into it,
    // which is why parse() can judge success by looking at result.errors.
    explicit Checker(QStringList *errors)
        : m_errors(errors)
    {}

    // The place stays until the next call, so code that sets one has to clear it again before
    // faults about the plan as a whole are reported, as parse() does after the settings.
    void setPlace(const QString &qsPlace) { m_place = qsPlace; }
    void fault(const QString &qsText)
    {
        // A file made of faults must not make a list as large as itself.
        if (m_errors->size() >= MaxFaults) {
            // Faults beyond the limit are counted but their text is dropped; finish() turns the
            // count into one closing line. With 7 faults too many, the list holds MaxFaults
            // entries and then "7 more faults not listed".
            ++m_untold;
            return;
        }
        m_errors->append(m_place.isEmpty() ? qsText : m_place + QStringLiteral(": ") + qsText);
    }
    bool hasFaults() const { return !m_errors->isEmpty(); }
    // Call this once the last fault is in, before the list is handed on. The closing line is
    // appended directly, because fault() would refuse it on a full list. The count is reset, so a
    // second call adds nothing.
    void finish()
    {
        if (m_untold > 0)
            m_errors->append(QStringLiteral("%1 more faults not listed").arg(m_untold));
        m_untold = 0;
    }

    // Older spellings must have been replaced by canonicalKeys() before this runs, or they would
    // be reported as unknown. QJsonObject keeps its keys sorted, so the faults come in key order,
    // not in the order of the file.
    void unknownKeys(const QJsonObject &object, const QStringList &known, const QString &qsWhere)
    {
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!known.contains(it.key()))
                fault(QStringLiteral("%1unknown key \"%2\"").arg(qsWhere, shown(it.key())));
        }
    }

    // A whole number within low..high; false (with a fault) for anything else.
    bool number(const QJsonValue &value, const QString &qsKey, qint64 low, qint64 high, qint64 *out)
    {
        // On a fault *out is left as it was, so callers can preset it with a default and need not
        // restore it. A number in quotes is refused here: "5" is a text.
        if (!value.isDouble()) {
            fault(QStringLiteral("%1 must be a number, not %2").arg(qsKey, typeOf(value)));
            return false;
        }
        const double d = value.toDouble();
        // JSON has one number type, so 12 and 12.0 are the same value and both pass, while 12.5 is
        // refused.
        if (d != std::floor(d)) {
            fault(QStringLiteral("%1 %2 is not a whole number").arg(qsKey).arg(d));
            return false;
        }
        // The range is tested on the double, before the cast: converting a value such as 1e300 to
        // qint64 is undefined behaviour.
        if (d < double(low) || d > double(high)) {
            // The fixed format without decimals keeps large values readable: 3600001 is shown in
            // full, where the default format would give 3.6e+06.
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

    // Follows the same contract as number(): a fault and false for the wrong type, with *out
    // untouched. An empty text is accepted; a caller that needs content checks for it, as parse()
    // does for the plan's name.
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
    int m_untold = 0;
};

// An older spelling of a key the object takes becomes the canonical key; both at once is a
// fault, as the two could say different things.
QJsonObject canonicalKeys(Checker &check, QJsonObject object, const QStringList &known)
{
    // The object came in by value, so the caller's copy keeps the spelling of the file and the
    // renamed one is returned.
    for (const P parameter : zt_plan_keys::parameters()) {
        const QString canonical = key(parameter);
        // An older spelling of a parameter this object does not take is left alone, so
        // unknownKeys() later names it as it was written.
        if (!known.contains(canonical))
            continue;
        for (const QString &alias : zt_plan_keys::aliases(parameter)) {
            // A spelling that is itself one of this object's canonical keys keeps its own meaning
            // and is not renamed.
            if (known.contains(alias) || !object.contains(alias))
                continue;
            // This also catches two older spellings of one parameter: the first is moved to the
            // canonical key, and the second then finds that key taken.
            if (object.contains(canonical))
                check.fault(QStringLiteral("\"%1\" and \"%2\" name the same value; keep \"%1\"")
                                .arg(canonical, alias));
            else
                object.insert(canonical, object.value(alias));
            // Removed in both cases; after a conflict the older spelling would otherwise be
            // reported a second time as an unknown key.
            object.remove(alias);
        }
    }
    return object;
}

QString bleKey(BleField field)
{
    return key(zt_plan_keys::bleParameter(field));
}

QString edrKey(EdrField field)
{
    return key(zt_plan_keys::edrParameter(field));
}

// Fields whose numbers are positions in a plain range; the others (payload, PHY, modulation)
// take the codes the page's value rules accept.
bool rangeOfBleField(BleField field, qint64 *high)
{
    // A false return leaves *high alone and sends the field to zt_test_values::bleValue() instead.
    // Each bound here fits a byte, which the cast to quint8 in bleField() depends on. LE has 40 RF
    // channels, hence 39.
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
    // A missing key is no fault here and leaves the parameter at its default; callers that need
    // the field, such as the power step with its level, report the absence themselves.
    const QString key = bleKey(field);
    if (!object.contains(key))
        return;
    const QJsonValue value = object.value(key);
    qint64 high = 0;
    // A number for a range field is taken as the value itself and skips the text rules. With
    // "channel": 12 the code 12 is stored; with "channel": 40 number() reports 0..39 and the
    // parameter keeps its default.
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
    // The command is part of the question, because the accepted codes can differ between commands.
    // perSweep() makes use of this when it asks for a PHY first as a receiver and then as a
    // transmitter.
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
    // A missing version counts as 1, and so does a refused one, since number() leaves the preset
    // value alone. "version": 3 together with a key that needs version 2 therefore gives two
    // faults.
    qint64 version = 1;
    if (object.contains("version"))
        check.number(object.value("version"), QStringLiteral("version"), 1, 2, &version);
    const BleCommand command = version == 2 ? v2 : v1;
    if (version == 1) {
        // Just the canonical spelling is looked for, so the object must have been through
        // canonicalKeys() first.
        for (const BleField field : v2Only) {
            if (object.contains(bleKey(field)))
                check.fault(QStringLiteral("\"%1\" needs version 2").arg(bleKey(field)));
        }
    }
    return command;
}

void bleFields(Checker &check, const QJsonObject &object, Step *step)
{
    // The command decides which fields are read, so step->command has to be set before this is
    // called.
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
    // The presets make either bound optional: "min": 1000 alone means 1000..65535, and "max": 0
    // alone means exactly 0. 65535 is the most a 16-bit packet count can hold.
    qint64 low = 0;
    qint64 high = 65535;
    bool ok = true;
    // The check stands before "&& ok" so that it runs whatever came earlier; with the operands
    // swapped, a bad min would hide a bad max.
    if (expect.contains("min"))
        ok = check.number(expect.value("min"), QStringLiteral("expect min"), 0, 65535, &low) && ok;
    if (expect.contains("max"))
        ok = check.number(expect.value("max"), QStringLiteral("expect max"), 0, 65535, &high) && ok;
    if (ok && low > high) {
        check.fault(QStringLiteral("expect min %1 is above max %2").arg(low).arg(high));
        return;
    }
    // Set last, after the faults above have returned, so the flag never stands beside bounds that
    // were not accepted.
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
        // Classic Bluetooth has 79 channels, hence 0..78. A plain number is taken as the channel
        // itself, while a channel given as a text goes through edrValue() like the other fields.
        if (field == EdrField::Channel && value.isDouble()) {
            qint64 channel = 0;
            if (check.number(value, key, 0, 78, &channel))
                step->edr.channel = quint8(channel);
            continue;
        }
        QString input;
        // True and false are translated into the texts the value rules know, so "hopping": true is
        // handled exactly like "hopping": "ON". For the other fields a boolean falls through to
        // the fault below.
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
        // As for the BLE fields, the value rules judge the text, and a refused value leaves the
        // parameter at its default while the loop goes on to the next field.
        const zt_test_values::Value result = zt_test_values::edrValue(field, input);
        if (!result.ok)
            check.fault(withoutErrorPrefix(result.error));
        else
            zt_test_values::setEdrParameterCode(&step->edr, field, result.code);
    }
}

// "screening": {"risk_percent": 0.1, "band_percent": 5, "max_dwell_ms": 2000}, each optional.
QStringList screeningKeys()
{
    // Used twice and kept in one place for that reason: parseStep() renames older spellings
    // against this list, and screeningFields() refuses what is not in it.
    return {key(P::RiskPercent), key(P::BandPercent), key(P::MaxDwellMs)};
}

void screeningFields(Checker &check, const QJsonValue &value, bool golden, Step *step)
{
    if (!value.isObject()) {
        check.fault(QStringLiteral("screening must be an object, not %1").arg(typeOf(value)));
        return;
    }
    // Ends the check early: with a tester the block as a whole is out of place, so faults about
    // its single values would add nothing.
    if (!golden) {
        check.fault(QStringLiteral("\"screening\" belongs to the golden mode: a tester's burst "
                                   "is fixed"));
        return;
    }
    const QJsonObject screening = value.toObject();
    check.unknownKeys(screening, screeningKeys(), QStringLiteral("screening: "));
    // Values the plan leaves out keep the defaults of zt_screening::Settings. An empty object is
    // therefore enough to switch screening on.
    zt_screening::Settings settings;
    settings.enabled = true;
    // The types are checked here, but not the ranges; zt_screening::check() judges the numbers
    // together further down.
    for (const auto &[name, out] : {std::make_pair(key(P::RiskPercent), &settings.alphaPercent),
                                    std::make_pair(key(P::BandPercent), &settings.bandPercent)}) {
        if (!screening.contains(name))
            continue;
        if (!screening.value(name).isDouble())
            check.fault(QStringLiteral("screening %1 must be a number, not %2")
                            .arg(name, typeOf(screening.value(name))));
        else
            *out = screening.value(name).toDouble();
    }
    // The plan has a single risk, which stands for both kinds of wrong verdict: "risk_percent":
    // 0.1 sets alpha and beta to 0.1. This must follow the loop, or beta would copy the default
    // instead of the plan's value.
    settings.betaPercent = settings.alphaPercent;
    qint64 number = 0;
    // The bound is one hour in milliseconds. For a limit that is not above 0 the runner falls back
    // to the sweep's own dwell time, see prepareScreening().
    if (screening.contains(key(P::MaxDwellMs))
        && check.number(screening.value(key(P::MaxDwellMs)),
                        QStringLiteral("screening ") + key(P::MaxDwellMs), 1, 3600000, &number))
        settings.maxDwellMs = int(number);
    // Whether the settings are usable depends on the PER limit as well, so step->limitPercent must
    // already hold the plan's value. perSweep() reads limit_percent before it calls this function.
    const QString refusal = zt_screening::check(settings, step->limitPercent);
    if (!refusal.isEmpty())
        check.fault(withoutErrorPrefix(refusal));
    step->screening = settings;
}

void perSweep(Checker &check, const QJsonObject &object, Step *step)
{
    // Stays empty when the mode is missing or not a text. The check for "packets" below uses that
    // to avoid a second fault that would merely follow from the first.
    QString mode;
    if (!object.contains("mode"))
        check.fault(QStringLiteral("missing \"mode\": tester or golden"));
    else if (check.text(object.value("mode"), QStringLiteral("mode"), &mode)) {
        if (mode == QLatin1String("tester"))
            step->perMode = PerMode::Tester;
        else if (mode == QLatin1String("golden"))
            step->perMode = PerMode::Golden;
        else
            check.fault(QStringLiteral("mode \"%1\" is unknown, accepted: tester, golden")
                            .arg(shown(mode)));
    }
    // Taken from the step, not from the text, so after a missing or unknown mode the step's
    // default decides which keys are accepted below.
    const bool golden = step->perMode == PerMode::Golden;

    // The unit under test receives in both modes, so the step carries a receiver command; the PHY
    // and the modulation index need version 2 of it.
    step->command = versionedCommand(check, object, BleCommand::RxTest, BleCommand::EnRxTest,
                                     {BleField::Phy, BleField::ModulationIndex});
    const QString phyKey = bleKey(BleField::Phy);
    // A trial without consequences: it asks the value rules whether a command takes the PHY and
    // reports nothing. The fault, if one is due, comes from bleField() afterwards, which also
    // catches a fraction that the conversion here would cut off.
    const auto phyFor = [&](BleCommand command) {
        const QJsonValue value = object.value(phyKey);
        const QString input
            = value.isDouble() ? wholeNumberText(value.toDouble()) : value.toString();
        return zt_test_values::bleValue(command, BleField::Phy, input).ok;
    };
    if (golden && object.contains(phyKey) && step->command == BleCommand::EnRxTest
        && !phyFor(BleCommand::EnRxTest) && phyFor(BleCommand::EnTxTest)) {
        // The reference transmits, so the PHY is its transmitter's, S=2 coding included; the
        // unit receives either coding as coded.
        QJsonObject receiver = object;
        // The receiver's rules would refuse this PHY, so the other fields are read from a copy
        // without it, and the PHY is then read from the full object by the transmitter's rules.
        // step->ble.phy thus holds a transmitter code, which zt_per_runner::receiverPhy() can map
        // for the receiver.
        receiver.remove(phyKey);
        bleFields(check, receiver, step);
        bleField(check, object, BleCommand::EnTxTest, BleField::Phy, &step->ble);
    } else {
        bleFields(check, object, step);
    }
    // The reference's transmitter carries the length and the payload; a tester has its own.
    for (const BleField field : {BleField::Length, BleField::Payload}) {
        if (!object.contains(bleKey(field)))
            continue;
        if (!golden) {
            check.fault(QStringLiteral("\"%1\" belongs to the golden mode").arg(bleKey(field)));
            continue;
        }
        // The transmitter command is named outright, since step->command is a receiver test and
        // these two values belong to the reference's transmission.
        bleField(check, object, BleCommand::EnTxTest, field, &step->ble);
    }

    // The branches below append to the list, so it has to start out empty.
    step->channels.clear();
    const QJsonValue channels = object.value(key(P::Channels));
    // A missing key means a sweep over all 40 channels. An explicit null is something else: it is
    // not undefined, reaches the last branch and is refused.
    if (channels.isUndefined()) {
        for (int c = 0; c <= 39; ++c)
            step->channels << c;
    } else if (channels.isString()) {
        QString error;
        if (!zt_sweep::parseChannels(channels.toString(), 39, &step->channels, &error))
            check.fault(withoutErrorPrefix(error));
    } else if (channels.isArray()) {
        const QJsonArray list = channels.toArray();
        // Entries keep their order and may repeat, so [0, 39, 0] measures channel 0 twice. Each
        // bad entry gets a fault of its own, and the rest are still read.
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

    // Because a list may repeat channels, the range check on each entry does not bound its length;
    // this does.
    if (step->channels.size() > MaxSweepChannels)
        check.fault(QStringLiteral("channels lists %1 channels, at most %2")
                        .arg(step->channels.size())
                        .arg(MaxSweepChannels));

    qint64 number = 0;
    if (object.contains(key(P::DwellMs))
        && check.number(object.value(key(P::DwellMs)), key(P::DwellMs), 1, 3600000, &number))
        step->dwellMs = int(number);
    // The two modes get the expected count from different sources: a tester's must be stated,
    // while the golden mode works it out from the reference's transmission. Hence the key is
    // refused in one mode and required in the other.
    if (object.contains(key(P::Packets))) {
        if (golden)
            check.fault(QStringLiteral("\"packets\" belongs to the tester mode; the golden mode "
                                       "counts what the reference sent"));
        else if (check.number(object.value(key(P::Packets)), key(P::Packets), 1, 65535, &number))
            step->testerPackets = quint32(number);
    } else if (!golden && !mode.isEmpty()) {
        // Reached when the mode was at least given as a text. If the mode itself is missing, that
        // fault is enough.
        check.fault(QStringLiteral("missing \"packets\": how many the tester sends per channel"));
    }
    // A fraction is fine for a percentage, so this does not use number(), which insists on whole
    // numbers. Both ends of 0..100 are accepted.
    if (object.contains(key(P::LimitPercent))) {
        const QJsonValue limit = object.value(key(P::LimitPercent));
        if (!limit.isDouble())
            check.fault(
                QStringLiteral("limit_percent must be a number, not %1").arg(typeOf(limit)));
        else if (limit.toDouble() < 0 || limit.toDouble() > 100)
            check.fault(QStringLiteral("limit_percent %1 is outside 0..100").arg(limit.toDouble()));
        else
            step->limitPercent = limit.toDouble();
    }
    // Has to come after limit_percent, because screeningFields() checks its settings against
    // step->limitPercent.
    if (object.contains("screening"))
        screeningFields(check, object.value("screening"), golden, step);
    if (object.contains(key(P::Reference))) {
        if (!golden)
            check.fault(QStringLiteral("\"reference\" belongs to the golden mode"));
        else
            check.text(object.value(key(P::Reference)), key(P::Reference), &step->referencePort);
    }
}

void parseStep(Checker &check, const QJsonObject &written, Step *step)
{
    // Stored at once, so that a step refused for its type still carries what the file said. Once
    // the type is known, the object with canonical keys takes its place.
    step->parameters = written;
    if (!written.contains("type")) {
        check.fault(QStringLiteral("missing \"type\", accepted: %1").arg(kindNames().join(", ")));
        return;
    }
    QString type;
    if (!check.text(written.value("type"), QStringLiteral("type"), &type))
        return;
    // Without a known type there is no list of keys to check against, so the step ends here with
    // one fault instead of one for each key.
    const KindInfo *info = kindInfo(type);
    if (!info) {
        check.fault(QStringLiteral("type \"%1\" is unknown, accepted: %2")
                        .arg(shown(type), kindNames().join(", ")));
        return;
    }
    step->kind = info->kind;
    QJsonObject object = canonicalKeys(check, written, info->keys);
    // Renaming works on one level, so the nested object needs its own pass with its own key list.
    // A "screening" that is no object is left as it is, and screeningFields() reports it.
    if (object.value("screening").isObject())
        object.insert("screening",
                      canonicalKeys(check, object.value("screening").toObject(), screeningKeys()));
    step->parameters = object;
    check.unknownKeys(object, QStringList{"type", "name"} + info->keys, QString());
    // The type serves as the name of an unnamed step, for example "ble_tx". It is set first
    // because text() leaves it in place when the given name is refused.
    step->name = type;
    if (object.contains("name"))
        check.text(object.value("name"), QStringLiteral("name"), &step->name);

    qint64 number = 0;
    // From here on the keys are canonical and the unknown ones have been reported, so each case
    // reads just what belongs to its kind and adds faults without returning early.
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
        // The level is the one BLE field without a usable default. bleFields() passes over a
        // missing key in silence, so the absence has to be reported here.
        if (!object.contains(key(P::Level)))
            check.fault(QStringLiteral("missing \"%1\" (0..10)").arg(key(P::Level)));
        bleFields(check, object, step);
        break;
    case StepKind::Edr:
        // EDR steps fill step->edr and set no BLE command; wait and probe steps set none either.
        // Code that uses step->command must look at the kind first.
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
template<typename Value>
void lineSetting(Checker &check,
                 const QJsonObject &object,
                 const QString &qsKey,
                 const QStringList &texts,
                 std::optional<qint32> (*fromText)(const QString &),
                 Value *out)
{
    // An absent key keeps the default already in *out. The list of texts serves the fault message
    // alone; fromText decides what is accepted, so the two arguments must belong to the same
    // setting.
    if (!object.contains(qsKey))
        return;
    // Numbers are turned into text so that both ways of writing a value meet the same table: 8 and
    // "8" are looked up alike, as are 1.5 and "1.5".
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
    *out = Value(*mapped);
}

void parseSettings(Checker &check, const QJsonValue &value, Settings *settings)
{
    check.setPlace(QStringLiteral("settings"));
    if (!value.isObject()) {
        check.fault(QStringLiteral("must be an object, not %1").arg(typeOf(value)));
        return;
    }
    // The list is used twice, for renaming older spellings and for finding unknown keys. A new
    // setting must be added here, or it is refused before it is read.
    const QStringList known{key(P::Baud),
                            key(P::DataBits),
                            key(P::Parity),
                            key(P::StopBits),
                            key(P::Flow),
                            key(P::RepeatCount),
                            key(P::RepeatIntervalMs),
                            key(P::Interface),
                            key(P::ReferenceInterface)};
    const QJsonObject object = canonicalKeys(check, value.toObject(), known);
    check.unknownKeys(object, known, QString());
    if (object.contains(key(P::Baud))) {
        const QJsonValue baud = object.value(key(P::Baud));
        // The fixed format keeps a high rate as digits: 1000000 stays "1000000", where the default
        // format would give "1e+06". It also rounds, so 9600.4 becomes "9600"; the condition below
        // therefore tests the original number for a fraction.
        const QString text
            = baud.isDouble() ? QString::number(baud.toDouble(), 'f', 0) : baud.toString();
        const std::optional<quint32> rate = zt_serial_line::parseBaudText(text);
        // The order matters: *rate may be read only after !rate has been ruled out. The upper
        // bound is that of qint32, the type the rate is stored in.
        if (!rate || *rate == 0 || *rate > quint32(std::numeric_limits<qint32>::max())
            || (baud.isDouble() && baud.toDouble() != std::floor(baud.toDouble())))
            check.fault(
                QStringLiteral("baud %1 is not a baud rate")
                    .arg(baud.isString() ? QLatin1Char('"') + text + QLatin1Char('"') : text));
        else {
            settings->line.baudRate = qint32(*rate);
            // Tells a rate the plan asked for from the default, which baudRate alone cannot show
            // when both have the same value.
            settings->line.baudChosen = true;
        }
    }
    lineSetting(check, object, key(P::DataBits), zt_serial_line::dataBitsTexts(),
                zt_serial_line::dataBitsFromText, &settings->line.dataBits);
    lineSetting(check, object, key(P::Parity), zt_serial_line::parityTexts(),
                zt_serial_line::parityFromText, &settings->line.parity);
    lineSetting(check, object, key(P::StopBits), zt_serial_line::stopBitsTexts(),
                zt_serial_line::stopBitsFromText, &settings->line.stopBits);
    lineSetting(check, object, key(P::Flow), zt_serial_line::flowControlTexts(),
                zt_serial_line::flowControlFromText, &settings->line.flowControl);
    // The command line's spellings; the window's texts too, as its settings file has them.
    for (const P parameter : {P::Interface, P::ReferenceInterface}) {
        // When the reference's interface is left out, the optional stays empty, and
        // Settings::referenceLine() then gives the reference the same interface as the unit under
        // test.
        if (!object.contains(key(parameter)))
            continue;
        const QJsonValue value = object.value(key(parameter));
        const std::optional<zt_serial_line::Interface> parsed
            = value.isString() ? zt_serial_line::interfaceFromText(value.toString()) : std::nullopt;
        if (!parsed) {
            check.fault(QStringLiteral("%1 %2 is not one of \"hci\", \"two-wire\"")
                            .arg(key(parameter),
                                 value.isString()
                                     ? QLatin1Char('"') + value.toString() + QLatin1Char('"')
                                     : typeOf(value)));
        } else if (parameter == P::Interface) {
            settings->line.testInterface = *parsed;
        } else {
            settings->referenceInterface = *parsed;
        }
    }
    qint64 number = 0;
    // Both repeat values follow the usual pattern: a missing or refused key leaves the default,
    // and the upper bound of 60000 ms for the interval is one minute.
    if (object.contains(key(P::RepeatCount))
        && check.number(object.value(key(P::RepeatCount)), key(P::RepeatCount), 1, 100, &number))
        settings->repeatCount = quint32(number);
    if (object.contains(key(P::RepeatIntervalMs))
        && check.number(object.value(key(P::RepeatIntervalMs)), key(P::RepeatIntervalMs), 1, 60000,
                        &number))
        settings->repeatIntervalMs = quint32(number);
}

// Line and column of byte offsets, for a fault a person can find; one pass over the text,
// however many faults there are.
class Places
{
public:
    explicit Places(const QByteArray &qbaJson)
    {
        // The first line starts at 0 without a line break before it. This entry is also what gives
        // of() at least one start at or before any offset from 0 up.
        m_starts << 0;
        for (int i = 0; i < qbaJson.size(); ++i) {
            if (qbaJson.at(i) == '\n')
                m_starts << i + 1;
        }
    }

    QString of(int offset) const
    {
        const int line
            = int(std::upper_bound(m_starts.begin(), m_starts.end(), offset) - m_starts.begin());
        return QStringLiteral("line %1, column %2")
            .arg(line)
            .arg(offset - m_starts.at(line - 1) + 1);
    }

private:
    QVector<int> m_starts;
};

// The text of a JSON string between its quotes, escapes resolved as the reader does.
QString decodedText(const char *data, int size)
{
    QString out;
    // Plain bytes are gathered and converted together, because a UTF-8 character may span several
    // of them; converting byte by byte would break it. An escape is ASCII and cannot fall inside a
    // character, so it is a sound place to flush.
    QByteArray run;
    const auto flush = [&] {
        out += QString::fromUtf8(run);
        run.clear();
    };
    for (int i = 0; i < size; ++i) {
        if (data[i] != '\\') {
            run += data[i];
            continue;
        }
        flush();
        // Steps onto the character after the backslash, and stops if the text ends there.
        if (++i >= size)
            break;
        switch (data[i]) {
        case 'b':
            out += QChar(0x08);
            break;
        case 'f':
            out += QChar(0x0c);
            break;
        case 'n':
            out += QChar(0x0a);
            break;
        case 'r':
            out += QChar(0x0d);
            break;
        case 't':
            out += QChar(0x09);
            break;
        case 'u':
            // i stands on the 'u', so its four digits are at i + 1 to i + 4 and the last must lie
            // inside the text. A character beyond U+FFFF is written as two such escapes; each adds
            // one UTF-16 unit, and together they form the pair.
            if (i + 4 < size) {
                bool ok = false;
                const ushort unit = QByteArray(data + i + 1, 4).toUShort(&ok, 16);
                if (ok)
                    out += QChar(unit);
                // Skips the digits even if they were not valid hex; the loop's own step then moves
                // past the last one. Such an escape adds nothing here, and the JSON reader refuses
                // the text later.
                i += 4;
            }
            break;
        // Covers the escapes that stand for themselves: the quote, the backslash and the slash.
        default:
            out += QLatin1Char(data[i]);
        }
    }
    flush();
    return out;
}

// The two faults the JSON reader does not report: nesting beyond MaxNesting (before the reader
// recurses into it) and a key given twice in one object, of which the reader silently keeps
// the last. A syntax fault ends the scan quietly; the reader names it. False when the text is
// nested too deeply, which ends the scan.
bool scanStructure(Checker &check, const QByteArray &qbaJson, const Places &places)
{
    // The state of one bracket that is still open. The scan keeps these in a list of its own
    // instead of calling itself, so deep nesting does not use up the call stack.
    struct Level
    {
        bool object = false;
        bool expectKey = false;
        int index = 0;            // a list: the entry being read
        QString key;              // an object: the key whose value is being read
        QString place;            // "step 3", "settings" or none
        QHash<QString, int> keys; // an object: each key and where it first stood
    };
    QVector<Level> levels;
    const char *data = qbaJson.constData();
    const int size = qbaJson.size();
    int i = qbaJson.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < size) {
        const char c = data[i];
        if (c == '{' || c == '[') {
            // Tested before the new level is added, so exactly MaxNesting levels are allowed and
            // the bracket that would open one more is refused.
            if (levels.size() >= MaxNesting) {
                check.setPlace(QString());
                check.fault(QStringLiteral("nested deeper than %1 levels at %2")
                                .arg(MaxNesting)
                                .arg(places.of(i)));
                return false;
            }
            Level level;
            level.object = c == '{';
            level.expectKey = level.object;
            if (!levels.isEmpty()) {
                // The reference points into the list and is valid only until the new level is
                // appended, so everything needed from the parent is copied before that.
                const Level &parent = levels.last();
                // Inherited from the parent, so a duplicate key deep inside the third step is
                // still reported under "step 3".
                level.place = parent.place;
                // With one level open, this bracket is a value of the plan object itself. With two
                // open, the inner being the "steps" list, it is a step; index counts the commas
                // passed, so after two of them index is 2 and the place "step 3".
                if (levels.size() == 1 && parent.object && parent.key == QLatin1String("settings"))
                    level.place = QStringLiteral("settings");
                else if (levels.size() == 2 && !parent.object
                         && levels.first().key == QLatin1String("steps"))
                    level.place = QStringLiteral("step %1").arg(parent.index + 1);
            }
            levels << level;
        } else if (c == '}' || c == ']') {
            // A closing bracket too many means the text is not JSON. The scan gives up without a
            // fault, since the reader names the place better. For the same reason it is not
            // checked whether the bracket is of the matching kind.
            if (levels.isEmpty())
                return true;
            levels.removeLast();
        } else if (c == ',') {
            // In an object the next string is a key again; in a list the next entry begins.
            if (!levels.isEmpty()) {
                Level &level = levels.last();
                if (level.object)
                    level.expectKey = true;
                else
                    ++level.index;
            }
        } else if (c == '"') {
            // Runs to the closing quote and takes a backslash together with the byte after it, so
            // \" does not end the string. Brackets and commas inside a string are passed over this
            // way and do not count as structure.
            int end = i + 1;
            while (end < size && data[end] != '"')
                end += data[end] == '\\' ? 2 : 1;
            // end may be one past the size when the text stops right after a backslash, hence the
            // comparison with >=.
            if (end >= size)
                return true;
            // A string is a key only at the start of an object or after a comma. After it
            // expectKey is off, so a string value that follows is skipped and not taken for a key.
            if (!levels.isEmpty() && levels.last().object && levels.last().expectKey) {
                Level &level = levels.last();
                const QString key = decodedText(data + i + 1, end - i - 1);
                const auto first = level.keys.constFind(key);
                // The first position is kept, so with a key given three times both repeats point
                // back to the first.
                if (first != level.keys.constEnd()) {
                    check.setPlace(level.place);
                    check.fault(QStringLiteral("duplicate key \"%1\" at %2 (first at %3)")
                                    .arg(shown(key), places.of(i), places.of(*first)));
                } else {
                    level.keys.insert(key, i);
                }
                // Set for a duplicate as well, because the place of whatever the value opens is
                // derived from this key.
                level.key = key;
                level.expectKey = false;
            }
            // Leaves i on the closing quote; the increment below steps past it. Otherwise that
            // quote would be taken for the start of a new string.
            i = end;
        }
        ++i;
    }
    return true;
}

// The first character of a text that no name, report or database should carry: an unpaired
// surrogate, a control character (tab and line breaks only where lines are allowed), or a
// non-character. None of them is replaced: a name changed on loading would no longer be the
// name the author wrote, and two names could become one in the results.
QString textFault(const QString &qsText, bool bLines)
{
    int character = 0;
    for (int i = 0; i < qsText.size(); ++i) {
        // Counts characters as a reader sees them in the text: a surrogate pair is two units of
        // the string but moves this number by one.
        ++character;
        const QChar c = qsText.at(i);
        const ushort u = c.unicode();
        const QString code = QStringLiteral("U+%1").arg(u, 4, 16, QLatin1Char('0')).toUpper();
        // A valid pair is consumed whole, so any surrogate that reaches the next test stands
        // alone.
        if (c.isHighSurrogate() && i + 1 < qsText.size() && qsText.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            return QStringLiteral("an unpaired surrogate %1 at character %2")
                .arg(code)
                .arg(character);
        if (bLines && (u == '\t' || u == '\n' || u == '\r'))
            continue;
        if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            return QStringLiteral("the control character %1 at character %2")
                .arg(code)
                .arg(character);
        if (u == 0xfffe || u == 0xffff)
            return QStringLiteral("the non-character %1 at character %2").arg(code).arg(character);
    }
    return QString();
}

void checkText(Checker &check,
               const QString &qsField,
               const QString &qsText,
               int maxChars,
               bool bLines = false)
{
    // The length is measured in UTF-16 units. A text that is too long gets this one fault and is
    // not searched for odd characters as well.
    if (qsText.size() > maxChars) {
        check.fault(QStringLiteral("%1 has %2 characters, at most %3")
                        .arg(qsField)
                        .arg(qsText.size())
                        .arg(maxChars));
        return;
    }
    const QString fault = textFault(qsText, bLines);
    if (!fault.isEmpty())
        check.fault(QStringLiteral("%1 has %2").arg(qsField, fault));
}

// Declared ahead because the two functions call each other: an object checks its values, and a
// value may be an object.
void checkTexts(Checker &check, const QJsonValue &value, const QString &qsField, int maxChars);

void checkObjectTexts(Checker &check, const QJsonObject &object, const QString &qsPrefix)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        checkText(check, qsPrefix + QStringLiteral("a key"), it.key(), MaxTextChars);
        // An empty prefix marks the top of a step or of the settings, and there "name" has the
        // tighter limit. A "name" deeper down counts as an ordinary text.
        const bool name = qsPrefix.isEmpty() && it.key() == QLatin1String("name");
        checkTexts(check, it.value(), qsPrefix + it.key(), name ? MaxNameChars : MaxTextChars);
    }
}

// Every text of a value, at any depth (bounded by MaxNesting).
void checkTexts(Checker &check, const QJsonValue &value, const QString &qsField, int maxChars)
{
    if (value.isString()) {
        checkText(check, qsField, value.toString(), maxChars);
    } else if (value.isArray()) {
        const QJsonArray list = value.toArray();
        // Entries of a list are reported under the list's own field name, without their position.
        for (const QJsonValue &entry : list)
            checkTexts(check, entry, qsField, MaxTextChars);
    } else if (value.isObject()) {
        // The prefix grows with the depth, so a fault in a nested text names its path, as in
        // "screening risk_percent".
        checkObjectTexts(check, value.toObject(), qsField + QLatin1Char(' '));
    }
}

// The bounds and the text rule over the whole plan, before anything else looks at it.
void checkPlanTexts(Checker &check, const QJsonObject &top)
{
    for (auto it = top.begin(); it != top.end(); ++it) {
        // The round before may have left the place on a step or on the settings, so it is cleared
        // for each key.
        check.setPlace(QString());
        checkText(check, QStringLiteral("a key"), it.key(), MaxTextChars);
        const QString key = it.key();
        const QJsonValue value = it.value();
        if (key == QLatin1String("steps") && value.isArray()) {
            const QJsonArray list = value.toArray();
            // Too many steps give one fault, and their texts are not looked at, which keeps the
            // work bounded.
            if (list.size() > MaxSteps) {
                check.fault(QStringLiteral("steps has %1 steps, at most %2")
                                .arg(list.size())
                                .arg(MaxSteps));
                continue;
            }
            for (int i = 0; i < list.size(); ++i) {
                check.setPlace(QStringLiteral("step %1").arg(i + 1));
                if (list.at(i).isObject())
                    checkObjectTexts(check, list.at(i).toObject(), QString());
                else
                    checkTexts(check, list.at(i), QStringLiteral("the step"), MaxTextChars);
            }
        } else if (key == QLatin1String("settings") && value.isObject()) {
            check.setPlace(QStringLiteral("settings"));
            checkObjectTexts(check, value.toObject(), QString());
        } else if (key == QLatin1String("description") && value.isString()) {
            // The description has its own length limit, and it is the one text in which tabs and
            // line breaks are allowed.
            checkText(check, key, value.toString(), MaxDescriptionChars, true);
        } else {
            checkTexts(check, value, key,
                       key == QLatin1String("name") ? MaxNameChars : MaxTextChars);
        }
    }
    check.setPlace(QString());
}

// Shared by readPlanFile() and parse(), so both report the same limit. The "1 MiB" in the text is
// fixed and has to be changed along with MaxFileBytes.
QString sizeFault()
{
    return QStringLiteral("the file is larger than %1 bytes (1 MiB), the most a plan may have")
        .arg(MaxFileBytes);
}

// The plan's bytes, from a regular file only: a pipe, a device or a folder at the name is
// refused without waiting on it or reading it.
bool readPlanFile(const QString &qsFileName, QByteArray *bytes, QString *qsError)
{
    const auto notRegular = [qsError](const QString &qsKind) {
        *qsError = QStringLiteral("%1, not a regular file; a plan is read from a regular file only")
                       .arg(qsKind);
        return false;
    };
    QFile file;
#ifdef Q_OS_UNIX
    // Non-blocking, so a pipe cannot hold the program until someone writes to it; a link is
    // followed, as a user's plan may well be one.
    int fd = -1;
    // A signal can interrupt open() before it has done anything; that is no fault of the file, so
    // the call is repeated.
    do {
        // O_CLOEXEC keeps child processes from inheriting the descriptor, and O_NOCTTY keeps a
        // terminal at this name from becoming the program's controlling terminal.
        fd = ::open(QFile::encodeName(qsFileName).constData(),
                    O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *qsError = QStringLiteral("cannot be read: %1")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // The open descriptor is examined, not the name, so the check and the later read concern the
    // same file even if the name is pointed elsewhere in between.
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return notRegular(S_ISFIFO(info.st_mode)   ? QStringLiteral("a named pipe")
                          : S_ISDIR(info.st_mode)  ? QStringLiteral("a folder")
                          : S_ISSOCK(info.st_mode) ? QStringLiteral("a socket")
                                                   : QStringLiteral("a device"));
    }
    // Refused on the reported size, before anything is read into memory.
    if (info.st_size > MaxFileBytes) {
        ::close(fd);
        *qsError = sizeFault();
        return false;
    }
    // With AutoCloseHandle the QFile closes the descriptor once it has taken it over. Before that
    // it belongs to this function, so each earlier way out closes it by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *qsError = QStringLiteral("cannot be read: %1").arg(file.errorString());
        return false;
    }
#else
    // A name that does not exist passes this test on purpose of the message: open() below then
    // fails and gives the system's reason.
    const QFileInfo info(qsFileName);
    if (info.exists() && !info.isFile())
        return notRegular(info.isDir() ? QStringLiteral("a folder") : QStringLiteral("a device"));
    if (info.size() > MaxFileBytes) {
        *qsError = sizeFault();
        return false;
    }
    file.setFileName(qsFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *qsError = QStringLiteral("cannot be read: %1").arg(file.errorString());
        return false;
    }
#endif
    // One byte more than the bound shows a file that grew after it was looked at.
    *bytes = file.read(MaxFileBytes + 1);
    // read() returns an empty or shortened array on an error, which looks like an empty or short
    // file, so the error state has to be asked for separately.
    if (file.error() != QFileDevice::NoError) {
        *qsError = QStringLiteral("cannot be read: %1").arg(file.errorString());
        return false;
    }
    if (bytes->size() > MaxFileBytes) {
        *qsError = sizeFault();
        return false;
    }
    return true;
}

} // namespace

// The reverse of kindInfo(). A kind without a row in the table gives an empty text.
QString kindName(StepKind kind)
{
    for (const KindInfo &info : kinds()) {
        if (info.kind == kind)
            return QLatin1String(info.name);
    }
    return {};
}

// The names come in the order of the table, which is also the order in which the messages about a
// missing or unknown type list them.
QStringList kindNames()
{
    QStringList names;
    for (const KindInfo &info : kinds())
        names << QLatin1String(info.name);
    return names;
}

// The reference shares the plan's baud rate and framing; its port and, if the plan names one, its
// interface differ. With "two-wire" for the unit and nothing for the reference, both use two-wire.
zt_serial_line::Settings Settings::referenceLine(const QString &qsPort) const
{
    zt_serial_line::Settings out = line;
    out.port = qsPort;
    out.testInterface = referenceInterface.value_or(line.testInterface);
    return out;
}

LoadResult parse(const QByteArray &qbaJson)
{
    LoadResult result;
    Checker check(&result.errors);
    // load() has already applied this bound, but parse() can also be called with bytes from
    // elsewhere. It also comes before Places and the scan, which walk through the whole text.
    if (qbaJson.size() > MaxFileBytes) {
        check.fault(sizeFault());
        return result;
    }
    const Places places(qbaJson);
    // Structure faults wait until the text is known to be JSON: in broken text they could be
    // the scanner's misreading; nesting beyond the bound is told at once, the reader would
    // only have recursed into it.
    QStringList structure;
    // A separate checker with its own list, so that its findings can be held back until the reader
    // has accepted the text.
    Checker structureCheck(&structure);
    if (!scanStructure(structureCheck, qbaJson, places)) {
        structureCheck.finish();
        result.errors = structure;
        return result;
    }
    // Runs after the scan has bounded the nesting. Of a key given twice it would keep the last
    // value, so the duplicates found earlier must be reported and the document not used.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(qbaJson, &error);
    if (error.error != QJsonParseError::NoError) {
        // The parser stops one past the character it could not take.
        check.fault(QStringLiteral("not valid JSON: %1 at %2")
                        .arg(error.errorString(), places.of(qMax(0, error.offset - 1))));
        return result;
    }
    if (!structure.isEmpty()) {
        structureCheck.finish();
        result.errors = structure;
        return result;
    }
    if (!document.isObject()) {
        check.fault(QStringLiteral("a plan is a JSON object with \"name\" and \"steps\""));
        return result;
    }
    const QJsonObject top = document.object();
    // A file beyond the bounds or with text no report can carry is refused before its values
    // are looked at, so no message quotes what it holds.
    checkPlanTexts(check, top);
    // Ends here on any text fault, so the code below can take names and keys to be within the
    // length limits.
    if (check.hasFaults()) {
        check.finish();
        return result;
    }
    check.unknownKeys(top, {"name", "description", "settings", "steps"}, QString());
    // A reference into the result, so what is read is stored in place. The plan may be partly
    // filled when ok is false and should not be run then.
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
    // parseSettings() leaves its place set; without this a missing "steps" would be reported under
    // "settings".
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
            // The entry is skipped but the loop goes on, and i still counts it, so later faults
            // name the step by its position in the file.
            if (!list.at(i).isObject()) {
                check.fault(QStringLiteral("must be an object, not %1").arg(typeOf(list.at(i))));
                continue;
            }
            Step step;
            parseStep(check, list.at(i).toObject(), &step);
            // A step with faults is appended too, since the loop is there to check the remaining
            // steps; ok below stays false in that case.
            plan.steps << step;
        }
    }
    // Must come before ok is set and the result returned, as it may still add the line about
    // unlisted faults.
    check.finish();
    result.ok = result.errors.isEmpty();
    return result;
}

// A file that cannot be read gives a result with a single error, ok left at its default and no
// plan. Errors of content come from parse(), so callers handle both in the same way.
LoadResult load(const QString &qsFileName)
{
    QByteArray bytes;
    QString error;
    if (!readPlanFile(qsFileName, &bytes, &error)) {
        LoadResult result;
        result.errors << error;
        return result;
    }
    return parse(bytes);
}

// Meaningful for steps whose kind sets a BLE command in parseStep(); for EDR, wait and probe steps
// the command is just the default. For a sweep it gives the receiver's command, with the PHY as
// the plan has it.
QByteArray bleFrame(const Step &step)
{
    return zt_hci::bleFrame(step.command, step.ble);
}

} // namespace zt_plan
