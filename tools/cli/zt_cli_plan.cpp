/*
 * Runs a test plan on one or more ports, or prints rows from the results store, for the two
 * commands plan and results. isPlanCommand scans the raw arguments without a parser;
 * runPlanCommand parses them and hands over to runPlan or listResults. The scan, the parser and
 * the help share one option table, so each command has to refuse the other's options itself. Both
 * check their options before they open the store, print results on stdout and errors on stderr,
 * and return an exit code. A plan runs inside Qt's event loop until the station reports its end.
 */
#include "zt_cli_plan.h"

#include "zt_cli_options.h"
#include "zt_cli_output.h"
#include "zt_interrupt.h"
#include "zt_plan.h"
#include "zt_plan_keys.h"
#include "zt_plan_station.h"
#include "zt_results_store.h"
#include "zt_text.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace zt_cli {

namespace {

// Flushed on each call, so a program reading through a pipe gets a plan's line when it happens,
// not when the buffer fills. listResults prints its rows through its own put instead.
void writeOut(const QByteArray &qbaBytes)
{
    std::fwrite(qbaBytes.constData(), 1, size_t(qbaBytes.size()), stdout);
    std::fflush(stdout);
}

void writeError(const QString &qsText)
{
    // The text is an argument and not the format, so a percent sign in a file name is printed as
    // it is.
    std::fprintf(stderr, "%s\n", qUtf8Printable(zt_text::printable(qsText)));
}

// Built once, on first use. An option with a value name, the last string of its entry, takes a
// value; isPlanCommand relies on that to skip the value. A new option meant for one command must
// also go into the list of refused names in the other command's function.
const QList<QCommandLineOption> &planOptions()
{
    static const QList<QCommandLineOption> options{
        {{"h", "help"}, "Shows this help with examples."},
        {{"p", "port"},
         "plan: a port to run the plan on; give it once per device to test several at once.",
         "name"},
        {"unit",
         "plan: the unit identifier (serial number) attached to the run; once for all ports or "
         "once per port, in the order of --port. results: only this unit's rows.",
         "id"},
        {"report-dir",
         "plan: folder for the reports, logs and captures. Default: the working directory.",
         "folder"},
        {"reference", "plan: the reference device's port for golden-unit PER sweeps.", "name"},
        {zt_plan_keys::option(zt_plan_keys::Parameter::Interface),
         "plan: the test interface of every port, hci or two-wire, over the plan's "
         "\"interface\".",
         "type"},
        {zt_plan_keys::option(zt_plan_keys::Parameter::ReferenceInterface),
         "plan: the reference's test interface, hci or two-wire, over the plan's "
         "\"reference_interface\". Default: the ports' interface.",
         "type"},
        {"no-capture", "plan: write no BTSnoop capture beside each port's log."},
        {"since",
         "results: rows recorded at or after this date or date and time (UTC unless a zone is "
         "given), e.g. 2026-12-31, 2026-12-31T08:00 or 2026-12-31T08:00:00+02:00.",
         "time"},
        {"verdict", "results: only rows with this verdict: pass, fail, error or skipped.", "v"},
        {"csv", "results: print CSV, a header and one line per row."},
        {"json", "plan: JSON lines per log line (\"type\": \"line\", with \"port\") and a last "
                 "one with \"type\": \"summary\", \"result\" and \"runs\". results: one "
                 "object per row."},
        {"color", "plan: colour the log lines: auto (on a terminal), always or never.", "when"},
    };
    return options;
}

void addPlanOptions(QCommandLineParser *parser)
{
    // Reads -port as --port and not as a row of one-letter options. isPlanCommand strips one dash
    // or two to match, so the two must change together.
    parser->setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Lets options follow the file, as in "plan line.json --port /dev/ttyUSB0".
    parser->setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser->addOptions(planOptions());
    // These descriptions only feed the help text: the parser does not check how many positional
    // arguments came, so runPlan and listResults do.
    parser->addPositionalArgument("command", "plan or results.");
    parser->addPositionalArgument("file", "plan: the plan file (JSON, see test-plan.md).");
}

// Where the plan format and the examples are: the package's documentation folder beside the
// installed program, else the source tree's docs folder.
QString documentationPlace()
{
    // For a program in /usr/bin this is /usr/bin/../share/doc/sondry-assist, which cleanPath
    // shortens to /usr/share/doc/sondry-assist.
    const QDir installed(QCoreApplication::applicationDirPath()
                         + QStringLiteral("/../share/doc/sondry-assist"));
    // The folder counts only with test-plan.md in it, so the help does not send the reader to an
    // empty one.
    if (installed.exists(QStringLiteral("test-plan.md")))
        return QDir::cleanPath(installed.absolutePath()) + QLatin1Char('/');
    return QStringLiteral("/usr/share/doc/sondry-assist/ when installed from the package, "
                          "docs/ in the source tree");
}

// A date alone is that day's midnight UTC; a time without a zone is UTC too. The whole text
// must be one of these forms: the date reader alone would take the first ten characters and
// quietly drop a time it cannot read ("2026-12-31T25:00" meant midnight).
bool parseSince(const QString &qsText, QDateTime *since)
{
    // Group 1 is the date, 2 and 3 hour and minute, 4 the seconds, 5 the fraction, 6 the zone. A
    // zone is accepted only after a time, and a group that took no part reads as empty.
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4}-\\d{2}-\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?"
        "(Z|[+-]\\d{2}:\\d{2})?)?$"));
    const QRegularExpressionMatch match = form.match(qsText);
    if (!match.hasMatch())
        return false;
    // The pattern checks digits only; the calendar check is here, so 2026-02-30 is turned away.
    const QDate day = QDate::fromString(match.captured(1), Qt::ISODate);
    if (!day.isValid())
        return false;
    if (match.captured(2).isEmpty()) {
        *since = QDateTime(day, QTime(0, 0), Qt::UTC);
        return true;
    }
    // ".5" is half a second.
    const QTime clock(match.captured(2).toInt(), match.captured(3).toInt(),
                      match.captured(4).toInt(),
                      match.captured(5).leftJustified(3, QLatin1Char('0')).toInt());
    // Refuses 25:00 or 08:61. Seconds that were left out count as 0, because toInt() of an empty
    // string gives 0.
    if (!clock.isValid())
        return false;
    const QString zone = match.captured(6);
    if (zone.isEmpty() || zone == QLatin1String("Z")) {
        *since = QDateTime(day, clock, Qt::UTC);
        return true;
    }
    // In "+02:00" the hours start at index 1 and the minutes at index 4.
    const int hours = zone.midRef(1, 2).toInt();
    const int minutes = zone.midRef(4, 2).toInt();
    if (hours > 14 || minutes > 59)
        return false;
    // "+02:00" gives 7200 seconds and "-05:30" gives -(18000 + 1800) = -19800. So
    // 2026-12-31T08:00:00+02:00 becomes 06:00 UTC on the same day, and the filter gets UTC
    // whichever form was typed.
    const int offset = (hours * 3600 + minutes * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    *since = QDateTime(day, clock, Qt::OffsetFromUTC, offset).toUTC();
    return since->isValid();
}

