// The window's Measurement panel running golden-unit PER sweeps of 40 channels on its virtual
// pair, as an operator starts them: per channel, the time from one channel's start to the next
// less the dwell, and the panel's share of it, from the channel's row (its result line) to the
// next channel's start, which is the table, the chart and the progress taking the row in.
// Run by hand: bench_panel_per [dwell ms] [sweeps]
#include "mainwindow.h"
#include "zt_measurement_panel.h"
#include "zt_per_runner.h"
#include "zt_program_font.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

template<typename T>
T *part(const MainWindow &window, const char *name)
{
    return window.findChild<T *>(QString::fromLatin1(name));
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zt_program_font::apply();
    QTextStream out(stdout);
    const int dwellMs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 100;
    const int sweeps = argc > 2 ? qMax(1, QString::fromLocal8Bit(argv[2]).toInt()) : 3;

    // Settings and the log file go to the working directory; keep them out of the caller's.
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        return 1;

    MainWindow window;
    if (!window.startVirtualDevice()) {
        out << "cannot start the virtual pair\n";
        return 1;
    }
    window.show();
    if (!QTest::qWaitFor(
            [&] { return window.workerRunning() && window.findChild<zt_measurement_panel *>(); },
            10000))
        return 1;
    auto *panel = window.findChild<zt_measurement_panel *>();
    auto *port = part<QComboBox>(window, "portCombo");
    port->lineEdit()->setText(window.virtualDevicePath());
    QTest::keyClick(port->lineEdit(), Qt::Key_Return);
    QTest::mouseClick(part<QPushButton>(window, "openButton"), Qt::LeftButton);
    auto *probe = part<QPushButton>(window, "probeButton");
    if (!QTest::qWaitFor([&] { return window.worker()->isOpen() && probe->isEnabled(); }, 10000)) {
        out << "the window cannot open " << window.virtualDevicePath() << "\n";
        return 1;
    }
    part<QLineEdit>(window, "perChannelsEdit")->setText(QStringLiteral("0-39"));
    part<QSpinBox>(window, "perDwellSpin")->setValue(dwellMs);

    zt_per_runner *runner = panel->runner();
    QElapsedTimer clock;
    clock.start();
    qint64 lastStartNs = -1;
    qint64 rowNs = -1;
    std::vector<double> beyondUs, shareUs;
    QObject::connect(runner, &zt_per_runner::channelStarted, &app, [&](int) {
        const qint64 now = clock.nsecsElapsed();
        if (lastStartNs >= 0)
            beyondUs.push_back((now - lastStartNs) / 1000.0 - dwellMs * 1000.0);
        if (rowNs >= 0)
            shareUs.push_back((now - rowNs) / 1000.0);
        lastStartNs = now;
        rowNs = -1;
    });
    QObject::connect(runner, &zt_per_runner::message, &app, [&](const QString &qsText) {
        if (qsText.startsWith(QLatin1String("PER channel")))
            rowNs = clock.nsecsElapsed();
    });
    auto *start = part<QPushButton>(window, "perStartButton");
    for (int i = 0; i < sweeps; ++i) {
        QSignalSpy done(runner, &zt_per_runner::finished);
        lastStartNs = rowNs = -1;
        QTest::mouseClick(start, Qt::LeftButton);
        if (!done.wait(40 * (dwellMs + 500) + 10000)) {
            out << "the sweep did not end\n";
            return 1;
        }
        for (const zt_per::ChannelRow &row : runner->rows()) {
            if (row.verdict == zt_per::Verdict::Error) {
                out << row.error << "\n";
                return 1;
            }
        }
    }
    out << "the Measurement panel's golden-unit PER sweep, 40 channels x " << sweeps << ", dwell "
        << dwellMs << " ms, on the window's virtual pair (medians):\n";
    out << "  a channel beyond its dwell, start to start " << median(beyondUs) / 1000.0
        << " ms; of it, from the channel's row to the next channel's start "
        << median(shareUs) / 1000.0 << " ms\n";
    return 0;
}
