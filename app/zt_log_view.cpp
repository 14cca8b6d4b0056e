#include "zt_log_view.h"

#include "zt_safefile.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QSaveFile>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QThreadPool>

#include <functional>
#include <limits>
#include <memory>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Updates are held back to nine times the last update's cost, so at most a tenth of the
// window's time goes into laying out the view, and to no more than a hundred a second, since
// each one also repaints it. The cap keeps the newest line visible soon.
constexpr qint64 SpacingFactor = 9;
constexpr qint64 MinSpacingNs = 10 * 1000 * 1000;
constexpr int MaxDelayMs = 400;

const QString kTimeFormat = QStringLiteral("hh:mm:ss.zzz");

// Fewer lines than this are freed at once; a thread would cost more.
constexpr size_t FreeBesideFrom = 10000;

// The styled delegate lays every row out as item text with icon, check and decoration; a log
// row is one plain line in one colour, and painting the view is most of what a line costs.
class LogLineDelegate : public QStyledItemDelegate
{
public:
    // Told the width of every painted line too wide for its row; only the rows on screen are
    // measured, where measuring every line as it arrives would cost more than showing it.
    LogLineDelegate(std::function<void(int)> tooWide, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_tooWide(std::move(tooWide))
    {}

    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const QStyle::State state = option.state;
        const QPalette::ColorGroup group = !(state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (state & QStyle::State_Active) ? QPalette::Normal
                                                                            : QPalette::Inactive;
        const bool bSelected = state & QStyle::State_Selected;
        if (bSelected)
            painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
        const QFontMetrics &metrics = option.fontMetrics;
        QString text = index.data(Qt::DisplayRole).toString();
        const int width = metrics.horizontalAdvance(text);
        if (width > textRect.width()) {
            m_tooWide(width);
            text = metrics.elidedText(text, Qt::ElideRight, textRect.width());
        }
        painter->save();
        painter->setFont(option.font);
        painter->setPen(bSelected ? option.palette.color(group, QPalette::HighlightedText)
                                  : index.data(Qt::ForegroundRole).value<QBrush>().color());
        const int baseline
            = textRect.top() + (textRect.height() - metrics.height()) / 2 + metrics.ascent();
        painter->drawText(QPoint(textRect.left(), baseline), text);
        painter->restore();
        if (state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(option);
            focus.backgroundColor
                = option.palette.color(group, bSelected ? QPalette::Highlight : QPalette::Window);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
    }

private:
    std::function<void(int)> m_tooWide;
};

} // namespace

// ---- model ----

zt_log_model::zt_log_model(QObject *parent)
    : QAbstractListModel(parent)
{}

int zt_log_model::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_size) + (hasNotice() ? 1 : 0);
}

QModelIndex zt_log_model::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column != 0 || parent.isValid() || row >= int(m_size) + (hasNotice() ? 1 : 0))
        return {};
    return createIndex(row, column);
}

const LogLine &zt_log_model::lineAtIndex(size_t index) const
{
    return m_ring[(m_head + index) % m_ring.size()];
}

const LogLine *zt_log_model::lineAt(int row) const
{
    const int first = hasNotice() ? 1 : 0;
    if (row < first || row >= first + int(m_size))
        return nullptr;
    return &lineAtIndex(size_t(row - first));
}

QString zt_log_model::noticeText() const
{
    return tr("Older lines are in the log file %1").arg(QFileInfo(m_fileName).absoluteFilePath());
}

QVariant zt_log_model::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() != 0)
        return {};
    const LogLine *line = lineAt(index.row());
    if (!line) {
        if (index.row() != 0 || !hasNotice())
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return noticeText();
        case Qt::ForegroundRole:
            return QBrush(Qt::gray);
        default:
            return {};
        }
    }
    switch (role) {
    case Qt::DisplayRole:
        return line->text;
    case Qt::ForegroundRole:
        return QBrush(QColor::fromRgba(line->rgba));
    case Qt::ToolTipRole:
        return QDateTime::fromMSecsSinceEpoch(line->msecsSinceEpoch).toString(kTimeFormat);
    default:
        return {};
    }
}

