#pragma once
// The transport for a converter behind a serial device server in transparent mode: Modbus RTU
// frames (slave, PDU, CRC) carried over a TCP connection, as the server passes them to and from
// its RS-485 port.
//
// The connection is made as for Modbus TCP (Connected or ConnectionFailed), but the frames carry
// no transaction number: an answer that comes after its request's time-out looks like the answer
// to the next request. So, as on a serial line, every request given up on may still be answered:
// a whole frame that comes while no request is on the line is reported as StrayAnswer, and the
// component waits for a quiet line after a time-out and confirms a suspect read by a second one
// (NeedsQuietLineAfterTimeout). A TCP stream has no silences to cut frames at: an answer ends when
// its length (from its function code and byte count) is complete; bytes that cannot be sized
// leave no boundary to trust, and everything is passed over until the stream has been quiet for a
// while. A frame from another slave (a gateway with several converters behind it) answers no
// request of ours and is passed over.

#include "link/modbus_frames.h"
#include "link/transport.h"

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QTimer>
#include <array>
#include <cstdint>

class QTcpSocket;

class RtuTcpTransport : public ModbusTransport {
    Q_OBJECT
public:
    explicit RtuTcpTransport(const LinkParams &params, QObject *parent = nullptr);
    ~RtuTcpTransport() override;

    bool Open(OpenFailure *failure, QString *reason) override;
    void Close() override;
    bool IsOpen() const override { return open_; }
    void Send(uint8_t slave, const QByteArray &requestPdu, int timeoutMs) override;
    void Abort() override;
    void ExtendReplyTimeout(int timeoutMs) override;
    bool NeedsQuietLineAfterTimeout() const override { return true; }

    // After bytes that cannot be framed, how long the stream must stay quiet before a new frame
    // may begin.
    static constexpr int ResyncQuietMs = 50;

private:
    int64_t Now() const { return clock_.nsecsElapsed(); }
    void OnReadyRead();
    void Take(const char *data, qsizetype size);
    void PassOver(const QByteArray &frame, FrameFault why);
    void GiveUp();
    void Finish(const TransportResult &result);
    void Fail(int code, const QString &reason);
    void DropSocket();

    LinkParams params_;
    QTcpSocket *socket_ = nullptr;
    bool open_ = false;
    QElapsedTimer clock_;
    RtuAnswerReader reader_;
    bool waiting_ = false;           // a request is on the line
    uint8_t slave_ = 0;              // its slave
    uint8_t lastSlave_ = 0;          // the slave last asked (late answers come from it)
    int64_t sentNs_ = 0;
    int64_t replyDueNs_ = 0;
    bool lost_ = false;              // no frame boundary to trust until the stream is quiet
    // When the requests given up on went out, oldest first: a late answer is timed against the
    // oldest.
    std::array<int64_t, 4> givenUpNs_{};
    int givenUp_ = 0;
    QTimer replyTimer_;
    QTimer quietTimer_;
};
