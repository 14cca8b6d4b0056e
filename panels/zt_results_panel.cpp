/*
 * Shows recorded test runs from a results database, a local SQLite file or a PostgreSQL server, as
 * a filtered list with charts of yield, failing steps and failing channels and a PER map of units
 * against channels. The list is read in the window's thread; the sums come from a reader thread
 * with a connection of its own, because a Qt SQL connection may be used only in the thread that
 * opened it. A refresh reads the list, then queues a request whose answer returns to the panel as
 * a queued call. Generation counters mark which answers are still current.
 */
#include "zt_results_panel.h"

#include "zt_safefile.h"
#include "zt_settings.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeAxis>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QUuid>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>

using namespace QtCharts;

namespace {

// Columns of zt_results_query::runs().
enum RunColumn { RunId, Started, Unit, Plan, Station, Port, Verdict, Rows, Failed, RunColumns };

// At most this many units in the map, the last tested; a line makes thousands.
constexpr int kMapUnits = 120;
// A line whose channels all stay under this PER looks green throughout.
constexpr double kMapScaleFloor = 10.0;
// Handed to failingSteps as its limit. The cumulative line of the chart is worked out from the
// counts that come back, so it is a share of those and not of steps left out.
constexpr int kParetoSteps = 20;
constexpr int kChoices = 500;
// A summary that takes longer than this on the server is given up.
constexpr int kServerStatementMs = 15000;

// Doubles as "no limit": it is the minimum of both date editors, which show their special text
// there, and filter() leaves a limit unset at this date. The earliest day that can really limit
// the list is therefore the one after it.
const QDate kAnyDate(2000, 1, 1);

// Turns a verdict word as stored into the user's language. The stored word stays the key for
// filtering and colouring, so translate only what is shown and compare against the untranslated
// text.
QString verdictText(const QString &qsVerdict)
{
    if (qsVerdict == QLatin1String("pass"))
        return zt_results_panel::tr("pass");
    if (qsVerdict == QLatin1String("fail"))
        return zt_results_panel::tr("fail");
    if (qsVerdict == QLatin1String("error"))
        return zt_results_panel::tr("error");
    if (qsVerdict == QLatin1String("skipped"))
        return zt_results_panel::tr("skipped");
    // A word not listed above is shown as it was stored, so a new kind of verdict stays visible in
    // the list.
    return qsVerdict;
}

// The run list as the database sends it, the time in local time and the verdict in words.
class RunsModel : public QSqlQueryModel
{
public:
    using QSqlQueryModel::QSqlQueryModel;

    // Changes the displayed text of two columns and the text colour of one, and leaves other roles
    // to the base class. Qt::EditRole therefore still gives the stored values, which
    // selectedReport relies on. The base is called by its qualified name, since a plain data()
    // here would call this override again.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (index.column() == Started && role == Qt::DisplayRole) {
            QDateTime time
                = QDateTime::fromString(QSqlQueryModel::data(index).toString(), Qt::ISODateWithMs);
            // Relabels the parsed time as UTC without moving it, because a text without a zone is
            // parsed as local time. A stored 10:00 stays 10:00 UTC here, and the next line shows
            // it as 12:00 on a machine two hours ahead. Without this step the list would show the
            // UTC time as if it were local.
            time.setTimeSpec(Qt::UTC);
            return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        }
        if (index.column() == Verdict && (role == Qt::DisplayRole || role == Qt::ForegroundRole)) {
            const QString verdict = QSqlQueryModel::data(index).toString();
            if (role == Qt::DisplayRole)
                return verdictText(verdict);
            if (verdict == QLatin1String("fail") || verdict == QLatin1String("error"))
                return QColor(Qt::red);
            if (verdict == QLatin1String("pass"))
                return QColor(Qt::darkGreen);
            // An invalid value leaves the colour to the view, as for a skipped run.
            return QVariant();
        }
        return QSqlQueryModel::data(index, role);
    }
};

QChartView *newChartView(const QString &qsName, QWidget *parent)
{
    // The view takes ownership of the chart made here, so the chart needs no deletion of its own.
    auto *view = new QChartView(new QChart, parent);
    view->setObjectName(qsName);
    view->setRenderHint(QPainter::Antialiasing);
    view->chart()->legend()->setVisible(false);
    view->chart()->setMargins(QMargins(4, 4, 4, 4));
    return view;
}

// Empties a chart before it is drawn again; both showYield and drawPareto begin with it. Without
// it, each refresh would add another set of series and axes to those already there.
void clearChart(QChart *chart)
{
    // This deletes the series as well, and with them the signal connections made from them, such
    // as the hover connection of the yield line.
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes()) {
        // Removing an axis hands its ownership back to the caller, hence the delete that follows.
        // The loop runs over a list returned by value, so removing while iterating does not
        // disturb it.
        chart->removeAxis(axis);
        delete axis;
    }
}

// Bars, the most first, and the running share of all failures shown as a line.
void drawPareto(QChart *chart,
                const QStringList &labels,
                const QList<int> &counts,
                const QString &qsCountTitle)
{
    clearChart(chart);
    auto *set = new QBarSet(qsCountTitle);
    set->setColor(QColor(200, 60, 50));
    auto *cumulative = new QLineSeries;
    cumulative->setObjectName(QStringLiteral("paretoCumulative"));
    cumulative->setPointsVisible(true);
    // Summed in 64 bits, so that many large int counts cannot overflow the total.
    qint64 total = 0;
    for (int count : counts)
        total += count;
    qint64 running = 0;
    for (int i = 0; i < counts.size(); ++i) {
        *set << counts.at(i);
        running += counts.at(i);
        // The share reached up to and including this bar: counts 5, 3 and 2 give 50, 80 and 100 %.
        // When the counts add up to zero the line stays at 0 instead of dividing by zero.
        cumulative->append(i, total > 0 ? 100.0 * running / total : 0);
    }
    auto *bars = new QBarSeries;
    bars->setObjectName(QStringLiteral("paretoBars"));
    bars->append(set);
    // Both series have to be in the chart before an axis is attached to them below; attachAxis
    // fails for a series the chart does not hold.
    chart->addSeries(bars);
    chart->addSeries(cumulative);
    auto *categories = new QBarCategoryAxis;
    // With no labels, one blank category keeps the axis from being empty.
    categories->append(labels.isEmpty() ? QStringList{QStringLiteral(" ")} : labels);
    int longest = 0;
    for (const QString &label : labels)
        longest = qMax(longest, label.size());
    // More than 8 labels, or one longer than 14 characters, are slanted so that neighbours do not
    // run into each other.
    categories->setLabelsAngle(labels.size() > 8 || longest > 14 ? -45 : 0);
    chart->addAxis(categories, Qt::AlignBottom);
    bars->attachAxis(categories);
    auto *countAxis = new QValueAxis;
    countAxis->setLabelFormat(QStringLiteral("%d"));
    // Takes the first count as the largest, so the counts must come in descending order or taller
    // bars would be cut off. With no failures the axis runs from 0 to 1, as a range of zero height
    // could not be drawn.
    countAxis->setRange(0, counts.isEmpty() ? 1 : qMax(1, counts.first()));
    countAxis->setTitleText(qsCountTitle);
    chart->addAxis(countAxis, Qt::AlignLeft);
    bars->attachAxis(countAxis);
    // The line's x runs 0..n-1 under the bars' centres.
    auto *place = new QValueAxis;
    // Half a unit is added at both ends so that every point sits in the middle of its category:
    // four bars give -0.5 to 3.5, four slots of width 1 with centres at 0, 1, 2 and 3. An empty
    // chart gets -0.5 to 0.5.
    place->setRange(-0.5, qMax(0, counts.size() - 1) + 0.5);
    place->setVisible(false);
    chart->addAxis(place, Qt::AlignBottom);
    cumulative->attachAxis(place);
    auto *share = new QValueAxis;
    share->setRange(0, 100);
    // The format is printf style, where the doubled sign prints one percent sign.
    share->setLabelFormat(QStringLiteral("%d %%"));
    chart->addAxis(share, Qt::AlignRight);
    cumulative->attachAxis(share);
}

} // namespace

