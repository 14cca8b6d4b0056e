/*
 * Builds the signed texts sent to the web service and reads its replies with defaults for bad
 * fields. For a file list, fileListBody() wraps the token from fileListToken(); parseEnvelope()
 * turns the reply into JSON, and orderFileItems() parses and sorts the entries. The clock helpers
 * supply the time stamp and its correction, the remaining ones check versions, progress and
 * digests.
 */
#include "zt_trup_codec.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zt_trup_codec {

qint64 requestTimeStamp(qint64 i64UtcMs, int i32OffsetFromUtcSeconds)
{
    // At UTC+2 the offset of 7200 s adds 7200000 ms.
    return i64UtcMs + qint64(i32OffsetFromUtcSeconds) * 1000;
}

qint64 currentRequestTimeStamp()
{
    const QDateTime now = QDateTime::currentDateTime();
    return requestTimeStamp(now.toMSecsSinceEpoch(), now.offsetFromUtc());
}

QString signature(const QString &qsApiKey, const QString &qsSecret, qint64 i64Seconds)
{
    const QByteArray text = (qsApiKey + qsSecret + QString::number(i64Seconds)).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

QString fileListToken(const QString &qsCustomerId, qint64 i64Stamp)
{
    // Only the low 32 bits of the stamp seed the generator, so the same stamp gives the same
    // token. Low bits of 1 give 41, written "0029".
    MsvcRand rand(quint32(quint64(i64Stamp) & 0xffffffffu));
    const QString random = QStringLiteral("%1").arg(rand.next(), 4, 16, QLatin1Char('0'));
    const QString stamp = QString::number(i64Stamp, 16);
    const QByteArray seed = (qsCustomerId + random + stamp).toUtf8();
    const QString digest
        = QString::fromLatin1(QCryptographicHash::hash(seed, QCryptographicHash::Sha256).toHex());
    // The digest takes 64 characters and the random part four, as it never exceeds 7fff; the
    // stamp, of varying length, comes last. Both parts are repeated in clear after the digest that
    // covers them.
    return digest + random + stamp;
}

QByteArray fileListBody(const QString &qsCustomerId, qint64 i64Stamp, const QString &qsFileName)
{
    // The name is percent-encoded so that no character of it can start another field.
    return QStringLiteral("a=%1&n=%2")
        .arg(fileListToken(qsCustomerId, i64Stamp),
             QString::fromLatin1(QUrl::toPercentEncoding(qsFileName)))
        .toUtf8();
}

QJsonDocument parseEnvelope(const QByteArray &qbaBody)
{
    // Anything after the zero byte would make the JSON parser reject the whole reply.
    const int zero = qbaBody.indexOf('\0');
    return QJsonDocument::fromJson(zero < 0 ? qbaBody : qbaBody.left(zero));
}

qint32 integralValue(const QJsonValue &value, qint32 i32Default)
{
    if (!value.isDouble())
        return i32Default;
    const double number = value.toDouble();
    // The range is tested before the cast, because converting a double that does not fit is
    // undefined. 3.0 gives 3, while 2.5 and 3000000000 give the default.
    if (std::floor(number) != number || number < std::numeric_limits<qint32>::min()
        || number > std::numeric_limits<qint32>::max())
        return i32Default;
    return qint32(number);
}

QString valueText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble() || value.isBool())
        return value.toVariant().toString();
    // Null, arrays, objects and missing values become an empty text.
    return QString();
}

namespace {

QDateTime uptimeOf(const QJsonObject &object)
{
    return QDateTime::fromString(object.value(QLatin1String("uptime")).toString(), Qt::ISODate);
}

} // namespace

