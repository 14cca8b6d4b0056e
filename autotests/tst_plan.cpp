/*
 * Runs QtTest cases against the plan loader: plan text goes through zt_plan::parse, or a file
 * through zt_plan::load, and the LoadResult is compared with exact fault texts or with the fields
 * of the parsed plan. Table-driven tests come in pairs: the method ending in _data declares typed
 * columns and fills the rows, and its namesake runs once per row and reads them with QFETCH, so
 * column names and types must agree on both sides. The class holds no data members, so the tests
 * do not depend on their order. Hostile files also go to the command-line program, which must word
 * the same fault and exit with 2.
 */
#include "hostileplans.h"
#include "processrun.h"
#include "workdir.h"
#include "zt_plan.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

using zt_plan::StepKind;

// addColumn<StepKind> and QFETCH in the steps test carry the enum through Qt's metatype system.
// The macro has to stand at global scope and before that first use.
Q_DECLARE_METATYPE(zt_plan::StepKind)

class tst_plan : public QObject
{
    Q_OBJECT

private slots:
    void faults_data();
    void faults();
    void steps_data();
    void steps();
    void sweepPhy_data();
    void sweepPhy();
    void settings();
    void interfaces_data();
    void interfaces();
    void olderSpellings_data();
    void olderSpellings();
    void everyFaultReported();
    void examplesLoad_data();
    void examplesLoad();
    // The rows come from a shared function. They must supply the "error" column that
    // hostileFiles() fetches, and their tags must be names plantHostilePlan() knows, since the tag
    // alone selects the file to plant.
    void hostileFiles_data() { addHostilePlanRows(); }
    void hostileFiles();
    void boundsThemselvesLoad();
    void faultListBounded();
    void linkToAPlanLoads();
};

namespace {

// A plan around one step, so each row names only what it is about.
QByteArray planWithStep(const QByteArray &qbaStep)
{
    // Two valid resets come first, so the step under test is the third and its faults read "step
    // 3: ...". A loader that counted from zero, or left valid steps out of its count, would fail
    // the rows. The step is inserted as raw bytes and need not be an object: the row that passes
    // 42 relies on this.
    return R"({"name": "p", "steps": [{"type": "reset"}, {"type": "reset"}, )" + qbaStep + "]}";
}

} // namespace

