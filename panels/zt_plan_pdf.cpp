/*
 * Turns finished plan runs into one PDF. write() settles the file name, has document() build a
 * text document from the reports' HTML and chart images, prints it into memory and commits the
 * bytes to disk in one step. Inside document() order matters: text and breaks are settled first,
 * then the page size is set, images are shrunk and tables are moved, because each step relies on
 * the layout left by the one before.
 */
#include "zt_plan_pdf.h"

#include "zt_per_chart_model.h"

#include "zt_report.h"
#include "zt_safefile.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace zt_plan_pdf {

namespace {

// Used both to measure the page in pageSize() and to set up the PDF writer, so the two must keep
// sharing it. The margins leave 180 by 267 mm for content.
QPageLayout a4Layout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                       QPageLayout::Millimeter);
}

// The block a table's heading and summary lines start at, so they move with the table.
QTextBlock headingBefore(const QTextTable *table)
{
    // The first position lies in the table's first cell, so the block before it is the text just
    // above the table.
    QTextBlock block = table->document()->findBlock(table->firstPosition()).previous();
    QTextBlock start;
    // Looks at three blocks at most: a heading with two lines under it is found, one with three
    // lines is not. The block returned is then invalid, and the caller must check for that.
    for (int back = 0; back < 3 && block.isValid(); ++back, block = block.previous()) {
        if (block.blockFormat().headingLevel() > 0) {
            start = block;
            break;
        }
    }
    return start;
}

void shrinkImages(QTextDocument *document, qreal width)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QImage image
                = document->resource(QTextDocument::ImageResource, QUrl(format.name()))
                      .value<QImage>();
            if (image.isNull() || image.width() <= width)
                continue;
            // Only the drawn size changes; the stored image keeps all its pixels. An image 1552 by
            // 430 shrunk to a width of 664 is drawn about 184 high.
            format.setWidth(width);
            format.setHeight(width * image.height() / image.width());
            QTextCursor cursor(document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
}

void keepTablesWhole(QTextDocument *document, qreal pageHeight)
{
    QList<QTextTable *> tables;
    // Only frames directly under the root are taken, so a table nested in another moves with its
    // parent.
    for (QTextFrame *frame : document->rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            tables << table;
    }
    for (QTextTable *table : qAsConst(tables)) {
        // A table of several columns has its names in the first row: repeated on each page.
        if (table->columns() > 2) {
            QTextTableFormat format = table->format();
            format.setHeaderRowCount(1);
            table->setFormat(format);
        }
    }
    // In document order: each move shifts what follows, so the layout is read afresh each time.
    for (QTextTable *table : qAsConst(tables)) {
        // The count itself is not used: asking for it makes the document finish its layout, so the
        // rectangle read next includes the moves already made.
        document->pageCount();
        const QRectF rect = document->documentLayout()->frameBoundingRect(table);
        const int first = int(std::floor(rect.top() / pageHeight));
        // One unit is taken off so that a table ending exactly on a page's edge counts as being on
        // that page. With pages 1000 high, a table from 600 to 1000 stays, while one from 800 to
        // 1300 spans pages 0 and 1 and is moved.
        const int last = int(std::floor((rect.bottom() - 1) / pageHeight));
        // A table taller than nine tenths of a page may split, as a fresh page could not be
        // counted on to hold it together with its heading.
        if (first == last || rect.height() > pageHeight * 0.9)
            continue;
        QTextBlock heading = headingBefore(table);
        if (heading.isValid()) {
            QTextBlockFormat format = heading.blockFormat();
            // The heading already opens a page, so a second request would change nothing.
            if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                continue;
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(heading).setBlockFormat(format);
        } else {
            // With no heading close above, the break goes on the table itself.
            QTextTableFormat format = table->format();
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            table->setFormat(format);
        }
    }
}

} // namespace

