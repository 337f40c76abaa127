#pragma once
// The transports that carry the tool's requests to a real converter: Modbus RTU framed here on
// a QSerialPort, Modbus TCP framed here on a QTcpSocket.
//
// Both carry one request at a time (the component never hands over a second before the first
// has ended) and leave every check of the answer's content to the component. The framing is
// ours because Qt's clients cannot do what the line needs: Qt's RTU client takes any bytes that
// arrive after a request for its answer, even bytes that began before the request had left the
// port, and Qt's TCP client takes a reply from any unit id and waits for good on a short reply.

#include "link/modbus_frames.h"
#include "link/transport.h"

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>

class QTcpSocket;

// Error number shown to the operator for a socket error, in Winsock numbering (technicians know
// 10061 and 10060): refused 10061, timed out 10060, host unreachable 10065, network unreachable
// 10051, reset or closed by the peer 10054, host not found 11001, else 10000 + the Qt error.
int OperatorErrorNumber(QAbstractSocket::SocketError error, const QString &errorString);

// Why a serial port did not open. Qt reports a lock held by another program, and EBUSY, as a
// permission error; only the error text tells them apart.
OpenFailure ClassifyOpenError(QSerialPort::SerialPortError error, const QString &errorString);

// The serial transport for an RTU link, the socket transport for a TCP link.
std::unique_ptr<ModbusTransport> MakeLinkTransport(const LinkParams &params);

// Modbus RTU on a serial port.
//
// A request goes out once the line has been quiet for 3.5 characters. Its answer cannot begin
// before the request has left the port (the bytes written, and the time the line needs to carry
// them) plus the 1.5-character gap that ends a frame. While a late answer to a request given up
// on may still come (after a time-out, until an answer is taken), bytes that begin earlier are
// that late answer or noise: they are passed over, and so is everything after them until the
// line has been quiet for 3.5 characters; the answer may still come after that, within the
// time-out. Once a whole frame has been passed over that way, it is taken for the late answer
// the line was waiting for: the next answer that begins early is read, and taken if it checks
// out against the request (CRC, slave, function, length), else passed over too. A line that
// answers sooner than the wire allows (a virtual serial pair with a program on the other end, a
// device server's virtual port, a USB device's own port) shows itself that way, or by answering
// early when no late answer can be about: from then on only bytes that arrive while the request
// is still in the port's buffer are passed over. A whole frame from the slave that is passed
// over, or comes with no request on the line, is reported as StrayAnswer. An answer ends when
// its length is complete (known from its function code and byte count), not on a silence: USB
// adapters deliver bytes in bursts.
class RtuSerialTransport : public ModbusTransport {
    Q_OBJECT
public:
    explicit RtuSerialTransport(const LinkParams &params, QObject *parent = nullptr);
    ~RtuSerialTransport() override;

    bool Open(OpenFailure *failure, QString *reason) override;
    void Close() override;
    bool IsOpen() const override { return open_; }
    void Send(uint8_t slave, const QByteArray &requestPdu, int timeoutMs) override;
    void Abort() override;
    bool NeedsQuietLineAfterTimeout() const override { return true; }

private:
    struct Request {
        uint8_t slave = 0;
        QByteArray frame;
        int timeoutMs = 0;
    };

    int64_t Now() const { return clock_.nsecsElapsed(); }
    void TrySend();
    void OnReadyRead();
    void Take(const QByteArray &bytes);
    // Bytes that answer no request: told to the traffic log, and looked through for whole frames.
    void PassOver(const QByteArray &bytes, FrameFault why, bool afterSilence);
    void NoteStray(const QByteArray &frame, bool early);
    void Finish(const TransportResult &result);
    void ForgetRequest();
    void OnPortError(QSerialPort::SerialPortError error);

    LinkParams params_;
    SerialTiming timing_;
    QSerialPort port_;
    QElapsedTimer clock_;
    RtuAnswerReader reader_;
    std::optional<Request> request_;   // waiting for a quiet line, or on the line
    bool written_ = false;             // the request has been handed to the port
    int64_t earliestAnswerNs_ = 0;
    int64_t lastByteNs_ = INT64_MIN / 2;   // the last byte heard on the line
    int64_t lineFreeNs_ = INT64_MIN / 2;   // our last frame has left the port by then
    bool dropping_ = false;            // dropping bytes until the line is quiet
    bool beganEarly_ = false;          // the answer being read began before the line allows
    bool onProbation_ = false;         // ... while a late answer may come, after one passed over
    bool passedOverEarly_ = false;     // a whole early frame was passed over while a late answer may come
    uint8_t lastSlave_ = 0;            // the slave of the last request
    RtuAnswerReader strayReader_;      // frames among the bytes passed over
    bool strayLost_ = false;           // ... lost track of them until the line goes quiet
    bool lateAnswerPossible_ = false;  // a request went unanswered; its answer may still come
    bool instantLine_ = false;         // answers have come sooner than a real line carries them
    bool open_ = false;
    bool closing_ = false;
    QTimer gapTimer_;
    QTimer replyTimer_;
    QTimer quietTimer_;
};

// Modbus TCP on a socket.
//
// Every request carries a new transaction id. A frame whose transaction id is not the request's
// (a late answer to an earlier one) is dropped; a frame with the request's id from another unit
// id cannot be used. A header that cannot be Modbus (protocol other than 0, a length outside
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
    void OnSocketError(QAbstractSocket::SocketError error);
    void OnDisconnected();
    void Finish(const TransportResult &result);
    void Fail(int code, const QString &reason);
    void FailConnectionLater(int code, const QString &reason);

    LinkParams params_;
    QTcpSocket *socket_ = nullptr;     // one per connection: a reset builds a fresh one
    State state_ = State::Closed;
    MbapReader reader_;
    uint16_t transaction_ = 0;
    bool waiting_ = false;             // a request is on the line
    uint8_t unit_ = 0;                 // its unit id
    std::optional<PendingSend> pending_;   // handed over while reconnecting
    QElapsedTimer clock_;
    int64_t replyDueNs_ = 0;           // when the request on the line has had its time
    QTimer replyTimer_;
    QTimer reconnectTimer_;
};
