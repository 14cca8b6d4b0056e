// The yardstick for bench_startup: a plain Qt widgets window with a menu bar and a list.
#include <QApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("File"));
    window.menuBar()->addMenu(QStringLiteral("Help"));
    auto *list = new QListWidget(&window);
    list->addItem(QStringLiteral("ready"));
    window.setCentralWidget(list);
    window.show();
    return application.exec();
}
