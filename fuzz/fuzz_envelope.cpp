// Reply bodies from the web service, read the way each reply handler of the client reads them:
// the envelope, the server time and clock offset, the file list and its ordering, the download
// checks of an offered item, and the fields of a remote call or plain "ok" reply.

// Qt's JSON parser leaks on repeated keys. Naming it needs stacks unwound through Qt's own
// frames, which makes every allocation slow, so what Qt Core allocates for itself is let go
// instead; whatever this code allocates is still checked.
#define SONDRY_FUZZ_MORE_SUPPRESSIONS "leak:libQt5Core.so\n"
#include "fuzz_common.h"
#include "zt_trup_codec.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

void serverTime(const QJsonObject &object)
{
    qint64 serverMs = 0;
    if (!zt_trup_codec::serverTimeMs(object.value(QLatin1String("data")), &serverMs))
        return;
    // Marks as the client takes them: around now, the reply a little after the request.
    const qint64 requestMark = 1767139200000;
    const qint64 offset = zt_trup_codec::clockOffset(serverMs, requestMark, requestMark + 850);
    require(offset == serverMs - requestMark - 425);
    const qint64 stamp = requestMark + offset;
    require(!zt_trup_codec::fileListToken(QStringLiteral("C0001"), stamp).isEmpty());
}

void fileList(const QJsonObject &object)
{
    const QJsonValue data = object.value(QLatin1String("data"));
    if (!data.isArray())
        return;
    const QJsonArray array = data.toArray();
    const QList<ZT_FILE_LIST_ITEM> items = zt_trup_codec::orderFileItems(array);
    require(items.size() == array.size());
    bool unknownSeen = false;
    qint64 previous = std::numeric_limits<qint64>::max();
    for (const ZT_FILE_LIST_ITEM &item : items) {
        if (item.uptime.isEmpty()) {
            unknownSeen = true;
        } else {
            // Items with an upload time come first, newest first.
            require(!unknownSeen);
            require(item.uptimeMs <= previous);
            previous = item.uptimeMs;
        }
        const bool safe = zt_trup_codec::isSafeVersion(item.version);
        require(!safe
                || (!item.version.contains(QLatin1Char('/'))
                    && !item.version.contains(QLatin1String(".."))));
        require(zt_trup_codec::downloadPercent(item.size / 2, -1, item.size) <= 100);
        require(!zt_trup_codec::sameHexDigest(QString(), item.checksum));
    }
}

void remoteCall(const QJsonObject &object)
{
    const qint32 retcode
        = zt_trup_codec::integralValue(object.value(QLatin1String("retcode")), -51);
    const QJsonValue retValue = object.value(QLatin1String("retcode"));
    if (!retValue.isDouble())
        require(retcode == -51);
    zt_trup_codec::valueText(object.value(QLatin1String("output")));
    zt_trup_codec::valueText(object.value(QLatin1String("data")));
    zt_trup_codec::valueText(object.value(QLatin1String("code")));
}

} // namespace

// Qt builds its locale and time-zone data on first use and keeps it; build it before the first
// input so that this one-time allocation is not taken for a leak of that input.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zt_trup_codec::parseFileItem(
        QJsonObject{{QStringLiteral("uptime"), QStringLiteral("2026-11-02T10:00:00Z")}});
    zt_trup_codec::parseFileItem(
        QJsonObject{{QStringLiteral("uptime"), QStringLiteral("2026-11-02T10:00:00+08:00")}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), int(size));
    const QJsonDocument document = zt_trup_codec::parseEnvelope(body);
    const QJsonObject object = document.object();
    serverTime(object);
    fileList(object);
    remoteCall(object);
    // A bare value or array where an item is expected.
    if (document.isArray()) {
        const QJsonArray array = document.array();
        if (!array.isEmpty())
            zt_trup_codec::parseFileItem(array.first());
    }
    return 0;
}