// "run" and "run." both become "run.pdf", "run.PDF" stays as it is, and "run.txt" becomes
// "run.txt.pdf".
QString withPdfSuffix(const QString &qsFileName)
{
    if (qsFileName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return qsFileName;
    QString name = qsFileName;
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name + QStringLiteral(".pdf");
}

QImage perChart(const QList<zt_per::ChannelRow> &given, double limitPercent)
{
    QList<zt_per::ChannelRow> rows = given;
    // Sorts a copy, so the caller's list keeps its order. Rows with the same channel stay in the
    // order given, and each gets its own bar.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const zt_per::ChannelRow &a, const zt_per::ChannelRow &b) {
                         return a.channel < b.channel;
                     });
    const int barWidth = 28;
    const int gap = 8;
    const int left = 80;
    const int top = 20;
    const int plotHeight = 320;
    const int plotRight = left + int(rows.size()) * (barWidth + gap);
    // The extra 140 pixels hold the limit's label right of the plot. Forty rows give a right edge
    // of 80 + 40 * 36 = 1520 and a width of 1660; five rows would need 400 and get 640.
    const int width = std::max(plotRight + 140, 640);
    const int height = top + plotHeight + 90;
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it must be filled before drawing.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(16);
    painter.setFont(font);
    // The window's chart, drawn from the same description as the HTML report's.
    const zt_per_chart_model::Chart chart = zt_per_chart_model::describe(rows, limitPercent);
    // Turns a percentage into a pixel row, with zero at the bottom. Values outside the axis are
    // clamped: with axisTop 40, 10 gives 260, and both 40 and 55 give 20. axisTop must be above
    // zero.
    const auto y = [&](double percent) {
        return top + plotHeight - plotHeight * qBound(0.0, percent, chart.axisTop) / chart.axisTop;
    };
    for (const double percent : chart.ticks) {
        painter.setPen(QColor(zt_per_chart_model::gridColour()));
        painter.drawLine(QPointF(left, y(percent)), QPointF(plotRight, y(percent)));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, y(percent) - 10, left - 8, 20),
                         Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1 %").arg(percent));
    }
    for (int i = 0; i < rows.size(); ++i) {
        const zt_per::ChannelRow &row = rows.at(i);
        // Bars are matched to rows by index, so describe() must return one bar per row in the
        // sorted order passed to it.
        const zt_per_chart_model::Bar &bar = chart.bars.at(i);
        const QColor fill(zt_per_chart_model::colour(bar.set));
        const double percent = bar.height;
        const int x = left + gap / 2 + i * (barWidth + gap);
        // A bar of zero height is still drawn one pixel high, so the channel remains visible.
        const QRectF rect(x, y(percent), barWidth, qMax(1.0, top + plotHeight - y(percent)));
        painter.fillRect(rect, fill);
        if (bar.set == zt_per_chart_model::BarSet::Undecided) {
            painter.setPen(QPen(QColor(zt_per_chart_model::undecidedOutline()), 2));
            painter.drawRect(rect);
        }
        if (bar.hasInterval) {
            painter.setPen(QPen(QColor(zt_per_chart_model::intervalColour()), 2));
            painter.drawLine(QPointF(x + barWidth / 2.0, y(bar.intervalLow)),
                             QPointF(x + barWidth / 2.0, y(bar.intervalHigh)));
        }
        const bool bad = bar.flagged;
        QFont label = font;
        label.setBold(bad);
        painter.setFont(label);
        painter.setPen(bad ? fill : QColor(Qt::black));
        // The label's box is the bar's whole 36 pixel slot, which centres the number under the
        // bar.
        painter.drawText(QRectF(x - gap / 2, top + plotHeight + 4, barWidth + gap, 22),
                         Qt::AlignHCenter | Qt::AlignTop, QString::number(row.channel));
    }
    // The loop may have left a bold font and a coloured pen behind.
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(left, top + plotHeight + 48), QStringLiteral("channel"));
    painter.drawText(QPointF(left, height - 12), zt_report::perSummary(rows));
    const QColor limitColour(zt_per_chart_model::limitColour());
    // Drawn after the bars so that they cannot cover the limit.
    painter.setPen(QPen(limitColour, 3, Qt::DashLine));
    painter.drawLine(QPointF(left - 4, y(limitPercent)), QPointF(plotRight + 4, y(limitPercent)));
    QFont bold = font;
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(limitColour);
    painter.drawText(QPointF(plotRight + 8, y(limitPercent) + 6),
                     QStringLiteral("limit %1 %").arg(limitPercent));
    return image;
}

QSizeF pageSize()
{
    // The document's units are pixels at the screen's resolution, as the printer scales them.
    const qreal dpi = QGuiApplication::primaryScreen()
                          ? QGuiApplication::primaryScreen()->logicalDotsPerInchY()
                          : 96.0;
    // Converts points to document units: at 96 dpi the printable area is about 680 by 1009.
    return a4Layout().paintRect(QPageLayout::Point).size() * (dpi / 72.0);
}

