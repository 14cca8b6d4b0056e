/*
 * Checks how the program asks a Bluetooth LE controller what it supports, and how it then greys
 * out or refuses tests the device lacks. A simulated controller gets its identity, and in one test
 * a fault, before it is started. It is then reached through the worker object, the main window or
 * the command line tool. What the user would see is compared with fixed text, and the controller's
 * own command count shows what really went over the port. Controller and work directory are made
 * anew around each test and each data row, so the counts start afresh.
 */
#include "mainwindow.h"
#include "processrun.h"
#include "window_rig.h"
#include "workdir.h"
#include "worker_rig.h"
#include "zt_controller_identity.h"
#include "zt_hci.h"
#include "zt_probe.h"
#include "zt_settings.h"
#include "zt_virtual_controller.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>

#include <memory>

using Fault = zt_virtual_controller::Fault;

// Lets a Fault travel inside a QVariant, which the "fault" data column and its QFETCH need.
Q_DECLARE_METATYPE(Fault)

namespace {

// The identity the sim's options of the same names make.
zt_controller_identity identityFor(const QString &qsOptions)
{
    // Everything is supported unless a word takes it away, so an empty string gives a full device.
    // "--no-le-2m" clears le2m alone, and several words separated by spaces would add up. A word
    // not known here changes nothing, so a misspelt option silently gives a full device.
    const QStringList words = qsOptions.split(' ', Qt::SkipEmptyParts);
    zt_controller_identity identity;
    identity.le2m = !words.contains("--no-le-2m");
    identity.coded = !words.contains("--no-coded");
    identity.v2Tests = !words.contains("--v1-only");
    identity.answersProbe = !words.contains("--no-probe");
    return identity;
}

// Finds the entry by its exact text and reads the enabled flag and tooltip from the model's item,
// since a combo box has no per-entry query for them.
bool entryEnabled(QComboBox *list, const QString &qsText, QString *qsToolTip = nullptr)
{
    const int index = list->findText(qsText);
    // Entries of a combo box can be disabled singly because its default model is a
    // QStandardItemModel. The cast gives null if the page ever installs another kind of model.
    auto *model = qobject_cast<QStandardItemModel *>(list->model());
    // A missing entry ends the whole run. Returning false instead would let a renamed entry pass
    // as one that is correctly greyed out.
    if (index < 0 || !model)
        qFatal("no entry %s", qPrintable(qsText));
    if (qsToolTip)
        *qsToolTip = model->item(index)->toolTip();
    return model->item(index)->isEnabled();
}

using CliRun = ProcessRun;

// The tool's path is a string literal macro set by the build, and the tool runs as its own
// process. It therefore reaches the simulated controller only through the port path given in the
// arguments.
CliRun runCli(const QStringList &arguments)
{
    return runProgram(QStringLiteral(SONDRY_CLI_BIN), arguments);
}

// These texts are compared in full with the tooltips. The refusals further down carry the same
// wording after "was not sent:", there with a small "the", so a change of wording has to be made
// in both places.
const QString kV2RxReason = "The device does not list LE Receiver Test (version 2) among its "
                            "supported commands";
const QString kV2TxReason = "The device does not list LE Transmitter Test (version 2) among its "
                            "supported commands";
const QString k2mReason = "The device's LE features do not include the LE 2M PHY";
const QString kCodedReason = "The device's LE features do not include the LE Coded PHY";

} // namespace

class tst_probe_run : public WindowRig
{
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around each test function and, where there is a data
    // function, around each of its rows.
    void init();
    void cleanup();

    void workerProbe_data();
    void workerProbe();
    void probeWaitsAreShort();
    void blePageFollowsTheDevice_data();
    void blePageFollowsTheDevice();
    void refusedBeforeSending();
    void silentDeviceTestsNormally();
    void probeButtonAsksAgain();
    void commandLineProbe_data();
    void commandLineProbe();
    void sweepRefusedBeforeSending_data();
    void sweepRefusedBeforeSending();

private:
    // Both objects are owned here for the length of one test. Tests use m_controller without a
    // null check, relying on init() having made it.
    std::unique_ptr<WorkDir> m_dir;
    std::unique_ptr<zt_virtual_controller> m_controller;
    // Kept out of the slots section, since Qt Test would otherwise run a private slot without
    // arguments as a test of its own.
    bool openWith(const QString &qsOptions);
};

