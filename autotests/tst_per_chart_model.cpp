/*
 * Renders the same rows through the window's chart, the report's SVG and the plan PDF's image,
 * then reads each result back and compares it with the others. The expected colour comes from
 * zt_per_chart_model::colour() for the bar set named in the data row, so no colour is written down
 * here. The second test feeds a 40-channel sweep in row by row and listens to the QBarSet objects
 * fetched after prepare(); they must therefore stay the same objects through later setRows()
 * calls.
 */
#include "zt_per_chart.h"
#include "zt_per_chart_model.h"
#include "zt_plan_pdf.h"
#include "zt_report.h"

#include <QXmlStreamReader>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>
#include <QtTest>

using namespace QtCharts;

// QTest data columns hold their values by metatype, so both types must be declared before
// addColumn() and QFETCH can use them.
Q_DECLARE_METATYPE(zt_per::ChannelRow)
Q_DECLARE_METATYPE(zt_per_chart_model::BarSet)

// The window's chart, the report's SVG and the plan PDF's picture are three renderings of one
// description; drawn from the same rows they must show the same bar, colour and axis.
class tst_per_chart_model : public QObject
{
    Q_OBJECT

private slots:
    void renderingsAgree_data();
    void renderingsAgree();
    void rowAddedChangesItsBarOnly();
};

namespace {

struct Svg
{
    QStringList fills;
    // Stays at -1 when no percentage label is found, which no axis maximum here can match.
    double topTick = -1;
};

// Walks the SVG once, collecting rect fills in document order and the largest percentage label.
// Text carrying its own fill attribute is passed over. From "40 %" the last two characters are cut
// and 40 is kept if it beats the largest so far.
Svg readSvg(const QByteArray &qbaSvg)
{
    Svg svg;
    QXmlStreamReader xml(qbaSvg);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("rect")) {
            svg.fills << xml.attributes().value("fill").toString();
        } else if (xml.name() == QLatin1String("text") && !xml.attributes().hasAttribute("fill")) {
            // This moves the reader on to the closing tag, so the attributes have to be tested
            // before it.
            const QString text = xml.readElementText();
            if (text.endsWith(QLatin1String(" %"))) {
                bool ok = false;
                const double value = text.chopped(2).toDouble(&ok);
                if (ok)
                    svg.topTick = qMax(svg.topTick, value);
            }
        }
    }
    return svg;
}

// Counts exact matches only: a pixel blended with its neighbour by antialiasing is not counted.
int pixelsOf(const QImage &image, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour ? 1 : 0;
    }
    return count;
}

} // namespace

void tst_per_chart_model::renderingsAgree_data()
{
    QTest::addColumn<zt_per::ChannelRow>("row");
    QTest::addColumn<zt_per_chart_model::BarSet>("set");

    QTest::newRow("pass") << zt_per::measuredRow(5, 1000, 1000, 1000, 900, 30)
                          << zt_per_chart_model::BarSet::Pass;
    QTest::newRow("fail") << zt_per::measuredRow(5, 1000, 1000, 1000, 500, 30)
                          << zt_per_chart_model::BarSet::Fail;
    QTest::newRow("error") << zt_per::errorRow(5, QStringLiteral("ERROR: timeout"))
                           << zt_per_chart_model::BarSet::Error;
    QTest::newRow("over-count") << zt_per::measuredRow(5, 1000, 990, 1010, 1200, 30)
                                << zt_per_chart_model::BarSet::Excess;
    zt_per::ChannelRow undecided = zt_per::measuredRow(5, 1000, 1000, 1000, 750, 30);
    // 250 of 1000 lost is 25 %, a pass against the limit of 30, so only the decision set here can
    // lead to the Undecided bar.
    undecided.decision = zt_per::Decision::Undecided;
    QTest::newRow("undecided") << undecided << zt_per_chart_model::BarSet::Undecided;
}

void tst_per_chart_model::renderingsAgree()
{
    QFETCH(zt_per::ChannelRow, row);
    QFETCH(zt_per_chart_model::BarSet, set);
    const double limit = 30;
    const QColor colour(zt_per_chart_model::colour(set));
    QCOMPARE(zt_per_chart_model::barSet(row), set);

    zt_per_chart window;
    window.prepare({row.channel}, limit);
    window.setRows({row});
    // Names are appended rather than assigned: two bar sets with a value for this channel would
    // give two names and fail the comparison, as would none.
    QString shownIn;
    for (QAbstractSeries *series : window.chart()->series()) {
        if (auto *bars = qobject_cast<QStackedBarSeries *>(series)) {
            for (QBarSet *barSet : bars->barSets()) {
                if (barSet->at(0) > 0)
                    shownIn += barSet->color().name();
            }
        }
    }
    QCOMPARE(shownIn, colour.name());
    QCOMPARE(zt_per_chart::verdictColour(row), colour);

    const Svg svg = readSvg(zt_report::perChartSvg({row}, limit));
    // A list of exactly one fill also proves that the SVG has no other rect, such as a background.
    QCOMPARE(svg.fills, QStringList{colour.name()});
    const auto *axis = qobject_cast<QValueAxis *>(window.chart()->axes(Qt::Vertical).value(0));
    QVERIFY(axis);
    QCOMPARE(svg.topTick, axis->max());

    QVERIFY(pixelsOf(zt_plan_pdf::perChart({row}, limit), colour) > 0);
}

// Each bar changed lays the whole series out again: a sweep's new row must touch its own bar only,
// and the chart must still show every row in its verdict's colour.
void tst_per_chart_model::rowAddedChangesItsBarOnly()
{
    QList<int> channels;
    for (int channel = 0; channel < 40; ++channel)
        channels << channel;
    const double limit = 30;
    zt_per_chart window;
    window.prepare(channels, limit);
    QList<QBarSet *> sets;
    for (QAbstractSeries *series : window.chart()->series()) {
        if (auto *bars = qobject_cast<QStackedBarSeries *>(series))
            sets = bars->barSets();
    }
    QVERIFY(!sets.isEmpty());
    QSet<int> touched;
    for (QBarSet *set : qAsConst(sets))
        connect(set, &QBarSet::valueChanged, this, [&touched](int index) { touched << index; });

    QList<zt_per::ChannelRow> rows;
    for (const int channel : qAsConst(channels)) {
        // Channel 31 meets both conditions (31 % 7 is 3, 31 % 5 is 1) and becomes an error row
        // because that test comes first. The others lose 60 % or 1 %, clearly on either side of
        // the limit.
        rows << (channel % 7 == 3   ? zt_per::errorRow(channel, QStringLiteral("ERROR: timeout"))
                 : channel % 5 == 1 ? zt_per::measuredRow(channel, 1000, 1000, 1000, 400, limit)
                                    : zt_per::measuredRow(channel, 1000, 1000, 1000, 990, limit));
        // Cleared before the call, so the set holds the changes of this one setRows() although it
        // is handed all rows so far. Channels run from 0 without gaps, which makes the channel
        // number equal to the bar index.
        touched.clear();
        window.setRows(rows);
        QCOMPARE(touched, QSet<int>{channel});
    }
    for (int i = 0; i < rows.size(); ++i) {
        QString shownIn;
        for (QBarSet *set : qAsConst(sets)) {
            if (set->at(i) > 0)
                shownIn += set->color().name();
        }
        QCOMPARE(shownIn,
                 QColor(zt_per_chart_model::colour(zt_per_chart_model::barSet(rows.at(i)))).name());
    }
}

QTEST_MAIN(tst_per_chart_model)
#include "tst_per_chart_model.moc"
