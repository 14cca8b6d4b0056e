/*
 * Defines which values the BLE and BR/EDR test fields accept and translates between written text
 * and code bytes. bleValue() and edrValue() look the input up among the field's texts first, then
 * try it as a number, and turn the index they find into a code. bleEcho() and edrEcho() go the
 * other way, from the codes in a parameter struct to log lines. A text's position in its list
 * determines its code, so reordering a list or inserting into it changes what is sent. The only
 * shared state is a few constant lists, each built on first use.
 */
#include "zt_test_values.h"

#include <utility>

using zt_hci::BleCommand;

namespace zt_test_values {

namespace {

QStringList numberTexts(int first, int last)
{
    QStringList texts;
    for (int n = first; n <= last; ++n)
        texts << QString::number(n);
    return texts;
}

// Whether qsText, without blanks and in lower case, is qsSqueezed; nothing is allocated, as
// every value typed or read from the settings is compared with every entry of its list.
bool squeezesTo(const QString &qsText, const QString &qsSqueezed)
{
    int at = 0;
    for (const QChar c : qsText) {
        if (c.isSpace())
            continue;
        // The size check must come first, since at() may not be called past the end. It also ends
        // the comparison when the entry is longer than the input, as with "0x10" against "0x1".
        if (at >= qsSqueezed.size() || c.toLower() != qsSqueezed.at(at))
            return false;
        ++at;
    }
    // Catches the opposite case, an entry that is only the beginning of the input, such as "0x1"
    // against "0x10".
    return at == qsSqueezed.size();
}

// Finds the entry that equals the input when blanks and case are ignored, so "le2mphy" names "LE
// 2M PHY". The result is the position in the list, or -1; an empty input matches no entry that has
// visible characters.
int entryIndex(const QStringList &texts, const QString &qsInput)
{
    // An input longer than every entry, blanks aside, names none of them: it is not squeezed
    // whole, however long it is.
    int longest = 0;
    // The entries' own blanks are counted here, so the bound can be larger than needed but never
    // too small; the comparison below decides.
    for (const QString &text : texts)
        longest = qMax(longest, text.size());
    QString wanted;
    wanted.reserve(longest);
    for (const QChar c : qsInput) {
        if (c.isSpace())
            continue;
        if (wanted.size() == longest)
            return -1;
        wanted += c.toLower();
    }
    for (int i = 0; i < texts.size(); ++i) {
        if (squeezesTo(texts.at(i), wanted))
            return i;
    }
    return -1;
}

// Reads decimal or 0x-prefixed hexadecimal. The value means something only when true is returned:
// a number too big for uint fails through ok, and the early returns leave the value untouched.
bool parseNumber(const QString &qsInput, uint *value)
{
    const QString text = qsInput.trimmed();
    if (text.isEmpty())
        return false;
    bool ok = false;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        if (text.size() == 2)
            return false;
        *value = text.mid(2).toUInt(&ok, 16);
    } else {
        // Digits only, so a sign or an inner blank is refused before the conversion. Base 10 is
        // explicit, so "010" is ten and not octal.
        for (const QChar c : text) {
            if (!c.isDigit())
                return false;
        }
        *value = text.toUInt(&ok, 10);
    }
    return ok;
}

// Quotes up to limit entries, and for a longer list adds an ellipsis and the last one. With a
// limit of 9, the 40 BLE channels show as entries 0 to 8, the ellipsis and entry 39.
QString quotedList(const QStringList &texts, int limit)
{
    QStringList quoted;
    for (int i = 0; i < texts.size() && i < limit; ++i)
        quoted << QLatin1Char('"') + texts.at(i) + QLatin1Char('"');
    if (texts.size() > limit)
        quoted << QStringLiteral("…") << QLatin1Char('"') + texts.last() + QLatin1Char('"');
    return quoted.join(QStringLiteral(", "));
}

bool isTransmitter(BleCommand command)
{
    return command == BleCommand::TxTest || command == BleCommand::EnTxTest;
}

// Number range a field accepts besides its entries, as text, and the check.
struct NumberRule
{
    uint low = 0;
    uint high = 0;
    bool singleCarrier = false;
};

NumberRule bleRule(BleCommand command, BleField field)
{
    // The upper bounds follow the list's length, so the PHY range is 1..4 for EnTxTest and 1..3
    // for the other commands.
    const int count = bleTexts(command, field).size();
    switch (field) {
    case BleField::Payload:
        // Fixed at 7 rather than taken from the count: a transmitter's list has a ninth entry, the
        // single carrier, whose code is not its index, so the number 8 must stay refused.
        return {0, 7, isTransmitter(command)};
    case BleField::Phy:
        return {1, uint(count), false};
    default:
        return {0, uint(count - 1), false};
    }
}

QString ruleText(const NumberRule &rule)
{
    QString text = QStringLiteral("or a number %1..%2").arg(rule.low).arg(rule.high);
    // The code is spelled out here while bleValue() compares with SingleCarrierCode, so the two
    // have to be changed together.
    if (rule.singleCarrier)
        text += QStringLiteral(" or 0xf0");
    return text;
}

} // namespace

