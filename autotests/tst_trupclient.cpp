/*
 * Runs a ZT_trupClient in its own thread against a TlsServer over TLS and checks both what the
 * server received and what the client reported. init clears the settings and makes a new server;
 * most tests then start it, set its replies and call configure before they build a ClientRig, so
 * the settings are complete when the client is created. Requests are started by emitting the
 * client's own signals. Answers pass through a Relay into the test thread, where spies record
 * them, and the client's getters are read once an answer has arrived.
 */
#include "testcerts.h"
#include "tlsserver.h"
#include "zt_settings.h"
#include "zt_trup_codec.h"
#include "zt_trupclient.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QUrlQuery>
#include <QtTest>

namespace {

const QString kApiKey = QStringLiteral("AB12-CDEF3456-GH78IJ90-KL12");
// The tests search requests and error texts for this value, since it may enter hashes but must not
// appear itself.
const QString kSecret = QStringLiteral("s3hw0vL5lr9mGsAa");
const QString kCustomer = QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
// Expected when the server was reached but answered with an HTTP error such as 404; kNetwork is
// for failures before any HTTP answer.
const QString kLatestTool
    = QStringLiteral("ERROR: Failed to connect to server, please use the latest tool");
const QString kNetwork = QStringLiteral(
    "ERROR: Failed to connect to server, please check if the network is available");
// An upper bound only: a wait ends as soon as the signal arrives, so the long time is spent only
// when a test fails.
constexpr int kWaitMs = 30000;

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

struct FormPart
{
    QByteArray disposition;
    QByteArray contentType;
    QByteArray body;
};

// Takes a multipart body apart by hand, so that the tests see the order, headers and exact bytes
// the client sent. Parts are returned in the order in which they were sent.
QList<FormPart> formParts(const TlsRequest &request)
{
    const QByteArray type = request.headers.value("content-type");
    // 9 is the length of "boundary=".
    QByteArray boundary = type.mid(type.indexOf("boundary=") + 9);
    // The header may carry the boundary in quotes, but the body uses it without them.
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    QList<FormPart> parts;
    const QByteArray delimiter = "--" + boundary;
    QByteArray body = request.body;
    int at = body.indexOf(delimiter);
    while (at >= 0) {
        const int start = at + delimiter.size();
        // The closing delimiter is followed by "--", which ends the list.
        if (body.mid(start, 2) == "--")
            break;
        const int next = body.indexOf(delimiter, start);
        // A delimiter is followed by "\r\n" and the next one is preceded by "\r\n". With start 40
        // and next 100 this takes 56 bytes from 42 to 97, leaving out both pairs.
        const QByteArray chunk = body.mid(start + 2, next - start - 4);
        const int split = chunk.indexOf("\r\n\r\n");
        FormPart part;
        // Splitting at '\n' leaves a '\r' on each line but the last, which trimmed() removes.
        for (const QByteArray &line : chunk.left(split).split('\n')) {
            const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
            const QByteArray value = line.mid(line.indexOf(':') + 1).trimmed();
            if (name == "content-disposition")
                part.disposition = value;
            else if (name == "content-type")
                part.contentType = value;
        }
        // Skips the four bytes of the blank line between headers and body.
        part.body = chunk.mid(split + 4);
        parts << part;
        at = next;
    }
    return parts;
}

// Carries the client's signals into the test thread, where the spies live.
class Relay : public QObject
{
    Q_OBJECT
signals:
    // Serves the time, file list and remote call answers alike, since all three have this shape. A
    // spy attached directly to the client would record in the client's thread; as the Relay lives
    // in the test thread, the signals are queued to it and the spy's list is touched by one
    // thread.
    void reply(int i32Error, QString qsMessage);
    void done(int i32Error, ZT_FILE_LIST_ITEM item);
    void progress(uint u32Progress, QString qsMessage);
};

// A client in its own thread, as the window runs it.
class ClientRig
{
public:
    ClientRig()
    {
        // Made without a parent, since an object with a parent cannot be moved to another thread.
        // The move comes before start(), while no events are being handled there.
        client = new ZT_trupClient;
        client->moveToThreadAll(&thread);
        thread.start();
    }
    ~ClientRig()
    {
        // Once wait() returns, no client code is running, so the client can be deleted from the
        // test thread. Deleting it earlier could pull it away under a running handler.
        thread.quit();
        thread.wait();
        delete client;
    }
    // Returns once every request emitted so far has been handled by the client thread.
    void sync()
    {
        // The empty call queues behind the requests already posted and blocks until it has run. It
        // must not be called from the client's own thread, where it would wait for itself.
        QMetaObject::invokeMethod(
            client, [] {}, Qt::BlockingQueuedConnection);
        // The client's answers are themselves queued to the Relay, so they have to be delivered
        // before a test counts them.
        QCoreApplication::processEvents();
    }

    QThread thread;
    ZT_trupClient *client = nullptr;
};

} // namespace

class tst_trupclient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void serverTimeAndOffset();
    void unusableTimeReply_data();
    void unusableTimeReply();
    void networkFailures_data();
    void networkFailures();
    void remoteCallParts();
    void remoteCallOutcome_data();
    void remoteCallOutcome();
    void fileListBodyAndChoice();
    void fileListWithoutArray();
    void download_data();
    void download();
    void nothingConfiguredSendsNothing();
    void badConfiguration_data();
    void badConfiguration();
    void encryptedKeyWithCredentials();
    void waitConditionWokenByReply();
    void stalledServer_data();
    void stalledServer();
    void oversizedAnswer_data();
    void oversizedAnswer();
    void redirects_data();
    void redirects();

