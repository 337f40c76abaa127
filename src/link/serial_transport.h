#pragma once
// The transport that carries the tool's requests to a converter on a serial line: Modbus RTU
// framed here on a QSerialPort.
//
// It carries one request at a time (the component never hands over a second before the first
// has ended) and leaves every check of the answer's content to the component. The framing is
// ours because Qt's RTU client takes any bytes that arrive after a request for its answer, even
// bytes that began before the request had left the port.

#include "link/modbus_frames.h"
#include "link/transport.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QTimer>
#include <array>
#include <cstdint>
#include <optional>

// Why a serial port did not open. Qt reports a lock held by another program, and EBUSY, as a
// permission error; only the error text tells them apart.
OpenFailure ClassifyOpenError(QSerialPort::SerialPortError error, const QString &errorString);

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
// over, or comes with no request on the line, is reported as StrayAnswer (the component may send
// the request again at once when the frame would fit it: on a line with no wire time it may have
// been its answer). An answer ends when its length is complete (known from its function code and
// byte count), not on a silence: USB adapters deliver bytes in bursts. Answer times are counted
// from the moment the request was written to the port.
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
    void ExtendReplyTimeout(int timeoutMs) override;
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
    // mayAnswer: early bytes that left the port before they came, so on a line with no wire time
    // they may be the answer to the request on the line.
    void PassOver(const QByteArray &bytes, FrameFault why, bool afterSilence, bool mayAnswer = false);
    void NoteStray(const QByteArray &frame, FrameFault why, bool mayAnswer);
    void GiveUp();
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
    int64_t writtenNs_ = 0;            // when the request on the line was written
    // When the requests given up on were written, oldest first (a few): a late answer that comes
    // with no request on the line is timed against the oldest.
    std::array<int64_t, 4> givenUpNs_{};
    int givenUp_ = 0;
    int64_t lastByteNs_ = INT64_MIN / 2;   // the last byte heard on the line
    int64_t lineFreeNs_ = INT64_MIN / 2;   // our last frame has left the port by then
    bool dropping_ = false;            // dropping bytes until the line is quiet
    bool dropMayAnswer_ = false;       // ... which may be the answer to the request on the line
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