void tst_probe_run::init()
{
    m_dir = std::make_unique<WorkDir>();
    QVERIFY(m_dir->isValid());
    // Short waits: a silent device's probe and tests end soon.
    writeSetting(QStringLiteral("repeat_interval"), QStringLiteral("100"));
    m_controller = std::make_unique<zt_virtual_controller>();
}

void tst_probe_run::cleanup()
{
    // Teardown runs against the order of use: the window goes while the controller behind its port
    // still exists, and the work directory goes last. Tests that open no window have nothing to
    // reset here, which is harmless.
    m_window.reset();
    m_controller.reset();
    m_dir.reset();
}

// Stops at the first step that fails and returns false, so callers wrap it in QVERIFY. The port
// path is asked for only after start() has succeeded.
bool tst_probe_run::openWith(const QString &qsOptions)
{
    m_controller->setIdentity(identityFor(qsOptions));
    return m_controller->start() && startWindow() && openLink(m_controller->portPath());
}

void tst_probe_run::workerProbe_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QStringList>("lines");

    // These four lines are the same in each row that gets full answers. They show the numbers that
    // the command line test expects in decimal: 0x0b is 11, revision 0x0100 is 256 and company
    // 0xFFFF is 65535.
    const QStringList identity{
        "HCI version: 5.2 (0x0b), revision 0x0100", "LMP version: 5.2 (0x0b), subversion 0x0001",
        "Manufacturer: " + zt_probe::companyText(0xFFFF), "Address: 00:1A:2B:3C:4B:5A"};
    QTest::newRow("full") << "" << Fault::None << true
                          << identity
                                 + QStringList{"LE PHYs: 1M, 2M, Coded",
                                               "Test commands: all listed"};
    QTest::newRow("v1 only") << "--v1-only" << Fault::None << true
                             << identity
                                    + QStringList{"LE PHYs: 1M, 2M, Coded",
                                                  "Test commands not listed: "
                                                  "EN_RX_TEST_CMD, EN_TX_TEST_CMD"};
    QTest::newRow("no 2M") << "--no-le-2m" << Fault::None << true
                           << identity
                                  + QStringList{"LE PHYs: 1M, Coded", "Test commands: all listed"};
    QTest::newRow("no coded") << "--no-coded" << Fault::None << true
                              << identity
                                     + QStringList{"LE PHYs: 1M, 2M", "Test commands: all listed"};
    // Replies in pieces are mended by the same reading the tests use.
    QTest::newRow("split replies")
        << "" << Fault::Split << true
        << identity + QStringList{"LE PHYs: 1M, 2M, Coded", "Test commands: all listed"};
    QTest::newRow("silent to the probe")
        << "--no-probe" << Fault::None << false << QStringList{zt_probe::noAnswerLine()};
    // Four refusals, one for each question: a refused question does not stop the ones after it.
    // The device still counts as not answered, because none of the replies taught anything.
    QTest::newRow("status 0x0c to every question")
        << "" << Fault::ErrorStatus << false
        << QStringList{"Read Local Version Information: Status 0x0c: Command Disallowed",
                       "Read Local Supported Commands: Status 0x0c: Command Disallowed",
                       "LE Read Local Supported Features: Status 0x0c: Command Disallowed",
                       "Read BD_ADDR: Status 0x0c: Command Disallowed"};
}

void tst_probe_run::workerProbe()
{
    QFETCH(QString, options);
    QFETCH(Fault, fault);
    QFETCH(bool, answered);
    QFETCH(QStringList, lines);

    m_controller->setIdentity(identityFor(options));
    // For ErrorStatus the second argument is the status the device replies with, which is where
    // the 0x0c in that row's expected lines comes from.
    m_controller->setFault(fault, fault == Fault::ErrorStatus ? 0x0C : 5);
    QVERIFY(m_controller->start());
    WorkerRig rig;
    QCOMPARE(rig.open(m_controller->portPath()), 0);

    // Collects each finished probe. Giving the test object as context makes the lambda run in its
    // thread, so the list needs no lock even if the worker emits from another one.
    QList<zt_probe::DeviceInfo> results;
    connect(rig.worker(), &zt_sondry_test::probeFinished, this,
            [&results](const zt_probe::DeviceInfo &info) { results << info; });
    // The probe is started by a signal and its end comes back as a signal, so the test has to
    // wait. The macro keeps the event loop going and returns as soon as one result is there, with
    // 20 seconds as the upper bound.
    emit rig.worker()->startProbe();
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 20000);
    QCOMPARE(results.first().answered(), answered);
    // The silent row already has the no-answer line in its own data. Only the error row needs it
    // appended here, which makes five lines in all.
    if (!answered && fault == Fault::ErrorStatus) {
        // Nothing learned, but the device spoke: the lines say what it answered.
        QCOMPARE(rig.texts(), lines + QStringList{zt_probe::noAnswerLine()});
    } else {
        QCOMPARE(rig.texts(), lines);
    }
    // A silent device hears the first question only (each attempt once).
    if (options == "--no-probe")
        QCOMPARE(m_controller->commandCount(), 2);
    else
        QCOMPARE(m_controller->commandCount(), 4);
}