private:
    void configure(const QString &qsBase);
    QString writeCredentials(const QByteArray &qbaText, QFile::Permissions permissions);
    bool startServer(const QString &qsCertName = QStringLiteral("server"));

    // Created once for the whole run; the settings of each test point to files in its folder.
    TestCertificates m_certs;
    QScopedPointer<TlsServer> m_server;
};

void tst_trupclient::initTestCase()
{
    // When this fails, QtTest runs none of the tests, which all depend on these files.
    QVERIFY2(m_certs.create(), qPrintable(m_certs.errorText()));
}

void tst_trupclient::init()
{
    // Settings outlive a test, so what one test wrote would otherwise configure the next.
    // nothingConfiguredSendsNothing relies on this.
    QFile::remove(settingsFileName());
    // Also destroys the previous server with its replies and recorded requests, so indexes into
    // requests() start at 0 in each test.
    m_server.reset(new TlsServer);
}

// The certificate name is a parameter so that networkFailures can present certificates which the
// client must reject.
bool tst_trupclient::startServer(const QString &qsCertName)
{
    QFile ca(m_certs.path("ca.pem"));
    if (!ca.open(QIODevice::ReadOnly))
        return false;
    // The server gets the authority as well, for the client certificates; tests read the name it
    // saw from peerCommonName.
    return m_server->start(m_certs.path(qsCertName + ".pem"), m_certs.path(qsCertName + ".key"),
                           {QSslCertificate(ca.readAll(), QSsl::Pem)});
}

// An empty path means the file could not be written. Permissions are chosen by the caller because
// the client rejects a credentials file that other users can read.
QString tst_trupclient::writeCredentials(const QByteArray &qbaText, QFile::Permissions permissions)
{
    const QString path = m_certs.path("credentials.txt");
    QFile file(path);
    // Truncate matters when a test writes the file twice, as encryptedKeyWithCredentials does.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(qbaText) < 0)
        return QString();
    file.close();
    file.setPermissions(permissions);
    return path;
}

// Writes a complete and valid set of settings. A test that needs another value overwrites that one
// setting afterwards, before it builds the ClientRig.
void tst_trupclient::configure(const QString &qsBase)
{
    writeSetting("SERVER/base_url", qsBase);
    writeSetting("SERVER/time_path", "/api/time");
    writeSetting("SERVER/file_list_path", "/api/files");
    writeSetting("SERVER/download_prefix", "/dl");
    writeSetting("SERVER/api_key", kApiKey);
    writeSetting("SERVER/client_cert", m_certs.path("client.pem"));
    writeSetting("SERVER/client_key", m_certs.path("client.key"));
    writeSetting("SERVER/ca_cert", m_certs.path("ca.pem"));
    // A second authority, in DER form beside the PEM one; badConfiguration shows that leaving it
    // empty is an error.
    writeSetting("SERVER/ca_cert_der", m_certs.path("ca2.der"));
    writeSetting("SERVER/credentials_file",
                 writeCredentials("# test secrets\napi_secret = " + kSecret.toUtf8() + "\n",
                                  QFile::ReadOwner | QFile::WriteOwner));
}

void tst_trupclient::serverTimeAndOffset()
{
    QVERIFY(startServer());
    m_server->setReply("/api/time", {200, R"({"data":1.5})"});
    configure(m_server->baseUrl());
    ClientRig rig;
    Relay relay;
    QSignalSpy replies(&relay, &Relay::reply);
    // Connected before the request is emitted, so that a fast answer cannot be missed.
    QObject::connect(rig.client, &ZT_trupClient::serverTimeReply, &relay, &Relay::reply);

    // Emitted from the test thread but handled in the client's thread, so this returns before
    // anything has been sent.
    emit rig.client->doQuertServerTime();
    QVERIFY(replies.wait(kWaitMs));
    QCOMPARE(replies.at(0).at(0).toInt(), 0);
    QCOMPARE(replies.at(0).at(1).toString(), QString());
    // The server gave 1.5 seconds and the client keeps milliseconds.
    QCOMPARE(rig.client->serverTime(), qint64(1500));
    const qint64 request = rig.client->requestMark();
    const qint64 reply = rig.client->replyMark();
    QVERIFY(reply >= request);
    // Half of the round trip is taken as the moment the server read its clock. With request 1000
    // and reply 1010 the offset would be 1500 - 1000 - 5 = 495.
    QCOMPARE(rig.client->serverClockOffset(), 1500 - request - (reply - request) / 2);

    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests().at(0).method, QByteArray("GET"));
    // This name comes from the client certificate, so it proves that the certificate was presented
    // in the handshake.
    QCOMPARE(m_server->requests().at(0).peerCommonName, QStringLiteral("Sondry Test Client"));
}

void tst_trupclient::unusableTimeReply_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("empty object") << QByteArray("{}");
    QTest::newRow("not json") << QByteArray("<html>");
    // Valid JSON, but an array has no "data" member.
    QTest::newRow("array") << QByteArray("[1]");
    // The length of 11 keeps the zero byte and the ten bytes after it. The envelope is cut at the
    // zero, so nothing is left to parse.
    QTest::newRow("zero byte first") << QByteArray("\0{\"data\":5}", 11);
}