void tst_plan::faults_data()
{
    // This column holds a whole plan, not a step. As faults() compares the full list of errors, a
    // row may contain only one mistake; a second one would add an entry and fail the row.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");

    QTest::newRow("channel outside") << planWithStep(R"({"type": "ble_rx", "channel": 40})")
                                     << "step 3: channel 40 is outside 0..39";
    QTest::newRow("unknown step key")
        << planWithStep(R"({"type": "ble_rx", "chanel": 4})") << "step 3: unknown key \"chanel\"";
    // The misspelt key stands beside a correct "steps", so the unknown key stays the only fault in
    // the plan.
    QTest::newRow("unknown top key")
        << QByteArray(R"({"name": "p", "stpes": [], "steps": [{"type": "reset"}]})")
        << "unknown key \"stpes\"";
    QTest::newRow("unknown settings key") << QByteArray(
        R"({"name": "p", "settings": {"baudrate": 9600}, "steps": [{"type": "reset"}]})")
                                          << "settings: unknown key \"baudrate\"";
    QTest::newRow("unknown type") << planWithStep(R"({"type": "ble_scan"})")
                                  << "step 3: type \"ble_scan\" is unknown, accepted: reset, "
                                     "ble_tx, ble_rx, test_end, power, edr, wait, per_sweep, probe";
    QTest::newRow("missing type") << planWithStep(R"({"channel": 1})")
                                  << "step 3: missing \"type\", accepted: reset, ble_tx, ble_rx, "
                                     "test_end, power, edr, wait, per_sweep, probe";
    // A step without "version" counts as version 1, so "phy" is refused here even though 2 is a
    // valid code once version 2 is given.
    QTest::newRow("phy with version 1")
        << planWithStep(R"({"type": "ble_tx", "phy": 2})") << "step 3: \"phy\" needs version 2";
    QTest::newRow("version 3") << planWithStep(R"({"type": "ble_tx", "version": 3})")
                               << "step 3: version 3 is outside 1..2";
    QTest::newRow("length outside") << planWithStep(R"({"type": "ble_tx", "length": 256})")
                                    << "step 3: length 256 is outside 0..255";
    QTest::newRow("fractional channel") << planWithStep(R"({"type": "ble_rx", "channel": 1.5})")
                                        << "step 3: channel 1.5 is not a whole number";
    // The 0xf0 at the end of the accepted list is 240, the number that the "transmitter v2 coded"
    // row in steps_data() sends.
    QTest::newRow("payload text") << planWithStep(R"({"type": "ble_tx", "payload": "PRBS7"})")
                                  << "step 3: Invalid Package_Payload \"PRBS7\" for TX_TEST_CMD, "
                                     "accepted: \"PRBS9\", \"11110000\", \"10101010\", "
                                     "\"PRBS15\", \"11111111\", \"00000000\", \"00001111\", "
                                     "\"01010101\", \"single carrier\" or a number 0..7 or 0xf0";
    QTest::newRow("power missing level")
        << planWithStep(R"({"type": "power"})") << "step 3: missing \"level\" (0..10)";
    QTest::newRow("power level outside")
        << planWithStep(R"({"type": "power", "level": 11})") << "step 3: level 11 is outside 0..10";
    QTest::newRow("edr channel outside") << planWithStep(R"({"type": "edr", "channel": 79})")
                                         << "step 3: channel 79 is outside 0..78";
    QTest::newRow("edr power too large for an integer")
        << planWithStep(R"({"type": "edr", "power": 1e300})")
        << "step 3: Invalid Transmit_Power \"1e+300\" for BR/EDR, accepted: \"0\", \"1\", \"2\", "
           "\"3\", \"4\", \"5\", \"6\", \"7\", \"8\", \u2026, \"10\" or a number 0..10";
    QTest::newRow("wait without ms")
        << planWithStep(R"({"type": "wait"})") << "step 3: missing \"ms\"";
    QTest::newRow("wait as text") << planWithStep(R"({"type": "wait", "ms": "100"})")
                                  << "step 3: ms must be a number, not a text";
    QTest::newRow("expect min above max")
        << planWithStep(R"({"type": "test_end", "expect": {"min": 10, "max": 5}})")
        << "step 3: expect min 10 is above max 5";
    QTest::newRow("expect unknown key")
        << planWithStep(R"({"type": "test_end", "expect": {"min": 1, "at_least": 5}})")
        << "step 3: expect: unknown key \"at_least\"";
    QTest::newRow("per without mode")
        << planWithStep(R"({"type": "per_sweep"})") << "step 3: missing \"mode\": tester or golden";
    QTest::newRow("per tester without packets")
        << planWithStep(R"({"type": "per_sweep", "mode": "tester"})")
        << "step 3: missing \"packets\": how many the tester sends per channel";
    QTest::newRow("per golden with packets")
        << planWithStep(R"({"type": "per_sweep", "mode": "golden", "packets": 100})")
        << "step 3: \"packets\" belongs to the tester mode; the golden mode counts what the "
           "reference sent";
    QTest::newRow("per limit outside") << planWithStep(
        R"({"type": "per_sweep", "mode": "tester", "packets": 10, "limit_percent": 120})")
                                       << "step 3: limit_percent 120 is outside 0..100";
    // A range given as text is refused as a whole and quoted back, while the array form in the
    // next row names the single channel that is out, 45.
    QTest::newRow("per channel list")
        << planWithStep(
               R"({"type": "per_sweep", "mode": "tester", "packets": 10, "channels": "0-40"})")
        << "step 3: Invalid channel range \"0-40\", channels are 0..39";
    QTest::newRow("per channel in list") << planWithStep(
        R"({"type": "per_sweep", "mode": "tester", "packets": 10, "channels": [1, 45]})")
                                         << "step 3: channel 45 is outside 0..39";
    // Even an empty object counts as asking for screening, so it is refused in tester mode without
    // any key inside it.
    QTest::newRow("per screening with a tester") << planWithStep(
        R"({"type": "per_sweep", "mode": "tester", "packets": 10, "screening": {}})")
                                                 << "step 3: \"screening\" belongs to the golden "
                                                    "mode: a tester's burst is fixed";
    QTest::newRow("per screening not an object")
        << planWithStep(R"({"type": "per_sweep", "mode": "golden", "screening": true})")
        << "step 3: screening must be an object, not a true/false value";
    QTest::newRow("per screening unknown key")
        << planWithStep(R"({"type": "per_sweep", "mode": "golden", "screening": {"alpha": 1}})")
        << "step 3: screening: unknown key \"alpha\"";
    QTest::newRow("per screening risk text") << planWithStep(
        R"({"type": "per_sweep", "mode": "golden", "screening": {"risk_percent": "low"}})")
                                             << "step 3: screening risk_percent must be a number, "
                                                "not a text";
    // The empty object leaves the band at its default, which the expected text shows to be 5
    // points: 3 - 5 = -2 and 3 + 5 = 8. The fault comes from the limit and the band together,
    // although either value alone is within range.
    QTest::newRow("per screening band past 0 %") << planWithStep(
        R"({"type": "per_sweep", "mode": "golden", "limit_percent": 3, "screening": {}})")
                                                 << "step 3: The screening band -2 .. 8 % must lie "
                                                    "inside 0 .. 100 %";
    QTest::newRow("probe required text") << planWithStep(R"({"type": "probe", "required": "yes"})")
                                         << "step 3: required must be true or false, not a text";
    QTest::newRow("step not an object")
        << planWithStep("42") << "step 3: must be an object, not a number";
    QTest::newRow("no steps") << QByteArray(R"({"name": "p", "steps": []})") << "steps is empty";
    QTest::newRow("no name") << QByteArray(R"({"steps": [{"type": "reset"}]})")
                             << "missing \"name\"";
    QTest::newRow("baud text") << QByteArray(
        R"({"name": "p", "settings": {"baud": "fast"}, "steps": [{"type": "reset"}]})")
                               << "settings: baud \"fast\" is not a baud rate";
    QTest::newRow("parity") << QByteArray(
        R"({"name": "p", "settings": {"parity": "none"}, "steps": [{"type": "reset"}]})")
                            << "settings: parity \"none\" is not one of None, Even, Odd, Mark, "
                               "Space";
    QTest::newRow("interface unknown") << QByteArray(
        R"({"name": "p", "settings": {"interface": "usb"}, "steps": [{"type": "reset"}]})")
                                       << "settings: interface \"usb\" is not one of \"hci\", "
                                          "\"two-wire\"";
    // A value of the wrong type is described by its kind, "a number", and not by the value 2
    // itself.
    QTest::newRow("interface a number") << QByteArray(
        R"({"name": "p", "settings": {"interface": 2}, "steps": [{"type": "reset"}]})")
                                        << "settings: interface a number is not one of \"hci\", "
                                           "\"two-wire\"";
    // The spelling is matched by case here: "Two-Wire" is refused, although "two-wire", "2-wire",
    // "hci" and "HCI" are accepted in interfaces_data().
    QTest::newRow("reference interface unknown")
        << QByteArray(R"({"name": "p", "settings": {"reference_interface": "Two-Wire"},
                          "steps": [{"type": "reset"}]})")
        << "settings: reference_interface \"Two-Wire\" is not one of \"hci\", \"two-wire\"";
    QTest::newRow("repeat count") << QByteArray(
        R"({"name": "p", "settings": {"repeat_count": 0}, "steps": [{"type": "reset"}]})")
                                  << "settings: repeat_count 0 is outside 1..100";
    // The position is counted from 1. On the second line the leading space is column 1, the
    // bracket is column 11, the 1 and its comma are 12 and 13, and the stray brace is column 14.
    QTest::newRow("broken JSON")
        << QByteArray("{\"name\": \"p\",\n \"steps\": [1,}")
        << "not valid JSON: object is missing after a comma at line 2, column 14";
    QTest::newRow("not an object")
        << QByteArray("[1]") << "a plan is a JSON object with \"name\" and \"steps\"";
}