QString singleCarrierText()
{
    return QStringLiteral("single carrier");
}

// The long lists are made once; callers get shared copies.
QStringList bleChannelTexts()
{
    static const QStringList texts = [] {
        QStringList made;
        // Entry 39 reads "(39 - 2480)". The index is the channel code, and the formula is the same
        // as in zt_sweep::bleChannelMhz().
        for (int n = 0; n <= 39; ++n)
            made << QStringLiteral("(%1 - %2)").arg(n).arg(2402 + 2 * n);
        return made;
    }();
    return texts;
}

QStringList bleLengthTexts()
{
    static const QStringList texts = [] {
        QStringList made;
        // The hexadecimal is not padded: entry 5 is "0x5". An input of "0x05" therefore matches no
        // entry and reaches index 5 through parseNumber() instead.
        for (int n = 0; n <= 255; ++n)
            made << QStringLiteral("0x%1").arg(n, 0, 16);
        return made;
    }();
    return texts;
}

QStringList blePayloadTexts(BleCommand command)
{
    QStringList texts{QStringLiteral("PRBS9"),    QStringLiteral("11110000"),
                      QStringLiteral("10101010"), QStringLiteral("PRBS15"),
                      QStringLiteral("11111111"), QStringLiteral("00000000"),
                      QStringLiteral("00001111"), QStringLiteral("01010101")};
    // Has to stay last, so that the eight patterns before it keep the indices 0 to 7 that serve as
    // their codes.
    if (isTransmitter(command))
        texts << singleCarrierText();
    return texts;
}

QStringList blePhyTexts(BleCommand command)
{
    // The order carries the codes: with bleCodeForIndex() adding 1, S=8 is sent as 3 and S=2 as 4.
    if (command == BleCommand::EnTxTest)
        return {QStringLiteral("LE 1M PHY"), QStringLiteral("LE 2M PHY"),
                QStringLiteral("LE Coded PHY with S=8"), QStringLiteral("LE Coded PHY with S=2")};
    return {QStringLiteral("LE 1M PHY"), QStringLiteral("LE 2M PHY"),
            QStringLiteral("LE Coded PHY")};
}

QStringList bleModulationTexts()
{
    return {QStringLiteral("standard"), QStringLiteral("stable")};
}

QStringList blePowerTexts()
{
    static const QStringList texts = numberTexts(0, 10);
    return texts;
}

// Gives a list for a field even when the command does not take it; bleFields() is what tells which
// fields belong to a command.
QStringList bleTexts(BleCommand command, BleField field)
{
    switch (field) {
    case BleField::Channel:
        return bleChannelTexts();
    case BleField::Length:
        return bleLengthTexts();
    case BleField::Payload:
        return blePayloadTexts(command);
    case BleField::Phy:
        return blePhyTexts(command);
    case BleField::ModulationIndex:
        return bleModulationTexts();
    case BleField::Power:
        return blePowerTexts();
    }
    return {};
}

