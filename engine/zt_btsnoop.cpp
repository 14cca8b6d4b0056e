/*
 * Encodes, writes and reads BTSnoop captures of an H4 byte stream. A frame given to sent() goes to
 * write() as one record, while received() passes its chunk through the splitter, and the packets
 * that come out reach the same write(). The splitter keeps an unfinished packet between calls, so
 * sent() and close() flush it first to keep the records in order. parse() goes the other way and
 * turns the bytes of a whole file back into records. Integers in the file are big-endian.
 */
#include "zt_btsnoop.h"

#include "zt_safefile.h"

#include <QtEndian>

namespace zt_btsnoop {

namespace {

void appendBig32(QByteArray *out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out->append(bytes, 4);
}

void appendBig64(QByteArray *out, quint64 value)
{
    char bytes[8];
    qToBigEndian(value, bytes);
    out->append(bytes, 8);
}

quint32 big32(const QByteArray &data, int offset)
{
    return qFromBigEndian<quint32>(data.constData() + offset);
}

const char Magic[8] = {'b', 't', 's', 'n', 'o', 'o', 'p', '\0'};

} // namespace

QByteArray fileHeader()
{
    QByteArray header(Magic, 8);
    appendBig32(&header, Version);
    appendBig32(&header, DatalinkH4);
    return header;
}

// A received event (first byte 04) gets 1 | 2 = 3, a sent command (01) gets 2 and received ACL
// data (02) gets 1. An empty packet gets the direction bit alone.
quint32 flagsFor(bool bReceived, const QByteArray &qbaH4)
{
    quint32 flags = bReceived ? quint32(ReceivedFlag) : 0u;
    if (!qbaH4.isEmpty() && (quint8(qbaH4.at(0)) == 0x01 || quint8(qbaH4.at(0)) == 0x04))
        flags |= CommandOrEventFlag;
    return flags;
}

// The sum is unsigned, so a time before 1970 wraps and lands below the offset: -1 gives
// EpochOffsetUs - 1. unixUsFromTimestamp() undoes it with the same arithmetic.
quint64 timestampFromUnixUs(qint64 unixUs)
{
    return EpochOffsetUs + quint64(unixUs);
}

qint64 unixUsFromTimestamp(quint64 timestamp)
{
    return qint64(timestamp - EpochOffsetUs);
}

QByteArray record(const QByteArray &qbaH4, quint32 u32Flags, qint64 unixUs)
{
    QByteArray out;
    out.reserve(RecordHeaderSize + qbaH4.size());
    // Original and included length are equal because the packet is stored whole.
    appendBig32(&out, quint32(qbaH4.size()));
    appendBig32(&out, quint32(qbaH4.size()));
    appendBig32(&out, u32Flags);
    appendBig32(&out, 0);
    appendBig64(&out, timestampFromUnixUs(unixUs));
    out.append(qbaH4);
    return out;
}

int h4PacketLength(const QByteArray &qbaBytes)
{
    if (qbaBytes.isEmpty())
        return 0;
    // Through quint8, because a plain char may be signed: a length byte of FB must count as 251,
    // not -5.
    const auto at = [&qbaBytes](int i) {
        return int(quint8(qbaBytes.at(i)));
    };
    // 04 0E 04 gives 3 + 4 = 7 before the parameters have arrived. ACL data needs five bytes
    // first, as its length takes two: 1B 00 gives 5 + 27 = 32.
    switch (at(0)) {
    case 0x01: // indicator, opcode (2), parameter length
        return qbaBytes.size() < 4 ? 0 : 4 + at(3);
    case 0x02: // indicator, handle (2), data length (2, little-endian)
        return qbaBytes.size() < 5 ? 0 : 5 + (at(3) | (at(4) << 8));
    case 0x03: // indicator, handle (2), data length
        return qbaBytes.size() < 4 ? 0 : 4 + at(3);
    case 0x04: // indicator, event code, parameter length
        return qbaBytes.size() < 3 ? 0 : 3 + at(2);
    default:
        return -1;
    }
}

QList<Packet> H4Splitter::feed(const QByteArray &qbaChunk, qint64 unixUs)
{
    QList<Packet> packets;
    if (qbaChunk.isEmpty())
        return packets;
    // The time belongs to the first pending byte, so a chunk that continues a packet leaves it
    // alone.
    if (m_pending.isEmpty())
        m_pendingUs = unixUs;
    m_pending.append(qbaChunk);
    for (;;) {
        const int length = h4PacketLength(m_pending);
        if (length < 0) {
            // No packet boundary to resync on: keep the stream as it came.
            packets << Packet{m_pending, m_pendingUs};
            m_pending.clear();
            break;
        }
        if (length == 0 || m_pending.size() < length)
            break;
        packets << Packet{m_pending.left(length), m_pendingUs};
        m_pending.remove(0, length);
        // What remains after a cut came with this chunk, because earlier calls leave at most one
        // unfinished packet behind.
        m_pendingUs = unixUs;
        if (m_pending.isEmpty())
            break;
    }
    return packets;
}

QList<Packet> H4Splitter::flush()
{
    QList<Packet> packets;
    if (!m_pending.isEmpty())
        packets << Packet{m_pending, m_pendingUs};
    m_pending.clear();
    return packets;
}

// The list is cleared first; on failure it keeps the records read before the malformed one.
bool parse(const QByteArray &qbaFile, QList<Record> *records, QString *qsError)
{
    records->clear();
    if (qbaFile.size() < FileHeaderSize || !qbaFile.startsWith(QByteArray(Magic, 8))) {
        *qsError = QStringLiteral("not a BTSnoop file");
        return false;
    }
    if (big32(qbaFile, 8) != Version || big32(qbaFile, 12) != DatalinkH4) {
        *qsError = QStringLiteral("unsupported version or data link");
        return false;
    }
    int offset = FileHeaderSize;
    while (offset < qbaFile.size()) {
        if (qbaFile.size() - offset < RecordHeaderSize) {
            *qsError = QStringLiteral("truncated record header at %1").arg(offset);
            return false;
        }
        Record r;
        r.originalLength = big32(qbaFile, offset);
        r.includedLength = big32(qbaFile, offset + 4);
        r.flags = big32(qbaFile, offset + 8);
        r.drops = big32(qbaFile, offset + 12);
        r.timestamp = qFromBigEndian<quint64>(qbaFile.constData() + offset + 16);
        offset += RecordHeaderSize;
        // Compared unsigned and before the casts to int, so a length of FFFFFFFF is refused here
        // instead of turning negative.
        if (r.includedLength > quint32(qbaFile.size() - offset)) {
            *qsError = QStringLiteral("truncated record data at %1").arg(offset);
            return false;
        }
        r.data = qbaFile.mid(offset, int(r.includedLength));
        offset += int(r.includedLength);
        records->append(r);
    }
    return true;
}

} // namespace zt_btsnoop

