/*
 * Reads an inventory from CSV bytes. Each row holds a name, a link text and an optional unit
 * number. A bad row is recorded in problems with its line and skipped, so the good rows are still
 * kept. ParseLinkText recognises the prefixes tcp:, rtutcp: and serial:. ParseTcpHostPort splits
 * off a port and validates the host through CheckHost. Names must be unique both case-folded and
 * in their file-name form, and the number of entries is capped at MaxInventoryEntries.
 */
#include "ctl/inventory.h"

#include "core/table_text.h"
#include "ctl/backup_store.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

namespace {


// Only ASCII letters, digits, '-' and '.' are allowed, so IPv6 literals and underscores are
// refused.
bool HostNameChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
           c == u'.';
}

// Dotted IPv4 only when every part is a number; then each must be 0-255 and there must be four.
// Returns false with the reason set for a malformed address; true for a valid one or a name.
bool CheckHost(const QString &host, QString *error)
{
    if (host.isEmpty() || host.size() > 253) {
        *error = QCoreApplication::translate("Inventory", "nenurodytas arba per ilgas kompiuterio adresas");
        return false;
    }
    for (QChar c : host) {
        if (!HostNameChar(c)) {
            *error = QCoreApplication::translate("Inventory", "kompiuterio adrese netinkamas simbolis „%1“").arg(c);
            return false;
        }
    }
    const QStringList parts = host.split(u'.');
    bool allNumbers = true;
    for (const QString &part : parts) {
        bool ok = false;
        part.toUInt(&ok);
        allNumbers = allNumbers && ok && !part.isEmpty();
    }
    if (!allNumbers)
        return true;
    if (parts.size() != 4) {
        *error = QCoreApplication::translate("Inventory", "IP adresas „%1“ turi būti iš keturių skaičių").arg(host);
        return false;
    }
    for (const QString &part : parts) {
        // A part longer than three digits is refused even when its value is small, such as "0001".
        if (part.size() > 3 || part.toUInt() > 255) {
            *error = QCoreApplication::translate("Inventory", "IP adreso „%1“ dalis „%2“ didesnė už 255").arg(host, part);
            return false;
        }
    }
    return true;
}

} // namespace

QString InventoryEntry::LinkText() const
{
    if (link == InventoryLink::Serial)
        return QStringLiteral("serial:") + device;
    return QStringLiteral("%1:%2:%3").arg(link == InventoryLink::RtuTcp ? QStringLiteral("rtutcp") : QStringLiteral("tcp"), host).arg(port);
}

ParsedLink ParseTcpHostPort(const QString &text)
{
    ParsedLink parsed;
    parsed.link = InventoryLink::Tcp;
    QString host = text.trimmed();
    // The text is split at its first colon, so "a:b:c" gives the port text "b:c", which is
    // refused. Without a colon the port is left at ParsedLink's own value.
    const qsizetype colon = host.indexOf(u':');
    if (colon >= 0) {
        const QString portText = host.mid(colon + 1);
        host.truncate(colon);
        bool ok = false;
        const uint port = portText.toUInt(&ok);
        // Port 0 is refused, and so is anything outside 1 to 65535.
        if (!ok || port == 0 || port > 65535) {
            parsed.error = QCoreApplication::translate("Inventory", "prievadas „%1“ turi būti skaičius nuo 1 iki 65535").arg(portText);
            return parsed;
        }
        parsed.port = quint16(port);
    }
    // On an error the host is left unset, so callers must check error before using the result.
    if (!CheckHost(host, &parsed.error))
        return parsed;
    parsed.host = host;
    return parsed;
}

ParsedLink ParseLinkText(const QString &text)
{
    const QString written = text.trimmed();
    // Prefixes are matched without regard to case, and the text after them is passed on as
    // written.
    if (written.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive))
        return ParseTcpHostPort(written.mid(4));
    if (written.startsWith(QLatin1String("rtutcp:"), Qt::CaseInsensitive)) {
        // The host and port rules are the same as for tcp:; only the link kind changes.
        ParsedLink parsed = ParseTcpHostPort(written.mid(7));
        parsed.link = InventoryLink::RtuTcp;
        return parsed;
    }
    ParsedLink parsed;
    if (written.startsWith(QLatin1String("serial:"), Qt::CaseInsensitive)) {
        parsed.link = InventoryLink::Serial;
        parsed.device = written.mid(7).trimmed();
        // The device name is trimmed, must not be empty, may have at most 256 characters and must
        // not contain NUL.
        if (parsed.device.isEmpty())
            parsed.error = QCoreApplication::translate("Inventory", "nenurodytas nuosekliojo prievado įrenginys");
        else if (parsed.device.size() > 256 || parsed.device.contains(QChar(0)))
            parsed.error = QCoreApplication::translate("Inventory", "netinkamas nuosekliojo prievado įrenginys");
        return parsed;
    }
    parsed.error = QCoreApplication::translate("Inventory", "ryšys „%1“ turi būti tcp:ADRESAS[:PRIEVADAS], rtutcp:ADRESAS[:PRIEVADAS] arba serial:ĮRENGINYS").arg(written);
    return parsed;
}

