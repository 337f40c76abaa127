#pragma once
// What reaches one converter: the kind of link, the serial line or the TCP address, the unit id
// asked over TCP/IP and the time-outs. The window builds it from its settings file and controls,
// mv3ctl from its options or an inventory line.

#include "core/link_params.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class ModbusTransport;
struct LinkParams;

// What puts a transport under a converter's link (tests: an in-process line); empty: the serial
// port or TCP socket the link names.
using ConverterTransportFactory = std::function<std::unique_ptr<ModbusTransport>(const LinkParams &)>;

enum class LinkKind : uint8_t { Tcp, Serial };

struct ConverterLinkSettings {
    LinkKind link = LinkKind::Tcp;
    QString host;                     // Tcp: dotted IPv4 address
    quint16 port = DefaultTcpPort;    // Tcp
    QString device;                   // Serial: the device behind the COM item
    int comIndex = 0;                 // Serial: the window's COM item (0..3), named in its messages
    int baudRate = DefaultBaudRate;   // Serial
    SerialParity parity = SerialParity::None;
    int unit = 1;                     // Tcp: the unit id asked (over RTU the converter is slave 254)
    int connectTimeoutMs = 5000;      // Tcp: how long a connection may take
    int replyTimeoutMs = -1;          // -1: the link type's own (LinkTimeouts)

    bool Tcp() const { return link == LinkKind::Tcp; }
    // The slave address (RTU) or unit id (TCP) every request carries.
    uint8_t Slave() const { return Tcp() ? uint8_t(unit & 0xFF) : RtuSlaveAddress; }
    int ReplyTimeoutMs() const { return replyTimeoutMs > 0 ? replyTimeoutMs : Tcp() ? LinkTimeouts::Tcp : LinkTimeouts::Rtu; }
    // "tcp:127.0.0.1:1502" or "serial:/dev/ttyUSB0", as an inventory writes it.
    QString LinkText() const
    {
        if (!Tcp())
            return QStringLiteral("serial:") + device;
        return QStringLiteral("tcp:%1:%2").arg(host).arg(port);
    }
    // The same, with the unit id the requests go to ("tcp:127.0.0.1:1502 unit 7").
    QString LinkTextWithUnit() const
    {
        return Tcp() ? QStringLiteral("%1 unit %2").arg(LinkText()).arg(unit & 0xFF) : LinkText();
    }
    bool operator==(const ConverterLinkSettings &) const = default;
};