// ---------------------------------------------------------------------------------------------

zt_channel_map::zt_channel_map(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setMinimumHeight(60);
}

// Takes the whole content of the map at once. The keys of the cells are positions, the row in
// units and the column in channels, so the three arguments must belong together; a pair without an
// entry counts as not measured.
void zt_channel_map::setCells(const QStringList &units,
                              const QList<int> &channels,
                              const QHash<QPair<int, int>, Cell> &cells)
{
    m_units = units;
    m_channels = channels;
    m_cells = cells;
    // The scale starts at the floor and grows with the worst mean. Means up to 3 % leave it at 10,
    // so 3 % still looks greenish, while a worst mean of 27 % makes 27 the value drawn in full
    // red.
    m_scaleMax = kMapScaleFloor;
    for (const Cell &c : cells)
        m_scaleMax = qMax(m_scaleMax, c.meanPercent);
    // Rows stay tall enough to point at; the scroll area takes the rest.
    setMinimumHeight(headerHeight() + 8 * qMax(1, m_units.size()) + 2);
    // The size hint depends on the number of units and channels, so the layout has to ask for it
    // again.
    updateGeometry();
    update();
}

// Looks a cell up by unit name and channel number instead of by position. An unknown unit or
// channel gives the position -1, for which computeSummary makes no cell, so the answer is false. A
// null out just asks whether the cell was measured.
bool zt_channel_map::cell(const QString &qsUnit, int iChannel, Cell *out) const
{
    const auto found
        = m_cells.constFind(qMakePair(m_units.indexOf(qsUnit), m_channels.indexOf(iChannel)));
    if (found == m_cells.constEnd())
        return false;
    if (out)
        *out = found.value();
    return true;
}

QColor zt_channel_map::colourOf(double dPercent) const
{
    // The place on the scale, held between 0 and 1. At a scale of 10, a mean of 5 % gives 0.5 and
    // a hue of 0.5 / 3, about 0.167, which is yellow; 0 % gives 0.333, green, and 10 % gives 0,
    // red. setCells keeps the scale at or above its floor, so the division is sound once cells are
    // set.
    const double t = qBound(0.0, dPercent / m_scaleMax, 1.0);
    // Green through yellow to red.
    return QColor::fromHsvF((1.0 - t) / 3.0, 0.8, 0.92);
}

int zt_channel_map::labelWidth() const
{
    int width = 0;
    for (const QString &unit : m_units)
        width = qMax(width, fontMetrics().horizontalAdvance(unit));
    // Names take at most 180 pixels, so one long name cannot squeeze the cells; paintEvent
    // shortens longer ones in the middle. The extra 8 pixels are the gap around the text.
    return qMin(width, 180) + 8;
}

int zt_channel_map::headerHeight() const
{
    return fontMetrics().height() + 4;
}

// Gives the pixels of one cell. Both edges are rounded from the exact fraction, so a cell ends
// where the next begins and no gaps add up: at 7.5 pixels per column the edges lie at 0, 7, 15 and
// 22, and the widths alternate between 7 and 8.
QRect zt_channel_map::cellRect(int iRow, int iColumn) const
{
    if (m_units.isEmpty() || m_channels.isEmpty())
        return QRect();
    const int left = labelWidth();
    const int top = headerHeight();
    const double w = double(width() - left - 2) / m_channels.size();
    const double h = double(height() - top - 2) / m_units.size();
    const int x0 = left + int(std::floor(iColumn * w));
    const int x1 = left + int(std::floor((iColumn + 1) * w));
    const int y0 = top + int(std::floor(iRow * h));
    const int y1 = top + int(std::floor((iRow + 1) * h));
    // A cell keeps at least one pixel each way, even with more channels than pixels. paintEvent
    // divides by these sizes and depends on that.
    return QRect(x0, y0, qMax(1, x1 - x0), qMax(1, y1 - y0));
}

// The reverse of cellRect, using the same fractional sizes, with {-1, -1} for a point outside the
// cells. Change the margins in one of the two and the other must follow, or the tips would name
// the wrong cell.
QPair<int, int> zt_channel_map::cellAt(const QPoint &point) const
{
    if (m_units.isEmpty() || m_channels.isEmpty())
        return {-1, -1};
    const int left = labelWidth();
    const int top = headerHeight();
    const double w = double(width() - left - 2) / m_channels.size();
    const double h = double(height() - top - 2) / m_units.size();
    // Tested before dividing, since the conversion to int rounds towards zero: a point 3 pixels
    // left of the cells at 7.5 pixels per column would give -0.4, and so column 0.
    if (point.x() < left || point.y() < top || w <= 0 || h <= 0)
        return {-1, -1};
    const int column = int((point.x() - left) / w);
    const int row = int((point.y() - top) / h);
    // The 2 pixels kept free at the right and bottom edges can give a position one past the last
    // cell.
    if (column >= m_channels.size() || row >= m_units.size())
        return {-1, -1};
    return {row, column};
}

