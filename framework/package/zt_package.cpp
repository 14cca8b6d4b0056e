/*
 * Appends a compressed list of files to a program image and gets it back out. buildTail serializes
 * the items, compresses them and puts a 32-byte header last, so parse starts from the end of the
 * file and works backwards to the data and the image. Every length read from the file is checked
 * before it sizes a read or an allocation. unpack then writes the items to disk and undoes its
 * work when one fails. Writer and reader share the constants, the checksum helpers and
 * isSafeItemPath, so a change to the layout has to be made on both sides.
 */
#include "zt_package.h"

#include "zt_trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace zt_package {

namespace {

// Sits at bytes 16 to 23 of the header; parse recognizes a package by it even when up to three of
// its bytes differ.
constexpr char tailMagic[8] = {'Z', 'T', 'P', 'K', 'G', '0', '2', '\0'};
// Opens the ZT_PACKAGE_ZIP item list inside the compressed data.
constexpr char ZT_PACKAGE_ZIP[4] = {'Z', 'T', 'P', 'Z'};
// parse accepts exactly this value, so raising it makes packages with the former number come out
// as Corrupt.
constexpr quint16 formatNumber = 2;
// Deflate cannot expand beyond about 1032:1; a larger claim is a forged size.
constexpr quint64 maxDeflateRatio = 1032;
// The package only carries a few documents; a list beyond these is forged or broken, and is
// refused before it can cost memory or time.
constexpr quint64 maxUnpackedSize = quint64(maxListBytes);
constexpr quint32 maxItemCount = quint32(maxItems);
// Path and data length fields: the least an item takes in the list.
constexpr int minItemBytes = 8;

quint32 crc32Of(const char *data, qint64 length)
{
    return quint32(crc32_z(0L, reinterpret_cast<const Bytef *>(data), size_t(length)));
}

// Used over the data and over the header; buildTail and parse must compute it alike, since the
// stored value is compared directly.
quint16 crc16Of(const char *data, qint64 length)
{
    return qChecksum(data, uint(length));
}

// Byte order is fixed here, so the list reads the same on any host; Reader::readLe32 is the
// counterpart.
void appendLe32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// A cursor over the item list. Each read checks what is left before moving, so m_pos never passes
// the end, and a failed read leaves both the position and the output alone. It keeps a reference,
// so the array must outlive it.
class Reader
{
public:
    explicit Reader(const QByteArray &data)
        : m_data(data)
    {}

    bool readLe32(quint32 *value)
    {
        if (m_data.size() - m_pos < 4)
            return false;
        *value = qFromLittleEndian<quint32>(m_data.constData() + m_pos);
        m_pos += 4;
        return true;
    }
    bool readBytes(quint32 length, QByteArray *out)
    {
        // Compared as 64-bit unsigned, so a forged length near 4 GiB is refused here, before the
        // casts to int below.
        if (quint64(m_data.size() - m_pos) < length)
            return false;
        *out = m_data.mid(m_pos, int(length));
        m_pos += int(length);
        return true;
    }
    bool atEnd() const { return m_pos == m_data.size(); }

private:
    const QByteArray &m_data;
    int m_pos = 0;
};

// Expects the opening bytes, a count, then for each item path length, path, data length and data.
// On failure items may already hold the entries read so far, so the caller must discard it.
bool parseItemList(const QByteArray &list, QList<Item> *items)
{
    if (!list.startsWith(QByteArray::fromRawData(ZT_PACKAGE_ZIP, sizeof ZT_PACKAGE_ZIP)))
        return false;
    // A view without a copy: list has to stay alive and unchanged while body is read.
    const QByteArray body = QByteArray::fromRawData(list.constData() + sizeof ZT_PACKAGE_ZIP,
                                                    list.size() - int(sizeof ZT_PACKAGE_ZIP));
    Reader reader(body);
    quint32 count = 0;
    // Tested before reserve, so a forged count cannot claim memory: 3 items need at least 24 bytes
    // in the body.
    if (!reader.readLe32(&count) || count > maxItemCount
        || quint64(count) * minItemBytes > quint64(body.size()))
        return false;
    items->reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        quint32 pathLength = 0;
        quint32 dataLength = 0;
        QByteArray rawPath;
        Item item;
        if (!reader.readLe32(&pathLength) || !reader.readBytes(pathLength, &rawPath)
            || !reader.readLe32(&dataLength) || !reader.readBytes(dataLength, &item.data))
            return false;
        item.path = QString::fromUtf8(rawPath);
        // Invalid UTF-8 is replaced during decoding, so converting back gives other bytes and the
        // item is refused.
        if (item.path.toUtf8() != rawPath || !isSafeItemPath(item.path))
            return false;
        items->append(item);
    }
    // Bytes left after the last item make the whole list invalid.
    return reader.atEnd();
}

