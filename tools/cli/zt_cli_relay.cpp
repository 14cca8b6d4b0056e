/*
 * Passes bytes both ways between a serial device and the master side of a pseudo-terminal, showing
 * them to a tap on the way. start() opens the device, then the terminal pair; from then on the
 * event loop drives fromDevice() and fromWorker(). stop() closes both ends, and also runs on
 * destruction and when the device has vanished.
 */
#include "zt_cli_relay.h"

#include "zt_port_node.h"
#include "zt_pty.h"

#include <QSocketNotifier>

zt_cli_relay::zt_cli_relay(QObject *parent)
    : QObject(parent)
{}

zt_cli_relay::~zt_cli_relay()
{
    stop();
}

bool zt_cli_relay::start(const zt_serial_line::Settings &line, const Tap &tap, QString *qsError)
{
    m_tap = tap;
    if (!zt_serial_line::apply(line, &m_device, qsError))
        return false;
    if (!m_device.open(QIODevice::ReadWrite)) {
        *qsError = m_device.errorString();
        return false;
    }
    zt_pty::Pair pair;
    if (!zt_pty::open(&pair, qsError)) {
        m_device.close();
        return false;
    }
    m_masterFd = pair.masterFd;
    m_slaveFd = pair.slaveFd;
    m_slavePath = pair.slavePath;
    m_notifier = new QSocketNotifier(m_masterFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &zt_cli_relay::fromWorker);
    connect(&m_device, &QSerialPort::readyRead, this, &zt_cli_relay::fromDevice);
    // A vanished device hangs up the worker's side too, so the worker sees it gone.
    connect(&m_device, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (e != QSerialPort::ResourceError)
            return;
        if (zt_port_node::vanished(m_device.portName(), qintptr(m_device.handle()))) {
            stop();
            return;
        }
        // A wake-up with nothing to read reports the same error, and the port stops
        // listening, while the device is still there.
        m_device.clearError();
        const QList<QSocketNotifier *> notifiers = m_device.findChildren<QSocketNotifier *>();
        for (QSocketNotifier *notifier : notifiers) {
            if (notifier->type() == QSocketNotifier::Read)
                notifier->setEnabled(true);
        }
    });
    return true;
}

void zt_cli_relay::stop()
{
    if (m_notifier) {
        m_notifier->setEnabled(false);
        delete m_notifier;
        m_notifier = nullptr;
    }
    if (m_device.isOpen()) {
        // Passes on bytes still waiting in the port before it closes. It has to come before the
        // master descriptor is closed, because fromDevice() writes to it.
        fromDevice();
        m_device.close();
    }
    zt_pty::close(m_masterFd);
    zt_pty::close(m_slaveFd);
    // A second stop(), such as the destructor's, then passes -1 and not numbers the system may
    // have given to other files since.
    m_masterFd = m_slaveFd = -1;
}

void zt_cli_relay::fromWorker()
{
    char buffer[4096];
    for (;;) {
        const qint64 n = zt_pty::read(m_masterFd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        const QByteArray bytes(buffer, int(n));
        if (m_tap)
            m_tap(false, bytes);
        m_device.write(bytes);
    }
    m_device.flush();
}

void zt_cli_relay::fromDevice()
{
    const QByteArray bytes = m_device.readAll();
    if (bytes.isEmpty())
        return;
    // Comes before the write, so the tap gets the whole block even when the pseudo-terminal takes
    // only part of it.
    if (m_tap)
        m_tap(true, bytes);
    qint64 offset = 0;
    while (offset < bytes.size()) {
        const qint64 n
            = zt_pty::write(m_masterFd, bytes.constData() + offset, bytes.size() - offset);
        if (n <= 0)
            break;
        offset += n;
    }
}
