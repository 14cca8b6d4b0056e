/*
 * Supplies the main window's version rows and build time, and turns a compiler date and time into
 * milliseconds since the epoch. The build time is the moment this file was compiled, so it stays
 * the same until the file is compiled again.
 */
#include "buildinfo.h"
#include "zt_mainwindow.h"

#include <QDateTime>
#include <QLocale>

namespace {

// __DATE__ pads a one-digit day with a blank ("Feb  3 2022").
QString compileDate()
{
    return QString::fromLatin1(__DATE__).replace(QLatin1String("  "), QLatin1String(" 0"));
}

QString compileTime()
{
    return QString::fromLatin1(__TIME__);
}

} // namespace

qint64 ZT_MainWindow::parseBuildTime(const QString &qsDate, const QString &qsTime)
{
    QString qsDay = qsDate;
    qsDay.replace(QLatin1String("  "), QLatin1String(" 0"));
    // The English locale keeps "Feb" readable whatever the user's language; "dd" needs the zero
    // put in above.
    const QDate date = QLocale(QLocale::English).toDate(qsDay, QStringLiteral("MMM dd yyyy"));
    const QTime time = QTime::fromString(qsTime, QStringLiteral("hh:mm:ss"));
    // QDateTime would take a bad time for midnight.
    if (!date.isValid() || !time.isValid())
        return 0;
    // Read as local time, so the result depends on the machine's time zone.
    return QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch();
}

QStringList ZT_MainWindow::versionInfo()
{
    return {windowTitle(), QStringLiteral(SONDRY_REVISION)};
}

QString ZT_MainWindow::buildTime()
{
    return QStringLiteral("%1 - %2").arg(compileDate(), compileTime());
}
