#pragma once

#include <QSerialPort>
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

// One serial line as every front end sets it up: the window's serial group, the command line,
// plans and the workers a runner opens.
struct Settings
{
    QString port;
    qint32 baudRate = 57600;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    QSerialPort::FlowControl flowControl = QSerialPort::NoFlowControl;
    Interface testInterface = Interface::Hci;
    // The user gave baudRate; a 2-wire line without one runs at TwoWireDefaultBaudRate.
    bool baudChosen = false;

    // What the line runs at.
    qint32 lineBaudRate() const;
};

// Names the port and sets its line on a closed port, in the order the window always has.
// False with the port's error text when it refuses a value.
bool apply(const Settings &settings, QSerialPort *port, QString *qsError);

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
