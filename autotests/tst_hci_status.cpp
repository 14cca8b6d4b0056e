/*
 * Checks how a status byte becomes a name, how that name goes into message lines, and how a status
 * is read back from such a line; the last test sends whole replies through the reply check, which
 * joins these pieces. Qt Test runs the _data function of a test first and then calls the test once
 * per row. The first tables hold their expected texts as literals and so pin the wording. Later
 * ones build lines with the helpers themselves and check only the round trip and the choice of
 * line.
 */
#include "zt_hci.h"
#include "zt_hci_status.h"

#include <QtTest>

class tst_hci_status : public QObject
{
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void everyCodeHasAName();
    void lines_data();
    void lines();
    void statusFromLine_data();
    void statusFromLine();
    void replyDetail_data();
    void replyDetail();
};

void tst_hci_status::names_data()
{
    // Held as int and narrowed to quint8 at each call; the rows stay within 0x00 to 0xFF, so
    // nothing is lost.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("name");

    QTest::newRow("0x00") << 0x00 << "Success";
    QTest::newRow("0x01") << 0x01 << "Unknown HCI Command";
    QTest::newRow("0x0c") << 0x0C << "Command Disallowed";
    QTest::newRow("0x11") << 0x11 << "Unsupported Feature or Parameter Value";
    QTest::newRow("0x12") << 0x12 << "Invalid HCI Command Parameters";
    QTest::newRow("0x1f") << 0x1F << "Unspecified Error";
    // A hole inside the list must read the same as a code past its end. The 0x30 and later rows
    // would show it if leaving out a hole shifted the names after it.
    QTest::newRow("0x2b gap") << 0x2B << "Reserved for future use";
    QTest::newRow("0x30") << 0x30 << "Parameter Out Of Mandatory Range";
    QTest::newRow("0x3a") << 0x3A << "Controller Busy";
    QTest::newRow("0x45") << 0x45 << "Packet Too Long";
    QTest::newRow("0x47") << 0x47 << "Too Early";
    QTest::newRow("0x48") << 0x48 << "Insufficient Channels";
    QTest::newRow("0x49 past the list") << 0x49 << "Reserved for future use";
    QTest::newRow("0xff") << 0xFF << "Reserved for future use";
}

void tst_hci_status::names()
{
    QFETCH(int, status);
    QFETCH(QString, name);
    QCOMPARE(zt_hci::statusName(quint8(status)), name);
    // No translation loaded: the shown name is the same.
    QCOMPARE(zt_hci::statusNameText(quint8(status)), name);
}

void tst_hci_status::everyCodeHasAName()
{
    // The counter is an int because a quint8 would wrap from 0xFF to 0 and the loop would not end.
    for (int status = 0; status <= 0xFF; ++status)
        QVERIFY2(!zt_hci::statusName(quint8(status)).isEmpty(),
                 qPrintable(QString::number(status)));
}

void tst_hci_status::lines_data()
{
    QTest::addColumn<bool>("commandStatus");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("line");

    // The status is printed as two lower-case hex digits, so 0x0C appears as 0x0c.
    QTest::newRow("status 0x12") << false << 0x12 << "Status 0x12: Invalid HCI Command Parameters";
    QTest::newRow("status 0x0c") << false << 0x0C << "Status 0x0c: Command Disallowed";
    QTest::newRow("command status unknown")
        << true << 0x01
        << "The device answered Command Status 0x01 Unknown HCI Command: the device does not "
           "support this test command";
    QTest::newRow("command status disallowed")
        << true << 0x0C
        << "The device answered Command Status 0x0c Command Disallowed instead of Command "
           "Complete";
}

void tst_hci_status::lines()
{
    QFETCH(bool, commandStatus);
    QFETCH(int, status);
    QFETCH(QString, line);
    // Only the Command Status wording reads back: its 0x01 line gives 1, while "Status 0x12: ..."
    // must give -1 although it also holds a hex number.
    const QString made = commandStatus ? zt_hci::commandStatusLine(quint8(status))
                                       : zt_hci::statusLine(quint8(status));
    QCOMPARE(made, line);
    // The line names the status so a tool can read it back.
    QCOMPARE(zt_hci::statusFromLine(made), commandStatus ? status : -1);
}

