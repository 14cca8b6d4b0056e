/*
 * Turns a finished run into an HTML page, a JUnit XML document and a CSV table, and finds free
 * names for them. The run's text passes through xmlSafe() before the HTML and JUnit writers build
 * their documents in memory, and writeAt() puts files on disk only after both proved complete. A
 * run's files share one base name: reserveBase() claims it by creating the log, while write()
 * merely looks for a free one. Charts take their bars, axis and colours from zt_per_chart_model
 * and are drawn here as SVG. No state is kept here between calls.
 */
#include "zt_report.h"

#include "zt_per_chart_model.h"

#include "zt_plan.h"
#include "zt_safefile.h"
#include "zt_test_values.h"
#include "zt_text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

namespace zt_report {

namespace {

// Keeps ASCII letters, digits, '-', '_' and '.' and turns any other character into '_', one for
// one: "Unit 7/β" becomes "Unit_7__". Empty text gives "_", so a name joined from several parts
// has no empty one.
QString safe(const QString &qsText)
{
    QString out;
    for (const QChar c : qsText) {
        const bool keep = (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-')
                          || c == QLatin1Char('_') || c == QLatin1Char('.');
        out += keep ? c : QLatin1Char('_');
    }
    return out.isEmpty() ? QStringLiteral("_") : out;
}

// Walks the JSON value recursively and cleans keys as well as strings; numbers, booleans and null
// come back unchanged. Two keys that become equal after cleaning collapse into one, with the later
// value.
QJsonValue xmlSafe(const QJsonValue &value)
{
    if (value.isString())
        return zt_text::xmlSafe(value.toString());
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &item : value.toArray())
            out.append(xmlSafe(item));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            out.insert(zt_text::xmlSafe(it.key()), xmlSafe(it.value()));
        return out;
    }
    return value;
}

// Names, messages and parameters come from plan files, operators and devices; XML cannot
// carry every character they may hold, and one it cannot carry spoils the whole document.
zt_plan::RunResult xmlSafe(const zt_plan::RunResult &run)
{
    // Works on a copy, so the caller's run keeps its raw text. A text field that reaches the HTML
    // or JUnit output has to be listed here; a new one left out would go to the XML writer
    // uncleaned.
    zt_plan::RunResult out = run;
    for (QString *text : {&out.runId, &out.plan, &out.planFile, &out.unit, &out.station, &out.port,
                          &out.softwareVersion, &out.failure, &out.dutIdentity, &out.referencePort,
                          &out.referenceIdentity})
        *text = zt_text::xmlSafe(*text);
    for (zt_plan::StepResult &step : out.steps) {
        step.name = zt_text::xmlSafe(step.name);
        step.kind = zt_text::xmlSafe(step.kind);
        step.message = zt_text::xmlSafe(step.message);
        step.parameters = xmlSafe(QJsonValue(step.parameters)).toObject();
        for (zt_per::ChannelRow &row : step.per)
            row.error = zt_text::xmlSafe(row.error);
    }
    return out;
}

QString timeText(const QDateTime &time)
{
    return time.isValid() ? time.toUTC().toString(Qt::ISODate) : QString();
}

// The fallback of parametersText() for parameters the plan parser does not accept. Type and name
// are taken out because the steps table shows them in columns of their own.
QString parametersJson(const QJsonObject &parameters)
{
    QJsonObject shown = parameters;
    shown.remove(QStringLiteral("type"));
    shown.remove(QStringLiteral("name"));
    return shown.isEmpty() ? QString()
                           : QString::fromUtf8(QJsonDocument(shown).toJson(QJsonDocument::Compact));
}

// "0-39", "0, 19, 39", "0-6, 17": runs of three or more as a range.
QString channelsText(const QList<int> &channels)
{
    // Each turn of the loop takes one run of neighbours from i to j: 0, 1, 2, 5, 6 gives i=0, j=2
    // and "0-2", then i=3, j=4, which is only two long and stays "5, 6". Ranges form only from
    // ascending neighbours; a channel lower than or equal to its predecessor starts a new run.
    QStringList parts;
    for (int i = 0; i < channels.size();) {
        int j = i;
        while (j + 1 < channels.size() && channels.at(j + 1) == channels.at(j) + 1)
            ++j;
        if (j - i >= 2) {
            parts << QStringLiteral("%1-%2").arg(channels.at(i)).arg(channels.at(j));
        } else {
            for (int k = i; k <= j; ++k)
                parts << QString::number(channels.at(k));
        }
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

// "LE 2M PHY" as "LE 2M", "LE Coded PHY with S=2" as "LE Coded S=2".
QString phyWords(zt_hci::BleCommand command, quint8 code)
{
    QString text = zt_test_values::bleTextForCode(command, zt_test_values::BleField::Phy, code);
    text.replace(QStringLiteral(" PHY with "), QStringLiteral(" "));
    if (text.endsWith(QLatin1String(" PHY")))
        text.chop(4);
    return text;
}

QString percentWords(double value)
{
    return QString::number(value, 'g', 6) + QStringLiteral(" %");
}

// Names only the fields that bleFields() lists for the given command, so a value the step holds
// but the command does not have is left out. With bWithChannel false the channel is omitted even
// if the command has one.
QStringList bleWords(const zt_plan::Step &step, zt_hci::BleCommand command, bool bWithChannel)
{
    using zt_test_values::BleField;
    QStringList words;
    const QList<BleField> fields = zt_test_values::bleFields(command);
    if (bWithChannel && fields.contains(BleField::Channel))
        words << QStringLiteral("channel %1").arg(step.ble.channel);
    if (fields.contains(BleField::Length))
        words << QStringLiteral("%1 bytes").arg(step.ble.dataLength);
    if (fields.contains(BleField::Payload))
        words << zt_test_values::bleTextForCode(command, BleField::Payload, step.ble.payload);
    if (fields.contains(BleField::Phy))
        words << phyWords(command, step.ble.phy);
    if (fields.contains(BleField::ModulationIndex))
        words << QStringLiteral("%1 modulation index")
                     .arg(step.ble.modulationIndex ? QStringLiteral("stable")
                                                   : QStringLiteral("standard"));
    if (fields.contains(BleField::Power))
        words << QStringLiteral("power level %1").arg(step.ble.power);
    return words;
}

// Puts a parsed step into words. The values come from the step; the raw parameters are asked only
// whether the plan gave an optional one at all, which the step's plain numbers cannot tell: the
// bounds of an expected count and the modulation index of a sweep.
QStringList stepWords(const zt_plan::Step &step, const QJsonObject &parameters)
{
    using zt_plan::StepKind;
    using zt_test_values::EdrField;
    QStringList words;
    switch (step.kind) {
    case StepKind::Reset:
        break;
    case StepKind::BleTx:
    case StepKind::BleRx:
    case StepKind::Power:
        words = bleWords(step, step.command, true);
        break;
    case StepKind::TestEnd: {
        // The wording follows the bounds that were given: min alone reads "at least", max alone
        // "at most", and with neither there are no words at all.
        const QJsonObject expect = parameters.value(QStringLiteral("expect")).toObject();
        const bool low = expect.contains(QStringLiteral("min"));
        const bool high = expect.contains(QStringLiteral("max"));
        if (low && high)
            words
                << QStringLiteral("expect %1..%2 packets").arg(step.expectMin).arg(step.expectMax);
        else if (low)
            words << QStringLiteral("expect at least %1 packets").arg(step.expectMin);
        else if (high)
            words << QStringLiteral("expect at most %1 packets").arg(step.expectMax);
        break;
    }
    case StepKind::Edr: {
        const auto text = [](EdrField field, quint8 code) {
            return zt_test_values::edrTexts(field).value(code, QString::number(code));
        };
        words << text(EdrField::Mode, step.edr.mode)
              << QStringLiteral("channel %1").arg(step.edr.channel)
              << text(EdrField::PacketType, step.edr.packetType)
              << text(EdrField::DataType, step.edr.dataType)
              << QStringLiteral("power %1").arg(step.edr.power)
              << (step.edr.hopping ? QStringLiteral("hopping on") : QStringLiteral("hopping off"));
        break;
    }
    case StepKind::Wait:
        words << QStringLiteral("%1 ms").arg(step.waitMs);
        break;
    case StepKind::PerSweep: {
        const bool golden = step.perMode == zt_plan::PerMode::Golden;
        words << (golden
                      ? QStringLiteral("golden unit")
                      : QStringLiteral("tester, %1 packets per channel").arg(step.testerPackets));
        words << QStringLiteral("%1 %2").arg(step.channels.size() == 1 ? QStringLiteral("channel")
                                                                       : QStringLiteral("channels"),
                                             channelsText(step.channels));
        if (golden) {
            words << QStringLiteral("%1 bytes").arg(step.ble.dataLength)
                  << zt_test_values::bleTextForCode(zt_hci::BleCommand::EnTxTest,
                                                    zt_test_values::BleField::Payload,
                                                    step.ble.payload);
        }
        // The golden mode's PHY is the reference transmitter's, the tester mode's the receiver's.
        if (step.command == zt_hci::BleCommand::EnRxTest)
            words << phyWords(golden ? zt_hci::BleCommand::EnTxTest : step.command, step.ble.phy);
        if (parameters.contains(QStringLiteral("modulation")))
            words << QStringLiteral("%1 modulation index")
                         .arg(step.ble.modulationIndex ? QStringLiteral("stable")
                                                       : QStringLiteral("standard"));
        words << QStringLiteral("dwell %1 ms").arg(step.dwellMs)
              << QStringLiteral("limit %1").arg(percentWords(step.limitPercent));
        if (!step.referencePort.isEmpty())
            words << QStringLiteral("reference %1").arg(step.referencePort);
        break;
    }
    case StepKind::Probe:
        if (!step.probeRequired)
            words << QStringLiteral("answer optional");
        break;
    }
    return words;
}

QString parametersText(const zt_plan::StepResult &step)
{
    // The qualified name is needed: this overload hides the public one that takes a QJsonObject,
    // and an unqualified call would not find it.
    return zt_report::parametersText(step.parameters);
}

// writeCharacters() escapes markup, so the text may hold '<' or '&'. The class attribute has to be
// written before it, while the start tag is still open.
void cell(QXmlStreamWriter &xml, const QString &qsText, const QString &qsClass = QString())
{
    xml.writeStartElement(QStringLiteral("td"));
    if (!qsClass.isEmpty())
        xml.writeAttribute(QStringLiteral("class"), qsClass);
    xml.writeCharacters(qsText);
    xml.writeEndElement();
}

void headerRow(QXmlStreamWriter &xml, const QStringList &names)
{
    xml.writeStartElement(QStringLiteral("tr"));
    for (const QString &name : names)
        xml.writeTextElement(QStringLiteral("th"), name);
    xml.writeEndElement();
}

void fact(QXmlStreamWriter &xml, const QString &qsName, const QString &qsValue)
{
    xml.writeStartElement(QStringLiteral("tr"));
    xml.writeTextElement(QStringLiteral("th"), qsName);
    cell(xml, qsValue);
    xml.writeEndElement();
}

// The classes pass, fail, error and skipped are matched against the verdict names that html() and
// perTable() write as class attributes; a verdict under another name would lose its colour. The
// print rule asks the browser not to split a table or chart over two pages.
const char *const kStyle
    = "body{font-family:sans-serif;margin:2em;color:#222}"
      "table{border-collapse:collapse;margin:0.5em 0 1.5em}"
      "th,td{border:1px solid #999;padding:0.2em 0.6em;text-align:left;vertical-align:top}"
      "td.pass{color:#060;font-weight:bold}td.fail,td.error{color:#b00;font-weight:bold}"
      "td.skipped{color:#777}h1 .pass{color:#060}h1 .fail,h1 .error,h1 .skipped{color:#b00}"
      "tr.bad td{background:#fdecea}p.summary{font-weight:bold}"
      "code{font-size:90%}"
      "@media print{body{margin:0}table,svg{page-break-inside:avoid}}";

// Sorts its own copy, as rows is taken by value. The stable sort keeps rows of one channel in the
// order they came in.
QList<zt_per::ChannelRow> byChannel(QList<zt_per::ChannelRow> rows)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const zt_per::ChannelRow &a, const zt_per::ChannelRow &b) {
                         return a.channel < b.channel;
                     });
    return rows;
}

