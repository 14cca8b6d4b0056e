#include "mainwindow.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

namespace {

const char kVersion[] = "1.0.4";

struct Options
{
    QCommandLineOption virtualDevice{
        QStringLiteral("virtual-device"),
        QStringLiteral("List a port backed by an in-process virtual Bluetooth controller.")};
};

void setUp(QCommandLineParser *parser, const Options &options)
{
    parser->setApplicationDescription(QStringLiteral(
        "Puts a Bluetooth device under test into its radio test modes over a UART.\n"
        "Settings (sondry-assist.ini), the log of each run and trace_log.txt are kept in the "
        "folder the program is started from."));
    // "-stylesheet" and "-reverse" are Qt's own; read as letters they would ask for help.
    parser->setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser->addHelpOption();
    parser->addVersionOption();
    parser->addOption(options.virtualDevice);
}

QStringList argumentList(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

int main(int argc, char *argv[])
{
    const Options options;
    {
        // Help and version are answered before a display is looked for.
        QCommandLineParser early;
        setUp(&early, options);
        early.parse(argumentList(argc, argv));
        if (early.isSet(QStringLiteral("help")) || early.isSet(QStringLiteral("help-all"))
            || early.isSet(QStringLiteral("version"))) {
            QCoreApplication core(argc, argv);
            QCoreApplication::setApplicationVersion(QString::fromLatin1(kVersion));
            if (early.isSet(QStringLiteral("help-all")))
                early.process(core);
            if (early.isSet(QStringLiteral("help")))
                early.showHelp(0);
            early.showVersion();
        }
    }

    QApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kVersion));

    QCommandLineParser parser;
    setUp(&parser, options);
    // A mistyped option is no reason to withhold the window.
    if (!parser.parse(QCoreApplication::arguments()))
        std::fprintf(stderr, "Warning: %s; starting anyway (see --help)\n",
                     qUtf8Printable(parser.errorText()));
    if (!parser.positionalArguments().isEmpty())
        std::fprintf(stderr, "Warning: ignoring the arguments %s (see --help)\n",
                     qUtf8Printable(parser.positionalArguments().join(QLatin1Char(' '))));

    int exitCode = 0;
    {
        MainWindow window;
        if (parser.isSet(options.virtualDevice))
            window.startVirtualDevice();
        window.show();
        exitCode = application.exec();
    }
    return exitCode;
}
