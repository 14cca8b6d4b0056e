/*
 * Turns the rows of a sweep into a bar chart with intervals, a limit line, a summary and tooltips.
 * The widget holds one drawing object that keeps channels, rows, limit and state; channels, rows
 * and limit change through setData(), which has the model describe them, updates bars and axes,
 * then relabels and refreshes the overlay. Rows belong to channels by position, so the channels
 * are set first and the rows follow their order. For an exported picture a second drawing is
 * filled with the same data and rendered off screen.
 */
#include "zt_per_chart.h"

#include "zt_per_chart_model.h"
#include "zt_sweep.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsItem>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtCharts/QBarLegendMarker>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>

#include <cmath>
#include <iterator>

using namespace QtCharts;

namespace {

namespace model = zt_per_chart_model;
// Steps between labelled bars; a regular subset keeps the axis readable when not all fit.
const int kLabelSteps[] = {1, 2, 4, 5, 10, 20, 40};
// Channels named in the summary before it says how many more.
constexpr int kSummaryChannels = 12;

// Two decimals whatever the value, so a limit of 30.8 reads 30.80.
QString percent(double value)
{
    return QString::number(value, 'f', 2);
}

// A row with an error or a skipped one counts as failing too, not just one over the limit.
bool failing(const zt_per::ChannelRow &row)
{
    return row.verdict != zt_per::Verdict::Pass;
}

} // namespace

// The chart itself, without a view: the window shows one, the picture renders another.
class zt_per_chart_drawing
{
public:
    // 0 keeps the chart's own fonts, as the widget does; a positive size goes to axes and legend,
    // so a picture's text can grow with its width.
    explicit zt_per_chart_drawing(int fontPixels = 0);

    // Row i belongs to channel i. There may be fewer rows than channels while a sweep is under
    // way; the channels beyond the last row get a column without a bar.
    void setData(const QList<int> &channels,
                 const QList<zt_per::ChannelRow> &rows,
                 double limitPercent,
                 zt_per_chart::State state);
    void relabel();
    void retranslate();
    void paintOverlay(QPainter *painter) const;

    QString summary() const;
    QString toolTipAt(int index) const;
    // Gives -1 when the position is outside the plot or no channels are set.
    int indexAt(const QPointF &chartPosition) const;

    // This class doesn't delete the chart: the widget's goes with its view, and picture() deletes
    // its own. The series, sets, axes and overlay belong to the chart and go with it.
    QChart *chart = nullptr;
    QStackedBarSeries *bars = nullptr;
    QBarSet *passSet = nullptr;
    QBarSet *failSet = nullptr;
    QBarSet *errorSet = nullptr;
    QBarSet *excessSet = nullptr;
    QBarSet *undecidedSet = nullptr;
    QLineSeries *limitLine = nullptr;
    QCategoryAxis *channelAxis = nullptr;
    QValueAxis *perAxis = nullptr;
    // Kept as the base type because Overlay is defined further down. The casts back rely on the
    // constructor being the one place that sets it.
    QGraphicsItem *overlay = nullptr;

    QList<int> channels;
    QList<zt_per::ChannelRow> rows;
    // Recomputed by setData() from rows and limit, so painting the intervals only reads it.
    model::Chart described;
    double limit = zt_per::DefaultLimitPercent;
    zt_per_chart::State state = zt_per_chart::State::Idle;
    // Bars per label as last written. 0 matches no entry of kLabelSteps and so makes relabel()
    // write the labels anew.
    int step = 0;

private:
    void showInLegend(QBarSet *set, bool bShown);
};

namespace {

// The intervals and the limit's label, drawn over the bars in the chart's own coordinates.
class Overlay : public QGraphicsItem
{
public:
    Overlay(const zt_per_chart_drawing *drawing, QGraphicsItem *parent)
        : QGraphicsItem(parent)
        , m_drawing(drawing)
    {
        // The item covers the whole chart, so it has to let clicks and hovering through to what
        // lies beneath.
        setAcceptedMouseButtons(Qt::NoButton);
        setAcceptHoverEvents(false);
        setZValue(1000);
    }
    QRectF boundingRect() const override { return m_drawing->chart->rect(); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        m_drawing->paintOverlay(painter);
    }
    void refresh()
    {
        // The rectangle is read from the chart and not stored here, so the scene has to be told to
        // ask for it again.
        prepareGeometryChange();
        update();
    }

private:
    const zt_per_chart_drawing *m_drawing;
};

} // namespace

