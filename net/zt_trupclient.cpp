/*
 * Runs the requests to the web service and turns the replies into stored values and signals. The
 * do... signals are queued to the slots, which check the configuration and pass the request to the
 * transport; the transport calls back through answered or the download functions, which record the
 * outcome, emit the matching reply signal and then wake the waiters. Values that other threads
 * read lie under m_dataMutex, while m_waitMutex belongs to the reply condition alone. The
 * configuration is read once in the constructor, and a problem found there makes the request slots
 * answer with -51 instead of sending.
 */
#include "zt_trupclient.h"

#include "zt_codec.h"
#include "zt_credentials.h"
#include "zt_settings.h"
#include "zt_trup_codec.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>
#include <QUrl>

namespace {

// The same category as the download client's: QT_LOGGING_RULES="sondry.server=false" quiets both.
Q_LOGGING_CATEGORY(lcServer, "sondry.server")

const char *const kNoFile = "ERROR: No file on server";
const char *const kUnknown = "ERROR: Unknow error";
const char *const kNoTime = "ERROR: No time reply";

// "数据上传成功，请检查您的邮箱" in the program's local 8-bit encoding.
const char kUploadDone[] = "\xca\xfd\xbe\xdd\xc9\xcf\xb4\xab\xb3\xc9\xb9\xa6\xa3\xac\xc7\xeb"
                           "\xbc\xec\xb2\xe9\xc4\xfa\xb5\xc4\xd3\xca\xcf\xe4";

// The whole text must match: "OK" passes, "ok." or an empty text does not.
bool isOk(const QString &qsText)
{
    return qsText.compare(QLatin1String("ok"), Qt::CaseInsensitive) == 0;
}

struct Credentials
{
    QString apiSecret;
    QString keyPassphrase;
};

// Both fields are written even when a problem is returned; a name the file did not yield becomes
// an empty string.
QString readCredentials(const QString &qsPath, Credentials *pCredentials)
{
    QMap<QString, QString> values;
    const QString problem = zt_credentials::read(qsPath, &values);
    pCredentials->apiSecret = values.value(QStringLiteral("api_secret"));
    pCredentials->keyPassphrase = values.value(QStringLiteral("key_passphrase"));
    return problem;
}

} // namespace