void tst_plan::faults()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    const zt_plan::LoadResult result = zt_plan::parse(json);
    QVERIFY(!result.ok);
    // Comparing the whole list, not just its first entry, also catches a mistake that is reported
    // twice or that drags a follow-up fault behind it.
    QCOMPARE(result.errors, QStringList{error});
}

void tst_plan::steps_data()
{
    // Here the column holds only the step object; steps() wraps it into a plan. The expected frame
    // is an HCI command in hex: the packet type 01, the opcode with its low byte first, the number
    // of parameter bytes, then the parameters.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<StepKind>("kind");
    QTest::addColumn<QString>("frame");

    QTest::newRow("reset") << QByteArray(R"({"type": "reset"})") << StepKind::Reset
                           << "01 03 0C 00";
    // The raw string needs the js delimiter because the text itself contains a closing parenthesis
    // followed by a quote, which would end a plain raw string early. Of the entry "(19 - 2440)"
    // only the channel goes into the frame: 19 is 0x13.
    QTest::newRow("receiver v1 entry")
        << QByteArray(R"js({"type": "ble_rx", "channel": "(19 - 2440)"})js") << StepKind::BleRx
        << "01 1D 20 01 13";
    // The three parameters are channel 39 (0x27), PHY 2 from its name, and modulation 1. The
    // version changes the opcode as well: 33 20 here, 1D 20 for version 1.
    QTest::newRow("receiver v2") << QByteArray(
        R"({"type": "ble_rx", "version": 2, "channel": 39, "phy": "LE 2M PHY", "modulation": 1})")
                                 << StepKind::BleRx << "01 33 20 03 27 02 01";
    // Channel 0, length 37 (0x25) and code 3, which is the place of "PRBS15" in the list of
    // payloads when counted from 0.
    QTest::newRow("transmitter v1")
        << QByteArray(R"({"type": "ble_tx", "channel": 0, "length": 37, "payload": "PRBS15"})")
        << StepKind::BleTx << "01 1E 20 03 00 25 03";
    QTest::newRow("transmitter pattern 11110000")
        << QByteArray(R"({"type": "ble_tx", "channel": 0, "length": 37, "payload": "11110000"})")
        << StepKind::BleTx << "01 1E 20 03 00 25 01";
    // The old spelling has seven digits instead of eight, and must give the same code 1 as the row
    // above so that plans written with it still send the same pattern.
    QTest::newRow("transmitter pattern in its old spelling")
        << QByteArray(R"({"type": "ble_tx", "channel": 0, "length": 37, "payload": "1111000"})")
        << StepKind::BleTx << "01 1E 20 03 00 25 01";
    // The largest length, 255 (FF), and the payload code 240 (F0) both need the full unsigned
    // byte. The last byte is PHY code 4.
    QTest::newRow("transmitter v2 coded") << QByteArray(
        R"({"type": "ble_tx", "version": 2, "channel": 5, "length": 255, "payload": 240, "phy": 4})")
                                          << StepKind::BleTx << "01 34 20 04 05 FF F0 04";
    // The expectation is for judging the result and adds nothing to the frame, which has a
    // parameter count of 0.
    QTest::newRow("test end") << QByteArray(R"({"type": "test_end", "expect": {"min": 1400}})")
                              << StepKind::TestEnd << "01 1F 20 00";
    QTest::newRow("power") << QByteArray(R"({"type": "power", "level": 7})") << StepKind::Power
                           << "01 85 F8 01 07";
}