// The comfortable size, 12 pixels per channel and 14 per unit. The minimum height set by setCells
// allows rows down to 8 pixels.
QSize zt_channel_map::sizeHint() const
{
    return QSize(labelWidth() + 12 * qMax(1, m_channels.size()),
                 headerHeight() + 14 * qMax(1, m_units.size()));
}

void zt_channel_map::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    if (m_units.isEmpty() || m_channels.isEmpty()) {
        painter.drawText(rect(), Qt::AlignCenter, tr("No PER measurements for this plan"));
        return;
    }
    const QFontMetrics metrics = fontMetrics();
    // Every channel's number when it fits, else a regular subset.
    const int widest = metrics.horizontalAdvance(QStringLiteral("00")) + 4;
    const int cellWidth = qMax(1, cellRect(0, 0).width());
    // Rounded up, so that the numbers drawn do not overlap: text 18 pixels wide over cells of 5
    // gives (18 + 4) / 5 = 4, a number over every fourth channel, while cells of 20 give 1, a
    // number over each.
    const int step = qMax(1, (widest + cellWidth - 1) / cellWidth);
    painter.setPen(palette().text().color());
    for (int c = 0; c < m_channels.size(); c += step) {
        const QRect r = cellRect(0, c);
        // The box reaches the same distance past the cell on both sides, so a number wider than
        // its cell stays centred on it and is not cut.
        painter.drawText(QRect(r.left() - widest, 0, r.width() + 2 * widest, headerHeight()),
                         Qt::AlignCenter, QString::number(m_channels.at(c)));
    }
    const int rowHeight = cellRect(0, 0).height();
    // The same rounding up for the unit names: a text height of 16 over rows of 8 gives (16 + 7) /
    // 8 = 2, a name at every second row.
    const int rowStep = qMax(1, (metrics.height() + rowHeight - 1) / rowHeight);
    for (int u = 0; u < m_units.size(); ++u) {
        if (u % rowStep == 0) {
            const QRect r = cellRect(u, 0);
            painter.drawText(QRect(2, r.top(), labelWidth() - 6, metrics.height()),
                             Qt::AlignRight | Qt::AlignVCenter,
                             metrics.elidedText(m_units.at(u), Qt::ElideMiddle, labelWidth() - 6));
        }
        for (int c = 0; c < m_channels.size(); ++c) {
            // A pair without an entry is painted grey, to tell a channel that was not measured
            // from one measured at 0 %, which is green.
            const auto found = m_cells.constFind(qMakePair(u, c));
            painter.fillRect(cellRect(u, c), found == m_cells.constEnd()
                                                 ? QColor(225, 225, 225)
                                                 : colourOf(found->meanPercent));
        }
    }
}

// Tips are made here on demand from the cell under the pointer, as the cells are painted and are
// not widgets that could carry a tip themselves.
bool zt_channel_map::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QPair<int, int> at = cellAt(help->pos());
        const auto found = m_cells.constFind(at);
        // This test has to come first. The position -1 is not among the cells either, so the next
        // branch would otherwise index the unit list with -1.
        if (at.first < 0) {
            QToolTip::hideText();
        } else if (found == m_cells.constEnd()) {
            QToolTip::showText(help->globalPos(),
                               tr("Unit %1, channel %2: not measured")
                                   .arg(m_units.at(at.first))
                                   .arg(m_channels.at(at.second)),
                               this, cellRect(at.first, at.second));
        } else {
            // The rectangle given last ties the tip to its cell: Qt hides it when the pointer
            // leaves that area, and the next cell gets its own text.
            QToolTip::showText(help->globalPos(),
                               tr("Unit %1, channel %2: mean PER %3 %, worst %4 %, %5 "
                                  "measurement(s)")
                                   .arg(m_units.at(at.first))
                                   .arg(m_channels.at(at.second))
                                   .arg(found->meanPercent, 0, 'f', 2)
                                   .arg(found->maxPercent, 0, 'f', 2)
                                   .arg(found->rows),
                               this, cellRect(at.first, at.second));
        }
        return true;
    }
    return QWidget::event(event);
}

// ---------------------------------------------------------------------------------------------

