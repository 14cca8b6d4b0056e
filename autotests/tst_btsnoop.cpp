/*
 * Checks the capture code at three levels: the bytes of the file header and of single records, the
 * splitting of a serial byte stream into H4 packets, and whole files made by the writer or by a
 * run of the command line tool. Encoded bytes are compared with literals and files are read back
 * with the parser, so writing and reading are also held against each other. Qt Test calls a test
 * slot once for each row of its _data slot.
 */
#include "zt_btsnoop.h"
#include "zt_virtual_controller.h"

#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using zt_btsnoop::Packet;

Q_DECLARE_METATYPE(QList<QByteArray>)

class tst_btsnoop : public QObject
{
    Q_OBJECT
private slots:
    void fileHeader();
    void recordEncoding_data();
    void recordEncoding();
    void splitter_data();
    void splitter();
    void partialReplyWrittenBeforeNextCommand();
    void malformedFilesRejected_data();
    void malformedFilesRejected();
    void captureOfACommandLineRun_data();
    void captureOfACommandLineRun();
};

// Sixteen bytes: the text btsnoop with a closing zero, then version 1 and data link 0x3ea, which
// is 1002, HCI over a UART with the H4 type byte. Both numbers are big-endian.
void tst_btsnoop::fileHeader()
{
    QCOMPARE(zt_btsnoop::fileHeader().toHex(' '),
             QByteArray("62 74 73 6e 6f 6f 70 00 00 00 00 01 00 00 03 ea"));
}

// Bit 0 of the flags marks received data, bit 1 a command or an event. A sent command gives 2, a
// received event 1 + 2 = 3. Received ACL data and noise give 1, so bit 1 depends on the first byte
// of the packet and not on the direction.
void tst_btsnoop::recordEncoding_data()
{
    QTest::addColumn<QByteArray>("h4");
    QTest::addColumn<bool>("received");
    QTest::addColumn<quint32>("flags");

    QTest::newRow("command sent") << QByteArray::fromHex("011d200113") << false << 2u;
    QTest::newRow("event received") << QByteArray::fromHex("040e0401 1d2000") << true << 3u;
    QTest::newRow("acl data received") << QByteArray::fromHex("0201200000") << true << 1u;
    QTest::newRow("noise received") << QByteArray::fromHex("ff00") << true << 1u;
}

void tst_btsnoop::recordEncoding()
{
    QFETCH(QByteArray, h4);
    QFETCH(bool, received);
    QFETCH(quint32, flags);
    QCOMPARE(zt_btsnoop::flagsFor(received, h4), flags);

    // 2022-02-23 16:04:35.000123 UTC
    const qint64 unixUs = Q_INT64_C(1645632275000123);
    const QByteArray record = zt_btsnoop::record(h4, flags, unixUs);
    QCOMPARE(record.size(), zt_btsnoop::RecordHeaderSize + h4.size());
    // The length fields are 32-bit big-endian. Three zero bytes and one char are enough while the
    // longest row has 7 bytes; a row of 256 bytes or more would need the upper bytes too.
    const QByteArray length = QByteArray::fromHex("000000") + char(h4.size());
    QCOMPARE(record.mid(0, 4), length);
    QCOMPARE(record.mid(4, 4), length);
    QCOMPARE(record.mid(8, 4), QByteArray::fromHex("000000") + char(flags));
    QCOMPARE(record.mid(12, 4), QByteArray(4, '\0'));
    // 0x00E03AB44A676000 + 1645632275000123 = 0x00E61365E9960B3B
    QCOMPARE(record.mid(16, 8).toHex(), QByteArray("00e61365e9960b3b"));
    QCOMPARE(record.mid(24), h4);

    QList<zt_btsnoop::Record> records;
    QString error;
    QVERIFY(zt_btsnoop::parse(zt_btsnoop::fileHeader() + record, &records, &error));
    QCOMPARE(records.size(), 1);
    QCOMPARE(zt_btsnoop::unixUsFromTimestamp(records.first().timestamp), unixUs);
    QCOMPARE(records.first().data, h4);
}

