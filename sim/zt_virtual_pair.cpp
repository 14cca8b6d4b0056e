/*
 * Runs two virtual controllers over one seeded simulated air and starts and stops them as a unit.
 */
#include "zt_virtual_pair.h"

zt_virtual_pair::zt_virtual_pair(quint32 seed, QObject *parent)
    : QObject(parent)
    , m_air(std::make_shared<zt_sim_air>(seed))
{
    // Joined before start(), so each engine is set up with the shared air.
    m_reference.setAir(m_air, Reference);
    m_dut.setAir(m_air, DeviceUnderTest);
}

zt_virtual_pair::~zt_virtual_pair()
{
    stop();
}

bool zt_virtual_pair::start()
{
    // If the reference fails, the other is not tried; stop() then takes down whichever came up.
    if (m_reference.start() && m_dut.start())
        return true;
    stop();
    return false;
}

void zt_virtual_pair::stop()
{
    m_reference.stop();
    m_dut.stop();
}

bool zt_virtual_pair::isRunning() const
{
    return m_reference.isRunning() && m_dut.isRunning();
}

zt_virtual_controller *zt_virtual_pair::controller(Station station)
{
    return station == Reference ? &m_reference : &m_dut;
}

QString zt_virtual_pair::portPath(Station station) const
{
    return station == Reference ? m_reference.portPath() : m_dut.portPath();
}

void zt_virtual_pair::setAlwaysAwake(bool bAwake)
{
    m_reference.setAlwaysAwake(bAwake);
    m_dut.setAlwaysAwake(bAwake);
}
