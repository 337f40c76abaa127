/*
 * Turns mv3sim's command line into a SimOptions, or into help text or an error message.
 * ParseSimOptions declares every option, then checks them in a fixed order and stops at the first
 * problem with its message in *text; *options is written only when all checks pass. Some checks
 * rest on earlier ones: the meter limit depends on the firmware version, the pool on the meter
 * count, and the loss seed on the seed. Checked does the range checks for integer options, and
 * ParseEndpoint reads [ADDR:]PORT. FleetMemberOptions derives each converter's options from the
 * parsed ones when several are served.
 */
#include "server/sim_options.h"

#include <QCommandLineParser>
#include <limits>

namespace {

// Pairs the parser with the error text, so each range check below takes a single call and can
// write its own message.
struct Checked {
    QCommandLineParser &parser;
    QString *error;

    // An integer option within [low, high]; false (with the message) when it is not one.
    bool Int(const QString &name, qint64 low, qint64 high, qint64 *value)
    {
        // An option that is not given passes and leaves the value as it was, which keeps the
        // default.
        if (!parser.isSet(name))
            return true;
        bool ok = false;
        // toLongLong fails on text such as "9600baud" or "1.5", and those get the same message as
        // a number out of range.
        const qint64 v = parser.value(name).toLongLong(&ok);
        if (!ok || v < low || v > high) {
            *error = QStringLiteral("--%1 must be a whole number from %2 to %3, not '%4'")
                         .arg(name)
                         .arg(low)
                         .arg(high)
                         .arg(parser.value(name));
            return false;
        }
        *value = v;
        return true;
    }

    // Starts from the target's current value, so an option that is not given keeps its default;
    // the narrowing to T comes only after the range check, so it cannot overflow when the range
    // fits T.
    template <typename T>
    bool Into(const QString &name, qint64 low, qint64 high, T *target)
    {
        qint64 v = qint64(*target);
        if (!Int(name, low, high, &v))
            return false;
        *target = T(v);
        return true;
    }
};

// Splits at the last colon, so "[::1]:1502" gives host ::1 and port 1502, while a bare "1502"
// leaves *address unchanged. Port 0 is accepted, and the help text says it takes a free port.
bool ParseEndpoint(const QString &text, QHostAddress *address, quint16 *port)
{
    QString host;
    QString portText = text;
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        host = text.left(colon);
        portText = text.mid(colon + 1);
        // The brackets around an IPv6 address are taken off before setAddress reads it.
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
    }
    bool ok = false;
    const uint value = portText.toUInt(&ok);
    if (!ok || value > 65535)
        return false;
    // An empty host keeps the address the caller already holds, which is the LocalHost default of
    // SimOptions.
    if (!host.isEmpty() && !address->setAddress(host))
        return false;
    *port = quint16(value);
    return true;
}

} // namespace

