#pragma once

#include "zt_serial_line.h"
#include "zt_worker_client.h"

#include <QObject>
#include <QString>
#include <QThread>

class zt_sondry_test;

// A worker in a thread of its own for a second (or further) port: opened with line settings,
// closed and destroyed in its own thread, and run through requests. The window's own worker
// needs none of this.
class zt_worker_host : public QObject
{
    Q_OBJECT
public:
    explicit zt_worker_host(QObject *parent = nullptr);
    ~zt_worker_host() override;

    zt_sondry_test *worker() const { return m_worker; }
    // Asks the worker to open the port; opened() tells how it went. False (with the reason)
    // when the line settings are refused before that.
    bool open(const zt_serial_line::Settings &line, QString *qsError);
    // Closes the port in the worker's thread and waits for it.
    void close();
    bool isOpen() const;
    // Closes and destroys a worker in its thread (its port notifiers and timers belong
    // there), then ends that thread; a thread not running leaves the worker to this one.
    static void retire(zt_sondry_test *worker, QThread *thread);

    // The worker's requests and results (see zt_worker_client).
    zt_worker_client *client() { return m_client; }
    bool run(const zt_test_result::Request &request) { return m_client->run(request); }
    void stop() { m_client->stop(); }

signals:
    void opened(qint32 i32ErrorCode, QString qsErrorMessage);

private:
    QThread m_thread;
    zt_sondry_test *m_worker = nullptr;
    zt_worker_client *m_client = nullptr;
};
