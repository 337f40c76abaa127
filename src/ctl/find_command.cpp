/*
 * Implements the find command. It turns the command line into a list of FindCandidate links: one
 * serial device, or each TCP host crossed with its ports and unit ids. ConverterFinder works
 * through that list inside a local event loop while the command prints one line for each device
 * that answers. The exit status depends on whether any answering device was a converter.
 * ParseNumberRanges turns --slaves, --units and --ports lists into numbers. Every candidate is
 * built before the search starts, so any command-line error ends the command before anything is
 * sent.
 */
#include "ctl/find_command.h"

#include "core/link_texts.h"
#include "ctl/inventory.h"
#include "session/converter_finder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <algorithm>
#include <cstdio>

namespace {

// Exit statuses: 0 when at least one converter answered (and for --help), 1 when none did or the
// search was cut short, 64 for a wrong command line.
constexpr int ExitFound = 0;
constexpr int ExitNotFound = 1;
constexpr int ExitUsage = 64;

// Messages go to stderr, so stdout carries only the device lines.
void Error(const QString &text)
{
    std::fprintf(stderr, "mv3ctl: %s\n", qUtf8Printable(text));
}

QString ParityOption(SerialParity parity)
{
    // Any parity other than Even or Odd is written as "none".
    return parity == SerialParity::Even ? QStringLiteral("even") : parity == SerialParity::Odd ? QStringLiteral("odd") : QStringLiteral("none");
}

// The options of mv3ctl that reach the device again.
QString LinkOptionsText(const ConverterLinkSettings &link)
{
    // Serial and RtuTcp return inside the switch. Tcp breaks out to the final return, and so does
    // any value outside the enum.
    switch (link.link) {
    case LinkKind::Serial: {
        QString text = QStringLiteral("--serial %1 --baud %2 --parity %3").arg(link.device).arg(link.baudRate).arg(ParityOption(link.parity));
        // Only the low byte of the address counts. --slave is written only when that byte differs
        // from RtuSlaveAddress, so a device at that address gets the shorter option text.
        if ((link.slave & 0xFF) != RtuSlaveAddress)
            text += QStringLiteral(" --slave %1").arg(link.slave & 0xFF);
        return text;
    }
    case LinkKind::RtuTcp: {
        QString text = QStringLiteral("--rtu-tcp %1:%2").arg(link.host).arg(link.port);
        if ((link.slave & 0xFF) != RtuSlaveAddress)
            text += QStringLiteral(" --slave %1").arg(link.slave & 0xFF);
        return text;
    }
    case LinkKind::Tcp:
        break;
    }
    // TCP always names its unit, masked to one byte.
    return QStringLiteral("--tcp %1:%2 --unit %3").arg(link.host).arg(link.port).arg(link.unit & 0xFF);
}

QString DeviceLine(const FoundDevice &d)
{
    // A serial device is described by port, line settings and address; the other links use the
    // link's own text with the unit.
    const QString where = d.link.link == LinkKind::Serial
                              ? QCoreApplication::translate("mv3ctl", "%1 %2, adresas %3")
                                    .arg(d.link.device, SerialLineText(d.link.baudRate, d.link.parity))
                                    .arg(d.link.slave & 0xFF)
                              : d.link.LinkTextWithUnit();
    // There are three outcomes: a converter, which also gets the options that reach it again; a
    // device that replied with a Modbus exception; and a device that answered but whose registers
    // do not hold converter values.
    if (d.converter)
        return QCoreApplication::translate("mv3ctl", "MV-3 nr. %1, versija %2: %3 (%4)")
            .arg(d.factoryNumber)
            .arg(d.FirmwareText(), where, LinkOptionsText(d.link));
    if (d.exceptionCode != 0)
        return QCoreApplication::translate("mv3ctl", "ne MV-3: %1 atsako klaida %2 (ne keitiklis)").arg(where).arg(d.exceptionCode);
    return QCoreApplication::translate("mv3ctl", "ne MV-3: %1 atsako, bet versijos ir gamyklinio numerio registruose ne keitiklio reikšmės")
        .arg(where);
}

} // namespace

