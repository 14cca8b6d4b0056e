// The yardstick for bench_startup: a plain Qt widgets window with a menu bar and a list, as large
// as its arguments say (startup_bare_window [width height]), so that it paints and maps as many
// pixels as the program's window, with the program's font setting. Built a second time linked with
// the libraries the program loads before its window, to show what loading them costs.
#include <QApplication>
#include <QFont>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>

#ifdef BARE_WITH_PROGRAM_LIBRARIES
#include <QSerialPortInfo>
#include <libudev.h>
#include <zlib.h>
#endif

int main(int argc, char *argv[])
{
#ifdef BARE_WITH_PROGRAM_LIBRARIES
    // Referenced, never called: the libraries are loaded and bound as the program's are.
    const void *const used[]
        = {reinterpret_cast<const void *>(&QSerialPortInfo::availablePorts),
           reinterpret_cast<const void *>(&udev_new), reinterpret_cast<const void *>(&zlibVersion)};
    if (argc < 0) {
        for (const void *address : used)
            qDebug("%p", address);
    }
#endif
    QApplication application(argc, argv);
    // The program's own text setting (texts that need no shaping are not shaped), so that both
    // lay out their texts alike.
    QFont font = QApplication::font();
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    QApplication::setFont(font);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("File"));
    window.menuBar()->addMenu(QStringLiteral("Help"));
    auto *list = new QListWidget(&window);
    list->addItem(QStringLiteral("ready"));
    window.setCentralWidget(list);
    if (argc >= 3)
        window.resize(QString::fromLocal8Bit(argv[1]).toInt(),
                      QString::fromLocal8Bit(argv[2]).toInt());
    window.show();
    return application.exec();
}