zt_results_panel::zt_results_panel(const zt_results_store::Config &config, QWidget *parent)
    : QWidget(parent)
    , m_config(config)
    , m_connection(QStringLiteral("results-view-")
                   + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    // Labels, buttons and tabs are made without their texts here; the call to retranslate near the
    // end fills them in, so that a change of language uses the same path.
    m_unitLabel = new QLabel(this);
    m_unitEdit = new QLineEdit(this);
    m_unitEdit->setObjectName(QStringLiteral("resultsUnitEdit"));
    m_unitEdit->setClearButtonEnabled(true);
    m_planLabel = new QLabel(this);
    m_planCombo = new QComboBox(this);
    m_planCombo->setObjectName(QStringLiteral("resultsPlanCombo"));
    m_stationLabel = new QLabel(this);
    m_stationCombo = new QComboBox(this);
    m_stationCombo->setObjectName(QStringLiteral("resultsStationCombo"));
    for (QComboBox *combo : {m_planCombo, m_stationCombo}) {
        // Entry 0 stands for "any" and gets its text from retranslate. filter() reads index 0 as
        // no limit, and showSummary keeps this entry when it replaces the others.
        combo->addItem(QString());
        combo->setMinimumContentsLength(12);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    m_verdictLabel = new QLabel(this);
    m_verdictCombo = new QComboBox(this);
    m_verdictCombo->setObjectName(QStringLiteral("resultsVerdictCombo"));
    // The stored word goes into the item's data and the visible text is set later, so the filter
    // does not depend on the language. The empty word at index 0 means any verdict.
    for (const char *verdict : {"", "pass", "fail", "error", "skipped"})
        m_verdictCombo->addItem(QString(), QString::fromLatin1(verdict));
    m_fromLabel = new QLabel(this);
    m_toLabel = new QLabel(this);
    // The loop goes over the addresses of the members because it creates the editors itself. They
    // start at their minimum date, which is what makes them show the special text for no limit.
    for (QDateEdit **edit : {&m_fromEdit, &m_toEdit}) {
        *edit = new QDateEdit(this);
        (*edit)->setCalendarPopup(true);
        (*edit)->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        (*edit)->setMinimumDate(kAnyDate);
        (*edit)->setDate(kAnyDate);
    }
    m_fromEdit->setObjectName(QStringLiteral("resultsFromEdit"));
    m_toEdit->setObjectName(QStringLiteral("resultsToEdit"));
    m_refreshButton = new QPushButton(this);
    m_refreshButton->setObjectName(QStringLiteral("resultsRefreshButton"));

    m_folderLabel = new QLabel(this);
    m_folderEdit = new QLineEdit(this);
    m_folderEdit->setObjectName(QStringLiteral("resultsFolderEdit"));
    const QString folder = readSetting(QStringLiteral("PLANS/report_folder"));
    // Without a stored setting the reports are looked for in the current directory.
    m_folderEdit->setText(folder.isEmpty() ? QStringLiteral(".") : folder);
    m_folderButton = new QToolButton(this);
    m_folderButton->setText(QStringLiteral("…"));
    m_reportButton = new QPushButton(this);
    m_reportButton->setObjectName(QStringLiteral("resultsReportButton"));
    m_reportButton->setEnabled(false);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("resultsStatus"));
    m_status->setWordWrap(true);

    m_runsModel = new RunsModel(this);
    m_runsView = new QTableView(this);
    m_runsView->setObjectName(QStringLiteral("resultsRunsView"));
    m_runsView->setModel(m_runsModel);
    m_runsView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_runsView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_runsView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_runsView->verticalHeader()->setVisible(false);
    // Rows of one height: the view never measures rows it has not shown.
    m_runsView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_runsView->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_runsView->horizontalHeader()->setStretchLastSection(true);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("resultsTabs"));
    m_yieldView = newChartView(QStringLiteral("yieldChart"), m_tabs);
    m_stepsView = newChartView(QStringLiteral("failingStepsChart"), m_tabs);
    m_channelsView = newChartView(QStringLiteral("failingChannelsChart"), m_tabs);
    auto *mapPage = new QWidget(m_tabs);
    m_mapPlanLabel = new QLabel(mapPage);
    m_mapPlanCombo = new QComboBox(mapPage);
    m_mapPlanCombo->setObjectName(QStringLiteral("resultsMapPlanCombo"));
    m_mapPlanCombo->setMinimumContentsLength(16);
    m_mapPlanCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_mapLegend = new QLabel(mapPage);
    // Made without a parent, since setWidget below hands it to the scroll area, which then owns
    // it.
    m_map = new zt_channel_map;
    m_map->setObjectName(QStringLiteral("channelMap"));
    auto *scroll = new QScrollArea(mapPage);
    // Lets the map grow with the area but not shrink below its minimum height. setCells raises
    // that height with the number of units, so a long map scrolls instead of being squashed.
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_map);
    auto *mapTop = new QHBoxLayout;
    mapTop->addWidget(m_mapPlanLabel);
    mapTop->addWidget(m_mapPlanCombo, 1);
    mapTop->addWidget(m_mapLegend, 2);
    auto *mapLayout = new QVBoxLayout(mapPage);
    mapLayout->setContentsMargins(2, 2, 2, 2);
    mapLayout->addLayout(mapTop);
    mapLayout->addWidget(scroll, 1);
    // The order of these four calls fixes the tab indexes that retranslate uses for the titles.
    m_tabs->addTab(m_yieldView, QString());
    m_tabs->addTab(m_stepsView, QString());
    m_tabs->addTab(m_channelsView, QString());
    m_tabs->addTab(mapPage, QString());

    auto *filters = new QGridLayout;
    filters->addWidget(m_unitLabel, 0, 0);
    filters->addWidget(m_unitEdit, 0, 1);
    filters->addWidget(m_planLabel, 0, 2);
    filters->addWidget(m_planCombo, 0, 3);
    filters->addWidget(m_stationLabel, 0, 4);
    filters->addWidget(m_stationCombo, 0, 5);
    filters->addWidget(m_verdictLabel, 1, 0);
    filters->addWidget(m_verdictCombo, 1, 1);
    filters->addWidget(m_fromLabel, 1, 2);
    filters->addWidget(m_fromEdit, 1, 3);
    filters->addWidget(m_toLabel, 1, 4);
    filters->addWidget(m_toEdit, 1, 5);
    filters->addWidget(m_refreshButton, 1, 6);
    auto *reports = new QHBoxLayout;
    reports->addWidget(m_folderLabel);
    reports->addWidget(m_folderEdit, 1);
    reports->addWidget(m_folderButton);
    reports->addWidget(m_reportButton);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(m_runsView);
    splitter->addWidget(m_tabs);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_status);
    layout->addWidget(splitter, 1);
    layout->addLayout(reports);

    // Sent on Return and when the field loses focus, so typing a name does not start a reading per
    // letter.
    connect(m_unitEdit, &QLineEdit::editingFinished, this, &zt_results_panel::scheduleRefresh);
    // activated is sent for a choice made by the user and not for a change made by code, so
    // refilling these boxes does not start another refresh.
    for (QComboBox *combo : {m_planCombo, m_stationCombo, m_verdictCombo})
        connect(combo, qOverload<int>(&QComboBox::activated), this,
                &zt_results_panel::scheduleRefresh);
    for (QDateEdit *edit : {m_fromEdit, m_toEdit})
        connect(edit, &QDateEdit::editingFinished, this, &zt_results_panel::scheduleRefresh);
    connect(m_refreshButton, &QPushButton::clicked, this, &zt_results_panel::refresh);
    // Another plan for the map changes nothing in the list or the charts, so just the map is asked
    // for.
    connect(m_mapPlanCombo, qOverload<int>(&QComboBox::activated), this,
            [this] { requestSummary(false); });
    connect(m_reportButton, &QPushButton::clicked, this, &zt_results_panel::openSelectedReport);
    connect(m_runsView, &QTableView::doubleClicked, this, &zt_results_panel::openSelectedReport);
    // The view has a selection model only once setModel was called, so this connection has to come
    // after it.
    connect(m_runsView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &zt_results_panel::updateButtons);
    connect(m_folderButton, &QToolButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, tr("Folder of the reports"),
                                                                 m_folderEdit->text());
        // A cancelled dialog returns an empty text, and the folder stays as it was.
        if (!chosen.isEmpty())
            m_folderEdit->setText(chosen);
    });

    retranslate();
    // The first reading waits for the event loop, so whoever creates the panel can still connect
    // its signals and show it.
    scheduleRefresh();
}

