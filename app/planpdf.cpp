/*
 * Prints the report of one run as a PDF. Each step with PER rows gets a bar chart drawn as a
 * bitmap and registered under its own URL in a text document; the report's HTML is then loaded
 * into the same document and printed to the file. Success is judged by reading the start of that
 * file.
 */
#include "planpdf.h"

#include "zt_report.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <QUrl>

namespace planpdf {

// Each channel takes 36 pixels, 28 for the bar and 8 for the gap, so the picture widens with the
// list: 40 rows give 80 + 40 * 36 + 20 = 1540 by 400 pixels. An empty list still gives the scale
// and the limit line.
QImage perChart(const QList<zt_per::ChannelRow> &rows, double limitPercent)
{
    const int barWidth = 28;
    const int gap = 8;
    const int left = 80;
    const int top = 20;
    const int plotHeight = 320;
    const int width = left + int(rows.size()) * (barWidth + gap) + 20;
    const int height = top + plotHeight + 60;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(16);
    painter.setFont(font);
    // Pixel rows count downwards: 0 % lies at 340, 50 % at 180 and 100 % at 20. The clamp keeps
    // values outside 0 to 100 within the plot.
    const auto y = [&](double percent) {
        return top + plotHeight - plotHeight * qBound(0.0, percent, 100.0) / 100.0;
    };
    for (const int percent : {0, 50, 100})
        painter.drawText(QPointF(4, y(percent) + 6), QStringLiteral("%1 %").arg(percent));
    for (int i = 0; i < rows.size(); ++i) {
        const zt_per::ChannelRow &row = rows.at(i);
        // An errored channel gets a full-height bar whatever its rate, grey unless it is marked as
        // excess.
        const double percent = row.verdict == zt_per::Verdict::Error ? 100.0 : row.perPercent;
        const QColor colour = row.verdict == zt_per::Verdict::Pass ? QColor(0x22, 0xaa, 0x22)
                              : row.verdict == zt_per::Verdict::Fail || row.excess
                                  ? QColor(0xdd, 0x22, 0x22)
                                  : QColor(0xaa, 0xaa, 0xaa);
        const int x = left + i * (barWidth + gap);
        // At least one pixel high, so that a channel at 0 % still shows.
        painter.fillRect(QRectF(x, y(percent), barWidth, qMax(1.0, top + plotHeight - y(percent))),
                         colour);
        painter.drawText(QPointF(x + 2, top + plotHeight + 22), QString::number(row.channel));
    }
    painter.setPen(QPen(QColor(0, 0, 0xcc), 2, Qt::DashLine));
    painter.drawLine(QPointF(left - 4, y(limitPercent)), QPointF(width - 10, y(limitPercent)));
    return image;
}

bool write(const zt_plan::RunResult &run, const QString &qsFileName, QString *qsError)
{
    QTextDocument document;
    // Counts charts rather than steps: if only the second and third steps have rows, their
    // pictures are chart-0.png and chart-1.png.
    int chart = 0;
    for (const zt_plan::StepResult &step : run.steps) {
        if (step.per.isEmpty())
            continue;
        const double limit = step.parameters.value(QStringLiteral("limit_percent"))
                                 .toDouble(zt_per::DefaultLimitPercent);
        document.addResource(QTextDocument::ImageResource,
                             QUrl(QStringLiteral("chart-%1.png").arg(chart++)),
                             perChart(step.per, limit));
    }
    document.setHtml(QString::fromUtf8(zt_report::html(run, zt_report::Chart::ImageSource)));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(qsFileName);
    printer.setDocName(zt_report::baseName(run));
    printer.setPageSize(QPageSize(QPageSize::A4));
    document.print(&printer);
    // The printer says nothing of a file it could not write.
    QFile file(qsFileName);
    if (!file.open(QIODevice::ReadOnly) || !file.read(5).startsWith("%PDF")) {
        *qsError = QStringLiteral("ERROR: Cannot write the PDF file %1").arg(qsFileName);
        return false;
    }
    return true;
}

} // namespace planpdf
