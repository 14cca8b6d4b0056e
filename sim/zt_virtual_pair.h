#pragma once

#include "zt_sim_air.h"
#include "zt_virtual_controller.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <memory>

// Two virtual controllers on two pseudo-terminals that hear each other through one simulated
// air: a reference transmitter and a device under test, for PER runs with no hardware.
class zt_virtual_pair : public QObject
{
    Q_OBJECT
public:
    enum Station { Reference = 0, DeviceUnderTest = 1 };

    explicit zt_virtual_pair(quint32 seed = 1, QObject *parent = nullptr);
    ~zt_virtual_pair() override;

    bool start();
    void stop();
    bool isRunning() const;

    zt_virtual_controller *controller(Station station);
    QString portPath(Station station) const;
    zt_sim_air *air() const { return m_air.get(); }
    void setLoss(const QVector<double> &loss) { m_air->setLoss(loss); }
    // A receiver or transmitter test of the station is running.
    bool testRunning(Station station) const { return m_air->isTesting(station); }
    // See zt_virtual_controller::setAlwaysAwake; both controllers.
    void setAlwaysAwake(bool bAwake);

private:
    std::shared_ptr<zt_sim_air> m_air;
    zt_virtual_controller m_reference;
    zt_virtual_controller m_dut;
};
