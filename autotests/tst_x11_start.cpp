// The real program on a private X server: its window maps without the OpenGL driver being
// loaded, unless the user asks for it.
#include "xserver.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Starts the program once per data row on one shared Xvfb, waits for its window to map, and reads
// from /proc which libraries the process has loaded.
class tst_X11Start : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void openGlOnlyWhenAsked_data();
    void openGlOnlyWhenAsked();

private:
    XServer m_server;
};

void tst_X11Start::initTestCase()
{
    QVERIFY2(m_server.start(), "Xvfb cannot be started");
}

void tst_X11Start::openGlOnlyWhenAsked_data()
{
    QTest::addColumn<QString>("integration");
    QTest::addColumn<bool>("loaded");

    QTest::newRow("not asked") << QString() << false;
    QTest::newRow("asked for") << "xcb_glx" << true;
}

void tst_X11Start::openGlOnlyWhenAsked()
{
    QFETCH(QString, integration);
    QFETCH(bool, loaded);

    QTemporaryDir workdir;
    QVERIFY(workdir.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_server.display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A value inherited from the caller's environment would otherwise decide the "not asked" row.
    environment.remove(QStringLiteral("QT_XCB_GL_INTEGRATION"));
    if (!integration.isEmpty())
        environment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), integration);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    // Done before the start, so that events from the previous row's window are not taken for this
    // one's.
    m_server.drain();
    program.start(QStringLiteral(SONDRY_ASSIST_BIN), {QStringLiteral("--workdir"), workdir.path()});
    QVERIFY2(program.waitForStarted(30000), qPrintable(program.errorString()));
    // Kept in a variable, as are the results below, because a failing QVERIFY returns at once and
    // would skip the orderly shutdown.
    const bool mapped = m_server.waitForMap(60000);

    // The maps can be read only while the process lives, so this comes before terminate().
    QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
    const bool readable = maps.open(QIODevice::ReadOnly);
    const QByteArray libraries = readable ? maps.readAll() : QByteArray();
    program.terminate();
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished(10000);
    }
    QVERIFY(mapped);
    QVERIFY(readable);
    // Without the xcb plugin, a missing GLX library would prove nothing.
    QVERIFY2(libraries.contains("libqxcb.so"), "not the X platform");
    QCOMPARE(libraries.contains("libqxcb-glx-integration"), loaded);
}

QTEST_GUILESS_MAIN(tst_X11Start)
#include "tst_x11_start.moc"
