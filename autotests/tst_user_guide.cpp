// The user guides packed into the program: every contents entry leads to its section, the
// panels and plans are covered in both languages, and the files they name are shipped.
#include "workdir.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

class tst_user_guide : public QObject
{
    Q_OBJECT

private slots:
    void contentsLeadToSections_data();
    void contentsLeadToSections();
};

void tst_user_guide::contentsLeadToSections_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("English") << QStringLiteral("User Guide (English).html");
    QTest::newRow("Chinese") << QStringLiteral("用户指南（中文）.html");
}

void tst_user_guide::contentsLeadToSections()
{
    QFETCH(QString, file);
    const QString text
        = QString::fromUtf8(contentOf(QStringLiteral(SONDRY_SOURCE_DIR "/docs/help/") + file));
    QVERIFY(!text.isEmpty());

    QSet<QString> ids;
    QRegularExpressionMatchIterator id
        = QRegularExpression(QStringLiteral("id=\"([^\"]+)\"")).globalMatch(text);
    while (id.hasNext())
        ids.insert(id.next().captured(1));
    QRegularExpressionMatchIterator link
        = QRegularExpression(QStringLiteral("href=\"#([^\"]+)\"")).globalMatch(text);
    QStringList links;
    while (link.hasNext()) {
        const QString target = link.next().captured(1);
        links << target;
        QVERIFY2(ids.contains(target), qPrintable(target));
    }
    for (const char *section : {"per", "plans", "reports", "results"})
        QVERIFY2(links.contains(QLatin1String(section)), section);

    // Example plans the guide tells a newcomer to open are shipped.
    QRegularExpressionMatchIterator example
        = QRegularExpression(QStringLiteral("([a-z0-9-]+\\.json)")).globalMatch(text);
    int named = 0;
    while (example.hasNext()) {
        const QString name = example.next().captured(1);
        if (name == QLatin1String("line.json"))
            continue; // a user's own plan in the command-line examples
        ++named;
        QVERIFY2(QFile::exists(QStringLiteral(SONDRY_SOURCE_DIR "/docs/examples/") + name),
                 qPrintable(name));
    }
    QVERIFY(named > 0);
}

QTEST_GUILESS_MAIN(tst_user_guide)
#include "tst_user_guide.moc"
