#pragma once

#include "zt_per.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QLabel;
class zt_per_chart_drawing;

namespace QtCharts {
class QBarSet;
class QChart;
class QChartView;
} // namespace QtCharts

// The PER chart of one sweep: a summary line above a bar per channel coloured by verdict, each
// bar with its PER interval, the limit as a labelled line, channel numbers on the axis (as many
// as fit) and a tooltip per channel. Drawn from the same rows as the table and the CSV; the
// same drawing makes the exported picture.
class zt_per_chart : public QWidget
{
    Q_OBJECT
public:
    enum class State { Idle, Running, Finished, Stopped };

    explicit zt_per_chart(QWidget *parent = nullptr);
    ~zt_per_chart() override;

    // Starts an empty chart for these channels.
    void prepare(const QList<int> &channels, double limitPercent);
    void setLimit(double limitPercent);
    // The measured rows, in the order of the channels given to prepare().
    void setRows(const QList<zt_per::ChannelRow> &rows);
    void setState(State state);

    QString summary() const;
    // What hovering the channel at this position of the sweep shows.
    QString toolTipAt(int index) const;
    // The channel numbers written under the bars now, and every how many bars one is.
    QStringList axisLabels() const;
    int labelStep() const;
    QtCharts::QChart *chart() const;
    QtCharts::QChartView *view() const { return m_view; }

    // A picture for a report: the title and the lines above the chart, width pixels wide.
    QImage picture(const QString &qsTitle, const QStringList &lines, int width = 1800) const;

    // Verdict colours for every view of the rows: chart, table, picture.
    static QColor verdictColour(const zt_per::ChannelRow &row);
    static QColor passColour();
    static QColor failColour();
    static QColor errorColour();
    static QColor excessColour();
    static QColor undecidedColour();

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateSummary();

    std::unique_ptr<zt_per_chart_drawing> m_drawing;
    QLabel *m_summary = nullptr;
    QtCharts::QChartView *m_view = nullptr;
};