ZT_FILE_LIST_ITEM parseFileItem(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    ZT_FILE_LIST_ITEM item;
    item.size = integralValue(object.value(QLatin1String("size")));
    item.checksum = object.value(QLatin1String("checksum")).toString();
    item.version = object.value(QLatin1String("version")).toString();
    item.readme = object.value(QLatin1String("readme")).toString();
    item.link = object.value(QLatin1String("link")).toString();
    const QDateTime uptime = uptimeOf(object);
    // Without a readable time both fields keep their defaults, an empty text and 0. Otherwise the
    // text is in local time and the user's language, and uptimeMs serves for sorting.
    if (uptime.isValid()) {
        item.uptime = QLocale().toString(uptime.toLocalTime(), QLocale::LongFormat);
        item.uptimeMs = uptime.toMSecsSinceEpoch();
    }
    return item;
}

QList<ZT_FILE_LIST_ITEM> orderFileItems(const QJsonArray &array)
{
    struct Entry
    {
        // Kept apart from uptimeMs, where 0 can mean either an unknown time or the start of 1970.
        bool known = false;
        ZT_FILE_LIST_ITEM item;
    };
    QVector<Entry> entries;
    entries.reserve(array.size());
    for (const QJsonValue &value : array)
        entries.append({uptimeOf(value.toObject()).isValid(), parseFileItem(value)});

    // A full sort, not a neighbour comparison: a list that is not monotonic must still put
    // the newest build first.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        // Items with a known time come before those without.
        if (a.known != b.known)
            return a.known;
        // Two unknown times compare as equal, which lets the stable sort keep the server's order.
        // Times of 100, unknown, 300 come out as 300, 100, unknown.
        return a.known && a.item.uptimeMs > b.item.uptimeMs;
    });
    QList<ZT_FILE_LIST_ITEM> items;
    items.reserve(entries.size());
    for (const Entry &entry : qAsConst(entries))
        items.append(entry.item);
    return items;
}

qint64 clockOffset(qint64 i64ServerMs, qint64 i64RequestMark, qint64 i64ReplyMark)
{
    // Takes the reply to have been stamped halfway through the round trip. Server time 10000 with
    // marks 4000 and 4200 gives 10000 - 4000 - 100 = 5900, the amount to add to the local clock.
    return i64ServerMs - i64RequestMark - (i64ReplyMark - i64RequestMark) / 2;
}

bool serverTimeMs(const QJsonValue &data, qint64 *pi64Ms)
{
    // The limit of 9.0e15 s is 9.0e18 ms, just below the qint64 maximum of about 9.22e18. The
    // output is written only on success.
    const double seconds = data.isDouble() ? data.toDouble() : 0.0;
    // Beyond about 292 million years the millisecond count no longer fits in 64 bits.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 9.0e15)
        return false;
    *pi64Ms = qint64(seconds * 1000.0);
    return true;
}

bool isSafeVersion(const QString &qsVersion)
{
    // \z matches at the very end only, where $ would also accept a trailing line break. Path
    // separators and empty texts fail the pattern; dots are allowed, so ".." needs its own test:
    // "1.2.3" passes, "1..2" does not.
    static const QRegularExpression allowed(QStringLiteral("\\A[A-Za-z0-9._-]+\\z"));
    return allowed.match(qsVersion).hasMatch() && !qsVersion.contains(QLatin1String(".."));
}

uint downloadPercent(qint64 i64Received, qint64 i64Total, qint64 i64ItemSize)
{
    // 0 and -1 both stand for a total the transfer did not report.
    const qint64 total = (i64Total == 0 || i64Total == -1) ? i64ItemSize : i64Total;
    if (total <= 0)
        return 0;
    // Multiplying first keeps the fraction: 512 of 2048 gives 25. The division truncates, so 100
    // appears only when the total is reached.
    return uint(i64Received * 100 / total);
}

QString md5Hex(const QByteArray &qbaData)
{
    return QString::fromLatin1(QCryptographicHash::hash(qbaData, QCryptographicHash::Md5).toHex());
}

bool sameHexDigest(const QString &qsA, const QString &qsB)
{
    // An empty digest matches nothing, not even another empty one, so an item without a checksum
    // never compares as equal.
    return !qsA.isEmpty() && qsA.compare(qsB, Qt::CaseInsensitive) == 0;
}

} // namespace zt_trup_codec
