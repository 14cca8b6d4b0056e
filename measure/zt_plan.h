#pragma once

#include "zt_hci.h"
#include "zt_screening.h"
#include "zt_serial_line.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// A test plan: the same sequence of steps for every unit, read from a JSON file and checked
// whole before a byte is sent. Pure: no port, no widget.
namespace zt_plan {

enum class StepKind { Reset, BleTx, BleRx, TestEnd, Power, Edr, Wait, PerSweep, Probe };

// The "type" texts of a step, in the order of StepKind.
QString kindName(StepKind kind);
QStringList kindNames();

enum class PerMode {
    Tester, // an external tester sends a known number of packets on each channel
    Golden, // a reference device transmits while the unit receives
};

struct Settings
{
    // Every port of a run takes these; the port itself is the run's.
    zt_serial_line::Settings line;
    quint32 repeatCount = 0;      // 0: the worker's own value
    quint32 repeatIntervalMs = 0; // 0: the worker's own value
    // The golden unit's interface, when "reference_interface" gives one: else the line's.
    std::optional<zt_serial_line::Interface> referenceInterface;

    // The line of a golden unit's port, on its interface.
    zt_serial_line::Settings referenceLine(const QString &qsPort) const;
};

struct Step
{
    StepKind kind = StepKind::Reset;
    QString name;           // the plan's "name" of the step, else a name made from its kind
    QJsonObject parameters; // the step as written, for reports and the results store

    // BLE commands (reset, transmitter, receiver, test end, power).
    zt_hci::BleCommand command = zt_hci::BleCommand::LeReset;
    zt_hci::BleParameters ble;
    // Test end: the count must lie in min..max when an expectation is given.
    bool hasExpectation = false;
    quint32 expectMin = 0;
    quint32 expectMax = 65535;

    zt_hci::EdrParameters edr;
    int waitMs = 0;

    // PER sweep: the receiver test (command, ble) runs on each channel for dwellMs.
    PerMode perMode = PerMode::Tester;
    QList<int> channels;
    int dwellMs = 1000;
    quint32 testerPackets = 0; // tester mode: packets the tester sends per channel
    double limitPercent = 30.8;
    QString referencePort;            // golden mode; the command line may give it instead
    zt_screening::Settings screening; // golden mode, "screening": {...}

    // Probe: a device that does not answer fails the step only when required.
    bool probeRequired = true;
};

struct Plan
{
    QString name;
    QString description;
    Settings settings;
    QList<Step> steps;
};

struct LoadResult
{
    bool ok = false;
    Plan plan;
    QStringList errors; // every fault, each with its place ("step 3: ...")
};

// What a real plan needs at most; a file beyond any of these is refused with the bound named,
// so a hostile or broken file cannot hold the program or fill memory and reports.
constexpr qint64 MaxFileBytes = 1024 * 1024;
constexpr int MaxSteps = 1000;
constexpr int MaxNameChars = 500;         // the plan's and each step's name
constexpr int MaxDescriptionChars = 4000; // the plan's description
constexpr int MaxTextChars = 200;         // every other text: keys, list entries, a port
constexpr int MaxNesting = 16;            // objects and lists within each other
constexpr int MaxSweepChannels = 40;      // channels of one per_sweep
constexpr int MaxFaults = 100;            // faults listed; the rest are counted

LoadResult parse(const QByteArray &qbaJson);
// Reads a regular file (a link to one is fine) of at most MaxFileBytes, never blocking on a
// pipe or device, and parses it.
LoadResult load(const QString &qsFileName);

// The frame and expected reply header a BLE step sends (reset, tx, rx, test end, power).
QByteArray bleFrame(const Step &step);

} // namespace zt_plan
