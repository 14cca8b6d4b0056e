/*
 * Turns the results of a test run into flat rows and converts those rows to and from column
 * values, CSV text and JSON lines. A step becomes one row, or one row per channel when it carries
 * channel results, with the run's and step's details repeated in each. The CSV and JSON writers
 * both read a row through the same numbered column lookup, so they agree on which numbers are
 * absent. Rebuilding a row from a list of values relies on that same numbering.
 */
#include "zt_result_rows.h"

#include "zt_text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace zt_result_rows {

namespace {

// Positions shared by columns(), value() and fromValues(). A new column needs its entry at the
// same place here and in columns(), plus a case in value() and a read in fromValues(); ColumnCount
// must stay last because the writers loop up to it.
enum Column {
    Id,
    RunId,
    RecordedAt,
    Station,
    Unit,
    Port,
    Plan,
    StepIndex,
    Step,
    Kind,
    Parameters,
    Channel,
    Expected,
    Received,
    PerPercent,
    Verdict,
    Message,
    SoftwareVersion,
    ColumnCount
};

// Fills what every row of a step has in common; the channel and count fields are left for
// fromStep(). A step without a valid finish time is stamped with the current time, and the step
// number is stored from 1, so index 0 becomes 1.
zt_result_row baseRow(const zt_plan::RunResult &run, const zt_plan::StepResult &step)
{
    zt_result_row row;
    row.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    row.runId = run.runId;
    row.recordedAt
        = (step.finished.isValid() ? step.finished : QDateTime::currentDateTimeUtc()).toUTC();
    row.station = run.station;
    row.unit = run.unit;
    row.port = run.port;
    row.plan = run.plan;
    row.stepIndex = step.index + 1;
    row.step = step.name;
    row.kind = step.kind;
    row.parameters
        = QString::fromUtf8(QJsonDocument(step.parameters).toJson(QJsonDocument::Compact));
    row.verdict = zt_plan::verdictName(step.verdict);
    row.message = step.message;
    row.softwareVersion = run.softwareVersion;
    return row;
}

} // namespace

QList<zt_result_row> fromStep(const zt_plan::RunResult &run, const zt_plan::StepResult &step)
{
    const zt_result_row base = baseRow(run, step);
    if (step.per.isEmpty()) {
        zt_result_row row = base;
        // A step without channel results has a single count, which is carried in the received
        // field.
        row.received = step.count;
        return {row};
    }
    QList<zt_result_row> rows;
    for (const zt_per::ChannelRow &channel : step.per) {
        zt_result_row row = base;
        // The copy brings the base row's id along, so each channel needs a fresh one: 40 channels
        // give 40 ids under one run id and step number.
        row.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        row.channel = channel.channel;
        // A channel that ended in error before anything was expected has no measurement, so its
        // counts stay unset instead of reading as 0 of 0. An error with an expected count above 0
        // keeps its figures.
        if (channel.verdict != zt_per::Verdict::Error || channel.expected > 0) {
            row.expected = channel.expected;
            row.received = channel.received;
            row.perPercent = channel.perPercent;
        }
        row.verdict = zt_per::verdictName(channel.verdict);
        // The decision rides in the message, which a measured channel leaves empty; the risk and
        // band are in the step's parameters.
        row.message = channel.error.isEmpty() ? zt_per::decisionText(channel) : channel.error;
        rows << row;
    }
    return rows;
}

QList<zt_result_row> fromRun(const zt_plan::RunResult &run)
{
    QList<zt_result_row> rows;
    for (const zt_plan::StepResult &step : run.steps)
        rows << fromStep(run, step);
    return rows;
}

QStringList columns()
{
    return {"id",       "run_id",     "recorded_at", "station", "unit",       "port",
            "plan",     "step_index", "step",        "kind",    "parameters", "channel",
            "expected", "received",   "per_percent", "verdict", "message",    "software_version"};
}

// Gives one column of a row, with a null for a number that was not measured. A column outside the
// enum yields an invalid value.
QVariant value(const zt_result_row &row, int column)
{
    // Negative means absent, while 0 is a real count: -1 becomes a null that still has an integer
    // type, 0 stays 0.
    const auto optional = [](qint64 n) {
        return n < 0 ? QVariant(QVariant::LongLong) : QVariant(n);
    };
    switch (Column(column)) {
    case Id:
        return row.id;
    case RunId:
        return row.runId;
    case RecordedAt:
        return row.recordedAt.toUTC().toString(Qt::ISODateWithMs);
    case Station:
        return row.station;
    case Unit:
        return row.unit;
    case Port:
        return row.port;
    case Plan:
        return row.plan;
    case StepIndex:
        return row.stepIndex;
    case Step:
        return row.step;
    case Kind:
        return row.kind;
    case Parameters:
        return row.parameters;
    case Channel:
        return optional(row.channel);
    case Expected:
        return optional(row.expected);
    case Received:
        return optional(row.received);
    case PerPercent:
        return row.perPercent < 0 ? QVariant(QVariant::Double) : QVariant(row.perPercent);
    case Verdict:
        return row.verdict;
    case Message:
        return row.message;
    case SoftwareVersion:
        return row.softwareVersion;
    case ColumnCount:
        break;
    }
    return {};
}

