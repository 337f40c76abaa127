#pragma once
// What the traffic log hears of the line: every request frame as it is written, every reply
// frame with the verdict on it, and the bytes that answer no request. The component and its
// transports hold one TrafficObserver pointer, null while nobody listens, so that the reply path
// pays a null check and nothing else then.

#include <QByteArray>
#include <cstdint>

// How a request ended, as the component saw it (or, for Ignored, bytes that ended none).
enum class ExchangeOutcome : uint8_t {
    Accepted,     // the answer was taken
    Exception,    // an exception response
    NoAnswer,     // nothing usable came within the time-out
    Rejected,     // a frame came that could not be used (why: the fault)
    LinkFailed,   // the link closed or broke while the request was on the line
    NotSent,      // ended without going out (why: the fault)
    Ignored,      // bytes on the line that answer no request; they end nothing
    Held          // an answer that may be a late one to another request: the read goes out again
};

// Why a frame was not taken, or a request not sent.
enum class FrameFault : uint8_t {
    None,
    // The frame itself.
    BadCrc,            // RTU: the CRC does not match
    OtherSlave,        // RTU: from another slave address
    OtherUnit,         // TCP: from another unit id
    TooShort,          // RTU: fewer bytes than any frame
    Unsizable,         // RTU: a function code whose length cannot be known
    // Its content against the request.
    WrongFunction,     // neither the request's function nor its exception
    WrongLength,       // a byte count or length other than the request asks for
    WrongEcho,         // a write's echo names another start or count
    Unconfirmed,       // a read sent again gave no two answers alike in a row
    // Bytes that answer no request.
    OtherTransaction,  // TCP: a frame of an earlier transaction (a late answer)
    EarlyBytes,        // RTU: began before the request could have been answered
    NoRequest,         // RTU: came while no request was on the line
    BrokenHeader,      // TCP: a header that cannot be Modbus; the connection is replaced
    // Requests that did not go out.
    LinkClosed,        // the link was not open, or closed with the request waiting
    ConverterSilent,   // the converter stopped answering: one probe at a time goes out
    QueueFull,         // too many requests waiting
    InvalidRequest     // a function or register count the component does not send
};

// True for the faults of a reply that came but could not be used (not for a request that never
// went out, nor for a link that failed under it).
constexpr bool IsRefusedAnswer(FrameFault fault)
{
    switch (fault) {
    case FrameFault::BadCrc:
    case FrameFault::OtherSlave:
    case FrameFault::OtherUnit:
    case FrameFault::TooShort:
    case FrameFault::Unsizable:
    case FrameFault::WrongFunction:
    case FrameFault::WrongLength:
    case FrameFault::WrongEcho:
    case FrameFault::Unconfirmed:
        return true;
    default:
        return false;
    }
}

// How a transport frames its requests: RTU (slave, PDU, CRC) or TCP (MBAP header, PDU).
enum class Framing : uint8_t { Rtu, Tcp };

// The end of one request, as the component reports it.
struct ExchangeReport {
    uint8_t slave = 0;
    uint8_t function = 0;
    uint16_t start = 0;
    uint16_t count = 0;
    ExchangeOutcome outcome = ExchangeOutcome::Accepted;
    FrameFault fault = FrameFault::None;
    uint8_t exceptionCode = 0;
    int timeoutMs = 0;        // NoAnswer: how long the component waited
    bool confirmed = false;   // Accepted or Exception: only once a read sent again answered alike
    QByteArray reply;         // the raw reply frame where one came (RTU with CRC, TCP with MBAP)
};

class TrafficObserver {
public:
    virtual ~TrafficObserver() = default;
    // A transport wrote a request frame to the line (RTU with CRC, TCP with MBAP header).
    virtual void FrameSent(const QByteArray &frame, Framing framing) = 0;
    // A transport dropped bytes that answer no request on the line (as they came: they need
    // not be a whole frame, nor a frame at all).
    virtual void FrameIgnored(const QByteArray &bytes, Framing framing, FrameFault why) = 0;
    // The component ended a request (sent or not).
    virtual void ExchangeEnded(const ExchangeReport &report) = 0;
};
