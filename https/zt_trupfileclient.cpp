/*
 * Downloads files of the service and fills in an item's data only when length and MD5 digest match
 * what the item announces. download() joins the address, refuses it if it leaves the service, and
 * otherwise starts a guarded request with the item kept in m_items under its reply. Progress
 * signals read the item there; replyFinished() takes it out, checks the body and sorts out
 * failures. Early refusals and finished replies both end in finish(), which emits the closing
 * signals.
 */
#include "zt_trupfileclient.h"

#include "zt_reply_guard.h"
#include "zt_trup_codec.h"

#include <QCryptographicHash>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {

Q_LOGGING_CATEGORY(lcServer, "sondry.server")

// Sent untranslated; the window translates them in its own context when it shows them.
const char *const kDownloading = QT_TRANSLATE_NOOP("ZT_MainWindow", "It is downloading...");
const char *const kDownloaded
    = QT_TRANSLATE_NOOP("ZT_MainWindow", "Download the burner firmware successfully");
const char *const kFailed = QT_TRANSLATE_NOOP(
    "ZT_MainWindow", "ERROR: Failed to download the burner firmware, please try again");

// The link comes from the network: it may extend the path but never change where it goes.
bool sameOrigin(const QUrl &base, const QUrl &url)
{
    return zt_reply_guard::sameOrigin(base, url);
}

} // namespace

ZT_trupFileClient::ZT_trupFileClient(QObject *parent)
    : QNetworkAccessManager(parent)
{
    connect(this, &QNetworkAccessManager::finished, this, &ZT_trupFileClient::replyFinished);
}

void ZT_trupFileClient::download(const ZT_FILE_LIST_ITEM &item)
{
    const QUrl base(m_serviceBase);
    // The parts are joined as text, so the link could still change the host: after a base ending
    // in host a and an empty prefix, the link .b/f makes the host a.b, which sameOrigin() refuses.
    const QUrl url(m_serviceBase + m_downloadPrefix + item.link);
    if (!sameOrigin(base, url)) {
        qCWarning(lcServer, "ERROR: Download link refused: it leads away from the service");
        // Emits the closing signals at once, before download() returns, so receivers must be
        // connected by then.
        finish(-51, item);
        return;
    }
    QNetworkRequest request(url);
    // Every hop is checked against the service: the client certificate goes nowhere else.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    // A fourth hop ends the reply with an error of Qt's own; stopOf() then gives None, and
    // finish() falls back to the general failure text.
    request.setMaximumRedirectsAllowed(3);
    request.setSslConfiguration(m_sslConfiguration);
    request.setTransferTimeout(zt_reply_guard::stallTimeoutMs(m_timeoutMs));
    QNetworkReply *reply = get(request);
    if (!reply) {
        finish(-7, item);
        return;
    }
    // Reading stops at the first byte beyond the announced size.
    zt_reply_guard::guard(reply, m_timeoutMs, qMax(item.size, 0), base);
    m_items.insert(reply, item);
    connect(reply, &QNetworkReply::downloadProgress, this, &ZT_trupFileClient::downloadProgress);
    connect(reply, &QNetworkReply::sslErrors, this, &ZT_trupFileClient::sslErrors);
}

void ZT_trupFileClient::downloadProgress(qint64 i64Received, qint64 i64Total)
{
    // sender() names the reply only while its signal is calling this slot, so a direct call would
    // find no item.
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    const qint64 size = m_items.value(reply).size;
    emit fileDownloadProgress(zt_trup_codec::downloadPercent(i64Received, i64Total, size),
                              QString::fromLatin1(kDownloading));
}

void ZT_trupFileClient::replyFinished(QNetworkReply *pReply)
{
    ZT_FILE_LIST_ITEM item = m_items.take(pReply);
    int result = 0;
    QString reason;
    if (pReply->error() != QNetworkReply::NoError) {
        result = pReply->error();
        switch (zt_reply_guard::stopOf(pReply)) {
        case zt_reply_guard::Stop::TimedOut:
            result = QNetworkReply::TimeoutError;
            reason = tr("ERROR: The download did not complete within %1 ms and was given up")
                         .arg(m_timeoutMs);
            break;
        case zt_reply_guard::Stop::TooLarge:
            result = -51;
            // Without a usable size every download fails its length check anyway.
            if (item.size > 0)
                reason = tr("ERROR: The download is larger than the %1 bytes announced and was "
                            "stopped")
                             .arg(item.size);
            break;
        case zt_reply_guard::Stop::RedirectRefused:
            result = -51;
            reason = tr("ERROR: The download was redirected away from the service and was "
                        "refused");
            break;
        case zt_reply_guard::Stop::None:
            break;
        }
    } else {
        const QByteArray body = pReply->readAll();
        const QByteArray digest = QCryptographicHash::hash(body, QCryptographicHash::Md5);
        // All three must hold: an empty checksum is refused, and a body of 999 bytes for a size of
        // 1000 gives -51 whatever its digest. The hex text may be in either case, since the
        // decoded bytes are compared.
        if (body.size() == item.size && !item.checksum.isEmpty()
            && digest == QByteArray::fromHex(item.checksum.toLatin1()))
            item.data = body;
        else
            result = -51;
    }
    pReply->deleteLater();
    finish(result, item, reason);
}

void ZT_trupFileClient::sslErrors(QList<QSslError>)
{
    // Not ignored: the reply ends with a network error and is reported from replyFinished.
}

// Progress goes to 100 on failure as well as on success, and fileDownloadDone comes last. A reason
// is logged and shown as given; without one, code 0 selects the success text and any other code
// the general failure text.
void ZT_trupFileClient::finish(int i32Error, const ZT_FILE_LIST_ITEM &item, const QString &qsReason)
{
    if (!qsReason.isEmpty())
        qCWarning(lcServer, "%s", qUtf8Printable(qsReason));
    const QString message = !qsReason.isEmpty()
                                ? qsReason
                                : QString::fromLatin1(i32Error == 0 ? kDownloaded : kFailed);
    emit fileDownloadProgress(100, message);
    emit fileDownloadMessage(message);
    emit fileDownloadDone(i32Error, item);
}
