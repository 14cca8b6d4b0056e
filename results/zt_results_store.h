#pragma once

#include "zt_result_rows.h"
#include "zt_test_result.h"

#include <QColor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;

// Every completed step goes here. The default is a SQLite file in the working directory; a lab
// points all stations at one PostgreSQL server in the settings file, and then the local file
// keeps what the server could not take, to be sent, oldest first, once it answers again.
// Rows carry a unique id and the server ignores one it already holds, so a row sent twice is
// stored once. Every statement on the server is bounded (a lock or a slow server costs a
// second or few, then counts as an outage). Use from one thread; post() hands rows to a writer
// thread of the store's own, so that a run never waits for the database.
class zt_results_store : public QObject
{
    Q_OBJECT
public:
    struct Config
    {
        QString localFile = QStringLiteral("sondry-results.sqlite");
        bool bServer = false;
        QString host; // a name, an address, or the folder of a Unix socket
        int port = 5432;
        QString database;
        QString user;
        QString password;
        QString options; // further connection options, "name=value;name=value"
        // "host:port/database", for messages; never the password.
        QString serverName() const;
    };

    // The RESULTS/ group of the settings file, the password from the credentials file it names.
    // A problem (an unknown driver, an unusable credentials file) leaves *qsError set, the
    // server off, and the local file in use.
    static Config configFromSettings(QString *qsError);
    // RESULTS/station, else the machine's host name.
    static QString stationName();

    explicit zt_results_store(const Config &config, QObject *parent = nullptr);
    ~zt_results_store() override;

    // Opens (creating on first use) the local file; false with the reason. A link or a special
    // file at its name is refused, and so is a damaged file, which is left as it is.
    bool open(QString *qsError);
    // Opens the local file only to read it (a file on a read-only medium, one being written);
    // a missing file reads as empty.
    bool openForReading(QString *qsError);
    const Config &config() const { return m_config; }

    // Stores rows in one transaction: on the server when there is one and it answers (after
    // what was kept from before), else kept locally. False only when the local file refuses.
    bool record(const QList<zt_result_row> &rows, QString *qsError);
    // Sends what is kept, oldest first, trying the server now; returns how many are still kept.
    int sendKept();
    // After the server failed, writes go straight to the local file for this long before the
    // server is tried again, so a server that is down costs a run one connection time-out
    // per interval rather than one per step.
    static constexpr int DefaultRetryMs = 30000;
    void setRetryInterval(int i32Ms) { m_retryMs = i32Ms; }
    int keptCount();
    // Kept rows the server refused (a constraint, text it cannot store): set aside with its
    // reason, never sent again on their own.
    int rejectedCount();
    // Bounds of one statement on the server, and of the wait for a local file another
    // program is writing.
    static constexpr int StatementTimeoutMs = 3000;
    static constexpr int LockTimeoutMs = 1000;
    static constexpr int BusyTimeoutMs = 250;
    // Kept rows go to the server in batches of at most this many.
    static constexpr int BatchRows = 500;

    // The writer thread. post() returns at once; the rows are stored (on the server, else kept
    // locally) in order. sendKeptLater() sends what is kept, batch by batch, between posts.
    // holdServer(true) sends nothing more to the server until holdServer(false): rows go to
    // the local file as for an outage. drain() emits drained() once everything posted
    // before it is on disk or has failed (failed() said so).
    void post(const QList<zt_result_row> &rows);
    void sendKeptLater();
    void holdServer(bool bHold);
    void drain();
    // Whether the writer is inside a statement on the server now.
    bool serverBusy() const { return m_shared->serverBusy; }
    // After a local file that stays locked, how long a drain waits before it gives up.
    void setDrainLimit(int i32Ms);

    struct Filter
    {
        QString unit;
        QDateTime since; // invalid: from the start
        QString verdict; // empty: any
    };
    // Rows of the store in use (the server when there is one), oldest first.
    bool query(const Filter &filter, QList<zt_result_row> *rows, QString *qsError);
    // The same, one row at a time as they are read, never all at once; each returns false to
    // stop.
    bool query(const Filter &filter,
               const std::function<bool(const zt_result_row &)> &each,
               QString *qsError);
    // The rows the local file still keeps for the server (bKept set, the server's reason in
    // rejected for the refused ones), oldest first.
    bool queryKept(const Filter &filter,
                   const std::function<bool(const zt_result_row &)> &each,
                   QString *qsError);

signals:
    // The one warning line of an outage, and the line when kept rows reached the server.
    void message(QString qsText, QColor qColor);
    // The same lines as what they are, for a front end that picks its own colours (a warning
    // shows as information there).
    void line(QString qsText, zt_test_result::Severity severity);
    // Rows posted that could not be stored at all, the port they came from.
    void failed(QString qsError, QString qsPort);
    void drained();

private:
    struct Shared
    {
        std::atomic<bool> hold{false};
        std::atomic<bool> serverBusy{false};
        std::atomic<int> drainLimitMs{10000};
    };
    class Writer;

    enum class Refusal { None, Connection, Rejected };
    static Refusal refusalOf(const QSqlError &error);
    // The local file is taken by another writer; worth waiting for.
    static bool isBusy(const QSqlError &error);

    bool openLocal(bool bCheck, QString *qsError);
    QSqlDatabase local() const;
    QSqlDatabase server() const;
    bool serverReady();
    void serverFailed(const QString &qsReason, bool bTimeout = false);
    void serverRejected(int i32Rows, const QString &qsReason);
    bool insert(QSqlDatabase db,
                const QString &qsTable,
                const QList<zt_result_row> &rows,
                bool bServer,
                QString *qsError,
                QSqlError *sqlError = nullptr);
    // Sends rows one at a time after the server refused them together: the ones it takes are
    // stored, the others come back with their reasons. False when the server went away.
    bool sendEach(const QList<zt_result_row> &rows, QList<QPair<zt_result_row, QString>> *rejected);
    bool keep(const QList<zt_result_row> &rows,
              const QString &qsRejected,
              QString *qsError,
              QSqlError *error = nullptr);
    void startWriter();
    void flushPending();
    void sendKeptPass();
    // One batch of kept rows; *more says whether others wait.
    bool sendKeptRows(QString *qsError, bool *more = nullptr);
    bool select(bool bServer,
                const QString &qsTable,
                const Filter &filter,
                const std::function<bool(const zt_result_row &, const QSqlQuery &)> &each,
                QString *qsError);
    bool recordRows(const QList<zt_result_row> &rows, QString *qsError, bool *busy);

    Config m_config;
    QString m_localName;
    QString m_serverName;
    bool m_serverTableReady = false;
    bool m_offline = false;
    int m_retryMs = DefaultRetryMs;
    QElapsedTimer m_sinceFailure;
    bool m_rejectedSaid = false;
    bool m_backlog = false; // the last rows recorded went behind older kept ones
    int m_sentKept = 0;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    Writer *m_writer = nullptr; // made on first use, lives in its own thread
};
