/*
 * Lists the serial ports Qt reports, then, when a by-id directory is given, merges in its symlinks
 * so that each device is offered under its stable name, flags USB adapters and sorts them ahead of
 * built-in ports. SuggestedSerialDevices takes that sorted list and fills the four COM items from
 * it, so it relies on the order SerialPortChoices leaves.
 */
#include "session/serial_ports.h"

#include "core/link_params.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>

namespace {

// Joins whatever the system knows, in a fixed order: description, then maker, then serial number
// as "SN …". The maker is skipped when the description already contains it, so it is not shown
// twice. The result is empty when all three are empty.
QString Describe(const QSerialPortInfo &info)
{
    QStringList parts;
    if (!info.description().isEmpty())
        parts << info.description();
    if (!info.manufacturer().isEmpty() && !info.description().contains(info.manufacturer()))
        parts << info.manufacturer();
    if (!info.serialNumber().isEmpty())
        parts << QStringLiteral("SN %1").arg(info.serialNumber());
    return parts.join(QStringLiteral(", "));
}

// "usb-FTDI_FT232R_USB_UART_A10KXYZ-if00-port0" -> "FTDI FT232R USB UART A10KXYZ": what the name
// itself tells when the system knows nothing more of the device.
QString DescribeByIdName(const QString &name)
{
    QString text = name;
    if (text.startsWith(u"usb-"))
        text = text.mid(4);
    // Requiring suffix > 0 keeps a name that begins with "-if" from being cut down to nothing; the
    // cut is made at the first "-if" found.
    const qsizetype suffix = text.indexOf(QStringLiteral("-if"));
    if (suffix > 0)
        text = text.left(suffix);
    return text.replace(u'_', u' ');
}

} // namespace

QString DefaultByIdDirectory()
{
#ifdef Q_OS_LINUX
    return QStringLiteral("/dev/serial/by-id");
#else
    return QString();
#endif
}

QList<SerialPortChoice> SerialPortChoices(const QString &byIdDirectory)
{
    QList<SerialPortChoice> choices;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
        SerialPortChoice choice;
        choice.device = info.systemLocation();
        choice.path = choice.device;
        choice.description = Describe(info);
        // A port counts as USB when Qt reports a vendor identifier for it; by-id names can also
        // set this below.
        choice.usb = info.hasVendorIdentifier();
        choices << choice;
    }
    // An empty directory, which is the default off Linux, skips the merge entirely.
    if (!byIdDirectory.isEmpty()) {
        const QFileInfoList links =
            QDir(byIdDirectory).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &link : links) {
            // The link is resolved to the device it points at, so it can be matched against Qt's
            // system locations.
            const QString target = link.canonicalFilePath();
            if (target.isEmpty())
                continue;   // a dangling name: its adapter is gone
            auto known = std::find_if(choices.begin(), choices.end(), [&](const SerialPortChoice &c) {
                return QFileInfo(c.device).canonicalFilePath() == target;
            });
            // A device that only the by-id directory shows is added with its resolved device; its
            // path is filled in just below.
            if (known == choices.end()) {
                SerialPortChoice choice;
                choice.device = target;
                choice.description = DescribeByIdName(link.fileName());
                choices << choice;
                known = choices.end() - 1;
            }
            // Entries are listed in name order, so when several links point at one device, the
            // last name wins as its path.
            known->path = link.absoluteFilePath();
            known->usb = known->usb || link.fileName().startsWith(u"usb-");
            if (known->description.isEmpty())
                known->description = DescribeByIdName(link.fileName());
        }
    }
    // A stable sort keeps Qt's enumeration order for equal keys; USB ports come first, and within
    // each group ports are sorted by path.
    std::stable_sort(choices.begin(), choices.end(), [](const SerialPortChoice &a, const SerialPortChoice &b) {
        if (a.usb != b.usb)
            return a.usb;
        return a.path < b.path;
    });
    return choices;
}

std::array<QString, 4> SuggestedSerialDevices(const QList<SerialPortChoice> &choices)
{
    std::array<QString, 4> devices = DefaultSerialDevices();
#ifdef Q_OS_LINUX
    // USB adapters take the first COM items, the built-in ports the rest, in their usual order.
    size_t next = 0;
    // Only the first four USB choices get a slot. For example, with two adapters, COM1 and COM2
    // take their paths, and COM3 and COM4 fall to /dev/ttyS0 and /dev/ttyS1.
    for (const SerialPortChoice &choice : choices) {
        if (choice.usb && next < devices.size())
            devices[next++] = choice.path;
    }
    for (size_t builtIn = 0; next < devices.size(); ++builtIn, ++next)
        devices[next] = QStringLiteral("/dev/ttyS%1").arg(builtIn);
#else
    Q_UNUSED(choices);
#endif
    return devices;
}
