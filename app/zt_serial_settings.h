#pragma once

#include "zt_serial_line.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The serial group's decisions without widgets: the texts the fields offer, what each text
// stands for as a serial-port enumeration value, and how a port is shown in the list.
namespace zt_serial_settings {

// The line settings' texts and their values, shared with the command line.
using zt_serial_line::dataBitsFromText;
using zt_serial_line::dataBitsTexts;
using zt_serial_line::flowControlFromText;
using zt_serial_line::flowControlTexts;
using zt_serial_line::parityFromText;
using zt_serial_line::parityTexts;
using zt_serial_line::parseBaudText;
using zt_serial_line::stopBitsFromText;
using zt_serial_line::stopBitsTexts;

// "%1(%2)": how a port appears in the list, and the port name back from such a text (the text
// up to the first "(", the whole text when there is none, as for a typed device path).
QString portItemText(const QString &qsName, const QString &qsDescription);
QString portNameFromItem(const QString &qsItem);
// A typed device path rather than a listed port: listed items always carry "(...)".
bool isTypedPath(const QString &qsItem);
// The device a port name stands for: a listed name such as "ttyUSB0" lives in /dev; a path or
// a Windows name stays as it is.
QString portLocation(const QString &qsPortName);

// Application name, "_", local ISO date-time with ":" replaced by "-", ".log".
QString logFileNameFor(const QString &qsApplicationName, const QDateTime &when);

// Settings keys, one fixed key per row regardless of the language the captions are shown in.
QString portKey();
QString baudRateKey();
QString dataBitsKey();
QString parityKey();
QString stopBitsKey();
QString flowControlKey();

} // namespace zt_serial_settings