// Reverses value(), reading by position. A short list is tolerated: missing text becomes empty and
// missing channel, counts or PER become -1, though a missing step number becomes 0. The kept mark
// and rejection text have no column, so they are not restored.
zt_result_row fromValues(const QList<QVariant> &values)
{
    zt_result_row row;
    const auto number = [&values](int column) {
        const QVariant v = values.value(column);
        return v.isNull() ? qint64(-1) : v.toLongLong();
    };
    row.id = values.value(Id).toString();
    row.runId = values.value(RunId).toString();
    row.recordedAt = QDateTime::fromString(values.value(RecordedAt).toString(), Qt::ISODateWithMs);
    // Labels the parsed clock time as UTC without shifting it, so text lacking a zone suffix is
    // not taken as local time.
    row.recordedAt.setTimeSpec(Qt::UTC);
    row.station = values.value(Station).toString();
    row.unit = values.value(Unit).toString();
    row.port = values.value(Port).toString();
    row.plan = values.value(Plan).toString();
    row.stepIndex = values.value(StepIndex).toInt();
    row.step = values.value(Step).toString();
    row.kind = values.value(Kind).toString();
    row.parameters = values.value(Parameters).toString();
    row.channel = int(number(Channel));
    row.expected = number(Expected);
    row.received = number(Received);
    row.perPercent = values.value(PerPercent).isNull() ? -1 : values.value(PerPercent).toDouble();
    row.verdict = values.value(Verdict).toString();
    row.message = values.value(Message).toString();
    row.softwareVersion = values.value(SoftwareVersion).toString();
    return row;
}

QString csvHeader()
{
    return columns().join(QLatin1Char(',')) + QLatin1Char('\n');
}

// Nulls become empty fields, so an unmeasured PER differs from a measured "0.00". PER is rounded
// to two decimals, 2.5 giving "2.50", and only text goes through the CSV escaping.
QString csvLine(const zt_result_row &row)
{
    QStringList fields;
    for (int c = 0; c < ColumnCount; ++c) {
        const QVariant v = value(row, c);
        if (v.isNull())
            fields << QString();
        else if (c == PerPercent)
            fields << QString::number(v.toDouble(), 'f', 2);
        else if (v.type() == QVariant::String)
            fields << zt_text::csvField(v.toString());
        else // a number stays one, a negative one too
            fields << v.toString();
    }
    return fields.join(QLatin1Char(',')) + QLatin1Char('\n');
}

// With no rows the result is still the header line.
QString csv(const QList<zt_result_row> &rows)
{
    QString out = csvHeader();
    for (const zt_result_row &row : rows)
        out += csvLine(row);
    return out;
}

// Parameters are parsed back into a nested object, and text that is not a JSON object becomes an
// empty one. PER keeps its full precision here, unlike in the CSV.
QByteArray jsonLine(const zt_result_row &row)
{
    const QStringList names = columns();
    QJsonObject object;
    for (int c = 0; c < ColumnCount; ++c) {
        const QVariant v = value(row, c);
        if (c == Parameters)
            object.insert(names.at(c), QJsonDocument::fromJson(row.parameters.toUtf8()).object());
        else
            object.insert(names.at(c), v.isNull() ? QJsonValue() : QJsonValue::fromVariant(v));
    }
    // These two keys lie outside the column list and appear only when set, so a reader must treat
    // their absence as not kept or not rejected.
    if (row.bKept)
        object.insert(QStringLiteral("kept"), true);
    if (!row.rejected.isEmpty())
        object.insert(QStringLiteral("rejected"), row.rejected);
    // Compact output escapes line breaks inside text, so the newline added here is the only one
    // and each row stays on one line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// The result is one object per line, not a JSON array, so it must be parsed line by line; no rows
// give empty output.
QByteArray json(const QList<zt_result_row> &rows)
{
    QByteArray out;
    for (const zt_result_row &row : rows)
        out += jsonLine(row);
    return out;
}

} // namespace zt_result_rows