// Numbers come out in the order first written, with repeats dropped. For example, "3-5,4,1" gives
// 3,4,5,1.
std::optional<QList<int>> ParseNumberRanges(const QString &text, int low, int high, QString *error, int most)
{
    QList<int> list;
    // Empty pieces are skipped, so "1,,2" and a trailing comma are accepted. A text with only
    // commas or nothing is refused.
    const QStringList parts = text.split(u',', Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        *error = QCoreApplication::translate("mv3ctl", "tuščias sąrašas");
        return std::nullopt;
    }
    for (const QString &part : parts) {
        // Splitting on '-' means a negative number cannot be written. "-5" gives an empty first
        // end, which fails toInt and is refused.
        const QStringList ends = part.trimmed().split(u'-');
        bool okA = false, okB = false;
        const int a = ends.value(0).trimmed().toInt(&okA);
        // A single number is a range of one, from a to a.
        const int b = ends.size() == 2 ? ends.at(1).trimmed().toInt(&okB) : a;
        // A bad second end makes the whole piece invalid, so "3-x" is refused rather than read as
        // 3.
        if (ends.size() == 2 && !okB)
            okA = false;
        // A reversed range such as "9-3" and a piece with two dashes are both refused.
        if (!okA || ends.size() > 2 || a < low || b > high || a > b) {
            *error = QCoreApplication::translate("mv3ctl", "„%1“: reikia skaičių arba intervalų nuo %2 iki %3, pvz. 1-247,255")
                         .arg(part.trimmed())
                         .arg(low)
                         .arg(high);
            return std::nullopt;
        }
        // The limit counts the whole range before repeats are dropped. With most = 5, "1-3,1-3" is
        // refused (3 + 3 > 5) although only three distinct numbers would result. The check also
        // keeps a huge range from being expanded.
        if (list.size() + (b - a + 1) > most) {
            *error = QCoreApplication::translate("mv3ctl", "per daug reikšmių: daugiausia %1").arg(most);
            return std::nullopt;
        }
        for (int v = a; v <= b; ++v) {
            if (!list.contains(v))
                list.append(v);
        }
    }
    return list;
}

