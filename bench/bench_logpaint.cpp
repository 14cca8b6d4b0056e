// One full repaint of the log view as it stands beside the window's other widgets, with the
// view's own row painting and, as the yardstick, with Qt's styled item delegate.
// Run by hand: bench_logpaint [repaints]   (default 300)
#include "zt_log_view.h"
#include "zt_program_font.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <cstdio>

namespace {

double microsPerRepaint(zt_log_view &view, int repaints)
{
    QPixmap target(view.viewport()->size());
    view.viewport()->render(&target);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < repaints; ++i)
        view.viewport()->render(&target);
    return clock.nsecsElapsed() / 1000.0 / repaints;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    zt_program_font::apply();
    const int repaints = argc > 1 ? qMax(10, QString::fromLocal8Bit(argv[1]).toInt()) : 300;

    // As tall as the window's log column, full of lines of a Send.
    zt_log_view view;
    view.resize(700, 800);
    for (int i = 0; i < 2000; ++i)
        view.appendLine(QStringLiteral("reply data: 04 0E 04 01 1D 20 00 (%1)").arg(i),
                        i % 3 ? QColor(Qt::black) : QColor(Qt::darkGreen));
    view.flushPending();
    view.show();

    const double own = microsPerRepaint(view, repaints);
    view.setItemDelegate(new QStyledItemDelegate(&view));
    const double styled = microsPerRepaint(view, repaints);
    std::printf("full repaint of the log view: %.0f us (Qt's styled delegate: %.0f us, %.2fx)\n",
                own, styled, own / styled);
    return 0;
}