// Coordinates get one decimal and a '.' whatever the locale, as SVG requires. A fill is used for
// emphasis and so brings bold type with it.
void svgText(QXmlStreamWriter &xml,
             double x,
             double y,
             const QString &qsText,
             const QString &qsAnchor = QString(),
             const QString &qsFill = QString())
{
    xml.writeStartElement(QStringLiteral("text"));
    xml.writeAttribute(QStringLiteral("x"), QString::number(x, 'f', 1));
    xml.writeAttribute(QStringLiteral("y"), QString::number(y, 'f', 1));
    if (!qsAnchor.isEmpty())
        xml.writeAttribute(QStringLiteral("text-anchor"), qsAnchor);
    if (!qsFill.isEmpty()) {
        xml.writeAttribute(QStringLiteral("fill"), qsFill);
        xml.writeAttribute(QStringLiteral("font-weight"), QStringLiteral("bold"));
    }
    xml.writeCharacters(qsText);
    xml.writeEndElement();
}

void svgLine(QXmlStreamWriter &xml,
             const QString &qsClass,
             double x1,
             double y1,
             double x2,
             double y2,
             const QString &qsStroke,
             const QString &qsDash = QString())
{
    xml.writeStartElement(QStringLiteral("line"));
    xml.writeAttribute(QStringLiteral("class"), qsClass);
    xml.writeAttribute(QStringLiteral("x1"), QString::number(x1, 'f', 1));
    xml.writeAttribute(QStringLiteral("x2"), QString::number(x2, 'f', 1));
    xml.writeAttribute(QStringLiteral("y1"), QString::number(y1, 'f', 1));
    xml.writeAttribute(QStringLiteral("y2"), QString::number(y2, 'f', 1));
    xml.writeAttribute(QStringLiteral("stroke"), qsStroke);
    if (!qsDash.isEmpty()) {
        xml.writeAttribute(QStringLiteral("stroke-dasharray"), qsDash);
        xml.writeAttribute(QStringLiteral("stroke-width"), QStringLiteral("2"));
    }
    xml.writeEndElement();
}

