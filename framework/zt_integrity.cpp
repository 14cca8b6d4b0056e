#include "zt_integrity.h"

#include "zt_trace.h"

#include <QCryptographicHash>
#include <QFile>

#include <limits>

namespace zt_integrity {

namespace {

Result checkWhole(const QByteArray &qbaImage, zt_package::Package *parsed)
{
    const zt_package::Package package = zt_package::parse(qbaImage);
    if (parsed)
        *parsed = package;
    switch (package.status) {
    case zt_package::Status::NoPackage:
        return Result::NoPackage;
    case zt_package::Status::Corrupt:
        return Result::Tampered;
    case zt_package::Status::Valid:
        break;
    }
    return zt_package::imageCrc32(qbaImage, package.imageLength) == package.imageCrc32
               ? Result::Intact
               : Result::Tampered;
}

Result check(const QString &qsPath, zt_package::Package *parsed)
{
    const FileImage image(qsPath);
    if (!image.isReadable())
        return Result::Unreadable;
    return checkWhole(image.bytes(), parsed);
}

QString resultName(Result result)
{
    switch (result) {
    case Result::Intact:
        return QStringLiteral("Intact");
    case Result::NoPackage:
        return QStringLiteral("NoPackage");
    case Result::Tampered:
        return QStringLiteral("Tampered");
    case Result::Unreadable:
        return QStringLiteral("Unreadable");
    }
    return QString();
}

} // namespace

Result checkExecutable(const QString &qsPath, zt_package::Package *parsed)
{
    ZT_TRACE::instance().functionEnter(QStringLiteral("zt_integrity::checkExecutable"));
    const Result result = check(qsPath, parsed);
    ZT_TRACE::instance().functionLeave(
        QStringLiteral("zt_integrity::checkExecutable returns %1 in %2")
            .arg(resultName(result), qsPath));
    return result;
}

Result checkImage(const QByteArray &qbaImage, zt_package::Package *parsed)
{
    ZT_TRACE::instance().functionEnter(QStringLiteral("zt_integrity::checkImage"));
    const Result result = checkWhole(qbaImage, parsed);
    ZT_TRACE::instance().functionLeave(
        QStringLiteral("zt_integrity::checkImage returns %1 in %2 bytes")
            .arg(resultName(result))
            .arg(qbaImage.size()));
    return result;
}

FileImage::FileImage(const QString &qsPath)
    : m_file(qsPath)
{
    if (!m_file.open(QIODevice::ReadOnly))
        return;
    const qint64 size = m_file.size();
    // A running program's file cannot be written to, so its mapping stays as it was read.
    if (size > 0 && size <= std::numeric_limits<int>::max()) {
        if (const uchar *mapped = m_file.map(0, size)) {
            m_bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), int(size));
            m_readable = true;
            return;
        }
    }
    m_bytes = m_file.readAll();
    m_readable = m_bytes.size() == size;
}

QString md5Hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

} // namespace zt_integrity