void tst_hci_status::statusFromLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("status");

    // One hex digit is enough, and -1 rather than 0 means "no status", since 0 is success.
    QTest::newRow("success") << "return code: 0x0" << 0;
    QTest::newRow("failed 0x12") << zt_hci::testFailedMessage(0x12) << 0x12;
    QTest::newRow("failed 0xc") << zt_hci::testFailedMessage(0x0C) << 0x0C;
    QTest::newRow("failed 0xff") << zt_hci::testFailedMessage(0xFF) << 0xFF;
    QTest::newRow("command status") << zt_hci::commandStatusLine(0x01) << 0x01;
    QTest::newRow("packets line") << "Number_Of_Packets: 12" << -1;
    // The last byte here is 00, yet a dump of reply bytes must not be taken for a success.
    QTest::newRow("reply data") << "reply data: 04 0E 04 01 1D 20 00" << -1;
    // The number has to end the line, and 0x100 below does not fit a status byte; both give -1
    // instead of a shortened match.
    QTest::newRow("trailing text") << "return code: 0x0 and more" << -1;
    QTest::newRow("three digits") << "return code: 0x100" << -1;
    QTest::newRow("empty") << QString() << -1;
}

void tst_hci_status::statusFromLine()
{
    QFETCH(QString, line);
    QFETCH(int, status);
    QCOMPARE(zt_hci::statusFromLine(line), status);
}

void tst_hci_status::replyDetail_data()
{
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("commandStatus");
    QTest::addColumn<QString>("detail");

    // The two reply forms hold the status in different places. In 04 0e 04 01 1d 20 12 it is the
    // last byte, after the opcode; in 04 0f 04 0c 01 1d 20 it is 0c, before the opcode.
    const QByteArray rx = zt_hci::bleExpectedHeader(zt_hci::BleCommand::RxTest);
    const QByteArray enRx = zt_hci::bleExpectedHeader(zt_hci::BleCommand::EnRxTest);
    QTest::newRow("success") << rx << QByteArray::fromHex("040e04011d2000") << QString() << false
                             << QString();
    QTest::newRow("status 0x12") << rx << QByteArray::fromHex("040e04011d2012")
                                 << zt_hci::testFailedMessage(0x12) << false
                                 << zt_hci::statusLine(0x12);
    QTest::newRow("command status unknown v2")
        << enRx << QByteArray::fromHex("040f0401013320") << zt_hci::headerErrorMessage() << true
        << zt_hci::commandStatusLine(0x01);
    QTest::newRow("command status disallowed")
        << rx << QByteArray::fromHex("040f040c011d20") << zt_hci::headerErrorMessage() << true
        << zt_hci::commandStatusLine(0x0C);
    // Another command's status says nothing about this one.
    QTest::newRow("command status of another opcode")
        << rx << QByteArray::fromHex("040f0401013320") << zt_hci::headerErrorMessage() << false
        << QString();
    // The event code fits but the opcode bytes are 00 00, so the header error stands alone, with
    // no detail.
    QTest::newRow("wrong header") << rx << QByteArray::fromHex("040e0401000000")
                                  << zt_hci::headerErrorMessage() << false << QString();
}

void tst_hci_status::replyDetail()
{
    QFETCH(QByteArray, expected);
    QFETCH(QByteArray, reply);
    QFETCH(QString, message);
    QFETCH(bool, commandStatus);
    QFETCH(QString, detail);

    const zt_hci::ReplyCheck check
        = zt_hci::checkReply(zt_hci::ReplyKind::Ble, reply, expected, false);
    QCOMPARE(check.message, message);
    QCOMPARE(check.commandStatus, commandStatus);
    QCOMPARE(check.detail, detail);
}

// Runs without a GUI application, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_hci_status)
#include "tst_hci_status.moc"
