#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class zt_sondry_test;

// What the window asks of a panel that runs tests of its own (Measurement, Plans). Those panels
// draw charts and keep results in a database; the window knows them only through this, so that
// it can start without those libraries and have the panels built after its first paint.
class zt_panel_view : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual bool isRunning() const = 0;
    virtual QList<zt_sondry_test *> devicesInTest(bool bAwaitedOnly = false) const = 0;
    // The ports the window lists; qsPreferred is the one it has open, where that matters.
    virtual void offerPorts(const QStringList &items, const QString &qsPreferred) = 0;
    // True while the window's own Send holds the device under test.
    virtual void setDeviceBusy(bool) {}
    virtual QString progressText() const = 0;

public slots:
    virtual void stopRun() = 0;

signals:
    void testMessage(QString qsText, QColor qColor);
    void runningChanged(bool bRunning);
    void progressChanged(QString qsText);
};

// How the window makes those panels.
struct zt_panel_factory
{
    zt_panel_view *(*measurement)(zt_sondry_test *dut, QWidget *parent);
    // busyPort names the port the window's own Send holds, or nothing.
    zt_panel_view *(*plans)(std::function<QString()> busyPort, QWidget *parent);
    // The Results panel; it has a slot refresh() for when it is shown again.
    QWidget *(*results)(QWidget *parent);
};

namespace zt_panels {

// Where the factory comes from: the program loads it from its panels module, a program that
// links the panels in registers them (see zt_panels_builtin.cpp). Called once, on the first
// request; nullptr with the reason in *error when the panels cannot be had.
using Source = const zt_panel_factory *(*)(QString *error);
void setSource(Source source);

// The factory, or nullptr and the reason (the same on every call).
const zt_panel_factory *factory(QString *error = nullptr);

// The panels module beside the program or in its installed library folder.
const zt_panel_factory *loadModule(QString *error);

// What stands in a panel's place when the panels cannot be had: the reason, in words.
QWidget *unavailable(const QString &qsReason, QWidget *parent);

} // namespace zt_panels
