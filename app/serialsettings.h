#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// The serial group's decisions without widgets: the texts the fields offer, what each text
// stands for as a serial-port enumeration value, and how a port is shown in the list.
namespace SerialSettings {

// Item texts of the four line-setting combos, in list order.
QStringList dataBitsTexts();
QStringList parityTexts();
QStringList stopBitsTexts();
QStringList flowControlTexts();

// Exact, case-sensitive match against the item texts; no value for anything else.
std::optional<qint32> dataBitsFromText(const QString &qsText);
std::optional<qint32> parityFromText(const QString &qsText);
std::optional<qint32> stopBitsFromText(const QString &qsText);
std::optional<qint32> flowControlFromText(const QString &qsText);

// Unsigned 32-bit number with base detection: "0x"/"0X" hexadecimal, a leading "0" octal,
// decimal otherwise. No value for empty, signed, out-of-range or malformed text.
std::optional<quint32> parseBaudText(const QString &qsText);

// "%1(%2)": how a port appears in the list, and the port name back from such a text (the text
// up to the first "(", the whole text when there is none, as for a typed device path).
QString portItemText(const QString &qsName, const QString &qsDescription);
QString portNameFromItem(const QString &qsItem);
// A typed device path rather than a listed port: listed items always carry "(...)".
bool isTypedPath(const QString &qsItem);

// Application name, "_", local ISO date-time with ":" replaced by "-", ".log".
QString logFileNameFor(const QString &qsApplicationName, const QDateTime &when);

// Settings keys, one fixed key per row regardless of the language the captions are shown in.
QString portKey();
QString baudRateKey();
QString dataBitsKey();
QString parityKey();
QString stopBitsKey();
QString flowControlKey();

} // namespace SerialSettings
