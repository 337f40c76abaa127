#pragma once
// What TFastModbus needs of the wire under it. The component keeps the queue, the one request
// on the line, its own deadline and the dispatch to handlers; a transport only opens the link,
// carries one request at a time and reports how it ended.

#include "core/link_params.h"
#include "link/traffic_observer.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

struct TransportResult {
    enum Status : uint8_t {
        Answered,   // a complete frame came back; pdu holds it (an exception response included)
        NoAnswer,   // nothing came back in time
        Failed      // something came back but could not be used (CRC, framing), or the link broke
    };
    TransportResult() = default;
    TransportResult(Status s, QByteArray replyPdu, QString why, FrameFault frameFault = FrameFault::None,
                    QByteArray replyFrame = {})
        : status(s), pdu(std::move(replyPdu)), detail(std::move(why)), fault(frameFault), frame(std::move(replyFrame))
    {
    }

    Status status = NoAnswer;
    QByteArray pdu;                // response PDU: function code + data
    QString detail;                // for logs
    FrameFault fault = FrameFault::None;   // Failed: why the frame could not be used (None: the link)
    QByteArray frame;              // the raw reply frame; filled only while a traffic observer listens
    int answerMs = -1;             // Answered: ms from the request going out to its answer (-1: unknown)
};

class ModbusTransport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ModbusTransport() override = default;

    // RTU: opens the port now; false (with the reason) when it cannot.
    // TCP: starts connecting and returns true; the outcome arrives as Connected or
    // ConnectionFailed.
    virtual bool Open(OpenFailure *failure, QString *reason) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Puts one request on the line. The transport reports its end with exactly one Finished,
    // unless Abort or Close comes first. timeoutMs is the reply time-out.
    virtual void Send(uint8_t slave, const QByteArray &requestPdu, int timeoutMs) = 0;
    // The component gave up on the request on the line: drop whatever reply may still come and
    // leave the link usable for the next request (reset it where a stuck reply could block it).
    virtual void Abort() = 0;
    // The request on the line may wait this long for its answer, counted from when it went out
    // (the component serves a converter found slow). Never shortens it.
    virtual void ExtendReplyTimeout(int timeoutMs) { (void)timeoutMs; }
    // The request just handed over is timed here: its end (NoAnswer at the latest when its time is
    // up) is reported without the component's own deadline, which then need not run.
    virtual bool TimesRequestOnLine() const { return false; }
    // True where a late answer cannot be told from the answer to the next request (RTU frames
    // carry no transaction number): the component then waits for a quiet line after a time-out.
    virtual bool NeedsQuietLineAfterTimeout() const { return false; }
    // Where request frames and dropped bytes are reported (null: nobody listens).
    void SetTrafficObserver(TrafficObserver *observer) { traffic_ = observer; }
    // Between requests the link is not watched for input: a poller with many links open wakes
    // only for the ones it is reading. What comes meanwhile (a late answer, the peer closing) is
    // found with the next request. Off by default: a window notices a lost link at once.
    virtual void SetQuietWhileIdle(bool quiet) { (void)quiet; }

    // The component hears each request's end here, straight, rather than through Finished (a signal
    // looks up its connections on every answer, in memory a fleet has not touched for a period).
    // Null: told as Finished.
    using EndSink = void (*)(void *owner, const TransportResult &result);
    void SetEndSink(EndSink sink, void *owner)
    {
        endSink_ = sink;
        endSinkOwner_ = owner;
    }

signals:
    void Finished(const TransportResult &result);
    void Connected();
    // TCP: the connection could not be made, or broke; code is the number shown to the operator.
    void ConnectionFailed(int code, const QString &reason);
    // RTU: the serial device went away (unplugged adapter).
    void Lost(const QString &reason);
    // Bytes arrived on the line (used for the quiet-line wait after a time-out).
    void LineActivity();
    // A whole answer (its PDU) that no request took. RTU: from the slave last asked, late or
    // never asked for; early is true when it came while a request was on the line, after it had
    // left the port but sooner than it could have been answered over a wire (on a line with no
    // wire time it may be that request's answer all the same). TCP: a reply of an earlier
    // transaction. answerMs: how long after the request it may answer went out, where that is
    // known (early: the request on the line; RTU with no request on the line: the oldest given
    // up on, as a late answer; TCP: its own transaction's), else -1.
    void StrayAnswer(const QByteArray &pdu, bool early, int answerMs);

protected:
    // Runs action from the event loop delayMs later, never inside the caller's own call, and
    // only if no request, Abort or Close has bumped generation_ meanwhile.
    void Later(std::function<void()> action, int delayMs = 0);
    // Reports the end of the request on the line: to the sink when one is set, else as Finished.
    void ReportEnd(const TransportResult &result)
    {
        if (endSink_)
            endSink_(endSinkOwner_, result);
        else
            emit Finished(result);
    }
    // Reports the end of the request on the line that way.
    void FinishLater(const TransportResult &result, int delayMs = 0);
    void FailLater(const QString &detail);

    // Bumped by every request, Abort and Close: what was deferred for an earlier one is dropped.
    quint64 generation_ = 0;
    TrafficObserver *traffic_ = nullptr;

private:
    EndSink endSink_ = nullptr;
    void *endSinkOwner_ = nullptr;
};

using TransportFactory = std::function<std::unique_ptr<ModbusTransport>(const LinkParams &)>;

// An answer time from monotonic nanoseconds, in whole milliseconds, bounded to a day.
inline int AnswerMsOf(int64_t ns)
{
    return int(std::clamp<int64_t>(ns / 1000000, 0, 24 * 3600 * 1000));
}

// The serial transport for an RTU link, the socket transport for a TCP link.
std::unique_ptr<ModbusTransport> MakeLinkTransport(const LinkParams &params);