// Records what writeItem creates, in order of creation. Anything that existed before must not be
// entered, because undo deletes all that is listed.
struct UnpackRollback
{
    QStringList files;
    QStringList folders;

    void undo()
    {
        for (auto it = files.crbegin(); it != files.crend(); ++it)
            QFile::remove(*it);
        // Backwards, because a parent is recorded before its subfolder and rmdir only removes
        // empty folders; for the same reason the files go first.
        for (auto it = folders.crbegin(); it != folders.crend(); ++it)
            QDir().rmdir(*it);
        files.clear();
        folders.clear();
    }
};

// Creates the folders of the path one at a time, then the file. For "a/b/c.txt" the loop visits
// root/a and root/a/b, and c.txt is left as the target name. The path must have passed
// isSafeItemPath, as nothing here looks for "..".
bool writeItem(const QString &qsRoot, const Item &item, UnpackRollback *rollback)
{
    const QStringList segments = item.path.split(QLatin1Char('/'));
    QString folder = qsRoot;
    for (int i = 0; i + 1 < segments.size(); ++i) {
        folder += QLatin1Char('/') + segments.at(i);
        const QFileInfo info(folder);
        // An existing link could point anywhere, so nothing is written through one.
        if (info.isSymLink())
            return false;
        // A folder already there is used but not recorded, so a rollback leaves it in place.
        if (info.exists()) {
            if (!info.isDir())
                return false;
            continue;
        }
        if (!QDir().mkdir(folder))
            return false;
        rollback->folders.append(folder);
    }
    const QString target = folder + QLatin1Char('/') + segments.last();
    QFile file(target);
    // NewOnly never follows a link and never replaces a file the package did not write.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    // Recorded only once the open has succeeded, so undo cannot delete a file that was there
    // before, yet early enough to cover a partial write.
    rollback->files.append(target);
    if (file.write(item.data) != item.data.size())
        return false;
    // Closing flushes the buffer, so a full disk may show only in the error read afterwards.
    file.close();
    return file.error() == QFileDevice::NoError;
}

} // namespace

// A length beyond the end of the array is cut to its size.
quint32 imageCrc32(const QByteArray &qbaFileImage, qint64 i64Length)
{
    return crc32Of(qbaFileImage.constData(), std::min<qint64>(i64Length, qbaFileImage.size()));
}

bool isSafeItemPath(const QString &qsPath)
{
    if (qsPath.isEmpty() || qsPath.startsWith(QLatin1Char('/')))
        return false;
    for (const QChar ch : qsPath) {
        // Backslash and colon are separators or drive and stream markers on Windows; a control
        // character (a NUL above all) would cut the name short in the system call.
        if (ch == QLatin1Char('\\') || ch == QLatin1Char(':') || ch.unicode() < 0x20
            || ch.unicode() == 0x7f)
            return false;
    }
    const QStringList segments = qsPath.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        // Windows drops trailing dots and blanks, so ". ." would still mean the parent.
        const bool onlyDotsAndBlanks = std::all_of(segment.cbegin(), segment.cend(), [](QChar c) {
            return c == QLatin1Char('.') || c == QLatin1Char(' ');
        });
        // An empty segment counts too, as all_of is true for no characters: "a//b" and "a/" are
        // refused along with "a/../b".
        if (onlyDotsAndBlanks)
            return false;
    }
    return true;
}

// The tail fits only this exact image, whose length and CRC-32 go into the header. An empty item
// list is allowed and parses as Valid with no items.
QByteArray buildTail(const QByteArray &qbaProgramImage, const QList<Item> &items)
{
    constexpr quint64 fieldMax = std::numeric_limits<quint32>::max();
    if (quint64(qbaProgramImage.size()) > fieldMax || quint64(items.size()) > maxItemCount)
        return QByteArray();

    // One item "a.txt" with 3 data bytes gives 24 bytes: 4 opening, 4 count, 4 + 5 for the path, 4
    // + 3 for the data.
    QByteArray list(ZT_PACKAGE_ZIP, sizeof ZT_PACKAGE_ZIP);
    appendLe32(list, quint32(items.size()));
    for (const Item &item : items) {
        if (!isSafeItemPath(item.path))
            return QByteArray();
        const QByteArray path = item.path.toUtf8();
        appendLe32(list, quint32(path.size()));
        list.append(path);
        appendLe32(list, quint32(item.data.size()));
        list.append(item.data);
    }
    if (quint64(list.size()) > maxUnpackedSize)
        return QByteArray();
    // qCompress puts a 4-byte big-endian size in front; it belongs to the data, so the length and
    // both checksums below include it.
    const QByteArray data = qCompress(list, 9);

    char header[headerLength] = {};
    qToLittleEndian<quint16>(headerLength, header + 0);
    qToLittleEndian<quint16>(formatNumber, header + 4);
    qToLittleEndian<quint16>(crc16Of(data.constData(), data.size()), header + 6);
    qToLittleEndian<quint32>(crc32Of(data.constData(), data.size()), header + 8);
    qToLittleEndian<quint32>(quint32(data.size()), header + 12);
    std::memcpy(header + 16, tailMagic, sizeof tailMagic);
    qToLittleEndian<quint32>(quint32(qbaProgramImage.size()), header + 24);
    qToLittleEndian<quint32>(crc32Of(qbaProgramImage.constData(), qbaProgramImage.size()),
                             header + 28);
    // Must come last: it covers bytes 4 to 31, which all have to be filled in by now.
    qToLittleEndian<quint16>(crc16Of(header + 4, headerLength - 4), header + 2);

    return data + QByteArray(header, headerLength);
}

