// The reference for the fleet benchmark: a bare libmodbus loop that keeps a connection to each of
// N converters (consecutive ports on 127.0.0.1) and, every period, reads each one's clock and its
// meters' value blocks, one converter after another, sleeping in between: what a plain script
// polling a fleet does, with no window, no table and no bookkeeping.
//
//   modbus_fleet_poller FIRST_PORT|PORTS_FILE COUNT UNIT METERS PERIOD_MS
//
// Runs until killed. PORTS_FILE: one port a line (the simulator's free ports).

#include "core/converter_registers.h"

#include <modbus.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: modbus_fleet_poller FIRST_PORT|PORTS_FILE COUNT UNIT METERS PERIOD_MS\n");
        return 2;
    }
    const int count = std::atoi(argv[2]);
    const int unit = std::atoi(argv[3]);
    const int meters = std::atoi(argv[4]);
    const int periodMs = std::atoi(argv[5]);
    std::vector<int> ports;
    if (std::ifstream file(argv[1]); file) {
        for (int p = 0; file >> p;)
            ports.push_back(p);
    } else {
        for (int i = 0; i < count; ++i)
            ports.push_back(std::atoi(argv[1]) + i);
    }
    if (int(ports.size()) < count)
        return 2;
    std::vector<modbus_t *> links;
    for (int i = 0; i < count; ++i) {
        modbus_t *ctx = modbus_new_tcp("127.0.0.1", ports[size_t(i)]);
        if (!ctx || modbus_set_slave(ctx, unit) != 0 || modbus_connect(ctx) != 0) {
            std::fprintf(stderr, "modbus_fleet_poller: port %d: %s\n", ports[size_t(i)], modbus_strerror(errno));
            return 1;
        }
        links.push_back(ctx);
    }
    std::fprintf(stdout, "polling %d\n", count);
    std::fflush(stdout);
    uint16_t values[125];
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        for (modbus_t *ctx : links) {
            modbus_read_registers(ctx, RegLaikas, 2, values);
            for (int m = 0; m < meters; ++m)
                modbus_read_registers(ctx, RegEsamos + EsamuBlokas * m, EsamuBlokas, values);
        }
        next += std::chrono::milliseconds(periodMs);
        std::this_thread::sleep_until(next);
    }
}
