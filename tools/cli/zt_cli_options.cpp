/*
 * Turns a command line into a checked request, or into one error text at the first thing that does
 * not fit, without opening a port. addOptions() registers the options for both parsing and help;
 * parseArguments() then settles the kind, the line settings and the shared options before it
 * branches into probe, per, edr, or ble and sweep. Texts become protocol codes through the shared
 * value tables, and for single tests and sweeps the codes become a step with its frame and
 * expected reply. Option names come from the plan's key table, so lookups go through given(),
 * which finds the spelling the user typed. The order of the checks matters, as later ones rely on
 * what earlier ones have filled in or ruled out.
 */
#include "zt_cli_options.h"

#include "zt_plan_keys.h"
#include "zt_screening.h"
#include "zt_serial_line.h"
#include "zt_sondry_test.h"
#include "zt_sweep.h"
#include "zt_test_values.h"

#include <QCommandLineParser>

#include <cmath>
#include <limits>

using zt_hci::BleCommand;
using zt_test_values::BleField;
using zt_test_values::EdrField;
using P = zt_plan_keys::Parameter;
using zt_plan_keys::option;

namespace zt_cli {

namespace {

// The plan's bound for a dwell.
constexpr int MaxDwellMs = 3600000;

struct FieldOption
{
    const char *name;
    const char *valueName;
    const char *description;
};

// An option's names from the table: its own, then an older spelling, unless that spelling is
// another value's own option (--power is the BR/EDR level's and still sets the BLE one).
QStringList names(P parameter)
{
    QStringList names;
    for (const QString &name : zt_plan_keys::optionNames(parameter)) {
        // True when the spelling is the main option of a different parameter. For P::Level the
        // spelling "power" is option(P::Power), so it is left out here; otherwise addOptions()
        // would register --power a second time, which the parser refuses.
        bool other = false;
        for (const P each : zt_plan_keys::parameters())
            other = other || (each != parameter && option(each) == name);
        if (!other)
            names << name;
    }
    return names;
}

// The spelling of an option as it was given, so a message quotes the user; the name itself
// when it was not given or the table does not know it.
QString given(const QCommandLineParser &parser, const QString &qsName)
{
    // Each older spelling is registered as a parser option of its own, so asking the parser for
    // the main name misses a value given under an alias. The names actually used are therefore
    // compared with all spellings of the same parameter.
    const QStringList used = parser.optionNames();
    for (const P parameter : zt_plan_keys::parameters()) {
        const QStringList all = names(parameter);
        if (!all.contains(qsName))
            continue;
        // With two spellings of one value on the command line, the order of the table decides and
        // not the order typed: the main name comes first and wins.
        for (const QString &name : all) {
            if (used.contains(name))
                return name;
        }
    }
    // Names outside the table, such as port or csv, come back as they are. So does the baud option
    // when typed as -b: the parser holds both as one option, so the long name finds it.
    return qsName;
}

// Asks for the spelling in use, so an alias counts as the option itself. Use this and
// optionValue() rather than the parser's own calls for any name from the table, or older spellings
// are accepted by the parser and then ignored.
bool isSet(const QCommandLineParser &parser, const QString &qsName)
{
    return parser.isSet(given(parser, qsName));
}

// Gives an empty string when the option is absent, because no option is registered with a default.
// The port, file and reference options rely on that: empty stands for not given. When an option is
// repeated under one spelling, the parser returns the last value.
QString optionValue(const QCommandLineParser &parser, const QString &qsName)
{
    return parser.value(given(parser, qsName));
}

// Options that carry a page's value, by the field they set; the BLE level is also read from
// --power, as it always was.
QString bleOptionName(const QCommandLineParser &parser, BleField field)
{
    // This walks the full list of spellings and not names(), because names() drops --power from
    // the BLE level. With --power 7 alone the level's name is "power"; with --level 3 --power 7
    // the main name is met first and 3 is used. When neither is given the main name is returned,
    // and isSet() on it is then false.
    const P parameter = zt_plan_keys::bleParameter(field);
    for (const QString &name : zt_plan_keys::optionNames(parameter)) {
        if (parser.isSet(name))
            return name;
    }
    return option(parameter);
}

QString edrOptionName(EdrField field)
{
    return option(zt_plan_keys::edrParameter(field));
}

// The order here is the order in which parseBle() and parseEdr() look at the options, so it
// decides which of several bad values is reported. A BLE field missing from this list would be
// neither read for ble nor refused for edr.
const QList<BleField> &allBleFields()
{
    static const QList<BleField> fields{BleField::Channel,         BleField::Length,
                                        BleField::Payload,         BleField::Phy,
                                        BleField::ModulationIndex, BleField::Power};
    return fields;
}

void addOptions(QCommandLineParser *parser)
{
    // A single dash before a word means a long option, so -channel 19 reads as --channel 19 and
    // not as a run of one-letter options.
    parser->setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Lets options follow the kind and the command, as in "ble RX_TEST_CMD --channel 19";
    // otherwise everything after "ble" would count as positional.
    parser->setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser->addOptions({
        {{"h", "help"}, "Shows this help with examples."},
        {{"v", "version"}, "Shows the version."},
        {{"p", "port"}, "Serial port the device is on (for example /dev/ttyUSB0).", "name"},
        {QStringList{"b", option(P::Baud)},
         "Baud rate; 0x prefix hexadecimal, leading 0 octal, else decimal. Default 57600.", "rate"},
        {option(P::DataBits), "Data bits: 8, 7, 6 or 5. Default 8.", "bits"},
        {option(P::Parity), "Parity: None, Even, Odd, Mark or Space. Default None.", "parity"},
        {option(P::StopBits), "Stop bits: 1, 1.5 or 2. Default 1.", "bits"},
        {option(P::Flow), "Flow control: NoFlow, Hardware or Software. Default NoFlow.", "type"},
        {option(P::Interface),
         "Test interface the device speaks: hci, or two-wire (the 2-wire UART test interface: "
         "LE tests only, no capture; 19200 baud unless --baud is given). Default hci.",
         "type"},
        {option(P::RepeatCount),
         "Attempts per test and wait rounds per attempt, 1..100. Default: the settings file's "
         "repeat_count (3).",
         "n"},
        {option(P::RepeatIntervalMs),
         "Time-out of each single wait in ms, 1..60000. Default: the settings file's "
         "repeat_interval (500).",
         "ms"},
        {option(P::Channel),
         "BLE: channel 0..39 or its entry \"(19 - 2440)\". BR/EDR: channel 0..78. Default 0.",
         "value"},
        {option(P::Length), "BLE test data length: \"0x25\" or 0..255. Default 0x0.", "value"},
        {option(P::Payload),
         "BLE payload: \"PRBS9\", \"11110000\", \"10101010\", \"PRBS15\", \"11111111\", "
         "\"00000000\", \"00001111\", \"01010101\", transmitters also \"single carrier\"; or "
         "the code 0..7 (0xf0 single carrier). Default PRBS9.",
         "value"},
        {option(P::Phy),
         "BLE PHY: \"LE 1M PHY\", \"LE 2M PHY\", \"LE Coded PHY\" (receiver) or \"LE Coded PHY "
         "with S=8\", \"LE Coded PHY with S=2\" (transmitter); or the HCI code 1..4. Default "
         "LE 1M PHY.",
         "value"},
        {option(P::Modulation), "BLE modulation index: \"standard\", \"stable\", or 0, 1.",
         "value"},
        {option(P::Level),
         "BLE POWER_TEST_CMD transmit power level 0..10 (--power sets it too). Default 0.",
         "value"},
        {option(P::Power), "Transmit power level 0..10 (BLE POWER_TEST_CMD and BR/EDR). Default 0.",
         "value"},
        {option(P::Mode), "BR/EDR mode: TX or RX (or 0, 1). Default TX.", "value"},
        {option(P::PacketType),
         "BR/EDR packet type: \"1-DH1\" .. \"3-DH5\" or 0..8. Default 1-DH1.", "value"},
        {option(P::Hopping), "BR/EDR hopping: OFF or ON (or 0, 1). Default OFF.", "value"},
        {option(P::DataType),
         "BR/EDR data type: \"Pn9\" or \"Single carrier\" (or 0, 1). Default Pn9.", "value"},
        {option(P::Channels),
         "Sweep: channels, e.g. \"0-39\", \"0,19,39\", \"0-38:2\". Default 0-39.", "list"},
        {option(P::DwellMs), "Sweep: time on each channel in ms, 1..3600000. Default 1000.", "ms"},
        {"packet-rate",
         "Sweep: highest packet rate per second the receiver can see, used to split long "
         "dwells so the packet counter (16 bits, 15 on two-wire) cannot wrap. Default: the "
         "PHY's (1600, coded 800).",
         "n"},
        {"csv",
         "Sweep: write channel, frequency in MHz and packets to this file. PER: channel, MHz, "
         "expected, received, PER and verdict.",
         "file"},
        {option(P::Reference),
         "PER: serial port of the reference device (golden unit) that transmits while the "
         "device under test receives; same line settings as --port.",
         "name"},
        {option(P::ReferenceInterface),
         "PER with --reference: the test interface the reference speaks, hci or two-wire. "
         "Default: the --interface of the device under test.",
         "type"},
        {option(P::Packets),
         "PER against an external tester: packets the tester sends on each channel, e.g. "
         "1500.",
         "n"},
        {option(P::LimitPercent),
         "PER: highest passing packet error rate in percent, 0..100. Default 30.8.", "percent"},
        {"stop-on-error", "PER: end the sweep at the first channel that fails."},
        {"screen",
         "PER with --reference: screening, each channel ends as soon as its verdict is "
         "statistically certain (a sequential test on the loss rate); a channel still open "
         "after --max-dwell-ms takes the fixed verdict and is marked undecided."},
        {option(P::RiskPercent),
         "With --screen: risk in percent of a wrong verdict for a board at least --band-percent "
         "from "
         "the limit, 0..50 exclusive. Default 0.1.",
         "percent"},
        {option(P::BandPercent),
         "With --screen: indifference band around the limit in percentage points; inside it "
         "either verdict may be given. Default 5.",
         "points"},
        {option(P::MaxDwellMs),
         "With --screen: longest time on a channel in ms. Default: --dwell-ms.", "ms"},
        {"json",
         "One JSON object per line: one per log line and a last one with the result (probe: "
         "one object with the decoded fields); every field is listed below under JSON output."},
        {"color", "Colour the log lines: auto (on a terminal), always or never.", "when"},
        {"log", "Append every log line to this file.", "file"},
        {"capture",
         "Write every frame sent and all bytes received to this BTSnoop file. An existing file "
         "is refused (the window appends to its capture instead); see --overwrite. per with "
         "--reference also writes the reference's frames beside it, run.btsnoop giving "
         "run.reference.btsnoop.",
         "file"},
        {"overwrite", "With --capture: replace an existing capture file."},
    });
    // Older spellings still work, unlisted: the help shows each value under one name.
    for (const P parameter : zt_plan_keys::parameters()) {
        // mid(1) skips the main name, which is already registered above with its description.
        for (const QString &alias : names(parameter).mid(1)) {
            // The value name is what makes the parser expect a value. Without it the alias would
            // be a plain switch, and the text after it would turn up as a stray positional
            // argument.
            QCommandLineOption hidden(alias, QString(), QStringLiteral("value"));
            hidden.setFlags(QCommandLineOption::HiddenFromHelp);
            parser->addOption(hidden);
        }
    }
    // The completion reads the kinds from this first sentence.
    parser->addPositionalArgument("kind",
                                  "ble, edr, sweep, per, probe, plan or results. probe: what the "
                                  "device is and which tests it offers; plan: a test plan on one "
                                  "or more devices; results: the results recorded (both: "
                                  "sondry-cli plan --help).");
    parser->addPositionalArgument("command",
                                  "ble/sweep: RX_TEST_CMD, EN_RX_TEST_CMD, TX_TEST_CMD, "
                                  "EN_TX_TEST_CMD, TEST_END_CMD, LE_RESET_CMD, POWER_TEST_CMD.");
}

// Builds a fresh result that carries the message alone, so whatever a failing parser had already
// written into the request is dropped. ok is not touched here; it is set to true just at the
// accepting exits of parseArguments().
ParseResult refuse(const QString &qsError)
{
    ParseResult result;
    result.error = qsError;
    return result;
}

// A line setting's option through the window's mapping; the error names the accepted texts.
bool lineSetting(const QCommandLineParser &parser,
                 const QString &qsName,
                 const QString &qsCaption,
                 const QStringList &texts,
                 std::optional<qint32> (*fromText)(const QString &),
                 qint32 *value,
                 QString *error)
{
    // An absent option is a success that leaves *value alone, so the caller must load it with the
    // current setting beforehand.
    if (!isSet(parser, qsName))
        return true;
    const QString text = optionValue(parser, qsName);
    const std::optional<qint32> mapped = fromText(text);
    if (!mapped) {
        *error = QStringLiteral("ERROR: Invalid %1 %2, accepted: %3")
                     .arg(qsCaption, text, texts.join(QStringLiteral(", ")));
        return false;
    }
    *value = *mapped;
    return true;
}

// Fills the line settings over the defaults already in *line. A missing port is not refused here:
// parseArguments() checks it in each kind's branch after the options, so a wrong option is
// reported before a missing port.
bool parseLine(const QCommandLineParser &parser, zt_serial_line::Settings *line, QString *error)
{
    line->port = optionValue(parser, "port");
    const QString baud = option(P::Baud);
    // Kept apart from the rate itself because the default depends on the interface: 57600 in
    // general, 19200 on two-wire. Whether the user asked for 57600 or merely got it cannot be told
    // from the number.
    line->baudChosen = isSet(parser, baud);
    if (line->baudChosen && !parseBaud(optionValue(parser, baud), &line->baudRate)) {
        *error = QStringLiteral("ERROR: Invalid Baudrate %1, expected 0..2147483647 (0x prefix "
                                "hexadecimal, leading 0 octal)")
                     .arg(optionValue(parser, baud));
        return false;
    }
    // lineSetting() writes through a qint32 pointer, while the fields are QSerialPort enums, so
    // the values travel through plain integers. They start from the current settings, which an
    // absent option then keeps, and are cast back once all four texts have been accepted.
    qint32 dataBits = line->dataBits;
    qint32 parity = line->parity;
    qint32 stopBits = line->stopBits;
    qint32 flowControl = line->flowControl;
    if (!lineSetting(parser, option(P::DataBits), "Data Bits", zt_serial_line::dataBitsTexts(),
                     zt_serial_line::dataBitsFromText, &dataBits, error)
        || !lineSetting(parser, option(P::Parity), "Parity", zt_serial_line::parityTexts(),
                        zt_serial_line::parityFromText, &parity, error)
        || !lineSetting(parser, option(P::StopBits), "Stop Bits", zt_serial_line::stopBitsTexts(),
                        zt_serial_line::stopBitsFromText, &stopBits, error)
        || !lineSetting(parser, option(P::Flow), "Flow Type", zt_serial_line::flowControlTexts(),
                        zt_serial_line::flowControlFromText, &flowControl, error))
        return false;
    // The interface must be settled here, since parsePer() takes it as the reference's default and
    // the capture check in parseArguments() reads it.
    if (isSet(parser, option(P::Interface))
        && !parseInterface(option(P::Interface), optionValue(parser, option(P::Interface)),
                           &line->testInterface, error))
        return false;
    line->dataBits = QSerialPort::DataBits(dataBits);
    line->parity = QSerialPort::Parity(parity);
    line->stopBits = QSerialPort::StopBits(stopBits);
    line->flowControl = QSerialPort::FlowControl(flowControl);
    return true;
}

// A whole number within low..high; a value outside is refused, never bounded quietly.
bool parsePositive(const QCommandLineParser &parser,
                   const QString &name,
                   int low,
                   int high,
                   int *value,
                   QString *error)
{
    // An absent option keeps the default the caller put in *value, and that default is not checked
    // against the range.
    if (!isSet(parser, name))
        return true;
    bool ok = false;
    // toInt() reads decimal and clears ok for an empty text, trailing letters or a number too
    // large for int. For a dwell with the range 1..3600000, "1000" is stored, while "0", "1.5",
    // "1000ms" and "3600001" all end in the error below.
    const int v = optionValue(parser, name).toInt(&ok);
    if (!ok || v < low || v > high) {
        *error = QStringLiteral("ERROR: Invalid --%1 \"%2\", expected a whole number %3..%4")
                     .arg(given(parser, name), optionValue(parser, name))
                     .arg(low)
                     .arg(high);
        return false;
    }
    *value = v;
    return true;
}

// BLE values: each option given must be one the command uses; BR/EDR-only options are refused.
bool parseBle(const QCommandLineParser &parser,
              BleCommand command,
              bool bChannelFromSweep,
              zt_hci::BleParameters *parameters,
              QString *error)
{
    // Runs before the BLE values are read, so a mixed command line is told that the option belongs
    // to the other radio and not that a value is wrong.
    for (const EdrField field : zt_test_values::edrFields()) {
        const QString name = edrOptionName(field);
        // Channel and power are exempt because both kinds share them: --channel 19 is valid for
        // ble and edr, and --power also sets the BLE level. For a sweep --channel gets its own
        // refusal further down.
        if (field != EdrField::Channel && field != EdrField::Power && isSet(parser, name)) {
            *error = QStringLiteral("ERROR: --%1 is a BR/EDR option, %2 does not take it")
                         .arg(name, zt_hci::bleCommandName(command));
            return false;
        }
    }
    for (const BleField field : allBleFields()) {
        const QString name = bleOptionName(parser, field);
        if (!isSet(parser, name))
            continue;
        // The sweep sets the channel itself from its list, so a single channel beside it would
        // have no effect.
        if (field == BleField::Channel && bChannelFromSweep) {
            *error = QStringLiteral("ERROR: A sweep takes --channels, not --channel");
            return false;
        }
        // The command takes part in the check, because what a field accepts depends on it: by the
        // help text "single carrier" is a payload for transmitters, and "LE Coded PHY with S=2" is
        // a transmitter's PHY. A value that is valid elsewhere can thus be refused here, with the
        // table's own message.
        const zt_test_values::Value value
            = zt_test_values::bleValue(command, field, optionValue(parser, name));
        if (!value.ok) {
            *error = value.error;
            return false;
        }
        // Fields without an option keep what the caller's parameters held, so the defaults live in
        // BleParameters and not in this function.
        zt_test_values::setBleParameterCode(parameters, field, value.code);
    }
    return true;
}

// The counterpart of parseBle(): BLE options are refused first, then each BR/EDR option given is
// turned into its code. The frame is not built here but by edrStep(), once all values are
// accepted.
bool parseEdr(const QCommandLineParser &parser, zt_hci::EdrParameters *parameters, QString *error)
{
    for (const BleField field : allBleFields()) {
        const QString name = bleOptionName(parser, field);
        // --power has to pass although it is also a spelling of the BLE level. With --power 10
        // alone, bleOptionName() answers "power", which equals the BR/EDR name and is let through.
        // With --level 3 it answers "level", and the option is refused.
        if (field != BleField::Channel && name != edrOptionName(EdrField::Power)
            && isSet(parser, name)) {
            *error = QStringLiteral("ERROR: --%1 is a BLE option, edr does not take it").arg(name);
            return false;
        }
    }
    for (const EdrField field : zt_test_values::edrFields()) {
        const QString name = edrOptionName(field);
        if (!isSet(parser, name))
            continue;
        const zt_test_values::Value value
            = zt_test_values::edrValue(field, optionValue(parser, name));
        if (!value.ok) {
            *error = value.error;
            return false;
        }
        zt_test_values::setEdrParameterCode(parameters, field, value.code);
    }
    return true;
}

// The PER sweep's options: the transmitter's PHY, length and payload, the receiver's index.
bool parsePer(const QCommandLineParser &parser, Request *request, QString *error)
{
    zt_per_setup &per = request->per;
    request->referencePort = optionValue(parser, option(P::Reference));
    // The reference speaks the same interface as the device under test unless told otherwise, so
    // parseLine() must have run before this.
    request->referenceInterface = request->line.testInterface;
    const QString referenceInterface = option(P::ReferenceInterface);
    if (isSet(parser, referenceInterface)) {
        if (request->referencePort.isEmpty()) {
            *error = QStringLiteral("ERROR: --%1 goes with --%2")
                         .arg(referenceInterface, option(P::Reference));
            return false;
        }
        if (!parseInterface(referenceInterface, optionValue(parser, referenceInterface),
                            &request->referenceInterface, error))
            return false;
    }
    // The presence of a reference port alone picks the mode, and the packet count and screening
    // checks below depend on it. This has to stay ahead of them.
    per.mode = request->referencePort.isEmpty() ? zt_per_setup::Mode::ExternalTester
                                                : zt_per_setup::Mode::GoldenUnit;
    // These have no place in a PER run: the channel comes from --channels, and the others are
    // power levels or BR/EDR settings. They are refused by name, so that a user does not believe a
    // given --power took effect.
    for (const P parameter :
         {P::Channel, P::Level, P::Power, P::Mode, P::PacketType, P::Hopping, P::DataType}) {
        const QString name = option(parameter);
        if (isSet(parser, name)) {
            *error = QStringLiteral("ERROR: per does not take --%1").arg(given(parser, name));
            return false;
        }
    }
    // Pairs each field with the command whose rules its text must meet and with the byte that
    // receives the code. The first three are checked as for a transmitter, so "LE Coded PHY with
    // S=2" is accepted; the modulation index is checked as for a receiver.
    const struct
    {
        BleField field;
        BleCommand command;
        quint8 *code;
    } fields[] = {
        {BleField::Phy, BleCommand::EnTxTest, &per.phy},
        {BleField::Length, BleCommand::EnTxTest, &per.dataLength},
        {BleField::Payload, BleCommand::EnTxTest, &per.payload},
        {BleField::ModulationIndex, BleCommand::EnRxTest, &per.modulationIndex},
    };
    for (const auto &entry : fields) {
        const QString name = bleOptionName(parser, entry.field);
        // No option leaves the byte at the default from zt_per_setup.
        if (!isSet(parser, name))
            continue;
        const zt_test_values::Value value
            = zt_test_values::bleValue(entry.command, entry.field, optionValue(parser, name));
        if (!value.ok) {
            *error = value.error;
            return false;
        }
        *entry.code = value.code;
    }
    // The transmitter's rules accept a single carrier as a payload, so the loop above lets it
    // through and it has to be caught here. It is an unmodulated tone, so there would be nothing
    // for the receiver to count.
    if (per.payload == zt_test_values::SingleCarrierCode) {
        *error = QStringLiteral("ERROR: A single carrier has no packets to count");
        return false;
    }
    const QString channels = option(P::Channels);
    // Without the option all 40 BLE channels are measured, and 39 is the highest number a list may
    // contain. The parser sets the error text itself, as for the sweep.
    if (!zt_sweep::parseChannels(isSet(parser, channels) ? optionValue(parser, channels)
                                                         : QStringLiteral("0-39"),
                                 39, &per.channels, error))
        return false;
    if (!parsePositive(parser, option(P::DwellMs), 1, MaxDwellMs, &per.dwellMs, error))
        return false;
    const QString expected = option(P::Packets);
    // The count and the mode must match. An external tester cannot tell how many packets it sent,
    // so the user has to say it; a reference supplies its own count, so a number beside it is
    // refused.
    if (isSet(parser, expected)) {
        bool ok = false;
        per.expectedPerChannel = optionValue(parser, expected).toLongLong(&ok);
        // Zero is refused since an error rate over no packets has no value. The number is read as
        // 64 bits, so counts beyond the range of int are accepted.
        if (!ok || per.expectedPerChannel < 1) {
            *error = QStringLiteral("ERROR: Invalid --%1 \"%2\", expected a number of "
                                    "at least 1")
                         .arg(given(parser, expected), optionValue(parser, expected));
            return false;
        }
        if (per.mode == zt_per_setup::Mode::GoldenUnit) {
            *error = QStringLiteral("ERROR: --%1 is for an external tester; with "
                                    "--reference the count comes from the reference")
                         .arg(given(parser, expected));
            return false;
        }
    } else if (per.mode == zt_per_setup::Mode::ExternalTester) {
        *error = QStringLiteral("ERROR: per needs --reference PORT (golden unit) or --expected "
                                "N (packets an external tester sends per channel)");
        return false;
    }
    const QString limit = option(P::LimitPercent);
    if (isSet(parser, limit)) {
        bool ok = false;
        // Both ends are allowed: 0 passes a channel without loss, 100 accepts any loss rate. The
        // value is stored before it is checked, which does no harm because a refusal discards the
        // whole request.
        per.limitPercent = optionValue(parser, limit).toDouble(&ok);
        // "nan" converts and compares false with both ends of the range.
        if (!ok || !std::isfinite(per.limitPercent) || per.limitPercent < 0
            || per.limitPercent > 100) {
            *error = QStringLiteral("ERROR: Invalid --%1 \"%2\", expected a percentage "
                                    "0..100 such as 30.8")
                         .arg(given(parser, limit), optionValue(parser, limit));
            return false;
        }
    }
    per.stopOnError = isSet(parser, "stop-on-error");
    per.screening.enabled = isSet(parser, "screen");
    // These tune the screening and would otherwise be ignored in silence, so without --screen each
    // of them is an error.
    for (const P parameter : {P::RiskPercent, P::BandPercent, P::MaxDwellMs}) {
        if (!per.screening.enabled && isSet(parser, option(parameter))) {
            *error = QStringLiteral("ERROR: --%1 goes with --screen")
                         .arg(given(parser, option(parameter)));
            return false;
        }
    }
    // Each name is paired with the address of its setting, so both numbers share one check. It
    // covers just that the text is a finite number; the permitted ranges are left to
    // zt_screening::check() below.
    for (const auto &[name, value] :
         {std::make_pair(option(P::RiskPercent), &per.screening.alphaPercent),
          std::make_pair(option(P::BandPercent), &per.screening.bandPercent)}) {
        if (!isSet(parser, name))
            continue;
        bool ok = false;
        *value = optionValue(parser, name).toDouble(&ok);
        if (!ok || !std::isfinite(*value)) {
            *error = QStringLiteral("ERROR: Invalid --%1 \"%2\", expected a number such as %3")
                         .arg(given(parser, name), optionValue(parser, name),
                              QLatin1String(name == option(P::RiskPercent) ? "0.1" : "5"));
            return false;
        }
    }
    // One --risk-percent serves for both kinds of wrong verdict. The copy must follow the loop, or
    // a given 0.5 would reach alphaPercent while betaPercent kept the default.
    per.screening.betaPercent = per.screening.alphaPercent;
    // Without the option maxDwellMs keeps its default; the help promises that --dwell-ms then sets
    // the limit.
    if (isSet(parser, option(P::MaxDwellMs))
        && !parsePositive(parser, option(P::MaxDwellMs), 1, MaxDwellMs, &per.screening.maxDwellMs,
                          error))
        return false;
    if (per.screening.enabled && per.mode != zt_per_setup::Mode::GoldenUnit) {
        *error = QStringLiteral("ERROR: --screen needs --reference: an external tester's burst "
                                "is fixed, so a channel cannot end early");
        return false;
    }
    if (per.screening.enabled) {
        // An empty text means the settings are accepted. The limit is passed along because the
        // band lies around it: with a limit of 30.8 and a band of 5 points, a clear verdict is
        // promised for boards at 25.8 and below or at 35.8 and above. The limit must therefore be
        // parsed before this.
        const QString refusal = zt_screening::check(per.screening, per.limitPercent);
        if (!refusal.isEmpty()) {
            *error = refusal;
            return false;
        }
    }
    request->csvFile = optionValue(parser, "csv");
    return true;
}

// The four commands that start a receiver or transmitter on a channel. The other accepted
// commands, TEST_END_CMD, LE_RESET_CMD and POWER_TEST_CMD, start no test that could be repeated
// over a list of channels.
bool isSweepCommand(BleCommand command)
{
    return command == BleCommand::RxTest || command == BleCommand::EnRxTest
           || command == BleCommand::TxTest || command == BleCommand::EnTxTest;
}

} // namespace

// Takes the option's name because two options share it, --interface and --reference-interface, and
// the message has to name the one that was wrong. *lineInterface is written on success alone, so a
// default loaded beforehand survives a refusal.
bool parseInterface(const QString &qsOption,
                    const QString &qsText,
                    zt_serial_line::Interface *lineInterface,
                    QString *qsError)
{
    const std::optional<zt_serial_line::Interface> parsed
        = zt_serial_line::interfaceFromText(qsText);
    if (!parsed) {
        *qsError = QStringLiteral("ERROR: Invalid --%1 \"%2\", accepted: hci, two-wire")
                       .arg(qsOption, qsText);
        return false;
    }
    *lineInterface = *parsed;
    return true;
}

QString twoWireCaptureError()
{
    return QStringLiteral("ERROR: --capture cannot be written on a two-wire line: a BTSnoop "
                          "capture holds HCI packets, the 2-wire interface has none");
}

bool parseBaud(const QString &qsText, qint32 *baud)
{
    // The text may be decimal, hexadecimal or octal: "115200" and "0x1C200" give the same rate.
    // The largest accepted value is 2147483647; 2147483648 still fits the unsigned type but is
    // refused below. On failure *baud keeps its old value.
    const std::optional<quint32> value = zt_serial_line::parseBaudText(qsText);
    // The serial port takes the rate signed: a larger one would turn negative. 0 stays
    // accepted, as the window takes it.
    if (!value || *value > quint32(std::numeric_limits<qint32>::max()))
        return false;
    *baud = qint32(*value);
    return true;
}

// Bundles what is needed to run one command: the bytes to send, the header its reply must start
// with, and the echo text for the log. All three come from the same command and parameters, so
// they must be rebuilt together when a parameter such as the channel changes.
Step bleStep(BleCommand command, const zt_hci::BleParameters &parameters)
{
    Step step;
    step.command = command;
    step.frame = zt_hci::bleFrame(command, parameters);
    step.expectedHeader = zt_hci::bleExpectedHeader(command);
    step.echo = zt_test_values::bleEcho(command, parameters);
    return step;
}

// bEdr is what marks the step as BR/EDR. command is not set here, so it has no meaning for such a
// step and must not be read without looking at bEdr first.
Step edrStep(const zt_hci::EdrParameters &parameters)
{
    Step step;
    step.bEdr = true;
    step.frame = zt_hci::edrFrame(parameters);
    step.expectedHeader = zt_hci::edrExpectedHeader();
    step.echo = zt_test_values::edrEcho(parameters);
    return step;
}

// Expects the full argument list with the program name first, since the parser skips that entry.
// The result is either accepted, with the request filled for its kind, or a refusal with one
// message. Nothing is printed and no file or port is opened, so the caller decides how to show an
// error and which exit code to use.
ParseResult parseArguments(const QStringList &arguments)
{
    QCommandLineParser parser;
    addOptions(&parser);
    // parse() reports failure to the caller, where process() would print a message and end the
    // program by itself.
    if (!parser.parse(arguments))
        return refuse(QStringLiteral("ERROR: ") + parser.errorText());

    ParseResult result;
    Request &request = result.request;
    // Help and version are answered before the kind and port are looked at, so "--help" alone is
    // enough. Help leaves the kind at its default. If both are given, help wins.
    if (isSet(parser, "help")) {
        result.ok = true;
        return result;
    }
    if (isSet(parser, "version")) {
        request.kind = Kind::Version;
        result.ok = true;
        return result;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return refuse(
            QStringLiteral("ERROR: Missing test kind: ble, edr, sweep, per, probe, plan or "
                           "results (see --help)"));
    const QString kind = positional.first();
    if (kind == "ble" || kind == "sweep") {
        request.kind = kind == "ble" ? Kind::Ble : Kind::Sweep;
        // Checked here because positional.at(1) is read further down and would be out of range
        // without a second argument.
        if (positional.size() < 2)
            return refuse(QStringLiteral("ERROR: Missing BLE command, accepted: %1")
                              .arg(zt_hci::bleCommandNames().join(QStringLiteral(", "))));
    } else if (kind == "edr") {
        request.kind = Kind::Edr;
    } else if (kind == "per") {
        request.kind = Kind::Per;
    } else if (kind == "probe") {
        request.kind = Kind::Probe;
    } else if (kind == "plan" || kind == "results") {
        // Reached only when an option before the kind belongs to the other kinds.
        return refuse(QStringLiteral("ERROR: %1 takes only its own options (see sondry-cli plan "
                                     "--help); the line settings come from the plan file")
                          .arg(kind));
    } else {
        return refuse(QStringLiteral("ERROR: Unknown test kind \"%1\", accepted: ble, edr, "
                                     "sweep, per, probe, plan, results")
                          .arg(kind));
    }
    // ble and sweep take a kind and a command, the other three a kind alone. The same number is
    // the index of the first surplus argument: "edr foo" has 2 arguments where 1 is expected, so
    // at(1) gives "foo" for the message.
    const int expectedPositional
        = request.kind == Kind::Edr || request.kind == Kind::Per || request.kind == Kind::Probe ? 1
                                                                                                : 2;
    if (positional.size() > expectedPositional)
        return refuse(QStringLiteral("ERROR: Unexpected argument \"%1\"")
                          .arg(positional.at(expectedPositional)));

    QString error;
    // These apply to every kind that gets this far. The chain stops at the first failure, so error
    // holds the message of that one. A repeat count or interval that is not given is left as the
    // request had it, so the settings file's value can apply.
    if (!parseLine(parser, &request.line, &error)
        || !parsePositive(parser, option(P::RepeatCount), 1, int(zt_sondry_test::MaxRepeatCount),
                          &request.repeatCount, &error)
        || !parsePositive(parser, option(P::RepeatIntervalMs), 1,
                          int(zt_sondry_test::MaxRepeatInterval), &request.repeatInterval, &error))
        return refuse(error);
    request.bJson = isSet(parser, "json");
    // The comparison is exact, so "Auto" is refused. Without the option the request keeps its
    // default colour mode.
    if (isSet(parser, "color")) {
        const QString when = optionValue(parser, "color");
        if (when == "auto")
            request.colour = Colour::Auto;
        else if (when == "always")
            request.colour = Colour::Always;
        else if (when == "never")
            request.colour = Colour::Never;
        else
            return refuse(QStringLiteral("ERROR: Invalid --color \"%1\", accepted: auto, "
                                         "always, never")
                              .arg(when));
    }
    request.logFile = optionValue(parser, "log");
    request.captureFile = optionValue(parser, "capture");
    request.bOverwrite = isSet(parser, "overwrite");
    // On its own the switch would have no capture file to replace.
    if (request.bOverwrite && request.captureFile.isEmpty())
        return refuse(QStringLiteral("ERROR: --overwrite goes with --capture"));
    // Asked for what cannot be: refused like any impossible pair of options, before a port
    // is opened.
    if (!request.captureFile.isEmpty()
        && request.line.testInterface == zt_serial_line::Interface::TwoWire)
        return refuse(twoWireCaptureError());

    // A probe has no test to set up, so it is finished here, before a frame is built, and needs no
    // more than the line settings and the shared options.
    if (request.kind == Kind::Probe) {
        QStringList testOptions{"packet-rate", "csv", "stop-on-error", "screen"};
        const QList<P> lineParameters{P::Baud, P::DataBits,    P::Parity,           P::StopBits,
                                      P::Flow, P::RepeatCount, P::RepeatIntervalMs, P::Interface};
        // The refused options are derived from the table: every parameter that is not a line or
        // repeat setting. A parameter added to the table is thus refused for a probe until it is
        // listed in lineParameters. The four names in testOptions above are not in the table and
        // have to be listed by hand.
        for (const P parameter : zt_plan_keys::parameters()) {
            if (!lineParameters.contains(parameter))
                testOptions << option(parameter);
        }
        for (const QString &name : testOptions) {
            if (isSet(parser, name))
                return refuse(
                    QStringLiteral("ERROR: probe does not take --%1").arg(given(parser, name)));
        }
        if (request.line.port.isEmpty())
            return refuse(QStringLiteral("ERROR: Missing --port"));
        result.ok = true;
        return result;
    }

    const QStringList perOptions{option(P::Reference),   option(P::ReferenceInterface),
                                 option(P::Packets),     option(P::LimitPercent),
                                 "stop-on-error",        "screen",
                                 option(P::RiskPercent), option(P::BandPercent),
                                 option(P::MaxDwellMs)};
    // Options that belong to per alone. --channels, --dwell-ms and --csv are not among them
    // because a sweep takes them too; they are checked further down.
    for (const QString &name : perOptions) {
        if (request.kind != Kind::Per && isSet(parser, name))
            return refuse(QStringLiteral("ERROR: --%1 belongs to per").arg(given(parser, name)));
    }
    if (request.kind == Kind::Per) {
        // --packet-rate is the one sweep option that per does not share, and parsePer() does not
        // look at it.
        if (isSet(parser, "packet-rate"))
            return refuse(QStringLiteral("ERROR: per does not take --packet-rate"));
        if (!parsePer(parser, &request, &error))
            return refuse(error);
        if (request.line.port.isEmpty())
            return refuse(QStringLiteral("ERROR: Missing --port"));
        // The device's own line was checked above; this is for a reference on a different
        // interface. With a capture, the reference's frames get a file of their own, which a
        // two-wire line could not fill. The condition on the port skips runs with an external
        // tester.
        if (!request.captureFile.isEmpty() && !request.referencePort.isEmpty()
            && request.referenceInterface == zt_serial_line::Interface::TwoWire)
            return refuse(QStringLiteral("ERROR: --capture cannot be written for a two-wire "
                                         "reference: a BTSnoop capture holds HCI packets, the "
                                         "2-wire interface has none"));
        // One port cannot serve both devices. The check for a missing port has to come first: with
        // an external tester the reference port is empty, and an empty device port would match it
        // and give the wrong message.
        if (request.referencePort == request.line.port)
            return refuse(QStringLiteral("ERROR: --reference names the --port of the device "
                                         "under test"));
        result.ok = true;
        return result;
    }

    if (request.kind == Kind::Edr) {
        zt_hci::EdrParameters edr;
        if (!parseEdr(parser, &edr, &error))
            return refuse(error);
        request.test = edrStep(edr);
    } else {
        BleCommand command = BleCommand::RxTest;
        // An unknown name is refused with the accepted ones listed; otherwise command now holds
        // the parsed value.
        if (!zt_hci::bleCommandFromName(positional.at(1), &command))
            return refuse(
                QStringLiteral("ERROR: Unknown BLE command \"%1\", accepted: %2")
                    .arg(positional.at(1), zt_hci::bleCommandNames().join(QStringLiteral(", "))));
        const bool bSweep = request.kind == Kind::Sweep;
        // Checked before the values are parsed, so "sweep LE_RESET_CMD --phy 2" is told that the
        // command does not suit a sweep and not that an option is wrong.
        if (bSweep && !isSweepCommand(command))
            return refuse(QStringLiteral("ERROR: A sweep runs RX_TEST_CMD, EN_RX_TEST_CMD, "
                                         "TX_TEST_CMD or EN_TX_TEST_CMD, not %1")
                              .arg(positional.at(1)));
        // The parameters stay in the request beside the step built from them. For a sweep no
        // channel has been taken, so the frame in request.test carries the default channel, while
        // request.ble holds the values common to all channels.
        if (!parseBle(parser, command, bSweep, &request.ble, &error))
            return refuse(error);
        request.test = bleStep(command, request.ble);
    }

    // probe and per have returned by now, so the kinds left are ble, edr and sweep, and these
    // options are refused for the first two.
    const QStringList sweepOptions{option(P::Channels), option(P::DwellMs), "packet-rate", "csv"};
    for (const QString &name : sweepOptions) {
        if (request.kind != Kind::Sweep && isSet(parser, name))
            return refuse(
                QStringLiteral("ERROR: --%1 belongs to a sweep").arg(given(parser, name)));
    }
    if (request.kind == Kind::Sweep) {
        if (!zt_sweep::parseChannels(isSet(parser, option(P::Channels))
                                         ? optionValue(parser, option(P::Channels))
                                         : QStringLiteral("0-39"),
                                     39, &request.channels, &error))
            return refuse(error);
        // Set ahead of parsing --packet-rate, so that an option given replaces it. RX_TEST_CMD
        // counts as PHY 1 whatever request.ble.phy holds. The rate limits how long one receiver
        // run may last: at 1600 packets per second a 16-bit counter reaches 65535 after about 41
        // seconds, a 15-bit one reaches 32767 after about 20.
        request.packetRate = zt_sweep::maxPacketRate(
            request.test.command == BleCommand::RxTest ? 1 : request.ble.phy);
        if (!parsePositive(parser, option(P::DwellMs), 1, MaxDwellMs, &request.dwellMs, &error)
            || !parsePositive(parser, "packet-rate", 1, std::numeric_limits<int>::max(),
                              &request.packetRate, &error))
            return refuse(error);
        request.csvFile = optionValue(parser, "csv");
    }
    // Comes last, so for ble, edr and sweep a mistake in the options is reported before a missing
    // port.
    if (request.line.port.isEmpty())
        return refuse(QStringLiteral("ERROR: Missing --port"));
    result.ok = true;
    return result;
}

// Builds the help from a parser filled by the same addOptions() as the real one, so the listed
// options match those accepted. The examples, JSON fields and exit codes that follow are plain
// text and must be changed by hand along with the behaviour they describe.
QString helpText()
{
    QCommandLineParser parser;
    addOptions(&parser);
    parser.setApplicationDescription(
        "Runs the tests of Sondry Assist without the window, with the same frames, checks and "
        "messages.");
    QString text = parser.helpText();
    // The parser prints the path of the running program; this puts the plain command name in its
    // place. If the usage line had another form, the replacement would find nothing and leave the
    // text as it is. applicationFilePath() needs a QCoreApplication object to exist.
    text.replace(QStringLiteral("Usage: %1").arg(QCoreApplication::applicationFilePath()),
                 QStringLiteral("Usage: sondry-cli"));
    text += QStringLiteral(
        "\nExamples:\n"
        "  sondry-cli -p /dev/ttyUSB0 ble RX_TEST_CMD --channel 19\n"
        "  sondry-cli -p /dev/ttyUSB0 ble EN_TX_TEST_CMD --channel \"(19 - 2440)\" --length 0x25 "
        "--payload \"single carrier\" --phy \"LE Coded PHY with S=2\"\n"
        "  sondry-cli -p /dev/ttyUSB0 ble TEST_END_CMD --json\n"
        "  sondry-cli -p /dev/ttyUSB0 -b 115200 edr --mode TX --channel 39 --power 10 "
        "--packet-type 2-DH5 --hopping OFF --data-type Pn9\n"
        "  sondry-cli -p /dev/ttyUSB0 sweep RX_TEST_CMD --channels 0-39 --dwell-ms 2000 --csv "
        "rx.csv\n"
        "  sondry-cli -p /dev/ttyUSB0 ble LE_RESET_CMD --capture reset.btsnoop --log run.log\n"
        "  sondry-cli -p /dev/ttyUSB0 per --packets 1500 --channels 0,19,39 --dwell-ms 1500\n"
        "  sondry-cli -p /dev/ttyUSB1 per --reference /dev/ttyUSB0 --phy \"LE 2M PHY\" --length "
        "37 --limit-percent 30.8 --csv per.csv --json\n"
        "  sondry-cli -p /dev/ttyUSB1 per --reference /dev/ttyUSB0 --screen --risk-percent 0.1 "
        "--band-percent 5 --max-dwell-ms 2000\n"
        "  sondry-cli -p /dev/ttyUSB0 probe --json\n"
        "  sondry-cli -p /dev/ttyUSB0 --interface two-wire ble TX_TEST_CMD --channel 19 "
        "--length 0x25 --payload 10101010\n"
        "  sondry-cli -p /dev/ttyUSB0 --interface two-wire -b 9600 probe --json\n"
        "  sondry-cli -p /dev/ttyUSB1 --interface two-wire per --reference /dev/ttyUSB0 "
        "--reference-interface hci --channels 0-39 --dwell-ms 500\n"
        "  sondry-cli -p /dev/ttyUSB0 plan production-ble.json --unit SN0001\n"
        "  sondry-cli results --unit SN0001\n"
        "\nJSON output (--json), one object per line, each naming what it is in \"type\": "
        "\"line\" for a log line, \"channel\" for a channel of a sweep or PER run, \"summary\" "
        "for the last object:\n"
        "  each log line   text: the line as the window shows it; severity: info, echo (the frame "
        "sent), success or error; status, status_name: the status byte of the reply the line "
        "reports and its name, when it carries one\n"
        "  sweep channel   channel; frequency_mhz; packets: packets counted on the channel; "
        "segments: receiver runs the dwell was split into; ok: false when a step failed or the "
        "count "
        "is not usable; saturated: true when the counter stopped at its top (65535; 32767 on "
        "two-wire)\n"
        "  per channel     channel; frequency_mhz; expected, expected_min, expected_max: the "
        "packets the reference sent while the receiver listened (a screened channel: the "
        "packets it took) and their range; received; per_percent, per_min_percent, "
        "per_max_percent; excess; verdict: pass, fail or error; segments; transmit_us; error; "
        "with --screen also decision: pass, fail or undecided (the fixed verdict at "
        "--max-dwell-ms), interval_low_percent, interval_high_percent: bounds on the true PER at "
        "the decision\n"
        "  last object     result: the exit code below; code: the result code of the last failed "
        "test, 0 when none failed (-51: no valid reply); status, status_name: that test's reply "
        "status, when it had one; packets: the packet count TEST_END_CMD reported, as a number\n"
        "  per channel     channel; frequency_mhz; expected, expected_min, expected_max: packets "
        "sent and their range; received; per_percent, per_min_percent, per_max_percent; excess; "
        "verdict: pass, fail or error; segments; transmit_us; error\n"
        "  probe           type \"summary\"; result; answered; lines; interface: hci or "
        "two-wire; le_features, le_2m_phy, le_coded_phy, le_stable_modulation_index: from the LE "
        "features (two-wire: its test features); max_tx_octets, max_tx_time_us, max_rx_octets, "
        "max_rx_time_us: the longest test packets, where the device said them (two-wire); "
        "hci_version, hci_version_name, hci_revision, lmp_version, lmp_version_name, "
        "lmp_subversion, manufacturer, manufacturer_name, address, test_commands: HCI only, "
        "absent on two-wire, which cannot ask them\n"
        "  per summary     result, code as above; once the sweep ran also channels (asked), "
        "measured, passed, stopped, and text, the summary line a text run ends with (\"PER sweep "
        "finished: 38 of 40 channels passed\")\n"
        "\nThe sweep table lists per channel: channel, MHz, packets, and segments, the number of "
        "receiver runs (each with its own TEST_END_CMD) the dwell was split into so that the "
        "packet counter (16 bits; 15 on two-wire) cannot wrap; \"failed\" marks a channel with a "
        "failed step, \"saturated\" one whose counter stopped at 65535 (32767 on two-wire; "
        "exit code 1).\n"
        "\nExit codes: 0 success (per: every channel passed; probe: the device answered), 1 the "
        "test failed (per: a channel failed or could not be measured; probe: no answer; also a "
        "test the two-wire interface cannot carry, refused with an ERROR line before a byte is "
        "sent), 2 bad arguments (also --capture with two-wire), 3 the port cannot be opened, 4 "
        "a file cannot be written.\n"
        "\nTest plans on several devices at once and the results database: sondry-cli plan "
        "--help.\n");
    // Each value's option is its plan key with '-' for '_'; the older spellings stay accepted.
    QStringList older;
    for (const P parameter : zt_plan_keys::parameters()) {
        // This takes all spellings from the table, including those names() leaves out, and the
        // wording shows the difference. An alias of one value reads "--x for --y". --power, which
        // names() drops for the BLE level because it is an option in its own right, reads "--power
        // also for --level".
        for (const QString &alias : zt_plan_keys::optionNames(parameter).mid(1))
            older << (names(parameter).contains(alias) ? QStringLiteral("--%1 for --%2")
                                                       : QStringLiteral("--%1 also for --%2"))
                         .arg(alias, option(parameter));
    }
    text += QStringLiteral("\nEach option that sets a test value is named after the plan's key "
                           "(docs/test-plan.md), '-' for '_'. Older spellings still accepted: "
                           "%1.\n")
                .arg(older.join(QStringLiteral(", ")));
    return text;
}

} // namespace zt_cli
