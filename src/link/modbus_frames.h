#pragma once
// Modbus frames on the wire: RTU (slave, PDU, CRC) and TCP (MBAP header, PDU), and the checks a
// reply must pass before the component looks at its PDU. Pure functions and small byte-stream
// readers, with no I/O, so that the transports, the tests and the fuzz targets share them.

#include "link/modbus_stack.h"
#include "link/traffic_observer.h"

#include <QByteArray>
#include <cstdint>

// ---- RTU ----

// CRC-16 of Modbus RTU (polynomial 0xA001 reflected, initial 0xFFFF).
uint16_t RtuCrc(const char *data, qsizetype size);
// slave + pdu + CRC (low byte first).
QByteArray RtuFrame(uint8_t slave, const QByteArray &pdu);
// The largest RTU frame: slave, 253 PDU bytes, CRC.
inline constexpr int RtuMaxFrame = 256;

// Collects the bytes of one RTU answer. Its length follows from the function code (and, for a
// read, from the byte count); an answer of any other function cannot be sized and is unusable.
class RtuAnswerReader {
public:
    enum class State : uint8_t { Empty, Partial, Complete, Unusable };

    void Clear();
    // Takes bytes up to the end of the frame; *used says how many were taken (the rest belong to
    // whatever follows on the line).
    State Append(const char *data, qsizetype size, qsizetype *used = nullptr);
    State Current() const { return state_; }
    // The complete frame (slave .. CRC).
    const QByteArray &Frame() const { return frame_; }

private:
    State Evaluate();

    QByteArray frame_;
    int expected_ = 0;   // 0: not known yet
    State state_ = State::Empty;
};

// How a complete RTU frame fares against the request: its PDU (function + data) when the CRC is
// right and it comes from the slave asked.
enum class RtuFrameCheck : uint8_t { Good, BadCrc, OtherSlave, TooShort };
RtuFrameCheck CheckRtuFrame(const QByteArray &frame, uint8_t slave, QByteArray *pdu);

// Whether a response PDU has the shape of an answer to a request PDU of function 3 or 16: the
// request's function with the length it asks for (a read: its byte count; a write: the echo of
// its start and count), or that function's exception.
bool AnswerFitsRequest(const QByteArray &requestPdu, const QByteArray &answerPdu);

// Character times on a serial line. Silences count 11 bits a character whatever the framing, as
// the Modbus line rules do; above 19200 baud they are fixed (1.75 ms and 0.75 ms).
struct SerialTiming {
    int64_t charNs = 0;        // one character as framed on this line (start, 8 data, parity, stop)
    int64_t silence35Ns = 0;   // the silence that ends a frame
    int64_t silence15Ns = 0;   // the longest gap inside a frame
    static SerialTiming For(int baudRate, bool parity);
    int64_t WireNs(qsizetype bytes) const { return charNs * bytes; }
};

// ---- TCP ----

inline constexpr int MbapHeaderSize = 7;
// MBAP header (transaction, protocol 0, length, unit) + pdu.
QByteArray MbapFrame(uint16_t transaction, uint8_t unit, const QByteArray &pdu);
// The same frame written into `out`, which holds MbapHeaderSize + pdu.size() bytes (a caller's
// buffer: a request then costs no allocation on its way out).
void WriteMbapFrame(char *out, uint16_t transaction, uint8_t unit, const QByteArray &pdu);
// Length field limits: the unit byte plus a PDU of at least a function code and data byte, at
// most 253 bytes.
inline constexpr int MbapMinLength = 2;
inline constexpr int MbapMaxLength = 254;

struct MbapAnswer {
    uint16_t transaction = 0;
    uint8_t unit = 0;
    QByteArray pdu;
};

// Cuts a TCP byte stream into MBAP frames. A header that cannot be Modbus (protocol other than
// 0, a length outside 2..254) leaves no frame boundary to trust: the stream is broken and stays
// so until Clear(). Never holds more than one frame's worth of unread bytes beyond what it was
// given in one Append.
class MbapReader {
public:
    enum class Result : uint8_t { NeedMore, Frame, Broken };

    void Clear();
    void Append(const char *data, qsizetype size);
    Result Next(MbapAnswer *answer);
    bool Broken() const { return broken_; }
    // Part of a frame is waiting for the rest.
    bool Partial() const { return !broken_ && buffer_.size() > consumed_; }

private:
    QByteArray buffer_;
    qsizetype consumed_ = 0;
    bool broken_ = false;
};

// ---- The answer's content ----

enum class ReplyVerdict : uint8_t { Reply, Exception, Unusable };
// Whether pdu answers the request: for a read, function 3 with exactly RegisterCount registers
// (copied into request.Data only then); for a write, the echo of start and count; an exception
// response of the request's function (its code in *exceptionCode). Anything else is unusable,
// and *fault (when given) says why.
ReplyVerdict CheckReplyPdu(MODBUS_STACK &request, const QByteArray &pdu, uint32_t *exceptionCode,
                           FrameFault *fault = nullptr);
