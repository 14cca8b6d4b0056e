/*
 * Drives one plan over a set of ports and gathers what comes back. start() makes its checks and
 * reserves the file names before it touches the state of the previous plan, then creates and
 * starts the runners. Step results flow from a runner into the rows kept per port and on to the
 * store; at a run's end a pool thread writes its reports and hands the outcome back to the
 * station's thread. The last outcome starts the drain of the store, and onDrained() closes the
 * plan. m_runners, m_rows and m_bases share one index.
 */
#include "zt_plan_station.h"

#include "buildinfo.h"
#include "zt_plan_runner.h"
#include "zt_port_node.h"
#include "zt_report.h"
#include "zt_results_store.h"

#include <QDir>
#include <QFile>
#include <QSet>

zt_plan_station::zt_plan_station(zt_results_store *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    // Several at once: syncs that come together are one journal commit for the file system.
    m_reportWriters.setMaxThreadCount(16);
    if (!m_store)
        return;
    connect(m_store, &zt_results_store::failed, this,
            [this](const QString &qsError, const QString &qsPort) {
                m_storeFailed = true;
                say(qsPort, qsError, zt_test_result::Severity::Error);
            });
    connect(m_store, &zt_results_store::drained, this, &zt_plan_station::onDrained);
}

void zt_plan_station::say(const QString &qsPort,
                          const QString &qsText,
                          zt_test_result::Severity severity)
{
    emit message(qsPort, qsText, zt_test_result::colourOf(severity));
    emit line(qsPort, qsText, severity);
}

zt_plan_station::~zt_plan_station()
{
    // Report tasks capture this and use it when they end, so they must be over before the members
    // go. Calls they have queued by then are dropped by Qt together with the object.
    m_reportWriters.waitForDone();
    qDeleteAll(m_runners);
}

QString zt_plan_station::softwareVersion()
{
    const QString revision = QStringLiteral(SONDRY_REVISION);
    return revision.isEmpty()
               ? QStringLiteral(SONDRY_VERSION)
               : QStringLiteral("%1 (%2)").arg(QStringLiteral(SONDRY_VERSION), revision.left(12));
}