int RunFind(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "mv3ctl",
        "Ieško keitiklio: nuosekliajame prievade – kiekvienu greičiu su kiekvienu paritetu (adresas 254, "
        "paskui --slaves); TCP – kiekvienu įrenginio adresu (--units, numatyta 1-247,255) ir, jei reikia, "
        "prievadų intervale (--ports). Kiekvienas atsakęs įrenginys patikrinamas: ar tai MV-3 (versija ir "
        "gamyklinis numeris). Siunčiami tik skaitymai."));
    parser.addHelpOption();
    const QCommandLineOption serial(QStringLiteral("serial"), QCoreApplication::translate("mv3ctl", "nuoseklusis prievadas"), QStringLiteral("DEVICE"));
    const QCommandLineOption tcp(QStringLiteral("tcp"), QCoreApplication::translate("mv3ctl", "Modbus TCP: adresas (galima kelis kartus)"), QStringLiteral("HOST[:PORT]"));
    const QCommandLineOption rtuTcp(QStringLiteral("rtu-tcp"), QCoreApplication::translate("mv3ctl", "RTU per TCP/IP: adresas (galima kelis kartus)"), QStringLiteral("HOST[:PORT]"));
    const QCommandLineOption ports(QStringLiteral("ports"), QCoreApplication::translate("mv3ctl", "TCP prievadai vietoj nurodyto, pvz. 1500-1510"), QStringLiteral("LIST"));
    const QCommandLineOption units(QStringLiteral("units"), QCoreApplication::translate("mv3ctl", "Modbus TCP įrenginio adresai (unit id), numatyta 1-247,255"), QStringLiteral("LIST"));
    const QCommandLineOption slaves(QStringLiteral("slaves"), QCoreApplication::translate("mv3ctl", "RTU adresai po 254, pvz. 1-247"), QStringLiteral("LIST"));
    const QCommandLineOption timeout(QStringLiteral("timeout"), QCoreApplication::translate("mv3ctl", "atsakymo laukimas vienam bandymui, ms (TCP numatyta %1; nuosekliajame prievade – papildomai prie laiko laide, numatyta %2)")
                                                                    .arg(FindSocketTimeoutMs)
                                                                    .arg(FindSerialMarginMs),
                                     QStringLiteral("MS"));
    parser.addOptions({serial, tcp, rtuTcp, ports, units, slaves, timeout});
    // QCommandLineParser takes the first argument as the program name, so arguments must start
    // with the command's own name.
    if (!parser.parse(arguments)) {
        Error(parser.errorText());
        return ExitUsage;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        // The help text names the application's argv[0]; that is replaced with arguments[0] so the
        // usage line shows the command as it was invoked.
        std::fputs(qUtf8Printable(parser.helpText().replace(QCoreApplication::arguments().value(0), arguments.value(0))), stdout);
        return ExitFound;
    }
    // Exactly one link kind is allowed; none, or two kinds together, is a usage error.
    const int kinds = int(parser.isSet(serial)) + int(parser.isSet(tcp)) + int(parser.isSet(rtuTcp));
    if (kinds != 1) {
        Error(QCoreApplication::translate("mv3ctl", "nurodykite vieną: --serial DEVICE, --tcp HOST[:PORT] arba --rtu-tcp HOST[:PORT]"));
        return ExitUsage;
    }
    QString error;
    // -1 means not given. Each link kind then falls back to its own default below.
    int timeoutMs = -1;
    if (parser.isSet(timeout)) {
        bool ok = false;
        timeoutMs = parser.value(timeout).toInt(&ok);
        if (!ok || timeoutMs < 10 || timeoutMs > 60000) {
            Error(QCoreApplication::translate("mv3ctl", "--timeout turi būti 10–60000 ms, ne „%1“").arg(parser.value(timeout)));
            return ExitUsage;
        }
    }
    QList<int> slaveList;
    if (parser.isSet(slaves)) {
        // Addresses 1 to 255 are accepted here; 0 is not.
        const auto list = ParseNumberRanges(parser.value(slaves), 1, 255, &error);
        if (!list) {
            Error(QStringLiteral("--slaves: %1").arg(error));
            return ExitUsage;
        }
        slaveList = *list;
    }
    QList<FindCandidate> candidates;
    if (parser.isSet(serial)) {
        // Ports and unit ids only make sense for TCP searches.
        if (parser.isSet(ports) || parser.isSet(units)) {
            Error(QCoreApplication::translate("mv3ctl", "--ports ir --units tinka tik TCP paieškai"));
            return ExitUsage;
        }
        const QString device = parser.value(serial);
        if (!UsableDeviceName(device)) {
            Error(QCoreApplication::translate("mv3ctl", "--serial: netinkamas įrenginio pavadinimas"));
            return ExitUsage;
        }
        // For serial links the timeout is passed as the margin; the help text says it is added to
        // the time the frame takes on the wire.
        candidates = SerialCandidates(device, slaveList, timeoutMs > 0 ? timeoutMs : FindSerialMarginMs);
    } else {
        // Each TCP flavour takes its addresses from one option only: RTU over TCP from --slaves,
        // Modbus TCP from --units.
        const bool rtu = parser.isSet(rtuTcp);
        const QCommandLineOption &hostOption = rtu ? rtuTcp : tcp;
        if (rtu && parser.isSet(units)) {
            Error(QCoreApplication::translate("mv3ctl", "RTU per TCP/IP adresai nurodomi su --slaves"));
            return ExitUsage;
        }
        if (!rtu && parser.isSet(slaves)) {
            Error(QCoreApplication::translate("mv3ctl", "Modbus TCP adresai nurodomi su --units"));
            return ExitUsage;
        }
        // RTU over TCP starts with RtuSlaveAddress and appends --slaves without repeats. For
        // Modbus TCP the slave list is always empty here, so the default scan units stand.
        QList<int> unitList = rtu ? QList<int>{RtuSlaveAddress} : DefaultScanUnits();
        for (int s : slaveList) {
            if (!unitList.contains(s))
                unitList.append(s);
        }
        // --units replaces the whole list, defaults included; unit 0 is allowed.
        if (parser.isSet(units)) {
            const auto list = ParseNumberRanges(parser.value(units), 0, 255, &error);
            if (!list) {
                Error(QStringLiteral("--units: %1").arg(error));
                return ExitUsage;
            }
            unitList = *list;
        }
        QList<int> portList;
        if (parser.isSet(ports)) {
            // Ports are capped at 4096 values.
            const auto list = ParseNumberRanges(parser.value(ports), 1, 65535, &error, 4096);
            if (!list) {
                Error(QStringLiteral("--ports: %1").arg(error));
                return ExitUsage;
            }
            portList = *list;
        }
        // Without --ports each host keeps its one written port, hence the max with 1. For example,
        // 248 units × 11 ports (1500-1510) × 2 hosts = 5456 tries, compared with
        // MaxFindCandidates. The check uses the count of host options before any host is parsed.
        const qsizetype perHost = qsizetype(unitList.size()) * std::max<qsizetype>(1, portList.size());
        if (perHost * parser.values(hostOption).size() > MaxFindCandidates) {
            Error(QCoreApplication::translate("mv3ctl", "per daug bandymų: daugiausia %1 (adresų × prievadų × mazgų)").arg(MaxFindCandidates));
            return ExitUsage;
        }
        // Hosts in the order given; a port written with a host is that host's own when --ports is absent.
        for (const QString &written : parser.values(hostOption)) {
            // One malformed host ends the whole command; no partial search is run.
            const ParsedLink link = ParseTcpHostPort(written);
            if (!link.error.isEmpty()) {
                Error(QStringLiteral("--%1: %2").arg(hostOption.names().constFirst(), link.error));
                return ExitUsage;
            }
            // Candidates are appended host by host, so the search goes through hosts in the order
            // written.
            candidates += SocketCandidates(rtu ? LinkKind::RtuTcp : LinkKind::Tcp, {link.host},
                                           portList.isEmpty() ? QList<int>{link.port} : portList, unitList,
                                           timeoutMs > 0 ? timeoutMs : FindSocketTimeoutMs);
        }
    }

    ConverterFinder finder;
    int converters = 0;
    // Every answering device is printed, but only converters are counted. Flushing lets each line
    // appear as soon as it is found even when stdout is a pipe.
    QObject::connect(&finder, &ConverterFinder::DeviceFound, [&converters](const FoundDevice &device) {
        converters += device.converter ? 1 : 0;
        std::printf("%s\n", qUtf8Printable(DeviceLine(device)));
        std::fflush(stdout);
    });
    QEventLoop loop;
    // Both signals are connected before Start, so no result is lost. The loop runs until Finished.
    QObject::connect(&finder, &ConverterFinder::Finished, &loop, &QEventLoop::quit);
    QElapsedTimer took;
    took.start();
    finder.Start(candidates);
    loop.exec();
    // A problem reported by the finder gives exit 1 even if converters were already printed.
    if (!finder.Problem().isEmpty()) {
        Error(QCoreApplication::translate("mv3ctl", "paieška nutraukta: %1").arg(finder.Problem()));
        return ExitNotFound;
    }
    // %n picks the plural form from the number of candidates tried.
    const QString tried = QCoreApplication::translate("mv3ctl", "išbandyta %n ryšio nustatymų", nullptr, int(candidates.size()));
    if (converters == 0) {
        // Elapsed milliseconds are shown as seconds with one decimal, e.g. 12345 ms as "12.3".
        Error(QCoreApplication::translate("mv3ctl", "keitiklis nerastas (%1 per %2 s)").arg(tried).arg(took.elapsed() / 1000.0, 0, 'f', 1));
        return ExitNotFound;
    }
    std::fprintf(stderr, "mv3ctl: %s\n",
                 qUtf8Printable(QCoreApplication::translate("mv3ctl", "rasta keitiklių: %1 (%2 per %3 s)")
                                    .arg(converters)
                                    .arg(tried)
                                    .arg(took.elapsed() / 1000.0, 0, 'f', 1)));
    return ExitFound;
}
