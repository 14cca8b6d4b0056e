#include "mainwindow.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.4"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Puts a Bluetooth device under test into its radio test modes over a UART."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption virtualDevice(
        QStringLiteral("virtual-device"),
        QStringLiteral("List a port backed by an in-process virtual Bluetooth controller."));
    parser.addOption(virtualDevice);
    parser.process(application);

    int exitCode = 0;
    {
        MainWindow window;
        if (parser.isSet(virtualDevice))
            window.startVirtualDevice();
        window.show();
        exitCode = application.exec();
    }
    return exitCode;
}