zt_per_chart_drawing::zt_per_chart_drawing(int fontPixels)
{
    chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignBottom);
    // The room goes to the bars, not to a frame around them.
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    bars = new QStackedBarSeries(chart);
    bars->setBarWidth(0.75);
    QList<QBarSet *> sets;
    for (const model::BarSet set : model::barSets()) {
        auto *barSet = new QBarSet(QString(), bars);
        barSet->setColor(QColor(model::colour(set)));
        barSet->setBorderColor(barSet->color().darker(130));
        sets << barSet;
    }
    // The sets were made in the order of model::barSets() and are picked here by enum value. That
    // list must therefore run in enum order from 0, or colours and values land in the wrong set.
    passSet = sets.at(int(model::BarSet::Pass));
    failSet = sets.at(int(model::BarSet::Fail));
    errorSet = sets.at(int(model::BarSet::Error));
    excessSet = sets.at(int(model::BarSet::Excess));
    undecidedSet = sets.at(int(model::BarSet::Undecided));
    bars->append(sets);
    limitLine = new QLineSeries(chart);
    QPen limitPen{QColor(model::limitColour())};
    limitPen.setWidth(2);
    limitPen.setStyle(Qt::DashLine);
    limitLine->setPen(limitPen);
    chart->addSeries(bars);
    chart->addSeries(limitLine);
    channelAxis = new QCategoryAxis(chart);
    // Bars stand at 0, 1, 2 and so on. Labels placed on the value sit right under their bar
    // instead of in the middle of the range between two categories.
    channelAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    channelAxis->setGridLineVisible(false);
    perAxis = new QValueAxis(chart);
    perAxis->setRange(0, 100);
    // Five ticks cut the range into four equal parts: 0, 25, 50, 75 and 100 for the range set
    // here.
    perAxis->setTickCount(5);
    perAxis->setLabelFormat(QStringLiteral("%.0f"));
    if (fontPixels > 0) {
        QFont font = chart->font();
        font.setPixelSize(fontPixels);
        channelAxis->setLabelsFont(font);
        perAxis->setLabelsFont(font);
        chart->legend()->setFont(font);
        // Only the titles turn bold: the labels and the legend have already taken their copy of
        // the font.
        font.setBold(true);
        channelAxis->setTitleFont(font);
        perAxis->setTitleFont(font);
    }
    // An axis has to be in the chart before a series can attach to it. Both series share both
    // axes, which keeps the limit line on the same scale as the bars.
    chart->addAxis(channelAxis, Qt::AlignBottom);
    chart->addAxis(perAxis, Qt::AlignLeft);
    bars->attachAxis(channelAxis);
    bars->attachAxis(perAxis);
    limitLine->attachAxis(channelAxis);
    limitLine->attachAxis(perAxis);
    // Needed before retranslate() below, which refreshes it.
    overlay = new Overlay(this, chart);
    // The labels that fit depend on the room the bars get.
    QObject::connect(chart, &QChart::plotAreaChanged, chart, [this] {
        // New labels can change the plot area and bring control back here; relabel() returns early
        // once the step stays the same, which ends the round.
        relabel();
        static_cast<Overlay *>(overlay)->refresh();
    });
    retranslate();
}

// Replaces texts and leaves the data alone. The model supplies the source texts, and they are
// translated in the context of zt_per_chart.
void zt_per_chart_drawing::retranslate()
{
    const QList<QBarSet *> sets = bars->barSets();
    for (const model::BarSet set : model::barSets())
        sets.at(int(set))->setLabel(zt_per_chart::tr(model::caption(set)));
    limitLine->setName(zt_per_chart::tr(model::limitCaption()));
    perAxis->setTitleText(zt_per_chart::tr(model::perAxisTitle()));
    channelAxis->setTitleText(zt_per_chart::tr(model::channelAxisTitle()));
    static_cast<Overlay *>(overlay)->refresh();
}

