// The resource package parser on a damaged or hostile file image. The first byte picks how
// deep the input goes: as the whole file, as package data behind a sound header, or as the
// item list compressed and framed with sound checksums, so the inner parsers are reached too.
#include "fuzz_common.h"
#include "zt_package.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <zlib.h>

#include <cstdint>
#include <cstdlib>

namespace {

quint32 crc32Of(const QByteArray &qbaBytes)
{
    return quint32(crc32(crc32(0, Z_NULL, 0), reinterpret_cast<const Bytef *>(qbaBytes.constData()),
                         uInt(qbaBytes.size())));
}

// A file image: program image, the data as given, and a header whose checksums fit both.
QByteArray framed(const QByteArray &qbaImage, const QByteArray &qbaData)
{
    char header[zt_package::headerLength] = {};
    qToLittleEndian<quint16>(zt_package::headerLength, header + 0);
    qToLittleEndian<quint16>(2, header + 4);
    qToLittleEndian<quint16>(qChecksum(qbaData.constData(), uint(qbaData.size())), header + 6);
    qToLittleEndian<quint32>(crc32Of(qbaData), header + 8);
    qToLittleEndian<quint32>(quint32(qbaData.size()), header + 12);
    memcpy(header + 16, "ZTPKG02", 8);
    qToLittleEndian<quint32>(quint32(qbaImage.size()), header + 24);
    qToLittleEndian<quint32>(crc32Of(qbaImage), header + 28);
    qToLittleEndian<quint16>(qChecksum(header + 4, zt_package::headerLength - 4), header + 2);
    return qbaImage + qbaData + QByteArray(header, zt_package::headerLength);
}

// Unpacks into a folder of a scratch tree and checks that nothing lands beside that folder.
void requireUnpackStaysInside(const QList<zt_package::Item> &items)
{
    static QTemporaryDir scratch;
    require(scratch.isValid());
    const QString folder = scratch.filePath(QStringLiteral("inner/folder"));
    QStringList written;
    if (zt_package::unpack(items, folder, &written)) {
        for (const QString &path : qAsConst(written))
            require(QFileInfo(path).absoluteFilePath().startsWith(QDir(folder).absolutePath()));
    }
    QDir(folder).removeRecursively();
    const QStringList left
        = QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    require(left.isEmpty() || left == QStringList{QStringLiteral("inner")});
    require(QDir(scratch.filePath(QStringLiteral("inner")))
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                .isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const QByteArray image("\x7f"
                           "ELF program image",
                           18);

    QByteArray file;
    switch (data[0] % 3) {
    case 0:
        file = input;
        break;
    case 1:
        file = framed(image, input);
        break;
    default:
        file = framed(image, qCompress(input));
        break;
    }

    const zt_package::Package package = zt_package::parse(file);
    if (package.status != zt_package::Status::Valid) {
        require(package.items.isEmpty());
        return 0;
    }
    for (const zt_package::Item &item : package.items)
        require(zt_package::isSafeItemPath(item.path));
    require(package.imageLength >= 0 && package.imageLength <= file.size());
    requireUnpackStaysInside(package.items);

    // What was accepted must survive being packed again.
    const QByteArray programImage = file.left(int(package.imageLength));
    const QByteArray tail = zt_package::buildTail(programImage, package.items);
    if (tail.isEmpty())
        return 0;
    const zt_package::Package again = zt_package::parse(programImage + tail);
    require(again.status == zt_package::Status::Valid);
    require(again.items.size() == package.items.size());
    for (int i = 0; i < again.items.size(); ++i) {
        require(again.items.at(i).path == package.items.at(i).path);
        require(again.items.at(i).data == package.items.at(i).data);
    }
    return 0;
}
