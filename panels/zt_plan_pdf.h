#pragma once

#include "zt_plan_result.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

#include <memory>

class QTextDocument;

// The HTML report of a run printed to PDF through Qt's printing support, the PER charts drawn
// as pictures from the same rows (a text document shows no inline SVG).
namespace zt_plan_pdf {

// "report" and "report." as "report.pdf"; a name that already ends in ".pdf" (any case) stays.
QString withPdfSuffix(const QString &qsFileName);

QImage perChart(const QList<zt_per::ChannelRow> &rows, double limitPercent);

// The page a PDF is laid out on: A4 inside its margins, in the text document's units.
QSizeF pageSize();

// The runs' reports as one document paginated on pages of qPageSize, each run from a new
// page: lines wrap between words only, a table that fits on a page starts on the page it
// ends on, long tables repeat their header row, and charts are shrunk to the page's width.
std::unique_ptr<QTextDocument> document(const QList<zt_plan::RunResult> &runs,
                                        const QSizeF &qPageSize);

// Writes the runs' reports into one PDF at qsFileName (".pdf" added when the name has none);
// *qsWritten gets the name used.
bool write(const QList<zt_plan::RunResult> &runs,
           const QString &qsFileName,
           QString *qsError,
           QString *qsWritten = nullptr);
bool write(const zt_plan::RunResult &run, const QString &qsFileName, QString *qsError);

} // namespace zt_plan_pdf
