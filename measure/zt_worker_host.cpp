/*
 * Owns a worker and its thread from construction to destruction. Opening is asynchronous and
 * reports through opened(), whereas close() and retire() block until the worker's thread has done
 * the work, so neither may be called from that thread.
 */
#include "zt_worker_host.h"

#include "zt_sondry_test.h"

zt_worker_host::zt_worker_host(QObject *parent)
    : QObject(parent)
    , m_worker(new zt_sondry_test(zt_sondry_test::SettingsUse::ReadOnly))
{
    m_thread.setObjectName(QStringLiteral("worker"));
    // Qt moves only objects without a parent, so the worker has none and retire() must delete it.
    m_worker->moveToThread(&m_thread);
    connect(m_worker, &zt_sondry_test::openResult, this, &zt_worker_host::opened);
    m_client = new zt_worker_client(m_worker, this);
    m_thread.start();
}

zt_worker_host::~zt_worker_host()
{
    // Must happen before the members go, since destroying a running QThread aborts the program.
    retire(m_worker, &m_thread);
}

void zt_worker_host::retire(zt_sondry_test *worker, QThread *thread)
{
    // With no event loop to take it, the blocking call below would never return.
    if (!thread->isRunning()) {
        delete worker;
        return;
    }
    QMetaObject::invokeMethod(
        worker,
        [worker] {
            worker->close();
            delete worker;
        },
        Qt::BlockingQueuedConnection);
    thread->quit();
    thread->wait();
}

bool zt_worker_host::open(const zt_serial_line::Settings &line, QString *qsError)
{
    if (!zt_serial_line::apply(line, m_worker, qsError))
        return false;
    m_worker->setInterface(line.testInterface);
    emit m_worker->openDevice(QIODevice::ReadWrite);
    // True means only that the request went out, not that the port is open.
    return true;
}

void zt_worker_host::close()
{
    zt_sondry_test *worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker] { worker->close(); }, Qt::BlockingQueuedConnection);
}

bool zt_worker_host::isOpen() const
{
    return m_worker->isOpen();
}
