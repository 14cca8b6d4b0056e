#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTimer>
#include <QVector>

#include <vector>

class QAction;
class QMenu;

// One log line as the view keeps it: text, colour and the time it was shown.
struct LogLine
{
    QString text;
    QRgb rgba = 0;
    qint64 msecsSinceEpoch = 0;
};

// The newest lines of the log, at most capacity() of them, in a ring; the log file keeps
// everything. Once lines have been dropped, row 0 says so and names the file.
class zt_log_model : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int DefaultCapacity = 200000;
    static constexpr int MinCapacity = 100;
    static constexpr int MaxCapacity = 10000000;

    explicit zt_log_model(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // The view asks for every row on each layout; skip the generic checks.
    QModelIndex
    index(int row, int column = 0, const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    int capacity() const { return m_capacity; }
    // Bounded to MinCapacity..MaxCapacity; drops the oldest lines beyond the new cap.
    void setCapacity(int capacity);
    void setFileName(const QString &qsFileName);
    QString fileName() const { return m_fileName; }

    void append(QVector<LogLine> &&lines);
    void clear();
    // Lines kept (the notice row is not one of them) and lines dropped for the cap.
    int lineCount() const { return int(m_size); }
    qint64 droppedCount() const { return m_dropped; }
    bool hasNotice() const { return m_dropped > 0; }
    // The line shown in this row; nullptr for the notice row or a row out of range.
    const LogLine *lineAt(int row) const;
    QString noticeText() const;

private:
    const LogLine &lineAtIndex(size_t index) const;
    void dropOldest(size_t count);
    void addDropped(qint64 count);

    std::vector<LogLine> m_ring;
    size_t m_head = 0; // oldest line
    size_t m_size = 0;
    int m_capacity = DefaultCapacity;
    qint64 m_dropped = 0;
    QString m_fileName;
};

// The window's log view: coloured lines that always show the newest one, with copy, find,
// save and clear on its context menu and each line's time as its tooltip.
//
// Lines are collected and handed to the model in one go per update, and updates are spaced so
// that laying out the view never takes more than a tenth of the window's time.
class zt_log_view : public QTableView
{
    Q_OBJECT
public:
    explicit zt_log_view(QWidget *parent = nullptr);
    ~zt_log_view() override;

    // msecsSinceEpoch < 0 takes the current time.
    void appendLine(const QString &qsText, const QColor &qColor, qint64 msecsSinceEpoch = -1);
    // Adds the collected lines to the view now and scrolls to the newest.
    void flushPending();
    int pendingCount() const { return m_pending.size(); }

    zt_log_model *logModel() const { return m_model; }
    // Rows shown, the notice row included once lines have been dropped.
    int count() const { return m_model->rowCount(); }
    QString text(int row) const;
    QColor colour(int row) const;

    // The selected rows' texts in row order, one per line.
    QString selectedText() const;
    // Selects and shows the next row after the current one (wrapping) containing qsText.
    bool findNext(const QString &qsText);
    // Writes every line kept as UTF-8 with "\r\n", as the log file does.
    bool saveTo(const QString &qsFileName, QString *error = nullptr) const;

    bool timeInLogFile() const { return m_timeInFile; }
    void setTimeInLogFile(bool bOn);

public slots:
    void clear();
    void copy();
    void find();
    void saveAs();

signals:
    void timeInLogFileChanged(bool bOn);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void scheduleFlush();
    // The column is as wide as the view, or as the widest line shown so far once one is wider,
    // so long lines scroll instead of being cut.
    void widenTo(int widthPx);
    void fitRowHeight();
    void fitColumn();
    void retranslate();

    zt_log_model *m_model = nullptr;
    QVector<LogLine> m_pending;
    QTimer m_flushTimer;
    QElapsedTimer m_sinceFlush;
    qint64 m_lastFlushNs = 0;
    QString m_lastFind;
    bool m_timeInFile = false;
    int m_widestPx = 0;
    bool m_fitQueued = false;

    QMenu *m_menu = nullptr;
    QAction *m_copyAction = nullptr;
    QAction *m_selectAllAction = nullptr;
    QAction *m_clearAction = nullptr;
    QAction *m_saveAction = nullptr;
    QAction *m_findAction = nullptr;
    QAction *m_timeAction = nullptr;
};

// Appends qsText as UTF-8 and "\r\n" to the file, opening and closing it for this one line so
// that every line is on disk when the call returns. Failure is silent (returns false).
// qsRefusal receives the ERROR line when a link or special file sits at the name (nothing is
// written then); other failures leave it empty.
bool appendLogLine(const QString &qsFileName, const QString &qsText, QString *qsRefusal = nullptr);
// The run's log file as appendLogLine writes it, but kept open between lines: opening and
// closing the file for every line was most of what a line cost the window. Each line still
// goes to the system in one unbuffered write before append() returns, and a file removed or
// renamed meanwhile is made again under the name, as appendLogLine would.
class zt_log_file
{
public:
    explicit zt_log_file(const QString &qsFileName = QString())
        : m_fileName(qsFileName)
    {}

    void setFileName(const QString &qsFileName);
    QString fileName() const { return m_fileName; }
    bool append(const QString &qsText, QString *qsRefusal = nullptr);
    // The lines in order, in one write: one exchange's lines cost one look at the name and one
    // system call, and are all on disk once this returns.
    bool append(const QStringList &qsLines, QString *qsRefusal = nullptr);

private:
    bool stillNamed() const;
    void rememberOpened();

    QString m_fileName;
    QFile m_file;
    // The name in the system's encoding and the identity of the file opened under it, so a
    // line costs one look at the name.
    QByteArray m_nativeName;
    quint64 m_openedDevice = 0;
    quint64 m_openedInode = 0;
};

// The time prefix a log-file line gets when times are on: "hh:mm:ss.zzz ".
QString logTimePrefix(qint64 msecsSinceEpoch);
