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

// RtuTcp: RTU frames with their CRC over a TCP connection (a device server in transparent mode).
enum class LinkKind : uint8_t { Tcp, Serial, RtuTcp };

struct ConverterLinkSettings {
    LinkKind link = LinkKind::Tcp;
    QString host;                     // Tcp, RtuTcp: dotted IPv4 address
    quint16 port = DefaultTcpPort;    // Tcp, RtuTcp
    QString device;                   // Serial: the device behind the COM item
    int comIndex = 0;                 // Serial: the window's COM item (0..3), named in its messages
    int baudRate = DefaultBaudRate;   // Serial
    SerialParity parity = SerialParity::None;
    int unit = 1;                     // Tcp: the unit id asked
    int slave = RtuSlaveAddress;      // Serial, RtuTcp: the RTU slave asked (254 unless set)
    int connectTimeoutMs = 5000;      // Tcp: how long a connection may take
    int replyTimeoutMs = -1;          // -1: the link type's own (LinkTimeouts)
    bool tls = false;                 // Tcp: over TLS (port 802 unless set), never plain
    TlsFiles tlsFiles;                // tls: the CA, our certificate and key

    // Modbus TCP: requests go to a unit id, the converter's own address.
    bool Tcp() const { return link == LinkKind::Tcp; }
    // A TCP connection carries the link (Modbus TCP, or RTU over TCP).
    bool OverSocket() const { return link != LinkKind::Serial; }
    TModbusType ModbusType() const
    {
        return link == LinkKind::Tcp ? mtTCPIP : link == LinkKind::RtuTcp ? mtRTUTCP : mtRTU;
    }
    // The slave address (RTU) or unit id (TCP) every request carries.
    uint8_t Slave() const { return Tcp() ? uint8_t(unit & 0xFF) : uint8_t(slave & 0xFF); }
    int ReplyTimeoutMs() const { return replyTimeoutMs > 0 ? replyTimeoutMs : OverSocket() ? LinkTimeouts::Tcp : LinkTimeouts::Rtu; }
    // Modbus TCP over TLS.
    bool Secured() const { return link == LinkKind::Tcp && tls; }
    // "tcp:127.0.0.1:1502", "tls:127.0.0.1:802", "rtutcp:127.0.0.1:4001" or "serial:/dev/ttyUSB0",
    // as an inventory writes it.
    QString LinkText() const
    {
        if (link == LinkKind::Serial)
            return QStringLiteral("serial:") + device;
        const QString scheme = link == LinkKind::RtuTcp ? QStringLiteral("rtutcp") : tls ? QStringLiteral("tls") : QStringLiteral("tcp");
        return QStringLiteral("%1:%2:%3").arg(scheme, host).arg(port);
    }
    // The same, with the unit id the requests go to ("tcp:127.0.0.1:1502 unit 7"), or the RTU
    // slave where it is not 254 ("rtutcp:127.0.0.1:4001 slave 3").
    QString LinkTextWithUnit() const
    {
        if (Tcp())
            return QStringLiteral("%1 unit %2").arg(LinkText()).arg(unit & 0xFF);
        if ((slave & 0xFF) != RtuSlaveAddress)
            return QStringLiteral("%1 slave %2").arg(LinkText()).arg(slave & 0xFF);
        return LinkText();
    }
    bool operator==(const ConverterLinkSettings &) const = default;
};