zt_btsnoop_writer::~zt_btsnoop_writer()
{
    close();
}

bool zt_btsnoop_writer::open(const QString &qsFileName, QString *qsError)
{
    // Closing may still write leftover bytes to the previous file and count them, so the counter
    // is reset afterwards.
    close();
    m_records = 0;
    QString reason;
    const zt_safefile::Outcome outcome = zt_safefile::open(
        m_file, qsFileName, QIODevice::WriteOnly | QIODevice::Truncate, &reason);
    if (outcome != zt_safefile::Outcome::Opened) {
        *qsError = reason;
        return false;
    }
    if (m_file.write(zt_btsnoop::fileHeader()) != zt_btsnoop::FileHeaderSize) {
        *qsError = m_file.errorString();
        m_file.close();
        return false;
    }
    m_file.flush();
    return true;
}

void zt_btsnoop_writer::close()
{
    if (!m_file.isOpen())
        return;
    // Must come before the file is closed, since write() drops packets once it is.
    writeReceived(m_splitter.flush());
    m_file.close();
}

void zt_btsnoop_writer::sent(const QByteArray &qbaH4, qint64 unixUs)
{
    // A partial reply left over belongs before the next command in the capture.
    writeReceived(m_splitter.flush());
    write(qbaH4, false, unixUs);
}

void zt_btsnoop_writer::received(const QByteArray &qbaChunk, qint64 unixUs)
{
    writeReceived(m_splitter.feed(qbaChunk, unixUs));
}

void zt_btsnoop_writer::write(const QByteArray &qbaH4, bool bReceived, qint64 unixUs)
{
    if (!m_file.isOpen() || qbaH4.isEmpty())
        return;
    m_file.write(zt_btsnoop::record(qbaH4, zt_btsnoop::flagsFor(bReceived, qbaH4), unixUs));
    m_file.flush();
    ++m_records;
}

void zt_btsnoop_writer::writeReceived(const QList<zt_btsnoop::Packet> &packets)
{
    for (const zt_btsnoop::Packet &packet : packets)
        write(packet.bytes, true, packet.unixUs);
}