zt_results_panel::~zt_results_panel()
{
    if (m_reader) {
        // The reader's connection closes in its own thread; a statement under way ends first,
        // bounded on the server.
        const QString name = m_connection + QStringLiteral("-summary");
        // Requests queued earlier for the same object run first. Once this blocking call returns,
        // the reader has no request left that could still use the panel.
        QMetaObject::invokeMethod(
            m_readerContext,
            [name] {
                // The handle is a temporary that is gone at the end of this statement, as
                // removeDatabase must not find one still in use. The false argument keeps the
                // lookup from opening a connection that was closed or not made.
                QSqlDatabase::database(name, false).close();
                QSqlDatabase::removeDatabase(name);
            },
            Qt::BlockingQueuedConnection);
        // The thread has to end before its context object is deleted, because that object lives in
        // it and may not be deleted from here while the thread runs.
        m_reader->quit();
        m_reader->wait();
        delete m_readerContext;
        delete m_reader;
    }
    // The model's query holds the connection; both go before the connection is removed.
    m_runsModel->clear();
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

// Sets all visible texts. Besides the constructor and a change of language, refresh calls it after
// each change of the run model, because the model loses its column titles when it is cleared.
void zt_results_panel::retranslate()
{
    m_unitLabel->setText(tr("Unit:"));
    m_unitEdit->setPlaceholderText(tr("any unit"));
    m_planLabel->setText(tr("Plan:"));
    m_stationLabel->setText(tr("Station:"));
    m_planCombo->setItemText(0, tr("any plan"));
    m_stationCombo->setItemText(0, tr("any station"));
    m_verdictLabel->setText(tr("Verdict:"));
    m_verdictCombo->setItemText(0, tr("any verdict"));
    // Starts at 1 because entry 0 was set just above. The text is made anew from the stored word,
    // not from the old text, which is in the former language.
    for (int i = 1; i < m_verdictCombo->count(); ++i)
        m_verdictCombo->setItemText(i, verdictText(m_verdictCombo->itemData(i).toString()));
    m_fromLabel->setText(tr("From (UTC):"));
    m_toLabel->setText(tr("To (UTC):"));
    // Qt shows this text in place of the date when the editor stands at its minimum, which the
    // constructor set to kAnyDate.
    m_fromEdit->setSpecialValueText(tr("the start"));
    m_toEdit->setSpecialValueText(tr("now"));
    m_refreshButton->setText(tr("Refresh"));
    m_folderLabel->setText(tr("Reports in:"));
    m_folderButton->setToolTip(tr("Choose the folder of the reports"));
    m_reportButton->setText(tr("Open report"));
    m_tabs->setTabText(0, tr("Yield per day"));
    m_tabs->setTabText(1, tr("Failing steps"));
    m_tabs->setTabText(2, tr("Failing channels"));
    m_tabs->setTabText(3, tr("Channel PER map"));
    m_mapPlanLabel->setText(tr("Plan:"));
    m_mapLegend->setText(tr("Mean PER per unit and channel: green 0 %, red %1 % or more")
                             .arg(m_map->scaleMaxPercent(), 0, 'f', 2));
    // The order must match RunColumn. The first title is empty because the run id column is
    // hidden.
    const QStringList headers{QString(),     tr("Started"), tr("Unit"),
                              tr("Plan"),    tr("Station"), tr("Port"),
                              tr("Verdict"), tr("Rows"),    tr("Failed rows")};
    // The model accepts a title just for a column it has, so before the first query these calls
    // have no effect.
    for (int c = 0; c < headers.size(); ++c)
        m_runsModel->setHeaderData(c, Qt::Horizontal, headers.at(c));
    m_yieldView->chart()->setTitle(tr("Runs passed per day (%)"));
    m_stepsView->chart()->setTitle(tr("Steps by the runs they failed in"));
    m_channelsView->chart()->setTitle(tr("Channels by failed measurements"));
}

void zt_results_panel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Collects the choices into the limits that the list and the sums share. A field the user left at
// "any" stays empty or invalid in the result.
zt_results_query::Filter zt_results_panel::filter() const
{
    zt_results_query::Filter f;
    f.unit = m_unitEdit->text().trimmed();
    // Decided by index and not by text, because the text of entry 0 is translated and could also
    // be the name of a plan.
    f.plan = m_planCombo->currentIndex() > 0 ? m_planCombo->currentText() : QString();
    f.station = m_stationCombo->currentIndex() > 0 ? m_stationCombo->currentText() : QString();
    f.verdict = m_verdictCombo->currentData().toString();
    // The limits are midnights in UTC. With the 5th in both editors, the filter runs from 00:00 on
    // the 5th to 00:00 on the 6th.
    if (m_fromEdit->date() > kAnyDate)
        f.from = QDateTime(m_fromEdit->date(), QTime(0, 0), Qt::UTC);
    // The day named is included.
    if (m_toEdit->date() > kAnyDate)
        f.to = QDateTime(m_toEdit->date().addDays(1), QTime(0, 0), Qt::UTC);
    return f;
}

QString zt_results_panel::statusText() const
{
    return m_status->text();
}

void zt_results_panel::setStatus(const QString &qsText, bool bError)
{
    m_status->setText(qsText);
    m_status->setStyleSheet(bError ? QStringLiteral("color: red") : QString());
}

void zt_results_panel::scheduleRefresh()
{
    // Several filters changed together make one reading.
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    // Runs after the events already waiting. The flag is looked at again then, because a direct
    // refresh, as from the button, clears it in between and leaves nothing to do. With the panel
    // as context, the call is dropped if the panel is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (m_refreshQueued)
            refresh();
    });
}

namespace {

// Opens (adding on first use) a reading connection of this thread.
bool openReading(const QString &qsName,
                 const zt_results_store::Config &config,
                 QString *qsError,
                 bool *bMissing)
{
    *bMissing = false;
    // Looks the connection up without opening it. One that is open is used as it is; one that is
    // registered but closed keeps its settings and skips straight to the checks before opening.
    QSqlDatabase db = QSqlDatabase::database(qsName, false);
    if (db.isValid() && db.isOpen())
        return true;
    if (!db.isValid()) {
        db = QSqlDatabase::addDatabase(
            config.bServer ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), qsName);
        if (config.bServer) {
            db.setHostName(config.host);
            db.setPort(config.port);
            db.setDatabaseName(config.database);
            db.setUserName(config.user);
            db.setPassword(config.password);
            // Limits the wait for a server to 5 seconds. The user's own options follow after a
            // semicolon, the separator Qt expects between connection options.
            QString options = QStringLiteral("connect_timeout=5");
            if (!config.options.trimmed().isEmpty())
                options += QLatin1Char(';') + config.options.trimmed();
            db.setConnectOptions(options);
        } else {
            db.setDatabaseName(config.localFile);
            // Only read, and never wait long for a writer.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1")
                                     .arg(zt_results_store::BusyTimeoutMs));
        }
    }
    // addDatabase gives an invalid connection when Qt has no plugin for the driver.
    if (!db.isValid()) {
        *qsError = zt_results_panel::tr("The database driver is missing");
        return false;
    }
    if (!config.bServer) {
        const zt_safefile::Kind kind = zt_safefile::targetKindOf(config.localFile);
        // Reported apart from the errors: a file not there yet just means that nothing was
        // recorded. refresh then shows the message without red, and computeSummary drops it.
        if (kind == zt_safefile::Kind::Missing) {
            *bMissing = true;
            *qsError = zt_results_panel::tr("No results recorded yet in %1")
                           .arg(QDir::toNativeSeparators(config.localFile));
            return false;
        }
        if (kind == zt_safefile::Kind::Special) {
            *qsError = zt_safefile::specialRefusal(config.localFile);
            return false;
        }
    }
    // Messages from a driver may span several lines; simplified() folds them into one for the
    // status label.
    if (!db.open()) {
        *qsError = db.lastError().text().simplified();
        return false;
    }
    // These settings belong to the server session, so they are sent after each opening. The time
    // limit also bounds how long the destructor can wait for a statement the reader is still
    // running.
    if (config.bServer) {
        QSqlQuery setup(db);
        setup.exec(QStringLiteral("SET statement_timeout = %1").arg(kServerStatementMs));
        setup.exec(QStringLiteral("SET default_transaction_read_only = on"));
    }
    return true;
}

