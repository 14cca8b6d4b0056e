#include "logview.h"

#include <QFile>

#include <utility>

namespace {

// Updates are held back to nine times the last update's cost, so at most a tenth of the
// window's time goes into laying out the view, and to no more than a hundred a second, since
// each one also repaints it. The cap keeps the newest line visible soon.
constexpr qint64 SpacingFactor = 9;
constexpr qint64 MinSpacingNs = 10 * 1000 * 1000;
constexpr int MaxDelayMs = 400;

} // namespace

LogView::LogView(QWidget *parent)
    : QListWidget(parent)
{
    // Every line is one line of text in the same font; measuring one row stands for all.
    setUniformItemSizes(true);
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, &LogView::flushPending);
    connect(model(), &QAbstractItemModel::modelAboutToBeReset, this, &LogView::dropPending);
    m_sinceFlush.start();
}

LogView::~LogView()
{
    // The list's own destructor resets the model after this part is gone.
    disconnect(model(), nullptr, this, nullptr);
    dropPending();
}

void LogView::appendLine(const QString &qsText, const QColor &qColor)
{
    auto *item = new QListWidgetItem(qsText);
    item->setForeground(brushFor(qColor));
    m_pending.append(item);
    scheduleFlush();
}

void LogView::flushPending()
{
    m_flushTimer.stop();
    if (m_pending.isEmpty())
        return;
    QElapsedTimer cost;
    cost.start();
    const QVector<QListWidgetItem *> items = std::exchange(m_pending, {});
    for (QListWidgetItem *item : items)
        addItem(item);
    scrollToBottom();
    m_lastFlushNs = cost.nsecsElapsed();
    m_sinceFlush.restart();
}

void LogView::scheduleFlush()
{
    if (m_flushTimer.isActive())
        return;
    const qint64 spacingNs = qMax(SpacingFactor * m_lastFlushNs, MinSpacingNs);
    const qint64 waitNs = spacingNs - m_sinceFlush.nsecsElapsed();
    const int delayMs = waitNs <= 0 ? 0 : int(qMin<qint64>(waitNs / 1000000 + 1, MaxDelayMs));
    m_flushTimer.start(delayMs);
}

void LogView::dropPending()
{
    qDeleteAll(m_pending);
    m_pending.clear();
}

QBrush LogView::brushFor(const QColor &qColor)
{
    // One shared brush per colour instead of one per row.
    auto it = m_brushes.find(qColor.rgba());
    if (it == m_brushes.end())
        it = m_brushes.insert(qColor.rgba(), QBrush(qColor));
    return it.value();
}

bool appendLogLine(const QString &qsFileName, const QString &qsText)
{
    QFile file(qsFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    QByteArray line = qsText.toUtf8();
    line.append("\r\n", 2);
    const bool written = file.write(line) == line.size();
    file.close();
    return written;
}