// The legend has a marker for each bar set and one for the limit line; the line's marker fails the
// cast and is left as it is.
void zt_per_chart_drawing::showInLegend(QBarSet *set, bool bShown)
{
    const QList<QLegendMarker *> markers = chart->legend()->markers();
    for (QLegendMarker *marker : markers) {
        auto *bar = qobject_cast<QBarLegendMarker *>(marker);
        if (bar && bar->barset() == set)
            bar->setVisible(bShown);
    }
}

void zt_per_chart_drawing::setData(const QList<int> &qChannels,
                                   const QList<zt_per::ChannelRow> &qRows,
                                   double limitPercent,
                                   zt_per_chart::State newState)
{
    // Values are replaced in place only if the channels are unchanged and the sets hold one value
    // for each. Otherwise the sets are emptied and filled again.
    const bool sameChannels = qChannels == channels && passSet->count() == channels.size();
    channels = qChannels;
    rows = qRows;
    limit = limitPercent;
    state = newState;
    described = model::describe(rows, limit);
    perAxis->setRange(0, described.axisTop);

    const QList<QBarSet *> sets = bars->barSets();
    if (!sameChannels) {
        for (QBarSet *set : sets)
            set->remove(0, set->count());
    }
    // Every channel gets a value in every set, but only the set the model chose gets the height. A
    // failing bar of 12.5 is 12.5 in the Fail set and 0 in the others, so the stacked column shows
    // a single colour.
    for (int i = 0; i < channels.size(); ++i) {
        QVector<double> values(sets.size(), 0.0);
        if (i < described.bars.size())
            values[int(described.bars.at(i).set)] = described.bars.at(i).height;
        for (int set = 0; set < sets.size(); ++set) {
            // Every change lays the whole series out again: a new row changes one bar.
            if (!sameChannels)
                sets.at(set)->append(values.at(set));
            else if (sets.at(set)->at(i) != values.at(set))
                sets.at(set)->replace(i, values.at(set));
        }
    }
    // These two sets show up in the legend only while the model lists them for the present rows.
    for (const model::BarSet set : {model::BarSet::Excess, model::BarSet::Undecided})
        showInLegend(sets.at(int(set)), described.legend.contains(set));
    // The axis runs from half a bar before the first to half a bar after the last: 40 channels
    // give -0.5 to 39.5. Without channels it is -0.5 to 0.5, so the range never shrinks to
    // nothing.
    const double right = qMax(1, channels.size()) - 0.5;
    channelAxis->setRange(-0.5, right);
    // An axis without a category draws its title astray; before a sweep there is none.
    channelAxis->setVisible(!channels.isEmpty());
    limitLine->replace(QVector<QPointF>{QPointF(-0.5, limit), QPointF(right, limit)});
    // Other channels may well need the same step, and relabel() would then keep the old numbers; 0
    // prevents that.
    if (!sameChannels)
        step = 0;
    relabel();
    static_cast<Overlay *>(overlay)->refresh();
}

