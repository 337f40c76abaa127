/* The reference for mv3ctl's benchmark: a bare libmodbus client process that connects to a Modbus
 * TCP server on 127.0.0.1 and makes the reads it is given, one after another, as a script using a
 * plain Modbus library would.
 *
 *   modbus_reads_client PORT UNIT START:COUNT[,START:COUNT...]
 *
 * Exit 0 when every read was answered with its registers, 1 otherwise. */
#include <errno.h>
#include <modbus.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: modbus_reads_client PORT UNIT START:COUNT[,START:COUNT...]\n");
        return 2;
    }
    const int port = atoi(argv[1]);
    const int unit = atoi(argv[2]);
    modbus_t *ctx = modbus_new_tcp("127.0.0.1", port);
    if (!ctx || modbus_set_slave(ctx, unit) != 0 || modbus_connect(ctx) != 0) {
        fprintf(stderr, "modbus_reads_client: %s\n", modbus_strerror(errno));
        return 1;
    }
    uint16_t values[125];
    int status = 0;
    for (char *item = strtok(argv[3], ","); item; item = strtok(NULL, ",")) {
        int start = 0, count = 0;
        if (sscanf(item, "%d:%d", &start, &count) != 2 || count < 1 || count > 125) {
            fprintf(stderr, "modbus_reads_client: bad read '%s'\n", item);
            status = 2;
            break;
        }
        if (modbus_read_registers(ctx, start, count, values) != count) {
            fprintf(stderr, "modbus_reads_client: read %d:%d: %s\n", start, count, modbus_strerror(errno));
            status = 1;
            break;
        }
    }
    modbus_close(ctx);
    modbus_free(ctx);
    return status;
}