void zt_log_model::setFileName(const QString &qsFileName)
{
    m_fileName = qsFileName;
    if (hasNotice())
        emit dataChanged(index(0), index(0), {Qt::DisplayRole});
}

void zt_log_model::setCapacity(int capacity)
{
    capacity = qBound(MinCapacity, capacity, MaxCapacity);
    if (capacity == m_capacity)
        return;
    if (m_size > size_t(capacity))
        dropOldest(m_size - size_t(capacity));
    // Re-lay the ring from its oldest line on; it is small enough that this is rare and short.
    std::vector<LogLine> ring;
    ring.reserve(size_t(qMin(capacity, 4096)));
    for (size_t i = 0; i < m_size; ++i)
        ring.push_back(std::move(m_ring[(m_head + i) % m_ring.size()]));
    m_ring = std::move(ring);
    m_head = 0;
    m_capacity = capacity;
}

void zt_log_model::addDropped(qint64 count)
{
    if (count <= 0)
        return;
    if (hasNotice()) {
        m_dropped += count;
        return;
    }
    beginInsertRows({}, 0, 0);
    m_dropped += count;
    endInsertRows();
}

void zt_log_model::dropOldest(size_t count)
{
    if (count == 0)
        return;
    const int first = hasNotice() ? 1 : 0;
    beginRemoveRows({}, first, first + int(count) - 1);
    for (size_t i = 0; i < count; ++i)
        m_ring[(m_head + i) % m_ring.size()] = LogLine();
    m_head = (m_head + count) % m_ring.size();
    m_size -= count;
    endRemoveRows();
    addDropped(qint64(count));
}

void zt_log_model::append(QVector<LogLine> &&lines)
{
    if (lines.isEmpty())
        return;
    const size_t cap = size_t(m_capacity);
    const size_t incoming = size_t(lines.size());
    size_t skip = 0;
    if (m_size + incoming > cap) {
        // The ring grows as lines come until it is full; from then on it only turns.
        if (m_ring.size() < cap)
            m_ring.resize(cap);
        if (incoming > cap) {
            // The oldest of the new lines never reach the view.
            skip = incoming - cap;
            dropOldest(m_size);
            addDropped(qint64(skip));
        } else {
            dropOldest(m_size + incoming - cap);
        }
    }

    const int first = rowCount();
    beginInsertRows({}, first, first + int(incoming - skip) - 1);
    for (size_t i = skip; i < incoming; ++i) {
        LogLine &line = lines[int(i)];
        if (m_ring.size() < cap)
            m_ring.push_back(std::move(line));
        else
            m_ring[(m_head + m_size) % cap] = std::move(line);
        ++m_size;
    }
    endInsertRows();
}

void zt_log_model::clear()
{
    beginResetModel();
    // The lines are freed after the view has let go of them, and beside the window: freeing a
    // full view's strings one by one took most of what Clear cost.
    auto doomed = std::make_shared<std::vector<LogLine>>();
    doomed->swap(m_ring);
    m_head = 0;
    m_size = 0;
    m_dropped = 0;
    endResetModel();
    if (doomed->size() > FreeBesideFrom)
        QThreadPool::globalInstance()->start([doomed] { doomed->clear(); });
}

// ---- view ----