void tst_trupclient::unusableTimeReply()
{
    QFETCH(QByteArray, body);
    QVERIFY(startServer());
    m_server->setReply("/api/time", {200, body});
    configure(m_server->baseUrl());
    ClientRig rig;
    Relay relay;
    QSignalSpy replies(&relay, &Relay::reply);
    QObject::connect(rig.client, &ZT_trupClient::serverTimeReply, &relay, &Relay::reply);

    emit rig.client->doQuertServerTime();
    QVERIFY(replies.wait(kWaitMs));
    // Negative codes come from the client itself; failures of the connection carry the positive
    // QNetworkReply codes.
    QCOMPARE(replies.at(0).at(0).toInt(), -51);
    QCOMPARE(replies.at(0).at(1).toString(), QStringLiteral("ERROR: No time reply"));
    // A failed time query leaves the offset at 0, so later stamps would use the local clock
    // unchanged.
    QCOMPARE(rig.client->serverClockOffset(), qint64(0));
}

void tst_trupclient::networkFailures_data()
{
    QTest::addColumn<QString>("serverCert");
    QTest::addColumn<bool>("listening");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // The server runs normally, but no reply was set for the path.
    QTest::newRow("404") << "server" << true << int(QNetworkReply::ContentNotFoundError)
                         << kLatestTool;
    QTest::newRow("untrusted server certificate")
        << "rogue" << true << int(QNetworkReply::SslHandshakeFailedError) << kNetwork;
    // The chain must be accepted and the host name must match as well; one without the other is
    // not enough.
    QTest::newRow("certificate for another host")
        << "elsewhere" << true << int(QNetworkReply::SslHandshakeFailedError) << kNetwork;
    QTest::newRow("nobody listening")
        << "server" << false << int(QNetworkReply::ConnectionRefusedError) << kNetwork;
}

void tst_trupclient::networkFailures()
{
    QFETCH(QString, serverCert);
    QFETCH(bool, listening);
    QFETCH(int, code);
    QFETCH(QString, message);
    QVERIFY(startServer(serverCert));
    configure(m_server->baseUrl());
    // Closed only after configure has taken the base address, so the client is sent to a port
    // where nobody listens any more.
    if (!listening)
        m_server->close();
    ClientRig rig;
    Relay relay;
    QSignalSpy replies(&relay, &Relay::reply);
    QObject::connect(rig.client, &ZT_trupClient::serverTimeReply, &relay, &Relay::reply);
    QObject::connect(rig.client, &ZT_trupClient::fileListReply, &relay, &Relay::reply);

    emit rig.client->doQuertServerTime();
    // Sent without waiting for the first answer: both kinds of request must report the same code
    // and message.
    emit rig.client->doQueryServerFileList(kCustomer, "tool_linux");
    QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 2, kWaitMs);
    for (const QList<QVariant> &reply : qAsConst(replies)) {
        QCOMPARE(reply.at(0).toInt(), code);
        QCOMPARE(reply.at(1).toString(), message);
    }
    // The getters must agree with what the signals carried.
    QCOMPARE(rig.client->errorCode(), code);
    QCOMPARE(rig.client->errorMessage(), message);
}

void tst_trupclient::remoteCallParts()
{
    QVERIFY(startServer());
    m_server->setReply("/api/fn", {200, R"({"data":"ok","retcode":3,"output":"done"})"});
    configure(m_server->baseUrl());
    ClientRig rig;
    Relay relay;
    QSignalSpy replies(&relay, &Relay::reply);
    QObject::connect(rig.client, &ZT_trupClient::invokeServerCallReply, &relay, &Relay::reply);

    // The character outside ASCII shows that arguments travel as UTF-8.
    emit rig.client->doInvokeServerCall("/api/fn", QStringLiteral("x=1 \u4e2d"));
    QVERIFY(replies.wait(kWaitMs));
    // Set after the first answer, so the first request has the four fixed parts and only the
    // second one has six.
    rig.client->setExtraFormFields({{"zeta", "last"}, {"alpha", "first"}});
    emit rig.client->doInvokeServerCall("/api/fn", "second");
    QVERIFY(replies.wait(kWaitMs));
    QCOMPARE(m_server->requests().size(), 2);

    const QList<FormPart> plain = formParts(m_server->requests().at(0));
    QCOMPARE(plain.size(), 4);
    // The order counts as well as the names.
    const QList<QByteArray> names{"apikey", "verify", "ts", "args"};
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(plain[i].disposition, "form-data; name=\"" + names[i] + "\"");
        QCOMPARE(plain[i].contentType, QByteArray("text"));
    }
    QCOMPARE(plain[0].body, kApiKey.toUtf8());
    QCOMPARE(plain[3].body, QStringLiteral("x=1 \u4e2d").toUtf8());
    // Takes the stamp the client sent, so the signature can be computed again without knowing the
    // client's clock.
    const qint64 seconds = plain[2].body.toLongLong();
    // The hash covers key, secret and decimal seconds, joined without separators, in lowercase
    // hex.
    const QByteArray expected = QCryptographicHash::hash(kApiKey.toUtf8() + kSecret.toUtf8()
                                                             + QByteArray::number(seconds),
                                                         QCryptographicHash::Sha256)
                                    .toHex();
    QCOMPARE(plain[1].body, expected);
    QCOMPARE(m_server->requests().at(0).method, QByteArray("POST"));

    const QList<FormPart> extra = formParts(m_server->requests().at(1));
    QCOMPARE(extra.size(), 6);
    // Given as zeta, alpha but sent as alpha, zeta: the extra fields follow the fixed ones, sorted
    // by name.
    QCOMPARE(extra[4].disposition, QByteArray("form-data; name=\"alpha\""));
    QCOMPARE(extra[4].body, QByteArray("first"));
    QCOMPARE(extra[5].disposition, QByteArray("form-data; name=\"zeta\""));
    QCOMPARE(extra[5].body, QByteArray("last"));
    // The secret takes part in the signature only and is not sent itself.
    QVERIFY(!m_server->requests().at(0).body.contains(kSecret.toUtf8()));
}

