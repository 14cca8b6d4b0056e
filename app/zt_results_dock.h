#pragma once

#include <QDockWidget>

class QMainWindow;

// The Results panel's dock: the panel is made the first time the dock is shown, so that a
// window that never looks at the history never opens the store for it.
class zt_results_dock : public QDockWidget
{
    Q_OBJECT
public:
    explicit zt_results_dock(QWidget *parent = nullptr);
    QWidget *panel() const { return m_panel; }

    // Adds the dock to the window as a tab beside another dock, leaving qRaised in front.
    static zt_results_dock *attach(QMainWindow *window, QDockWidget *beside, QWidget *raised);

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *m_panel = nullptr;
};
