/*
 * Passes bytes both ways between a serial device and a pseudo-terminal, whose slave path is
 * recorded for a worker to open, and shows each chunk to an optional tap before forwarding it.
 * start() opens the device, then the terminal pair, then connects both directions; from there the
 * event loop drives fromWorker() and fromDevice(), and stop() takes everything down.
 */
#include "cli_relay.h"

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

cli_relay::cli_relay(QObject *parent)
    : QObject(parent)
{}

cli_relay::~cli_relay()
{
    stop();
}

bool cli_relay::start(const sondry_cli::LineSettings &line, const Tap &tap, QString *qsError)
{
    m_tap = tap;
    m_device.setPortName(line.port);
    if (!m_device.setBaudRate(line.baudRate) || !m_device.setDataBits(line.dataBits)
        || !m_device.setStopBits(line.stopBits) || !m_device.setFlowControl(line.flowControl)
        || !m_device.setParity(line.parity) || !m_device.open(QIODevice::ReadWrite)) {
        *qsError = m_device.errorString();
        return false;
    }
    char name[256] = {};
    if (openpty(&m_masterFd, &m_slaveFd, name, nullptr, nullptr) != 0) {
        *qsError = QString::fromLocal8Bit(strerror(errno));
        m_device.close();
        return false;
    }
    // Raw on both ends: the bytes are binary frames, not terminal text.
    termios tio{};
    if (tcgetattr(m_slaveFd, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(m_slaveFd, TCSANOW, &tio);
    }
    // fromWorker() reads until nothing is left, so a blocking master would hang the event loop on
    // its last read.
    fcntl(m_masterFd, F_SETFL, fcntl(m_masterFd, F_GETFL) | O_NONBLOCK);
    m_slavePath = QString::fromLocal8Bit(name);
    m_notifier = new QSocketNotifier(m_masterFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &cli_relay::fromWorker);
    connect(&m_device, &QSerialPort::readyRead, this, &cli_relay::fromDevice);
    // A vanished device hangs up the worker's side too, so the worker sees it gone.
    connect(&m_device, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (e == QSerialPort::ResourceError)
            stop();
    });
    return true;
}

// The notifier goes before the descriptor it watches is closed, and the device is drained while
// the master can still take its last bytes. The null pointer, closed device and -1 descriptors
// left behind make a second call, such as the destructor's, do nothing.
void cli_relay::stop()
{
    if (m_notifier) {
        m_notifier->setEnabled(false);
        delete m_notifier;
        m_notifier = nullptr;
    }
    if (m_device.isOpen()) {
        fromDevice();
        m_device.close();
    }
    if (m_masterFd >= 0)
        ::close(m_masterFd);
    if (m_slaveFd >= 0)
        ::close(m_slaveFd);
    m_masterFd = m_slaveFd = -1;
}

void cli_relay::fromWorker()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_masterFd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        const QByteArray bytes(buffer, int(n));
        if (m_tap)
            m_tap(false, bytes);
        m_device.write(bytes);
    }
    m_device.flush();
}

void cli_relay::fromDevice()
{
    const QByteArray bytes = m_device.readAll();
    if (bytes.isEmpty())
        return;
    if (m_tap)
        m_tap(true, bytes);
    qint64 offset = 0;
    // A write may take part of the bytes: of 300, 200 taken moves offset to 200 and the next round
    // offers 100.
    while (offset < bytes.size()) {
        const ssize_t n
            = ::write(m_masterFd, bytes.constData() + offset, size_t(bytes.size() - offset));
        if (n <= 0)
            break;
        offset += n;
    }
}