// Draws in a fixed order, because SVG paints later elements over earlier ones: grid, bars with
// their ranges and channel numbers, captions, then the limit line. The rows are sorted before
// describe() sees them, so that bar i belongs to row i below.
void writeSvg(QXmlStreamWriter &xml, const QList<zt_per::ChannelRow> &given, double limitPercent)
{
    const QList<zt_per::ChannelRow> rows = byChannel(given);
    // The window's chart, drawn from the same description, so a report reads as the panel does.
    const zt_per_chart_model::Chart chart = zt_per_chart_model::describe(rows, limitPercent);
    const int barWidth = 14;
    const int gap = 4;
    const int left = 40;
    const int top = 10;
    const int plotHeight = 160;
    // Each channel takes 18 units: 40 channels end at 40 + 40 * 18 = 760 and the picture is 830
    // wide, with 70 left for the limit's label. A few channels would make it too narrow for the
    // caption, hence the minimum of 320.
    const int plotRight = left + int(rows.size()) * (barWidth + gap);
    const int width = std::max(plotRight + 70, 320);
    const int height = top + plotHeight + 44;
    // SVG counts y downwards, so a higher rate gives a smaller y: with axisTop 40, a rate of 10
    // gives 10 + 160 - 40 = 130. Rates outside the axis are held to its ends. describe() gives no
    // axisTop below 5, so the division has no zero to meet.
    const auto y = [&](double percent) {
        return top + plotHeight - plotHeight * qBound(0.0, percent, chart.axisTop) / chart.axisTop;
    };
    xml.writeStartElement(QStringLiteral("svg"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
    xml.writeAttribute(QStringLiteral("width"), QString::number(width));
    xml.writeAttribute(QStringLiteral("height"), QString::number(height));
    xml.writeAttribute(QStringLiteral("viewBox"),
                       QStringLiteral("0 0 %1 %2").arg(width).arg(height));
    xml.writeAttribute(QStringLiteral("font-size"), QStringLiteral("9"));
    xml.writeAttribute(QStringLiteral("font-family"), QStringLiteral("sans-serif"));
    for (const double percent : chart.ticks) {
        svgText(xml, left - 4, y(percent) + 3, QStringLiteral("%1 %").arg(percent),
                QStringLiteral("end"));
        svgLine(xml, QStringLiteral("grid"), left, y(percent), plotRight, y(percent),
                zt_per_chart_model::gridColour());
    }
    for (int i = 0; i < rows.size(); ++i) {
        const zt_per::ChannelRow &row = rows.at(i);
        const zt_per_chart_model::Bar &bar = chart.bars.at(i);
        const QString fill = zt_per_chart_model::colour(bar.set);
        // Half a gap stands on either side of the bar: the third one starts at 40 + 2 + 2 * 18 =
        // 78.
        const int x = left + gap / 2 + i * (barWidth + gap);
        const bool measured = row.verdict != zt_per::Verdict::Error;
        const double percent = bar.height;
        // The rect stays open until its title is written: as a child element the title becomes the
        // tooltip of this bar.
        xml.writeStartElement(QStringLiteral("rect"));
        xml.writeAttribute(QStringLiteral("class"), zt_per::verdictName(row.verdict));
        xml.writeAttribute(QStringLiteral("x"), QString::number(x));
        xml.writeAttribute(QStringLiteral("y"), QString::number(y(percent), 'f', 1));
        xml.writeAttribute(QStringLiteral("width"), QString::number(barWidth));
        // At least half a unit high, so a channel with no loss still leaves a visible mark on the
        // base line.
        xml.writeAttribute(QStringLiteral("height"),
                           QString::number(std::max(0.5, top + plotHeight - y(percent)), 'f', 1));
        xml.writeAttribute(QStringLiteral("fill"), fill);
        // An undecided channel's verdict carries no stated risk: outlined so it is seen.
        if (bar.set == zt_per_chart_model::BarSet::Undecided) {
            xml.writeAttribute(QStringLiteral("stroke"), zt_per_chart_model::undecidedOutline());
            xml.writeAttribute(QStringLiteral("stroke-width"), QStringLiteral("2"));
        }
        QString title = QStringLiteral("channel %1 (%2 MHz): ").arg(row.channel).arg(row.mhz);
        // An error row may still have counts worth reading; the text shows them if packets were
        // expected and then gives the error instead of a verdict name.
        if (measured || row.expected > 0)
            title += QStringLiteral("expected %1, received %2, PER %3, ")
                         .arg(zt_per::expectedText(row))
                         .arg(row.received)
                         .arg(zt_per::perText(row));
        title += measured ? zt_per::verdictName(row.verdict) : row.error;
        if (row.decision != zt_per::Decision::None)
            title += QStringLiteral(", ") + zt_per::decisionText(row);
        xml.writeTextElement(QStringLiteral("title"), title);
        xml.writeEndElement();
        // What the timing allows: the PER against the fewest and the most that could be sent.
        if (bar.hasInterval) {
            const double middle = x + barWidth / 2.0;
            svgLine(xml, QStringLiteral("range"), middle, y(bar.intervalLow), middle,
                    y(bar.intervalHigh), zt_per_chart_model::intervalColour());
        }
        svgText(xml, x + barWidth / 2.0, top + plotHeight + 12, QString::number(row.channel),
                QStringLiteral("middle"), bar.flagged ? fill : QString());
    }
    svgText(xml, left, top + plotHeight + 26, QStringLiteral("channel"));
    svgText(
        xml, left, height - 4,
        QStringLiteral("PER per channel, limit %1 %; %2").arg(limitPercent).arg(perSummary(rows)));
    svgText(xml, plotRight + 4, y(limitPercent) + 3, QStringLiteral("limit %1 %").arg(limitPercent),
            QString(), zt_per_chart_model::limitColour());
    // Last, so it is drawn over the bars.
    svgLine(xml, QStringLiteral("limit"), left - 2, y(limitPercent), plotRight + 2, y(limitPercent),
            zt_per_chart_model::limitColour(), QStringLiteral("6 3"));
    xml.writeEndElement();
}

// The screening column appears only if some row has a decision. That is settled in a pass of its
// own, because the header is written before the rows.
void perTable(QXmlStreamWriter &xml, const QList<zt_per::ChannelRow> &rows)
{
    xml.writeStartElement(QStringLiteral("table"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("per"));
    bool screened = false;
    for (const zt_per::ChannelRow &row : rows)
        screened = screened || row.decision != zt_per::Decision::None;
    QStringList header{"Channel", "MHz", "Expected", "Received", "PER", "Verdict"};
    if (screened)
        header << QStringLiteral("Screening");
    headerRow(xml, header);
    for (const zt_per::ChannelRow &row : byChannel(rows)) {
        xml.writeStartElement(QStringLiteral("tr"));
        if (row.verdict != zt_per::Verdict::Pass)
            xml.writeAttribute(QStringLiteral("class"), QStringLiteral("bad"));
        cell(xml, QString::number(row.channel));
        cell(xml, QString::number(row.mhz));
        const bool measured = row.verdict != zt_per::Verdict::Error;
        // An unusable count (too many, or the counter at its top) keeps its figures in sight.
        const bool counted = measured || row.expected > 0;
        // Blank cells, not zeros, for a channel without counts, so it cannot be read as a real
        // zero.
        cell(xml, counted ? zt_per::expectedText(row) : QString());
        cell(xml, counted ? QString::number(row.received) : QString());
        cell(xml, measured ? zt_per::perText(row) : row.error);
        cell(xml, zt_per::verdictName(row.verdict), zt_per::verdictName(row.verdict));
        if (screened)
            cell(xml, zt_per::decisionText(row), zt_per::decisionName(row.decision));
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

} // namespace

namespace {

// safe() leaves only ASCII, so characters are bytes here.
QString namePart(const QString &qsText)
{
    // A part that is too long is cut to exactly NamePartBytes: the head, '-' and eight hex digits,
    // so the head keeps NamePartBytes - 9 characters. The hash covers the original text, so long
    // names that differ only past the cut, or only in replaced characters, still get different
    // endings in practice.
    const QString part = safe(qsText);
    if (part.size() <= NamePartBytes)
        return part;
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(qsText.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    return part.left(NamePartBytes - hash.size() - 1) + QLatin1Char('-') + hash;
}

bool nameTaken(const QString &qsPath)
{
    return zt_safefile::kindOf(qsPath) != zt_safefile::Kind::Missing;
}

// Enough for every run of one unit on one port within a second.
constexpr int kMaxCandidates = 1000;

QString candidate(const QString &qsFolder, const QString &qsBase, int i32Number)
{
    const QString name
        = i32Number > 1 ? QStringLiteral("%1-%2").arg(qsBase).arg(i32Number) : qsBase;
    return QDir(qsFolder).filePath(name);
}

// The first of "<name>", "<name>-2", ... in the folder with none of a run's files; with bMakeLog
// its log is made as a new file too, so whatever appeared meanwhile is passed over as well.
QString freeBase(const QString &qsFolder, const QString &qsName, bool bMakeLog, QString *qsError)
{
    const QStringList suffixes = runFileSuffixes();
    for (int number = 1; number <= kMaxCandidates; ++number) {
        const QString base = candidate(qsFolder, qsName, number);
        // All suffixes are tested for one number, so a name is passed over even if just one file
        // of another run is left under it.
        if (std::any_of(suffixes.begin(), suffixes.end(),
                        [&base](const QString &suffix) { return nameTaken(base + suffix); }))
            continue;
        // Nothing is claimed in this case: the name may be taken before it is used, so the later
        // write must refuse to replace a file, as writeAt() does.
        if (!bMakeLog)
            return base;
        const QString log = base + QStringLiteral(".log");
        QFile file;
        QString reason;
        // With NewOnly the open fails if the file exists, so testing and creating are one step and
        // two processes that try the same name cannot both get it. The empty log stays behind as
        // the claim.
        const zt_safefile::Outcome outcome
            = zt_safefile::open(file, log, QIODevice::WriteOnly | QIODevice::NewOnly, &reason);
        if (outcome == zt_safefile::Outcome::Opened)
            return base;
        // The open failed. If the log exists now, someone else took the name and the next number
        // is tried; if it does not, another number is unlikely to help, so the search ends with
        // the reason for this one.
        if (!nameTaken(log)) {
            *qsError = zt_safefile::errorLine(outcome, log, reason);
            return QString();
        }
    }
    *qsError = QStringLiteral("ERROR: Every name for the files of this run is taken in %1, up to "
                              "%2")
                   .arg(qsFolder, candidate(qsFolder, qsName, kMaxCandidates));
    return QString();
}

} // namespace

// Joins plan, unit, port and the start time in UTC. The time has a resolution of one second, so
// two runs may get the same name; freeBase() tells them apart by number.
QString baseName(const zt_plan::RunResult &run)
{
    // "/dev/pts/3" and "/dev/ttyUSB0" as "pts_3" and "ttyUSB0".
    QString port = run.port;
    if (port.startsWith(QLatin1String("/dev/")))
        port = port.mid(5);
    return QStringLiteral("%1_%2_%3_%4")
        .arg(namePart(run.plan), namePart(run.unit), namePart(port),
             run.started.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

// Must name the files a run can leave under its base name: the station adds .log and .btsnoop,
// writeAt() the other three. A suffix missing here would let freeBase() hand out a name that is
// partly in use.
QStringList runFileSuffixes()
{
    return {QStringLiteral(".log"), QStringLiteral(".btsnoop"), QStringLiteral(".html"),
            QStringLiteral(".xml"), QStringLiteral(".csv")};
}

// On success the log exists and is empty, and the caller has to remove it if the run does not take
// place after all. On failure the result is empty and qsError is set.
QString reserveBase(const QString &qsFolder, const zt_plan::RunResult &run, QString *qsError)
{
    const QString folder = qsFolder.isEmpty() ? QStringLiteral(".") : qsFolder;
    return freeBase(folder, baseName(run), true, qsError);
}

// Wraps the parameters into a plan of one step and sends it through the real parser, so the words
// show the values as the parser reads them. If it refuses the plan or does not give exactly one
// step, the parameters are shown as compact JSON instead, so the reader still sees what was given.
QString parametersText(const QJsonObject &parameters)
{
    QJsonObject one = parameters;
    one.remove(QStringLiteral("name"));
    const zt_plan::LoadResult loaded
        = zt_plan::parse(QJsonDocument(QJsonObject{{QStringLiteral("name"), QStringLiteral("step")},
                                                   {QStringLiteral("steps"), QJsonArray{one}}})
                             .toJson(QJsonDocument::Compact));
    if (!loaded.ok || loaded.plan.steps.size() != 1)
        return parametersJson(parameters);
    return stepWords(loaded.plan.steps.first(), parameters).join(QStringLiteral(", "));
}

// A row that is not a pass counts as bad, be it a fail, an error or skipped. With channels 39, 0
// and 19, of which 39 and 19 failed, the text is "FAIL: 2 of 3 channels — 19, 39". The empty list
// of rows is tested before the empty list of bad ones, or no measurement at all would read as a
// pass.
QString perSummary(const QList<zt_per::ChannelRow> &rows)
{
    QList<int> bad;
    for (const zt_per::ChannelRow &row : rows) {
        if (row.verdict != zt_per::Verdict::Pass)
            bad << row.channel;
    }
    std::sort(bad.begin(), bad.end());
    if (rows.isEmpty())
        return QStringLiteral("no channels measured");
    if (bad.isEmpty())
        return QStringLiteral("PASS: %1 of %1 channels").arg(rows.size());
    QStringList numbers;
    for (const int channel : qAsConst(bad))
        numbers << QString::number(channel);
    return QStringLiteral("FAIL: %1 of %2 channels \u2014 %3")
        .arg(bad.size())
        .arg(rows.size())
        .arg(numbers.join(QStringLiteral(", ")));
}

QByteArray perChartSvg(const QList<zt_per::ChannelRow> &rows, double limitPercent)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    writeSvg(xml, rows, limitPercent);
    return out;
}

// Builds the page as well-formed XML in one pass, so the nesting follows from the order of the
// start and end calls alone. With an inline chart the page needs no other file; otherwise it
// refers to chart-0.png, chart-1.png and so on, which the caller has to supply. bOk may be null.
QByteArray html(const zt_plan::RunResult &runGiven, Chart chart, bool *bOk)
{
    const zt_plan::RunResult run = xmlSafe(runGiven);
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeDTD(QStringLiteral("<!DOCTYPE html>"));
    xml.writeStartElement(QStringLiteral("html"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.w3.org/1999/xhtml"));
    xml.writeStartElement(QStringLiteral("head"));
    xml.writeEmptyElement(QStringLiteral("meta"));
    xml.writeAttribute(QStringLiteral("charset"), QStringLiteral("utf-8"));
    const QString verdict = zt_plan::verdictName(run.verdict);
    xml.writeTextElement(QStringLiteral("title"),
                         QStringLiteral("%1 – %2 – %3").arg(run.plan, run.unit, verdict.toUpper()));
    xml.writeTextElement(QStringLiteral("style"), QLatin1String(kStyle));
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("body"));
    xml.writeStartElement(QStringLiteral("h1"));
    xml.writeCharacters(run.plan + QStringLiteral(": "));
    xml.writeStartElement(QStringLiteral("span"));
    xml.writeAttribute(QStringLiteral("class"), verdict);
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("verdict"));
    xml.writeCharacters(verdict.toUpper());
    xml.writeEndElement();
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("table"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("run"));
    fact(xml, QStringLiteral("Plan"), run.plan);
    fact(xml, QStringLiteral("Plan file"), run.planFile);
    fact(xml, QStringLiteral("Unit"), run.unit);
    fact(xml, QStringLiteral("Station"), run.station);
    fact(xml, QStringLiteral("Port"), run.port);
    fact(xml, QStringLiteral("Unit identity"),
         run.dutIdentity.isEmpty() ? QStringLiteral("not probed") : run.dutIdentity);
    if (!run.referencePort.isEmpty()) {
        fact(xml, QStringLiteral("Golden unit port"), run.referencePort);
        fact(xml, QStringLiteral("Golden unit identity"),
             run.referenceIdentity.isEmpty() ? QStringLiteral("did not answer the probe")
                                             : run.referenceIdentity);
    }
    fact(xml, QStringLiteral("Software version"), run.softwareVersion);
    fact(xml, QStringLiteral("Started"), timeText(run.started));
    fact(xml, QStringLiteral("Finished"), timeText(run.finished));
    fact(xml, QStringLiteral("Run"), run.runId);
    if (run.bStopped)
        fact(xml, QStringLiteral("Stopped"), QStringLiteral("by the operator, before its end"));
    xml.writeEndElement();

    xml.writeTextElement(QStringLiteral("h2"), QStringLiteral("Steps"));
    xml.writeStartElement(QStringLiteral("table"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("steps"));
    headerRow(xml, {"Step", "Name", "Type", "Parameters", "Count", "Verdict", "Message"});
    for (const zt_plan::StepResult &step : run.steps) {
        xml.writeStartElement(QStringLiteral("tr"));
        cell(xml, QString::number(step.index + 1));
        cell(xml, step.name);
        cell(xml, step.kind);
        xml.writeStartElement(QStringLiteral("td"));
        xml.writeTextElement(QStringLiteral("code"), parametersText(step));
        xml.writeEndElement();
        // A negative count means that the step has none; 0 is a real result and is shown.
        cell(xml, step.count >= 0 ? QString::number(step.count) : QString());
        const QString name = zt_plan::verdictName(step.verdict);
        cell(xml, name, name);
        cell(xml, step.message);
        xml.writeEndElement();
    }
    xml.writeEndElement();

    // Counts charts, not steps: if only steps 2 and 5 have channel rows, their pictures are
    // chart-0.png and chart-1.png.
    int chartNumber = 0;
    for (const zt_plan::StepResult &step : run.steps) {
        if (step.per.isEmpty())
            continue;
        xml.writeTextElement(
            QStringLiteral("h2"),
            QStringLiteral("Step %1: %2 – packet error rate").arg(step.index + 1).arg(step.name));
        xml.writeStartElement(QStringLiteral("p"));
        xml.writeAttribute(QStringLiteral("class"), QStringLiteral("summary"));
        xml.writeCharacters(perSummary(step.per));
        xml.writeEndElement();
        perTable(xml, step.per);
        if (chart == Chart::InlineSvg) {
            writeSvg(xml, step.per, zt_per_chart_model::limitOf(step));
        } else {
            xml.writeEmptyElement(QStringLiteral("img"));
            xml.writeAttribute(QStringLiteral("src"),
                               QStringLiteral("chart-%1.png").arg(chartNumber));
            xml.writeAttribute(QStringLiteral("alt"), QStringLiteral("PER chart"));
        }
        ++chartNumber;
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    // The writer remembers a failure and the function still returns what it has, so bOk is the way
    // to learn that the page is unusable.
    if (bOk)
        *bOk = !xml.hasError();
    return out;
}

QByteArray junit(const zt_plan::RunResult &runGiven, bool *bOk)
{
    const zt_plan::RunResult run = xmlSafe(runGiven);
    // Counted ahead, because the totals are attributes of elements that open before the first test
    // case. A comparison adds 1 when true.
    int failures = 0;
    int errors = 0;
    int skipped = 0;
    for (const zt_plan::StepResult &step : run.steps) {
        failures += step.verdict == zt_plan::Verdict::Fail;
        errors += step.verdict == zt_plan::Verdict::Error;
        skipped += step.verdict == zt_plan::Verdict::Skipped;
    }
    // Milliseconds to seconds with three decimals: 1500 gives "1.500". If either time is invalid
    // the duration is "0", so the attribute still holds a number.
    const auto seconds = [](const QDateTime &from, const QDateTime &to) {
        return from.isValid() && to.isValid() ? QString::number(from.msecsTo(to) / 1000.0, 'f', 3)
                                              : QStringLiteral("0");
    };
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("testsuites"));
    xml.writeAttribute(QStringLiteral("name"), run.plan);
    xml.writeAttribute(QStringLiteral("tests"), QString::number(run.steps.size()));
    xml.writeAttribute(QStringLiteral("failures"), QString::number(failures));
    xml.writeAttribute(QStringLiteral("errors"), QString::number(errors));
    xml.writeStartElement(QStringLiteral("testsuite"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("%1 [%2]").arg(run.plan, run.port));
    xml.writeAttribute(QStringLiteral("hostname"), run.station);
    xml.writeAttribute(QStringLiteral("tests"), QString::number(run.steps.size()));
    xml.writeAttribute(QStringLiteral("failures"), QString::number(failures));
    xml.writeAttribute(QStringLiteral("errors"), QString::number(errors));
    xml.writeAttribute(QStringLiteral("skipped"), QString::number(skipped));
    xml.writeAttribute(QStringLiteral("timestamp"), timeText(run.started));
    xml.writeAttribute(QStringLiteral("time"), seconds(run.started, run.finished));
    xml.writeStartElement(QStringLiteral("properties"));
    QList<QPair<QString, QString>> properties{
        {"unit", run.unit},          {"station", run.station},
        {"port", run.port},          {"software_version", run.softwareVersion},
        {"plan_file", run.planFile}, {"run_id", run.runId}};
    // Optional facts are added only when known, except that a reference port brings its identity
    // along even if that is empty.
    if (!run.dutIdentity.isEmpty())
        properties.append({QStringLiteral("unit_identity"), run.dutIdentity});
    if (!run.referencePort.isEmpty()) {
        properties.append({QStringLiteral("golden_unit_port"), run.referencePort});
        properties.append({QStringLiteral("golden_unit_identity"), run.referenceIdentity});
    }
    if (run.bStopped)
        properties.append({QStringLiteral("stopped"), QStringLiteral("true")});
    for (const auto &property : properties) {
        xml.writeEmptyElement(QStringLiteral("property"));
        xml.writeAttribute(QStringLiteral("name"), property.first);
        xml.writeAttribute(QStringLiteral("value"), property.second);
    }
    xml.writeEndElement();
    // Plan and unit joined by a dot, so plan "RF check" on unit "A7" is grouped as "RF_check.A7".
    // It uses safe() and not namePart(), so long names are not cut.
    const QString className = safe(run.plan) + QLatin1Char('.') + safe(run.unit);
    for (const zt_plan::StepResult &step : run.steps) {
        xml.writeStartElement(QStringLiteral("testcase"));
        xml.writeAttribute(QStringLiteral("name"),
                           QStringLiteral("%1. %2").arg(step.index + 1).arg(step.name));
        xml.writeAttribute(QStringLiteral("classname"), className);
        xml.writeAttribute(QStringLiteral("time"), seconds(step.started, step.finished));
        // The same details go into a failure or error element and into system-out, so a reader
        // that shows just one of them loses nothing.
        QString details = parametersText(step);
        if (step.count >= 0)
            details += QStringLiteral("\ncount: %1").arg(step.count);
        if (!step.per.isEmpty())
            details += QLatin1Char('\n') + zt_per::table(step.per);
        // No default case, so a compiler can warn when a verdict is added. A pass has no element
        // of its own: JUnit takes a testcase without failure, error or skipped as passed.
        switch (step.verdict) {
        case zt_plan::Verdict::Pass:
            break;
        case zt_plan::Verdict::Fail:
        case zt_plan::Verdict::Error:
            xml.writeStartElement(step.verdict == zt_plan::Verdict::Fail ? QStringLiteral("failure")
                                                                         : QStringLiteral("error"));
            xml.writeAttribute(QStringLiteral("message"), step.message);
            xml.writeAttribute(QStringLiteral("type"), zt_plan::verdictName(step.verdict));
            xml.writeCharacters(details);
            xml.writeEndElement();
            break;
        case zt_plan::Verdict::Skipped:
            xml.writeEmptyElement(QStringLiteral("skipped"));
            xml.writeAttribute(QStringLiteral("message"), step.message);
            break;
        }
        // Written for all verdicts, after the result element, which is the order common JUnit
        // schemas ask for.
        xml.writeTextElement(QStringLiteral("system-out"), details);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    if (bOk)
        *bOk = !xml.hasError();
    return out;
}

QByteArray csv(const QList<zt_result_row> &rows)
{
    return zt_result_rows::csv(rows).toUtf8();
}

// For callers without a reserved name: it looks for a free one but claims nothing, so a file that
// appears before the commit makes the write fail rather than be overwritten. files and qsError
// must not be null.
bool write(const zt_plan::RunResult &run,
           const QList<zt_result_row> &rows,
           const QString &qsFolder,
           QStringList *files,
           QString *qsError)
{
    const QString folder = qsFolder.isEmpty() ? QStringLiteral(".") : qsFolder;
    if (!QDir().mkpath(folder)) {
        *qsError = QStringLiteral("ERROR: Cannot make the report folder %1").arg(folder);
        return false;
    }
    const QString base = freeBase(folder, baseName(run), false, qsError);
    return !base.isEmpty() && writeAt(run, rows, base, files, qsError);
}

// All three documents are built before the first is written, so one that fails to build leaves no
// file behind. qsBase is a path without suffix; the log and capture under it are not touched.
bool writeAt(const zt_plan::RunResult &run,
             const QList<zt_result_row> &rows,
             const QString &qsBase,
             QStringList *files,
             QString *qsError)
{
    bool htmlOk = false;
    bool junitOk = false;
    // Braced initialisers are evaluated from left to right, and both flags are set once the list
    // is complete, so they can be read below.
    const QList<QPair<QString, QByteArray>> outputs{
        {qsBase + QStringLiteral(".html"), html(run, Chart::InlineSvg, &htmlOk)},
        {qsBase + QStringLiteral(".xml"), junit(run, &junitOk)},
        {qsBase + QStringLiteral(".csv"), csv(rows)}};
    // A document the XML writer gave up on is not a report, however many bytes it has.
    for (const auto &check :
         {qMakePair(outputs.at(0).first, htmlOk), qMakePair(outputs.at(1).first, junitOk)}) {
        if (!check.second) {
            *qsError = QStringLiteral("ERROR: Cannot write the report %1: its text cannot be "
                                      "written as XML")
                           .arg(check.first);
            return false;
        }
    }
    // Commits html, xml and csv in this order and stops at the first failure. Those written before
    // it stay on disk and are in files, so the caller can still name them.
    for (const auto &output : outputs) {
        QString reason;
        if (!zt_safefile::commit(output.first, output.second, zt_safefile::Replace::Never,
                                 &reason)) {
            *qsError
                = QStringLiteral("ERROR: Cannot write the report %1: %2").arg(output.first, reason);
            return false;
        }
        files->append(output.first);
    }
    return true;
}

} // namespace zt_report
