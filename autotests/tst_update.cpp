#include "testcerts.h"
#include "tlsserver.h"
#include "zt_mainwindow.h"
#include "zt_settings.h"
#include "zt_trup_codec.h"
#include "zt_trupclient.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStatusBar>
#include <QTranslator>
#include <QtTest>

namespace {

const QString kCustomer = QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
constexpr int kWaitMs = 30000;

class Relay : public QObject
{
    Q_OBJECT
signals:
    void reply(int i32Error, QString qsMessage);
    void done(int i32Error, ZT_FILE_LIST_ITEM item);
};

// The boxes would run modally; the tests read the requests for them from the signal instead.
// The window's own time query after its start-up checks is cut off, so each test starts the
// chain exactly once, whatever the integrity check of the test program decides.
void quietBoxes(ZT_MainWindow *window)
{
    QObject::disconnect(window, QMetaMethod::fromSignal(&ZT_MainWindow::doQuertServerTime), nullptr,
                        QMetaMethod());
    QObject::disconnect(window, QMetaMethod::fromSignal(&ZT_MainWindow::showMessageBox), window,
                        QMetaMethod());
    QObject::disconnect(window, QMetaMethod::fromSignal(&ZT_MainWindow::msgBoxExec), nullptr,
                        QMetaMethod());
}

QString programFolderFile(const QString &qsName)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(qsName);
}

#ifdef Q_OS_WIN
const QString kSuffix = QStringLiteral(".exe");
const QString kStem = QStringLiteral("_win");
#else
const QString kSuffix;
const QString kStem = QStringLiteral("_linux");
#endif

// A program file in a folder nobody can write to, whoever runs the test, as a packaged program
// in /usr/bin is for its users.
class PackagedWindow : public ZT_MainWindow
{
public:
    PackagedWindow()
        : ZT_MainWindow(QStringLiteral("/proc/self/exe"), nullptr)
    {}
    using ZT_MainWindow::handleFileDownloadDone;
};

} // namespace

class tst_update : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void chain_data();
    void chain();
    void unwritableProgramFolder_data();
    void unwritableProgramFolder();
    void silentWithoutService();
    void messagesTranslated();

private:
    void configure();

    TestCertificates m_certs;
    QScopedPointer<TlsServer> m_server;
    QString m_version;
    QStringList m_written;
};

void tst_update::initTestCase()
{
    QVERIFY2(m_certs.create(), qPrintable(m_certs.errorText()));
    m_version = QStringLiteral("7.%1").arg(QCoreApplication::applicationPid());
}

void tst_update::init()
{
    QFile::remove(settingsFileName());
    m_server.reset(new TlsServer);
    QFile ca(m_certs.path("ca.pem"));
    QVERIFY(ca.open(QIODevice::ReadOnly));
    QVERIFY(m_server->start(m_certs.path("server.pem"), m_certs.path("server.key"),
                            {QSslCertificate(ca.readAll(), QSsl::Pem)}));
}

void tst_update::cleanup()
{
    for (const QString &path : qAsConst(m_written))
        QFile::remove(path);
    m_written.clear();
    QFile::remove(
        programFolderFile(QCoreApplication::applicationName() + "_" + m_version + kSuffix));
}

void tst_update::configure()
{
    writeSetting("SERVER/base_url", m_server->baseUrl());
    writeSetting("SERVER/time_path", "/api/time");
    writeSetting("SERVER/file_list_path", "/api/files");
    writeSetting("SERVER/download_prefix", "/dl");
    writeSetting("SERVER/customer_id", kCustomer);
    writeSetting("SERVER/client_cert", m_certs.path("client.pem"));
    writeSetting("SERVER/client_key", m_certs.path("client.key"));
    writeSetting("SERVER/ca_cert", m_certs.path("ca.pem"));
    writeSetting("SERVER/ca_cert_der", m_certs.path("ca2.der"));
}

void tst_update::chain_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("uptime");
    QTest::addColumn<int>("sizeDelta");
    QTest::addColumn<bool>("programChecksum");
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<bool>("downloadAsked");
    QTest::addColumn<QString>("message");

    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString later = QStringLiteral("2099-01-01T00:00:00Z");
    const QByteArray payload = QByteArray("new program build ") + pid.toLatin1();
    QTest::newRow("newer build") << QString() << later << 0 << false << QByteArray() << true
                                 << "downloaded";
    QTest::newRow("older than the build")
        << QString() << "2000-01-01T00:00:00Z" << 0 << false << QByteArray() << false << QString();
    QTest::newRow("same checksum as the program")
        << QString() << later << 0 << true << QByteArray() << false << QString();
    QTest::newRow("already present")
        << QString() << later << 0 << false << payload << false << "exists";
    QTest::newRow("present with wrong MD5")
        << QString() << later << 0 << false << QByteArray("stale") << true << "downloaded";
    QTest::newRow("one byte short")
        << QString() << later << 1 << false << QByteArray() << true << QString();
    QTest::newRow("version climbing out")
        << "x/../../../evil" + pid << later << 0 << false << QByteArray() << false << QString();
    QTest::newRow("version with backslash")
        << "..\\evil" + pid << later << 0 << false << QByteArray() << false << QString();
}