void tst_plan::steps()
{
    QFETCH(QByteArray, json);
    QFETCH(StepKind, kind);
    QFETCH(QString, frame);
    const zt_plan::LoadResult result
        = zt_plan::parse(R"({"name": "one", "steps": [)" + json + "]}");
    // The errors are compared before ok is checked, so that a failing row prints the loader's own
    // fault texts instead of a bare false.
    QCOMPARE(result.errors, QStringList());
    QVERIFY(result.ok);
    QCOMPARE(result.plan.steps.size(), 1);
    const zt_plan::Step &step = result.plan.steps.first();
    QCOMPARE(step.kind, kind);
    QCOMPARE(zt_hci::hexText(zt_plan::bleFrame(step)), frame);
    // The step keeps its JSON object with the values as written: "1111000" stays in parameters
    // although the frame already carries its code. Older key names are the exception, as
    // olderSpellings() shows.
    QCOMPARE(step.parameters, QJsonDocument::fromJson(json).object());
}

void tst_plan::sweepPhy_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<int>("phy"); // the code the sweep gets, -1 for a refusal
    QTest::addColumn<QString>("error");

    QTest::newRow("golden coded S=2 by name")
        << QByteArray(R"("mode": "golden", "phy": "LE Coded PHY with S=2")") << 4 << "";
    // The names and the codes must lead to the same result: S=2 is 4 and S=8 is 3.
    QTest::newRow("golden coded S=2 by code")
        << QByteArray(R"("mode": "golden", "phy": 4)") << 4 << "";
    QTest::newRow("golden coded S=8 by name")
        << QByteArray(R"("mode": "golden", "phy": "LE Coded PHY with S=8")") << 3 << "";
    // The receiver's name does not state a coding, and for a golden sweep it gives code 3, the
    // same as S=8.
    QTest::newRow("golden receiver's name for coded")
        << QByteArray(R"("mode": "golden", "phy": "LE Coded PHY")") << 3 << "";
    QTest::newRow("golden 2M") << QByteArray(R"("mode": "golden", "phy": "LE 2M PHY")") << 2 << "";
    // Code 4 is valid for a golden sweep in the rows above, but the receive command has a single
    // code for the coded PHY, 3, so the same number is refused here.
    QTest::newRow("tester cannot name the coding")
        << QByteArray(R"("mode": "tester", "packets": 10, "phy": 4)") << -1
        << "step 1: Invalid PHY \"4\" for EN_RX_TEST_CMD, accepted: \"LE 1M PHY\", \"LE 2M "
           "PHY\", \"LE Coded PHY\" or a number 1..3";
    QTest::newRow("golden beyond the transmitter's codes")
        << QByteArray(R"("mode": "golden", "phy": 5)") << -1
        << "step 1: Invalid PHY \"5\" for EN_RX_TEST_CMD, accepted: \"LE 1M PHY\", \"LE 2M "
           "PHY\", \"LE Coded PHY\" or a number 1..3";
}