// Status stays NoPackage until the marker is recognized, then Corrupt until every check has
// passed. The image checksum is only handed back; comparing it with imageCrc32() is left to the
// caller.
Package parse(const QByteArray &qbaFileImage)
{
    Package package;
    const qint64 fileSize = qbaFileImage.size();
    if (fileSize < headerLength)
        return package;
    const char *header = qbaFileImage.constData() + fileSize - headerLength;
    // A marker with a few damaged bytes is still ours, so a flipped marker byte counts as
    // tampering rather than as a program without package.
    int markerMatches = 0;
    for (size_t i = 0; i < sizeof tailMagic; ++i)
        markerMatches += header[16 + i] == tailMagic[i] ? 1 : 0;
    if (markerMatches < 5)
        return package;

    package.status = Status::Corrupt;
    if (qFromLittleEndian<quint16>(header + 0) != headerLength
        || qFromLittleEndian<quint16>(header + 2) != crc16Of(header + 4, headerLength - 4)
        || qFromLittleEndian<quint16>(header + 4) != formatNumber)
        return package;

    const quint32 dataLength = qFromLittleEndian<quint32>(header + 12);
    const quint32 imageLength = qFromLittleEndian<quint32>(header + 24);
    // The three parts must fill the file exactly: with 1132 bytes and 100 of data, the image has
    // to be 1000. This also keeps the data pointer below inside the array.
    if (dataLength > fileSize - headerLength
        || qint64(imageLength) != fileSize - headerLength - dataLength)
        return package;
    const char *data = qbaFileImage.constData() + imageLength;
    if (qFromLittleEndian<quint16>(header + 6) != crc16Of(data, dataLength)
        || qFromLittleEndian<quint32>(header + 8) != crc32Of(data, dataLength))
        return package;

    // qCompress puts the uncompressed size in front; qUncompress would allocate whatever it says.
    if (dataLength < 4)
        return package;
    const quint32 unpackedSize = qFromBigEndian<quint32>(data);
    if (unpackedSize > maxUnpackedSize || unpackedSize > quint64(dataLength) * maxDeflateRatio)
        return package;
    const QByteArray list = qUncompress(QByteArray::fromRawData(data, int(dataLength)));
    // A failed decompression gives an empty array. If the claimed size is 0 as well, parseItemList
    // refuses it for lack of the opening bytes.
    if (quint64(list.size()) != unpackedSize)
        return package;

    QList<Item> items;
    if (!parseItemList(list, &items))
        return package;

    package.status = Status::Valid;
    package.items = items;
    package.imageLength = imageLength;
    package.imageCrc32 = qFromLittleEndian<quint32>(header + 28);
    return package;
}

// Stops at the first item that fails. Two items with the same path fail as well, since the second
// finds its file already there.
bool unpack(const QList<Item> &items, const QString &qsFolder, QStringList *writtenPaths)
{
    ZT_TRACE::instance().functionEnter(QStringLiteral("zt_package::unpack"));
    const QString root = QDir::cleanPath(qsFolder);
    bool ok = QDir().mkpath(root);
    UnpackRollback rollback;
    for (const Item &item : items) {
        if (!ok)
            break;
        // Checked again because the items may come from a caller rather than from parse.
        ok = isSafeItemPath(item.path) && writeItem(root, item, &rollback);
    }
    if (!ok) {
        // writeItem has returned, so its file is closed and can be removed on Windows too.
        rollback.undo();
    } else if (writtenPaths) {
        writtenPaths->append(rollback.files);
        writtenPaths->append(qsFolder);
    }
    ZT_TRACE::instance().functionLeave(
        QStringLiteral("zt_package::unpack returns %1 in %2")
            .arg(ok ? QStringLiteral("true") : QStringLiteral("false"), root));
    return ok;
}

} // namespace zt_package