void tst_probe_run::probeWaitsAreShort()
{
    // Long test waits must not make a silent device's probe long: it keeps to its own bounds.
    writeSetting(QStringLiteral("repeat_count"), QStringLiteral("100"));
    // Replaces the short interval from init(). If the probe took its waits from this setting, a
    // single wait of 60000 ms would already outlast the 30000 ms allowed below.
    writeSetting(QStringLiteral("repeat_interval"), QStringLiteral("60000"));
    m_controller->setIdentity(identityFor("--no-probe"));
    QVERIFY(m_controller->start());
    WorkerRig rig;
    QCOMPARE(rig.open(m_controller->portPath()), 0);
    // Takes the command count at the moment the probe reports its end, so that anything sent later
    // could not alter the figure.
    QList<int> attempts;
    connect(rig.worker(), &zt_sondry_test::probeFinished, this,
            [&attempts, this] { attempts << m_controller->commandCount(); });
    emit rig.worker()->startProbe();
    // Well within one of the test's own waits.
    QTRY_COMPARE_WITH_TIMEOUT(attempts.size(), 1, 30000);
    // The cast gives both sides the same type, as QCOMPARE requires.
    QCOMPARE(attempts.first(), int(zt_sondry_test::ProbeAttempts));
}

void tst_probe_run::blePageFollowsTheDevice_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QStringList>("offCommands"); // command entries greyed out
    QTest::addColumn<QStringList>("offRxPhys");   // EN_RX_TEST_CMD's PHY entries greyed out
    QTest::addColumn<QStringList>("offTxPhys");   // EN_TX_TEST_CMD's

    QTest::newRow("full") << "" << QStringList() << QStringList() << QStringList();
    // The PHY lists stay complete here: they follow the device's LE features, while the command
    // entries follow its list of supported commands.
    QTest::newRow("v1 only") << "--v1-only" << QStringList{"EN_RX_TEST_CMD", "EN_TX_TEST_CMD"}
                             << QStringList() << QStringList();
    QTest::newRow("no 2M") << "--no-le-2m" << QStringList() << QStringList{"LE 2M PHY"}
                           << QStringList{"LE 2M PHY"};
    // The receiver test has a single coded entry, while the transmitter test has one for each
    // coding, so one missing feature greys out one entry there and two here.
    QTest::newRow("no coded") << "--no-coded" << QStringList() << QStringList{"LE Coded PHY"}
                              << QStringList{"LE Coded PHY with S=8", "LE Coded PHY with S=2"};
    // Nothing was learned, so nothing may be greyed out. Unknown does not mean unsupported.
    QTest::newRow("silent to the probe")
        << "--no-probe" << QStringList() << QStringList() << QStringList();
}

