#pragma once

#include <QAtomicInt>
#include <QFile>
#include <QMetaType>
#include <QObject>
#include <QString>

struct ZT_TRACE_ITEM
{
    qint32 elapsedMs = 0;
    quint32 threadId = 0;
    QString text;
};
Q_DECLARE_METATYPE(ZT_TRACE_ITEM)

// Function enter and leave lines, from any thread, written to "trace_log.txt" by the thread
// the object lives in. The first line of a run empties the file of the previous run.
class ZT_TRACE : public QObject
{
    Q_OBJECT
public:
    explicit ZT_TRACE(const QString &qsFileName = QStringLiteral("trace_log.txt"));
    ~ZT_TRACE() override;

    static ZT_TRACE &instance();

    void traceText(const QString &qsText);
    void functionEnter(const QString &qsName);
    void functionLeave(const QString &qsText);

    // Milliseconds from start to now, either -1 (invalid time) counted as 0; negative once the
    // clock has passed midnight since the start.
    static qint32 elapsedMs(qint32 i32StartMs, qint32 i32NowMs);

signals:
    void trace(ZT_TRACE_ITEM item);
    void sendErrorMessage(QString qsErrorMessage);

private slots:
    void handleTrace(ZT_TRACE_ITEM item);

private:
    QString m_fileName;
    QFile m_file;
    qint32 m_startTimeMs = -1;
    bool m_fileOpen = false;
    // A link or special file at the name: nothing is written this run.
    bool m_refused = false;
    // Shared by every thread that traces, so nesting is global; atomic, as any thread may trace.
    QAtomicInt m_depth = 0;
};