OptionsResult ParseSimOptions(const QStringList &arguments, SimOptions *options, QString *text)
{
    // A default ConverterConfig exists only to show its values in the help text.
    const ConverterConfig defaults;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "mv3sim: a simulated MV-3 converter. It serves the converter's Modbus registers (settings,\n"
        "clock, meter list, meter search, current values, M-Bus statistics and capture) over\n"
        "Modbus TCP and/or Modbus RTU on a serial device, for testing and demonstrating\n"
        "mv3konfig without hardware. Without --tcp and --serial it serves TCP on 127.0.0.1:502."));
    // Kept as a variable so that isSet(help) can test it below.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    parser.addOption(help);
    // add declares an option that takes a value named valueName, and flag declares one without a
    // value.
    auto add = [&](const QString &name, const QString &valueName, const QString &description) {
        parser.addOption(QCommandLineOption(name, description, valueName));
    };
    auto flag = [&](const QString &name, const QString &description) {
        parser.addOption(QCommandLineOption(name, description));
    };
    add(QStringLiteral("tcp"), QStringLiteral("[ADDR:]PORT"),
        QStringLiteral("Serve Modbus TCP there (default 127.0.0.1:502; port 0 takes a free port)."));
    add(QStringLiteral("rtu-tcp"), QStringLiteral("[ADDR:]PORT"),
        QStringLiteral("Serve Modbus RTU frames over TCP there, as a serial device server in transparent "
                       "mode passes them (slave --rtu-address; address 127.0.0.1 unless given)."));
    flag(QStringLiteral("tls"),
         QStringLiteral("Serve Modbus TCP over TLS only (TLS 1.2 or later, default port 802), with --tls-cert and "
                        "--tls-key, a client certificate required and checked against --tls-ca; a client whose "
                        "certificate's role is not a --tls-write-role may only read: a write is answered with "
                        "exception 1."));
    add(QStringLiteral("tls-cert"), QStringLiteral("FILE"), QStringLiteral("With --tls: the converter's certificate (PEM)."));
    add(QStringLiteral("tls-key"), QStringLiteral("FILE"), QStringLiteral("With --tls: its private key (PEM, unencrypted)."));
    add(QStringLiteral("tls-ca"), QStringLiteral("FILE"),
        QStringLiteral("With --tls: the CA certificates a client's certificate must be signed by (PEM)."));
    add(QStringLiteral("tls-write-role"), QStringLiteral("ROLE"),
        QStringLiteral("With --tls: a role that may write; may be given many times (default: Operator)."));
    flag(QStringLiteral("any-unit"),
         QStringLiteral("Over TCP answer every unit id, not only the one in register 500 (default: off)."));
    add(QStringLiteral("serial"), QStringLiteral("DEVICE"),
        QStringLiteral("Serve Modbus RTU on this serial device, e.g. a socat pty (default: none)."));
    add(QStringLiteral("baud"), QStringLiteral("N"), QStringLiteral("RTU baud rate (default 9600)."));
    add(QStringLiteral("parity"), QStringLiteral("P"),
        QStringLiteral("RTU parity: none, even or odd (default none); 8 data bits, 1 stop bit."));
    add(QStringLiteral("rtu-address"), QStringLiteral("N"),
        QStringLiteral("RTU slave address, 1 to 255 (default 254)."));
    flag(QStringLiteral("answer-at-once"),
         QStringLiteral("RTU: answer as soon as a request is in, without waiting the time it would take "
                        "on a real line, as over a device server's virtual port (default: off)."));
    add(QStringLiteral("line-peer"), QStringLiteral("DEVICE"),
        QStringLiteral("RTU on a pty pair: the end the master opens. A request is then answered only "
                       "while that end is set to --baud and --parity, as on a real line; a pty cannot tell "
                       "even parity from none, only odd from the others (default: none)."));
    add(QStringLiteral("firmware"), QStringLiteral("X.YY"),
        QStringLiteral("Firmware version (default 2.05). Below 2.00 the meter list has its first "
                       "layout (registers 1000.., 100 meters); below 1.50 there is no register 657."));
    add(QStringLiteral("factory-number"), QStringLiteral("N"),
        QStringLiteral("Factory number, registers 601-602 (default %1).").arg(defaults.factoryNumber));
    add(QStringLiteral("address"), QStringLiteral("N"),
        QStringLiteral("Modbus address at power-up, register 500, 1 to 255 (default %1).")
            .arg(defaults.modbusAddress));
    add(QStringLiteral("meters"), QStringLiteral("N"),
        QStringLiteral("Meters in the list at power-up (default %1).").arg(defaults.initialMeters));
    add(QStringLiteral("pool"), QStringLiteral("N"),
        QStringLiteral("Meters on the M-Bus line, found by a search; every fifth never answers "
                       "(default %1, at least --meters).").arg(defaults.meterPool));
    add(QStringLiteral("poll-period"), QStringLiteral("S"),
        QStringLiteral("Meter poll period at power-up, register 501 (default %1).")
            .arg(defaults.pollPeriodSeconds));
    add(QStringLiteral("pause"), QStringLiteral("S"),
        QStringLiteral("Pause between meters at power-up, register 502 (default %1).")
            .arg(defaults.pauseSeconds));
    add(QStringLiteral("search-seconds"), QStringLiteral("S"),
        QStringLiteral("How long a meter search runs (default %1).").arg(defaults.searchSeconds));
    add(QStringLiteral("restart-seconds"), QStringLiteral("S"),
        QStringLiteral("Silence after a restart command, may have decimals (default %1).")
            .arg(defaults.restartSilenceMs / 1000.0));
    add(QStringLiteral("seed"), QStringLiteral("N"),
        QStringLiteral("Seed of the simulated meters and values (default %1).").arg(defaults.seed));
    flag(QStringLiteral("write-single"),
         QStringLiteral("Also take function 6 (write single register), as mbpoll writes one value; "
                        "the converter itself answers functions 3 and 16 only (default: off)."));
    add(QStringLiteral("no-answer-every"), QStringLiteral("N"),
        QStringLiteral("Leave every Nth request unanswered, as lost on the line (default 0: never)."));
    add(QStringLiteral("lose-percent"), QStringLiteral("P"),
        QStringLiteral("Leave P of every hundred requests unanswered at random, as lost on the line "
                       "(default 0: none); the same seed loses the same requests."));
    add(QStringLiteral("exception-every"), QStringLiteral("N"),
        QStringLiteral("Answer every Nth request with exception 4 (default 0: never)."));
    flag(QStringLiteral("refuse-writes"),
         QStringLiteral("Answer every write with exception 4; reads are answered as usual (default: off)."));
    add(QStringLiteral("delay-ms"), QStringLiteral("D"),
        QStringLiteral("Send every answer D ms late (default 0)."));
    add(QStringLiteral("once-late-ms"), QStringLiteral("D"),
        QStringLiteral("Send one answer D ms late, whatever the other delay (default 0: none); over RTU "
                       "the converter hears nothing else meanwhile."));
    add(QStringLiteral("once-late-at"), QStringLiteral("N"),
        QStringLiteral("Which request gets that late answer, counted from 1 over both lines (default 1)."));
    add(QStringLiteral("silent-first-ms"), QStringLiteral("MS"),
        QStringLiteral("Answer nothing for MS ms after the start, as a converter still booting (default 0)."));
    add(QStringLiteral("drop-connection-after"), QStringLiteral("N"),
        QStringLiteral("TCP: close a connection after its Nth request (default 0: never). "
                       "RTU ignores it. Request faults count over both front-ends together."));
    add(QStringLiteral("log"), QStringLiteral("FILE"),
        QStringLiteral("Log one line per request to FILE, or to standard output with - "
                       "(default: no log)."));
    flag(QStringLiteral("gateway"),
         QStringLiteral("With --converters: all of them behind the one port of --tcp or --rtu-tcp, as behind a "
                        "gateway, at TCP units from --address and RTU slaves from --rtu-address counting up "
                        "(default: off)."));
    add(QStringLiteral("converters"), QStringLiteral("N"),
        QStringLiteral("Serve N converters over TCP, on ports PORT .. PORT+N-1 of --tcp (port 0: a free "
                       "port each), factory numbers and seeds counting up from the given ones; TCP "
                       "only (default 1)."));
    add(QStringLiteral("register"), QStringLiteral("REG=VALUE"),
        QStringLiteral("Power-up value of a register the converter stores (settings 500-502, 531, "
                       "620-621, 657; the meter list's count, addresses and indexes), taken as it is "
                       "although a write of it would be refused, as a converter may hold it; VALUE "
                       "0 to 65535, decimal or 0x hex. May be given many times (default: none)."));
    flag(QStringLiteral("log-replies"),
         QStringLiteral("With --log: a read that is answered also logs the register bytes it answered "
                        "with, as reply=HEX (default: off)."));

    // parse fails on an unknown option or on an option given without its value.
    if (!parser.parse(arguments)) {
        *text = parser.errorText();
        return OptionsResult::Error;
    }
    // Help wins over every check below, so "--help --baud x" still shows the help.
    if (parser.isSet(help)) {
        *text = parser.helpText();
        return OptionsResult::Help;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *text = QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first());
        return OptionsResult::Error;
    }

    // Starts from the SimOptions defaults, and every option below only overrides them.
    SimOptions o;
    Checked check{parser, text};
    if (parser.isSet(QStringLiteral("tcp"))) {
        o.tcp = true;
        // ParseEndpoint writes into o only, so a failure leaves the caller's options untouched.
        if (!ParseEndpoint(parser.value(QStringLiteral("tcp")), &o.tcpAddress, &o.tcpPort)) {
            *text = QStringLiteral("--tcp takes [ADDR:]PORT, e.g. 127.0.0.1:1502, not '%1'")
                        .arg(parser.value(QStringLiteral("tcp")));
            return OptionsResult::Error;
        }
    }
    if (parser.isSet(QStringLiteral("rtu-tcp"))) {
        o.rtuTcp = true;
        if (!ParseEndpoint(parser.value(QStringLiteral("rtu-tcp")), &o.rtuTcpAddress, &o.rtuTcpPort)) {
            *text = QStringLiteral("--rtu-tcp takes [ADDR:]PORT, e.g. 127.0.0.1:4001, not '%1'")
                        .arg(parser.value(QStringLiteral("rtu-tcp")));
            return OptionsResult::Error;
        }
    }
    o.anyUnit = parser.isSet(QStringLiteral("any-unit"));
    o.tls = parser.isSet(QStringLiteral("tls"));
    o.tlsFiles = {parser.value(QStringLiteral("tls-ca")), parser.value(QStringLiteral("tls-cert")),
                  parser.value(QStringLiteral("tls-key"))};
    // Any number of --tls-write-role options is allowed; with none, only the role Operator may
    // write.
    o.writeRoles = parser.values(QStringLiteral("tls-write-role"));
    if (o.writeRoles.isEmpty())
        o.writeRoles << QStringLiteral("Operator");
    // --tls needs all three files and turns TCP on; without --tcp it listens on DefaultTlsPort
    // instead of 502.
    if (o.tls) {
        if (o.tlsFiles.caFile.isEmpty() || o.tlsFiles.certificateFile.isEmpty() || o.tlsFiles.keyFile.isEmpty()) {
            *text = QStringLiteral("--tls needs --tls-cert, --tls-key and --tls-ca");
            return OptionsResult::Error;
        }
        if (o.rtu || o.rtuTcp) {
            *text = QStringLiteral("--tls serves Modbus TCP only; leave out --serial and --rtu-tcp");
            return OptionsResult::Error;
        }
        o.tcp = true;
        if (!parser.isSet(QStringLiteral("tcp")))
            o.tcpPort = DefaultTlsPort;
    } else if (parser.isSet(QStringLiteral("tls-cert")) || parser.isSet(QStringLiteral("tls-key"))
               || parser.isSet(QStringLiteral("tls-ca")) || parser.isSet(QStringLiteral("tls-write-role"))) {
        *text = QStringLiteral("--tls-cert, --tls-key, --tls-ca and --tls-write-role go with --tls");
        return OptionsResult::Error;
    }
    o.rtuLine.answerAtOnce = parser.isSet(QStringLiteral("answer-at-once"));
    o.rtuLine.peer = parser.value(QStringLiteral("line-peer"));
    o.converter.acceptWriteSingle = parser.isSet(QStringLiteral("write-single"));
    o.faults.refuseWrites = parser.isSet(QStringLiteral("refuse-writes"));
    if (parser.isSet(QStringLiteral("serial"))) {
        o.rtu = true;
        o.rtuLine.device = parser.value(QStringLiteral("serial"));
        // Catches an explicit empty device such as --serial "".
        if (o.rtuLine.device.isEmpty()) {
            *text = QStringLiteral("--serial needs a device");
            return OptionsResult::Error;
        }
    }
    // With no front-end asked for, TCP is served on its defaults, as the help text says.
    if (!o.tcp && !o.rtu && !o.rtuTcp)
        o.tcp = true;
    // Rates from 50 to 4000000 are accepted; the RTU timing depends on this rate.
    if (!check.Into(QStringLiteral("baud"), 50, 4000000, &o.rtuLine.baudRate))
        return OptionsResult::Error;
    if (parser.isSet(QStringLiteral("parity"))) {
        // Compared in lower case, so "Even" and "EVEN" are accepted too.
        const QString parity = parser.value(QStringLiteral("parity")).toLower();
        if (parity == QLatin1String("none"))
            o.rtuLine.parity = QSerialPort::NoParity;
        else if (parity == QLatin1String("even"))
            o.rtuLine.parity = QSerialPort::EvenParity;
        else if (parity == QLatin1String("odd"))
            o.rtuLine.parity = QSerialPort::OddParity;
        else {
            *text = QStringLiteral("--parity is none, even or odd, not '%1'")
                        .arg(parser.value(QStringLiteral("parity")));
            return OptionsResult::Error;
        }
    }
    if (!check.Into(QStringLiteral("rtu-address"), 1, 255, &o.rtuLine.address))
        return OptionsResult::Error;

    ConverterConfig &c = o.converter;
    if (parser.isSet(QStringLiteral("firmware"))
        && !ParseFirmwareVersion(parser.value(QStringLiteral("firmware")), &c.firmwareMajor,
                                 &c.firmwareMinor)) {
        *text = QStringLiteral("--firmware takes a version like 2.05 or 1.40, not '%1'")
                    .arg(parser.value(QStringLiteral("firmware")));
        return OptionsResult::Error;
    }
    // Depends on the firmware parsed just above: major version 2 or later has 250 list slots,
    // earlier versions 100, so "--firmware 1.40 --meters 150" fails.
    const int slotCount = c.firmwareMajor >= 2 ? 250 : 100;
    // The chain stops at the first failing option, whose message Int has already written to *text;
    // ranges up to UINT32_MAX are checked in qint64, so they cannot wrap.
    if (!check.Into(QStringLiteral("factory-number"), 0, std::numeric_limits<uint32_t>::max(),
                    &c.factoryNumber)
        || !check.Into(QStringLiteral("address"), 1, 255, &c.modbusAddress)
        || !check.Into(QStringLiteral("meters"), 0, slotCount, &c.initialMeters)
        || !check.Into(QStringLiteral("pool"), 0, 250, &c.meterPool)
        || !check.Into(QStringLiteral("poll-period"), 1, 28800, &c.pollPeriodSeconds)
        || !check.Into(QStringLiteral("pause"), 1, 20, &c.pauseSeconds)
        || !check.Into(QStringLiteral("search-seconds"), 0, 86400, &c.searchSeconds)
        || !check.Into(QStringLiteral("seed"), 0, std::numeric_limits<uint32_t>::max(), &c.seed)
        || !check.Into(QStringLiteral("no-answer-every"), 0, 1000000, &o.faults.noAnswerEvery)
        || !check.Into(QStringLiteral("lose-percent"), 0, 100, &o.faults.losePercent)
        || !check.Into(QStringLiteral("exception-every"), 0, 1000000, &o.faults.exceptionEvery)
        || !check.Into(QStringLiteral("delay-ms"), 0, 60000, &o.faults.delayMs)
        || !check.Into(QStringLiteral("once-late-ms"), 0, 60000, &o.faults.onceLateMs)
        || !check.Into(QStringLiteral("once-late-at"), 1, 1000000, &o.faults.onceLateAt)
        || !check.Into(QStringLiteral("silent-first-ms"), 0, 3600000, &o.faults.silentFirstMs)
        || !check.Into(QStringLiteral("drop-connection-after"), 0, 1000000,
                       &o.faults.dropConnectionAfter)) {
        return OptionsResult::Error;
    }
    // The loss pattern follows the seed, so the same --seed loses the same requests.
    o.faults.loseSeed = c.seed;
    if (parser.isSet(QStringLiteral("pool"))) {
        // An explicit pool smaller than the meter list is an error; e.g. "--meters 30 --pool 20".
        if (c.meterPool < c.initialMeters) {
            *text = QStringLiteral("--pool (%1) must be at least --meters (%2)")
                        .arg(c.meterPool)
                        .arg(c.initialMeters);
            return OptionsResult::Error;
        }
    } else {
        // Without --pool, a default smaller than --meters is raised to it, so every listed meter
        // is on the line.
        c.meterPool = std::max(c.meterPool, c.initialMeters);
    }
    if (parser.isSet(QStringLiteral("restart-seconds"))) {
        bool ok = false;
        const double seconds = parser.value(QStringLiteral("restart-seconds")).toDouble(&ok);
        if (!ok || seconds < 0 || seconds > 3600) {
            *text = QStringLiteral("--restart-seconds must be from 0 to 3600, not '%1'")
                        .arg(parser.value(QStringLiteral("restart-seconds")));
            return OptionsResult::Error;
        }
        // Rounded to whole milliseconds: 1.5 gives 1500 and 0.0004 gives 0, since 0.4 + 0.5
        // truncates to 0.
        c.restartSilenceMs = int(seconds * 1000 + 0.5);
    }
    for (const QString &item : parser.values(QStringLiteral("register"))) {
        // Exactly one '=' is needed; "500" or "500=1=2" leaves both flags false and is refused.
        const QStringList parts = item.split(QLatin1Char('='));
        const auto number = [](const QString &text, bool *ok) {
            const QString t = text.trimmed();
            // Accepts decimal or 0x/0X hex with surrounding spaces, so " 0x1F " reads as 31.
            return t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? t.mid(2).toUInt(ok, 16) : t.toUInt(ok, 10);
        };
        bool okReg = false, okValue = false;
        const uint reg = parts.size() == 2 ? number(parts[0], &okReg) : 0;
        const uint value = parts.size() == 2 ? number(parts[1], &okValue) : 0;
        // StoresRegister judges against the config as parsed so far, so a register that only
        // exists in some firmware versions depends on --firmware.
        if (!okReg || !okValue || value > 0xFFFF || !StoresRegister(c, int(reg))) {
            *text = QStringLiteral("--register takes REG=VALUE, a register the converter stores and a value "
                                   "0 to 65535, not '%1'")
                        .arg(item);
            return OptionsResult::Error;
        }
        // Values are kept in the order given, so a register given twice appears twice.
        c.registers.emplace_back(uint16_t(reg), uint16_t(value));
    }
    if (!check.Into(QStringLiteral("converters"), 1, 1000, &o.converters))
        return OptionsResult::Error;
    o.gateway = parser.isSet(QStringLiteral("gateway"));
    if (o.gateway) {
        // Units and slaves count up from their bases, so "--address 250 --converters 10" would
        // reach unit 259 and is refused; a gateway cannot serve a serial line.
        if (o.rtu || int(o.converter.modbusAddress) + o.converters - 1 > 255 || o.rtuLine.address + o.converters - 1 > 255) {
            *text = QStringLiteral("--gateway serves TCP or RTU over TCP, units and slaves up to 255");
            return OptionsResult::Error;
        }
    } else if (o.converters > 1) {
        if (o.rtu || o.rtuTcp) {
            *text = QStringLiteral("--converters serves TCP only; leave out --serial and --rtu-tcp");
            return OptionsResult::Error;
        }
        // Port 0 is exempt because each converter takes a free port; from port 65530, 10
        // converters would end at port 65539.
        if (o.tcpPort != 0 && int(o.tcpPort) + o.converters - 1 > 65535) {
            *text = QStringLiteral("--converters %1 from port %2 runs past port 65535")
                        .arg(o.converters)
                        .arg(o.tcpPort);
            return OptionsResult::Error;
        }
    }
    // Several converters cannot share one log file, so only standard output is allowed.
    if (o.converters > 1 && parser.isSet(QStringLiteral("log")) && parser.value(QStringLiteral("log")) != QLatin1String("-")) {
        *text = QStringLiteral("--converters logs to standard output only (--log -)");
        return OptionsResult::Error;
    }
    o.log = parser.value(QStringLiteral("log"));
    o.logReplies = parser.isSet(QStringLiteral("log-replies"));
    // Catches "--log" given an empty value, which would otherwise mean no log.
    if (parser.isSet(QStringLiteral("log")) && o.log.isEmpty()) {
        *text = QStringLiteral("--log needs a file name or -");
        return OptionsResult::Error;
    }
    *options = o;
    return OptionsResult::Run;
}

// Member 0 keeps the given address, port, factory number and seed; member 3 of factory number 1000
// gets 1003. Behind a gateway, members differ by unit and slave; otherwise they differ by port.
SimOptions FleetMemberOptions(const SimOptions &options, int index)
{
    SimOptions member = options;
    member.converters = 1;
    if (options.gateway) {
        member.converter.modbusAddress = uint8_t(options.converter.modbusAddress + index);
        member.rtuLine.address = options.rtuLine.address + index;
    } else if (options.tcpPort != 0) {
        // With port 0 every member keeps 0 and so takes a free port of its own.
        member.tcpPort = quint16(options.tcpPort + index);
    }
    member.converter.factoryNumber = options.converter.factoryNumber + uint32_t(index);
    member.converter.seed = options.converter.seed + uint32_t(index);
    // Each member loses its own pattern of requests, which follows its own seed.
    member.faults.loseSeed = member.converter.seed;
    return member;
}
