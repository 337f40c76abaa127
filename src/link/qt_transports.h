#pragma once
// The transports on Qt SerialBus that carry the tool's requests to a real converter.
//
// Both carry one request at a time (the component never hands over a second before the first
// has ended) and leave every check of the answer's content to the component: Qt's clients check
// neither the function code nor the register count of a raw reply.

#include "link/transport.h"

#include <QAbstractSocket>
#include <QSerialPort>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>

class QModbusClient;
class QModbusReply;
class QModbusRtuSerialClient;
class QModbusTcpClient;
class QTcpSocket;

// Error number shown to the operator for a socket error, in Winsock numbering (technicians know
// 10061 and 10060): refused 10061, timed out 10060, host unreachable 10065, network unreachable
// 10051, reset or closed by the peer 10054, host not found 11001, else 10000 + the Qt error.
int OperatorErrorNumber(QAbstractSocket::SocketError error, const QString &errorString);

// Why a serial port did not open. Qt reports a lock held by another program, and EBUSY, as a
// permission error; only the error text tells them apart.
OpenFailure ClassifyOpenError(QSerialPort::SerialPortError error, const QString &errorString);

// Qt's RTU client for an RTU link, Qt's TCP client for a TCP link.
std::unique_ptr<ModbusTransport> MakeQtTransport(const LinkParams &params);

// What both Qt transports share: one raw request at a time through Qt's client, its reply
// turned into a TransportResult.
class QtClientTransport : public ModbusTransport {
    Q_OBJECT
public:
    explicit QtClientTransport(const LinkParams &params, QObject *parent = nullptr);

protected:
    // Puts the request on the line through client. It ends with one Finished unless DropReply
    // comes first; one that Qt refuses ends Failed from the event loop.
    void SendThrough(QModbusClient *client, uint8_t slave, const QByteArray &requestPdu,
                     int timeoutMs);
    // Stops listening to the reply on the line; Qt's client still ends and deletes it.
    void DropReply();

    LinkParams params_;
    QModbusReply *reply_ = nullptr;

private:
    void OnReplyFinished(QModbusReply *reply);
};

class QtRtuTransport : public QtClientTransport {
    Q_OBJECT
public:
    explicit QtRtuTransport(const LinkParams &params, QObject *parent = nullptr);
    ~QtRtuTransport() override;

    bool Open(OpenFailure *failure, QString *reason) override;
    void Close() override;
    bool IsOpen() const override;
    void Send(uint8_t slave, const QByteArray &requestPdu, int timeoutMs) override;
    void Abort() override;
    bool NeedsQuietLineAfterTimeout() const override { return true; }

private:
    void OnClientError(int error);
    void OnDeviceGone();
    void LoseLater(const QString &reason);
    QString DeviceError() const;         // "<device>: <what the port says>"

    QModbusRtuSerialClient *client_ = nullptr;
    QSerialPort *port_ = nullptr;        // the client's own port, watched for line activity
    bool open_ = false;
    bool busy_ = false;                  // inside a call into the client: its errors are ours
};

class QtTcpTransport : public QtClientTransport {
    Q_OBJECT
public:
    explicit QtTcpTransport(const LinkParams &params, QObject *parent = nullptr);
    ~QtTcpTransport() override;

    bool Open(OpenFailure *failure, QString *reason) override;
    void Close() override;
    bool IsOpen() const override;
    void Send(uint8_t slave, const QByteArray &requestPdu, int timeoutMs) override;
    void Abort() override;

    // How long a silent reconnection after Abort() may take before the link counts as broken.
    static constexpr int ReconnectTimeoutMs = 5000;

private:
    enum class State : uint8_t { Closed, Connecting, Open, Reconnecting };
    struct PendingSend {
        uint8_t slave;
        QByteArray pdu;
        int timeoutMs;
    };

    bool StartClient();
    void DropClient();
    void OnClientState(int state);
    void OnSocketError(QAbstractSocket::SocketError error);
    void OnSocketDisconnected();
    void Fail(int code, const QString &reason);
    void FailConnectionLater(int code, const QString &reason);

    QModbusTcpClient *client_ = nullptr;  // one per connection: a reset builds a fresh one
    QTcpSocket *socket_ = nullptr;        // the client's own socket
    State state_ = State::Closed;
    std::optional<PendingSend> pending_;  // handed over while reconnecting
    QTimer reconnectTimer_;
};