// Takes the smallest step whose bars together are wide enough for the widest number. With 40
// channels on 600 pixels a bar has 15; if a label needs 24, step 1 is too narrow and step 2, with
// 30, is taken.
void zt_per_chart_drawing::relabel()
{
    const int count = channels.size();
    const QFontMetricsF metrics(channelAxis->labelsFont());
    double widest = 0;
    for (const int channel : qAsConst(channels))
        widest = qMax(widest, metrics.horizontalAdvance(QString::number(channel)));
    // Room on either side of a label so neighbours never touch and none is shortened.
    const double needed = widest + metrics.averageCharWidth() + 4;
    const double perBar = count > 0 ? chart->plotArea().width() / count : 0;
    // The largest step stands when no candidate fits, and also before the first layout, when the
    // plot has no width yet.
    int newStep = kLabelSteps[std::size(kLabelSteps) - 1];
    for (const int candidate : kLabelSteps) {
        if (candidate * perBar >= needed) {
            newStep = candidate;
            break;
        }
    }
    // The count is checked as well, so an axis that has no labels is filled even if the step
    // hasn't changed.
    if (newStep == step && channelAxis->count() > 0)
        return;
    step = newStep;
    // A copy, since remove() changes the axis's own list during the loop.
    const QStringList old = channelAxis->categoriesLabels();
    for (const QString &label : old)
        channelAxis->remove(label);
    // A category must end above the point where it starts. The first label ends at 0, so the start
    // has to lie below that.
    channelAxis->setStartValue(-0.5);
    for (int i = 0; i < count; i += step) {
        const QString label = QString::number(channels.at(i));
        // An axis takes each label once, so a channel listed twice is numbered at its first place.
        if (!channelAxis->categoriesLabels().contains(label))
            channelAxis->append(label, i);
    }
}

// Draws in the chart's coordinates. Values are mapped through the bar series, so intervals and
// label follow the axes when the range or the size changes.
void zt_per_chart_drawing::paintOverlay(QPainter *painter) const
{
    if (channels.isEmpty())
        return;
    const QRectF plot = chart->plotArea();
    painter->save();
    // An interval reaching beyond the axis is cut off at the plot instead of crossing titles and
    // legend. The extra pixel keeps strokes that lie right on the edge.
    painter->setClipRect(plot.adjusted(-1, -1, 1, 1));
    painter->setRenderHint(QPainter::Antialiasing);
    const double perBar = plot.width() / channels.size();
    // Caps and line width grow with the bar: one 50 pixels wide gets caps of 10 to either side and
    // a line of 3. Narrow bars stop at 2 and 1.5, where the marks can still be seen.
    const double cap = qMax(2.0, perBar * 0.2);
    QPen pen{QColor(model::intervalColour())};
    pen.setWidthF(qMax(1.5, perBar * 0.06));
    painter->setPen(pen);
    for (int i = 0; i < described.bars.size() && i < channels.size(); ++i) {
        const model::Bar &bar = described.bars.at(i);
        if (!bar.hasInterval)
            continue;
        const double low = bar.intervalLow;
        const double high = bar.intervalHigh;
        const QPointF bottom = chart->mapToPosition(QPointF(i, low), bars);
        const QPointF topPoint = chart->mapToPosition(QPointF(i, high), bars);
        painter->drawLine(bottom, topPoint);
        painter->drawLine(QPointF(bottom.x() - cap, bottom.y()),
                          QPointF(bottom.x() + cap, bottom.y()));
        painter->drawLine(QPointF(topPoint.x() - cap, topPoint.y()),
                          QPointF(topPoint.x() + cap, topPoint.y()));
    }
    // Lifts the clipping as well: with the limit close to the top, its label stands partly above
    // the plot.
    painter->restore();

    // The limit says what it is where it meets the right edge.
    const QPointF end = chart->mapToPosition(QPointF(channels.size() - 0.5, limit), bars);
    // y grows downwards. A limit outside the visible range gets no label, as there is no line to
    // put it on.
    if (end.y() < plot.top() || end.y() > plot.bottom())
        return;
    QFont font = channelAxis->labelsFont();
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(QColor(model::limitColour()).darker(120));
    const QString text = zt_per_chart::tr(model::limitLabel()).arg(percent(limit));
    const QFontMetricsF metrics(font);
    // The box ends 4 pixels before the right edge and 2 above the line.
    const QRectF box(plot.right() - metrics.horizontalAdvance(text) - 4,
                     end.y() - metrics.height() - 2, metrics.horizontalAdvance(text),
                     metrics.height());
    // Mostly opaque white, so the text stays readable in front of a tall bar.
    painter->fillRect(box, QColor(255, 255, 255, 200));
    painter->drawText(box, Qt::AlignRight | Qt::AlignBottom, text);
}