// A golden unit transmits, so a plan may ask it for either coding, as the command line can.
void tst_plan::sweepPhy()
{
    QFETCH(QByteArray, keys);
    QFETCH(int, phy);
    QFETCH(QString, error);
    // Version 2 is set for these rows because "phy" is refused without it, and that fault would
    // hide the one under test.
    const zt_plan::LoadResult result = zt_plan::parse(
        R"({"name": "p", "steps": [{"type": "per_sweep", "version": 2, "channels": [3], )" + keys
        + "}]}");
    // A refusal ends the test here, as the plan of a failed load is not meant to be read.
    if (phy < 0) {
        QCOMPARE(result.errors, QStringList{error});
        return;
    }
    QCOMPARE(result.errors, QStringList());
    QCOMPARE(int(result.plan.steps.first().ble.phy), phy);
}

void tst_plan::interfaces_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("line");      // zt_serial_line::Interface
    QTest::addColumn<int>("reference"); // of the golden unit's line
    QTest::addColumn<int>("baud");      // what the device's line runs at

    // The enum values are stored as int, so the columns need no metatype declaration of their own;
    // interfaces() casts the parsed values in the same way.
    const int hci = int(zt_serial_line::Interface::Hci);
    const int twoWire = int(zt_serial_line::Interface::TwoWire);
    QTest::newRow("none given: HCI") << QByteArray("{}") << hci << hci << 57600;
    // Only the device's interface is given. The reference takes it over, and the rate becomes the
    // two-wire default of 19200 instead of the 57600 used for HCI.
    QTest::newRow("two-wire, the reference follows")
        << QByteArray(R"({"interface": "two-wire"})") << twoWire << twoWire << 19200;
    // A rate written in the plan wins over the interface's default.
    QTest::newRow("two-wire at a chosen rate")
        << QByteArray(R"({"interface": "two-wire", "baud": 9600})") << twoWire << twoWire << 9600;
    QTest::newRow("two-wire device, HCI reference")
        << QByteArray(R"({"interface": "two-wire", "reference_interface": "hci"})") << twoWire
        << hci << 19200;
    // Both lines accept the alternative words. The rate stays at 57600, because it follows the
    // device's interface and not that of the reference.
    QTest::newRow("HCI device, 2-wire reference in the window's words")
        << QByteArray(R"({"interface": "HCI", "reference_interface": "2-wire"})") << hci << twoWire
        << 57600;
}

void tst_plan::interfaces()
{
    QFETCH(QByteArray, settings);
    QFETCH(int, line);
    QFETCH(int, reference);
    QFETCH(int, baud);
    const zt_plan::LoadResult result = zt_plan::parse(R"({"name": "p", "settings": )" + settings
                                                      + R"(, "steps": [{"type": "reset"}]})");
    QCOMPARE(result.errors, QStringList());
    QCOMPARE(int(result.plan.settings.line.testInterface), line);
    QCOMPARE(result.plan.settings.line.lineBaudRate(), baud);
    // The reference line is derived on request from the plan's settings and the port passed in,
    // which must come back unchanged.
    const zt_serial_line::Settings golden
        = result.plan.settings.referenceLine(QStringLiteral("/dev/ttyUSB1"));
    QCOMPARE(int(golden.testInterface), reference);
    QCOMPARE(golden.port, QStringLiteral("/dev/ttyUSB1"));
}

