#include "mainwindow.h"
#include "sondry_version.h"
#include "zt_integrity.h"
#include "zt_panel_view.h"
#include "zt_program_font.h"
#include "zt_trup_transport.h"
#include "zt_virtual_pair.h"
#include "zt_workdir.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

namespace {

struct Options
{
    QCommandLineOption virtualDevice{
        QStringLiteral("virtual-device"),
        QStringLiteral("List a port backed by an in-process virtual Bluetooth controller.")};
    QCommandLineOption virtualTwoWire{
        QStringLiteral("virtual-two-wire"),
        QStringLiteral("As --virtual-device, with the virtual device under test speaking the "
                       "2-wire UART test interface instead of HCI (its reference stays HCI).")};
    QCommandLineOption workdir{
        QStringLiteral("workdir"),
        QStringLiteral("Keep settings, logs and the trace in this folder, created if missing; "
                       "%1 is the per-user data folder (~/.local/share/sondry-assist).")
            .arg(zt_workdir::userDataToken()),
        QStringLiteral("dir")};
    QCommandLineOption checkIntegrity{
        QStringLiteral("check-integrity"),
        QStringLiteral("Check that the program file and its resource package are intact, print "
                       "the result and exit (0 when intact).")};
};

// Answers whether the installed file is whole, without a window or a display.
int checkIntegrity()
{
    const QString path = QCoreApplication::applicationFilePath();
    const char *text = nullptr;
    switch (zt_integrity::checkExecutable(path)) {
    case zt_integrity::Result::Intact:
        std::printf("%s\n",
                    qUtf8Printable(QCoreApplication::translate(
                                       "main", "The program file %1 and its resource package "
                                               "are intact.")
                                       .arg(path)));
        return 0;
    case zt_integrity::Result::NoPackage:
        text = QT_TRANSLATE_NOOP("main", "ERROR: The program file %1 carries no resource package.");
        break;
    case zt_integrity::Result::Tampered:
        text = QT_TRANSLATE_NOOP("main", "ERROR: The program file %1 has been altered or damaged.");
        break;
    case zt_integrity::Result::Unreadable:
        text = QT_TRANSLATE_NOOP("main", "ERROR: The program file %1 cannot be read.");
        break;
    }
    std::fprintf(stderr, "%s\n",
                 qUtf8Printable(QCoreApplication::translate("main", text).arg(path)));
    return 1;
}

void setUp(QCommandLineParser *parser, const Options &options)
{
    parser->setApplicationDescription(QStringLiteral(
        "Puts a Bluetooth device under test into its radio test modes over a UART.\n"
        "Settings (sondry-assist.ini), the log of each run and trace_log.txt are kept in the "
        "folder the program is started from, or the one --workdir names."));
    // "-stylesheet" and "-reverse" are Qt's own; read as letters they would ask for help.
    parser->setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser->addHelpOption();
    parser->addVersionOption();
    parser->addOption(options.virtualDevice);
    parser->addOption(options.virtualTwoWire);
    parser->addOption(options.workdir);
    parser->addOption(options.checkIntegrity);
}

// Settings, logs and the trace all go to the working directory; false when it cannot be had.
bool enterWorkdir(const QCommandLineParser &parser, const Options &options)
{
    if (!parser.isSet(options.workdir))
        return true;
    QString error;
    if (zt_workdir::enter(parser.value(options.workdir), &error))
        return true;
    std::fprintf(stderr, "%s\n", qUtf8Printable(error));
    return false;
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
            QCoreApplication::setApplicationVersion(QStringLiteral(SONDRY_VERSION));
            if (early.isSet(QStringLiteral("help-all")))
                early.process(core);
            if (early.isSet(QStringLiteral("help")))
                early.showHelp(0);
            early.showVersion();
        }
        if (early.isSet(options.checkIntegrity)) {
            QCoreApplication core(argc, argv);
            // The check leaves its trace too, so it honours the working folder.
            return enterWorkdir(early, options) ? checkIntegrity() : 2;
        }
    }

    // Every part of the window paints with the raster engine. Left alone, X11 loads the OpenGL
    // driver when the first window is made, which costs more than all of the program's own
    // start-up; whoever needs it can still ask for it by this variable.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(SONDRY_VERSION));
    zt_program_font::apply();

    QCommandLineParser parser;
    setUp(&parser, options);
    // A mistyped option is no reason to withhold the window.
    if (!parser.parse(QCoreApplication::arguments()))
        std::fprintf(stderr, "Warning: %s; starting anyway (see --help)\n",
                     qUtf8Printable(parser.errorText()));
    if (!parser.positionalArguments().isEmpty())
        std::fprintf(stderr, "Warning: ignoring the arguments %s (see --help)\n",
                     qUtf8Printable(parser.positionalArguments().join(QLatin1Char(' '))));

    if (!enterWorkdir(parser, options))
        return 2;

#ifdef SONDRY_MODULES
    zt_panels::setSource(zt_panels::loadModule);
    zt_trup_transports::setSource(zt_trup_transports::loadModule);
#endif
    int exitCode = 0;
    {
        MainWindow window;
        // A session's end or a kill stops a run and ends its devices' tests before the window goes.
        window.closeOnInterrupt();
        const bool twoWire = parser.isSet(options.virtualTwoWire);
        if ((parser.isSet(options.virtualDevice) || twoWire) && window.startVirtualDevice()
            && twoWire)
            window.virtualPair()
                ->controller(zt_virtual_pair::DeviceUnderTest)
                ->setTestInterface(zt_serial_line::Interface::TwoWire);
        window.show();
        exitCode = application.exec();
    }
    return exitCode;
}
