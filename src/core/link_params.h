#pragma once
// What a link to the converter is made of, without any QObject: the link type, the serial line,
// the TCP address, the time-outs and the error numbers the operator sees. The settings record
// (Qt Core only) and the component both build on it.

#include <QString>
#include <array>
#include <cstdint>

// mtRTUTCP: RTU frames over a TCP connection (a serial device server in transparent mode).
enum TModbusType : uint8_t { mtRTU = 0, mtTCPIP = 1, mtRTUTCP = 2 };

enum class SerialParity : uint8_t { None, Even, Odd };

// Why a serial port did not open, so that the operator is told more than "bad port".
enum class OpenFailure : uint8_t { None, NoSuchDevice, PermissionDenied, Busy, Other };

// The converter's address on a LAN until the operator gives another (a private address).
inline constexpr const char *DefaultIpText = "192.168.0.100";
inline constexpr uint16_t DefaultTcpPort = 502;
inline constexpr int DefaultBaudRate = 9600;
// Over RTU the converter is always addressed as slave 254, whatever its own address.
inline constexpr uint8_t RtuSlaveAddress = 254;

// Reply time-outs in milliseconds, as the window sets them on the component.
namespace LinkTimeouts {
inline constexpr uint16_t Design = 400;          // the component's value until the link is set up
inline constexpr uint16_t Rtu = 800;             // after every RTU set-up
inline constexpr uint16_t RtuStartup = 1000;     // once the start-up read-back is queued (RTU)
inline constexpr uint16_t Tcp = 3000;            // after every TCP/IP set-up
} // namespace LinkTimeouts

// TCP error numbers shown to the operator. They follow the Winsock numbering that technicians
// know from other Modbus tools; an error with no number of its own is 10000 + Qt's socket error.
namespace SocketErrorNumber {
inline constexpr int Base = 10000;
inline constexpr int NetworkUnreachable = 10051;
inline constexpr int ConnectionReset = 10054;
inline constexpr int TimedOut = 10060;
inline constexpr int Refused = 10061;
inline constexpr int HostUnreachable = 10065;
inline constexpr int HostNotFound = 11001;
inline constexpr int Unknown = Base - 1;          // Base + Qt's UnknownSocketError (-1)
// A secured connection that was refused: numbers of our own, away from the socket errors, each
// for a reason the operator can act on.
inline constexpr int TlsHandshake = 12000;        // no secured session (the peer speaks no TLS, a torn handshake)
inline constexpr int TlsUntrusted = 12001;        // the converter's certificate is not signed by the CA given
inline constexpr int TlsExpired = 12002;          // the converter's certificate has expired or is not valid yet
inline constexpr int TlsNoClientCertificate = 12003;   // the converter asks for our certificate, none was given
inline constexpr int TlsClientRejected = 12004;   // the converter does not trust our certificate
inline constexpr int TlsClientExpired = 12005;    // the converter finds our certificate expired
inline constexpr int TlsFiles = 12006;            // the CA, certificate or key file cannot be used
inline bool IsTls(int code) { return code >= TlsHandshake && code <= TlsFiles; }
} // namespace SocketErrorNumber

// The default port of Modbus over TLS.
inline constexpr uint16_t DefaultTlsPort = 802;

// The files a secured TCP link is made with (PEM): the CA the converter's certificate must be
// signed by, and our own certificate with its key (both empty: none offered).
struct TlsFiles {
    QString caFile;
    QString certificateFile;
    QString keyFile;
    bool operator==(const TlsFiles &) const = default;
};

// The device behind each COM item when the settings name none.
inline std::array<QString, 4> DefaultSerialDevices()
{
#ifdef Q_OS_WIN
    return {QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"), QStringLiteral("COM4")};
#else
    return {QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS1"), QStringLiteral("/dev/ttyS2"),
            QStringLiteral("/dev/ttyS3")};
#endif
}

// A serial device name fit to hand to the system: not empty, at most 255 characters, without
// control characters (a NUL included) and without text that was not valid in the settings file.
inline bool UsableDeviceName(const QString &name)
{
    if (name.isEmpty() || name.size() > 255)
        return false;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter || c.isSurrogate())
            return false;
    }
    return true;
}

// Everything a transport needs to know about the link it is to carry.
struct LinkParams {
    TModbusType type = mtRTU;
    int comIndex = 1;              // 0..3 = COM1..COM4 (for messages and in-process tests)
    QString serialDevice;          // RTU: the device behind the COM item
    int baudRate = DefaultBaudRate;
    SerialParity parity = SerialParity::None;
    QString host;                  // TCP: dotted IPv4 address
    uint16_t port = DefaultTcpPort;
    bool tls = false;              // TCP: Modbus over TLS, never plain
    TlsFiles tlsFiles;
};