void tst_trupclient::remoteCallOutcome_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("retcode");
    QTest::addColumn<QString>("output");
    // "OK" as data is enough for success, although the code is 1. remoteCallParts gets the same
    // with a lowercase "ok".
    QTest::newRow("OK with non-zero code")
        << QByteArray(R"({"data":"OK","code":1,"retcode":7,"output":"out"})") << 0 << QString() << 7
        << "out";
    // Code 0 is enough too, whatever the data says. Without a retcode in the answer,
    // remoteCallRetcode stays at -51.
    QTest::newRow("code 0 without retcode")
        << QByteArray(R"({"data":"busy","code":0})") << 0 << QString() << -51 << QString();
    // A signature mismatch is kept apart from other refusals: -51 here, -65 in the next two rows.
    // The server's text is passed on as the message.
    QTest::newRow("mismatch") << QByteArray(R"({"data":"signature mismatch","code":5})") << -51
                              << "signature mismatch" << -51 << QString();
    QTest::newRow("refused") << QByteArray(R"({"data":"no such function","code":2})") << -65
                             << "no such function" << -51 << QString();
    QTest::newRow("refused without code")
        << QByteArray(R"({"data":"denied"})") << -65 << "denied" << -51 << QString();
    // With neither data nor code the answer counts as broken, so the retcode of 1 it contains is
    // not taken over.
    QTest::newRow("neither data nor code")
        << QByteArray(R"({"retcode":1})") << -51 << "ERROR: Unknow error" << -51 << QString();
}

void tst_trupclient::remoteCallOutcome()
{
    QFETCH(QByteArray, body);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(int, retcode);
    QFETCH(QString, output);
    QVERIFY(startServer());
    m_server->setReply("/api/fn", {200, body});
    configure(m_server->baseUrl());
    ClientRig rig;
    Relay relay;
    QSignalSpy replies(&relay, &Relay::reply);
    QObject::connect(rig.client, &ZT_trupClient::invokeServerCallReply, &relay, &Relay::reply);

    emit rig.client->doInvokeServerCall("/api/fn", "args");
    QVERIFY(replies.wait(kWaitMs));
    QCOMPARE(replies.at(0).at(0).toInt(), code);
    QCOMPARE(replies.at(0).at(1).toString(), message);
    // The getter must give the code that the signal carried.
    QCOMPARE(rig.client->errorCode(), code);
    QCOMPARE(rig.client->remoteCallRetcode(), retcode);
    QCOMPARE(rig.client->remoteCallOutput(), output);
}

void tst_trupclient::fileListBodyAndChoice()
{
    QVERIFY(startServer());
    // The server's clock runs about a day behind ours, so the offset is large and negative.
    const qint64 serverSeconds = zt_trup_codec::currentRequestTimeStamp() / 1000 - 86400;
    m_server->setReply("/api/time", {200, "{\"data\":" + QByteArray::number(serverSeconds) + "}"});
    QJsonArray items;
    // Oldest first, so a client that simply took the first item would be caught.
    for (const char *day : {"01", "02", "03"})
        items.append(QJsonObject{{"uptime", QStringLiteral("2026-05-%1T10:00:00Z").arg(day)},
                                 {"version", QStringLiteral("1.%1").arg(day)},
                                 {"size", 3},
                                 {"checksum", zt_trup_codec::md5Hex("abc")},
                                 {"link", "/tool"}});
    m_server->setReply("/api/files", {200, json({{"data", items}})});
    // The path is the download prefix "/dl" followed by the item's link "/tool".
    m_server->setReply("/dl/tool", {200, "abc", "application/octet-stream"});
    configure(m_server->baseUrl());
    ClientRig rig;
    Relay relay;
    QSignalSpy replies(&relay, &Relay::reply);
    QSignalSpy downloads(&relay, &Relay::done);
    QObject::connect(rig.client, &ZT_trupClient::serverTimeReply, &relay, &Relay::reply);
    QObject::connect(rig.client, &ZT_trupClient::fileListReply, &relay, &Relay::reply);
    QObject::connect(rig.client, &ZT_trupClient::fileDownloadDone, &relay, &Relay::done);

    emit rig.client->doQuertServerTime();
    QVERIFY(replies.wait(kWaitMs));
    QCOMPARE(replies.at(0).at(0).toInt(), 0);
    const qint64 offset = rig.client->serverClockOffset();
    // One day is 86400000 ms; the limit leaves room for rounding to seconds and for the time the
    // request took.
    QVERIFY(offset < -80000000);

    // Switched on after the time query and before the list query, whose answer triggers the
    // download.
    rig.client->setAutoDownload(true);
    // This reading and the one after the reply enclose the moment of the request, so the stamp can
    // be checked without knowing it exactly. Both include the offset, because the client must send
    // its stamp in server time.
    const qint64 before = zt_trup_codec::currentRequestTimeStamp() + offset;
    emit rig.client->doQueryServerFileList(kCustomer, "tool_linux");
    QVERIFY(replies.wait(kWaitMs));
    const qint64 after = zt_trup_codec::currentRequestTimeStamp() + offset;
    QCOMPARE(replies.at(1).at(0).toInt(), 0);

    // Request 0 was the time query.
    const TlsRequest &request = m_server->requests().at(1);
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.headers.value("content-type"),
             QByteArray("application/x-www-form-urlencoded"));
    const QUrlQuery form(QString::fromUtf8(request.body));
    QCOMPARE(form.queryItemValue("n"), QStringLiteral("tool_linux"));
    const QString a = form.queryItemValue("a");
    // 64 digits of digest and 4 of random number come before the stamp, which therefore begins at
    // position 68.
    QVERIFY2(a.size() > 68, qPrintable(a));
    QVERIFY(!request.body.contains(kCustomer.toUtf8()));
    const QString digest = a.left(64);
    const QString random = a.mid(64, 4);
    bool ok = false;
    const qint64 stamp = a.mid(68).toLongLong(&ok, 16);
    QVERIFY(ok);
    QVERIFY(stamp >= before && stamp <= after);
    // Converting back must give the same text, which rules out upper case and leading zeros.
    QCOMPARE(a.mid(68), QString::number(stamp, 16));
    // Only the low 32 bits of the stamp seed the generator. Its numbers reach at most 0x7fff, so
    // four digits suffice, padded with zeros on the left.
    QCOMPARE(random, QStringLiteral("%1").arg(zt_trup_codec::MsvcRand(quint32(stamp)).next(), 4, 16,
                                              QLatin1Char('0')));
    // The hash covers customer, random digits and stamp digits. The last two are repeated in the
    // open, so a receiver who knows the customer can compute the digest again.
    QCOMPARE(digest,
             QString::fromLatin1(QCryptographicHash::hash((kCustomer + random + a.mid(68)).toUtf8(),
                                                          QCryptographicHash::Sha256)
                                     .toHex()));

    const QList<ZT_FILE_LIST_ITEM> kept = rig.client->fileList();
    // Of the three items only the newest is kept.
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().version, QStringLiteral("1.03"));

    // The auto-download flag fetches the kept item on its own.
    QVERIFY(downloads.wait(kWaitMs));
    QCOMPARE(downloads.at(0).at(0).toInt(), 0);
    QCOMPARE(downloads.at(0).at(1).value<ZT_FILE_LIST_ITEM>().data, QByteArray("abc"));
}

