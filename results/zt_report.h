#pragma once

#include "zt_plan_result.h"
#include "zt_result_rows.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The files that go with a run: a self-contained HTML report, a JUnit XML file for CI servers
// and line systems, and CSV of every measured row. All are made from the run's results and
// the rows the store received, so every view shows the same numbers.
namespace zt_report {

// "<plan>_<unit>_<port>_<yyyyMMdd-HHmmss>" with anything but letters, digits, "-", "_" and
// "." made "_". A part longer than NamePartBytes is cut and ends in a short hash of the whole
// name, so the files of two long names stay apart and every name fits the file system's limit;
// the reports themselves carry the full names.
enum { NamePartBytes = 64 };
QString baseName(const zt_plan::RunResult &run);

// The suffixes of the files that go with a run.
QStringList runFileSuffixes(); // ".log", ".btsnoop", ".html", ".xml", ".csv"

// A folder/baseName no file of an earlier run uses: the first of "<base>", "<base>-2", ... with
// none of the run's files present and its ".log" made as a new empty file, so runs in the same
// second (in this or another process) never share a name. Links, pipes and files already at a
// name are passed over, never opened. Empty with an "ERROR: ..." text when none can be made.
QString reserveBase(const QString &qsFolder, const zt_plan::RunResult &run, QString *qsError);

enum class Chart {
    InlineSvg,   // an <svg> element in the page, for files opened in a browser
    ImageSource, // <img src="chart-N.png">, for a document that is given the pictures
};

// Well-formed XHTML, so it also parses as XML. Text XML cannot carry is shown as U+FFFD;
// *bOk is false when the XML writer failed all the same.
QByteArray html(const zt_plan::RunResult &run, Chart chart = Chart::InlineSvg, bool *bOk = nullptr);
// A step's parameters as words for people ("channel 19, 37 bytes, PRBS9, LE 2M"), from the
// step as the plan reads it; the parameters' JSON when they do not read as a plan step.
QString parametersText(const QJsonObject &parameters);
// The verdict over a sweep's rows: "PASS: 40 of 40 channels" or "FAIL: 2 of 40 channels —
// 17, 23" (the failing and unmeasured channels, by number).
QString perSummary(const QList<zt_per::ChannelRow> &rows);
// The chart of one PER step as SVG: a bar per channel (by channel number) coloured by verdict,
// its PER range as a whisker, failing channels' numbers marked, the limit a labelled line.
QByteArray perChartSvg(const QList<zt_per::ChannelRow> &rows, double limitPercent);
QByteArray junit(const zt_plan::RunResult &run, bool *bOk = nullptr);
QByteArray csv(const QList<zt_result_row> &rows);

// Writes the three files into the folder (created when missing) under a name no earlier run's
// files use; *files gets their paths.
bool write(const zt_plan::RunResult &run,
           const QList<zt_result_row> &rows,
           const QString &qsFolder,
           QStringList *files,
           QString *qsError);

// Writes the three files at qsBase (a reserved folder/name without suffix). Each counts as
// written only once every byte reached it, and it never replaces a file already there.
bool writeAt(const zt_plan::RunResult &run,
             const QList<zt_result_row> &rows,
             const QString &qsBase,
             QStringList *files,
             QString *qsError);

} // namespace zt_report