// A failure outranks the state: one failing row is enough for the FAIL text, even while the sweep
// runs or after it was stopped. Without channels the text is empty, which hides the label.
QString zt_per_chart_drawing::summary() const
{
    if (channels.isEmpty())
        return QString();
    QStringList failed;
    int passed = 0;
    for (const zt_per::ChannelRow &row : qAsConst(rows)) {
        if (failing(row))
            failed << QString::number(row.channel);
        else
            ++passed;
    }
    const int total = channels.size();
    if (!failed.isEmpty()) {
        // With 15 failures the first 12 channels are named, followed by "3 more". The remainder is
        // worked out before the list is cut.
        if (failed.size() > kSummaryChannels) {
            const int more = failed.size() - kSummaryChannels;
            failed = failed.mid(0, kSummaryChannels);
            failed << zt_per_chart::tr("%1 more").arg(more);
        }
        // Counted from the rows, because the list may have been shortened by now.
        return zt_per_chart::tr("FAIL: %1 of %2 channels — %3")
            .arg(rows.size() - passed)
            .arg(total)
            .arg(failed.join(QStringLiteral(", ")));
    }
    switch (state) {
    case zt_per_chart::State::Finished:
        // PASS needs a row for every channel. A finished sweep with fewer rows falls through to
        // the neutral count at the end.
        if (rows.size() == total)
            return zt_per_chart::tr("PASS: %1 of %2").arg(passed).arg(total);
        break;
    case zt_per_chart::State::Stopped:
        return zt_per_chart::tr("Stopped after %1 of %2 channels; %3 passed")
            .arg(rows.size())
            .arg(total)
            .arg(passed);
    case zt_per_chart::State::Running:
        // With no rows yet, "all passed so far" would say something about nothing.
        if (rows.isEmpty())
            break;
        return zt_per_chart::tr("%1 of %2 channels measured, all passed so far")
            .arg(rows.size())
            .arg(total);
    case zt_per_chart::State::Idle:
        break;
    }
    return zt_per_chart::tr("%1 of %2 channels measured").arg(rows.size()).arg(total);
}

QString zt_per_chart_drawing::toolTipAt(int index) const
{
    if (index < 0 || index >= channels.size())
        return QString();
    const int channel = channels.at(index);
    QStringList lines{
        zt_per_chart::tr("Channel %1 (%2 MHz)").arg(channel).arg(zt_sweep::bleChannelMhz(channel))};
    // The channel is part of the sweep but its row hasn't come yet.
    if (index >= rows.size()) {
        lines << zt_per_chart::tr("Not measured yet");
        return lines.join(QLatin1Char('\n'));
    }
    const zt_per::ChannelRow &row = rows.at(index);
    const QString verdict = zt_verdict::text(
        row.verdict == zt_per::Verdict::Skipped ? zt_per::Verdict::Error : row.verdict);
    QString expected = zt_per::expectedText(row);
    // The bounds are added only when they differ: 1490 and 1510 append " (1490 .. 1510)", two
    // equal numbers nothing.
    if (row.expectedMin != row.expectedMax)
        expected += QStringLiteral(" (%1 .. %2)").arg(row.expectedMin).arg(row.expectedMax);
    lines << zt_per_chart::tr("Expected: %1").arg(expected)
          << zt_per_chart::tr("Received: %1").arg(row.received)
          << zt_per_chart::tr("PER: %1").arg(zt_per::perText(row))
          << zt_per_chart::tr("Verdict: %1").arg(verdict);
    if (!row.error.isEmpty())
        lines << row.error;
    return lines.join(QLatin1Char('\n'));
}

int zt_per_chart_drawing::indexAt(const QPointF &chartPosition) const
{
    const QRectF plot = chart->plotArea();
    if (channels.isEmpty() || !plot.contains(chartPosition))
        return -1;
    // Bar i covers i - 0.5 to i + 0.5, so adding a half and rounding down finds it: 2.4 gives 2
    // and 2.7 gives 3. The right edge itself comes out one past the last bar, hence the check
    // below.
    const int index = int(std::floor(chart->mapToValue(chartPosition, bars).x() + 0.5));
    return index >= 0 && index < channels.size() ? index : -1;
}

