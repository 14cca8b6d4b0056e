#pragma once

#include "zt_sondry_test.h"
#include "zt_test_result.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

// One worker seen as requests in and results out, from the requester's thread. The worker
// may be shared (the window's own serves a sweep too): only this client's own results and
// the lines of its running request come back.
class zt_worker_client : public QObject
{
    Q_OBJECT
public:
    explicit zt_worker_client(zt_sondry_test *worker, QObject *parent = nullptr);

    zt_sondry_test *worker() const { return m_worker; }
    // Queues the request in the worker's thread; finished() brings its result. False, with
    // nothing sent, while this client's last request is on its way or without a worker.
    bool run(const zt_test_result::Request &request);
    // Cuts the running request short: its wait ends at once and it comes back stopped (or as
    // it was, when it had ended already). Nothing to do while idle.
    void stop();
    bool isBusy() const { return m_pending != 0; }
    // Keeps the worker's thread running until the steady clock (zt_awake::steadyNs) reaches
    // i64DeadlineNs, its waits for replies included, so a request and its reply that come by
    // then find it awake (see zt_awake). A later call moves the deadline; 0 ends it.
    void keepAwakeUntil(qint64 i64DeadlineNs);

signals:
    // A line of the running request as it comes (to listeners connected when it started); the
    // result holds them all as well.
    void line(zt_test_result::Line line);
    void finished(zt_test_result::Result result);

private:
    void onResult(const zt_test_result::Result &result);
    // The worker's lines cross threads only while someone takes them: each one wakes this
    // thread, and a runner that reads the result's lines would pay that on every exchange.
    // Decided as a request starts (connectNotify may not call into QObject: Qt may hold its
    // own lock there), so a listener connected mid-request hears from the next one.
    void followLineListeners();

    QPointer<zt_sondry_test> m_worker;
    quint64 m_pending = 0;
    bool m_stopSent = false;
    QMetaObject::Connection m_lineConnection;
};
