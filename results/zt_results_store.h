#pragma once

#include "zt_result_rows.h"

#include <QColor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QSqlDatabase;

// Every completed step goes here. The default is a SQLite file in the working directory; a lab
// points all stations at one PostgreSQL server in the settings file, and then the local file
// keeps what the server could not take, to be sent, oldest first, once it answers again.
// Rows carry a unique id and the server ignores one it already holds, so a row sent twice is
// stored once. Use from one thread.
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

    // Opens (creating on first use) the local file; false with the reason.
    bool open(QString *qsError);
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

    struct Filter
    {
        QString unit;
        QDateTime since; // invalid: from the start
        QString verdict; // empty: any
    };
    // Rows of the store in use (the server when there is one), oldest first.
    bool query(const Filter &filter, QList<zt_result_row> *rows, QString *qsError);

signals:
    // The one warning line of an outage, and the line when kept rows reached the server.
    void message(QString qsText, QColor qColor);

private:
    QSqlDatabase local() const;
    QSqlDatabase server() const;
    bool serverReady();
    void serverFailed(const QString &qsReason);
    bool insert(QSqlDatabase db,
                const QString &qsTable,
                const QList<zt_result_row> &rows,
                bool bServer,
                QString *qsError);
    bool sendKeptRows(QString *qsError);

    Config m_config;
    QString m_localName;
    QString m_serverName;
    bool m_serverTableReady = false;
    bool m_offline = false;
    int m_retryMs = DefaultRetryMs;
    QElapsedTimer m_sinceFailure;
};