Inventory ParseInventory(const QByteArray &bytes)
{
    Inventory inventory;
    const CsvRecords records = ParseCsv(bytes, MaxInventoryEntries + 1);
    if (!records.error.isEmpty()) {
        inventory.problems.append({0, records.error});
        return inventory;
    }
    QSet<QString> names;
    // Each converter's output file is named after it: two names that become one file name (x/y
    // and x\y, or "." and "..") would write over each other. Case-folded: Windows' file names
    // are not case-sensitive.
    QHash<QString, QString> fileNames;
    for (qsizetype r = 0; r < records.rows.size(); ++r) {
        const QStringList &row = records.rows.at(r);
        const int line = records.lines.at(r);
        const auto refuse = [&](const QString &why) { inventory.problems.append({line, why}); };
        const QString name = row.value(0).trimmed();
        // A header is recognised only in the first record, and only when both of its first columns
        // match.
        if (r == 0 && name.compare(QLatin1String("name"), Qt::CaseInsensitive) == 0 &&
            row.value(1).trimmed().compare(QLatin1String("link"), Qt::CaseInsensitive) == 0)
            continue;   // the header
        if (name.startsWith(u'#'))
            continue;   // a comment
        // A row must have two or three columns: name, link and optionally a unit.
        if (row.size() < 2 || row.size() > 3) {
            refuse(QCoreApplication::translate("Inventory", "eilutėje turi būti pavadinimas, ryšys ir, jei reikia, įrenginio numeris"));
            continue;
        }
        if (name.isEmpty() || name.size() > 100) {
            refuse(QCoreApplication::translate("Inventory", "keitiklio pavadinimas tuščias arba ilgesnis nei 100 simbolių"));
            continue;
        }
        bool control = false;
        for (QChar c : name)
            control = control || c.category() == QChar::Other_Control;
        if (control) {
            refuse(QCoreApplication::translate("Inventory", "keitiklio pavadinime yra valdymo simbolių"));
            continue;
        }
        // Names clash regardless of case, so "Pump" and "pump" cannot both appear.
        if (names.contains(name.toCaseFolded())) {
            refuse(QCoreApplication::translate("Inventory", "pavadinimas „%1“ jau yra ankstesnėje eilutėje").arg(name));
            continue;
        }
        const QString fileName = BackupStore::SafeName(name).toCaseFolded();
        // The clash message names the earlier row's name, which is stored as the value for its
        // file name.
        if (const auto taken = fileNames.constFind(fileName); taken != fileNames.constEnd()) {
            refuse(QCoreApplication::translate("Inventory",
                                               "pavadinimas „%1“ failo varde sutaptų su ankstesnės eilutės „%2“: "
                                               "pakeiskite vieną jų")
                       .arg(name, *taken));
            continue;
        }
        const ParsedLink link = ParseLinkText(row.at(1));
        if (!link.error.isEmpty()) {
            refuse(link.error);
            continue;
        }
        InventoryEntry entry;
        entry.name = name;
        entry.link = link.link;
        entry.host = link.host;
        entry.port = link.port;
        entry.device = link.device;
        entry.line = line;
        const QString unitText = row.value(2).trimmed();
        // An empty unit column leaves the entry's unit at its default; a given unit must be 0 to
        // 255.
        if (!unitText.isEmpty()) {
            bool ok = false;
            const uint unit = unitText.toUInt(&ok);
            if (!ok || unit > 255) {
                refuse(QCoreApplication::translate("Inventory", "įrenginio numeris „%1“ turi būti nuo 0 iki 255").arg(unitText));
                continue;
            }
            entry.unit = int(unit);
        }
        // The limit is checked only for rows that are otherwise valid. The first valid row beyond
        // the limit is reported, and the rows after it are not read.
        if (inventory.entries.size() >= MaxInventoryEntries) {
            refuse(QCoreApplication::translate("Inventory", "per daug keitiklių: daugiau kaip %1").arg(MaxInventoryEntries));
            break;
        }
        // Only accepted rows claim a name, so a name from a refused row can still be used later.
        names.insert(name.toCaseFolded());
        fileNames.insert(fileName, name);
        inventory.entries.append(entry);
    }
    return inventory;
}