void tst_probe_run::blePageFollowsTheDevice()
{
    QFETCH(QString, options);
    QFETCH(QStringList, offCommands);
    QFETCH(QStringList, offRxPhys);
    QFETCH(QStringList, offTxPhys);

    QVERIFY(openWith(options));
    child<QTabWidget>("testTabs")->setCurrentIndex(1);
    auto *commands = child<QComboBox>("Command_Type");
    auto *phys = child<QComboBox>("PHY");
    // Goes through the complete command list rather than just the expected names, so an entry
    // greyed out by mistake fails as well.
    for (const QString &name : zt_hci::bleCommandNames()) {
        QString tip;
        const bool off = offCommands.contains(name);
        QCOMPARE(entryEnabled(commands, name, &tip), !off);
        if (name == "EN_RX_TEST_CMD")
            QCOMPARE(tip, off ? kV2RxReason : QString());
        if (name == "EN_TX_TEST_CMD")
            QCOMPARE(tip, off ? kV2TxReason : QString());
    }
    // Covers both enhanced commands in each row. Setting the text from code also picks a
    // greyed-out entry, so in the "v1 only" row the PHY list of an unsupported command can still
    // be checked.
    for (const auto &[command, off] :
         {std::make_pair(QStringLiteral("EN_RX_TEST_CMD"), offRxPhys),
          std::make_pair(QStringLiteral("EN_TX_TEST_CMD"), offTxPhys)}) {
        commands->setCurrentText(command);
        // The page reconfigures itself queued, as it does for the operator's choice.
        QTRY_COMPARE(phys->itemText(0), QStringLiteral("LE 1M PHY"));
        // Three entries are 1M, 2M and Coded; the transmitter has four because Coded is split into
        // S=8 and S=2. Waiting for the count makes sure the list belongs to the command just
        // chosen.
        QTRY_COMPARE(phys->count(), command == "EN_RX_TEST_CMD" ? 3 : 4);
        for (int i = 0; i < phys->count(); ++i) {
            QString tip;
            const bool isOff = off.contains(phys->itemText(i));
            QCOMPARE(entryEnabled(phys, phys->itemText(i), &tip), !isOff);
            // No row greys out the 1M entry, so a disabled entry that is not 2M must be a coded
            // one. Enabled entries must have no tooltip left over.
            QCOMPARE(tip, isOff ? (phys->itemText(i) == "LE 2M PHY" ? k2mReason : kCodedReason)
                                : QString());
        }
    }
    // The panel shows what was learned, or that nothing was.
    const QString panel = child<QLabel>("deviceText")->text();
    if (options == "--no-probe")
        QCOMPARE(panel, zt_probe::noAnswerLine());
    else
        QVERIFY2(panel.startsWith("HCI version: 5.2 (0x0b)"), qPrintable(panel));

    // Closing the port forgets the device: everything is offered again.
    QTest::mouseClick(child<QPushButton>("openButton"), Qt::LeftButton);
    // The button's text tells when the port is really closed. The entries may be checked only
    // after that.
    QTRY_COMPARE(child<QPushButton>("openButton")->text(), QStringLiteral("Open"));
    for (const QString &name : zt_hci::bleCommandNames())
        QVERIFY(entryEnabled(commands, name));
}

void tst_probe_run::refusedBeforeSending()
{
    // The stored choice is a command this device does not list.
    writeSetting(QStringLiteral("BLE/Command_Type"), QStringLiteral("EN_TX_TEST_CMD"));
    QVERIFY(openWith("--v1-only"));
    child<QTabWidget>("testTabs")->setCurrentIndex(1);
    auto *commands = child<QComboBox>("Command_Type");
    // The unsupported command stays selected after the probe, greyed out and with its reason as
    // tooltip. The stored choice is not quietly replaced by another.
    QTRY_COMPARE(commands->currentText(), QStringLiteral("EN_TX_TEST_CMD"));
    QCOMPARE(commands->toolTip(), kV2TxReason);
    // The baseline after the probe. The checks below count from it, so they don't depend on how
    // many questions the probe asks.
    const int asked = m_controller->commandCount();

    QTest::mouseClick(child<QPushButton>("sendButton"), Qt::LeftButton);
    const QString refusal = "ERROR: EN_TX_TEST_CMD was not sent: the device does not list LE "
                            "Transmitter Test (version 2) among its supported commands";
    QVERIFY(waitForLine(refusal));
    QColor colour;
    indexOf(refusal, &colour);
    QCOMPARE(colour, QColor(Qt::red));
    // After a refusal the button must be usable again, as no reply will come that could enable it.
    QVERIFY(child<QPushButton>("sendButton")->isEnabled());
    // An unchanged count proves that the program refused the command itself; nothing was sent for
    // the device to reject.
    QCOMPARE(m_controller->commandCount(), asked);

    // A command the device lists still goes.
    commands->setCurrentText(QStringLiteral("TX_TEST_CMD"));
    // The tooltip empties once the page has taken in the new choice. Clicking before that could
    // still act on the old command.
    QTRY_VERIFY(commands->toolTip().isEmpty());
    QTest::mouseClick(child<QPushButton>("sendButton"), Qt::LeftButton);
    QVERIFY(waitForLine("Sent successfully!"));
    QCOMPARE(m_controller->commandCount(), asked + 1);
}

