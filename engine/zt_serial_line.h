#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// The line settings as texts, shared by the window's serial group and the command line so
// both accept the same texts and mean the same serial-port values by them.
namespace zt_serial_line {

// The test interface the device speaks on the line: HCI commands and events, or the 2-wire
// UART test interface of the Core Specification (two-byte commands and events).
enum class Interface { Hci, TwoWire };

// "HCI" and "2-wire", in list order; the texts the settings file and the window use.
QStringList interfaceTexts();
QString interfaceText(Interface interface);
// The item texts, and the command line's spellings "hci" and "two-wire"; no value otherwise.
std::optional<Interface> interfaceFromText(const QString &qsText);
// What 2-wire test firmware commonly runs at, used only where the user chose no baud rate.
constexpr qint32 TwoWireDefaultBaudRate = 19200;

// Item texts of the four line settings, in list order.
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

} // namespace zt_serial_line