// The first error found wins, as later checks run only while error is still empty. Until the names
// are reserved nothing of the previous plan is changed, so a refused start leaves its results and
// exit code readable. qsError is written without a test and must not be null.
bool zt_plan_station::start(const zt_plan::Plan &plan,
                            const QStringList &ports,
                            const Options &options,
                            QString *qsError)
{
    QString error;
    if (isRunning())
        error = QStringLiteral("ERROR: A plan is already running");
    else if (ports.isEmpty())
        error = QStringLiteral("ERROR: No port to run the plan on");
    else if (options.units.size() > 1 && options.units.size() != ports.size())
        error = QStringLiteral("ERROR: %1 units for %2 ports; give one unit for each port, or one "
                               "for all")
                    .arg(options.units.size())
                    .arg(ports.size());
    QSet<QString> seen;
    for (const QString &port : ports) {
        if (error.isEmpty() && seen.contains(port))
            error = QStringLiteral("ERROR: Port %1 is given twice").arg(port);
        if (error.isEmpty() && port == options.referencePort)
            error = QStringLiteral("ERROR: Port %1 is the reference device's").arg(port);
        seen.insert(port);
    }
    // Two names of one device (a link, another spelling) would test it twice, or make it its
    // own reference.
    int first = -1;
    int second = -1;
    if (error.isEmpty() && zt_port_node::firstDuplicate(ports, &first, &second))
        error = zt_port_node::duplicateError(ports.at(first), ports.at(second));
    // The run's reference stands in for every step's own.
    QStringList references{options.referencePort};
    for (const zt_plan::Step &step : plan.steps) {
        if (options.referencePort.isEmpty())
            references << step.referencePort;
    }
    for (const QString &reference : qAsConst(references)) {
        for (const QString &port : ports) {
            if (error.isEmpty() && !reference.isEmpty()
                && zt_port_node::sameDevice(reference, port))
                error = zt_port_node::referenceError(reference, port);
        }
    }
    for (const zt_plan::Step &step : plan.steps) {
        // One reference transmits for one receiver at a time.
        if (error.isEmpty() && step.kind == zt_plan::StepKind::PerSweep
            && step.perMode == zt_plan::PerMode::Golden && ports.size() > 1)
            error = QStringLiteral("ERROR: Step %1 is a golden-unit sweep; it runs on one port "
                                   "at a time")
                        .arg(step.name);
    }
    const QString folder
        = options.reportFolder.isEmpty() ? QStringLiteral(".") : options.reportFolder;
    if (error.isEmpty() && !QDir().mkpath(folder))
        error = QStringLiteral("ERROR: Cannot make the report folder %1").arg(folder);
    if (!error.isEmpty()) {
        *qsError = error;
        return false;
    }

    // Each run's own name, made now so that a run in the same second takes the next one.
    const QDateTime started = QDateTime::currentDateTimeUtc();
    QStringList bases;
    for (int i = 0; i < ports.size(); ++i) {
        zt_plan::RunResult naming;
        naming.plan = plan.name;
        // A single unit serves all ports: with one unit A and three ports, value() finds nothing
        // at 1 and 2 and falls back to A.
        naming.unit
            = options.units.isEmpty() ? QString() : options.units.value(i, options.units.first());
        naming.port = ports.at(i);
        naming.started = started;
        const QString base = zt_report::reserveBase(folder, naming, &error);
        if (base.isEmpty()) {
            // Reserving a name created its log, so those already made are removed again: if the
            // third port fails, the first two logs go.
            for (const QString &reserved : qAsConst(bases))
                QFile::remove(reserved + QStringLiteral(".log"));
            *qsError = error;
            return false;
        }
        bases << base;
    }

    // The previous plan's runners live until here or the destructor; the isRunning() test above
    // has made sure that their plan is over.
    qDeleteAll(m_runners);
    m_runners.clear();
    m_rows.clear();
    m_results.clear();
    m_reportFiles.clear();
    m_bases = bases;
    m_storeFailed = false;
    m_reportFailed = false;
    m_options = options;
    m_draining = false;
    if (m_store) {
        // Off this thread, in batches: a long backlog must not hold the start up.
        m_store->holdServer(false);
        // Baseline for onDrained(): rejections from before this plan must not mark it as failed.
        // stop() may have left the server on hold, which the call above lifts.
        m_rejectedBefore = m_store->rejectedCount();
        m_store->sendKeptLater();
    }

    for (int i = 0; i < ports.size(); ++i) {
        zt_plan_context context;
        context.unit
            = options.units.isEmpty() ? QString() : options.units.value(i, options.units.first());
        context.station = options.station;
        context.softwareVersion = options.softwareVersion;
        context.planFile = options.planFile;
        context.referencePort = options.referencePort;
        context.started = started;
        const QString base = bases.at(i);
        context.logFile = base + QStringLiteral(".log");
        if (options.bCapture)
            context.captureFile = base + QStringLiteral(".btsnoop");

        auto *runner = new zt_plan_runner(plan, ports.at(i), context);
        const QString port = ports.at(i);
        // The station is the context object, so these handlers run on its thread, whichever thread
        // the runner emits from, and the members need no lock. The port is copied into the lambdas
        // because they outlive this turn of the loop.
        connect(runner, &zt_plan_runner::line, this,
                [this, port](const QString &qsText, zt_test_result::Severity severity) {
                    say(port, qsText, severity);
                });
        connect(runner, &zt_plan_runner::stepStarted, this,
                [this, port](int index) { emit stepStarted(port, index); });
        connect(runner, &zt_plan_runner::stepFinished, this,
                [this, runner](const zt_plan::StepResult &step) { onStepFinished(runner, step); });
        connect(runner, &zt_plan_runner::finished, this,
                [this, runner](const zt_plan::RunResult &run) { onRunFinished(runner, run); });
        m_runners << runner;
        m_rows << QList<zt_result_row>();
    }
    // Set for all runners before the first one starts, as each run's end counts it down and the
    // one that reaches zero closes the plan.
    m_running = m_runners.size();
    for (zt_plan_runner *runner : qAsConst(m_runners))
        runner->start();
    return true;
}

// Ends nothing by itself: m_running falls only in onReportWritten(), so isRunning() stays true
// until the stopped runs have had their reports and the store is drained.
void zt_plan_station::stop()
{
    for (zt_plan_runner *runner : qAsConst(m_runners))
        runner->stop();
    // A server caught in a long statement must not hold the stop up: what is left goes to the
    // local file as for an outage.
    if (m_store && m_store->serverBusy())
        m_store->holdServer(true);
}

QList<zt_sondry_test *> zt_plan_station::devicesInTest(bool bAwaitedOnly) const
{
    QList<zt_sondry_test *> devices;
    for (const zt_plan_runner *runner : m_runners)
        devices << runner->devicesInTest(bAwaitedOnly);
    return devices;
}

