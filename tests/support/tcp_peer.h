#pragma once
// A converter at unit 1 on a loopback TCP port: mv3sim, or pymodbus's TCP server (a peer the
// tool's authors did not write).

#include "sim/support/sim_process.h"
#include "support/pymodbus_slave.h"

struct TcpPeerAtUnitOne {
    SimProcess sim;
    PymodbusSlave slave;
    quint16 port = 0;

    bool Start(bool pymodbus, QString *error)
    {
        if (pymodbus) {
            if (!slave.StartTcp({QStringLiteral("--slave"), QStringLiteral("1")}, error))
                return false;
            port = slave.Port();
            return true;
        }
        if (!sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--address"),
                        QStringLiteral("1")})) {
            *error = QStringLiteral("mv3sim did not start: ") + sim.Output();
            return false;
        }
        port = sim.TcpPort();
        return true;
    }
};
