/*
 * Turns the texts for a serial line's settings into QSerialPort values and puts a filled Settings
 * on a port. The four port settings are converted by position: a text's index in its list picks
 * the value at the same index, so both orders must agree. Unknown text gives an empty optional
 * rather than a default. apply takes the speed from lineBaudRate, not from the baudRate field.
 */
#include "zt_serial_line.h"

#include <QSerialPort>

namespace zt_serial_line {

namespace {

std::optional<qint32>
lookup(const QString &qsText, const QStringList &texts, std::initializer_list<qint32> values)
{
    const int index = texts.indexOf(qsText);
    if (index < 0)
        return std::nullopt;
    // The index is not checked against values, so each caller must pass at least as many values as
    // texts.
    return *(values.begin() + index);
}

} // namespace

QStringList interfaceTexts()
{
    return {QStringLiteral("HCI"), QStringLiteral("2-wire")};
}

QString interfaceText(Interface interface)
{
    // These indexes are tied to the order in interfaceTexts.
    return interfaceTexts().at(interface == Interface::TwoWire ? 1 : 0);
}

std::optional<Interface> interfaceFromText(const QString &qsText)
{
    if (qsText == QLatin1String("HCI") || qsText == QLatin1String("hci"))
        return Interface::Hci;
    if (qsText == QLatin1String("2-wire") || qsText == QLatin1String("two-wire"))
        return Interface::TwoWire;
    return std::nullopt;
}

QStringList dataBitsTexts()
{
    return {"8", "7", "6", "5"};
}

QStringList parityTexts()
{
    return {"None", "Even", "Odd", "Mark", "Space"};
}

QStringList stopBitsTexts()
{
    return {"1", "1.5", "2"};
}

QStringList flowControlTexts()
{
    return {"NoFlow", "Hardware", "Software"};
}

std::optional<qint32> dataBitsFromText(const QString &qsText)
{
    return lookup(qsText, dataBitsTexts(),
                  {QSerialPort::Data8, QSerialPort::Data7, QSerialPort::Data6, QSerialPort::Data5});
}

std::optional<qint32> parityFromText(const QString &qsText)
{
    return lookup(qsText, parityTexts(),
                  {QSerialPort::NoParity, QSerialPort::EvenParity, QSerialPort::OddParity,
                   QSerialPort::MarkParity, QSerialPort::SpaceParity});
}

std::optional<qint32> stopBitsFromText(const QString &qsText)
{
    // Position counts here, not the enum's number: "1.5" is at index 1 and gives OneAndHalfStop,
    // though TwoStop has the smaller number.
    return lookup(qsText, stopBitsTexts(),
                  {QSerialPort::OneStop, QSerialPort::OneAndHalfStop, QSerialPort::TwoStop});
}

std::optional<qint32> flowControlFromText(const QString &qsText)
{
    return lookup(
        qsText, flowControlTexts(),
        {QSerialPort::NoFlowControl, QSerialPort::HardwareControl, QSerialPort::SoftwareControl});
}

qint32 Settings::lineBaudRate() const
{
    // With baudRate at 57600, a 2-wire line gives 19200 until baudChosen is set, then 57600; HCI
    // ignores the flag.
    return testInterface == Interface::TwoWire && !baudChosen ? TwoWireDefaultBaudRate : baudRate;
}

bool apply(const Settings &settings, QSerialPort *port, QString *qsError)
{
    port->setPortName(settings.port);
    // Stops at the first refused value, so the error text belongs to that setter; values set
    // before it stay on the port.
    if (port->setBaudRate(settings.lineBaudRate()) && port->setDataBits(settings.dataBits)
        && port->setStopBits(settings.stopBits) && port->setFlowControl(settings.flowControl)
        && port->setParity(settings.parity))
        return true;
    if (qsError)
        *qsError = port->errorString();
    return false;
}

std::optional<quint32> parseBaudText(const QString &qsText)
{
    // toUInt with base 0 would also take surrounding blanks; a baud field holds digits only.
    if (qsText.isEmpty() || qsText.trimmed() != qsText || qsText.startsWith('+')
        || qsText.startsWith('-'))
        return std::nullopt;
    bool ok = false;
    // "0x2580" gives 9600 and "010" gives 8, while "09" fails as octal.
    const quint32 value = qsText.toUInt(&ok, 0);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace zt_serial_line