zt_per_chart::zt_per_chart(QWidget *parent)
    : QWidget(parent)
    , m_drawing(std::make_unique<zt_per_chart_drawing>())
{
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("perSummary"));
    m_summary->setWordWrap(true);
    QFont font = m_summary->font();
    font.setBold(true);
    m_summary->setFont(font);
    // The view takes over the chart, so deleting the view deletes the chart too.
    m_view = new QChartView(m_drawing->chart, this);
    m_view->setObjectName(QStringLiteral("perChart"));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setMinimumSize(300, 240);
    // Tooltip events of a scroll area arrive at its viewport, not at the view itself.
    m_view->viewport()->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_summary);
    layout->addWidget(m_view, 1);
    prepare({}, zt_per::DefaultLimitPercent);
}

zt_per_chart::~zt_per_chart()
{
    // The chart's items reach into the drawing; they go first.
    m_view->viewport()->removeEventFilter(this);
    // A size change during the teardown could still call the lambda that uses the drawing.
    m_drawing->chart->disconnect();
    // Deleted by hand: left to QWidget, the children would go after the members, and m_drawing
    // would already be gone.
    delete m_view;
}

// Drops the rows of the sweep before, so it has to come ahead of setRows() and setState() for a
// new one.
void zt_per_chart::prepare(const QList<int> &channels, double limitPercent)
{
    m_drawing->setData(channels, {}, limitPercent, State::Idle);
    updateSummary();
}

// Bars and limit line are described afresh, but the verdicts stay as the rows carry them. The
// summary is counted from those verdicts and so needs no update.
void zt_per_chart::setLimit(double limitPercent)
{
    m_drawing->setData(m_drawing->channels, m_drawing->rows, limitPercent, m_drawing->state);
}

// Takes the full list each time, not just the new rows; setData() finds out which bars have
// changed.
void zt_per_chart::setRows(const QList<zt_per::ChannelRow> &rows)
{
    m_drawing->setData(m_drawing->channels, rows, m_drawing->limit, m_drawing->state);
    updateSummary();
}

// The bars don't depend on the state, only the summary does, so setData() isn't needed.
void zt_per_chart::setState(State state)
{
    m_drawing->state = state;
    updateSummary();
}

QString zt_per_chart::summary() const
{
    return m_drawing->summary();
}

QString zt_per_chart::toolTipAt(int index) const
{
    return m_drawing->toolTipAt(index);
}

QStringList zt_per_chart::axisLabels() const
{
    return m_drawing->channelAxis->categoriesLabels();
}

int zt_per_chart::labelStep() const
{
    return m_drawing->step;
}

QChart *zt_per_chart::chart() const
{
    return m_drawing->chart;
}

void zt_per_chart::updateSummary()
{
    const QString text = m_drawing->summary();
    m_summary->setText(text);
    m_summary->setVisible(!text.isEmpty());
    bool failed = false;
    for (const zt_per::ChannelRow &row : qAsConst(m_drawing->rows))
        failed = failed || failing(row);
    // The neutral colour comes from the Text role, which is never changed here, so the label can
    // go back to it after red or green.
    QPalette palette = m_summary->palette();
    palette.setColor(QPalette::WindowText, failed ? failColour()
                                                  : (m_drawing->state == State::Finished
                                                         ? passColour()
                                                         : palette.color(QPalette::Text)));
    m_summary->setPalette(palette);
}

void zt_per_chart::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        m_drawing->retranslate();
        // The summary is put together from translated pieces and has to be built again.
        updateSummary();
    }
    QWidget::changeEvent(event);
}

