/*
 * Gives a requester one request at a time on a worker that others may share. run() stamps a fresh
 * id on the request and remembers it in m_pending, and onResult() accepts only the result bearing
 * that id before it frees the client and emits finished().
 */
#include "zt_worker_client.h"

#include "zt_awake.h"
#include "zt_sondry_test.h"

#include <QMetaMethod>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Unique over all clients, so two clients of one worker never take each other's result.
quint64 nextRequestId()
{
    static std::atomic<quint64> last{0};
    // Counting starts at 1, since an m_pending of 0 means idle.
    return ++last;
}

} // namespace

zt_worker_client::zt_worker_client(zt_sondry_test *worker, QObject *parent)
    : QObject(parent)
    , m_worker(worker)
{
    // Queued signals between threads can carry these types only once they are registered.
    qRegisterMetaType<zt_test_result::Line>("zt_test_result::Line");
    qRegisterMetaType<zt_test_result::Result>("zt_test_result::Result");
    if (!worker)
        return;
    connect(worker, &zt_sondry_test::testResult, this, &zt_worker_client::onResult);
}

void zt_worker_client::followLineListeners()
{
    const bool wanted = isSignalConnected(QMetaMethod::fromSignal(&zt_worker_client::line));
    if (wanted && !m_lineConnection) {
        m_lineConnection
            = connect(m_worker, &zt_sondry_test::testLine, this,
                      [this](const QString &qsText, zt_test_result::Severity severity) {
                          // Lines carry no id, so those that arrive while this client is idle are
                          // dropped here.
                          if (m_pending != 0)
                              emit line(zt_test_result::Line{qsText, severity});
                      });
    } else if (!wanted && m_lineConnection) {
        disconnect(m_lineConnection);
        m_lineConnection = {};
    }
}

bool zt_worker_client::run(const zt_test_result::Request &request)
{
    if (!m_worker || m_pending != 0)
        return false;
    followLineListeners();
    zt_test_result::Request sent = request;
    // The id goes into a copy and replaces whatever the caller had set.
    sent.id = nextRequestId();
    // Set before the emit, so that a result delivered during it would still be recognised.
    m_pending = sent.id;
    m_stopSent = false;
    emit m_worker->startRequest(sent);
    return true;
}

void zt_worker_client::keepAwakeUntil(qint64 i64DeadlineNs)
{
    if (!m_worker)
        return;
    // The deadline is set directly from this thread, while the call below runs in the worker's
    // thread once its event loop gets to it.
    m_worker->setAwakeUntil(i64DeadlineNs);
    QMetaObject::invokeMethod(m_worker, [worker = m_worker.data(), i64DeadlineNs] {
        zt_awake::keepThreadAwake(worker, i64DeadlineNs);
    });
}

void zt_worker_client::stop()
{
    if (m_pending == 0 || !m_worker)
        return;
    m_worker->abortTest();
    m_stopSent = true;
}

void zt_worker_client::onResult(const zt_test_result::Result &result)
{
    if (m_pending == 0 || result.id != m_pending)
        return;
    // Cleared before finished(), so a slot connected to it can start the next request at once.
    m_pending = 0;
    if (m_stopSent) {
        // The stop may have come after the test had ended; the next request must not take it.
        m_stopSent = false;
        m_worker->withdrawAbort();
    }
    emit finished(result);
}
