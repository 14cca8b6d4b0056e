// A yardstick for what loading libraries costs before main(): a program linked with Qt Widgets
// and, by its build's definitions, a group of the other libraries the program links, each bound
// as the program binds it, that ends at once. bench_startup times it from start to exit.
#include <QApplication>

#ifdef PROBE_NETWORK
#include <QNetworkAccessManager>
#endif
#ifdef PROBE_SQL
#include <QSqlDatabase>
#endif
#ifdef PROBE_SERIAL
#include <QSerialPortInfo>
#include <libudev.h>
#endif
#ifdef PROBE_CHARTS
#include <QtCharts/QChartView>
#endif
#ifdef PROBE_ZLIB
#include <zlib.h>
#endif

int main(int argc, char *argv[])
{
    // Referenced, never called.
    const void *const used[] = {
        &QApplication::staticMetaObject,
#ifdef PROBE_NETWORK
        &QNetworkAccessManager::staticMetaObject,
#endif
#ifdef PROBE_SQL
        reinterpret_cast<const void *>(&QSqlDatabase::drivers),
#endif
#ifdef PROBE_SERIAL
        reinterpret_cast<const void *>(&QSerialPortInfo::availablePorts),
        reinterpret_cast<const void *>(&udev_new),
#endif
#ifdef PROBE_CHARTS
        &QtCharts::QChartView::staticMetaObject,
#endif
#ifdef PROBE_ZLIB
        reinterpret_cast<const void *>(&zlibVersion),
#endif
    };
    if (argc < 0) {
        for (const void *address : used)
            qDebug("%p %s", address, argv[0]);
    }
    return 0;
}