void tst_trupclient::fileListWithoutArray()
{
    QVERIFY(startServer());
    m_server->setReply("/api/files", {200, R"({"data":"none"})"});
    configure(m_server->baseUrl());
    ClientRig rig;
    Relay relay;
    QSignalSpy replies(&relay, &Relay::reply);
    QObject::connect(rig.client, &ZT_trupClient::fileListReply, &relay, &Relay::reply);

    emit rig.client->doQueryServerFileList(kCustomer, "tool_linux");
    QVERIFY(replies.wait(kWaitMs));
    // The answer is well formed, but its data is text and not a list, so the result has its own
    // code, apart from the -51 of a broken time reply.
    QCOMPARE(replies.at(0).at(0).toInt(), -19);
    QCOMPARE(replies.at(0).at(1).toString(), QStringLiteral("ERROR: No file on server"));
    QVERIFY(rig.client->fileList().isEmpty());
}

void tst_trupclient::download_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("checksum");
    QTest::addColumn<int>("code");
    // Must stay the same as the payload in download(), or the sizes and checksums in the rows no
    // longer fit.
    const QByteArray payload(5000, 'p');
    const QString md5 = zt_trup_codec::md5Hex(payload);
    QTest::newRow("good") << "/dl"
                          << "/fw.bin" << payload.size() << md5 << 0;
    QTest::newRow("upper-case checksum") << "/dl"
                                         << "/fw.bin" << payload.size() << md5.toUpper() << 0;
    // Announces 5001 bytes for a file of 5000, so the size check must fail although the checksum
    // is right.
    QTest::newRow("one byte short") << "/dl"
                                    << "/fw.bin" << payload.size() + 1 << md5 << -51;
    QTest::newRow("wrong checksum")
        << "/dl"
        << "/fw.bin" << payload.size() << zt_trup_codec::md5Hex("other") << -51;
    // parseFileItem turns a size sent as text into 0, and such an item must fail even with the
    // right checksum.
    QTest::newRow("size sent as text") << "/dl"
                                       << "/fw.bin" << 0 << md5 << -51;
    QTest::newRow("not on server")
        << "/dl"
        << "/missing.bin" << payload.size() << md5 << int(QNetworkReply::ContentNotFoundError);
    // The link is joined straight onto the base address. With no prefix between them, what stands
    // before the "@" becomes user information and the text after it becomes the host.
    QTest::newRow("link to another host") << ""
                                          << "@127.0.0.2/fw.bin" << payload.size() << md5 << -51;
}