bool zt_per_chart::eventFilter(QObject *watched, QEvent *event)
{
    // The whole column of a channel answers, so a bar of 0 % can be asked too.
    if (event->type() == QEvent::ToolTip && watched == m_view->viewport()) {
        auto *help = static_cast<QHelpEvent *>(event);
        // From the viewport to the scene and on to the chart, the coordinates indexAt() works in.
        const QPointF position = m_drawing->chart->mapFromScene(m_view->mapToScene(help->pos()));
        const int index = m_drawing->indexAt(position);
        if (index < 0) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), toolTipAt(index), m_view->viewport());
        }
        // Handled in both cases, so no other tooltip comes up over the chart.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QImage zt_per_chart::picture(const QString &qsTitle, const QStringList &lines, int width) const
{
    const int margin = width / 40;
    QFont titleFont = font();
    titleFont.setPixelSize(width / 45);
    titleFont.setBold(true);
    QFont textFont = font();
    textFont.setPixelSize(width / 75);
    QFont summaryFont = textFont;
    summaryFont.setBold(true);
    summaryFont.setPixelSize(width / 60);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics textMetrics(textFont);
    const QFontMetrics summaryMetrics(summaryFont);
    const QString summaryText = summary();
    // Has to add up to what y advances by below, or the text runs into the chart.
    const int headerHeight
        = margin + titleMetrics.height() + margin / 2 + lines.size() * textMetrics.lineSpacing()
          + (summaryText.isEmpty() ? 0 : summaryMetrics.lineSpacing() + margin / 2);
    const int chartHeight = width * 9 / 16;

    zt_per_chart_drawing drawing(width / 80);
    QGraphicsScene scene;
    scene.addItem(drawing.chart);
    // Sized before it gets its data, so the labels are chosen for the room they will have.
    drawing.chart->setGeometry(QRectF(0, 0, width - 2 * margin, chartHeight));
    drawing.setData(m_drawing->channels, m_drawing->rows, m_drawing->limit, m_drawing->state);
    // The chart lays itself out on the events it posts; the picture needs it done now.
    for (int pass = 0; pass < 3; ++pass) {
        // Labels change the room the axis takes, and that room decides which labels fit, so the
        // two are repeated until they settle.
        if (drawing.chart->layout())
            drawing.chart->layout()->activate();
        drawing.relabel();
    }

    QImage image(width, headerHeight + chartHeight + margin, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    int y = margin;
    painter.setFont(titleFont);
    painter.setPen(Qt::black);
    painter.drawText(QRect(margin, y, width - 2 * margin, titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, qsTitle);
    y += titleMetrics.height() + margin / 2;
    painter.setFont(textFont);
    for (const QString &line : lines) {
        painter.drawText(QRect(margin, y, width - 2 * margin, textMetrics.lineSpacing()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         textMetrics.elidedText(line, Qt::ElideRight, width - 2 * margin));
        y += textMetrics.lineSpacing();
    }
    if (!summaryText.isEmpty()) {
        y += margin / 2;
        bool failed = false;
        for (const zt_per::ChannelRow &row : qAsConst(m_drawing->rows))
            failed = failed || failing(row);
        painter.setFont(summaryFont);
        painter.setPen(failed ? failColour() : passColour());
        painter.drawText(QRect(margin, y, width - 2 * margin, summaryMetrics.lineSpacing()),
                         Qt::AlignLeft | Qt::AlignVCenter, summaryText);
    }
    // Source and target have the same size, so the chart is drawn without scaling.
    scene.render(&painter, QRectF(margin, headerHeight, width - 2 * margin, chartHeight),
                 drawing.chart->geometry());
    painter.end();
    // Removing the item hands it back to us. It is deleted while the drawing still exists, because
    // its overlay points there.
    scene.removeItem(drawing.chart);
    delete drawing.chart;
    return image;
}

QColor zt_per_chart::passColour()
{
    return QColor(model::colour(model::BarSet::Pass));
}

QColor zt_per_chart::failColour()
{
    return QColor(model::colour(model::BarSet::Fail));
}

QColor zt_per_chart::errorColour()
{
    return QColor(model::colour(model::BarSet::Error));
}

QColor zt_per_chart::excessColour()
{
    return QColor(model::colour(model::BarSet::Excess));
}

QColor zt_per_chart::undecidedColour()
{
    return QColor(model::colour(model::BarSet::Undecided));
}

// Asks the model and not the chart, so a table can colour a row without one.
QColor zt_per_chart::verdictColour(const zt_per::ChannelRow &row)
{
    return QColor(model::rowColour(row));
}