void tst_plan::settings()
{
    // One plan that uses the settings and the optional step keys together. The checks below reach
    // the steps by index, so inserting or moving a step in this text means renumbering them.
    const zt_plan::LoadResult result = zt_plan::parse(R"({
        "name": "line", "description": "all keys",
        "settings": {"baud": "0x1C200", "data_bits": 7, "parity": "Even", "stop_bits": "2",
                     "flow": "Hardware", "repeat_count": 5, "repeat_interval_ms": 250},
        "steps": [
          {"type": "edr", "name": "edr tx", "mode": "RX", "channel": 78, "packet_type": "3-DH5",
           "data_type": "Single carrier", "power": 10, "hopping": true},
          {"type": "wait", "ms": 1500},
          {"type": "test_end", "expect": {"min": 10, "max": 20}},
          {"type": "per_sweep", "mode": "golden", "channels": [0, 19, 39], "dwell_ms": 500,
           "version": 2, "phy": 2, "length": 37, "payload": 0, "reference": "/dev/ttyUSB1",
           "limit_percent": 10,
           "screening": {"risk_percent": 1, "band_percent": 4, "max_dwell_ms": 800}},
          {"type": "per_sweep", "mode": "tester", "channels": "0-6:3", "packets": 1500},
          {"type": "probe", "required": false}
        ]})");
    QCOMPARE(result.errors, QStringList());
    const zt_plan::Plan &plan = result.plan;
    QCOMPARE(plan.description, QStringLiteral("all keys"));
    // The rate was written as the text "0x1C200", which is 115200 in decimal.
    QCOMPARE(plan.settings.line.baudRate, 115200);
    QCOMPARE(plan.settings.line.dataBits, 7);
    QCOMPARE(plan.settings.line.parity, 2); // QSerialPort::EvenParity
    QCOMPARE(plan.settings.line.stopBits, 2);
    QCOMPARE(plan.settings.line.flowControl, 1);
    QCOMPARE(plan.settings.repeatCount, 5u);
    QCOMPARE(plan.settings.repeatIntervalMs, 250u);

    const zt_plan::Step &edr = plan.steps.at(0);
    QCOMPARE(edr.name, QStringLiteral("edr tx"));
    // The expected block is built from plain numbers and both sides are compared as frames, so
    // texts such as "3-DH5" and "Single carrier" must have turned into the right codes; channel 78
    // and power 10 stand in the list as they are.
    QCOMPARE(zt_hci::hexText(zt_hci::edrFrame(edr.edr)),
             zt_hci::hexText(zt_hci::edrFrame({1, 78, 8, 1, 10, 1})));
    QCOMPARE(plan.steps.at(1).waitMs, 1500);
    // This step has no "name" key, so its type serves as the name.
    QCOMPARE(plan.steps.at(1).name, QStringLiteral("wait"));
    QVERIFY(plan.steps.at(2).hasExpectation);
    QCOMPARE(plan.steps.at(2).expectMin, 10u);
    QCOMPARE(plan.steps.at(2).expectMax, 20u);

    const zt_plan::Step &golden = plan.steps.at(3);
    QCOMPARE(golden.perMode, zt_plan::PerMode::Golden);
    // The sweep's version selects the receive command: version 2 gives EnRxTest here, while the
    // tester step below gives no version and gets RxTest.
    QCOMPARE(golden.command, zt_hci::BleCommand::EnRxTest);
    QCOMPARE(golden.channels, (QList<int>{0, 19, 39}));
    QCOMPARE(golden.ble.phy, quint8(2));
    QCOMPARE(golden.ble.dataLength, quint8(37));
    QCOMPARE(golden.referencePort, QStringLiteral("/dev/ttyUSB1"));
    QCOMPARE(golden.limitPercent, 10.0);
    QCOMPARE(golden.dwellMs, 500);
    QVERIFY(golden.screening.enabled);
    // The single key "risk_percent" sets both error risks, alpha and beta, to the same value.
    QCOMPARE(golden.screening.alphaPercent, 1.0);
    QCOMPARE(golden.screening.betaPercent, 1.0);
    QCOMPARE(golden.screening.bandPercent, 4.0);
    QCOMPARE(golden.screening.maxDwellMs, 800);

    const zt_plan::Step &tester = plan.steps.at(4);
    QCOMPARE(tester.perMode, zt_plan::PerMode::Tester);
    QCOMPARE(tester.command, zt_hci::BleCommand::RxTest);
    // The text "0-6:3" is a range with a step: from 0 to 6 in threes, which gives 0, 3 and 6.
    QCOMPARE(tester.channels, (QList<int>{0, 3, 6}));
    QCOMPARE(tester.testerPackets, 1500u);
    // The step gives no "limit_percent", so this is the default limit.
    QCOMPARE(tester.limitPercent, 30.8);
    // Screening is off unless the step has a "screening" object.
    QVERIFY(!tester.screening.enabled);
    QVERIFY(!plan.steps.at(5).probeRequired);
}

// Loading reports all faults at once, each with its own place, so one edit fixes a file.
void tst_plan::olderSpellings_data()
{
    QTest::addColumn<QByteArray>("written");   // the plan with an older spelling
    QTest::addColumn<QByteArray>("canonical"); // the same plan with the plan's own keys
    QTest::addColumn<QString>("error");

    // Wraps the keys shared by the tester rows. "packets" is left to the row, because the row for
    // "expected" has to do without it.
    const auto tester = [](const QByteArray &qbaKeys) {
        return R"({"type": "per_sweep", "mode": "tester", "channels": [3], )" + qbaKeys + "}";
    };
    QTest::newRow("dwell") << tester(R"("packets": 9, "dwell": 200)")
                           << tester(R"("packets": 9, "dwell_ms": 200)") << "";
    QTest::newRow("expected for packets")
        << tester(R"("expected": 9)") << tester(R"("packets": 9)") << "";
    QTest::newRow("limit") << tester(R"("packets": 9, "limit": 12.5)")
                           << tester(R"("packets": 9, "limit_percent": 12.5)") << "";
    QTest::newRow("screening risk, band and longest dwell")
        << QByteArray(R"({"type": "per_sweep", "mode": "golden", "channels": [3], "screening": )"
                      R"({"risk": 1, "band": 4, "max_dwell": 900}})")
        << QByteArray(R"({"type": "per_sweep", "mode": "golden", "channels": [3], "screening": )"
                      R"({"risk_percent": 1, "band_percent": 4, "max_dwell_ms": 900}})")
        << "";
    QTest::newRow("power step level as power")
        << QByteArray(R"({"type": "power", "power": 7})")
        << QByteArray(R"({"type": "power", "level": 7})") << "";
    // The canonical column is empty as olderSpellings() returns before using it when an error is
    // expected. The two values differ, 1 and 2, so taking either one silently would drop the
    // other.
    QTest::newRow("both spellings at once")
        << tester(R"("packets": 9, "dwell": 1, "dwell_ms": 2)") << QByteArray()
        << "step 1: \"dwell_ms\" and \"dwell\" name the same value; keep \"dwell_ms\"";
    // The BR/EDR block's own "power" is no alias of the BLE level.
    QTest::newRow("edr level refused") << QByteArray(R"({"type": "edr", "level": 3})")
                                       << QByteArray() << "step 1: unknown key \"level\"";
}