void tst_probe_run::silentDeviceTestsNormally()
{
    QVERIFY(openWith("--no-probe"));
    // Waits for the probe to give up, so the test below runs with the device known to be silent.
    QVERIFY(waitForLine(zt_probe::noAnswerLine()));
    child<QTabWidget>("testTabs")->setCurrentIndex(1);
    auto *commands = child<QComboBox>("Command_Type");
    commands->setCurrentText(QStringLiteral("EN_RX_TEST_CMD"));
    // The PHY list becomes usable only after the page has adapted to the new command, so the
    // choice must wait for it.
    QTRY_VERIFY(child<QComboBox>("PHY")->isEnabled());
    child<QComboBox>("PHY")->setCurrentText(QStringLiteral("LE Coded PHY"));
    QTest::mouseClick(child<QPushButton>("sendButton"), Qt::LeftButton);
    QVERIFY(waitForLine("Sent successfully!"));
    QVERIFY(indexOf("return code: 0x0") >= 0);
}

void tst_probe_run::probeButtonAsksAgain()
{
    QVERIFY(openWith(""));
    const int asked = m_controller->commandCount();
    QCOMPARE(asked, 4);
    auto *probe = child<QPushButton>("probeButton");
    QTest::mouseClick(probe, Qt::LeftButton);
    // From 4 to 8: the button asks all four questions again instead of showing what was learned on
    // opening.
    QTRY_COMPARE(m_controller->commandCount(), 8);
    QTRY_VERIFY(probe->isEnabled());

    // Without an open port the button only says so.
    QTest::mouseClick(child<QPushButton>("openButton"), Qt::LeftButton);
    QTRY_COMPARE(child<QPushButton>("openButton")->text(), QStringLiteral("Open"));
    QTest::mouseClick(probe, Qt::LeftButton);
    QTRY_VERIFY(indexOf(QStringLiteral("ERROR: Device[%1] is not opened, please open it first")
                            .arg(m_controller->portPath()))
                >= 0);
    // Still 8 after the click on a closed port, so the error line came without any command being
    // sent.
    QCOMPARE(m_controller->commandCount(), 8);
}

void tst_probe_run::commandLineProbe_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("expected"); // JSON fields the one object must hold

    // Fields are compared one by one, so a row names just those it cares about. An object such as
    // "test_commands" is one value and must match completely, which is why its six entries are
    // spelt out.
    QTest::newRow("full") << "" << 0
                          << R"({"answered":true,"result":0,"hci_version":11,)"
                             R"("hci_version_name":"5.2","hci_revision":256,"lmp_subversion":1,)"
                             R"("manufacturer":65535,"address":"00:1A:2B:3C:4B:5A",)"
                             R"("le_2m_phy":true,"le_coded_phy":true,)"
                             R"("test_commands":{"EN_RX_TEST_CMD":true,"EN_TX_TEST_CMD":true,)"
                             R"("LE_RESET_CMD":true,"RX_TEST_CMD":true,"TEST_END_CMD":true,)"
                             R"("TX_TEST_CMD":true}})";
    QTest::newRow("v1 only") << "--v1-only" << 0
                             << R"({"test_commands":{"EN_RX_TEST_CMD":false,)"
                                R"("EN_TX_TEST_CMD":false,"LE_RESET_CMD":true,"RX_TEST_CMD":true,)"
                                R"("TEST_END_CMD":true,"TX_TEST_CMD":true}})";
    // 0x800 is bit 11, the LE Coded PHY feature. The bit for LE 2M, bit 8 or 0x100, is clear.
    QTest::newRow("no 2M") << "--no-le-2m" << 0
                           << R"({"le_2m_phy":false,"le_coded_phy":true,)"
                              R"("le_features":"0x0000000000000800"})";
    QTest::newRow("no coded") << "--no-coded" << 0 << R"({"le_2m_phy":true,"le_coded_phy":false})";
    QTest::newRow("silent to the probe") << "--no-probe" << 1 << R"({"answered":false,"result":1})";
}

