#include "zt_report.h"

#include <QDir>
#include <QJsonDocument>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <cmath>

namespace zt_report {

namespace {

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

QString timeText(const QDateTime &time)
{
    return time.isValid() ? time.toUTC().toString(Qt::ISODate) : QString();
}

double limitOf(const zt_plan::StepResult &step)
{
    return step.parameters.value(QStringLiteral("limit_percent"))
        .toDouble(zt_per::DefaultLimitPercent);
}

QString parametersText(const zt_plan::StepResult &step)
{
    QJsonObject shown = step.parameters;
    shown.remove(QStringLiteral("type"));
    shown.remove(QStringLiteral("name"));
    return shown.isEmpty() ? QString()
                           : QString::fromUtf8(QJsonDocument(shown).toJson(QJsonDocument::Compact));
}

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

const char *const kStyle
    = "body{font-family:sans-serif;margin:2em;color:#222}"
      "table{border-collapse:collapse;margin:0.5em 0 1.5em}"
      "th,td{border:1px solid #999;padding:0.2em 0.6em;text-align:left;vertical-align:top}"
      "td.pass{color:#060;font-weight:bold}td.fail,td.error{color:#b00;font-weight:bold}"
      "td.skipped{color:#777}h1 .pass{color:#060}h1 .fail,h1 .error,h1 .skipped{color:#b00}"
      "code{font-size:90%}"
      "@media print{body{margin:0}table,svg{page-break-inside:avoid}}";

void writeSvg(QXmlStreamWriter &xml, const QList<zt_per::ChannelRow> &rows, double limitPercent)
{
    const int barWidth = 14;
    const int gap = 4;
    const int left = 40;
    const int top = 10;
    const int plotHeight = 160;
    const int width = left + int(rows.size()) * (barWidth + gap) + 10;
    const int height = top + plotHeight + 30;
    const auto y = [&](double percent) {
        return top + plotHeight - plotHeight * qBound(0.0, percent, 100.0) / 100.0;
    };
    xml.writeStartElement(QStringLiteral("svg"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
    xml.writeAttribute(QStringLiteral("width"), QString::number(width));
    xml.writeAttribute(QStringLiteral("height"), QString::number(height));
    xml.writeAttribute(QStringLiteral("viewBox"),
                       QStringLiteral("0 0 %1 %2").arg(width).arg(height));
    xml.writeAttribute(QStringLiteral("font-size"), QStringLiteral("9"));
    for (const int percent : {0, 50, 100}) {
        xml.writeStartElement(QStringLiteral("text"));
        xml.writeAttribute(QStringLiteral("x"), QStringLiteral("2"));
        xml.writeAttribute(QStringLiteral("y"), QString::number(y(percent) + 3));
        xml.writeCharacters(QStringLiteral("%1 %").arg(percent));
        xml.writeEndElement();
    }
    for (int i = 0; i < rows.size(); ++i) {
        const zt_per::ChannelRow &row = rows.at(i);
        const int x = left + i * (barWidth + gap);
        const bool measured = row.verdict != zt_per::Verdict::Error;
        const double percent = measured ? row.perPercent : 100.0;
        xml.writeStartElement(QStringLiteral("rect"));
        xml.writeAttribute(QStringLiteral("class"), zt_per::verdictName(row.verdict));
        xml.writeAttribute(QStringLiteral("x"), QString::number(x));
        xml.writeAttribute(QStringLiteral("y"), QString::number(y(percent), 'f', 1));
        xml.writeAttribute(QStringLiteral("width"), QString::number(barWidth));
        xml.writeAttribute(QStringLiteral("height"),
                           QString::number(std::max(0.5, top + plotHeight - y(percent)), 'f', 1));
        xml.writeAttribute(QStringLiteral("fill"),
                           row.verdict == zt_per::Verdict::Pass   ? QStringLiteral("#2a2")
                           : row.verdict == zt_per::Verdict::Fail ? QStringLiteral("#d22")
                                                                  : QStringLiteral("#aaa"));
        xml.writeTextElement(
            QStringLiteral("title"),
            QStringLiteral("channel %1: %2").arg(row.channel).arg(zt_per::perText(row)));
        xml.writeEndElement();
        xml.writeStartElement(QStringLiteral("text"));
        xml.writeAttribute(QStringLiteral("x"), QString::number(x + 1));
        xml.writeAttribute(QStringLiteral("y"), QString::number(top + plotHeight + 12));
        xml.writeCharacters(QString::number(row.channel));
        xml.writeEndElement();
    }
    xml.writeStartElement(QStringLiteral("line"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("limit"));
    xml.writeAttribute(QStringLiteral("x1"), QString::number(left - 2));
    xml.writeAttribute(QStringLiteral("x2"), QString::number(width - 5));
    xml.writeAttribute(QStringLiteral("y1"), QString::number(y(limitPercent), 'f', 1));
    xml.writeAttribute(QStringLiteral("y2"), QString::number(y(limitPercent), 'f', 1));
    xml.writeAttribute(QStringLiteral("stroke"), QStringLiteral("#00c"));
    xml.writeAttribute(QStringLiteral("stroke-dasharray"), QStringLiteral("4 3"));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("text"));
    xml.writeAttribute(QStringLiteral("x"), QString::number(left));
    xml.writeAttribute(QStringLiteral("y"), QString::number(height - 4));
    xml.writeCharacters(QStringLiteral("PER per channel, limit %1 %").arg(limitPercent));
    xml.writeEndElement();
    xml.writeEndElement();
}

void perTable(QXmlStreamWriter &xml, const QList<zt_per::ChannelRow> &rows)
{
    xml.writeStartElement(QStringLiteral("table"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("per"));
    headerRow(xml, {"Channel", "MHz", "Expected", "Received", "PER", "Verdict"});
    for (const zt_per::ChannelRow &row : rows) {
        xml.writeStartElement(QStringLiteral("tr"));
        cell(xml, QString::number(row.channel));
        cell(xml, QString::number(row.mhz));
        const bool measured = row.verdict != zt_per::Verdict::Error;
        cell(xml, measured ? zt_per::expectedText(row) : QString());
        cell(xml, measured ? QString::number(row.received) : QString());
        cell(xml, measured ? zt_per::perText(row) : row.error);
        cell(xml, zt_per::verdictName(row.verdict), zt_per::verdictName(row.verdict));
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

} // namespace

QString baseName(const zt_plan::RunResult &run)
{
    // "/dev/pts/3" and "/dev/ttyUSB0" as "pts_3" and "ttyUSB0".
    QString port = run.port;
    if (port.startsWith(QLatin1String("/dev/")))
        port = port.mid(5);
    return QStringLiteral("%1_%2_%3_%4")
        .arg(safe(run.plan), safe(run.unit), safe(port),
             run.started.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

QByteArray perChartSvg(const QList<zt_per::ChannelRow> &rows, double limitPercent)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    writeSvg(xml, rows, limitPercent);
    return out;
}

QByteArray html(const zt_plan::RunResult &run, Chart chart)
{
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
        cell(xml, step.count >= 0 ? QString::number(step.count) : QString());
        const QString name = zt_plan::verdictName(step.verdict);
        cell(xml, name, name);
        cell(xml, step.message);
        xml.writeEndElement();
    }
    xml.writeEndElement();

    int chartNumber = 0;
    for (const zt_plan::StepResult &step : run.steps) {
        if (step.per.isEmpty())
            continue;
        xml.writeTextElement(
            QStringLiteral("h2"),
            QStringLiteral("Step %1: %2 – packet error rate").arg(step.index + 1).arg(step.name));
        perTable(xml, step.per);
        if (chart == Chart::InlineSvg) {
            writeSvg(xml, step.per, limitOf(step));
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
    return out;
}

QByteArray junit(const zt_plan::RunResult &run)
{
    int failures = 0;
    int errors = 0;
    int skipped = 0;
    for (const zt_plan::StepResult &step : run.steps) {
        failures += step.verdict == zt_plan::Verdict::Fail;
        errors += step.verdict == zt_plan::Verdict::Error;
        skipped += step.verdict == zt_plan::Verdict::Skipped;
    }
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
    if (run.bStopped)
        properties.append({QStringLiteral("stopped"), QStringLiteral("true")});
    for (const auto &property : properties) {
        xml.writeEmptyElement(QStringLiteral("property"));
        xml.writeAttribute(QStringLiteral("name"), property.first);
        xml.writeAttribute(QStringLiteral("value"), property.second);
    }
    xml.writeEndElement();
    const QString className = safe(run.plan) + QLatin1Char('.') + safe(run.unit);
    for (const zt_plan::StepResult &step : run.steps) {
        xml.writeStartElement(QStringLiteral("testcase"));
        xml.writeAttribute(QStringLiteral("name"),
                           QStringLiteral("%1. %2").arg(step.index + 1).arg(step.name));
        xml.writeAttribute(QStringLiteral("classname"), className);
        xml.writeAttribute(QStringLiteral("time"), seconds(step.started, step.finished));
        QString details = parametersText(step);
        if (step.count >= 0)
            details += QStringLiteral("\ncount: %1").arg(step.count);
        if (!step.per.isEmpty())
            details += QLatin1Char('\n') + zt_per::table(step.per);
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
        xml.writeTextElement(QStringLiteral("system-out"), details);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

QByteArray csv(const QList<zt_result_row> &rows)
{
    return zt_result_rows::csv(rows).toUtf8();
}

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
    const QString base = QDir(folder).filePath(baseName(run));
    const QList<QPair<QString, QByteArray>> outputs{{base + QStringLiteral(".html"), html(run)},
                                                    {base + QStringLiteral(".xml"), junit(run)},
                                                    {base + QStringLiteral(".csv"), csv(rows)}};
    for (const auto &output : outputs) {
        QSaveFile file(output.first);
        if (!file.open(QIODevice::WriteOnly) || file.write(output.second) != output.second.size()
            || !file.commit()) {
            *qsError = QStringLiteral("ERROR: Cannot write the report %1: %2")
                           .arg(output.first, file.errorString());
            return false;
        }
        files->append(output.first);
    }
    return true;
}

} // namespace zt_report