std::unique_ptr<QTextDocument> document(const QList<zt_plan::RunResult> &runs,
                                        const QSizeF &qPageSize)
{
    auto out = std::make_unique<QTextDocument>();
    // Lines break between words only; a path too long for its cell breaks at its separators.
    QTextOption option = out->defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    out->setDefaultTextOption(option);

    QString style;
    QString body;
    for (int r = 0; r < runs.size(); ++r) {
        const zt_plan::RunResult &run = runs.at(r);
        int chart = 0;
        for (const zt_plan::StepResult &step : run.steps) {
            if (step.per.isEmpty())
                continue;
            const double limit = zt_per_chart_model::limitOf(step);
            // All reports share one document, and each may have its own first chart, so the run's
            // index goes into the name. The counter skips steps without rows and must match the
            // numbering in the report's HTML.
            out->addResource(QTextDocument::ImageResource,
                             QUrl(QStringLiteral("run-%1-chart-%2.png").arg(r).arg(chart++)),
                             perChart(step.per, limit));
        }
        QString html = QString::fromUtf8(zt_report::html(run, zt_report::Chart::ImageSource));
        // Markup the report writes itself; no text from a run can spell it unescaped.
        html.replace(QStringLiteral("<img src=\"chart-"),
                     QStringLiteral("<img src=\"run-%1-chart-").arg(r));
        // One style sheet serves all the reports: the first that is not empty.
        if (style.isEmpty()) {
            const QRegularExpressionMatch match
                = QRegularExpression(QStringLiteral("<style>(.*)</style>"),
                                     QRegularExpression::DotMatchesEverythingOption)
                      .match(html);
            style = match.captured(1);
        }
        const int open = html.indexOf(QLatin1String("<body"));
        // Skips any attributes of the body tag. A report lacking either body tag adds nothing.
        const int start = html.indexOf(QLatin1Char('>'), open) + 1;
        const int end = html.lastIndexOf(QLatin1String("</body>"));
        if (open >= 0 && end > start)
            body += html.mid(start, end - start);
    }
    // Both values go into a single arg() call, so a "%1" or "%2" inside the style or a report is
    // left as text.
    out->setHtml(QStringLiteral("<html><head><style>%1</style></head><body>%2</body></html>")
                     .arg(style, body));

    // Each run's report from a new page.
    bool first = true;
    // Relies on each report opening with a level 1 heading. The first one gets no break, which
    // would only risk a blank page in front.
    for (QTextBlock block = out->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() != 1)
            continue;
        if (!first) {
            QTextBlockFormat format = block.blockFormat();
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(block).setBlockFormat(format);
        }
        first = false;
    }
    // Separators inside long tokens (paths, run numbers) let them wrap without breaking a word.
    for (QTextBlock block = out->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        static const QRegularExpression longToken(QStringLiteral("\\S{30,}"));
        QList<int> breaks;
        auto matches = longToken.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            // The token's first and last characters are passed over, since a break there would not
            // split it.
            for (int i = match.capturedStart() + 1; i < match.capturedEnd() - 1; ++i) {
                if (QStringLiteral("/\\_-.:,").contains(text.at(i)))
                    breaks << i + 1;
            }
        }
        // Works from the end backwards, because each inserted zero-width space shifts the
        // positions after it.
        for (int i = breaks.size() - 1; i >= 0; --i) {
            QTextCursor cursor(block);
            cursor.setPosition(block.position() + breaks.at(i));
            cursor.insertText(QString(QChar(0x200B)));
        }
    }

    out->setPageSize(qPageSize);
    // Images are shrunk before tables are placed, as their height decides where tables fall. A
    // page 680 wide with the default margin of 4 leaves 664.
    shrinkImages(out.get(), qPageSize.width() - 2 * out->documentMargin() - 8);
    keepTablesWhole(out.get(), qPageSize.height());
    return out;
}

// Returns false when there are no runs or the file cannot be written. qsError must not be null, as
// it is set on each failure; qsWritten may be null, and otherwise gets the final name even when
// writing fails.
bool write(const QList<zt_plan::RunResult> &runs,
           const QString &qsFileName,
           QString *qsError,
           QString *qsWritten)
{
    const QString fileName = withPdfSuffix(qsFileName);
    if (qsWritten)
        *qsWritten = fileName;
    if (runs.isEmpty()) {
        *qsError = QStringLiteral("ERROR: No finished run to save as PDF");
        return false;
    }
    const std::unique_ptr<QTextDocument> text = document(runs, pageSize());
    // The writer says nothing of a file it could not write: a full disk left a cut report, or
    // an earlier one under that name, that passed for this one. Every byte or nothing.
    QByteArray bytes;
    {
        // The inner scope ends the writer and the buffer before the bytes are looked at.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setResolution(1200);
        pdf.setTitle(zt_report::baseName(runs.first()));
        pdf.setPageLayout(a4Layout());
        // The document already has a page size, so its pages are printed as laid out, scaled to
        // the writer's resolution.
        text->print(&pdf);
    }
    // When printing gave no bytes, commit() is not called and the reason stays empty, so the
    // message ends with the file name.
    QString reason;
    if (bytes.isEmpty()
        || !zt_safefile::commit(fileName, bytes, zt_safefile::Replace::Allowed, &reason)) {
        *qsError = QStringLiteral("ERROR: Cannot write the PDF file %1").arg(fileName);
        if (!reason.isEmpty())
            *qsError += QStringLiteral(": ") + reason;
        return false;
    }
    return true;
}

// Wraps the run in a list for the overload above. The caller is not told the name with its added
// suffix and can get it from withPdfSuffix().
bool write(const zt_plan::RunResult &run, const QString &qsFileName, QString *qsError)
{
    return write(QList<zt_plan::RunResult>{run}, qsFileName, qsError);
}

} // namespace zt_plan_pdf