// The third byte of an event counts the bytes after it, so rx has 3 + 4 = 7 bytes and end has 3 +
// 6 = 9. chunkOfPacket names the chunk that holds a packet's first byte: for the event in three
// pieces that is chunk 0, though the event is complete with chunk 2.
void tst_btsnoop::splitter_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QByteArray>>("packets");
    QTest::addColumn<QList<int>>("chunkOfPacket"); // whose time stamp each packet carries
    QTest::addColumn<QByteArray>("pending");

    const QByteArray rx = QByteArray::fromHex("040e04011d2000");
    const QByteArray end = QByteArray::fromHex("040e06011f20001027");
    QTest::newRow("whole event") << QList<QByteArray>{rx} << QList<QByteArray>{rx} << QList<int>{0}
                                 << QByteArray();
    QTest::newRow("event in three pieces")
        << QList<QByteArray>{rx.left(2), rx.mid(2, 4), rx.mid(6)} << QList<QByteArray>{rx}
        << QList<int>{0} << QByteArray();
    QTest::newRow("two events in one chunk")
        << QList<QByteArray>{rx + end} << QList<QByteArray>{rx, end} << QList<int>{0, 0}
        << QByteArray();
    QTest::newRow("second event starts in the first chunk")
        << QList<QByteArray>{rx + end.left(1), end.mid(1)} << QList<QByteArray>{rx, end}
        << QList<int>{0, 0} << QByteArray();
    QTest::newRow("event then the next in its own chunk")
        << QList<QByteArray>{rx, end} << QList<QByteArray>{rx, end} << QList<int>{0, 1}
        << QByteArray();
    // The 04 inside ff04 must not be taken for the start of an event. The chunk comes out whole,
    // and rx is still recognized in the next one.
    QTest::newRow("noise kept as it came")
        << QList<QByteArray>{QByteArray::fromHex("ff04"), rx}
        << QList<QByteArray>{QByteArray::fromHex("ff04"), rx} << QList<int>{0, 1} << QByteArray();
    QTest::newRow("five-byte reply stays pending")
        << QList<QByteArray>{rx.left(5)} << QList<QByteArray>{} << QList<int>{} << rx.left(5);
}

// Chunk i is fed at time 1000 * (i + 1), so a packet stamped 2000 was stamped from chunk 1. After
// the last chunk, flush hands over what is still incomplete and must leave the splitter with
// nothing pending.
void tst_btsnoop::splitter()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QByteArray>, packets);
    QFETCH(QList<int>, chunkOfPacket);
    QFETCH(QByteArray, pending);

    zt_btsnoop::H4Splitter splitter;
    QList<Packet> out;
    for (int i = 0; i < chunks.size(); ++i)
        out += splitter.feed(chunks.at(i), 1000 * (i + 1));
    QCOMPARE(out.size(), packets.size());
    for (int i = 0; i < out.size(); ++i) {
        QCOMPARE(out.at(i).bytes.toHex(' '), packets.at(i).toHex(' '));
        QCOMPARE(out.at(i).unixUs, qint64(1000 * (chunkOfPacket.at(i) + 1)));
    }
    const QList<Packet> rest = splitter.flush();
    QCOMPARE(rest.isEmpty(), pending.isEmpty());
    if (!pending.isEmpty())
        QCOMPARE(rest.first().bytes, pending);
    QVERIFY(!splitter.isPending());
}

// A reply that stops short is recorded as well. The first reply lacks two of its seven bytes;
// sending the next command makes the writer store it ahead of that command, which keeps the file
// in the order of the line. The final 040e has no command after it, so the count stays 4 until
// close() writes it as the fifth record.
void tst_btsnoop::partialReplyWrittenBeforeNextCommand()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("partial.btsnoop");
    zt_btsnoop_writer writer;
    QString error;
    QVERIFY(writer.open(name, &error));
    writer.sent(QByteArray::fromHex("011d200100"), 10);
    writer.received(QByteArray::fromHex("040e04011d"), 20);
    writer.sent(QByteArray::fromHex("011f2000"), 30);
    writer.received(QByteArray::fromHex("040e06011f20000500"), 40);
    writer.received(QByteArray::fromHex("040e"), 50);
    QCOMPARE(writer.recordCount(), 4);
    writer.close();
    QCOMPARE(writer.recordCount(), 5);

    QFile file(name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<zt_btsnoop::Record> records;
    QVERIFY2(zt_btsnoop::parse(file.readAll(), &records, &error), qPrintable(error));
    const QList<QByteArray> expected{"011d200100", "040e04011d", "011f2000", "040e06011f20000500",
                                     "040e"};
    const QList<quint32> flags{2, 3, 2, 3, 3};
    QCOMPARE(records.size(), expected.size());
    for (int i = 0; i < records.size(); ++i) {
        QCOMPARE(records.at(i).data.toHex(), expected.at(i));
        QCOMPARE(records.at(i).flags, flags.at(i));
        QCOMPARE(records.at(i).originalLength, quint32(records.at(i).data.size()));
        // The first cut reply is written when the command at 30 is sent, yet it carries 20, the
        // time its bytes came in.
        QCOMPARE(zt_btsnoop::unixUsFromTimestamp(records.at(i).timestamp), qint64(10 * (i + 1)));
    }
}