void tst_trupclient::download()
{
    QFETCH(QString, prefix);
    QFETCH(QString, link);
    QFETCH(int, size);
    QFETCH(QString, checksum);
    QFETCH(int, code);
    const QByteArray payload(5000, 'p');
    QVERIFY(startServer());
    m_server->setReply("/dl/fw.bin", {200, payload, "application/octet-stream"});
    configure(m_server->baseUrl());
    // Replaces the prefix that configure wrote; this must happen before the client is built.
    writeSetting("SERVER/download_prefix", prefix);
    ClientRig rig;
    Relay relay;
    QSignalSpy done(&relay, &Relay::done);
    QSignalSpy progress(&relay, &Relay::progress);
    QObject::connect(rig.client, &ZT_trupClient::fileDownloadDone, &relay, &Relay::done);
    QObject::connect(rig.client, &ZT_trupClient::fileDownloadProgress, &relay, &Relay::progress);

    if (prefix.isEmpty())
        QTest::ignoreMessage(QtWarningMsg,
                             "ERROR: Download link refused: it leads away from the service");
    ZT_FILE_LIST_ITEM item;
    item.size = size;
    item.checksum = checksum;
    item.version = "2.0";
    item.link = link;
    emit rig.client->doGetFirmwareFromServer(item);
    QVERIFY(done.wait(kWaitMs));
    QCOMPARE(done.at(0).at(0).toInt(), code);
    const ZT_FILE_LIST_ITEM result = done.at(0).at(1).value<ZT_FILE_LIST_ITEM>();
    QCOMPARE(result.version, QStringLiteral("2.0"));
    // On failure the item comes back without data, so rejected content cannot be used by mistake.
    QCOMPARE(result.data, code == 0 ? payload : QByteArray());
    QCOMPARE(rig.client->errorCode(), code);

    QVERIFY(!progress.isEmpty());
    // Progress ends at 100 after a failure too, so only the text tells the outcome.
    QCOMPARE(progress.last().at(0).toUInt(), 100u);
    QCOMPARE(progress.last().at(1).toString(),
             code == 0 ? QStringLiteral("Download the burner firmware successfully")
                       : QStringLiteral(
                           "ERROR: Failed to download the burner firmware, please try again"));
    if (prefix.isEmpty())
        QVERIFY(m_server->requests().isEmpty());
}

void tst_trupclient::nothingConfiguredSendsNothing()
{
    // init removed the settings file, and nothing has been written since.
    ClientRig rig;
    QVERIFY(!rig.client->isEnabled());
    Relay relay;
    QSignalSpy replies(&relay, &Relay::reply);
    QSignalSpy done(&relay, &Relay::done);
    QObject::connect(rig.client, &ZT_trupClient::serverTimeReply, &relay, &Relay::reply);
    QObject::connect(rig.client, &ZT_trupClient::fileListReply, &relay, &Relay::reply);
    QObject::connect(rig.client, &ZT_trupClient::invokeServerCallReply, &relay, &Relay::reply);
    QObject::connect(rig.client, &ZT_trupClient::fileDownloadDone, &relay, &Relay::done);

    emit rig.client->doQuertServerTime();
    emit rig.client->doQueryServerFileList(kCustomer, "tool_linux");
    emit rig.client->doInvokeServerCall("/api/fn", "args");
    emit rig.client->doGetFirmwareFromServer(ZT_FILE_LIST_ITEM());
    // No answer is expected, so there is no signal to wait for. Without this step the counts below
    // would be 0 simply because the client had not yet run.
    rig.sync();
    QCOMPARE(replies.size(), 0);
    QCOMPARE(done.size(), 0);
    // Being unconfigured is not an error: requests are dropped in silence, whereas
    // badConfiguration expects an answer to each.
    QCOMPARE(rig.client->errorCode(), 0);
}

void tst_trupclient::badConfiguration_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("mentioned");
    QTest::newRow("missing client certificate") << "SERVER/client_cert"
                                                << "missing.pem"
                                                << "SERVER/client_cert";
    // The file exists but holds a certificate, so a check for existence alone would not notice.
    QTest::newRow("key is no key") << "SERVER/client_key"
                                   << "ca.pem"
                                   << "SERVER/client_key";
    QTest::newRow("DER authority missing") << "SERVER/ca_cert_der"
                                           << ""
                                           << "SERVER/ca_cert_der";
    // A DER file where PEM is expected: the format must fit the setting.
    QTest::newRow("PEM authority in DER") << "SERVER/ca_cert"
                                          << "ca2.der"
                                          << "SERVER/ca_cert";
    QTest::newRow("plain http") << "SERVER/base_url"
                                << "http://127.0.0.1:1"
                                << "https";
}

void tst_trupclient::badConfiguration()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, mentioned);
    QVERIFY(startServer());
    configure(m_server->baseUrl());
    // A row gives a bare file name for certificate settings, which is completed here; other
    // values, such as the empty one or the address, are written as they stand.
    const bool certificateFile = value.endsWith(".pem") || value.endsWith(".der");
    writeSetting(key, certificateFile ? m_certs.path(value) : value);

    // The warning comes while the client is being built, so it has to be announced before the rig
    // exists.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^ERROR: .*" + QRegularExpression::escape(mentioned)));
    ClientRig rig;
    QVERIFY(rig.client->configurationError().startsWith("ERROR: "));
    QVERIFY(rig.client->configurationError().contains(mentioned));
    Relay relay;
    QSignalSpy replies(&relay, &Relay::reply);
    QObject::connect(rig.client, &ZT_trupClient::serverTimeReply, &relay, &Relay::reply);
    QObject::connect(rig.client, &ZT_trupClient::fileListReply, &relay, &Relay::reply);

    emit rig.client->doQuertServerTime();
    emit rig.client->doQueryServerFileList(kCustomer, "tool_linux");
    rig.sync();
    // Each request is answered with the configuration error, so a caller waiting for a reply is
    // not left hanging.
    QCOMPARE(replies.size(), 2);
    QCOMPARE(replies.at(0).at(0).toInt(), -51);
    QCOMPARE(replies.at(0).at(1).toString(), rig.client->configurationError());
    // Nothing may be sent with a partly valid configuration.
    QCOMPARE(m_server->requests().size(), 0);
}

