/*
 * Builds the options that name one converter, loads the settings file they fall back on, and turns
 * both into one converter's link options. LinkSettings runs first and fills a TSettings, from the
 * --config file or the window's own file. ReadLinkOptions then starts from that file's unit id,
 * baud rate and parity, lets each given option override them, and refuses combinations that cannot
 * work together. LinkOptionsFor lays one inventory entry's link over the options ReadLinkOptions
 * gave, so a whole fleet shares one set of serial, time-out and TLS values.
 */
#include "ctl/link_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

namespace {

// Trims the text and reads it as a base-10 integer. Non-numbers and out-of-range values are
// refused, and *value is left untouched. For example, "256" against 0–255 gives false, and " 7 "
// gives 7.
bool ParseNumber(const QString &text, int low, int high, int *value)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    if (!ok || number < low || number > high)
        return false;
    *value = number;
    return true;
}

} // namespace

// Each option gets its name, a translated description and a value name. --tls has no value name,
// so it is a bare flag.
LinkOptionSet::LinkOptionSet()
    : tcp(QStringLiteral("tcp"), QCoreApplication::translate("mv3ctl", "keitiklis Modbus TCP ryšiu"), QStringLiteral("HOST[:PORT]")),
      serial(QStringLiteral("serial"), QCoreApplication::translate("mv3ctl", "keitiklis nuosekliuoju prievadu (Modbus RTU, adresas 254)"),
             QStringLiteral("DEVICE")),
      unit(QStringLiteral("unit"), QCoreApplication::translate("mv3ctl", "TCP įrenginio adresas (unit id), 0–255; numatytas – konfig.ini Adresas"),
           QStringLiteral("N")),
      baud(QStringLiteral("baud"), QCoreApplication::translate("mv3ctl", "nuosekliojo ryšio greitis; numatytas – konfig.ini [SERIAL] Greitis arba 9600"),
           QStringLiteral("N")),
      parity(QStringLiteral("parity"), QCoreApplication::translate("mv3ctl", "nuosekliojo ryšio paritetas: none, even, odd"), QStringLiteral("P")),
      config(QStringLiteral("config"), QCoreApplication::translate("mv3ctl", "nustatymų failas (numatytas – programos konfig.ini)"), QStringLiteral("FILE")),
      timeout(QStringLiteral("timeout"), QCoreApplication::translate("mv3ctl", "kiek milisekundžių laukti atsakymo (numatyta: kaip programoje)"),
              QStringLiteral("MS")),
      rtuTcp(QStringLiteral("rtu-tcp"), QCoreApplication::translate("mv3ctl", "keitiklis už nuosekliojo prievado serverio: Modbus RTU kadrai TCP ryšiu (prievadas numatytas 502)"),
             QStringLiteral("HOST[:PORT]")),
      slave(QStringLiteral("slave"), QCoreApplication::translate("mv3ctl", "RTU adresas (slave), 1–255; numatytas 254"), QStringLiteral("N")),
      tls(QStringLiteral("tls"), QCoreApplication::translate("mv3ctl", "su --tcp: Modbus TCP per TLS (prievadas numatytas 802), niekada be šifravimo")),
      ca(QStringLiteral("ca"), QCoreApplication::translate("mv3ctl", "su --tls: CA sertifikatai (PEM), kuriais tikrinamas keitiklio sertifikatas; numatyta – konfig.ini [TLS] CA"),
         QStringLiteral("FILE")),
      cert(QStringLiteral("cert"), QCoreApplication::translate("mv3ctl", "su --tls: mūsų sertifikatas (PEM) su vaidmeniu; numatyta – konfig.ini [TLS] Sertifikatas"),
           QStringLiteral("FILE")),
      key(QStringLiteral("key"), QCoreApplication::translate("mv3ctl", "su --tls: mūsų sertifikato raktas (PEM); numatyta – konfig.ini [TLS] Raktas"),
          QStringLiteral("FILE"))
{
}

