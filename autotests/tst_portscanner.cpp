/*
 * Checks which device-node changes can alter the port list, and how the scanner handles requests
 * that arrive while it is busy. The first test feeds a table of paths to portListCanChange(); the
 * second runs a real zt_port_scanner in the event loop and counts its scanned signals.
 */
#include "zt_port_scanner.h"

#include <QSignalSpy>
#include <QTest>

class tst_PortScanner : public QObject
{
    Q_OBJECT
private slots:
    void changeCanTouchList_data();
    void changeCanTouchList();
    void requestsDuringScanFoldIntoOne();
};

void tst_PortScanner::changeCanTouchList_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("matters");

    QTest::newRow("serial node") << "/dev/ttyUSB3"
                                 << "" << true;
    QTest::newRow("any other node") << "/dev/sdb1"
                                    << "" << true;
    // Neither the list nor the field holds /dev/pts/9.
    QTest::newRow("terminal nobody names") << "/dev/pts/9"
                                           << "/dev/ttyS0(port)" << false;
    QTest::newRow("terminal typed into the field") << "/dev/pts/9"
                                                   << "/dev/pts/9" << true;
    QTest::newRow("terminal in the list") << "/dev/pts/4"
                                          << "" << true;
    // The list holds "/dev/pts/5(Virtual controller)", so the part from the bracket on must not
    // count.
    QTest::newRow("listed with a description") << "/dev/pts/5"
                                               << "" << true;
    // /dev/pts/1 also begins the listed /dev/pts/12; a plain prefix match would wrongly accept it.
    QTest::newRow("prefix of a listed terminal") << "/dev/pts/1"
                                                 << "" << false;
}

void tst_PortScanner::changeCanTouchList()
{
    QFETCH(QString, path);
    QFETCH(QString, current);
    QFETCH(bool, matters);

    const QStringList items{"/dev/ttyS0(port)", "/dev/pts/4", "/dev/pts/5(Virtual controller)",
                            "/dev/pts/12"};
    QCOMPARE(portListCanChange(path, items, current), matters);
}

void tst_PortScanner::requestsDuringScanFoldIntoOne()
{
    zt_port_scanner scanner;
    QSignalSpy scanned(&scanner, &zt_port_scanner::scanned);
    scanner.requestScan();
    // The scanner must be busy as soon as requestScan() returns, so the next two requests fall
    // into the running scan.
    QVERIFY(scanner.isScanning());
    // Asked again while the first runs: one more scan after it, however often asked.
    scanner.requestScan();
    scanner.requestScan();
    QTRY_COMPARE(scanned.count(), 2);
    QTRY_VERIFY(!scanner.isScanning());
    QCOMPARE(scanned.at(1).at(0).toStringList(), zt_port_scanner::scanNow());
    // Counted again once idle, to catch a third scan.
    QCOMPARE(scanned.count(), 2);
}

QTEST_GUILESS_MAIN(tst_PortScanner)
#include "tst_portscanner.moc"