void tst_update::chain()
{
    QFETCH(QString, version);
    QFETCH(QString, uptime);
    QFETCH(int, sizeDelta);
    QFETCH(bool, programChecksum);
    QFETCH(QByteArray, existing);
    QFETCH(bool, downloadAsked);
    QFETCH(QString, message);
    if (version.isEmpty())
        version = m_version;
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QByteArray payload = QByteArray("new program build ") + pid.toLatin1();
    const QString name = QCoreApplication::applicationName() + "_" + version + kSuffix;
    const QString target = programFolderFile(name);
    if (!existing.isEmpty()) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(existing);
        m_written << target;
    }

    if (!zt_trup_codec::isSafeVersion(version))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^ERROR: .*version text"));
    configure();
    ZT_MainWindow window;
    quietBoxes(&window);
    const QString checksum
        = programChecksum ? window.programChecksum() : zt_trup_codec::md5Hex(payload);
    QVERIFY(!window.programChecksum().isEmpty());
    const QJsonObject item{{"size", payload.size() + sizeDelta},
                           {"checksum", checksum},
                           {"version", version},
                           {"uptime", uptime},
                           {"link", "/program.bin"}};
    const QJsonObject older{{"size", 1},
                            {"checksum", zt_trup_codec::md5Hex("x")},
                            {"version", "0.1"},
                            {"uptime", "2001-01-01T00:00:00Z"},
                            {"link", "/old.bin"}};
    m_server->setReply(
        "/api/time",
        {200, "{\"data\":" + QByteArray::number(QDateTime::currentSecsSinceEpoch()) + "}"});
    m_server->setReply(
        "/api/files",
        {200, QJsonDocument(QJsonObject{{"data", QJsonArray{older, item}}}).toJson()});
    m_server->setReply("/dl/program.bin", {200, payload, "application/octet-stream"});

    Relay relay;
    QSignalSpy lists(&relay, &Relay::reply);
    QSignalSpy downloads(&relay, &Relay::done);
    QSignalSpy messages(&window, &ZT_MainWindow::showMessageBox);
    QSignalSpy downloadRequests(&window, &ZT_MainWindow::doGetFirmwareFromServer);
    QSignalSpy listRequests(&window, &ZT_MainWindow::doQueryServerFileList);
    QObject::connect(window.serverClient(), &ZT_trupClient::fileListReply, &relay, &Relay::reply);
    QObject::connect(window.serverClient(), &ZT_trupClient::fileDownloadDone, &relay, &Relay::done);

    emit window.serverClient()->doQuertServerTime();
    QVERIFY(lists.wait(kWaitMs));
    QCOMPARE(lists.at(0).at(0).toInt(), 0);
    QCOMPARE(listRequests.at(0).at(0).toString(), kCustomer);
    QCOMPARE(listRequests.at(0).at(1).toString(), QCoreApplication::applicationName() + kStem);
    QCOMPARE(downloadRequests.size(), downloadAsked ? 1 : 0);

    if (downloadAsked) {
        QVERIFY(downloads.wait(kWaitMs));
        QCOMPARE(downloads.at(0).at(0).toInt(), sizeDelta == 0 ? 0 : -51);
        QTRY_VERIFY_WITH_TIMEOUT(!window.statusBar()->currentMessage().isEmpty(), kWaitMs);
    }
    if (message == "downloaded") {
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).at(0).toString(),
                 "A new version of the program has been downloaded successfully,\nplease use it("
                     + name + ")");
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), payload);
#ifndef Q_OS_WIN
        QVERIFY(file.permissions() & QFile::ExeOwner);