QString bleFieldName(BleField field)
{
    switch (field) {
    case BleField::Channel:
        return QStringLiteral("ch_index");
    case BleField::Length:
        return QStringLiteral("len_of_test_data");
    case BleField::Payload:
        return QStringLiteral("Package_Payload");
    case BleField::Phy:
        return QStringLiteral("PHY");
    case BleField::ModulationIndex:
        return QStringLiteral("Modulation_Index");
    case BleField::Power:
        return QStringLiteral("Transmit_Power");
    }
    return {};
}

// The order here is the order of the lines in bleEcho(). TestEnd and LeReset have no parameters
// and give an empty list.
QList<BleField> bleFields(BleCommand command)
{
    switch (command) {
    case BleCommand::RxTest:
        return {BleField::Channel};
    case BleCommand::EnRxTest:
        return {BleField::Channel, BleField::Phy, BleField::ModulationIndex};
    case BleCommand::TxTest:
        return {BleField::Channel, BleField::Length, BleField::Payload};
    case BleCommand::EnTxTest:
        return {BleField::Channel, BleField::Length, BleField::Payload, BleField::Phy};
    case BleCommand::PowerTest:
        return {BleField::Power};
    case BleCommand::TestEnd:
    case BleCommand::LeReset:
        break;
    }
    return {};
}

quint8 bleCodeForIndex(BleCommand command, BleField field, int index)
{
    // PHY codes start at 1, so index 0 becomes 1. bleValue() subtracts the same 1 from a typed
    // number, and both places must agree.
    if (field == BleField::Phy)
        return quint8(index + 1);
    // Recognised by its text and not by position; value() gives an empty string for an index
    // outside the list instead of failing.
    if (field == BleField::Payload && bleTexts(command, field).value(index) == singleCarrierText())
        return SingleCarrierCode;
    // The longest list has 256 entries, so its last index, 255, still fits the byte.
    return quint8(index);
}

// For these fields the index is the code itself, with no offset or special value; edrValue() and
// edrEcho() both depend on that.
QStringList edrTexts(EdrField field)
{
    switch (field) {
    case EdrField::Mode:
        return {QStringLiteral("TX"), QStringLiteral("RX")};
    case EdrField::Channel:
        return numberTexts(0, 78);
    case EdrField::Power:
        return numberTexts(0, 10);
    case EdrField::PacketType:
        return {QStringLiteral("1-DH1"), QStringLiteral("1-DH3"), QStringLiteral("1-DH5"),
                QStringLiteral("2-DH1"), QStringLiteral("2-DH3"), QStringLiteral("2-DH5"),
                QStringLiteral("3-DH1"), QStringLiteral("3-DH3"), QStringLiteral("3-DH5")};
    case EdrField::Hopping:
        return {QStringLiteral("OFF"), QStringLiteral("ON")};
    case EdrField::DataType:
        return {QStringLiteral("Pn9"), QStringLiteral("Single carrier")};
    }
    return {};
}

QString edrFieldName(EdrField field)
{
    switch (field) {
    case EdrField::Mode:
        return QStringLiteral("MODE");
    case EdrField::Channel:
        return QStringLiteral("Channel");
    case EdrField::Power:
        return QStringLiteral("Transmit_Power");
    case EdrField::PacketType:
        return QStringLiteral("Packet_Type");
    case EdrField::Hopping:
        return QStringLiteral("Hopping");
    case EdrField::DataType:
        return QStringLiteral("Data_Types");
    }
    return {};
}

QList<EdrField> edrFields()
{
    return {EdrField::Mode,       EdrField::Channel, EdrField::Power,
            EdrField::PacketType, EdrField::Hopping, EdrField::DataType};
}

