/*
 * Holds an empty widget until the dock first becomes visible, then swaps in the Results panel or a
 * label with the reason it is unavailable. Later showings keep that widget and ask it to refresh.
 * The outcome of the first showing is final: a label is not replaced by a panel later.
 */
#include "zt_results_dock.h"

#include "zt_panel_view.h"

#include <QEvent>
#include <QMainWindow>
#include <QMetaObject>

zt_results_dock::zt_results_dock(QWidget *parent)
    : QDockWidget(parent)
{
    setObjectName(QStringLiteral("resultsDock"));
    setWindowTitle(tr("Results"));
    setWidget(new QWidget(this));
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool bVisible) {
        if (!bVisible)
            return;
        if (m_panel) {
            // Runs recorded while the dock was hidden show when it comes back.
            if (m_panel->metaObject()->indexOfSlot("refresh()") >= 0)
                QMetaObject::invokeMethod(m_panel, "refresh", Qt::QueuedConnection);
            return;
        }
        QString problem;
        const zt_panel_factory *factory = zt_panels::factory(&problem);
        m_panel = factory ? factory->results(this) : zt_panels::unavailable(problem, this);
        m_panel->setObjectName(QStringLiteral("resultsPanel"));
        // Fetched before setWidget, after which widget() returns the panel; setWidget does not
        // delete the old widget.
        QWidget *placeholder = widget();
        setWidget(m_panel);
        delete placeholder;
    });
}

zt_results_dock *zt_results_dock::attach(QMainWindow *window, QDockWidget *beside, QWidget *raised)
{
    auto *dock = new zt_results_dock(window);
    window->addDockWidget(window->dockWidgetArea(beside), dock);
    window->tabifyDockWidget(beside, dock);
    if (auto *front = qobject_cast<QDockWidget *>(raised))
        front->raise();
    return dock;
}

void zt_results_dock::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        setWindowTitle(tr("Results"));
    QDockWidget::changeEvent(event);
}