zt_log_view::zt_log_view(QWidget *parent)
    : QTableView(parent)
    , m_model(new zt_log_model(this))
{
    // One column of rows that are all one line high: a table places its rows by their fixed
    // height, where a list lays every row out again whenever rows come or go.
    setItemDelegate(new LogLineDelegate([this](int widthPx) { widenTo(widthPx); }, this));
    // Hidden before the model comes, so the headers are never measured for the room they take.
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setModel(m_model);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    horizontalHeader()->setStretchLastSection(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    fitRowHeight();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab leaves the log, as it leaves any list, instead of walking its rows.
    setTabKeyNavigation(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, &zt_log_view::flushPending);
    m_sinceFlush.start();

    m_menu = new QMenu(this);
    m_copyAction = m_menu->addAction(QString(), this, &zt_log_view::copy);
    m_copyAction->setShortcut(QKeySequence::Copy);
    m_selectAllAction = m_menu->addAction(QString(), this, &QAbstractItemView::selectAll);
    m_selectAllAction->setShortcut(QKeySequence::SelectAll);
    m_clearAction = m_menu->addAction(QString(), this, &zt_log_view::clear);
    m_menu->addSeparator();
    m_saveAction = m_menu->addAction(QString(), this, &zt_log_view::saveAs);
    m_saveAction->setShortcut(QKeySequence::Save);
    m_findAction = m_menu->addAction(QString(), this, &zt_log_view::find);
    m_findAction->setShortcut(QKeySequence::Find);
    m_menu->addSeparator();
    m_timeAction = m_menu->addAction(QString());
    m_timeAction->setCheckable(true);
    connect(m_timeAction, &QAction::toggled, this, &zt_log_view::setTimeInLogFile);
    // The shortcuts work while the log has the focus, without the menu open.
    for (QAction *action : {m_copyAction, m_selectAllAction, m_saveAction, m_findAction}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    retranslate();
}

zt_log_view::~zt_log_view() = default;

void zt_log_view::appendLine(const QString &qsText, const QColor &qColor, qint64 msecsSinceEpoch)
{
    if (msecsSinceEpoch < 0)
        msecsSinceEpoch = QDateTime::currentMSecsSinceEpoch();
    m_pending.append({qsText, qColor.rgba(), msecsSinceEpoch});
    scheduleFlush();
}

void zt_log_view::flushPending()
{
    m_flushTimer.stop();
    if (m_pending.isEmpty())
        return;
    QElapsedTimer cost;
    cost.start();
    m_model->append(std::exchange(m_pending, {}));
    scrollToBottom();
    m_lastFlushNs = cost.nsecsElapsed();
    m_sinceFlush.restart();
}

void zt_log_view::scheduleFlush()
{
    if (m_flushTimer.isActive())
        return;
    const qint64 spacingNs = qMax(SpacingFactor * m_lastFlushNs, MinSpacingNs);
    const qint64 waitNs = spacingNs - m_sinceFlush.nsecsElapsed();
    const int delayMs = waitNs <= 0 ? 0 : int(qMin<qint64>(waitNs / 1000000 + 1, MaxDelayMs));
    m_flushTimer.start(delayMs);
}

QString zt_log_view::text(int row) const
{
    return m_model->data(m_model->index(row), Qt::DisplayRole).toString();
}

QColor zt_log_view::colour(int row) const
{
    return m_model->data(m_model->index(row), Qt::ForegroundRole).value<QBrush>().color();
}

void zt_log_view::clear()
{
    m_pending.clear();
    m_model->clear();
    m_widestPx = 0;
    fitColumn();
}

void zt_log_view::fitRowHeight()
{
    QStyleOptionViewItem option;
    option.initFrom(this);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("Xg");
    verticalHeader()->setDefaultSectionSize(
        style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height());
}

void zt_log_view::widenTo(int widthPx)
{
    // Called while painting, where the geometry must not change: the column grows after it.
    if (widthPx <= m_widestPx)
        return;
    m_widestPx = widthPx;
    if (!std::exchange(m_fitQueued, true))
        QMetaObject::invokeMethod(this, &zt_log_view::fitColumn, Qt::QueuedConnection);
}

void zt_log_view::fitColumn()
{
    // The column fills the view and grows past it, with a scroll bar, for a wider line.
    m_fitQueued = false;
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    horizontalHeader()->setMinimumSectionSize(m_widestPx + margin + 1);
}

QString zt_log_view::selectedText() const
{
    QModelIndexList rows = selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList texts;
    texts.reserve(rows.size());
    for (const QModelIndex &index : qAsConst(rows))
        texts << index.data(Qt::DisplayRole).toString();
    return texts.join(QLatin1Char('\n'));
}

void zt_log_view::copy()
{
    const QString text = selectedText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

bool zt_log_view::findNext(const QString &qsText)
{
    flushPending();
    const int rows = m_model->rowCount();
    if (qsText.isEmpty() || rows == 0)
        return false;
    const int start = currentIndex().isValid() ? currentIndex().row() + 1 : 0;
    for (int step = 0; step < rows; ++step) {
        const int row = (start + step) % rows;
        const LogLine *line = m_model->lineAt(row);
        if (line && line->text.contains(qsText, Qt::CaseInsensitive)) {
            const QModelIndex index = m_model->index(row);
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
            scrollTo(index, QAbstractItemView::PositionAtCenter);
            return true;
        }
    }
    return false;
}

void zt_log_view::find()
{
    bool ok = false;
    const QString text = QInputDialog::getText(this, tr("Find"), tr("Find text:"),
                                               QLineEdit::Normal, m_lastFind, &ok);
    if (!ok || text.isEmpty())
        return;
    m_lastFind = text;
    if (!findNext(text))
        QMessageBox::information(this, tr("Find"), tr("\"%1\" was not found.").arg(text));
}

bool zt_log_view::saveTo(const QString &qsFileName, QString *error) const
{
    QSaveFile file(qsFileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const int rows = m_model->rowCount();
    for (int row = 0; row < rows; ++row) {
        const LogLine *line = m_model->lineAt(row);
        if (!line)
            continue;
        QByteArray bytes = line->text.toUtf8();
        bytes.append("\r\n", 2);
        file.write(bytes);
    }
    for (const LogLine &line : m_pending) {
        QByteArray bytes = line.text.toUtf8();
        bytes.append("\r\n", 2);
        file.write(bytes);
    }
    // A commit after a failed flush would still put the short file in place.
    if (!file.flush() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

void zt_log_view::saveAs()
{
    const QString name = QFileDialog::getSaveFileName(this, tr("Save Log As"), QString(),
                                                      tr("Log files (*.log *.txt)"));
    if (name.isEmpty())
        return;
    QString error;
    if (!saveTo(name, &error))
        QMessageBox::critical(this, tr("Save Log As"),
                              tr("ERROR: Cannot write %1: %2").arg(name, error));
}

void zt_log_view::setTimeInLogFile(bool bOn)
{
    if (m_timeAction->isChecked() != bOn)
        m_timeAction->setChecked(bOn);
    if (m_timeInFile == bOn)
        return;
    m_timeInFile = bOn;
    emit timeInLogFileChanged(bOn);
}

void zt_log_view::keyPressEvent(QKeyEvent *event)
{
    // The view's own copy takes only the current row.
    if (event == QKeySequence::Copy) {
        copy();
        event->accept();
        return;
    }
    // With one column, left and right have no cell to go to: they scroll a long line instead.
    if (event->modifiers() == Qt::NoModifier
        && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        horizontalScrollBar()->triggerAction(event->key() == Qt::Key_Left
                                                 ? QAbstractSlider::SliderSingleStepSub
                                                 : QAbstractSlider::SliderSingleStepAdd);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

QModelIndex zt_log_view::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Home and End go to the first and the last line, as in a list, not to a row's ends.
    if (action == MoveHome || action == MoveEnd)
        modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(action, modifiers);
}

void zt_log_view::contextMenuEvent(QContextMenuEvent *event)
{
    m_copyAction->setEnabled(selectionModel()->hasSelection());
    m_menu->exec(event->globalPos());
}

void zt_log_view::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Rows and the widest line were measured in the old font.
        fitRowHeight();
        m_widestPx = 0;
        fitColumn();
        viewport()->update();
    }
    QTableView::changeEvent(event);
}

void zt_log_view::retranslate()
{
    m_copyAction->setText(tr("Copy"));
    m_selectAllAction->setText(tr("Select All"));
    m_clearAction->setText(tr("Clear"));
    m_saveAction->setText(tr("Save As…"));
    m_findAction->setText(tr("Find…"));
    m_timeAction->setText(tr("Write times to the log file"));
    if (m_model->hasNotice())
        emit m_model->dataChanged(m_model->index(0), m_model->index(0), {Qt::DisplayRole});
}

bool appendLogLine(const QString &qsFileName, const QString &qsText, QString *qsRefusal)
{
    QFile file;
    QString reason;
    const zt_safefile::Outcome outcome
        = zt_safefile::open(file, qsFileName, QIODevice::WriteOnly | QIODevice::Append, &reason);
    if (outcome != zt_safefile::Outcome::Opened) {
        if (qsRefusal && outcome != zt_safefile::Outcome::Failed)
            *qsRefusal = zt_safefile::errorLine(outcome, qsFileName, reason);
        return false;
    }
    QByteArray line = qsText.toUtf8();
    line.append("\r\n", 2);
    const bool written = file.write(line) == line.size();
    file.close();
    return written;
}

void zt_log_file::setFileName(const QString &qsFileName)
{
    if (qsFileName == m_fileName)
        return;
    m_file.close();
    m_fileName = qsFileName;
}

bool zt_log_file::stillNamed() const
{
#ifdef Q_OS_UNIX
    // The name may have been removed or given to another file since the file was opened.
    struct stat named = {};
    return ::stat(m_nativeName.constData(), &named) == 0 && quint64(named.st_dev) == m_openedDevice
           && quint64(named.st_ino) == m_openedInode;
#else
    // An open file cannot be removed or renamed here.
    return true;
#endif
}

void zt_log_file::rememberOpened()
{
    m_nativeName = QFile::encodeName(m_fileName);
#ifdef Q_OS_UNIX
    struct stat opened = {};
    if (::fstat(m_file.handle(), &opened) == 0) {
        m_openedDevice = quint64(opened.st_dev);
        m_openedInode = quint64(opened.st_ino);
    }
#endif
}

bool zt_log_file::append(const QString &qsText, QString *qsRefusal)
{
    return append(QStringList{qsText}, qsRefusal);
}

bool zt_log_file::append(const QStringList &qsLines, QString *qsRefusal)
{
    if (qsLines.isEmpty())
        return true;
    if (m_file.isOpen() && !stillNamed())
        m_file.close();
    if (!m_file.isOpen()) {
        QString reason;
        const zt_safefile::Outcome outcome = zt_safefile::open(
            m_file, m_fileName, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
            &reason);
        if (outcome != zt_safefile::Outcome::Opened) {
            if (qsRefusal && outcome != zt_safefile::Outcome::Failed)
                *qsRefusal = zt_safefile::errorLine(outcome, m_fileName, reason);
            return false;
        }
        rememberOpened();
    }
    QByteArray bytes;
    for (const QString &text : qsLines) {
        bytes.append(text.toUtf8());
        bytes.append("\r\n", 2);
    }
    if (m_file.write(bytes) == bytes.size())
        return true;
    // Tried afresh with the next line.
    m_file.close();
    return false;
}

QString logTimePrefix(qint64 msecsSinceEpoch)
{
    // Asking the system for local time looks at its zone file each time, several times a line.
    // A zone's offset changes only at the start of a quarter hour, so it is asked once per
    // quarter hour, which also takes up a change of the system's zone by the next one.
    constexpr qint64 QuarterHourMs = 15 * 60 * 1000;
    static thread_local qint64 cachedQuarter = std::numeric_limits<qint64>::min();
    static thread_local qint64 cachedOffsetMs = 0;
    const qint64 quarter = msecsSinceEpoch >= 0 ? msecsSinceEpoch / QuarterHourMs
                                                : (msecsSinceEpoch + 1) / QuarterHourMs - 1;
    if (quarter != cachedQuarter) {
        cachedQuarter = quarter;
        cachedOffsetMs
            = qint64(QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch).offsetFromUtc()) * 1000;
    }
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch + cachedOffsetMs, Qt::UTC)
               .toString(kTimeFormat)
           + QLatin1Char(' ');
}
