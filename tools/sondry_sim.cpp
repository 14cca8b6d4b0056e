// A virtual Bluetooth controller on a new pseudo-terminal, for trying the tools without a device.
#include "sondry_version.h"
#include "zt_hci.h"
#include "zt_hci_decode.h"
#include "zt_interrupt.h"
#include "zt_two_wire_core.h"
#include "zt_virtual_controller.h"
#include "zt_virtual_pair.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <memory>

namespace {

// Flushed per line because standard output into a pipe or file is normally block-buffered, and a
// script waiting for the path on the first line would otherwise see nothing while the simulator
// runs.
void printLine(const QString &qsText)
{
    std::fprintf(stdout, "%s\n", qUtf8Printable(qsText));
    std::fflush(stdout);
}

// Ties a command line option to the controller fault it selects. bTakesValue tells main() whether
// to read a number from the option; otherwise the fault is set with 0.
struct FaultChoice
{
    const char *option;
    zt_virtual_controller::Fault fault;
    bool bTakesValue;
};

// The names must match the options declared in main(): QCommandLineParser reports an undeclared
// name as not set, so that fault could never be chosen. A new fault needs an entry in both places.
const FaultChoice faultChoices[] = {
    {"silent", zt_virtual_controller::Fault::Silent, false},
    {"late", zt_virtual_controller::Fault::Late, true},
    {"split", zt_virtual_controller::Fault::Split, true},
    {"wrong-header", zt_virtual_controller::Fault::WrongHeader, false},
    {"error-status", zt_virtual_controller::Fault::ErrorStatus, true},
    {"close-after", zt_virtual_controller::Fault::CloseLine, true},
    {"wrong-event", zt_virtual_controller::Fault::WrongEventKind, false},
    {"truncated", zt_virtual_controller::Fault::TruncatedEvent, false},
    {"garbage", zt_virtual_controller::Fault::Garbage, true},
};

// Reads an optional number from 0 to maxValue. When the option is absent it returns true and
// leaves *value alone, so the caller puts the default there first; on failure *value is also
// unchanged and *qsError holds the message.
bool numberOption(const QCommandLineParser &parser,
                  const QString &qsName,
                  uint maxValue,
                  uint *value,
                  QString *qsError)
{
    if (!parser.isSet(qsName))
        return true;
    bool ok = false;
    // Base 0 takes the base from the prefix: "0x12" and "18" are the same number, while "010" is
    // octal 8. A negative number fails the conversion.
    const uint number = parser.value(qsName).toUInt(&ok, 0);
    if (!ok || number > maxValue) {
        *qsError = QStringLiteral("ERROR: --%1 needs a number up to %2, not \"%3\"")
                       .arg(qsName)
                       .arg(maxValue)
                       .arg(parser.value(qsName));
        return false;
    }
    *value = number;
    return true;
}

// Starts from the default identity, changes what the options name, and hands it to the controller
// only when all of them are valid. On false the controller keeps the identity it had.
bool applyIdentity(const QCommandLineParser &parser,
                   zt_virtual_controller *controller,
                   QString *qsError)
{
    zt_controller_identity identity;
    identity.le2m = !parser.isSet("no-le-2m");
    identity.coded = !parser.isSet("no-coded");
    identity.v2Tests = !parser.isSet("v1-only");
    identity.answersProbe = !parser.isSet("no-probe");
    // numberOption() writes a uint, so the narrower fields go through copies that start with their
    // defaults. The limits 0xFF and 0xFFFF match the field widths, so the casts below lose no
    // bits.
    uint version = identity.hciVersion;
    uint manufacturer = identity.manufacturer;
    if (!numberOption(parser, "hci-version", 0xFF, &version, qsError)
        || !numberOption(parser, "manufacturer", 0xFFFF, &manufacturer, qsError))
        return false;
    // One option sets both versions, so the HCI and LMP numbers are the same after this.
    identity.hciVersion = quint8(version);
    identity.lmpVersion = quint8(version);
    identity.manufacturer = quint16(manufacturer);
    if (parser.isSet("address")) {
        const QString text = parser.value("address");
        const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
        // fromHex() skips characters that are not hexadecimal, so the byte count alone would
        // accept "001A2B3C4D5E" without colons. Twelve digits and five colons make the 17
        // characters.
        if (bytes.size() != 6 || text.count(QLatin1Char(':')) != 5 || text.size() != 17) {
            *qsError = QStringLiteral("ERROR: --address needs six hexadecimal bytes as "
                                      "00:1A:2B:3C:4D:5E, not \"%1\"")
                           .arg(text);
            return false;
        }
        // The default address must go first, or the new bytes would be appended to it. They are
        // stored last byte first, the order HCI uses on the line: 00:1A:2B:3C:4D:5E becomes 5E 4D
        // 3C 2B 1A 00.
        identity.address.clear();
        for (int i = 5; i >= 0; --i)
            identity.address.append(bytes.at(i));
    }
    controller->setIdentity(identity);
    return true;
}

// Prints each frame with its hexadecimal bytes and its meaning, "<-" for received and "->" for
// sent. The interface is read once, here, so setTestInterface() must come before this call. The
// name goes before each line to tell the two controllers of a pair apart.
void printTraffic(zt_virtual_controller *controller, const QString &qsName)
{
    const QString prefix = qsName.isEmpty() ? QString() : qsName + QLatin1Char(' ');
    // A 2-wire line is read in words that follow its setup, so they need a memory.
    std::shared_ptr<zt_two_wire_describer> twoWire;
    // Both handlers below share this one describer, so a reply is read with the setup seen in
    // earlier commands. The captured shared pointers keep it alive as long as the connections. On
    // HCI it stays null, and each packet is described by itself.
    if (controller->testInterface() == zt_serial_line::Interface::TwoWire)
        twoWire = std::make_shared<zt_two_wire_describer>();
    QObject::connect(controller, &zt_virtual_controller::frameReceived, controller,
                     [prefix, twoWire](const QByteArray &qbaFrame) {
                         printLine(QStringLiteral("%1<- %2    %3")
                                       .arg(prefix, zt_hci::hexText(qbaFrame),
                                            twoWire ? twoWire->command(qbaFrame)
                                                    : zt_hci_decode::describePacket(qbaFrame)));
                     });
    QObject::connect(controller, &zt_virtual_controller::replySent, controller,
                     [prefix, twoWire](const QByteArray &qbaReply) {
                         printLine(QStringLiteral("%1-> %2    %3")
                                       .arg(prefix, zt_hci::hexText(qbaReply),
                                            twoWire ? twoWire->event(qbaReply)
                                                    : zt_hci_decode::describePacket(qbaReply)));
                     });
    QObject::connect(controller, &zt_virtual_controller::lineClosed, controller,
                     [prefix] { printLine(prefix + QStringLiteral("line closed")); });
}

// Runs the two-controller mode from options to exit code: 2 for a bad option, 1 when the
// pseudo-terminals cannot be opened, else the event loop's code. Losses and interfaces are set
// before printTraffic() and start().
int runPair(QCoreApplication &app, const QCommandLineParser &parser)
{
    quint32 seed = 1;
    if (parser.isSet("seed")) {
        bool ok = false;
        seed = parser.value("seed").toUInt(&ok, 0);
        if (!ok) {
            std::fprintf(stderr, "ERROR: --seed needs a number, not \"%s\"\n",
                         qUtf8Printable(parser.value("seed")));
            return 2;
        }
    }
    QVector<double> loss;
    QString error;
    if (!zt_sim_air::parseLoss(parser.value("loss"), &loss, &error)) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(error));
        return 2;
    }
    zt_virtual_pair pair(seed);
    pair.setLoss(loss);
    if (parser.isSet("two-wire"))
        pair.controller(zt_virtual_pair::DeviceUnderTest)
            ->setTestInterface(zt_serial_line::Interface::TwoWire);
    if (parser.isSet("two-wire-reference"))
        pair.controller(zt_virtual_pair::Reference)
            ->setTestInterface(zt_serial_line::Interface::TwoWire);
    // Interrupted, it stops the controller in order.
    zt_interrupt::onInterrupt(&app, [] { QCoreApplication::quit(); });
    // Connected before start(), so that no traffic can come before its printing is set up.
    printTraffic(pair.controller(zt_virtual_pair::Reference), QStringLiteral("reference"));
    printTraffic(pair.controller(zt_virtual_pair::DeviceUnderTest), QStringLiteral("dut"));
    if (!pair.start()) {
        std::fprintf(stderr, "ERROR: cannot open a pseudo-terminal\n");
        return 1;
    }
    // Scripts can count on this order: the reference's path, then the device's. The paths are
    // printed only after start() has succeeded.
    printLine(pair.portPath(zt_virtual_pair::Reference));
    printLine(pair.portPath(zt_virtual_pair::DeviceUnderTest));
    const int code = app.exec();
    // Reached when quit() ends the loop, which is why an interrupt only asks for quit() and does
    // not end the process itself.
    pair.stop();
    return code;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sondry-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SONDRY_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Starts a virtual Bluetooth controller on a new pseudo-terminal and prints its path as "
        "the first line, then every frame received and every reply in words, until "
        "interrupted.\n\nExample:\n  sondry-sim --packet-rate 1000 &\n  sondry-cli -p "
        "/dev/pts/5 ble RX_TEST_CMD --channel 19\n  sondry-sim --v1-only --no-coded &\n  "
        "sondry-cli -p /dev/pts/5 probe\n  sondry-sim --pair --two-wire   (an HCI reference, a "
        "2-wire device under test)");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {"le-only", "Answer the BR/EDR block as an LE-only controller does (unknown command)."},
        {"packet-rate", "Receiver packets per second counted for LE Test End (default 1600).", "n"},
        {"count",
         "Fault: LE Test End reports this count whatever was sent, as a receiver that miscounts "
         "does (e.g. 60000).",
         "n"},
        {"silent", "Fault: never answer."},
        {"late", "Fault: answer each command after this many ms.", "ms"},
        {"split", "Fault: send each reply in three pieces, this many ms apart.", "ms"},
        {"wrong-header", "Fault: answer with a header that does not match the command."},
        {"error-status", "Fault: answer with this status byte (e.g. 0x12 or 18).", "status"},
        {"close-after", "Fault: answer this many commands, then hang up the line.", "n"},
        {"wrong-event",
         "Fault: the other kind of answer; on 2-wire a packet report where a status is due and "
         "a status where a report is due, on HCI a Command Status in place of the Command "
         "Complete."},
        {"truncated", "Fault: send the first byte of each answer only, then nothing."},
        {"garbage", "Fault: put this many noise bytes on the line before each answer (0: 3).", "n"},
        {"two-wire",
         "Speak the 2-wire UART test interface (two-byte commands and events) instead of HCI; "
         "the traffic is printed in its words. With --pair, the device under test does, against "
         "an HCI reference. Example: sondry-sim --two-wire --truncated"},
        {"two-wire-reference",
         "With --pair: the reference speaks 2-wire (add --two-wire for a 2-wire device under test "
         "too). Example: sondry-sim --pair --two-wire-reference"},
        {"no-le-2m", "Identity: no LE 2M PHY (feature bit clear, tests on it refused)."},
        {"no-coded", "Identity: no LE Coded PHY (feature bit clear, tests on it refused)."},
        {"v1-only",
         "Identity: only the version 1 receiver and transmitter tests (the version 2 ones are "
         "not listed and get Command Status 0x01)."},
        {"no-probe",
         "Identity: stay silent to the information commands, as many test firmwares do."},
        {"hci-version", "Identity: HCI and LMP version number (default 0x0b, 5.2).", "n"},
        {"manufacturer", "Identity: company identifier (default 0xffff).", "n"},
        {"address", "Identity: device address (default 00:1A:2B:3C:4B:5A).", "addr"},
        {"pair",
         "Start two controllers sharing a simulated air, a reference and a device under test; "
         "prints the reference's path, then the device's. Example: sondry-sim --pair --loss "
         "0-39:0.01,17:0.6 --seed 3"},
        {"loss", "With --pair: per-channel loss probability, e.g. \"0-39:0.01,17:0.6\".", "list"},
        {"seed", "With --pair: seed of the losses, for repeatable runs (default 1).", "n"},
    });
    // process() ends the program by itself for --help, --version and unknown options, so the code
    // below sees only declared ones.
    parser.process(app);

    // The pair has its own setup and event loop, so it leaves before the single controller is
    // made.
    if (parser.isSet("pair"))
        return runPair(app, parser);
    // Refused instead of ignored, so that a forgotten --pair does not pass for a run with losses.
    for (const char *option : {"loss", "seed", "two-wire-reference"}) {
        if (parser.isSet(option)) {
            std::fprintf(stderr, "ERROR: --%s belongs to --pair\n", option);
            return 2;
        }
    }

    zt_virtual_controller controller;
    int faults = 0;
    // Goes through the whole table instead of stopping at the first match, so that faults counts
    // how many were chosen. A bad number is reported at once, before that count is judged.
    for (const FaultChoice &choice : faultChoices) {
        if (!parser.isSet(choice.option))
            continue;
        int value = 0;
        if (choice.bTakesValue) {
            bool ok = false;
            value = int(parser.value(choice.option).toUInt(&ok, 0));
            if (!ok) {
                std::fprintf(stderr, "ERROR: --%s needs a number, not \"%s\"\n", choice.option,
                             qUtf8Printable(parser.value(choice.option)));
                return 2;
            }
        }
        controller.setFault(choice.fault, value);
        ++faults;
    }
    // With --silent --late 50 the count is 2 and the program ends here, before the controller has
    // started.
    if (faults > 1) {
        std::fprintf(stderr, "ERROR: choose one fault at a time\n");
        return 2;
    }
    if (parser.isSet("packet-rate")) {
        bool ok = false;
        // No base is given, so this option takes decimal only: "1000" works and "0x10" is refused.
        // 0 is a valid rate.
        const int rate = parser.value("packet-rate").toInt(&ok);
        if (!ok || rate < 0) {
            std::fprintf(stderr, "ERROR: --packet-rate needs a number of at least 0\n");
            return 2;
        }
        controller.setPacketRate(rate);
    }
    uint count = 0;
    QString countError;
    if (!numberOption(parser, "count", 0xFFFF, &count, &countError)) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(countError));
        return 2;
    }
    // Asks isSet() and not the value, because 0 is a count that can be asked for; without the
    // option no fixed count is set.
    if (parser.isSet("count"))
        controller.setFixedCount(int(count));
    controller.setLeOnly(parser.isSet("le-only"));
    // Must stay above printTraffic(), which chooses between the 2-wire and HCI wording by the
    // interface set at that time.
    if (parser.isSet("two-wire"))
        controller.setTestInterface(zt_serial_line::Interface::TwoWire);
    QString identityError;
    if (!applyIdentity(parser, &controller, &identityError)) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(identityError));
        return 2;
    }

    // Interrupted, it stops the controller in order.
    zt_interrupt::onInterrupt(&app, [] { QCoreApplication::quit(); });

    printTraffic(&controller, QString());

    if (!controller.start()) {
        std::fprintf(stderr, "ERROR: cannot open a pseudo-terminal\n");
        return 1;
    }
    // The path is printed once start() has succeeded and before the event loop runs, so a script
    // can take it from the first line and open the port.
    printLine(controller.portPath());
    const int code = app.exec();
    // Runs after the loop has ended, while app still exists; the loop's code is kept for the
    // return.
    controller.stop();
    return code;
}