// --config must name an existing file, or the call fails with the path in the error. Without it,
// the call always succeeds, whether or not the window's file exists.
bool LinkSettings(const QCommandLineParser &parser, const LinkOptionSet &set, TSettings *settings, QString *error)
{
    QString path = parser.value(set.config);
    if (parser.isSet(set.config)) {
        if (!QFileInfo(path).isFile()) {
            *error = QCoreApplication::translate("mv3ctl", "--config: nėra failo %1").arg(path);
            return false;
        }
    } else {
        // The window's own file: looked up under the window's name, not this program's.
        const QString name = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(QStringLiteral("mv3konfig"));
        path = TSettings::DefaultPath();
        // The program's own name is put back at once, so the lookup under the window's name goes
        // no further than this path.
        QCoreApplication::setApplicationName(name);
    }
    // A missing file gives the window's defaults, as it gives the window.
    settings->Load(path);
    return true;
}

// Fills `o` step by step and writes *options only at the end. On any refusal the caller's options
// stay as they were.
bool ReadLinkOptions(const QCommandLineParser &parser, const LinkOptionSet &set, const TSettings &settings,
                     bool needLink, ConverterLinkOptions *options, QString *error)
{
    ConverterLinkOptions o;
    // Only the low byte of the settings' Address is kept, so the unit id stays within 0–255; for
    // example, 0x1FE gives 254.
    o.unit = settings.Address & 0xFF;
    o.baudRate = settings.SerialBaudRate;
    o.parity = settings.SerialLineParity;
    const bool tcp = parser.isSet(set.tcp), serial = parser.isSet(set.serial), rtuTcp = parser.isSet(set.rtuTcp);
    // With needLink exactly one link option must be set; without it (an inventory) none may be
    // set.
    const int links = int(tcp) + int(serial) + int(rtuTcp);
    if (needLink && links != 1) {
        *error = QCoreApplication::translate("mv3ctl", "nurodykite vieną keitiklį: --tcp HOST[:PORT], --rtu-tcp HOST[:PORT] arba --serial DEVICE");
        return false;
    }
    if (!needLink && links > 0) {
        *error = QCoreApplication::translate("mv3ctl", "su --inventory keitiklių ryšius nurodo sąrašas, ne --tcp, --rtu-tcp ar --serial");
        return false;
    }
    if (tcp || rtuTcp) {
        // The chosen option serves both for its value and for the error prefix, e.g. "--rtu-tcp:
        // ...".
        const QCommandLineOption &option = tcp ? set.tcp : set.rtuTcp;
        const ParsedLink link = ParseTcpHostPort(parser.value(option));
        if (!link.error.isEmpty()) {
            *error = QStringLiteral("--%1: %2").arg(option.names().constFirst(), link.error);
            return false;
        }
        o.link = tcp ? InventoryLink::Tcp : InventoryLink::RtuTcp;
        o.host = link.host;
        o.port = link.port;
        // Over TLS the port is 802 unless the address names one.
        if (tcp && (parser.isSet(set.tls) || settings.Tls) && !parser.value(option).contains(QLatin1Char(':')))
            o.port = DefaultTlsPort;
    } else if (serial) {
        o.link = InventoryLink::Serial;
        o.device = parser.value(set.serial);
        if (!UsableDeviceName(o.device)) {
            *error = QCoreApplication::translate("mv3ctl", "--serial: netinkamas įrenginio pavadinimas");
            return false;
        }
    }
    // The unit id may be 0, but the RTU slave range starts at 1.
    if (parser.isSet(set.unit) && !ParseNumber(parser.value(set.unit), 0, 255, &o.unit)) {
        *error = QCoreApplication::translate("mv3ctl", "--unit turi būti 0–255, ne „%1“").arg(parser.value(set.unit));
        return false;
    }
    if (parser.isSet(set.slave) && !ParseNumber(parser.value(set.slave), 1, 255, &o.slave)) {
        *error = QCoreApplication::translate("mv3ctl", "--slave turi būti 1–255, ne „%1“").arg(parser.value(set.slave));
        return false;
    }
    if (parser.isSet(set.baud) && !ParseNumber(parser.value(set.baud), MinBaudRate, MaxBaudRate, &o.baudRate)) {
        *error = QCoreApplication::translate("mv3ctl", "--baud turi būti %1–%2, ne „%3“").arg(MinBaudRate).arg(MaxBaudRate).arg(parser.value(set.baud));
        return false;
    }
    if (parser.isSet(set.parity)) {
        // Accepts the full word or its first letter, in any case, with surrounding spaces ignored;
        // for example, " Even" and "e" both give even parity.
        const QString p = parser.value(set.parity).trimmed().toLower();
        if (p == QLatin1String("none") || p == QLatin1String("n"))
            o.parity = SerialParity::None;
        else if (p == QLatin1String("even") || p == QLatin1String("e"))
            o.parity = SerialParity::Even;
        else if (p == QLatin1String("odd") || p == QLatin1String("o"))
            o.parity = SerialParity::Odd;
        else {
            *error = QCoreApplication::translate("mv3ctl", "--parity yra none, even arba odd, ne „%1“").arg(parser.value(set.parity));
            return false;
        }
    }
    // The settings file's [TLS] Naudoti=1 secures every Modbus TCP link, as in the window.
    o.tls = parser.isSet(set.tls) || (settings.Tls && !serial && !rtuTcp);
    // The settings' file names come first, and each of --ca, --cert and --key replaces only its
    // own name.
    o.tlsFiles = settings.TlsFileNames;
    if (parser.isSet(set.ca))
        o.tlsFiles.caFile = parser.value(set.ca);
    if (parser.isSet(set.cert))
        o.tlsFiles.certificateFile = parser.value(set.cert);
    if (parser.isSet(set.key))
        o.tlsFiles.keyFile = parser.value(set.key);
    if (parser.isSet(set.tls) && (serial || rtuTcp)) {
        *error = QCoreApplication::translate("mv3ctl", "--tls tinka tik su --tcp");
        return false;
    }
    // These three options need --tls itself; TLS switched on by the settings file alone does not
    // allow them.
    if (!parser.isSet(set.tls) && (parser.isSet(set.ca) || parser.isSet(set.cert) || parser.isSet(set.key))) {
        *error = QCoreApplication::translate("mv3ctl", "--ca, --cert ir --key nurodomi su --tls");
        return false;
    }
    // A CA file is required whenever TLS is on, whether it was turned on by --tls or by the
    // settings file.
    if (o.tls && o.tlsFiles.caFile.isEmpty()) {
        *error = QCoreApplication::translate("mv3ctl", "--tls: nurodykite CA failą (--ca arba konfig.ini [TLS] CA); be jo keitiklio sertifikato patikrinti nėra kuo");
        return false;
    }
    if (parser.isSet(set.timeout) && !ParseNumber(parser.value(set.timeout), 50, 60000, &o.replyTimeoutMs)) {
        *error = QCoreApplication::translate("mv3ctl", "--timeout turi būti 50–60000 ms, ne „%1“").arg(parser.value(set.timeout));
        return false;
    }
    *options = o;
    return true;
}

// The defaults keep their unit, slave, serial line, time-out and TLS values; only the link, host,
// port and device come from the entry. The port is taken from the entry as it stands.
ConverterLinkOptions LinkOptionsFor(const InventoryEntry &entry, const ConverterLinkOptions &defaults)
{
    ConverterLinkOptions o = defaults;
    o.link = entry.link;
    o.host = entry.host;
    o.port = entry.port;
    o.device = entry.device;
    // Over RTU through a device server the column names the slave (several behind one gateway);
    // a serial line keeps its converter at 254 whatever an older file wrote there.
    if (entry.unit && entry.link == InventoryLink::RtuTcp)
        o.slave = *entry.unit;
    else if (entry.unit)
        o.unit = *entry.unit;
    return o;
}
