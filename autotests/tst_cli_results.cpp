// The options of sondry-cli results, through the real program over a results file it reads.
#include "processrun.h"
#include "workdir.h"
#include "zt_result_rows.h"
#include "zt_results_store.h"

#include <QtTest>

class tst_cli_results : public QObject
{
    Q_OBJECT

private slots:
    void since_data();
    void since();
};

// The three recorded rows lie around two edges: "before" at noon the day earlier, "early" at
// 07:30Z and "late" at 08:30Z on 2026-12-31. A time read wrongly moves across one of them and
// changes the list.
void tst_cli_results::since_data()
{
    QTest::addColumn<QString>("since");
    QTest::addColumn<QStringList>("units"); // the rows listed; none with a refusal

    const QStringList all{"before", "early", "late"};
    QTest::newRow("date") << "2026-12-31" << QStringList{"early", "late"};
    // 08:00 has to land after 07:30Z and no later than 08:30Z for "late" alone to be listed, so
    // this row and the next also pin how a time without a zone is read.
    QTest::newRow("date and time") << "2026-12-31T08:00" << QStringList{"late"};
    QTest::newRow("blank for the T") << "2026-12-31 08:00" << QStringList{"late"};
    // Equal to the time of "early" to the second, and "early" is still listed: the bound is
    // inclusive.
    QTest::newRow("seconds, UTC") << "2026-12-31T07:30:00Z" << QStringList{"early", "late"};
    // Half a second past "early" drops it. With the fraction ignored, the row above would repeat
    // and "early" would be listed.
    QTest::newRow("a fraction is of a second") << "2026-12-31T07:30:00.5Z" << QStringList{"late"};
    // 10:00 at +02:00 is 08:00Z. With the offset ignored, 10:00 would lie after "late" and nothing
    // would be listed.
    QTest::newRow("zone") << "2026-12-31T10:00:00+02:00" << QStringList{"late"};
    // 23:00 at -09:00 is 08:00Z on the next day. With the offset ignored, "early" would be listed
    // too.
    QTest::newRow("zone west") << "2026-12-30T23:00-09:00" << QStringList{"late"};
    QTest::newRow("long ago") << "2000-01-01" << all;
    // Each of these once meant the date's midnight, or was a word nobody could mean.
    for (const char *refused :
         {"2026-12-31T25:00", "2026-12-31T08:60", "2026-12-31T08:00:61", "2026-12-31Tnoon",
          "2026-12-31T", "2026-12-31x", "2026-12-31 ", "2026-12-31T08:00+15:00", "2026-02-30",
          "31.12.2026", "yesterday", ""})
        QTest::newRow(refused) << refused << QStringList();
}

// Rows at known times, then the real program asked for those since a time: a time that cannot
// be read is refused with the accepted forms, never read as the date's midnight.
void tst_cli_results::since()
{
    QFETCH(QString, since);
    QFETCH(QStringList, units);
    WorkDir workDir;
    QVERIFY(workDir.isValid());
    {
        // The inner block ends the store's life before the program is started on the same results.
        zt_results_store store{zt_results_store::Config()};
        QString error;
        QVERIFY2(store.open(&error), qPrintable(error));
        QList<zt_result_row> rows;
        const QList<QPair<QString, QString>> times{{"before", "2026-12-30T12:00:00.000Z"},
                                                   {"early", "2026-12-31T07:30:00.000Z"},
                                                   {"late", "2026-12-31T08:30:00.000Z"}};
        for (const auto &time : times) {
            zt_result_row row;
            row.id = time.first;
            row.runId = QStringLiteral("run");
            row.recordedAt = QDateTime::fromString(time.second, Qt::ISODateWithMs);
            row.station = QStringLiteral("station");
            // The unit repeats the row's name, which lets the listing be compared with the names
            // in the data table.
            row.unit = time.first;
            row.port = QStringLiteral("/dev/ttyUSB0");
            row.plan = QStringLiteral("plan");
            row.stepIndex = 1;
            row.step = QStringLiteral("reset");
            row.kind = QStringLiteral("reset");
            row.verdict = QStringLiteral("pass");
            rows << row;
        }
        QVERIFY2(store.record(rows, &error), qPrintable(error));
    }

    const ProcessRun run = runProgram(QStringLiteral(SONDRY_CLI_BIN),
                                      {"results", "--since", since, "--json"}, workDir.path());
    // An empty list stands for a refusal, so a valid time that matches no row cannot be expressed
    // in this table.
    if (units.isEmpty()) {
        QCOMPARE(QString::fromUtf8(run.err),
                 QStringLiteral("ERROR: Invalid --since \"%1\", expected a date such as "
                                "2026-12-31, or a date and time such as 2026-12-31T08:00, "
                                "2026-12-31T08:00:00Z or 2026-12-31T08:00:00+02:00\n")
                     .arg(since));
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.out.isEmpty());
        return;
    }
    QCOMPARE(run.exitCode, 0);
    QStringList listed;
    const QList<QByteArray> lines = run.out.split('\n');
    for (const QByteArray &line : lines) {
        // The output ends in a newline, so split() leaves an empty last piece that is not JSON.
        if (!line.isEmpty())
            listed << QJsonDocument::fromJson(line).object().value("unit").toString();
    }
    // The comparison includes the order: oldest first, as the rows were recorded.
    QCOMPARE(listed, units);
}

QTEST_GUILESS_MAIN(tst_cli_results)
#include "tst_cli_results.moc"