ZT_trupClient::ZT_trupClient(QObject *parent)
    : QObject(parent)
{
    // The queued connections below copy their arguments into an event, which Qt can do only for a
    // registered type.
    qRegisterMetaType<ZT_FILE_LIST_ITEM>("ZT_FILE_LIST_ITEM");

    // Sender and receiver are the same object, yet the connection is queued: a do... signal
    // emitted from any thread then runs its slot in the thread the client lives in, after
    // moveToThreadAll as well.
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

void ZT_trupClient::moveToThreadAll(QThread *thread)
{
    // The transport is a child, so it follows.
    moveToThread(thread);
}

void ZT_trupClient::loadConfiguration()
{
    m_serviceBase = readSetting(QStringLiteral("SERVER/base_url")).trimmed();
    // From here on isEnabled is false and m_transport stays null; the request slots test isEnabled
    // first and so never reach the pointer.
    if (m_serviceBase.isEmpty())
        return;
    m_timePath = readSetting(QStringLiteral("SERVER/time_path"));
    m_fileListPath = readSetting(QStringLiteral("SERVER/file_list_path"));
    m_downloadPrefix = readSetting(QStringLiteral("SERVER/download_prefix"));
    m_apiKey = readSetting(QStringLiteral("SERVER/api_key"));

    // Problems are gathered rather than returned at the first one, so a single message names them
    // all.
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

    QString unavailable;
    if (const zt_trup_transport_factory *factory = zt_trup_transports::factory(&unavailable)) {
        // The client is both the listener and the QObject parent, so the transport is deleted with
        // it and moves between threads with it.
        m_transport = factory->make(this, this);
        m_transport->configure(m_serviceBase, m_downloadPrefix, credentials.keyPassphrase.toUtf8(),
                               &problems);
    } else {
        problems << QStringLiteral("no HTTPS client: %1").arg(unavailable);
    }

    // One problem is enough to block the service. The request slots test m_configError before they
    // use m_transport, which also covers the case where no factory was found and the pointer is
    // null.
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

// The error is stored before the signal goes out, so a directly connected receiver that asks for
// the last error gets this one. The signal comes in as a member pointer, which lets all replies of
// the form (int, QString) share this path.
int ZT_trupClient::report(void (ZT_trupClient::*signal)(int, QString),
                          int i32Error,
                          const QString &qsText)
{
    setError(i32Error, qsText);
    emit(this->*signal)(i32Error, qsText);
    return i32Error;
}

// Taking the mutex closes a gap: a waiter that holds it between testing its condition and starting
// to wait cannot miss the wake-up.
void ZT_trupClient::done()
{
    QMutexLocker lock(&m_waitMutex);
    m_replyCondition.wakeAll();
}

void ZT_trupClient::answered(zt_trup_request request, const zt_trup_answer &answer)
{
    switch (request) {
    case zt_trup_request::ServerTime:
        serverTimeAnswered(answer);
        break;
    case zt_trup_request::FileList:
        fileListAnswered(answer);
        break;
    case zt_trup_request::RemoteCall:
        remoteCallAnswered(answer);
        break;
    case zt_trup_request::Log:
        // The log reply passes on the code alone; the transport's message is dropped.
        report(&ZT_trupClient::logReply, answer.error, QString());
        break;
    case zt_trup_request::DataUpload:
        dataUploadAnswered(answer);
        break;
    case zt_trup_request::VerifyPassword:
    case zt_trup_request::UpdatePassword: {
        QString message;
        const int result = passwordOutcome(answer, &message);
        report(request == zt_trup_request::VerifyPassword ? &ZT_trupClient::verifyUserPasswordReply
                                                          : &ZT_trupClient::updateUserPasswordReply,
               result, message);
        break;
    }
    }
    // Comes after the handlers, so a woken waiter finds the values and the error of this reply
    // already stored.
    done();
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
        // The mark is taken just before sending, because together with the reply mark it brackets
        // the round trip from which the clock offset is worked out.
        QMutexLocker lock(&m_dataMutex);
        m_requestMark = zt_trup_codec::currentRequestTimeStamp();
    }
    m_transport->get(zt_trup_request::ServerTime, m_timePath);
}

void ZT_trupClient::serverTimeAnswered(const zt_trup_answer &answer)
{
    if (answer.error != 0) {
        report(&ZT_trupClient::serverTimeReply, answer.error, answer.message);
        return;
    }
    // Taken before the body is parsed, so the time spent parsing does not count as network delay.
    // It is stored even if the body then turns out to hold no usable time.
    const qint64 replyMark = zt_trup_codec::currentRequestTimeStamp();
    {
        QMutexLocker lock(&m_dataMutex);
        m_replyMark = replyMark;
    }
    const QJsonDocument document = zt_trup_codec::parseEnvelope(answer.body);
    qint64 serverMs = 0;
    // A body that does not parse, an empty object and a "data" value that is no time all end as
    // the same error, and the previous server time and offset stay in force.
    if (document.isEmpty() || document.isNull() || document.object().isEmpty()
        || !zt_trup_codec::serverTimeMs(document.object().value(QLatin1String("data")),
                                        &serverMs)) {
        report(&ZT_trupClient::serverTimeReply, -51, QString::fromLatin1(kNoTime));
        return;
    }
    {
        QMutexLocker lock(&m_dataMutex);
        m_serverTime = serverMs;
        m_serverClockOffset = zt_trup_codec::clockOffset(serverMs, m_requestMark, replyMark);
    }
    report(&ZT_trupClient::serverTimeReply, 0, QString());
}

void ZT_trupClient::queryServerFileList(QString qsCustomerID, QString qsFileName)
{
    if (!isEnabled())
        return;
    if (!m_configError.isEmpty()) {
        report(&ZT_trupClient::fileListReply, -51, m_configError);
        return;
    }
    // Shifts the local clock by the offset of the last time reply: a local 1000000 ms with an
    // offset of 2500 is sent as 1002500. Until a time reply has come the offset is 0 and the local
    // time goes out as it is.
    const qint64 stamp = zt_trup_codec::currentRequestTimeStamp() + serverClockOffset();
    m_transport->post(zt_trup_request::FileList, m_fileListPath,
                      zt_trup_codec::fileListBody(qsCustomerID, stamp, qsFileName));
}

void ZT_trupClient::fileListAnswered(const zt_trup_answer &answer)
{
    if (answer.error != 0) {
        report(&ZT_trupClient::fileListReply, answer.error, answer.message);
        return;
    }
    const QJsonValue data
        = zt_trup_codec::parseEnvelope(answer.body).object().value(QLatin1String("data"));
    // A missing "data" field gives an undefined value, which is no array either, so it too is
    // reported as no file.
    if (!data.isArray()) {
        report(&ZT_trupClient::fileListReply, -19, QString::fromLatin1(kNoFile));
        return;
    }
    QList<ZT_FILE_LIST_ITEM> items = zt_trup_codec::orderFileItems(data.toArray());
    bool autoDownload = false;
    {
        QMutexLocker lock(&m_dataMutex);
        // Cuts the ordered list to the limit, 1 unless set otherwise: five items leave the first.
        // The minimum is taken unsigned, so a huge limit cannot become a negative length, which
        // mid would read as "everything". A limit of 0 stores an empty list and still counts as
        // success.
        items = items.mid(0, int(qMin<uint>(m_fileListLimit, uint(items.size()))));
        m_fileList = items;
        autoDownload = m_autoDownload;
    }
    // Emitted with the mutex released: a directly connected receiver may call fileList, which
    // locks the same non-recursive mutex. The list is also announced before the automatic download
    // starts.
    report(&ZT_trupClient::fileListReply, 0, QString());
    if (autoDownload && !items.isEmpty())
        getFirmwareFromServer(items.first());
}

void ZT_trupClient::getFirmwareFromServer(ZT_FILE_LIST_ITEM fwItem)
{
    if (!isEnabled())
        return;
    if (!m_configError.isEmpty()) {
        // Downloads have signals of their own, so report does not fit: the text goes out as a
        // message, then the end with the item that was asked for.
        setError(-51, m_configError);
        emit fileDownloadMessage(m_configError);
        emit fileDownloadDone(-51, fwItem);
        return;
    }
    m_transport->download(fwItem);
}

void ZT_trupClient::downloadProgress(uint u32Progress, const QString &qsMessage)
{
    emit fileDownloadProgress(u32Progress, qsMessage);
}

void ZT_trupClient::downloadMessage(const QString &qsMessage)
{
    emit fileDownloadMessage(qsMessage);
}

void ZT_trupClient::downloadDone(int i32Error, const ZT_FILE_LIST_ITEM &item)
{
    // The listener is told only a code, so a failure gets one fixed text here; success clears the
    // text of an earlier failure.
    setError(i32Error, i32Error == 0
                           ? QString()
                           : QStringLiteral(
                               "ERROR: Failed to download the burner firmware, please try again"));
    emit fileDownloadDone(i32Error, item);
    done();
}

void ZT_trupClient::invokeServerCall(QString qsFunc, QString qsArgs)
{
    if (!isEnabled())
        return;
    if (!m_configError.isEmpty()) {
        report(&ZT_trupClient::invokeServerCallReply, -51, m_configError);
        return;
    }
    // Without both values no signature can be made, so the call ends here and nothing is sent.
    if (m_apiKey.isEmpty() || m_apiSecret.isEmpty()) {
        report(&ZT_trupClient::invokeServerCallReply, -51,
               QStringLiteral("ERROR: No API key or signing secret is configured"));
        return;
    }
    // Whole seconds, 12345 ms giving 12. The same number is signed and sent as "ts", so it must be
    // read from the clock only once.
    const qint64 seconds = zt_trup_codec::currentRequestTimeStamp() / 1000;
    QList<QPair<QString, QString>> fields{
        {QStringLiteral("apikey"), m_apiKey},
        {QStringLiteral("verify"), zt_trup_codec::signature(m_apiKey, m_apiSecret, seconds)},
        {QStringLiteral("ts"), QStringLiteral("%1").arg(seconds)},
        {QStringLiteral("args"), qsArgs}};
    // Copied under the lock, then appended after the four fixed fields in key order. A name equal
    // to a fixed one is added as a further field, not put in its place.
    QMap<QString, QString> extraFields;
    {
        QMutexLocker lock(&m_dataMutex);
        extraFields = m_extraFormFields;
    }
    for (auto it = extraFields.cbegin(); it != extraFields.cend(); ++it)
        fields.append({it.key(), it.value()});
    m_transport->postForm(zt_trup_request::RemoteCall, qsFunc, fields);
}

void ZT_trupClient::remoteCallAnswered(const zt_trup_answer &answer)
{
    if (answer.error != 0) {
        report(&ZT_trupClient::invokeServerCallReply, answer.error, answer.message);
        return;
    }
    const QJsonObject object = zt_trup_codec::parseEnvelope(answer.body).object();
    const QJsonValue data = object.value(QLatin1String("data"));
    const QJsonValue code = object.value(QLatin1String("code"));
    // Either field is enough to judge the reply; only when both are missing is it unknown.
    if (!object.contains(QLatin1String("data")) && !object.contains(QLatin1String("code"))) {
        report(&ZT_trupClient::invokeServerCallReply, -51, QString::fromLatin1(kUnknown));
        return;
    }
    const QString text = zt_trup_codec::valueText(data);
    // A missing code is not a zero code: such a reply succeeds only on "ok".
    const bool codeZero = code.isDouble() && code.toDouble() == 0.0;
    // Either sign of success will do: "done" with code 0 passes, "ok" with code 5 passes, "failed"
    // without a code is refused.
    if (!isOk(text) && !codeZero) {
        const int refused
            = text.contains(QLatin1String("mismatch"), Qt::CaseInsensitive) ? -51 : -65;
        report(&ZT_trupClient::invokeServerCallReply, refused, text);
        return;
    }
    {
        // Both results change under one lock and only on success, so after a refused call the
        // getters still return those of the last accepted one.
        QMutexLocker lock(&m_dataMutex);
        m_remoteRetcode = zt_trup_codec::integralValue(object.value(QLatin1String("retcode")), -51);
        m_remoteOutput = zt_trup_codec::valueText(object.value(QLatin1String("output")));
    }
    report(&ZT_trupClient::invokeServerCallReply, 0, QString());
}

void ZT_trupClient::dataUploadAnswered(const zt_trup_answer &answer)
{
    int result = answer.error;
    QString message = answer.message;
    // A transport failure keeps its own code and text. Otherwise the body decides, and even
    // success carries a text for the user; all outcomes leave through the one report below.
    if (result == 0) {
        const QJsonObject object = zt_trup_codec::parseEnvelope(answer.body).object();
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
}

// Serves both password requests, which differ only in the signal answered picks. On success
// *pqsMessage is not written, so the caller has to pass in an empty string.
int ZT_trupClient::passwordOutcome(const zt_trup_answer &answer, QString *pqsMessage) const
{
    if (answer.error != 0) {
        *pqsMessage = answer.message;
        return answer.error;
    }
    const QJsonObject object = zt_trup_codec::parseEnvelope(answer.body).object();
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