// The rows are kept as well as posted, because the run's reports are built from the same rows at
// its end.
void zt_plan_station::onStepFinished(zt_plan_runner *runner, const zt_plan::StepResult &step)
{
    const int index = m_runners.indexOf(runner);
    const QList<zt_result_row> rows = zt_result_rows::fromStep(runner->result(), step);
    m_rows[index] << rows;
    if (m_store)
        m_store->post(rows);
    emit stepFinished(runner->port(), step);
}

void zt_plan_station::onRunFinished(zt_plan_runner *runner, const zt_plan::RunResult &run)
{
    const int index = m_runners.indexOf(runner);
    // Steps the run did not reach are results too: a listing of skipped steps finds them.
    QSet<int> recorded;
    for (const zt_result_row &row : qAsConst(m_rows.at(index)))
        recorded.insert(row.stepIndex);
    QList<zt_result_row> skipped;
    for (const zt_plan::StepResult &step : run.steps) {
        // Rows number steps from 1 and StepResult from 0: the step with index 4 is looked up as 5.
        // The test against recorded keeps a skipped step that already has rows from being listed
        // twice.
        if (step.verdict == zt_plan::Verdict::Skipped && !recorded.contains(step.index + 1))
            skipped << zt_result_rows::fromStep(run, step);
    }
    m_rows[index] << skipped;
    if (m_store)
        m_store->post(skipped);
    // Copies for the pool thread: the station goes on changing its own lists for the other ports
    // while the reports are written.
    const QList<zt_result_row> rows = m_rows.at(index);
    const QString base = m_bases.at(index);
    m_reportWriters.start([this, run, rows, base] {
        QStringList files;
        QString error;
        const bool written = zt_report::writeAt(run, rows, base, &files, &error);
        // The destructor waits for this, so the station is still there to take it.
        QMetaObject::invokeMethod(
            this,
            [this, run, written, files, error] { onReportWritten(run, written, files, error); },
            Qt::QueuedConnection);
    });
}

// Runs on the station's thread. On failure files may still name some reports, since writeAt()
// lists each one as soon as it is written, so they are announced either way.
void zt_plan_station::onReportWritten(const zt_plan::RunResult &run,
                                      bool bWritten,
                                      const QStringList &files,
                                      const QString &qsError)
{
    if (!bWritten) {
        m_reportFailed = true;
        say(run.port, qsError, zt_test_result::Severity::Error);
    }
    for (const QString &file : files)
        say(run.port, QStringLiteral("Report written: %1").arg(file),
            zt_test_result::Severity::Info);
    m_reportFiles << files;
    m_results << run;
    emit runFinished(run);
    if (--m_running > 0)
        return;
    // Set before the drain is asked for: onDrained() ignores a drain it did not expect, and
    // isRunning() must stay true while rows are still being written.
    m_draining = true;
    if (m_store)
        m_store->drain();
    else
        onDrained();
}

void zt_plan_station::onDrained()
{
    if (!m_draining)
        return;
    // Cleared before finished() is emitted, so a handler of that signal finds isRunning() false
    // and can start the next plan.
    m_draining = false;
    if (m_store && m_store->rejectedCount() > m_rejectedBefore)
        m_storeFailed = true;
    // Said once more at the end, where a step failure's lines would otherwise cover it.
    if (m_storeFailed)
        say(QString(), tr("ERROR: Not every result of this plan reached the results database"),
            zt_test_result::Severity::Error);
    if (m_reportFailed)
        say(QString(), tr("ERROR: Not every report of this plan was written"),
            zt_test_result::Severity::Error);
    emit finished();
}

// An operator's stop is not a port failure, so a stopped run counts only through its verdict. With
// no ended run and nothing lost the result is 0.
int zt_plan_station::exitCode() const
{
    bool portFailed = false;
    bool stepFailed = false;
    for (const zt_plan::RunResult &run : m_results) {
        portFailed = portFailed || (!run.failure.isEmpty() && !run.bStopped);
        stepFailed = stepFailed || run.verdict != zt_plan::Verdict::Pass;
    }
    // What is on record is incomplete: that comes first, whatever the verdicts, or a failed
    // unit's missing row would pass for an ordinary failure.
    if (m_storeFailed || m_reportFailed)
        return 4;
    if (portFailed)
        return 3;
    if (stepFailed)
        return 1;
    return 0;
}