// In the reader thread: the sums the charts and the map show.
zt_results_panel::Summary computeSummary(const QString &qsName,
                                         const zt_results_store::Config &config,
                                         zt_results_panel::Summary s,
                                         const zt_results_query::Filter &filter)
{
    // The summary comes in holding the request and goes back as the answer. Its generations and
    // bFull pass through unchanged, which showSummary needs to tell whether the answer is still
    // wanted.
    bool missing = false;
    if (!openReading(qsName, config, &s.error, &missing)) {
        if (missing)
            s.error.clear();
        return s;
    }
    s.bConnected = true;
    QSqlQuery query(QSqlDatabase::database(qsName, false));
    // The rows are read once from first to last, so the driver need not keep those already passed.
    query.setForwardOnly(true);
    // Ends the previous result before the shared query is used again, and keeps the first error. A
    // statement that fails leaves its part of the summary empty while the others still run.
    const auto run = [&](const zt_results_query::Statement &statement) {
        query.finish();
        if (zt_results_query::exec(query, statement))
            return true;
        if (s.error.isEmpty())
            s.error = query.lastError().text().simplified();
        return false;
    };
    // The choices and the charts are read for a full request; a request for the map alone skips to
    // the map below.
    if (s.bFull) {
        for (QStringList *values : {&s.plans, &s.stations}) {
            if (run(zt_results_query::distinct(values == &s.plans ? QStringLiteral("plan")
                                                                  : QStringLiteral("station"),
                                               kChoices)))
                while (query.next())
                    values->append(query.value(0).toString());
        }
        if (run(zt_results_query::dailyYield(filter))) {
            while (query.next()) {
                const QDate day = QDate::fromString(query.value(0).toString(), Qt::ISODate);
                const qint64 runs = query.value(1).toLongLong();
                // Days that cannot be parsed or have no runs are left out here, because showYield
                // divides by the number of runs.
                if (day.isValid() && runs > 0)
                    s.days << zt_results_panel::Summary::Day{day, runs,
                                                             query.value(2).toLongLong()};
            }
        }
        if (run(zt_results_query::failingSteps(filter, kParetoSteps))) {
            while (query.next()) {
                const QString step = query.value(1).toString();
                // Plans can share a step name, so with no plan chosen the label names both, as
                // "plan / step". With one plan chosen the step is enough.
                s.stepLabels << (filter.plan.isEmpty() ? QStringLiteral("%1 / %2").arg(
                                     query.value(0).toString(), step)
                                                       : step);
                s.stepCounts << query.value(2).toInt();
            }
        }
        if (run(zt_results_query::failingChannels(filter))) {
            while (query.next()) {
                s.channelLabels << query.value(0).toString();
                s.channelCounts << query.value(1).toInt();
            }
        }
        // The map shows one plan: the one asked for when the store has it, else the first.
        if (!s.plans.contains(s.mapPlan))
            s.mapPlan = s.plans.value(0);
    }
    // The unit, station, verdict and dates still apply; the plan alone is replaced, as the map
    // compares units on the same channels. A request for the map alone keeps the plan it came
    // with.
    zt_results_query::Filter mapFilter = filter;
    mapFilter.plan = s.mapPlan;
    // Keyed by name and number at first, because the rows and columns are known only after all
    // results are read and sorted.
    QHash<QPair<QString, int>, zt_channel_map::Cell> found;
    QHash<QString, QString> last;
    if (!mapFilter.plan.isEmpty() && run(zt_results_query::channelMap(mapFilter, kMapUnits))) {
        while (query.next()) {
            const QString unit = query.value(0).toString();
            const int channel = query.value(1).toInt();
            zt_channel_map::Cell cell;
            cell.meanPercent = query.value(2).toDouble();
            cell.maxPercent = query.value(3).toDouble();
            cell.rows = query.value(4).toInt();
            found.insert(qMakePair(unit, channel), cell);
            const QString time = query.value(5).toString();
            // Keeps the latest time of each unit. The times are compared as text, which works
            // because ISO times of one format sort in the order of time.
            if (time > last.value(unit))
                last.insert(unit, time);
            if (!s.channels.contains(channel))
                s.channels << channel;
        }
    }
    query.finish();
    s.units = last.keys();
    // The last tested on top, where a drift shows first.
    std::sort(s.units.begin(), s.units.end(), [&last](const QString &a, const QString &b) {
        // Units with the same time are ordered by name. The keys of a hash come in no fixed order,
        // so without this equal units could swap places from one reading to the next.
        return last.value(a) != last.value(b) ? last.value(a) > last.value(b) : a < b;
    });
    std::sort(s.channels.begin(), s.channels.end());
    // Now that the order is final, the names and channel numbers become the row and column
    // positions that setCells expects.
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        s.cells.insert(
            qMakePair(s.units.indexOf(it.key().first), s.channels.indexOf(it.key().second)),
            it.value());
    return s;
}

} // namespace

// Starts the reader thread on the first request and does nothing after that. The context object
// lives in that thread, so work queued to it runs there one piece at a time. It has no parent,
// since an object with a parent cannot be moved to another thread.
void zt_results_panel::startReader()
{
    if (m_readerContext)
        return;
    m_reader = new QThread;
    m_reader->setObjectName(QStringLiteral("results view reader"));
    m_readerContext = new QObject;
    m_readerContext->moveToThread(m_reader);
    m_reader->start();
}