// An older spelling of a key reads as the key itself; the table of names gives both.
void tst_plan::olderSpellings()
{
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, canonical);
    QFETCH(QString, error);
    const auto load = [](const QByteArray &qbaStep) {
        return zt_plan::parse(R"({"name": "p", "steps": [)" + qbaStep + "]}");
    };
    const zt_plan::LoadResult result = load(written);
    if (!error.isEmpty()) {
        QCOMPARE(result.errors, QStringList{error});
        return;
    }
    QCOMPARE(result.errors, QStringList());
    // The canonical plan must load without faults too; otherwise the comparisons below would set
    // the result against a failed load.
    const zt_plan::LoadResult expected = load(canonical);
    QCOMPARE(expected.errors, QStringList());
    const zt_plan::Step &got = result.plan.steps.first();
    const zt_plan::Step &want = expected.plan.steps.first();
    // The stored objects are equal although the key names written differ, so the older keys are
    // replaced by the plan's own before the step is stored.
    QCOMPARE(got.parameters, want.parameters);
    QCOMPARE(got.dwellMs, want.dwellMs);
    QCOMPARE(got.testerPackets, want.testerPackets);
    QCOMPARE(got.limitPercent, want.limitPercent);
    QCOMPARE(got.screening.alphaPercent, want.screening.alphaPercent);
    QCOMPARE(got.screening.bandPercent, want.screening.bandPercent);
    QCOMPARE(got.screening.maxDwellMs, want.screening.maxDwellMs);
    // For the power row this is the check that the level was really parsed: the fields compared
    // above do not hold it, and parameters holds only the JSON.
    QCOMPARE(zt_hci::hexText(zt_plan::bleFrame(got)), zt_hci::hexText(zt_plan::bleFrame(want)));
}

void tst_plan::everyFaultReported()
{
    const zt_plan::LoadResult result = zt_plan::parse(R"({
        "name": "three faults", "colour": "red",
        "steps": [{"type": "ble_rx", "channel": 40}, {"type": "reset"},
                  {"type": "wait", "ms": 0, "note": "x"}]})");
    QVERIFY(!result.ok);
    // The order is part of the check: top-level faults first, then the steps in sequence, and
    // within step 3 the unknown key before the range. The valid reset at step 2 adds no entry but
    // still counts in the numbering.
    QCOMPARE(result.errors,
             (QStringList{"unknown key \"colour\"", "step 1: channel 40 is outside 0..39",
                          "step 3: unknown key \"note\"", "step 3: ms 0 is outside 1..3600000"}));
}

void tst_plan::examplesLoad_data()
{
    QTest::addColumn<QString>("file");
    const QDir examples(QStringLiteral(SONDRY_SOURCE_DIR "/docs/examples"));
    const QStringList files = examples.entryList({"*.json"}, QDir::Files, QDir::Name);
    // An empty list means that the path is wrong or the examples are gone. Failing here says so
    // directly, instead of leaving examplesLoad() without a file to check.
    QVERIFY(!files.isEmpty());
    for (const QString &file : files)
        QTest::newRow(qPrintable(file)) << examples.filePath(file);
}

// The documented examples are what operators copy; each must load as it stands.
void tst_plan::examplesLoad()
{
    QFETCH(QString, file);
    const zt_plan::LoadResult result = zt_plan::load(file);
    QCOMPARE(result.errors, QStringList());
    QVERIFY(!result.plan.steps.isEmpty());
}