void tst_trupclient::encryptedKeyWithCredentials()
{
    QVERIFY(startServer());
    m_server->setReply("/api/time", {200, R"({"data":100})"});
    configure(m_server->baseUrl());
    // This key can only be loaded with the passphrase from the credentials file.
    writeSetting("SERVER/client_key", m_certs.path("client_enc.key"));
    const QByteArray secrets = "api_secret=" + kSecret.toUtf8() + "\nkey_passphrase="
                               + QByteArray(TestCertificates::kPassphrase) + "\n";

    // Readable by the group: refused, and the secrets appear nowhere.
    writeCredentials(secrets, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^ERROR: .*other users"));
    {
        // The inner scope ends this client and its thread before the credentials are written
        // again; the second client then starts from the corrected file.
        ClientRig rig;
        QVERIFY(rig.client->configurationError().contains("credentials"));
        // The error text may name the credentials but must not quote what is in them.
        QVERIFY(!rig.client->configurationError().contains(kSecret));
        QVERIFY(!rig.client->configurationError().contains(TestCertificates::kPassphrase));
    }

    writeCredentials(secrets, QFile::ReadOwner | QFile::WriteOwner);
    ClientRig rig;
    QCOMPARE(rig.client->configurationError(), QString());
    Relay relay;
    QSignalSpy replies(&relay, &Relay::reply);
    QObject::connect(rig.client, &ZT_trupClient::serverTimeReply, &relay, &Relay::reply);
    emit rig.client->doQuertServerTime();
    QVERIFY(replies.wait(kWaitMs));
    QCOMPARE(replies.at(0).at(0).toInt(), 0);
    // The handshake with this certificate succeeds only if the key was decrypted.
    QCOMPARE(m_server->requests().at(0).peerCommonName, QStringLiteral("Sondry Test Client"));
}

void tst_trupclient::waitConditionWokenByReply()
{
    QVERIFY(startServer());
    configure(m_server->baseUrl());
    // With nobody listening the request fails quickly, and a failure must wake the waiting caller
    // just as an answer does.
    m_server->close();
    ClientRig rig;
    // The lock is taken before the request goes out, and wait() releases it only once this thread
    // is waiting. A wake made under the same mutex therefore cannot come too early and be lost.
    QMutexLocker lock(rig.client->replyMutex());
    emit rig.client->doQuertServerTime();
    // Returns false when the time runs out without a wake.
    QVERIFY(rig.client->replyCondition()->wait(rig.client->replyMutex(), kWaitMs));
    QCOMPARE(rig.client->errorCode(), int(QNetworkReply::ConnectionRefusedError));
}

void tst_trupclient::stalledServer_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("stall");
    // Three requests with three kinds of stall give nine rows.
    for (const char *request : {"time", "file list", "download"}) {
        for (const char *stall : {"silent", "dripping", "no handshake"})
            QTest::addRow("%s, %s", request, stall) << request << stall;
    }
}

void tst_trupclient::stalledServer()
{
    QFETCH(QString, request);
    QFETCH(QString, stall);
    QVERIFY(startServer());
    // Far longer than the deadline: only the deadline can end it.
    TlsReply reply{200, QByteArray(100000, ' ') + R"({"data":[]})"};
    // A dripping server keeps sending a little, so a timer that restarts with each byte would not
    // fire. Both ways must end at the same deadline, which therefore covers the request as a
    // whole.
    reply.delivery = stall == "dripping" ? TlsReply::Delivery::Drip : TlsReply::Delivery::Silent;
    for (const char *path : {"/api/time", "/api/files", "/dl/fw.bin"})
        m_server->setReply(path, reply);
    // Stalls before TLS is set up, so the deadline must also cover the connection phase.
    m_server->setStallHandshake(stall == "no handshake");
    configure(m_server->baseUrl());
    // Short enough to keep the nine rows quick; it also appears in the messages expected below.
    writeSetting("SERVER/timeout_ms", "500");
    ClientRig rig;
    Relay relay;
    QSignalSpy replies(&relay, &Relay::reply);
    QSignalSpy done(&relay, &Relay::done);
    QObject::connect(rig.client, &ZT_trupClient::serverTimeReply, &relay, &Relay::reply);
    QObject::connect(rig.client, &ZT_trupClient::fileListReply, &relay, &Relay::reply);
    QObject::connect(rig.client, &ZT_trupClient::fileDownloadDone, &relay, &Relay::done);

    if (request == "download") {
        ZT_FILE_LIST_ITEM item;
        // Size and checksum fit the full body, so that no other check can be the reason for the
        // failure.
        item.size = reply.body.size();
        item.checksum = zt_trup_codec::md5Hex(reply.body);
        item.link = "/fw.bin";
        QTest::ignoreMessage(QtWarningMsg,
                             "ERROR: The download did not complete within 500 ms and was given up");
        emit rig.client->doGetFirmwareFromServer(item);
        QVERIFY(done.wait(kWaitMs));
        QCOMPARE(done.at(0).at(0).toInt(), int(QNetworkReply::TimeoutError));
        // What had arrived before the deadline is not handed out.
        QVERIFY(done.at(0).at(1).value<ZT_FILE_LIST_ITEM>().data.isEmpty());
        // A download answers through its own signal, so there is nothing to wait for in replies.
        return;
    }
    if (request == "time")
        emit rig.client->doQuertServerTime();
    else
        emit rig.client->doQueryServerFileList(kCustomer, "tool_linux");
    QVERIFY(replies.wait(kWaitMs));
    QCOMPARE(replies.at(0).at(0).toInt(), int(QNetworkReply::TimeoutError));
    QCOMPARE(replies.at(0).at(1).toString(),
             QStringLiteral("ERROR: Failed to connect to server: no complete answer within 500 ms, "
                            "please check if the network is available"));
}

