/*
 * Carries the server client's requests over one network manager and hands their outcomes to the
 * listener. configure() must come first: it reads the certificates and the key into the TLS
 * settings and takes the timeout that later requests use. get(), post() and postForm() send a
 * request and pass the reply to watch(), which notes its kind in m_requests and sets the guard.
 * When a reply ends, finished() looks the kind up again, turns a failure into a code and a text
 * and calls the listener. Downloads take another path, through a file client with its own manager.
 */
#include "zt_trup_session.h"

#include "zt_reply_guard.h"
#include "zt_settings.h"
#include "zt_trupfileclient.h"

#include <QCoreApplication>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>
#include <QUrl>

namespace {

const char *const kLatestTool = "ERROR: Failed to connect to server, please use the latest tool";
const char *const kNetwork
    = "ERROR: Failed to connect to server, please check if the network is available";
const char *const kNoMemory = "ERROR: No more memory";

// An empty path fails without touching the disk; an empty file counts as read, with pbOk true and
// no data.
QByteArray readWhole(const QString &qsPath, bool *pbOk)
{
    QFile file(qsPath);
    *pbOk = !qsPath.isEmpty() && file.open(QIODevice::ReadOnly);
    return *pbOk ? file.readAll() : QByteArray();
}

// The name is put between the quotes as it is, so it must hold no double quote itself; the value
// travels as UTF-8 in the body.
QHttpPart formPart(const QString &qsName, const QString &qsValue)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text"));
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"").arg(qsName));
    part.setBody(qsValue.toUtf8());
    return part;
}

} // namespace

zt_trup_session::zt_trup_session(zt_trup_listener *listener, QObject *parent)
    : zt_trup_transport(parent)
    , m_listener(listener)
{}

// Goes on after a problem, so one call can report several files, and still builds the TLS settings
// from whatever could be read. Messages are appended to problems, which must not be null. Call it
// before the first download: the file client is given these values once, when it is made.
void zt_trup_session::configure(const QString &qsServiceBase,
                                const QString &qsDownloadPrefix,
                                const QByteArray &qbaKeyPassphrase,
                                QStringList *problems)
{
    m_serviceBase = qsServiceBase;
    m_downloadPrefix = qsDownloadPrefix;
    m_timeoutMs = zt_reply_guard::timeoutFromSettings();

    const auto fileOf = [problems](const char *key, QByteArray *pqbaData) {
        const QString path = readSetting(QString::fromLatin1(key));
        bool ok = false;
        *pqbaData = readWhole(path, &ok);
        if (!ok)
            *problems << QStringLiteral("%1 (%2) cannot be read").arg(QLatin1String(key), path);
        return ok;
    };
    QByteArray data;
    QSslCertificate localCertificate;
    if (fileOf("SERVER/client_cert", &data)) {
        localCertificate = QSslCertificate(data, QSsl::Pem);
        if (localCertificate.isNull())
            *problems << QStringLiteral("SERVER/client_cert is not a PEM certificate");
    }
    QSslKey privateKey;
    if (fileOf("SERVER/client_key", &data)) {
        // Qt gives a null key both for a wrong pass phrase and for data of another kind, hence the
        // message that names both.
        privateKey = QSslKey(data, QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey, qbaKeyPassphrase);
        if (privateKey.isNull())
            *problems << QStringLiteral("SERVER/client_key is not an RSA key in PEM form "
                                        "or its pass phrase is wrong");
    }
    QList<QSslCertificate> authorities;
    if (fileOf("SERVER/ca_cert", &data)) {
        // This constructor takes one certificate, so a PEM file with several adds only its first.
        authorities << QSslCertificate(data, QSsl::Pem);
        if (authorities.last().isNull())
            *problems << QStringLiteral("SERVER/ca_cert is not a PEM certificate");
    }
    if (fileOf("SERVER/ca_cert_der", &data)) {
        authorities << QSslCertificate(data, QSsl::Der);
        if (authorities.last().isNull())
            *problems << QStringLiteral("SERVER/ca_cert_der is not a DER certificate");
    }

    m_sslConfiguration = QSslConfiguration::defaultConfiguration();
    m_sslConfiguration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_sslConfiguration.setProtocol(QSsl::AnyProtocol);
    m_sslConfiguration.setLocalCertificate(localCertificate);
    m_sslConfiguration.setPrivateKey(privateKey);
    // Replaces the default list, so a server certificate has to lead to one of the authorities
    // read above, not to one the system knows.
    m_sslConfiguration.setCaCertificates(authorities);
}

QNetworkAccessManager *zt_trup_session::manager()
{
    // Made on the first request, in the client's own thread: the network stack (bearer
    // plugins, a system-bus attempt) costs the window nothing while no request is sent.
    if (!m_manager) {
        m_manager = new QNetworkAccessManager(this);
        connect(m_manager, &QNetworkAccessManager::finished, this, &zt_trup_session::finished);
    }
    return m_manager;
}

QNetworkRequest zt_trup_session::request(const QString &qsPath) const
{
    // Base and path are joined as text, with no slash put between them.
    QNetworkRequest request(QUrl(m_serviceBase + qsPath));
    request.setSslConfiguration(m_sslConfiguration);
    // Two time limits work side by side: with the default of 60000 ms, 30000 ms without data end
    // the request, while the guard set in watch() ends it after 60000 ms even if data keeps
    // coming.
    request.setTransferTimeout(zt_reply_guard::stallTimeoutMs(m_timeoutMs));
    return request;
}