// Each hostile file is refused with its one fault, by the loader and by the real command line,
// before any port is opened; none of them waits on a pipe or reads a device.
void tst_plan::hostileFiles()
{
    QFETCH(QString, error);
    // Declared before the watch, so it is destroyed after it, and the directory outlives the watch
    // on a path inside it.
    WorkDir workDir;
    QVERIFY(workDir.isValid());
    const QString path
        = plantHostilePlan(QString::fromLatin1(QTest::currentDataTag()), workDir.path());
    QVERIFY(!path.isEmpty());
    // The watch has to exist before the first load, because a reader that opens a pipe without a
    // writer can block for good. It stays in place for the program run below as well, and is asked
    // after both.
    PipeWatch watch(path, 10000);

    const zt_plan::LoadResult result = zt_plan::load(path);
    // Asked before the errors are compared, so that a loader stuck on the pipe is reported as such
    // and not as a wrong fault text.
    QVERIFY2(!watch.freedReader(), "the loader waited for a writer on the pipe");
    QVERIFY(!result.ok);
    QCOMPARE(result.errors, QStringList{error});

    // A port is named on the command line, so the fault in the plan is the only thing left for the
    // program to complain about.
    const ProcessRun run = runProgram(QStringLiteral(SONDRY_CLI_BIN),
                                      {"plan", path, "--port", "/dev/null"}, workDir.path());
    QVERIFY2(!watch.freedReader(), "sondry-cli waited for a writer on the pipe");
    // Passing both values to one arg() call replaces the two markers in a single pass. With
    // chained calls, a percent sign followed by a digit in the path would be taken for a marker.
    QCOMPARE(QString::fromUtf8(run.err), QStringLiteral("ERROR: %1: %2\n").arg(path, error));
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
}

// A plan at every bound, not beyond, is a plan: the bounds refuse only what no real plan needs.
void tst_plan::boundsThemselvesLoad()
{
    // The range "0-39" covers 40 channels, which must equal MaxSweepChannels for the check below
    // to pass. The step also carries a name of 500 characters.
    QByteArray steps = R"({"type": "per_sweep", "mode": "tester", "packets": 10, "channels": )"
                       R"("0-39", "name": ")"
                       + QByteArray(500, 's') + "\"}";
    // Counting starts at 1 because the sweep is already the first step, so the plan ends up with
    // exactly MaxSteps. The brackets in the names are text: a scan that counted them as nesting
    // would refuse this plan.
    for (int i = 1; i < zt_plan::MaxSteps; ++i)
        steps += R"(, {"type": "reset", "name": "[{ not a list"})";
    const QByteArray json = R"({"name": ")" + QByteArray(499, 'n') + R"(\u00e9",)"
                            + R"( "description": "line one\n\tline two )" + QByteArray(3980, 'd')
                            + R"(", "steps": [)" + steps + "]}";
    const zt_plan::LoadResult result = zt_plan::parse(json);
    QCOMPARE(result.errors, QStringList());
    QCOMPARE(result.plan.name.size(), zt_plan::MaxNameChars);
    QCOMPARE(result.plan.steps.size(), zt_plan::MaxSteps);
    QCOMPARE(result.plan.steps.first().channels.size(), zt_plan::MaxSweepChannels);
    QCOMPARE(result.plan.steps.at(1).name, QStringLiteral("[{ not a list"));
}

// A file made of faults is told in a list of bounded length, the rest counted.
void tst_plan::faultListBounded()
{
    // One step here and 249 from the loop make 250 steps with one fault each.
    QByteArray steps = R"({"type": "wait", "ms": 0})";
    for (int i = 1; i < 250; ++i)
        steps += R"(, {"type": "wait", "ms": 0})";
    const zt_plan::LoadResult result = zt_plan::parse(R"({"name": "p", "steps": [)" + steps + "]}");
    // The extra entry is the closing line that counts the rest.
    QCOMPARE(result.errors.size(), zt_plan::MaxFaults + 1);
    QCOMPARE(result.errors.first(), QStringLiteral("step 1: ms 0 is outside 1..3600000"));
    QCOMPARE(result.errors.at(zt_plan::MaxFaults - 1),
             QStringLiteral("step %1: ms 0 is outside 1..3600000").arg(zt_plan::MaxFaults));
    // 250 faults less the 100 listed leave 150. The number is written out, so a change of
    // MaxFaults or of the loop above has to be followed here.
    QCOMPARE(result.errors.last(), QStringLiteral("150 more faults not listed"));
}

// A plan given by the user may well be a link to the file; only what it leads to counts.
void tst_plan::linkToAPlanLoads()
{
    WorkDir workDir;
    QVERIFY(putFile("real.json", R"({"name": "linked", "steps": [{"type": "reset"}]})"));
    // The link holds the relative name "real.json", which is resolved from the link's own
    // directory, so both files have to lie side by side.
    QVERIFY(QFile::link("real.json", "plan.json"));
    const zt_plan::LoadResult result = zt_plan::load("plan.json");
    QCOMPARE(result.errors, QStringList());
    QCOMPARE(result.plan.name, QStringLiteral("linked"));
}

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_plan)
#include "tst_plan.moc"