// Tries each index through bleCodeForIndex() instead of inverting the mapping, so the PHY offset
// and the single carrier are defined in one place only. A code without an entry is shown in
// hexadecimal: PHY 0 gives "0x0".
QString bleTextForCode(BleCommand command, BleField field, quint8 code)
{
    const QStringList texts = bleTexts(command, field);
    for (int i = 0; i < texts.size(); ++i) {
        if (bleCodeForIndex(command, field, i) == code)
            return texts.at(i);
    }
    return QStringLiteral("0x%1").arg(code, 0, 16);
}

// Only the echo's field lines read the codes through here; the frame is built from the struct
// itself. A wrong pairing would thus log a value other than the one sent. setBleParameterCode()
// must use the same pairs.
quint8 bleParameterCode(const zt_hci::BleParameters &parameters, BleField field)
{
    switch (field) {
    case BleField::Channel:
        return parameters.channel;
    case BleField::Length:
        return parameters.dataLength;
    case BleField::Payload:
        return parameters.payload;
    case BleField::Phy:
        return parameters.phy;
    case BleField::ModulationIndex:
        return parameters.modulationIndex;
    case BleField::Power:
        return parameters.power;
    }
    return 0;
}

// Stores the code as given, with no range check; bleValue() is where an input is checked against
// what the command accepts.
void setBleParameterCode(zt_hci::BleParameters *parameters, BleField field, quint8 code)
{
    switch (field) {
    case BleField::Channel:
        parameters->channel = code;
        break;
    case BleField::Length:
        parameters->dataLength = code;
        break;
    case BleField::Payload:
        parameters->payload = code;
        break;
    case BleField::Phy:
        parameters->phy = code;
        break;
    case BleField::ModulationIndex:
        parameters->modulationIndex = code;
        break;
    case BleField::Power:
        parameters->power = code;
        break;
    }
}

void setEdrParameterCode(zt_hci::EdrParameters *parameters, EdrField field, quint8 code)
{
    switch (field) {
    case EdrField::Mode:
        parameters->mode = code;
        break;
    case EdrField::Channel:
        parameters->channel = code;
        break;
    case EdrField::Power:
        parameters->power = code;
        break;
    case EdrField::PacketType:
        parameters->packetType = code;
        break;
    case EdrField::Hopping:
        parameters->hopping = code;
        break;
    case EdrField::DataType:
        parameters->dataType = code;
        break;
    }
}

QStringList bleEcho(BleCommand command, const zt_hci::BleParameters &parameters)
{
    const QList<BleField> fields = bleFields(command);
    QStringList lines;
    lines << zt_hci::hexText(zt_hci::bleFrame(command, parameters));
    lines << QStringLiteral("\t TEST BLE");
    // A command without parameters gets no blank after the colon, unlike the rest; whatever
    // compares these lines as text sees the difference.
    const QString commandLine
        = fields.isEmpty() ? QStringLiteral("\t %1:%2") : QStringLiteral("\t %1: %2");
    lines << commandLine.arg(QStringLiteral("Command_Type"), zt_hci::bleCommandName(command));
    for (const BleField field : fields) {
        lines << QStringLiteral("\t %1: %2")
                     .arg(bleFieldName(field),
                          bleTextForCode(command, field, bleParameterCode(parameters, field)));
    }
    return lines;
}

QStringList edrEcho(const zt_hci::EdrParameters &parameters)
{
    // The log's own order, which differs from edrFields(): packet type and data type come before
    // power and hopping. Changing one list does not move the other.
    const QList<std::pair<EdrField, quint8>> fields{{EdrField::Mode, parameters.mode},
                                                    {EdrField::Channel, parameters.channel},
                                                    {EdrField::PacketType, parameters.packetType},
                                                    {EdrField::DataType, parameters.dataType},
                                                    {EdrField::Power, parameters.power},
                                                    {EdrField::Hopping, parameters.hopping}};
    QStringList lines;
    lines << zt_hci::hexText(zt_hci::edrFrame(parameters));
    lines << QStringLiteral("\t TEST BR/EDR");
    for (const auto &[field, code] : fields) {
        const QStringList texts = edrTexts(field);
        lines << QStringLiteral("\t %1: %2")
                     .arg(edrFieldName(field), code < texts.size()
                                                   ? texts.at(code)
                                                   : QStringLiteral("0x%1").arg(code, 0, 16));
    }
    return lines;
}

