/*
 * Ends network replies that run too long, grow too large or leave their origin. guard() hangs a
 * timer and signal handlers on a reply; the first limit hit goes through stop(), which writes the
 * cause into a property of the reply and aborts it. The caller's finished handler then asks
 * stopOf() for that cause, so the reply itself carries the state.
 */
#include "zt_reply_guard.h"

#include "zt_settings.h"

#include <QTimer>

namespace zt_reply_guard {

namespace {

const char kStopProperty[] = "zt_reply_guard_stop";

void stop(QNetworkReply *pReply, Stop why)
{
    // The first cause wins: a limit hit later must not overwrite it.
    if (!pReply->isRunning() || pReply->property(kStopProperty).isValid())
        return;
    // Stored before abort(), which emits finished: a handler calling stopOf() there must already
    // find the cause.
    pReply->setProperty(kStopProperty, int(why));
    pReply->abort();
}

} // namespace

int stallTimeoutMs(int i32TimeoutMs)
{
    return qMin(i32TimeoutMs, 30000);
}

int timeoutFromSettings()
{
    bool ok = false;
    const int value = readSetting(QStringLiteral("SERVER/timeout_ms")).toInt(&ok);
    return ok && value > 0 ? value : DefaultTimeoutMs;
}

void guard(QNetworkReply *pReply, int i32TimeoutMs, qint64 i64MaxBytes, const QUrl &origin)
{
    auto *deadline = new QTimer(pReply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, pReply,
                     [pReply] { stop(pReply, Stop::TimedOut); });
    deadline->start(i32TimeoutMs);

    QObject::connect(pReply, &QNetworkReply::metaDataChanged, pReply, [pReply, i64MaxBytes] {
        bool ok = false;
        const qint64 announced
            = pReply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        // Without a Content-Length header ok is false, and the count of received bytes alone sets
        // the bound.
        if (ok && announced > i64MaxBytes)
            stop(pReply, Stop::TooLarge);
    });
    // Progress counts what came, read or not: the reply never holds more than the bound and
    // one piece.
    QObject::connect(pReply, &QNetworkReply::downloadProgress, pReply,
                     [pReply, i64MaxBytes](qint64 i64Received, qint64) {
                         if (i64Received > i64MaxBytes)
                             stop(pReply, Stop::TooLarge);
                     });
    QObject::connect(pReply, &QNetworkReply::redirected, pReply, [pReply, origin](const QUrl &url) {
        if (sameOrigin(origin, url))
            emit pReply->redirectAllowed();
        else
            stop(pReply, Stop::RedirectRefused);
    });
}

Stop stopOf(const QNetworkReply *pReply)
{
    const QVariant why = pReply->property(kStopProperty);
    if (why.isValid())
        return Stop(why.toInt());
    return pReply->error() == QNetworkReply::OperationCanceledError ? Stop::TimedOut : Stop::None;
}

bool sameOrigin(const QUrl &base, const QUrl &url)
{
    // A missing port counts as 443 on both sides, so a base without one matches a URL that names
    // 443.
    return url.isValid() && url.scheme() == base.scheme() && url.host() == base.host()
           && url.port(443) == base.port(443) && url.userInfo().isEmpty();
}

} // namespace zt_reply_guard
