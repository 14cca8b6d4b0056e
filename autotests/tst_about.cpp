/*
 * Checks the about box in two steps: the text lines that ZT_About::lines builds from fixed input,
 * then the real dialog opened through the window's action. The dialog is modal, so a timer ticking
 * in its event loop copies what it shows into a DialogSeen and closes it. The comparisons run
 * afterwards on that copy.
 */
#include "zt_about.h"
#include "zt_mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Makes the version texts, the constructor and two actions of the window reachable for the checks
// without changing its behaviour.
class AboutWindow : public ZT_MainWindow
{
public:
    using ZT_MainWindow::buildTime;
    using ZT_MainWindow::versionInfo;
    using ZT_MainWindow::ZT_MainWindow;

    QAction *aboutAction() const { return m_aboutAction; }
    QAction *chineseAction() const { return m_chineseAction; }
};

struct DialogSeen
{
    bool modal = false;
    QString title;
    QStringList labels;
    QString buttonText;
    int buttonWidth = 0;
};

} // namespace

class tst_About : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void dialog_data();
    void dialog();
};

void tst_About::lines_data()
{
    QTest::addColumn<QStringList>("versionInfo");
    QTest::addColumn<QStringList>("expected");

    const QString built = QStringLiteral("Built on Feb 03 2022 - 16:04:35");
    const QString fixed = QStringLiteral("fixed line");
    const QString rev = QStringLiteral("0123456789abcdef0123456789abcdef01234567");

    // The title is put first and the version lines follow, so a version line equal to the title
    // must not appear a second time: two lines in, four out with the build line and the fixed
    // line.
    QTest::newRow("title and revision") << QStringList{"Sondry Assist 1.0.4", rev}
                                        << QStringList{"Sondry Assist 1.0.4", rev, built, fixed};
    QTest::newRow("empty lines skipped")
        << QStringList{"", rev, ""} << QStringList{"Sondry Assist 1.0.4", rev, built, fixed};
    QTest::newRow("repeated line shown once")
        << QStringList{rev, rev} << QStringList{"Sondry Assist 1.0.4", rev, built, fixed};
    QTest::newRow("comparison is case-sensitive")
        << QStringList{"sondry assist 1.0.4"}
        << QStringList{"Sondry Assist 1.0.4", "sondry assist 1.0.4", built, fixed};
    // The first occurrence decides the place: "b", "a", "b" gives "b", "a".
    QTest::newRow("order kept") << QStringList{"b", "a", "b"}
                                << QStringList{"Sondry Assist 1.0.4", "b", "a", built, fixed};
    QTest::newRow("no version lines")
        << QStringList() << QStringList{"Sondry Assist 1.0.4", built, fixed};
}

void tst_About::lines()
{
    QFETCH(QStringList, versionInfo);
    QFETCH(QStringList, expected);
    QCOMPARE(ZT_About::lines(QStringLiteral("Sondry Assist 1.0.4"), versionInfo,
                             QStringLiteral("Feb 03 2022 - 16:04:35"),
                             QStringLiteral("fixed line")),
             expected);
}

void tst_About::dialog_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("closeText");
    QTest::addColumn<QString>("builtOn");

    QTest::newRow("English") << false << QStringLiteral("Close") << QStringLiteral("Built on ");
    QTest::newRow("Chinese") << true << QStringLiteral("关闭") << QStringLiteral("构建于 ");
}

void tst_About::dialog()
{
    QFETCH(bool, chinese);
    QFETCH(QString, closeText);
    QFETCH(QString, builtOn);

    // The test program carries no package, so the window starts as an unpacked program would.
    AboutWindow window;
    window.setTitle(QStringLiteral("Sondry Assist 1.0.4"));
    // The language is switched before the dialog opens, so the dialog is built with the texts of
    // that language.
    if (chinese)
        window.chineseAction()->trigger();
    QVERIFY(ZT_About::fixedLine() != QString());
    // The English wording must appear exactly when the Chinese action was not triggered.
    QCOMPARE(ZT_About::fixedLine()
                 == QStringLiteral("Made by KESTA for Bluetooth RF testing. All rights reserved."),
             !chinese);

    DialogSeen seen;
    int handled = 0;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // Ticks that come before the dialog is on screen do nothing; the next one looks again.
        if (!dialog || !dialog->isVisible())
            return;
        ++handled;
        seen.modal = dialog->isModal();
        seen.title = dialog->windowTitle();
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            seen.labels << label->text();
        const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
        if (buttons.size() == 1) {
            seen.buttonText = buttons.first()->text();
            seen.buttonWidth = buttons.first()->width();
            buttons.first()->click();
        } else {
            // With no button, or more than one, the dialog is still closed, so the case fails on
            // the empty button text instead of hanging in the modal loop.
            dialog->reject();
        }
    });
    // Started before the trigger, because the trigger returns only after the dialog has been
    // closed.
    poll.start(5);

    window.aboutAction()->trigger();

    // Zero would mean that no visible modal dialog was met, more than one that a single tick did
    // not close it.
    QCOMPARE(handled, 1);
    QVERIFY(seen.modal);
    QCOMPARE(seen.title, QStringLiteral("Sondry Assist 1.0.4"));
    QCOMPARE(seen.labels, ZT_About::lines(window.windowTitle(), window.versionInfo(),
                                          window.buildTime(), ZT_About::fixedLine()));
    // The fixed line is last and the build line just before it, at index 2 of four labels.
    QCOMPARE(seen.labels.at(seen.labels.size() - 2), builtOn + window.buildTime());
    QCOMPARE(seen.buttonText, closeText);
    QCOMPARE(seen.buttonWidth, 60);
    // The box is gone once it has been closed; only the message boxes remain.
    for (const QDialog *dialog : window.findChildren<QDialog *>())
        QVERIFY(qobject_cast<const QMessageBox *>(dialog));
}

QTEST_MAIN(tst_About)
#include "tst_about.moc"
