#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QtGlobal>

// Capture files in the BTSnoop format (version 1, data link HCI UART H4) that packet analysers
// open: pure record encoding, a splitter that cuts the received byte stream into H4 packets,
// a file writer and a reader.
namespace zt_btsnoop {

constexpr quint32 Version = 1;
constexpr quint32 DatalinkH4 = 1002;
// Microseconds from 0 AD to the Unix epoch, the base of the record time stamps.
constexpr quint64 EpochOffsetUs = Q_UINT64_C(0x00E03AB44A676000);
constexpr int FileHeaderSize = 16;
constexpr int RecordHeaderSize = 24;

enum Flag : quint32 {
    ReceivedFlag = 0x1,       // controller to host; clear for host to controller
    CommandOrEventFlag = 0x2, // HCI command or event; clear for data
};

QByteArray fileHeader();
// The flags a packet gets from its direction and its H4 packet indicator.
quint32 flagsFor(bool bReceived, const QByteArray &qbaH4);
QByteArray record(const QByteArray &qbaH4, quint32 u32Flags, qint64 unixUs);
quint64 timestampFromUnixUs(qint64 unixUs);
qint64 unixUsFromTimestamp(quint64 timestamp);

// Length of the H4 packet at the start of the bytes: 0 while its header is incomplete, -1 when
// the first byte is no packet indicator (01 command, 02 ACL, 03 SCO, 04 event).
int h4PacketLength(const QByteArray &qbaBytes);

struct Packet
{
    QByteArray bytes;
    qint64 unixUs = 0; // arrival of its first byte
};

// Received bytes come in arbitrary chunks. Whole H4 packets are recorded one per record;
// bytes that do not start a packet, and a partial packet still pending when flushed (the host
// sends next, or the capture ends), are recorded as they came, in one raw record.
class H4Splitter
{
public:
    QList<Packet> feed(const QByteArray &qbaChunk, qint64 unixUs);
    QList<Packet> flush();
    bool isPending() const { return !m_pending.isEmpty(); }

private:
    QByteArray m_pending;
    qint64 m_pendingUs = 0;
};

struct Record
{
    quint32 originalLength = 0;
    quint32 includedLength = 0;
    quint32 flags = 0;
    quint32 drops = 0;
    quint64 timestamp = 0;
    QByteArray data;
};

// Reads a whole capture; false with a message when the header or a record is malformed.
bool parse(const QByteArray &qbaFile, QList<Record> *records, QString *qsError);

} // namespace zt_btsnoop

// Writes a capture file as the exchange goes: every sent frame as it is written, received
// bytes split into H4 packets. Each record is flushed at once so an interrupted run leaves a
// readable file.
class zt_btsnoop_writer
{
public:
    zt_btsnoop_writer() = default;
    ~zt_btsnoop_writer();
    zt_btsnoop_writer(const zt_btsnoop_writer &) = delete;
    zt_btsnoop_writer &operator=(const zt_btsnoop_writer &) = delete;

    bool open(const QString &qsFileName, QString *qsError);
    bool isOpen() const { return m_file.isOpen(); }
    void close();

    void sent(const QByteArray &qbaH4, qint64 unixUs);
    void received(const QByteArray &qbaChunk, qint64 unixUs);
    int recordCount() const { return m_records; }

private:
    void write(const QByteArray &qbaH4, bool bReceived, qint64 unixUs);
    void writeReceived(const QList<zt_btsnoop::Packet> &packets);

    QFile m_file;
    zt_btsnoop::H4Splitter m_splitter;
    int m_records = 0;
};
