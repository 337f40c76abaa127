#pragma once
// One converter reached from the command line: the link (serial or TCP) opened without a window,
// and the session every command's requests go through. The link rule is the window's: over RTU
// the converter is slave 254, over TCP/IP it answers its unit id.

#include "core/link_params.h"
#include "ctl/inventory.h"

#include <QObject>
#include <QTimer>
#include <QString>
#include <memory>
#include <optional>

class TFastModbus;
class ConverterSession;

struct ConverterLinkOptions {
    InventoryLink link = InventoryLink::Tcp;
    QString host;                     // Tcp
    quint16 port = DefaultTcpPort;    // Tcp
    QString device;                   // Serial
    int baudRate = DefaultBaudRate;   // Serial
    SerialParity parity = SerialParity::None;
    int unit = 1;                     // Tcp: the unit id asked for
    int connectTimeoutMs = 5000;      // Tcp: how long a connection may take
    int replyTimeoutMs = -1;          // -1: the window's own for the link type

    // "tcp:127.0.0.1:1502" or "serial:/dev/ttyUSB0", as an inventory writes it.
    QString LinkText() const;
};

class ConverterLink : public QObject {
    Q_OBJECT
public:
    explicit ConverterLink(const ConverterLinkOptions &options, QObject *parent = nullptr);
    ~ConverterLink() override;

    // Opens the port or starts connecting; Opened follows from the event loop (bounded by the
    // connect time-out), with an empty error when the link is open.
    void StartOpening();
    // The same, waited for in a loop of its own; false with the reason.
    bool Open(QString *error);
    void Close();
    bool IsOpen() const;
    // The link broke after it was open (a pulled adapter, a TCP connection reset): why, else empty.
    QString LostReason() const { return lost_; }

    ConverterSession *Session() const { return session_; }
    TFastModbus *Modbus() const { return mb_; }
    const ConverterLinkOptions &Options() const { return options_; }
    // Over TCP/IP the unit id requests go to from now on (a converter whose address was changed).
    void SetUnit(int unit) { options_.unit = unit & 0xFF; }

signals:
    void Opened(const QString &error);
    void Lost(const QString &reason);

private:
    ConverterLinkOptions options_;
    TFastModbus *mb_ = nullptr;
    ConverterSession *session_ = nullptr;
    void EndOpening(const QString &error);
    QString lost_;
    bool opening_ = false;
    QTimer *connectDeadline_ = nullptr;
};