QString shortPort(const QString &qsPort)
{
    // "/dev/ttyUSB0" gives "ttyUSB0"; a name without a slash comes back whole.
    return qsPort.section(QLatin1Char('/'), -1);
}

// Checks the arguments and the plan, then opens the results store, then starts the station and
// waits for it. The JSON summary is written only for a plan that started; an earlier return gives
// just the exit code and a message on stderr.
int runPlan(const QCommandLineParser &parser)
{
    const QStringList positional = parser.positionalArguments();
    // The command word is itself the first positional argument, so a complete call has two: "plan"
    // and the file.
    if (positional.size() < 2) {
        writeError(QStringLiteral("ERROR: Missing plan file: sondry-cli plan FILE --port NAME"));
        return ExitBadArguments;
    }
    if (positional.size() > 2) {
        writeError(QStringLiteral("ERROR: Unexpected argument \"%1\"").arg(positional.at(2)));
        return ExitBadArguments;
    }
    // The shared table lets these parse, so they are refused by hand instead of being ignored
    // without a word. --unit and --json serve both commands.
    for (const char *name : {"since", "verdict", "csv"}) {
        if (parser.isSet(name)) {
            writeError(QStringLiteral("ERROR: --%1 belongs to sondry-cli results").arg(name));
            return ExitBadArguments;
        }
    }
    const QString file = positional.at(1);
    const zt_plan::LoadResult loaded = zt_plan::load(file);
    if (!loaded.ok) {
        // Prints each error the loader returned, not just the first, so a plan can be corrected in
        // one go.
        for (const QString &error : loaded.errors)
            writeError(QStringLiteral("ERROR: %1: %2").arg(file, error));
        return ExitBadArguments;
    }
    // A copy, because loaded is const and the options below write over parts of it.
    zt_plan::Plan plan = loaded.plan;
    // The command line's choice goes over the plan's, as --reference does.
    for (const auto parameter :
         {zt_plan_keys::Parameter::Interface, zt_plan_keys::Parameter::ReferenceInterface}) {
        const QString name = zt_plan_keys::option(parameter);
        // Without the option, the value from the plan file stays as loaded.
        if (!parser.isSet(name))
            continue;
        zt_serial_line::Interface chosen = zt_serial_line::Interface::Hci;
        QString error;
        if (!parseInterface(name, parser.value(name), &chosen, &error)) {
            writeError(error);
            return ExitBadArguments;
        }
        if (parameter == zt_plan_keys::Parameter::Interface)
            plan.settings.line.testInterface = chosen;
        else
            plan.settings.referenceInterface = chosen;
    }
    // values() gives one entry per --port, in the order typed. --unit is read the same way below,
    // so units can be matched to ports by position.
    const QStringList ports = parser.values("port");
    if (ports.isEmpty()) {
        writeError(QStringLiteral("ERROR: Missing --port"));
        return ExitBadArguments;
    }
    // --color is checked with --json too, though only the text branch of show uses the outcome.
    Colour colour = Colour::Auto;
    if (parser.isSet("color")) {
        const QString when = parser.value("color");
        if (when == "always")
            colour = Colour::Always;
        else if (when == "never")
            colour = Colour::Never;
        else if (when != "auto") {
            writeError(
                QStringLiteral("ERROR: Invalid --color \"%1\", accepted: auto, always, never")
                    .arg(when));
            return ExitBadArguments;
        }
    }
    const bool json = parser.isSet("json");
    // Auto colours only when stdout is a terminal, so a log sent to a file or a pipe gets no
    // escape sequences unless "always" asks for them.
    const bool ansi = colour == Colour::Always || (colour == Colour::Auto && isatty(STDOUT_FILENO));
    const bool several = ports.size() > 1;

    QString problem;
    const zt_results_store::Config config = zt_results_store::configFromSettings(&problem);
    // A settings problem is reported but does not end the command: the config that came back is
    // still used. A store that cannot be opened does end it.
    if (!problem.isEmpty())
        writeError(problem);
    zt_results_store store(config);
    if (!store.open(&problem)) {
        writeError(problem);
        return ExitFileFailed;
    }
    // Captures by reference, so it may only be called while runPlan is on the stack. The event
    // loop below runs within that time.
    const auto show = [&](const QString &qsPort, const QString &qsText, Severity severity) {
        if (json) {
            // The finished JSON is parsed back so that "port" can be added to it. Store lines get
            // the key too, with an empty value.
            QJsonObject object = QJsonDocument::fromJson(jsonLine(qsText, severity)).object();
            object.insert(QStringLiteral("port"), qsPort);
            writeOut(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
            return;
        }
        // Lines of the whole plan (the results store's, the closing ones) belong to no port.
        const QString text = several && !qsPort.isEmpty()
                                 ? QStringLiteral("[%1] %2").arg(shortPort(qsPort), qsText)
                                 : qsText;
        writeOut(ansi ? ansiLine(text, severity) : plainLine(text));
    };
    // The store's signal carries no port, so an empty one is passed and show leaves out the
    // "[port]" prefix.
    QObject::connect(
        &store, &zt_results_store::line,
        [&](const QString &qsText, Severity severity) { show(QString(), qsText, severity); });

    // Declared after the store it points to, so it is destroyed first.
    zt_plan_station station(&store);
    QObject::connect(&station, &zt_plan_station::line, show);
    zt_plan_station::Options options;
    options.units = parser.values("unit");
    options.station = zt_results_store::stationName();
    options.softwareVersion = zt_plan_station::softwareVersion();
    // Made absolute, so the path still names the file when read from another folder.
    options.planFile = QFileInfo(file).absoluteFilePath();
    options.reportFolder = parser.value("report-dir");
    options.referencePort = parser.value("reference");
    options.bCapture = !parser.isSet("no-capture");

    QString error;
    if (!station.start(plan, ports, options, &error)) {
        writeError(error);
        return ExitBadArguments;
    }
    // Ctrl-C stops the runs cleanly: each device's test is ended before the program returns.
    zt_interrupt::onInterrupt(&station, [&station] { station.stop(); });
    // The 0 only ends the event loop; the command's exit code comes from the station. isRunning()
    // is asked before exec() because an exit() called before the loop runs has no effect, and a
    // plan that was already over would leave the program waiting for ever.
    QObject::connect(&station, &zt_plan_station::finished, [] { QCoreApplication::exit(0); });
    if (station.isRunning())
        QCoreApplication::exec();

    const int exitCode = station.exitCode();
    if (json) {
        QJsonArray runs;
        for (const zt_plan::RunResult &run : station.results()) {
            QJsonObject object{{"port", run.port},
                               {"unit", run.unit},
                               {"verdict", zt_plan::verdictName(run.verdict)}};
            // Without a failure text the key is left out, not written empty.
            if (!run.failure.isEmpty())
                object.insert("failure", run.failure);
            runs.append(object);
        }
        // QJsonObject sorts its keys, so the printed line begins with "result" and not "type";
        // readers have to go by key, not by position.
        writeOut(
            QJsonDocument(QJsonObject{{"type", "summary"}, {"result", exitCode}, {"runs", runs}})
                .toJson(QJsonDocument::Compact)
            + '\n');
    }
    return exitCode;
}

// Turns the options into a filter, then prints matching rows in one of three forms. When the
// config names a server, a second pass covers the rows still held in the local file.
int listResults(const QCommandLineParser &parser)
{
    if (parser.positionalArguments().size() > 1) {
        writeError(QStringLiteral("ERROR: Unexpected argument \"%1\"")
                       .arg(parser.positionalArguments().at(1)));
        return ExitBadArguments;
    }
    // The two interface names are spelled out here, while planOptions takes them from
    // zt_plan_keys::option, so a renamed key has to be changed in both places.
    for (const char *name : {"port", "report-dir", "reference", "no-capture", "color", "interface",
                             "reference-interface"}) {
        if (parser.isSet(name)) {
            writeError(QStringLiteral("ERROR: --%1 belongs to sondry-cli plan").arg(name));
            return ExitBadArguments;
        }
    }
    zt_results_store::Filter filter;
    filter.unit = parser.value("unit");
    if (parser.isSet("since")) {
        const QString text = parser.value("since");
        if (!parseSince(text, &filter.since)) {
            writeError(QStringLiteral("ERROR: Invalid --since \"%1\", expected a date such as "
                                      "2026-12-31, or a date and time such as 2026-12-31T08:00, "
                                      "2026-12-31T08:00:00Z or 2026-12-31T08:00:00+02:00")
                           .arg(text));
            return ExitBadArguments;
        }
    }
    if (parser.isSet("verdict")) {
        zt_plan::Verdict verdict;
        if (!zt_plan::verdictFromName(parser.value("verdict"), &verdict)) {
            writeError(QStringLiteral("ERROR: Invalid --verdict \"%1\", accepted: pass, fail, "
                                      "error, skipped")
                           .arg(parser.value("verdict")));
            return ExitBadArguments;
        }
        // The name goes to the enum and back, so the filter holds verdictName's spelling and not
        // the user's.
        filter.verdict = zt_plan::verdictName(verdict);
    }
    // print tests csv before json, so the two together would quietly give CSV.
    if (parser.isSet("csv") && parser.isSet("json")) {
        writeError(QStringLiteral("ERROR: Give --csv or --json, not both"));
        return ExitBadArguments;
    }

    QString problem;
    const zt_results_store::Config config = zt_results_store::configFromSettings(&problem);
    if (!problem.isEmpty())
        writeError(problem);
    zt_results_store store(config);
    // Read only: the file may be on a read-only medium, or being written by a run.
    if (!store.openForReading(&problem)) {
        writeError(problem);
        return ExitFileFailed;
    }
    const bool csv = parser.isSet("csv");
    const bool json = parser.isSet("json");
    // Row by row as they are read: a listing of millions of rows never sits in memory. Flushed
    // once at the end, not per row.
    const auto put = [](const QByteArray &qbaBytes) {
        std::fwrite(qbaBytes.constData(), 1, size_t(qbaBytes.size()), stdout);
    };
    // Used by both passes, so in the text form a kept row differs from a server row only by the
    // mark at its end.
    const auto print = [&](const zt_result_row &row) {
        if (csv) {
            put(zt_result_rows::csvLine(row).toUtf8());
        } else if (json) {
            put(zt_result_rows::jsonLine(row));
        } else {
            QString line = QStringLiteral("%1  %2  %3  %4  %5  step %6 %7")
                               .arg(row.recordedAt.toString(Qt::ISODate), row.station, row.unit,
                                    row.port, row.plan)
                               .arg(row.stepIndex)
                               .arg(row.step);
            // Channel 0 is a real channel, so only a negative number means the row has none.
            if (row.channel >= 0)
                line += QStringLiteral("  channel %1").arg(row.channel);
            // With received 1480, expected 1500 and perPercent 1.333 the line shows "1480/1500
            // PER 1.33 %". Without a rate it shows "count 1480", and with both numbers negative
            // neither part appears.
            if (row.perPercent >= 0)
                line += QStringLiteral("  %1/%2  PER %3 %")
                            .arg(row.received)
                            .arg(row.expected)
                            .arg(row.perPercent, 0, 'f', 2);
            else if (row.received >= 0)
                line += QStringLiteral("  count %1").arg(row.received);
            line += QStringLiteral("  ") + row.verdict.toUpper();
            if (!row.message.isEmpty())
                line += QStringLiteral("  ") + row.message;
            // The server's reason takes the place of the plain "not yet" mark, so a row carries
            // one of the two at most.
            if (!row.rejected.isEmpty())
                line += QStringLiteral("  [kept locally: rejected by the server: %1]")
                            .arg(row.rejected);
            else if (row.bKept)
                line += QStringLiteral("  [kept locally, not yet on the server]");
            put(plainLine(line));
        }
        return true;
    };
    // Written before the query, so a listing without rows still has its header.
    if (csv)
        writeOut(zt_result_rows::csvHeader().toUtf8());
    if (!store.query(filter, print, &problem)) {
        // Rows printed before the failure may still be in the buffer; flushing first puts them
        // ahead of the message on a terminal.
        std::fflush(stdout);
        writeError(problem);
        return ExitFileFailed;
    }
    if (config.bServer) {
        // Rows the server does not have yet are results too: listed, marked, after its own.
        int kept = 0;
        int rejected = 0;
        // With --csv the kept rows are counted for the warning but not printed, so the CSV holds
        // only rows from the first pass.
        const bool listKept = !csv;
        const bool read = store.queryKept(
            filter,
            [&](const zt_result_row &row) {
                ++kept;
                // A rejected row counts in both totals: with five kept rows, two of them rejected,
                // the warning says 5 kept and 2 rejected.
                rejected += row.rejected.isEmpty() ? 0 : 1;
                return listKept ? print(row) : true;
            },
            &problem);
        if (!read) {
            writeError(problem);
            return ExitFileFailed;
        }
        if (kept > 0)
            writeError(QStringLiteral("WARNING: %1 of these results are kept in %2 and not on "
                                      "the server %3 (%4 rejected by it)")
                           .arg(kept)
                           .arg(config.localFile, config.serverName())
                           .arg(rejected));
    }
    // A listing sent to a full disk is not a listing.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        // ferror() remembers a write that failed while rows were being printed, which the last
        // flush alone need not report.
        writeError(QStringLiteral("ERROR: Cannot write the listing: %1")
                       .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return ExitFileFailed;
    }
    // Rows kept locally lead to a warning only and do not change the exit code.
    return ExitSuccess;
}

} // namespace