QString bleAccepted(BleCommand command, BleField field)
{
    // For the PHY of EnRxTest this gives the three quoted names followed by "or a number 1..3".
    return quotedList(bleTexts(command, field), 9) + QLatin1Char(' ')
           + ruleText(bleRule(command, field));
}

QString edrAccepted(EdrField field)
{
    const QStringList texts = edrTexts(field);
    return quotedList(texts, 9) + QLatin1Char(' ') + ruleText({0, uint(texts.size() - 1), false});
}

Value bleValue(BleCommand command, BleField field, const QString &qsInput)
{
    Value value;
    const QStringList texts = bleTexts(command, field);
    // Must be tested separately, because bleTexts() would return PHY names for TxTest too and the
    // lookup alone would accept them.
    if (!bleFields(command).contains(field)) {
        value.error = QStringLiteral("ERROR: %1 takes no %2")
                          .arg(zt_hci::bleCommandName(command), bleFieldName(field));
        return value;
    }
    // Texts go before numbers, and for payloads the order matters: "00000000" is the pattern at
    // index 5, but read as a number it would be 0 and select PRBS9.
    int index = entryIndex(texts, qsInput);
    // Pattern 0x01 was once listed with a digit missing; plans and scripts written then still run.
    if (index < 0 && field == BleField::Payload && qsInput.trimmed() == QLatin1String("1111000"))
        index = 1;
    uint number = 0;
    if (index < 0 && parseNumber(qsInput, &number)) {
        const NumberRule rule = bleRule(command, field);
        // Checked ahead of the range, which ends at 7. Going through the list's index lets the
        // code and the text below come out the same way as for a typed name.
        if (rule.singleCarrier && number == SingleCarrierCode)
            index = texts.indexOf(singleCarrierText());
        else if (number >= rule.low && number <= rule.high)
            index = int(number - (field == BleField::Phy ? 1 : 0));
    }
    if (index < 0) {
        // Passing the strings in one arg() call replaces the markers in a single pass, so a "%3"
        // typed by the user stays as it was typed.
        value.error = QStringLiteral("ERROR: Invalid %1 \"%2\" for %3, accepted: %4")
                          .arg(bleFieldName(field), qsInput, zt_hci::bleCommandName(command),
                               bleAccepted(command, field));
        return value;
    }
    value.ok = true;
    value.code = bleCodeForIndex(command, field, index);
    // The list's spelling, not the input's: both "le 2m phy" and "2" give "LE 2M PHY".
    value.text = texts.at(index);
    return value;
}

Value edrValue(EdrField field, const QString &qsInput)
{
    Value value;
    const QStringList texts = edrTexts(field);
    int index = entryIndex(texts, qsInput);
    uint number = 0;
    // Comparing as unsigned before the cast keeps a huge number from turning into a negative
    // index. For the channel, "0x4e" gives 78, the last one, and "79" is refused.
    if (index < 0 && parseNumber(qsInput, &number) && number < uint(texts.size()))
        index = int(number);
    if (index < 0) {
        value.error = QStringLiteral("ERROR: Invalid %1 \"%2\" for BR/EDR, accepted: %3")
                          .arg(edrFieldName(field), qsInput, edrAccepted(field));
        return value;
    }
    value.ok = true;
    value.code = quint8(index);
    value.text = texts.at(index);
    return value;
}

} // namespace zt_test_values