// A missing reply is answered on the spot, so the listener can be called before get() or post()
// has returned. Otherwise the entry made here tells finished() which kind of request has ended.
void zt_trup_session::watch(QNetworkReply *pReply, zt_trup_request request)
{
    if (!pReply) {
        m_listener->answered(request, {-7, QString::fromLatin1(kNoMemory), {}});
        return;
    }
    m_requests.insert(pReply, request);
    zt_reply_guard::guard(pReply, m_timeoutMs, zt_reply_guard::MaxJsonBytes);
    connect(pReply, &QNetworkReply::sslErrors, this, &zt_trup_session::replySslErrors);
}

void zt_trup_session::get(zt_trup_request request, const QString &qsPath)
{
    watch(manager()->get(this->request(qsPath)), request);
}

void zt_trup_session::post(zt_trup_request request,
                           const QString &qsPath,
                           const QByteArray &qbaBody)
{
    QNetworkRequest formRequest = this->request(qsPath);
    formRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/x-www-form-urlencoded"));
    watch(manager()->post(formRequest, qbaBody), request);
}

void zt_trup_session::postForm(zt_trup_request request,
                               const QString &qsPath,
                               const QList<QPair<QString, QString>> &fields)
{
    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto &field : fields)
        multiPart->append(formPart(field.first, field.second));
    QNetworkReply *reply = manager()->post(this->request(qsPath), multiPart);
    // Qt reads the parts while it sends, so the multipart must live as long as the reply; as its
    // child it is deleted with it. Without a reply nothing else would own it.
    if (reply)
        multiPart->setParent(reply);
    else
        delete multiPart;
    watch(reply, request);
}

void zt_trup_session::download(const ZT_FILE_LIST_ITEM &item)
{
    if (!m_fileClient) {
        m_fileClient = new ZT_trupFileClient(this);
        m_fileClient->setServiceBase(m_serviceBase);
        m_fileClient->setDownloadPrefix(m_downloadPrefix);
        m_fileClient->setSslConfiguration(m_sslConfiguration);
        m_fileClient->setTimeout(m_timeoutMs);
        connect(m_fileClient, &ZT_trupFileClient::fileDownloadProgress, this,
                [this](uint u32Progress, const QString &qsMessage) {
                    m_listener->downloadProgress(u32Progress, qsMessage);
                });
        connect(m_fileClient, &ZT_trupFileClient::fileDownloadMessage, this,
                [this](const QString &qsMessage) { m_listener->downloadMessage(qsMessage); });
        connect(m_fileClient, &ZT_trupFileClient::fileDownloadDone, this,
                [this](int i32Error, const ZT_FILE_LIST_ITEM &done) {
                    m_listener->downloadDone(i32Error, done);
                });
    }
    m_fileClient->download(item);
}

// Success returns 0 and leaves the message untouched. The guard's cause is asked before Qt's code
// is used, since an abort shows there only as a cancelled operation: a timeout becomes
// TimeoutError and an oversized answer -51.
int zt_trup_session::networkOutcome(QNetworkReply *pReply, QString *pqsMessage) const
{
    const QNetworkReply::NetworkError error = pReply->error();
    if (error == QNetworkReply::NoError)
        return 0;
    switch (zt_reply_guard::stopOf(pReply)) {
    case zt_reply_guard::Stop::TimedOut:
        *pqsMessage = QCoreApplication::translate(
                          "ZT_trupClient",
                          "ERROR: Failed to connect to server: no complete answer within %1 ms, "
                          "please check if the network is available")
                          .arg(m_timeoutMs);
        return QNetworkReply::TimeoutError;
    case zt_reply_guard::Stop::TooLarge:
        *pqsMessage = QCoreApplication::translate(
                          "ZT_trupClient",
                          "ERROR: The server's answer is larger than %1 bytes; it was refused")
                          .arg(zt_reply_guard::MaxJsonBytes);
        return -51;
    case zt_reply_guard::Stop::RedirectRefused:
    case zt_reply_guard::Stop::None:
        break;
    }
    *pqsMessage = QString::fromLatin1(error == QNetworkReply::ContentNotFoundError ? kLatestTool
                                                                                   : kNetwork);
    return error;
}

void zt_trup_session::finished(QNetworkReply *pReply)
{
    const zt_trup_request request = m_requests.take(pReply);
    zt_trup_answer answer;
    answer.error = networkOutcome(pReply, &answer.message);
    // A log reply counts by its network code alone.
    if (request == zt_trup_request::Log)
        answer.error = pReply->error();
    // For a Log request Qt's plain code has replaced the mapped one, so a timeout by the guard
    // arrives as OperationCanceledError. The body is read on success alone; a failed answer
    // carries an empty one.
    if (answer.error == 0)
        answer.body = pReply->readAll();
    // Deferred, because this runs inside a signal that concerns the reply; the answer holds its
    // own copy of the body.
    pReply->deleteLater();
    m_listener->answered(request, answer);
}

void zt_trup_session::replySslErrors(const QList<QSslError> &)
{
    // Not ignored: the reply then ends with a network error, handled by its kind's slot.
}
