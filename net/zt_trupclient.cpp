#include "zt_trupclient.h"

#include "zt_codec.h"
#include "zt_credentials.h"
#include "zt_reply_guard.h"
#include "zt_settings.h"
#include "zt_trup_codec.h"
#include "zt_trupfileclient.h"

#include <QFile>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>
#include <QThread>
#include <QUrl>

namespace {

// The same category as the download client's: QT_LOGGING_RULES="sondry.server=false" quiets both.
Q_LOGGING_CATEGORY(lcServer, "sondry.server")

const char *const kLatestTool = "ERROR: Failed to connect to server, please use the latest tool";
const char *const kNetwork
    = "ERROR: Failed to connect to server, please check if the network is available";
const char *const kNoMemory = "ERROR: No more memory";
const char *const kNoFile = "ERROR: No file on server";
const char *const kUnknown = "ERROR: Unknow error";
const char *const kNoTime = "ERROR: No time reply";

// "数据上传成功，请检查您的邮箱" in the program's local 8-bit encoding.
const char kUploadDone[] = "\xca\xfd\xbe\xdd\xc9\xcf\xb4\xab\xb3\xc9\xb9\xa6\xa3\xac\xc7\xeb"
                           "\xbc\xec\xb2\xe9\xc4\xfa\xb5\xc4\xd3\xca\xcf\xe4";

bool isOk(const QString &qsText)
{
    return qsText.compare(QLatin1String("ok"), Qt::CaseInsensitive) == 0;
}

QByteArray readWhole(const QString &qsPath, bool *pbOk)
{
    QFile file(qsPath);
    *pbOk = !qsPath.isEmpty() && file.open(QIODevice::ReadOnly);
    return *pbOk ? file.readAll() : QByteArray();
}

struct Credentials
{
    QString apiSecret;
    QString keyPassphrase;
};

QString readCredentials(const QString &qsPath, Credentials *pCredentials)
{
    QMap<QString, QString> values;
    const QString problem = zt_credentials::read(qsPath, &values);
    pCredentials->apiSecret = values.value(QStringLiteral("api_secret"));
    pCredentials->keyPassphrase = values.value(QStringLiteral("key_passphrase"));
    return problem;
}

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

ZT_trupClient::ZT_trupClient(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<ZT_FILE_LIST_ITEM>("ZT_FILE_LIST_ITEM");

    connect(this, &ZT_trupClient::doInvokeServerCall, this, &ZT_trupClient::invokeServerCall,
            Qt::QueuedConnection);
    connect(this, &ZT_trupClient::doQuertServerTime, this, &ZT_trupClient::quertServerTime,
            Qt::QueuedConnection);
    connect(this, &ZT_trupClient::doQueryServerFileList, this, &ZT_trupClient::queryServerFileList,
            Qt::QueuedConnection);
    connect(this, &ZT_trupClient::doGetFirmwareFromServer, this,
            &ZT_trupClient::getFirmwareFromServer, Qt::QueuedConnection);

    loadConfiguration();
}

ZT_trupClient::~ZT_trupClient() = default;

void ZT_trupClient::ensureManagers()
{
    // Made on the first request, in the client's own thread: the network stack (bearer
    // plugins, a system-bus attempt) costs the window nothing while no request is sent.
    if (m_logManager)
        return;
    const auto makeManager = [this](void (ZT_trupClient::*slot)(QNetworkReply *)) {
        auto *manager = new QNetworkAccessManager(this);
        connect(manager, &QNetworkAccessManager::finished, this, slot);
        return manager;
    };
    m_logManager = makeManager(&ZT_trupClient::logFinished);
    m_dataUploadManager = makeManager(&ZT_trupClient::dataUploadFinished);
    m_serverTimeManager = makeManager(&ZT_trupClient::serverTimeFinished);
    m_fileListManager = makeManager(&ZT_trupClient::fileListFinished);
    m_remoteCallManager = makeManager(&ZT_trupClient::remoteCallFinished);
    m_verifyPasswordManager = makeManager(&ZT_trupClient::verifyPasswordFinished);
    m_updatePasswordManager = makeManager(&ZT_trupClient::updatePasswordFinished);
}

void ZT_trupClient::moveToThreadAll(QThread *thread)
{
    // The managers and the file client are children, so they follow.
    moveToThread(thread);
}

void ZT_trupClient::loadConfiguration()
{
    m_serviceBase = readSetting(QStringLiteral("SERVER/base_url")).trimmed();
    m_timeoutMs = zt_reply_guard::timeoutFromSettings();
    if (m_serviceBase.isEmpty())
        return;
    m_timePath = readSetting(QStringLiteral("SERVER/time_path"));
    m_fileListPath = readSetting(QStringLiteral("SERVER/file_list_path"));
    m_downloadPrefix = readSetting(QStringLiteral("SERVER/download_prefix"));
    m_apiKey = readSetting(QStringLiteral("SERVER/api_key"));

    QStringList problems;
    if (QUrl(m_serviceBase).scheme() != QLatin1String("https"))
        problems << QStringLiteral("SERVER/base_url is not an https address");

    Credentials credentials;
    const QString credentialsFile = readSetting(QStringLiteral("SERVER/credentials_file"));
    if (!credentialsFile.isEmpty()) {
        const QString problem = readCredentials(credentialsFile, &credentials);
        if (!problem.isEmpty())
            problems << problem;
    }
    m_apiSecret = credentials.apiSecret;

    const auto fileOf = [&problems](const char *key, QByteArray *pqbaData) {
        const QString path = readSetting(QString::fromLatin1(key));
        bool ok = false;
        *pqbaData = readWhole(path, &ok);
        if (!ok)
            problems << QStringLiteral("%1 (%2) cannot be read").arg(QLatin1String(key), path);
        return ok;
    };
    QByteArray data;
    QSslCertificate localCertificate;
    if (fileOf("SERVER/client_cert", &data)) {
        localCertificate = QSslCertificate(data, QSsl::Pem);
        if (localCertificate.isNull())
            problems << QStringLiteral("SERVER/client_cert is not a PEM certificate");
    }
    QSslKey privateKey;
    if (fileOf("SERVER/client_key", &data)) {
        privateKey = QSslKey(data, QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey,
                             credentials.keyPassphrase.toUtf8());
        if (privateKey.isNull())
            problems << QStringLiteral("SERVER/client_key is not an RSA key in PEM form "
                                       "or its pass phrase is wrong");
    }
    QList<QSslCertificate> authorities;
    if (fileOf("SERVER/ca_cert", &data)) {
        authorities << QSslCertificate(data, QSsl::Pem);
        if (authorities.last().isNull())
            problems << QStringLiteral("SERVER/ca_cert is not a PEM certificate");
    }
    if (fileOf("SERVER/ca_cert_der", &data)) {
        authorities << QSslCertificate(data, QSsl::Der);
        if (authorities.last().isNull())
            problems << QStringLiteral("SERVER/ca_cert_der is not a DER certificate");
    }

    m_sslConfiguration = QSslConfiguration::defaultConfiguration();
    m_sslConfiguration->setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_sslConfiguration->setProtocol(QSsl::AnyProtocol);
    m_sslConfiguration->setLocalCertificate(localCertificate);
    m_sslConfiguration->setPrivateKey(privateKey);
    m_sslConfiguration->setCaCertificates(authorities);

    if (!problems.isEmpty()) {
        m_configError = QStringLiteral("ERROR: The web service is not used: %1")
                            .arg(problems.join(QLatin1String("; ")));
        qCWarning(lcServer, "%s", qPrintable(m_configError));
        setError(-51, m_configError);
    }
}

QList<ZT_FILE_LIST_ITEM> ZT_trupClient::fileList() const
{
    QMutexLocker lock(&m_dataMutex);
    return m_fileList;
}

qint64 ZT_trupClient::requestMark() const
{
    QMutexLocker lock(&m_dataMutex);
    return m_requestMark;
}

qint64 ZT_trupClient::replyMark() const
{
    QMutexLocker lock(&m_dataMutex);
    return m_replyMark;
}

qint64 ZT_trupClient::serverTime() const
{
    QMutexLocker lock(&m_dataMutex);
    return m_serverTime;
}

qint64 ZT_trupClient::serverClockOffset() const
{
    QMutexLocker lock(&m_dataMutex);
    return m_serverClockOffset;
}

int ZT_trupClient::remoteCallRetcode() const
{
    QMutexLocker lock(&m_dataMutex);
    return m_remoteRetcode;
}

QString ZT_trupClient::remoteCallOutput() const
{
    QMutexLocker lock(&m_dataMutex);
    return m_remoteOutput;
}

void ZT_trupClient::setFileListLimit(uint u32Limit)
{
    QMutexLocker lock(&m_dataMutex);
    m_fileListLimit = u32Limit;
}

void ZT_trupClient::setAutoDownload(bool bEnabled)
{
    QMutexLocker lock(&m_dataMutex);
    m_autoDownload = bEnabled;
}

void ZT_trupClient::setExtraFormFields(const QMap<QString, QString> &fields)
{
    QMutexLocker lock(&m_dataMutex);
    m_extraFormFields = fields;
}

QNetworkRequest ZT_trupClient::request(const QString &qsPath) const
{
    QNetworkRequest request(QUrl(m_serviceBase + qsPath));
    if (m_sslConfiguration)
        request.setSslConfiguration(*m_sslConfiguration);
    request.setTransferTimeout(zt_reply_guard::stallTimeoutMs(m_timeoutMs));
    return request;
}

void ZT_trupClient::watch(QNetworkReply *pReply)
{
    zt_reply_guard::guard(pReply, m_timeoutMs, zt_reply_guard::MaxJsonBytes);
    connect(pReply, &QNetworkReply::errorOccurred, this, &ZT_trupClient::replyError);
    connect(pReply, &QNetworkReply::sslErrors, this, &ZT_trupClient::replySslErrors);
}

int ZT_trupClient::networkOutcome(QNetworkReply *pReply, QString *pqsMessage) const
{
    const QNetworkReply::NetworkError error = pReply->error();
    if (error == QNetworkReply::NoError)
        return 0;
    switch (zt_reply_guard::stopOf(pReply)) {
    case zt_reply_guard::Stop::TimedOut:
        *pqsMessage = tr("ERROR: Failed to connect to server: no complete answer within %1 ms, "
                         "please check if the network is available")
                          .arg(m_timeoutMs);
        return QNetworkReply::TimeoutError;
    case zt_reply_guard::Stop::TooLarge:
        *pqsMessage = tr("ERROR: The server's answer is larger than %1 bytes; it was refused")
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

int ZT_trupClient::report(void (ZT_trupClient::*signal)(int, QString),
                          int i32Error,
                          const QString &qsText)
{
    setError(i32Error, qsText);
    emit(this->*signal)(i32Error, qsText);
    return i32Error;
}

void ZT_trupClient::done(QNetworkReply *pReply)
{
    if (pReply)
        pReply->deleteLater();
    QMutexLocker lock(&m_waitMutex);
    m_replyCondition.wakeAll();
}

void ZT_trupClient::replyError(QNetworkReply::NetworkError) {}

void ZT_trupClient::replySslErrors(const QList<QSslError> &)
{
    // Not ignored: the reply then ends with a network error, handled by its kind's slot.
}

void ZT_trupClient::quertServerTime()
{
    if (!isEnabled())
        return;
    if (!m_configError.isEmpty()) {
        report(&ZT_trupClient::serverTimeReply, -51, m_configError);
        return;
    }
    {
        QMutexLocker lock(&m_dataMutex);
        m_requestMark = zt_trup_codec::currentRequestTimeStamp();
    }
    ensureManagers();
    QNetworkReply *reply = m_serverTimeManager->get(request(m_timePath));
    if (!reply) {
        report(&ZT_trupClient::serverTimeReply, -7, QString::fromLatin1(kNoMemory));
        return;
    }
    watch(reply);
}

void ZT_trupClient::serverTimeFinished(QNetworkReply *pReply)
{
    QString message;
    const int error = networkOutcome(pReply, &message);
    if (error != 0) {
        report(&ZT_trupClient::serverTimeReply, error, message);
        done(pReply);
        return;
    }
    const qint64 replyMark = zt_trup_codec::currentRequestTimeStamp();
    {
        QMutexLocker lock(&m_dataMutex);
        m_replyMark = replyMark;
    }
    const QJsonDocument document = zt_trup_codec::parseEnvelope(pReply->readAll());
    qint64 serverMs = 0;
    if (document.isEmpty() || document.isNull() || document.object().isEmpty()
        || !zt_trup_codec::serverTimeMs(document.object().value(QLatin1String("data")),
                                        &serverMs)) {
        report(&ZT_trupClient::serverTimeReply, -51, QString::fromLatin1(kNoTime));
        done(pReply);
        return;
    }
    {
        QMutexLocker lock(&m_dataMutex);
        m_serverTime = serverMs;
        m_serverClockOffset = zt_trup_codec::clockOffset(serverMs, m_requestMark, replyMark);
    }
    report(&ZT_trupClient::serverTimeReply, 0, QString());
    done(pReply);
}

void ZT_trupClient::queryServerFileList(QString qsCustomerID, QString qsFileName)
{
    if (!isEnabled())
        return;
    if (!m_configError.isEmpty()) {
        report(&ZT_trupClient::fileListReply, -51, m_configError);
        return;
    }
    const qint64 stamp = zt_trup_codec::currentRequestTimeStamp() + serverClockOffset();
    QNetworkRequest fileListRequest = request(m_fileListPath);
    fileListRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                              QStringLiteral("application/x-www-form-urlencoded"));
    ensureManagers();
    QNetworkReply *reply = m_fileListManager->post(
        fileListRequest, zt_trup_codec::fileListBody(qsCustomerID, stamp, qsFileName));
    if (!reply) {
        report(&ZT_trupClient::fileListReply, -7, QString::fromLatin1(kNoMemory));
        return;
    }
    watch(reply);
}

void ZT_trupClient::fileListFinished(QNetworkReply *pReply)
{
    QString message;
    const int error = networkOutcome(pReply, &message);
    if (error != 0) {
        report(&ZT_trupClient::fileListReply, error, message);
        done(pReply);
        return;
    }
    const QJsonValue data
        = zt_trup_codec::parseEnvelope(pReply->readAll()).object().value(QLatin1String("data"));
    if (!data.isArray()) {
        report(&ZT_trupClient::fileListReply, -19, QString::fromLatin1(kNoFile));
        done(pReply);
        return;
    }
    QList<ZT_FILE_LIST_ITEM> items = zt_trup_codec::orderFileItems(data.toArray());
    bool autoDownload = false;
    {
        QMutexLocker lock(&m_dataMutex);
        items = items.mid(0, int(qMin<uint>(m_fileListLimit, uint(items.size()))));
        m_fileList = items;
        autoDownload = m_autoDownload;
    }
    report(&ZT_trupClient::fileListReply, 0, QString());
    if (autoDownload && !items.isEmpty())
        getFirmwareFromServer(items.first());
    done(pReply);
}

void ZT_trupClient::getFirmwareFromServer(ZT_FILE_LIST_ITEM fwItem)
{
    if (!isEnabled())
        return;
    if (!m_configError.isEmpty()) {
        setError(-51, m_configError);
        emit fileDownloadMessage(m_configError);
        emit fileDownloadDone(-51, fwItem);
        return;
    }
    if (!m_fileClient) {
        m_fileClient = new ZT_trupFileClient(this);
        m_fileClient->setServiceBase(m_serviceBase);
        m_fileClient->setDownloadPrefix(m_downloadPrefix);
        if (m_sslConfiguration)
            m_fileClient->setSslConfiguration(*m_sslConfiguration);
        m_fileClient->setTimeout(m_timeoutMs);
        connect(m_fileClient, &ZT_trupFileClient::fileDownloadProgress, this,
                &ZT_trupClient::_fileDownloadProgress);
        connect(m_fileClient, &ZT_trupFileClient::fileDownloadMessage, this,
                &ZT_trupClient::_fileDownloadMessage);
        connect(m_fileClient, &ZT_trupFileClient::fileDownloadDone, this,
                &ZT_trupClient::_fileDownloadDone);
    }
    m_fileClient->download(fwItem);
}

void ZT_trupClient::_fileDownloadProgress(uint u32Progress, QString qsMessage)
{
    emit fileDownloadProgress(u32Progress, qsMessage);
}

void ZT_trupClient::_fileDownloadMessage(QString qsMessage)
{
    emit fileDownloadMessage(qsMessage);
}

void ZT_trupClient::_fileDownloadDone(int i32Error, ZT_FILE_LIST_ITEM firmwareItem)
{
    setError(i32Error, i32Error == 0
                           ? QString()
                           : QStringLiteral(
                               "ERROR: Failed to download the burner firmware, please try again"));
    emit fileDownloadDone(i32Error, firmwareItem);
    done(nullptr);
}

void ZT_trupClient::invokeServerCall(QString qsFunc, QString qsArgs)
{
    if (!isEnabled())
        return;
    if (!m_configError.isEmpty()) {
        report(&ZT_trupClient::invokeServerCallReply, -51, m_configError);
        return;
    }
    if (m_apiKey.isEmpty() || m_apiSecret.isEmpty()) {
        report(&ZT_trupClient::invokeServerCallReply, -51,
               QStringLiteral("ERROR: No API key or signing secret is configured"));
        return;
    }
    const qint64 seconds = zt_trup_codec::currentRequestTimeStamp() / 1000;
    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    multiPart->append(formPart(QStringLiteral("apikey"), m_apiKey));
    multiPart->append(formPart(QStringLiteral("verify"),
                               zt_trup_codec::signature(m_apiKey, m_apiSecret, seconds)));
    multiPart->append(formPart(QStringLiteral("ts"), QStringLiteral("%1").arg(seconds)));
    multiPart->append(formPart(QStringLiteral("args"), qsArgs));
    QMap<QString, QString> extraFields;
    {
        QMutexLocker lock(&m_dataMutex);
        extraFields = m_extraFormFields;
    }
    for (auto it = extraFields.cbegin(); it != extraFields.cend(); ++it)
        multiPart->append(formPart(it.key(), it.value()));

    ensureManagers();
    QNetworkReply *reply = m_remoteCallManager->post(request(qsFunc), multiPart);
    if (!reply) {
        delete multiPart;
        report(&ZT_trupClient::invokeServerCallReply, -7, QString::fromLatin1(kNoMemory));
        return;
    }
    multiPart->setParent(reply);
    watch(reply);
}

void ZT_trupClient::remoteCallFinished(QNetworkReply *pReply)
{
    QString message;
    const int error = networkOutcome(pReply, &message);
    if (error != 0) {
        report(&ZT_trupClient::invokeServerCallReply, error, message);
        done(pReply);
        return;
    }
    const QJsonObject object = zt_trup_codec::parseEnvelope(pReply->readAll()).object();
    const QJsonValue data = object.value(QLatin1String("data"));
    const QJsonValue code = object.value(QLatin1String("code"));
    if (!object.contains(QLatin1String("data")) && !object.contains(QLatin1String("code"))) {
        report(&ZT_trupClient::invokeServerCallReply, -51, QString::fromLatin1(kUnknown));
        done(pReply);
        return;
    }
    const QString text = zt_trup_codec::valueText(data);
    // A missing code is not a zero code: such a reply succeeds only on "ok".
    const bool codeZero = code.isDouble() && code.toDouble() == 0.0;
    if (!isOk(text) && !codeZero) {
        const int refused
            = text.contains(QLatin1String("mismatch"), Qt::CaseInsensitive) ? -51 : -65;
        report(&ZT_trupClient::invokeServerCallReply, refused, text);
        done(pReply);
        return;
    }
    {
        QMutexLocker lock(&m_dataMutex);
        m_remoteRetcode = zt_trup_codec::integralValue(object.value(QLatin1String("retcode")), -51);
        m_remoteOutput = zt_trup_codec::valueText(object.value(QLatin1String("output")));
    }
    report(&ZT_trupClient::invokeServerCallReply, 0, QString());
    done(pReply);
}

void ZT_trupClient::logFinished(QNetworkReply *pReply)
{
    report(&ZT_trupClient::logReply, pReply->error(), QString());
    done(pReply);
}

void ZT_trupClient::dataUploadFinished(QNetworkReply *pReply)
{
    QString message;
    int result = networkOutcome(pReply, &message);
    if (result == 0) {
        const QJsonObject object = zt_trup_codec::parseEnvelope(pReply->readAll()).object();
        const QString text = zt_trup_codec::valueText(object.value(QLatin1String("data")));
        if (!object.contains(QLatin1String("data"))) {
            result = -51;
            message = QString::fromLatin1(kUnknown);
        } else if (!isOk(text)) {
            result = -51;
            message = text;
        } else {
            message = fromGb2312(QByteArray(kUploadDone));
        }
    }
    report(&ZT_trupClient::dataUploadingReply, result, message);
    done(pReply);
}

void ZT_trupClient::_dataUploadProgress(qint64 i64Sent, qint64 i64Total)
{
    if (i64Total > 0)
        emit dataUploadProgress(int(i64Sent * 100 / i64Total));
}

int ZT_trupClient::handlePasswordReply(QNetworkReply *pReply, QString *pqsMessage) const
{
    const int error = networkOutcome(pReply, pqsMessage);
    if (error != 0)
        return error;
    const QJsonObject object = zt_trup_codec::parseEnvelope(pReply->readAll()).object();
    if (!object.contains(QLatin1String("data"))) {
        *pqsMessage = QString::fromLatin1(kUnknown);
        return -51;
    }
    const QString text = zt_trup_codec::valueText(object.value(QLatin1String("data")));
    if (isOk(text))
        return 0;
    *pqsMessage = text;
    return -51;
}

void ZT_trupClient::verifyPasswordFinished(QNetworkReply *pReply)
{
    QString message;
    const int result = handlePasswordReply(pReply, &message);
    report(&ZT_trupClient::verifyUserPasswordReply, result, message);
    done(pReply);
}

void ZT_trupClient::updatePasswordFinished(QNetworkReply *pReply)
{
    QString message;
    const int result = handlePasswordReply(pReply, &message);
    report(&ZT_trupClient::updateUserPasswordReply, result, message);
    done(pReply);
}
