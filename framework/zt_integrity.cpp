#include "zt_integrity.h"

#include "zt_trace.h"

#include <QCryptographicHash>
#include <QFile>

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
    QFile file(qsPath);
    if (!file.open(QIODevice::ReadOnly))
        return Result::Unreadable;
    const qint64 expectedSize = file.size();
    const QByteArray image = file.readAll();
    if (image.size() != expectedSize)
        return Result::Unreadable;
    return checkWhole(image, parsed);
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

QString md5Hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

} // namespace zt_integrity
