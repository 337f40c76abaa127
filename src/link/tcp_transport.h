#pragma once
// The transport that carries the tool's requests to a converter on the LAN: Modbus TCP framed
// here on a QTcpSocket.
//
// It carries one request at a time (the component never hands over a second before the first
// has ended) and leaves every check of the answer's content to the component. The framing is
// ours because Qt's TCP client takes a reply from any unit id and waits for good on a short reply.

#include "link/modbus_frames.h"
#include "link/transport.h"

#include <QAbstractSocket>
#include <QPointer>
#include <QSocketNotifier>
#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QTimer>
#include <array>
#include <cstdint>
#include <optional>

class QTcpSocket;

// Error number shown to the operator for a socket error, in Winsock numbering (technicians know
// 10061 and 10060): refused 10061, timed out 10060, host unreachable 10065, network unreachable
// 10051, reset or closed by the peer 10054, host not found 11001, else 10000 + the Qt error.
int OperatorErrorNumber(QAbstractSocket::SocketError error, const QString &errorString);

// Modbus TCP on a socket, or over TLS when the parameters say so: then the link is up only once
// the converter's certificate is checked, and a refused handshake fails the link with its reason
// (never a plain connection instead).
//
// Every request carries a new transaction id. A frame whose transaction id is not the request's
// (a late answer to an earlier one) is dropped, and reported as a stray answer with how late it
// came when it answers one of the last few requests given up on; a frame with the request's id
// from another unit id cannot be used. A header that cannot be Modbus (protocol other than 0, a length outside
// 2..254) leaves no frame boundary to trust: the connection is replaced without telling the
// component, and the request on the line ends with its time-out. So does a time-out that leaves
// part of a frame behind, which would otherwise swallow the start of the next answer.
class TcpSocketTransport : public ModbusTransport {
    Q_OBJECT
public:
    explicit TcpSocketTransport(const LinkParams &params, QObject *parent = nullptr);
    ~TcpSocketTransport() override;

    bool Open(OpenFailure *failure, QString *reason) override;
    void Close() override;
    bool IsOpen() const override;
    void Send(uint8_t slave, const QByteArray &requestPdu, int timeoutMs) override;
    void Abort() override;
    void ExtendReplyTimeout(int timeoutMs) override;
    bool TimesRequestOnLine() const override { return waiting_ && replyTimer_.isActive(); }
    void SetQuietWhileIdle(bool quiet) override;

    // How long a silent reconnection may take before the link counts as broken.
    static constexpr int ReconnectTimeoutMs = 5000;

private:
    enum class State : uint8_t { Closed, Connecting, Open, Reconnecting };
    struct PendingSend {
        uint8_t slave;
        QByteArray pdu;
        int timeoutMs;
    };

    bool StartSocket();
    void DropSocket();
    void Reconnect();
    void SendNow(const PendingSend &send);
    void OnConnected();
    void OnReadyRead();
    void WatchReads(bool on);
    void OnSocketError(QAbstractSocket::SocketError error);
    void OnDisconnected();
    void Finish(const TransportResult &result);
    void Fail(int code, const QString &reason);
    void FailConnectionLater(int code, const QString &reason);

    LinkParams params_;
    QSslConfiguration tls_;            // params_.tls: the peer checked against the CA given
    QTcpSocket *socket_ = nullptr;
    // TLS: the session is secured, the converter has sent something on it, and our certificate.
    bool secured_ = false;
    bool answered_ = false;
    enum class OwnCertificate : uint8_t { None, Valid, Expired };
    OwnCertificate ownCertificate_ = OwnCertificate::None;
    // Why the converter ended a secured connection that it never answered on (0: not for TLS).
    int TlsEndedNumber() const;
    int verifyCode_ = 0;               // the converter's certificate failed its check: why
    QString verifyText_;     // one per connection: a reset builds a fresh one
    State state_ = State::Closed;
    MbapReader reader_;
    uint16_t transaction_ = 0;
    bool waiting_ = false;             // a request is on the line
    uint8_t unit_ = 0;                 // its unit id
    std::optional<PendingSend> pending_;   // handed over while reconnecting
    QElapsedTimer clock_;
    int64_t sentNs_ = 0;               // when the request on the line went out
    int64_t replyDueNs_ = 0;           // when it has had its time
    // The last few transactions given up on and when they went out: a reply of one of them is
    // timed (a late answer), then forgotten.
    struct GivenUp {
        uint16_t transaction = 0;
        int64_t sentNs = 0;
    };
    std::array<GivenUp, 8> givenUp_{};
    int givenUpCount_ = 0;
    void GiveUp();
    QTimer replyTimer_{this};
    bool quietWhileIdle_ = false;
    QPointer<QSocketNotifier> readNotifier_;   // the socket's own: switched off between requests
    bool readsOff_ = false;                    // by this transport
    QTimer reconnectTimer_{this};
};