void zt_results_panel::requestSummary(bool bFull)
{
    startReader();
    Summary request;
    request.bFull = bFull;
    // A full request raises both counters, a map request just the second. If the user picks
    // another map plan while a full answer is under way, that answer still fills the charts, but
    // its map is passed over in favour of the newer one.
    if (bFull)
        request.fullGeneration = ++m_fullGeneration;
    request.mapGeneration = ++m_mapGeneration;
    request.mapPlan = m_mapPlanCombo->currentText();
    const zt_results_query::Filter f = filter();
    // A plan chosen in the filter also decides the map on a full refresh. The map's own box may
    // name another plan until its next refill.
    if (!f.plan.isEmpty() && bFull)
        request.mapPlan = f.plan;
    // Before the first answer the map's box is empty, so the plan of the first run in the list is
    // used. If the list is empty too, computeSummary takes the first plan it finds.
    if (request.mapPlan.isEmpty() && m_runsModel->rowCount() > 0)
        request.mapPlan = m_runsModel->data(m_runsModel->index(0, Plan)).toString();
    const QString name = m_connection + QStringLiteral("-summary");
    // The settings, the request and the filter are copied into the call, so the reader thread does
    // not read members that the window's thread may change meanwhile. There the panel pointer
    // serves just as the address for the answer.
    QMetaObject::invokeMethod(
        m_readerContext,
        [this, name, config = m_config, request, f] {
            const Summary summary = computeSummary(name, config, request, f);
            // Dropped when the panel is gone by then.
            QMetaObject::invokeMethod(
                this, [this, summary] { showSummary(summary); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

// True from a request until a current answer to it was shown, counting the charts and the map
// separately.
bool zt_results_panel::summaryPending() const
{
    return m_shownFull != m_fullGeneration || m_shownMap != m_mapGeneration;
}

// Reads the list in the window's thread and leaves the sums to the reader. Each way out requests a
// full summary, also after a failure, so that the charts do not keep showing the sums of an
// earlier filter.
void zt_results_panel::refresh()
{
    // Cleared at the start, so that a refresh still queued has nothing to do and a change made
    // from now on can queue a new one.
    m_refreshQueued = false;
    if (m_config.bServer && !m_serverAnswered
        && !QSqlDatabase::database(m_connection, false).isOpen()) {
        // A server that does not answer would hold the window for the connection's time-out:
        // the reader tries first, and the list follows once it answered.
        setStatus(tr("Connecting to the results server %1…").arg(m_config.serverName()));
        // Makes showSummary call back here once the reader has connected. By then m_serverAnswered
        // is set, so the second pass goes on to read the list and does not loop.
        m_connectAfterSummary = true;
        requestSummary(true);
        return;
    }
    QString error;
    bool missing = false;
    if (!openReading(m_connection, m_config, &error, &missing)) {
        m_runsModel->clear();
        retranslate();
        // A file that does not exist yet is told in plain colour, other failures in red.
        setStatus(error, !missing);
        updateButtons();
        requestSummary(true);
        return;
    }
    const QString where
        = m_config.bServer ? m_config.serverName() : QDir::toNativeSeparators(m_config.localFile);
    // The list half read holds its statement, and with it the file as it was then: let go of
    // it first, or the new list would not see runs recorded since.
    m_runsModel->clear();
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!zt_results_query::exec(query, zt_results_query::runs(filter()))) {
        m_runsModel->clear();
        retranslate();
        const QString reason = query.lastError().text().simplified();
        // If the connection is closed as well, the next refresh lets the reader try the server
        // first again.
        m_serverAnswered = false;
        // A file the writer has not yet given its table holds no results.
        if (!QSqlDatabase::database(m_connection, false)
                 .tables()
                 .contains(QStringLiteral("results")))
            setStatus(tr("No results recorded yet in %1").arg(where));
        else
            setStatus(tr("ERROR: Cannot read the results in %1: %2").arg(where, reason), true);
        updateButtons();
        requestSummary(true);
        return;
    }
    // The model fetches a page at a time as the list scrolls; the sums come from the reader.
    m_runsModel->setQuery(query);
    // Puts the translated titles back in place of the column names of the query.
    retranslate();
    // The column has to exist before it can be hidden, so this follows the query. The run id stays
    // in the model, where selectedReport reads it.
    m_runsView->setColumnHidden(RunId, true);
    m_runsView->resizeColumnsToContents();
    // setQuery returns nothing; a failure shows in the model's own error.
    if (m_runsModel->lastError().isValid())
        setStatus(tr("ERROR: Cannot read the results in %1: %2")
                      .arg(where, m_runsModel->lastError().text().simplified()),
                  true);
    else
        setStatus(tr("Results in %1").arg(where));
    updateButtons();
    requestSummary(true);
}

// Takes an answer of the reader, in the window's thread. The charts and the map are judged
// separately, so one answer can be current for one of them and outdated for the other.
void zt_results_panel::showSummary(const Summary &summary)
{
    const bool full = summary.bFull && summary.fullGeneration == m_fullGeneration;
    const bool map = summary.mapGeneration == m_mapGeneration;
    if (!full && !map)
        return; // a later request is on its way
    // This answer was also the test whether the server responds. If it does, the list is read now
    // and a new summary requested, so this one is not drawn. If not, the code goes on, empties the
    // charts and shows the error.
    if (full && m_connectAfterSummary) {
        m_connectAfterSummary = false;
        if (summary.bConnected) {
            m_serverAnswered = true;
            refresh();
            return;
        }
    }
    if (full) {
        m_shownFull = summary.fullGeneration;
        const auto fill = [](QComboBox *combo, const QStringList &values) {
            // The user's choice is kept by name, because its index may change with the new
            // entries. A name no longer present falls back to entry 0, "any".
            const QString current = combo->currentIndex() > 0 ? combo->currentText() : QString();
            const QSignalBlocker block(combo);
            while (combo->count() > 1)
                combo->removeItem(1);
            combo->addItems(values);
            combo->setCurrentIndex(qMax(0, combo->findText(current)));
        };
        fill(m_planCombo, summary.plans);
        fill(m_stationCombo, summary.stations);
        {
            const QSignalBlocker block(m_mapPlanCombo);
            m_mapPlanCombo->clear();
            m_mapPlanCombo->addItems(summary.plans);
            // Selects the plan the reader really used, which differs from the one asked for when
            // the store does not have that one.
            m_mapPlanCombo->setCurrentIndex(qMax(0, m_mapPlanCombo->findText(summary.mapPlan)));
        }
        showYield(summary.days);
        drawPareto(m_stepsView->chart(), summary.stepLabels, summary.stepCounts, tr("Runs"));
        drawPareto(m_channelsView->chart(), summary.channelLabels, summary.channelCounts,
                   tr("Failed measurements"));
    }
    if (map) {
        m_shownMap = summary.mapGeneration;
        m_map->setCells(summary.units, summary.channels, summary.cells);
        // Written after setCells, which may have changed the scale that the text names.
        m_mapLegend->setText(tr("Mean PER per unit and channel: green 0 %, red %1 % or more")
                                 .arg(m_map->scaleMaxPercent(), 0, 'f', 2));
    }
    // Comes after the status set by refresh and replaces it, since the list can be read while a
    // sum fails.
    if (!summary.error.isEmpty())
        setStatus(tr("ERROR: Cannot read the results in %1: %2")
                      .arg(m_config.bServer ? m_config.serverName()
                                            : QDir::toNativeSeparators(m_config.localFile),
                           summary.error),
                  true);
    // Sent when the charts and the map are both up to date, so a listener is not told of an answer
    // that a newer request is about to replace.
    if (!summaryPending())
        emit summaryShown();
}

void zt_results_panel::showYield(const QList<Summary::Day> &perDay)
{
    QChart *chart = m_yieldView->chart();
    clearChart(chart);
    // The tips are found by the index of their point, so this list is emptied and filled together
    // with the series.
    m_yieldTips.clear();
    auto *series = new QLineSeries;
    series->setObjectName(QStringLiteral("yieldSeries"));
    series->setPointsVisible(true);
    for (const Summary::Day &day : perDay) {
        // At noon UTC, so that the axis, which shows local time, names the same day.
        series->append(QDateTime(day.day, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch(),
                       100.0 * day.passed / day.runs);
        m_yieldTips << tr("%1: %2 of %3 runs passed (%4 %)")
                           .arg(day.day.toString(Qt::ISODate))
                           .arg(day.passed)
                           .arg(day.runs)
                           .arg(100.0 * day.passed / day.runs, 0, 'f', 1);
    }
    chart->addSeries(series);
    auto *days = new QDateTimeAxis;
    days->setFormat(QStringLiteral("MM-dd"));
    const qint64 dayMs = 24 * 3600 * 1000;
    // True when no day is missing between the first and the last, given days in ascending order:
    // the 1st, 2nd and 3rd span two days for three points, while the 1st, 2nd and 4th span three.
    // The points lie at noon UTC, so a change to summer time does not upset the comparison.
    const bool everyDay = series->count() >= 2
                          && qint64(series->at(series->count() - 1).x() - series->at(0).x())
                                 == (series->count() - 1) * dayMs;
    if (everyDay && series->count() <= 15) {
        // A tick under every day's point.
        days->setRange(
            QDateTime::fromMSecsSinceEpoch(qint64(series->at(0).x()), Qt::UTC),
            QDateTime::fromMSecsSinceEpoch(qint64(series->at(series->count() - 1).x()), Qt::UTC));
        // As many ticks as points over equal steps puts a tick exactly under each point.
        days->setTickCount(series->count());
    } else if (series->count() > 0) {
        const qint64 halfDay = 12 * 3600 * 1000;
        // Half a day of room at both ends keeps a single point from making a range of zero length.
        // Its three ticks then fall at the start, on the point itself and at the end.
        days->setRange(QDateTime::fromMSecsSinceEpoch(qint64(series->at(0).x()) - halfDay, Qt::UTC),
                       QDateTime::fromMSecsSinceEpoch(
                           qint64(series->at(series->count() - 1).x()) + halfDay, Qt::UTC));
        days->setTickCount(series->count() == 1 ? 3 : 8);
    }
    chart->addAxis(days, Qt::AlignBottom);
    series->attachAxis(days);
    auto *percent = new QValueAxis;
    percent->setRange(0, 100);
    percent->setLabelFormat(QStringLiteral("%d %%"));
    chart->addAxis(percent, Qt::AlignLeft);
    series->attachAxis(percent);
    // The lambda holds the series, which is safe to use because the connection ends when
    // clearChart deletes that series. The panel's tips are filled for the same series.
    connect(series, &QLineSeries::hovered, m_yieldView,
            [this, series](const QPointF &point, bool bState) {
                if (!bState) {
                    QToolTip::hideText();
                    return;
                }
                // The nearest day's point.
                int best = -1;
                double distance = 0;
                for (int i = 0; i < series->count(); ++i) {
                    // The pointer can be anywhere along the line between two days, so the distance
                    // is measured in time alone and the closest day gives the tip.
                    const double d = std::abs(series->at(i).x() - point.x());
                    if (best < 0 || d < distance) {
                        best = i;
                        distance = d;
                    }
                }
                if (best >= 0 && best < m_yieldTips.size())
                    QToolTip::showText(QCursor::pos(), m_yieldTips.at(best), m_yieldView);
            });
}

// refresh calls this directly as well, because a reset of the model drops the selection without
// the selection model sending its signal.
void zt_results_panel::updateButtons()
{
    m_reportButton->setEnabled(m_runsView->selectionModel()->hasSelection());
}

// Finds the report file of the selected run from its plan, unit, port and id. An empty result
// means no selection or no report found, and openSelectedReport treats it as not found.
QString zt_results_panel::selectedReport() const
{
    const QModelIndexList rows = m_runsView->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return QString();
    const int row = rows.first().row();
    // Asks for the edit role to get the values as stored, past the changes RunsModel makes for
    // display.
    const auto text = [this, row](int column) {
        return m_runsModel->data(m_runsModel->index(row, column), Qt::EditRole).toString();
    };
    return zt_results_query::reportFile(m_folderEdit->text().trimmed(), text(Plan), text(Unit),
                                        text(Port), text(RunId));
}

void zt_results_panel::openSelectedReport()
{
    // A double click gets here without passing the button, which is disabled while nothing is
    // selected.
    if (!m_runsView->selectionModel()->hasSelection())
        return;
    const QString file = selectedReport();
    if (file.isEmpty()) {
        setStatus(tr("No report of this run in %1")
                      .arg(QDir::toNativeSeparators(m_folderEdit->text().trimmed())),
                  true);
        return;
    }
    // Made absolute first, because the folder may be relative, as the default "." is, and a file
    // URL needs a full path.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath())))
        setStatus(tr("ERROR: Cannot open %1").arg(QDir::toNativeSeparators(file)), true);
}
