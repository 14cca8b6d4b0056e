// Runs the tests of the window from the command line, with the same worker and messages.
#include "sondry_version.h"
#include "zt_cli_options.h"
#include "zt_cli_output.h"
#include "zt_cli_per.h"
#include "zt_cli_plan.h"
#include "zt_cli_runner.h"
#include "zt_text.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The window's settings file, so repeat_count and repeat_interval default to its values.
    QCoreApplication::setApplicationName(QStringLiteral("sondry-assist"));

    // Plan commands leave here, before parseArguments() sees their arguments.
    if (zt_cli::isPlanCommand(app.arguments()))
        return zt_cli::runPlanCommand(app.arguments());

    const zt_cli::ParseResult parsed = zt_cli::parseArguments(app.arguments());
    if (!parsed.ok) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(zt_text::printable(parsed.error)));
        // The raw arguments are searched because parsing has failed. A JSON reader then still gets
        // an error line and a result object on standard output, besides the plain text on stderr.
        if (app.arguments().contains(QStringLiteral("--json"))) {
            const QByteArray out = zt_cli::jsonLine(parsed.error, zt_cli::Severity::Error)
                                   + zt_cli::jsonResult(zt_cli::ExitBadArguments, 0);
            std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        }
        return zt_cli::ExitBadArguments;
    }
    if (parsed.request.kind == zt_cli::Kind::Help) {
        std::fputs(qUtf8Printable(zt_cli::helpText()), stdout);
        return zt_cli::ExitSuccess;
    }
    if (parsed.request.kind == zt_cli::Kind::Version) {
        std::fputs("sondry-cli " SONDRY_VERSION "\n", stdout);
        return zt_cli::ExitSuccess;
    }

    if (parsed.request.kind == zt_cli::Kind::Per) {
        zt_cli_per per(parsed.request);
        // Queued, so exit() runs from the event loop after the emitting code has returned; an
        // exit() called before exec() would have no effect.
        QObject::connect(
            &per, &zt_cli_per::finished, &app,
            [](int exitCode) { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
        // A zero timer delays start() until exec() is running, so a run that ends at once can
        // still end the loop.
        QTimer::singleShot(0, &per, &zt_cli_per::start);
        return app.exec();
    }

    // Lives on the stack past exec(), and is destroyed before app.
    zt_cli_runner runner(parsed.request);
    QObject::connect(
        &runner, &zt_cli_runner::finished, &app,
        [](int exitCode) { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
    QTimer::singleShot(0, &runner, &zt_cli_runner::start);
    return app.exec();
}
