#pragma once

#include "zt_results_query.h"
#include "zt_results_store.h"

#include <QHash>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPushButton;
class QSqlQueryModel;
class QTabWidget;
class QTableView;
class QThread;
class QToolButton;

namespace QtCharts {
class QChartView;
}

// Mean PER of every channel of every unit, one row per unit (the last tested first): a channel
// that drifts on a line shows as a column turning red.
class zt_channel_map : public QWidget
{
    Q_OBJECT
public:
    struct Cell
    {
        double meanPercent = 0;
        double maxPercent = 0;
        int rows = 0;
    };

    explicit zt_channel_map(QWidget *parent = nullptr);

    void setCells(const QStringList &units,
                  const QList<int> &channels,
                  const QHash<QPair<int, int>, Cell> &cells);
    QStringList units() const { return m_units; }
    QList<int> channels() const { return m_channels; }
    // False when the unit has no measurement on the channel.
    bool cell(const QString &qsUnit, int iChannel, Cell *cell) const;
    // The scale's red end: the highest mean PER, at least ten percent.
    double scaleMaxPercent() const { return m_scaleMax; }
    QColor colourOf(double dPercent) const;
    // The cell under a point of the widget, as (unit row, channel column); (-1, -1) for none.
    QPair<int, int> cellAt(const QPoint &point) const;
    QRect cellRect(int iRow, int iColumn) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    int labelWidth() const;
    int headerHeight() const;

    QStringList m_units;
    QList<int> m_channels;
    QHash<QPair<int, int>, Cell> m_cells; // (unit row, channel column)
    double m_scaleMax = 10;
};

// The line's history from the results store the plans write to (the server when the settings
// name one): runs by unit, plan, station, verdict and time, the yield per day, the steps and
// channels that fail most, and a map of PER by unit and channel. Everything is summed up in
// the database over a connection of the panel's own; the run list fetches as it scrolls.
class zt_results_panel : public QWidget
{
    Q_OBJECT
public:
    explicit zt_results_panel(const zt_results_store::Config &config, QWidget *parent = nullptr);
    ~zt_results_panel() override;

    zt_results_query::Filter filter() const;
    QSqlQueryModel *runsModel() const { return m_runsModel; }
    zt_channel_map *channelMap() const { return m_map; }
    // The report of the selected run, empty when none is found.
    QString selectedReport() const;
    QString statusText() const;
    // Whether sums asked for are still being read.
    bool summaryPending() const;

    // What the reader thread hands back: the charts' and the map's rows.
    struct Summary
    {
        bool bFull = true; // everything, else the map alone
        int fullGeneration = 0;
        int mapGeneration = 0;
        bool bConnected = false;
        QString error;
        QStringList plans;
        QStringList stations;
        struct Day
        {
            QDate day;
            qint64 runs = 0;
            qint64 passed = 0;
        };
        QList<Day> days;
        QStringList stepLabels;
        QList<int> stepCounts;
        QStringList channelLabels;
        QList<int> channelCounts;
        QString mapPlan;
        QStringList units;
        QList<int> channels;
        QHash<QPair<int, int>, zt_channel_map::Cell> cells;
    };

signals:
    // The charts and the map show the sums of the last request.
    void summaryShown();

public slots:
    // Reads everything again with the filters as they are.
    void refresh();
    void openSelectedReport();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void scheduleRefresh();
    void startReader();
    void requestSummary(bool bFull);
    void showSummary(const Summary &summary);
    void showYield(const QList<Summary::Day> &perDay);
    void updateButtons();
    void setStatus(const QString &qsText, bool bError = false);

    zt_results_store::Config m_config;
    QString m_connection;
    bool m_refreshQueued = false;
    // The sums are read in a thread of the panel's own, over a second connection.
    QThread *m_reader = nullptr;
    QObject *m_readerContext = nullptr;
    int m_fullGeneration = 0;
    int m_mapGeneration = 0;
    int m_shownFull = 0;
    int m_shownMap = 0;
    bool m_serverAnswered = false;
    bool m_connectAfterSummary = false;

    QLabel *m_unitLabel = nullptr;
    QLineEdit *m_unitEdit = nullptr;
    QLabel *m_planLabel = nullptr;
    QComboBox *m_planCombo = nullptr;
    QLabel *m_stationLabel = nullptr;
    QComboBox *m_stationCombo = nullptr;
    QLabel *m_verdictLabel = nullptr;
    QComboBox *m_verdictCombo = nullptr;
    QLabel *m_fromLabel = nullptr;
    QDateEdit *m_fromEdit = nullptr;
    QLabel *m_toLabel = nullptr;
    QDateEdit *m_toEdit = nullptr;
    QPushButton *m_refreshButton = nullptr;
    QLabel *m_folderLabel = nullptr;
    QLineEdit *m_folderEdit = nullptr;
    QToolButton *m_folderButton = nullptr;
    QPushButton *m_reportButton = nullptr;
    QLabel *m_status = nullptr;
    QTableView *m_runsView = nullptr;
    QSqlQueryModel *m_runsModel = nullptr;
    QTabWidget *m_tabs = nullptr;
    QtCharts::QChartView *m_yieldView = nullptr;
    QtCharts::QChartView *m_stepsView = nullptr;
    QtCharts::QChartView *m_channelsView = nullptr;
    QLabel *m_mapPlanLabel = nullptr;
    QComboBox *m_mapPlanCombo = nullptr;
    QLabel *m_mapLegend = nullptr;
    zt_channel_map *m_map = nullptr;
    QStringList m_yieldTips;
};