void tst_probe_run::commandLineProbe()
{
    QFETCH(QString, options);
    QFETCH(int, exitCode);
    QFETCH(QString, expected);

    m_controller->setIdentity(identityFor(options));
    QVERIFY(m_controller->start());
    const CliRun run = runCli({"--port", m_controller->portPath(), "probe", "--json"});
    QCOMPARE(run.exitCode, exitCode);
    // One object, on one line.
    QCOMPARE(run.out.count('\n'), 1);
    const QJsonObject object = QJsonDocument::fromJson(run.out).object();
    const QJsonObject wanted = QJsonDocument::fromJson(expected.toUtf8()).object();
    // Guards the loop below: a mistake in the expected JSON would parse to an empty object, and
    // the row would then pass without comparing anything.
    QVERIFY(!wanted.isEmpty());
    for (auto it = wanted.begin(); it != wanted.end(); ++it)
        QVERIFY2(object.value(it.key()) == it.value(), qPrintable(it.key() + ": " + run.out));
    const QJsonArray lines = object.value("lines").toArray();
    QCOMPARE(lines.first().toString(),
             QStringLiteral("Open device[%1] successfully").arg(m_controller->portPath()));
    if (exitCode != 0)
        QCOMPARE(lines.last().toString(), zt_probe::noAnswerLine());

    // The text form prints the same lines.
    const CliRun text = runCli({"--port", m_controller->portPath(), "probe"});
    QCOMPARE(text.exitCode, exitCode);
    QStringList printed = QString::fromUtf8(text.out).split('\n', Qt::SkipEmptyParts);
    // Comparing the sizes first also keeps the index below within both lists.
    QCOMPARE(printed.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(printed.at(i), lines.at(i).toString());
}

void tst_probe_run::sweepRefusedBeforeSending_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QStringList>("sweep");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("line");

    QTest::newRow("v1 only, enhanced rx")
        << "--v1-only" << QStringList{"EN_RX_TEST_CMD"} << 1
        << "ERROR: EN_RX_TEST_CMD was not sent: the device does not list LE Receiver Test "
           "(version 2) among its supported commands";
    QTest::newRow("no 2M, enhanced tx on 2M")
        << "--no-le-2m" << QStringList{"EN_TX_TEST_CMD", "--phy", "LE 2M PHY"} << 1
        << "ERROR: EN_TX_TEST_CMD was not sent: the device's LE features do not include the LE "
           "2M PHY";
    QTest::newRow("no coded, enhanced rx coded")
        << "--no-coded" << QStringList{"EN_RX_TEST_CMD", "--phy", "LE Coded PHY"} << 1
        << "ERROR: EN_RX_TEST_CMD was not sent: the device's LE features do not include the LE "
           "Coded PHY";
    // A missing coded PHY must not block a test on another PHY.
    QTest::newRow("no coded, enhanced rx on 2M runs")
        << "--no-coded" << QStringList{"EN_RX_TEST_CMD", "--phy", "LE 2M PHY"} << 0
        << "Sent successfully!";
    // A silent device gives no ground for a refusal, so the sweep runs even on a coded PHY.
    QTest::newRow("silent to the probe, enhanced tx coded runs")
        << "--no-probe" << QStringList{"EN_TX_TEST_CMD", "--phy", "LE Coded PHY with S=2"} << 0
        << "Sent successfully!";
}

void tst_probe_run::sweepRefusedBeforeSending()
{
    QFETCH(QString, options);
    QFETCH(QStringList, sweep);
    QFETCH(int, exitCode);
    QFETCH(QString, line);

    m_controller->setIdentity(identityFor(options));
    QVERIFY(m_controller->start());
    // Made before the tool starts, because a spy records only signals emitted after it exists.
    QSignalSpy frames(m_controller.get(), &zt_virtual_controller::frameReceived);
    const CliRun run = runCli(QStringList{"--port", m_controller->portPath(), "sweep"} + sweep
                              + QStringList{"--channels", "3", "--dwell", "1"});
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.out.contains(line.toUtf8() + '\n'), run.out);
    // Every frame came before the tool ended; their signals wait in this thread's queue.
    QCoreApplication::processEvents();
    QTRY_COMPARE(frames.size(), m_controller->commandCount());
    // Refused: only the probe's questions reached the device.
    for (const QList<QVariant> &frame : qAsConst(frames)) {
        const QByteArray bytes = frame.at(0).toByteArray();
        // An HCI command packet has its type in byte 0 and the opcode in bytes 1 and 2, low byte
        // first: 0x01 0x10 reads as 0x1001, Read Local Version Information. The quint8 casts keep
        // bytes from 0x80 up from being sign-extended into the result.
        const quint16 opcode = quint16(quint8(bytes.at(1)) | (quint8(bytes.at(2)) << 8));
        // In rows where the sweep runs, test commands are expected too, so the opcode is then not
        // restricted.
        QVERIFY(exitCode == 0 || zt_controller_identity::isProbeOpcode(opcode));
    }
    if (exitCode != 0)
        QCOMPARE(frames.size(), 4);
}

// Supplies main() with the application object that the widgets need. The include after it brings
// in the generated meta-object code, needed because the Q_OBJECT class is declared in this source
// file.
QTEST_MAIN(tst_probe_run)
#include "tst_probe_run.moc"
