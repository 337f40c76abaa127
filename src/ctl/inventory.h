#pragma once
// A fleet's inventory: one converter a line, as a spreadsheet writes CSV.
//   name, link[, unit]
// The link is tcp:HOST[:PORT] (port 502 unless given), rtutcp:HOST[:PORT] (RTU frames through a
// serial device server) or serial:DEVICE; the unit is the Modbus unit id a TCP converter answers
// to (0-255; the window's own when left out), or over rtutcp the RTU slave (254 when left out).
// Several lines may name one host and port: converters behind one gateway. A first line that
// names its columns ("name", "link", ...) is a header. A line that cannot be taken is refused
// with its line number and the others stand.

#include "session/converter_link_settings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The kinds of link an inventory names (the converter object's own).
using InventoryLink = LinkKind;

struct InventoryEntry {
    QString name;
    InventoryLink link = InventoryLink::Tcp;
    QString host;                  // Tcp, RtuTcp: an IPv4 address or a host name, as written
    quint16 port = 502;            // Tcp, RtuTcp
    QString device;                // Serial: the device as the system names it
    std::optional<int> unit;       // as written; the window's own unit id when empty (RtuTcp: the slave)
    int line = 0;                  // 1-based, in the file

    // "tcp:10.0.0.5:502" or "serial:/dev/ttyUSB0": how the link is written back.
    QString LinkText() const;
};

struct InventoryProblem {
    int line = 0;                  // 0: the file as a whole
    QString text;
};

struct Inventory {
    QList<InventoryEntry> entries;
    QList<InventoryProblem> problems;
};

// Far above any utility's fleet; a larger file is not an inventory.
inline constexpr int MaxInventoryEntries = 10000;

Inventory ParseInventory(const QByteArray &bytes);

// One link as written in an inventory or on the command line ("tcp:HOST[:PORT]",
// "serial:DEVICE"); an empty error when it was taken.
struct ParsedLink {
    InventoryLink link = InventoryLink::Tcp;
    QString host;
    quint16 port = 502;
    QString device;
    QString error;
};
ParsedLink ParseLinkText(const QString &text);

// A TCP host as written: an IPv4 address in dotted form (each part 0-255, no wrap-around) or a
// host name (letters, digits, '-' and '.'); "HOST[:PORT]". Empty error when taken.
ParsedLink ParseTcpHostPort(const QString &text);