// In "sondry-cli -p /dev/ttyUSB0 plan line.json" the table says that -p takes a value, so the port
// is skipped and "plan" is the first free word. Without a free word the answer is false.
bool isPlanCommand(const QStringList &arguments)
{
    // The first argument that is neither an option nor an option's value names the kind, so
    // "sondry-cli -p PORT plan FILE" is read as the other kinds are.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // A command word after "--" is not recognised.
        if (argument == QLatin1String("--"))
            return false;
        // A lone "-" counts as a word, not as an option.
        if (!argument.startsWith(QLatin1Char('-')) || argument.size() == 1)
            return argument == QLatin1String("plan") || argument == QLatin1String("results");
        // "--port=/dev/ttyUSB0" carries its own value, so the next argument must not be skipped.
        if (argument.contains(QLatin1Char('=')))
            continue;
        const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        for (const QCommandLineOption &option : planOptions()) {
            if (!option.valueName().isEmpty() && option.names().contains(name)) {
                // Steps onto the value; the loop's own ++i then moves past it. An option that is
                // not in the table is taken to have no value.
                ++i;
                break;
            }
        }
    }
    return false;
}

QString planHelpText()
{
    // This parser never sees any arguments: it is only there to have Qt lay out the option table.
    QCommandLineParser parser;
    addPlanOptions(&parser);
    parser.setApplicationDescription(
        "Runs a test plan on one or more devices at once, with reports and a results database, "
        "or lists the results recorded.");
    QString text = parser.helpText();
    // The parser's usage line names the program as it was started and knows one form only.
    text = text.mid(text.indexOf(QLatin1Char('\n')) + 1);
    text.prepend(QStringLiteral("Usage: sondry-cli plan FILE --port NAME [--port NAME ...] "
                                "[options]\n   or: sondry-cli results [options]\n"));
    text += QStringLiteral(
        "\nExamples:\n"
        "  sondry-cli plan docs/examples/production-ble.json --port /dev/ttyUSB0 --unit SN0001\n"
        "  sondry-cli plan line.json --port /dev/ttyUSB0 --port /dev/ttyUSB1 --unit SN7 --unit "
        "SN8 --report-dir reports\n"
        "  sondry-cli plan per-golden.json --port /dev/ttyUSB0 --reference /dev/ttyUSB1\n"
        "  sondry-cli plan two-wire-golden.json --port /dev/ttyUSB0 --reference /dev/ttyUSB1 "
        "--reference-interface hci\n"
        "  sondry-cli results --unit SN0001\n"
        "  sondry-cli results --since 2026-12-01 --verdict fail --csv > failed.csv\n"
        "\nJSON output (--json), one object per line:\n"
        "  plan, each log line   text, severity, and status, status_name when the line reports a "
        "reply status, as for the other kinds (sondry-cli --help); port: the device the line "
        "belongs to, empty for a line of the results database\n"
        "  plan, last object     result: the exit code below; runs: one object per port with "
        "port, unit, verdict (pass, fail, error or skipped) and failure: why the run ended before "
        "its last step, when it did\n"
        "  results, each row     id, run_id, recorded_at (ISO date and time), station, unit, port, "
        "plan, step_index, step, kind, parameters (the step's values as an object), channel, "
        "expected, received, per_percent, verdict, message, software_version; a value the step "
        "does not have is null\n"
        "\nResults go to sondry-results.sqlite in the working directory, or to the PostgreSQL "
        "server of the settings file's RESULTS group (docs/results.md).\n"
        "\nExit codes: 0 every step passed on every port, 1 a step failed or the run was stopped "
        "(Ctrl-C ends each device's running test first), 2 bad arguments or "
        "plan, 3 a port cannot be opened or went away, 4 a report or the results cannot be "
        "written. 4 comes before 3 and 1: a run whose results are not all on record ends with "
        "4 whatever its verdicts, which the JSON summary's runs still give.\n");
    // The place is filled in before this part is joined on, so arg() looks for its marker in this
    // sentence only.
    text += QStringLiteral("\nThe plan format (test-plan.md), the results database (results.md) "
                           "and example plans for the simulator, the virtual device and a pair "
                           "(examples/): %1\n")
                .arg(documentationPlace());
    return text;
}

int runPlanCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    addPlanOptions(&parser);
    // parse() returns on an error, where process() would end the program itself, so the exit code
    // stays this tool's own.
    if (!parser.parse(arguments)) {
        writeError(QStringLiteral("ERROR: ") + parser.errorText());
        return ExitBadArguments;
    }
    // Asked before either command's checks, so "sondry-cli plan --help" works without a file or a
    // port.
    if (parser.isSet("help")) {
        writeOut(planHelpText().toUtf8());
        return ExitSuccess;
    }
    // Anything but "plan" goes to listResults, so a caller should ask isPlanCommand first.
    return parser.positionalArguments().value(0) == QLatin1String("plan") ? runPlan(parser)
                                                                          : listResults(parser);
}

} // namespace zt_cli