void tst_trupclient::oversizedAnswer_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("announced");
    QTest::newRow("time answer, length announced") << "time" << true;
    QTest::newRow("time answer, no length") << "time" << false;
    QTest::newRow("download beyond its size, length announced") << "download" << true;
    QTest::newRow("download beyond its size, no length") << "download" << false;
}

void tst_trupclient::oversizedAnswer()
{
    QFETCH(QString, request);
    QFETCH(bool, announced);
    QVERIFY(startServer());
    const QByteArray payload(5000, 'p');
    // Far beyond any bound: the client must stop taking it long before the end.
    TlsReply huge{200, R"({"data":1})" + QByteArray(32 * 1024 * 1024, ' ')};
    // With a length announced, the excess is known from the header; without one, the client has to
    // count the bytes as they arrive. Both ways must lead to the same result.
    huge.announceLength = announced;
    m_server->setReply("/api/time", huge);
    m_server->setReply("/dl/fw.bin", huge);
    configure(m_server->baseUrl());
    ClientRig rig;
    Relay relay;
    QSignalSpy replies(&relay, &Relay::reply);
    QSignalSpy done(&relay, &Relay::done);
    QObject::connect(rig.client, &ZT_trupClient::serverTimeReply, &relay, &Relay::reply);
    QObject::connect(rig.client, &ZT_trupClient::fileDownloadDone, &relay, &Relay::done);

    if (request == "download") {
        ZT_FILE_LIST_ITEM item;
        // The bound for a download is the item's own size of 5000 bytes. The time answer has a
        // fixed bound of 4194304 bytes, and the body of more than 32 MiB exceeds both.
        item.size = payload.size();
        item.checksum = zt_trup_codec::md5Hex(payload);
        item.link = "/fw.bin";
        QTest::ignoreMessage(QtWarningMsg, "ERROR: The download is larger than the 5000 bytes "
                                           "announced and was stopped");
        emit rig.client->doGetFirmwareFromServer(item);
        QVERIFY(done.wait(kWaitMs));
        QCOMPARE(done.at(0).at(0).toInt(), -51);
        QVERIFY(done.at(0).at(1).value<ZT_FILE_LIST_ITEM>().data.isEmpty());
    } else {
        emit rig.client->doQuertServerTime();
        QVERIFY(replies.wait(kWaitMs));
        // Refused for its length, although the JSON at the start would be a valid time answer.
        QCOMPARE(replies.at(0).at(0).toInt(), -51);
        QCOMPARE(replies.at(0).at(1).toString(),
                 QStringLiteral("ERROR: The server's answer is larger than 4194304 bytes; it was "
                                "refused"));
    }
    // The connection was dropped with most of the answer still unsent.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->unfinishedReplies(), 1, kWaitMs);
}

void tst_trupclient::redirects_data()
{
    QTest::addColumn<bool>("elsewhere");
    QTest::addColumn<int>("code");
    QTest::newRow("within the service") << false << 0;
    QTest::newRow("to a second server of the same authority") << true << -51;
}

void tst_trupclient::redirects()
{
    QFETCH(bool, elsewhere);
    QFETCH(int, code);
    const QByteArray payload(5000, 'p');
    QVERIFY(startServer());
    TlsServer second;
    QFile ca(m_certs.path("ca.pem"));
    QVERIFY(ca.open(QIODevice::ReadOnly));
    // The second server has the same certificate and authority, so the TLS checks alone would
    // accept it. It differs only in its port, and that must be enough for a refusal.
    QVERIFY(second.start(m_certs.path("server.pem"), m_certs.path("server.key"),
                         {QSslCertificate(ca.readAll(), QSsl::Pem)}));
    second.setReply("/dl/fw.bin", {200, payload, "application/octet-stream"});
    // The first server offers the same payload, so following a redirect within the service ends in
    // success.
    m_server->setReply("/dl/moved.bin", {200, payload, "application/octet-stream"});
    TlsReply moved{302, QByteArray(), "text/plain"};
    // Absolute addresses are used in both rows, so the client has to compare the target with its
    // own service.
    moved.extraHeaders = "Location: "
                         + (elsewhere ? second.baseUrl().toLatin1() + "/dl/fw.bin"
                                      : m_server->baseUrl().toLatin1() + "/dl/moved.bin")
                         + "\r\n";
    m_server->setReply("/dl/fw.bin", moved);
    configure(m_server->baseUrl());
    ClientRig rig;
    Relay relay;
    QSignalSpy done(&relay, &Relay::done);
    QObject::connect(rig.client, &ZT_trupClient::fileDownloadDone, &relay, &Relay::done);

    ZT_FILE_LIST_ITEM item;
    item.size = payload.size();
    item.checksum = zt_trup_codec::md5Hex(payload);
    item.link = "/fw.bin";
    if (elsewhere)
        QTest::ignoreMessage(QtWarningMsg, "ERROR: The download was redirected away from the "
                                           "service and was refused");
    emit rig.client->doGetFirmwareFromServer(item);
    QVERIFY(done.wait(kWaitMs));
    QCOMPARE(done.at(0).at(0).toInt(), code);
    // A refused redirect leaves the item without data, as other failed downloads do.
    QCOMPARE(done.at(0).at(1).value<ZT_FILE_LIST_ITEM>().data, elsewhere ? QByteArray() : payload);
    // The client certificate never reached the other server.
    QVERIFY(second.requests().isEmpty());
}

QTEST_GUILESS_MAIN(tst_trupclient)
#include "tst_trupclient.moc"