#endif
        QCOMPARE(window.errorCode(), 0);
        QCOMPARE(window.statusBar()->currentMessage(),
                 QStringLiteral("Download the burner firmware successfully"));
    } else if (message == "exists") {
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).at(0).toString(),
                 "A new version of the program already exists in the program directory,\nplease "
                 "use it("
                     + name + ")");
    } else {
        QCOMPARE(messages.size(), 0);
        if (existing.isEmpty()) {
            QVERIFY(!QFile::exists(target));
            QVERIFY(!QFile::exists(QDir::cleanPath(target)));
            QVERIFY(!QFile::exists(name));
        }
    }
    for (const TlsRequest &request : m_server->requests())
        QVERIFY(downloadAsked || !request.path.startsWith("/dl/"));
}

void tst_update::unwritableProgramFolder_data()
{
    QTest::addColumn<bool>("offered");
    QTest::newRow("new version offered") << true;
    QTest::newRow("download written") << false;
}

void tst_update::unwritableProgramFolder()
{
    QFETCH(bool, offered);
    const QByteArray payload("packaged program build");
    const QString name = QCoreApplication::applicationName() + "_" + m_version + kSuffix;
    configure();
    PackagedWindow window;
    quietBoxes(&window);
    QSignalSpy messages(&window, &ZT_MainWindow::showMessageBox);
    QSignalSpy downloadRequests(&window, &ZT_MainWindow::doGetFirmwareFromServer);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^ERROR: .*not writable"));

    ZT_FILE_LIST_ITEM download;
    download.version = m_version;
    download.checksum = zt_trup_codec::md5Hex(payload);
    download.data = payload;
    if (offered) {
        const QJsonObject item{{"size", payload.size()},
                               {"checksum", download.checksum},
                               {"version", m_version},
                               {"uptime", "2099-01-01T00:00:00Z"},
                               {"link", "/program.bin"}};
        m_server->setReply(
            "/api/time",
            {200, "{\"data\":" + QByteArray::number(QDateTime::currentSecsSinceEpoch()) + "}"});
        m_server->setReply("/api/files",
                           {200, QJsonDocument(QJsonObject{{"data", QJsonArray{item}}}).toJson()});
        Relay relay;
        QSignalSpy lists(&relay, &Relay::reply);
        QObject::connect(window.serverClient(), &ZT_trupClient::fileListReply, &relay,
                         &Relay::reply);
        emit window.serverClient()->doQuertServerTime();
        QVERIFY(lists.wait(kWaitMs));
        QCoreApplication::processEvents();
    } else {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^ERROR: Failed to write|^.*"));
        window.handleFileDownloadDone(0, download);
    }

    // Said once, in words that name the folder and the way to update, and nothing fetched.
    QCOMPARE(messages.size(), 1);
    const QString message = messages.at(0).at(0).toString();
    QVERIFY2(message.startsWith("ERROR: The new version of the program (" + name + ")"),
             qPrintable(message));
    QVERIFY2(message.contains("folder /proc/self is not writable"), qPrintable(message));
    QVERIFY2(message.contains("install the new " + QCoreApplication::applicationName()
                              + " package with the system's package manager"),
             qPrintable(message));
    QCOMPARE(downloadRequests.size(), 0);
    QCOMPARE(window.errorMessage(), message);
    for (const TlsRequest &request : m_server->requests())
        QVERIFY(!request.path.startsWith("/dl/"));
}

void tst_update::silentWithoutService()
{
    writeSetting("SERVER/customer_id", kCustomer);
    ZT_MainWindow window;
    quietBoxes(&window);
    QSignalSpy messages(&window, &ZT_MainWindow::showMessageBox);
    QSignalSpy listRequests(&window, &ZT_MainWindow::doQueryServerFileList);
    emit window.serverClient()->doQuertServerTime();
    QMetaObject::invokeMethod(
        window.serverClient(), [] {}, Qt::BlockingQueuedConnection);
    QCoreApplication::processEvents();
    QCOMPARE(listRequests.size(), 0);
    QCOMPARE(messages.size(), 0);
    QVERIFY(m_server->requests().isEmpty());
}

void tst_update::messagesTranslated()
{
    Q_INIT_RESOURCE(translations);
    QTranslator translator;
    QVERIFY(translator.load(":/qm/framework_chinese.qm"));
    const char *const sources[] = {
        "A new version of the program already exists in the program directory,\nplease use it(%1)",
        "A new version of the program has been downloaded successfully,\nplease use it(%1)",
        "It is downloading...", "Download the burner firmware successfully",
        "ERROR: Failed to download the burner firmware, please try again"};
    for (const char *source : sources) {
        const QString translated = translator.translate("ZT_MainWindow", source);
        QVERIFY2(!translated.isEmpty() && translated != QLatin1String(source), source);
    }
}

QTEST_MAIN(tst_update)
#include "tst_update.moc"