// The record has 24 header bytes and 4 data bytes: left(20) ends inside the header, and size - 1 =
// 27 leaves the data one byte short. header.left(12) keeps magic and version, so that row is wrong
// in the data link alone.
void tst_btsnoop::malformedFilesRejected_data()
{
    QTest::addColumn<QByteArray>("file");
    const QByteArray header = zt_btsnoop::fileHeader();
    const QByteArray record = zt_btsnoop::record(QByteArray::fromHex("011f2000"), 2, 0);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("wrong magic") << QByteArray("btsniff").append('\0') + header.mid(8);
    QTest::newRow("other data link") << header.left(12) + QByteArray::fromHex("000003e9");
    QTest::newRow("record header cut") << header + record.left(20);
    QTest::newRow("record data cut") << header + record.left(record.size() - 1);
}

void tst_btsnoop::malformedFilesRejected()
{
    QFETCH(QByteArray, file);
    QList<zt_btsnoop::Record> records;
    QString error;
    QVERIFY(!zt_btsnoop::parse(file, &records, &error));
    QVERIFY(!error.isEmpty());
}

void tst_btsnoop::captureOfACommandLineRun_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QList<QByteArray>>("expected");

    QTest::newRow("receiver test") << int(zt_virtual_controller::Fault::None)
                                   << QStringList{"ble", "RX_TEST_CMD", "--channel", "19"} << 0
                                   << QList<QByteArray>{"011d200113", "040e04011d2000"};
    // The reply comes in three pieces; the capture holds it as one event.
    QTest::newRow("split reply") << int(zt_virtual_controller::Fault::Split)
                                 << QStringList{"ble", "LE_RESET_CMD"} << 0
                                 << QList<QByteArray>{"01030c00", "040e0401030c00"};
    QTest::newRow("failed attempts all captured")
        << int(zt_virtual_controller::Fault::ErrorStatus)
        << QStringList{"--repeat-count", "2", "edr"} << 1
        << QList<QByteArray>{"0101fc06000000000000", "040e040101fc12", "0101fc06000000000000",
                             "040e040101fc12"};
}

// Runs the built tool against the virtual controller and judges it by the capture file. For
// ErrorStatus the second argument of setFault is the status in the reply: 0x12 is the last byte of
// the expected 040e040101fc12.
void tst_btsnoop::captureOfACommandLineRun()
{
    QFETCH(int, fault);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QList<QByteArray>, expected);

    QTemporaryDir dir;
    zt_virtual_controller controller;
    controller.setFault(zt_virtual_controller::Fault(fault),
                        fault == int(zt_virtual_controller::Fault::ErrorStatus) ? 0x12 : 20);
    QVERIFY(controller.start());
    const QString capture = dir.filePath("run.btsnoop");
    const qint64 before = QDateTime::currentMSecsSinceEpoch() * 1000;

    QProcess cli;
    cli.setWorkingDirectory(dir.path());
    cli.start(QStringLiteral(SONDRY_CLI_BIN),
              QStringList{"--port", controller.portPath(), "--capture", capture} + arguments);
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), exitCode);
    // currentMSecsSinceEpoch drops the microseconds, so a record made late in the last millisecond
    // would lie past this bound without the extra 1000. The lower bound needs no margin, as
    // dropping them makes it earlier.
    const qint64 after = QDateTime::currentMSecsSinceEpoch() * 1000 + 1000;

    QFile file(capture);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<zt_btsnoop::Record> records;
    QString error;
    QVERIFY2(zt_btsnoop::parse(file.readAll(), &records, &error), qPrintable(error));
    QCOMPARE(records.size(), expected.size());
    qint64 previous = before;
    for (int i = 0; i < records.size(); ++i) {
        const zt_btsnoop::Record &r = records.at(i);
        QCOMPARE(r.data.toHex(), expected.at(i));
        const bool bReceived = r.data.startsWith('\x04');
        QCOMPARE(r.flags, bReceived ? 3u : 2u);
        QCOMPARE(r.includedLength, r.originalLength);
        QCOMPARE(r.drops, 0u);
        const qint64 at = zt_btsnoop::unixUsFromTimestamp(r.timestamp);
        QVERIFY(at >= previous);
        QVERIFY(at <= after);
        previous = at;
    }
    controller.stop();
}

// No widget is created here, so a QCoreApplication is enough and the test needs no display.
QTEST_GUILESS_MAIN(tst_btsnoop)
#include "tst_btsnoop.moc"
