#pragma once

#include <QBrush>
#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QListWidget>
#include <QTimer>
#include <QVector>

// The window's log: a list of coloured lines that always shows the newest one.
//
// A list view lays out every row again whenever rows are added, so a view updated line by
// line costs more with each row. Lines are therefore collected and added to the view in one
// go per update, and updates are spaced so that the relayout never takes more than a tenth of
// the window's time: the cost per line stays the same however long the session runs.
class LogView : public QListWidget
{
    Q_OBJECT
public:
    explicit LogView(QWidget *parent = nullptr);
    ~LogView() override;

    void appendLine(const QString &qsText, const QColor &qColor);
    // Adds the collected lines to the view now and scrolls to the newest.
    void flushPending();
    int pendingCount() const { return m_pending.size(); }

private:
    void scheduleFlush();
    void dropPending();
    QBrush brushFor(const QColor &qColor);

    QVector<QListWidgetItem *> m_pending;
    QTimer m_flushTimer;
    QElapsedTimer m_sinceFlush;
    qint64 m_lastFlushNs = 0;
    QHash<QRgb, QBrush> m_brushes;
};

// Appends qsText as UTF-8 and "\r\n" to the file, opening and closing it for this one line so
// that every line is on disk when the call returns. Failure is silent (returns false).
bool appendLogLine(const QString &qsFileName, const QString &qsText);
