// Runs the tests of the window from the command line, with the same worker and messages.
#include "cli_options.h"
#include "cli_output.h"
#include "cli_per.h"
#include "cli_plan.h"
#include "cli_runner.h"
#include "sondry_version.h"
#include "zt_text.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The window's settings file, so repeat_count and repeat_interval default to its values.
    QCoreApplication::setApplicationName(QStringLiteral("sondry-assist"));

    if (sondry_cli::isPlanCommand(app.arguments()))
        return sondry_cli::runPlanCommand(app.arguments());

    const sondry_cli::ParseResult parsed = sondry_cli::parseArguments(app.arguments());
    if (!parsed.ok) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(zt_text::printable(parsed.error)));
        if (app.arguments().contains(QStringLiteral("--json"))) {
            const QByteArray out = sondry_cli::jsonLine(parsed.error, sondry_cli::Severity::Error)
                                   + sondry_cli::jsonResult(sondry_cli::ExitBadArguments, 0);
            std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        }
        return sondry_cli::ExitBadArguments;
    }
    if (parsed.request.kind == sondry_cli::Kind::Help) {
        std::fputs(qUtf8Printable(sondry_cli::helpText()), stdout);
        return sondry_cli::ExitSuccess;
    }
    if (parsed.request.kind == sondry_cli::Kind::Version) {
        std::fputs("sondry-cli " SONDRY_VERSION "\n", stdout);
        return sondry_cli::ExitSuccess;
    }

    if (parsed.request.kind == sondry_cli::Kind::Per) {
        cli_per per(parsed.request);
        QObject::connect(
            &per, &cli_per::finished, &app, [](int exitCode) { QCoreApplication::exit(exitCode); },
            Qt::QueuedConnection);
        QTimer::singleShot(0, &per, &cli_per::start);
        return app.exec();
    }

    cli_runner runner(parsed.request);
    QObject::connect(
        &runner, &cli_runner::finished, &app,
        [](int exitCode) { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
    QTimer::singleShot(0, &runner, &cli_runner::start);
    return app.exec();
}
