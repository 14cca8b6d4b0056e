#pragma once

#include "zt_file_list_item.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QList>
#include <QString>

// Pure pieces of the web service protocol: no I/O, no clock, no settings.
namespace zt_trup_codec {

// The C runtime generator of the original platform, so every build derives the same numbers
// from the same seed: 0 to 32767.
class MsvcRand
{
public:
    explicit MsvcRand(quint32 u32Seed = 1)
        : m_state(u32Seed)
    {}
    void seed(quint32 u32Seed) { m_state = u32Seed; }
    int next()
    {
        m_state = m_state * 214013u + 2531011u;
        return int((m_state >> 16) & 0x7fff);
    }

private:
    quint32 m_state = 1;
};

// Local wall-clock time counted as if it were UTC, in ms since 1970.
qint64 requestTimeStamp(qint64 i64UtcMs, int i32OffsetFromUtcSeconds);
qint64 currentRequestTimeStamp();

// Lowercase hex SHA-256 of key + secret + decimal seconds.
QString signature(const QString &qsApiKey, const QString &qsSecret, qint64 i64Seconds);

// The "a" field of the file-list query for time stamp t (ms, clock offset already added).
QString fileListToken(const QString &qsCustomerId, qint64 i64Stamp);
QByteArray fileListBody(const QString &qsCustomerId, qint64 i64Stamp, const QString &qsFileName);

// The reply body up to its first zero byte, parsed as JSON (null document when unparsable).
QJsonDocument parseEnvelope(const QByteArray &qbaBody);

// 0 unless the value is an integral number that fits.
qint32 integralValue(const QJsonValue &value, qint32 i32Default = 0);
// A JSON value as text: strings as they are, numbers and booleans in their usual form.
QString valueText(const QJsonValue &value);

ZT_FILE_LIST_ITEM parseFileItem(const QJsonValue &value);
// Newest first; items of equal or unknown upload time keep the order of the server.
QList<ZT_FILE_LIST_ITEM> orderFileItems(const QJsonArray &array);

// Server time minus the midpoint of the round trip.
qint64 clockOffset(qint64 i64ServerMs, qint64 i64RequestMark, qint64 i64ReplyMark);
// "data" seconds as ms; false when the value cannot be a time.
bool serverTimeMs(const QJsonValue &data, qint64 *pi64Ms);

// A version text that may become part of a file name.
bool isSafeVersion(const QString &qsVersion);

// received * 100 / total, with the item size standing in for an unknown total; 0 when both are
// unknown.
uint downloadPercent(qint64 i64Received, qint64 i64Total, qint64 i64ItemSize);

QString md5Hex(const QByteArray &qbaData);
bool sameHexDigest(const QString &qsA, const QString &qsB);

} // namespace zt_trup_codec
