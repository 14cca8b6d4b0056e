/*
 * Checks the frame capture of the main window against a virtual controller running in the test.
 * Each test starts a window, opens the controller's port and sends BLE tests by clicking. What the
 * controller's signals report is then compared with the btsnoop file, the log and the stored
 * setting. The controller has to be running before the window opens its port, and is released
 * after the window.
 */
#include "mainwindow.h"
#include "window_rig.h"
#include "workdir.h"
#include "zt_btsnoop.h"
#include "zt_hci.h"
#include "zt_log_view.h"
#include "zt_settings.h"
#include "zt_virtual_controller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <memory>

class tst_WindowCapture : public WindowRig
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void captureRecordsTheExchange();
    void captureOffWritesNoFile();
    void unwritableCaptureStillRunsTheTest();
    void settingSurvivesRestart();

private:
    bool runBleTest();

    std::unique_ptr<WorkDir> m_dir;
    std::unique_ptr<zt_virtual_controller> m_controller;
};

void tst_WindowCapture::init()
{
    m_dir = std::make_unique<WorkDir>();
    QVERIFY(m_dir->isValid());
    m_controller = std::make_unique<zt_virtual_controller>();
    QVERIFY(m_controller->start());
}

void tst_WindowCapture::cleanup()
{
    // The reverse of the order of creation: the window may still have the controller's port open
    // and its files in the directory, so it goes first.
    m_window.reset();
    m_controller.reset();
    m_dir.reset();
}

// Sends the test selected on the BLE page and returns true once it has been logged as sent and the
// button is enabled again. False means that one of the two waits ran out.
bool tst_WindowCapture::runBleTest()
{
    child<QTabWidget>("testTabs")->setCurrentIndex(1);
    auto *send = child<QPushButton>("sendButton");
    QTest::mouseClick(send, Qt::LeftButton);
    return waitForLine("Sent successfully!")
           && QTest::qWaitFor([send] { return send->isEnabled(); });
}

void tst_WindowCapture::captureRecordsTheExchange()
{
    QVERIFY(startWindow());
    child<QCheckBox>("captureCheck")->setChecked(true);
    QVERIFY(openLink(m_controller->portPath()));
    // From here on: the probe after the open is over, and not part of any test's capture.
    QSignalSpy frames(m_controller.get(), &zt_virtual_controller::frameReceived);
    QSignalSpy replies(m_controller.get(), &zt_virtual_controller::replySent);
    QVERIFY(runBleTest());
    // The spy was set after the probe, so the count starts at this test's own reply.
    QTRY_COMPARE(replies.count(), 1);

    const QString name = m_window->captureFileName();
    QCOMPARE(name, m_window->logFileName().replace(".log", ".btsnoop"));
    QCOMPARE(QFileInfo(name).absolutePath(), QFileInfo(m_window->logFileName()).absolutePath());
    // A second test is appended to the same file of the run.
    QVERIFY(runBleTest());
    QTRY_COMPARE(replies.count(), 2);
    // Where the frames go is said once, when capturing starts.
    const QString announced
        = QString("Capturing frames to %1 (appended)")
              .arg(QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath()));
    auto *log = child<zt_log_view>("logList");
    // Log lines are held back before they are shown, so they are flushed before the rows are
    // counted.
    log->flushPending();
    int announcements = 0;
    for (int row = 0; row < log->count(); ++row)
        announcements += log->text(row) == announced ? 1 : 0;
    QCOMPARE(announcements, 1);

    QFile file(name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<zt_btsnoop::Record> records;
    QString error;
    QVERIFY2(zt_btsnoop::parse(file.readAll(), &records, &error), qPrintable(error));
    // Two tests with one command and one event each. Exchange 0 takes records 0 and 1, exchange 1
    // takes records 2 and 3.
    QCOMPARE(records.size(), 4);
    for (int exchange = 0; exchange < 2; ++exchange) {
        const zt_btsnoop::Record &sent = records.at(2 * exchange);
        const zt_btsnoop::Record &received = records.at(2 * exchange + 1);
        QCOMPARE(sent.flags, quint32(zt_btsnoop::CommandOrEventFlag));
        // The expected bytes come from the controller's side of the line, so the file is compared
        // with what was really transferred. The leading 01 marks a command packet.
        QCOMPARE(sent.data, frames.at(exchange).at(0).toByteArray());
        QCOMPARE(sent.data.left(1), QByteArray("\x01"));
        QCOMPARE(received.flags,
                 quint32(zt_btsnoop::CommandOrEventFlag | zt_btsnoop::ReceivedFlag));
        QCOMPARE(received.data, replies.at(exchange).at(0).toByteArray());
        // Equal times are allowed, since command and reply can fall within one clock step.
        QVERIFY(sent.timestamp <= received.timestamp);
    }
    QVERIFY(records.at(1).timestamp <= records.at(2).timestamp);
}

void tst_WindowCapture::captureOffWritesNoFile()
{
    QVERIFY(startWindow());
    QVERIFY(!child<QCheckBox>("captureCheck")->isChecked());
    QVERIFY(openLink(m_controller->portPath()));
    QVERIFY(runBleTest());
    QVERIFY(QFile::exists(m_window->logFileName()));
    QVERIFY(!QFile::exists(m_window->captureFileName()));
}

void tst_WindowCapture::unwritableCaptureStillRunsTheTest()
{
    QVERIFY(startWindow());
    child<QCheckBox>("captureCheck")->setChecked(true);
    // A folder in the file's place: the capture cannot be opened.
    QVERIFY(QDir().mkdir(m_window->captureFileName()));
    QVERIFY(openLink(m_controller->portPath()));
    // Opening the port already sends commands to probe the controller. Their number is kept so
    // that the last check counts the test's own command alone.
    const int probed = m_controller->commandCount();
    QVERIFY(runBleTest());

    auto *log = child<zt_log_view>("logList");
    log->flushPending();
    QStringList errors;
    for (int row = 0; row < log->count(); ++row) {
        if (log->text(row).startsWith("ERROR: ")) {
            errors << log->text(row);
            QCOMPARE(log->colour(row), QColor(Qt::red));
        }
    }
    // The failure is reported once, naming the file, and the command still reaches the controller:
    // a capture that cannot be written must not stop the test.
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(m_window->captureFileName()), qPrintable(errors.first()));
    QCOMPARE(m_controller->commandCount(), probed + 1);
}

void tst_WindowCapture::settingSurvivesRestart()
{
    QVERIFY(startWindow());
    auto *capture = child<QCheckBox>("captureCheck");
    QVERIFY(!capture->isChecked());
    capture->setChecked(true);
    // Switching the language changes the label of the check box. The setting read afterwards must
    // still be on, so it cannot depend on the displayed text.
    QVERIFY(QMetaObject::invokeMethod(m_window.get(), "chineseActionTriggered"));
    QTRY_COMPARE(capture->text(), QString::fromUtf8("抓包记录"));
    m_window.reset();
    // Read after the window is gone, so the value comes from the stored settings and not from the
    // widget.
    QCOMPARE(readSetting("capture"), QString("on"));

    QVERIFY(startWindow());
    capture = child<QCheckBox>("captureCheck");
    QVERIFY(capture->isChecked());
    capture->setChecked(false);
    m_window.reset();
    QCOMPARE(readSetting("capture"), QString("off"));

    // A third window shows that switching off is remembered too, replacing the stored on.
    QVERIFY(startWindow());
    QVERIFY(!child<QCheckBox>("captureCheck")->isChecked());
}

QTEST_MAIN(tst_WindowCapture)
#include "tst_window_capture.moc"
