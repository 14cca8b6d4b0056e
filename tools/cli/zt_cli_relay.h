#pragma once

#include "zt_cli_options.h"

#include <QObject>
#include <QSerialPort>
#include <QSocketNotifier>

#include <functional>

// Sits between the worker and the device so a capture sees every byte on the line, also bytes
// the worker never reads (a late reply after a time-out, noise). The device port is opened here
// with the line settings; the worker opens the slave side of a pseudo-terminal instead.
class zt_cli_relay : public QObject
{
    Q_OBJECT
public:
    using Tap = std::function<void(bool bReceived, const QByteArray &qbaBytes)>;

    explicit zt_cli_relay(QObject *parent = nullptr);
    ~zt_cli_relay() override;

    // Opens the device port and the pseudo-terminal; false with the port's error on failure.
    bool start(const zt_serial_line::Settings &line, const Tap &tap, QString *qsError);
    void stop();
    QString workerPortPath() const { return m_slavePath; }

private:
    void fromWorker();
    void fromDevice();

    QSerialPort m_device;
    Tap m_tap;
    int m_masterFd = -1;
    int m_slaveFd = -1;
    QString m_slavePath;
    QSocketNotifier *m_notifier = nullptr;
};
