#pragma once

#include "zt_hci.h"
#include "zt_per_runner.h"
#include "zt_serial_line.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QSerialPort>
#include <QString>
#include <QStringList>

// Arguments of sondry-cli turned into a checked request, before any port is touched.
namespace zt_cli {

enum ExitCode {
    ExitSuccess = 0,
    ExitTestFailed = 1,
    ExitBadArguments = 2,
    ExitPortFailed = 3,
    ExitFileFailed = 4,
};

enum class Kind { Help, Version, Ble, Edr, Sweep, Per, Probe };
enum class Colour { Auto, Always, Never };

// One frame the worker sends, with what the page would have echoed for it.
struct Step
{
    bool bEdr = false;
    zt_hci::BleCommand command = zt_hci::BleCommand::TestEnd;
    QByteArray frame;
    QByteArray expectedHeader;
    QStringList echo; // first line is the frame in hexadecimal (blue), the rest black
};

struct Request
{
    Kind kind = Kind::Help;
    zt_serial_line::Settings line;
    int repeatCount = 0;    // 0: the settings' value
    int repeatInterval = 0; // 0: the settings' value
    bool bJson = false;
    Colour colour = Colour::Auto;
    QString logFile;
    QString captureFile;
    bool bOverwrite = false; // an existing capture file may be replaced

    Step test; // ble / edr: the one test; sweep: the test run on each channel (channel 0)
    zt_hci::BleParameters ble;

    QList<int> channels;
    int dwellMs = 1000;
    int packetRate = 0; // packets/s the segments are planned for
    QString csvFile;

    // per: the golden unit's reference port (empty for an external tester) and the sweep.
    QString referencePort;
    // per: what the reference speaks; the device under test's unless --reference-interface.
    zt_serial_line::Interface referenceInterface = zt_serial_line::Interface::Hci;
    zt_per_setup per;
};

struct ParseResult
{
    bool ok = false;
    Request request;
    QString error; // "ERROR: ..." when not ok
};

ParseResult parseArguments(const QStringList &arguments);
QString helpText();

// The BLE frame and the page's echo for a command and its parameters.
Step bleStep(zt_hci::BleCommand command, const zt_hci::BleParameters &parameters);
Step edrStep(const zt_hci::EdrParameters &parameters);

// Baud text read as the serial group reads it (zt_serial_line::parseBaudText).
bool parseBaud(const QString &qsText, qint32 *baud);

// "hci" or "two-wire" (and the window's "HCI", "2-wire"); false with an "ERROR: ..." naming
// the option otherwise.
bool parseInterface(const QString &qsOption,
                    const QString &qsText,
                    zt_serial_line::Interface *lineInterface,
                    QString *qsError);
// The error for --capture on a 2-wire line, said before any port is opened.
QString twoWireCaptureError();

} // namespace zt_cli
