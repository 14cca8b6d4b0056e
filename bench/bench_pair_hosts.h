#pragma once

#include "zt_virtual_pair.h"
#include "zt_worker_host.h"

#include <QEventLoop>
#include <QObject>

// Opens the reference's and the device's worker on the two ports of a virtual pair and waits
// until both are open; false when either cannot be.
inline bool
openPairHosts(const zt_virtual_pair &pair, zt_worker_host &reference, zt_worker_host &dut)
{
    int opened = 0;
    QEventLoop loop;
    for (zt_worker_host *host : {&reference, &dut}) {
        QObject::connect(host, &zt_worker_host::opened, &loop, [&](qint32 code) {
            if (code != 0)
                loop.exit(1);
            else if (++opened == 2)
                loop.exit(0);
        });
    }
    zt_serial_line::Settings line;
    QString error;
    line.port = pair.portPath(zt_virtual_pair::Reference);
    const bool referenceAsked = reference.open(line, &error);
    line.port = pair.portPath(zt_virtual_pair::DeviceUnderTest);
    return referenceAsked && dut.open(line, &error) && loop.exec() == 0;
}
