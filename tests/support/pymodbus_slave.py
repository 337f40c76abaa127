#!/usr/bin/python3
"""A converter played by pymodbus's own RTU server: an independent Modbus peer for the link tests.

It holds the converter's settings, identity, clock and a short meter list (second layout) as
holding registers of slave 254 (--slave), and answers at once: on a pty pair there is no wire
time. With --tcp PORT it serves Modbus TCP on 127.0.0.1 instead (with --tls CERT KEY CA over
Python's own TLS, a client certificate required). With
--silent-first-ms it answers nothing for that long after it has opened the port (a converter still
booting). With --log every request it hears is written as one line:
"12:00:01.250 fc=3 start=500 count=1 answered" (or "silent").

Run with /usr/bin/python3 (Debian's python3-pymodbus and python3-serial-asyncio).
"""

import argparse
import asyncio
import signal
import sys
import time

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.server import StartAsyncSerialServer, StartAsyncTcpServer, StartAsyncTlsServer
from pymodbus.transaction import ModbusRtuFramer, ModbusSocketFramer
import ssl

SLAVE = 254
REGISTERS = 24000


def device_seconds():
    """The converter's clock: seconds since 1998-01-01 00:00:00 local time."""
    return int(time.time() - time.mktime((1998, 1, 1, 0, 0, 0, 0, 0, -1)))


def initial_image(meters):
    regs = [0] * REGISTERS
    regs[500] = 1            # Modbus address
    regs[501] = 60           # poll period, s
    regs[502] = 2            # pause, s
    regs[531] = 3600         # restart period, s
    regs[600] = 0x0205       # firmware 2.05: the second meter-list layout
    factory = 30512345
    regs[601], regs[602] = factory >> 16, factory & 0xFFFF
    regs[620] = 3            # M-Bus speed code
    regs[621] = 0            # parity code
    regs[657] = 0            # float layout
    regs[21000] = meters
    for i in range(meters):
        serial = 0x10000000 + i
        address = [serial & 0xFF, (serial >> 8) & 0xFF, (serial >> 16) & 0xFF, serial >> 24,
                   0x2D, 0x2C, 0x01, 0x04]
        for k in range(4):
            regs[21001 + 4 * i + k] = address[2 * k] << 8 | address[2 * k + 1]
        regs[23000 + i] = i + 1
    return regs


class Converter(ModbusSlaveContext):
    def __init__(self, meters, log, blank=False):
        image = [0] * REGISTERS if blank else initial_image(meters)
        super().__init__(hr=ModbusSequentialDataBlock(0, image), zero_mode=True)
        self.log = log
        self.heard = None

    def getValues(self, fc_as_hex, address, count=1):
        self.heard = f"fc={fc_as_hex} start={address} count={count}"
        if fc_as_hex == 3 and address <= 76 and address + count > 75:
            now = device_seconds()
            super().setValues(3, 75, [now >> 16, now & 0xFFFF])
        return super().getValues(fc_as_hex, address, count)

    def setValues(self, fc_as_hex, address, values):
        self.heard = f"fc={fc_as_hex} start={address} count={len(values)}"
        super().setValues(fc_as_hex, address, values)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--port", help="the serial device, e.g. one end of a socat pty pair")
    where.add_argument("--tcp", type=int, metavar="PORT", help="serve Modbus TCP on 127.0.0.1:PORT instead")
    parser.add_argument("--baud", type=int, default=9600)
    parser.add_argument("--slave", type=int, default=SLAVE, choices=range(1, 256), metavar="1..255")
    parser.add_argument("--silent-first-ms", type=int, default=0)
    parser.add_argument("--meters", type=int, default=3, choices=range(0, 251), metavar="0..250")
    parser.add_argument("--log", help="one line per request heard")
    parser.add_argument("--rtu-frames", action="store_true",
                        help="with --tcp: RTU frames over the TCP connection, as a serial device server passes them")
    parser.add_argument("--tls", nargs=3, metavar=("CERT", "KEY", "CA"),
                        help="with --tcp: Modbus TCP over TLS (MBAP frames), a client certificate signed by CA required")
    parser.add_argument("--blank", action="store_true",
                        help="every register 0: a device that answers but is no converter")
    args = parser.parse_args()

    log = open(args.log, "a", buffering=1) if args.log else None
    converter = Converter(args.meters, log, args.blank)
    context = ModbusServerContext(slaves={args.slave: converter}, single=False)
    started = time.monotonic()

    def answer_or_not(response):
        silent = (time.monotonic() - started) * 1000 < args.silent_first_ms
        if silent:
            response.should_respond = False
        if log and converter.heard:
            now = time.time()
            stamp = time.strftime("%H:%M:%S", time.localtime(now)) + f".{int(now * 1000) % 1000:03d}"
            log.write(f"{stamp} {converter.heard} {'silent' if silent else 'answered'}\n")
        converter.heard = None
        return response, False

    async def run():
        loop = asyncio.get_running_loop()
        loop.add_signal_handler(signal.SIGTERM, lambda: sys.exit(0))
        if args.tcp is not None and args.tls:
            # Python's own TLS, not ours: the client certificate required and checked.
            sslctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            sslctx.minimum_version = ssl.TLSVersion.TLSv1_2
            sslctx.load_cert_chain(args.tls[0], args.tls[1])
            sslctx.load_verify_locations(args.tls[2])
            sslctx.verify_mode = ssl.CERT_REQUIRED
            print(f"pymodbus slave {args.slave} on 127.0.0.1:{args.tcp}", flush=True)
            await StartAsyncTlsServer(context=context, address=("127.0.0.1", args.tcp), sslctx=sslctx,
                                      framer=ModbusSocketFramer, response_manipulator=answer_or_not)
        elif args.tcp is not None:
            print(f"pymodbus slave {args.slave} on 127.0.0.1:{args.tcp}", flush=True)
            extra = {"framer": ModbusRtuFramer} if args.rtu_frames else {}
            await StartAsyncTcpServer(context=context, address=("127.0.0.1", args.tcp),
                                      response_manipulator=answer_or_not, **extra)
        else:
            print(f"pymodbus slave {args.slave} on {args.port}", flush=True)
            await StartAsyncSerialServer(context=context, framer=ModbusRtuFramer, port=args.port,
                                         baudrate=args.baud, response_manipulator=answer_or_not)

    try:
        asyncio.run(run())
    except (KeyboardInterrupt, SystemExit):
        pass


if __name__ == "__main__":
    main()
