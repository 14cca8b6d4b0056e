#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The resource package appended to an executable: the compressed item list followed by a
// 32-byte header at the very end of the file. The layout is described in docs/package-format.md.
namespace zt_package {

struct Item
{
    QString path; // relative, "/" separated
    QByteArray data;
};

enum class Status { NoPackage, Valid, Corrupt };

struct Package
{
    Status status = Status::NoPackage;
    QList<Item> items;
    // Bytes in front of the package data (the program image) and the check recorded over them.
    qint64 imageLength = 0;
    quint32 imageCrc32 = 0;
};

constexpr int headerLength = 32;

// The most items, and the most bytes of the uncompressed item list, a package may hold.
constexpr int maxItems = 4096;
constexpr qint64 maxListBytes = 64 * 1024 * 1024;

// The bytes to append to qbaProgramImage: the compressed items and the header. Empty when an
// item path is unsafe, there are more than maxItems items or more than maxListBytes to pack,
// or a size does not fit the header's 32-bit fields.
QByteArray buildTail(const QByteArray &qbaProgramImage, const QList<Item> &items);

// Valid only when header, checksums, sizes, the item list and every item path are sound;
// NoPackage when the file does not end in a header of ours; Corrupt otherwise (no items then).
Package parse(const QByteArray &qbaFileImage);

// CRC-32 (zlib) of the first i64Length bytes of qbaFileImage: the check over the program image.
quint32 imageCrc32(const QByteArray &qbaFileImage, qint64 i64Length);

// True for a path that stays inside the folder it is unpacked into.
bool isSafeItemPath(const QString &qsPath);

// Writes every item below qsFolder (created if missing). On any failure everything written is
// removed again and false returned; on success writtenPaths gets the files, then the folder.
bool unpack(const QList<Item> &items, const QString &qsFolder, QStringList *writtenPaths);

} // namespace zt_package
