#pragma once

#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QThread>

class zt_sondry_test;

// A worker in a thread of its own for a second (or further) port: opened with line settings,
// closed and destroyed in its own thread. The window's own worker needs none of this.
class zt_worker_host : public QObject
{
    Q_OBJECT
public:
    struct Line
    {
        QString port;
        qint32 baudRate = 57600;
        QSerialPort::DataBits dataBits = QSerialPort::Data8;
        QSerialPort::Parity parity = QSerialPort::NoParity;
        QSerialPort::StopBits stopBits = QSerialPort::OneStop;
        QSerialPort::FlowControl flowControl = QSerialPort::NoFlowControl;
    };

    explicit zt_worker_host(QObject *parent = nullptr);
    ~zt_worker_host() override;

    zt_sondry_test *worker() const { return m_worker; }
    // Asks the worker to open the port; opened() tells how it went. False (with the reason)
    // when the line settings are refused before that.
    bool open(const Line &line, QString *qsError);
    // Closes the port in the worker's thread and waits for it.
    void close();
    bool isOpen() const;

signals:
    void opened(qint32 i32ErrorCode, QString qsErrorMessage);

private:
    QThread m_thread;
    zt_sondry_test *m_worker = nullptr;
};
