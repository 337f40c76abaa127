#include "link/fast_modbus.h"

#include "core/exception_text.h"
#include "link/modbus_frames.h"
#include "link/modbus_pdu.h"

#include <QAbstractSocket>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QtDebug>
#include <algorithm>
#include <bitset>
#include <cstring>
#include <exception>
#include <utility>

namespace {

// Our own deadline runs a little past the transport's time-out, so that the transport normally
// reports first; it only matters for a transport that cannot.
constexpr int DeadlineMarginMs = 300;
constexpr int ConnectTimeoutMs = 5000;
// Shorter time-outs than this are not honoured by the transports' timers.
constexpr int MinTimeoutMs = 10;
// After an RTU time-out the line must stay quiet this many time-outs before the next request: a
// late answer up to three time-outs after its request then passes first. A line that never goes
// quiet holds the next request back for at most QuietCapFactor time-outs.
constexpr int QuietFactor = 2;
constexpr int QuietCapFactor = 4;
// Out of step (RTU): a read goes out again after the line has been quiet this many time-outs, so
// that answers still queued in the converter, or left over from another read, pass first.
constexpr int ConfirmQuietFactor = 1;
// ... and at most this often in all before it ends unanswered.
constexpr int MaxConfirmSends = 4;
// The line is back in step this many time-outs after the last time-out, stray answer or answer
// that did not fit: a late answer up to then is not taken for another read's.
constexpr int StepFactor = 10;
constexpr size_t MaxReadCount = 125;
static_assert(SocketErrorNumber::Unknown == SocketErrorNumber::Base + QAbstractSocket::UnknownSocketError);

enum class LinkState : uint8_t { Closed, Connecting, Open };
enum class Ending : uint8_t { Reply, Exception, NoReply, TimeOut };

bool Acceptable(const MODBUS_STACK &r)
{
    if (r.FunctionCode == 3)
        return r.RegisterCount >= 1 && r.RegisterCount <= 125;
    if (r.FunctionCode == 16)
        return r.RegisterCount >= 1 && r.RegisterCount <= 123;
    return false;
}

QByteArray BuildPdu(const MODBUS_STACK &r)
{
    if (r.FunctionCode == 3)
        return ReadRequestPdu(r.StartRegister, r.RegisterCount);
    return WriteRequestPdu(r.StartRegister,
                           QByteArray(reinterpret_cast<const char *>(r.Data), 2 * r.RegisterCount));
}

Ending Evaluate(MODBUS_STACK &r, const QByteArray &pdu, uint32_t *exceptionCode, FrameFault *fault)
{
    switch (CheckReplyPdu(r, pdu, exceptionCode, fault)) {
    case ReplyVerdict::Reply:
        return Ending::Reply;
    case ReplyVerdict::Exception:
        return Ending::Exception;
    case ReplyVerdict::Unusable:
        break;
    }
    return Ending::NoReply;
}

} // namespace

struct TFastModbus::Private {
    // Something to hand to the window from the event loop: the end of a request, or a link event.
    struct Dispatch {
        enum Kind : uint8_t { RequestEnd, TcpConnected, TcpError, LinkLost } kind = RequestEnd;
        std::unique_ptr<MODBUS_STACK> request;
        Ending ending = Ending::NoReply;
        uint32_t exceptionCode = 0;
        FrameFault fault = FrameFault::None;   // NoReply: why the reply could not be used
        int code = 0;
        QString reason;
        quint64 epoch = 0;
    };

    explicit Private(TFastModbus *owner) : q(owner) {}

    TFastModbus *q;
    TransportFactory factory;
    QPointer<ModbusTransport> transport;
    LinkState link = LinkState::Closed;
    std::array<QString, 4> devices;
    int baudRate = 9600;
    SerialParity parity = SerialParity::None;
    bool localExcept = true;
    TrafficObserver *traffic = nullptr;
    int currentTimeoutMs = 0;                // the time-out the request on the line was sent with

    std::deque<std::unique_ptr<MODBUS_STACK>> waiting;
    std::unique_ptr<MODBUS_STACK> current;   // the request on the line
    // Keeping in step where answers carry no transaction number (RTU).
    bool outOfStep = false;
    int64_t stepEventNs = 0;                 // the last time-out, stray answer or answer that did not fit
    // Per register count: reads given up on whose answers may still come, and answers that came
    // unasked with no such read to account for them.
    std::array<uint8_t, MaxReadCount + 1> lateAnswers{};
    std::bitset<MaxReadCount + 1> strayCounts;
    bool strayException = false;
    std::unique_ptr<MODBUS_STACK> held;      // a read whose answer awaits confirmation, off the line
    int sends = 0;                           // how often the request on the line (or held) went out
    QByteArray lastAnswer;                   // its previous answer, while being confirmed
    std::deque<Dispatch> done;
    int endedRequests = 0;                   // RequestEnd items in `done`
    bool probeTaken = false;                 // silent mode: the probe has been handed over
    bool quietWait = false;                  // RTU: waiting for the line to go quiet
    int quietMs = 0;                         // ... this long
    bool pumping = false;
    bool pumpingNow = false;                 // a pump follows at once: no timer for it
    bool starting = false;
    qint64 firstSendMs = -1;                 // monotonic ms of the first request put on a line
    // Bumped by Connect() and Disconnect(): link events of an earlier link are not delivered.
    quint64 epoch = 0;

    QTimer pumpTimer;
    QTimer deadline;
    QElapsedTimer clock;
    int64_t deadlineAt = 0;                  // when the request on the line is given up on
    QTimer quietTimer;
    QTimer quietCap;
    QTimer connectTimer;
    int connectTimeoutMs = ConnectTimeoutMs;

    int TimeoutMs() const { return std::max<int>(q->TimeOutValue, MinTimeoutMs); }
    void SchedulePump()
    {
        if (!pumpTimer.isActive() && !pumpingNow)
            pumpTimer.start();
    }
    // A turn only when something is left for one: an ending to deliver or a request that could go
    // out (a request on the line brings its own turn when it ends; a zero timer costs the event
    // loop a wake-up).
    void SchedulePumpIfWork()
    {
        if (!done.empty() || CanStart())
            SchedulePump();
    }

    void EndRequest(std::unique_ptr<MODBUS_STACK> request, Ending ending, uint32_t exceptionCode = 0,
                    FrameFault fault = FrameFault::None)
    {
        Dispatch item;
        item.kind = Dispatch::RequestEnd;
        item.request = std::move(request);
        item.ending = ending;
        item.exceptionCode = exceptionCode;
        item.fault = fault;
        done.push_back(std::move(item));
        ++endedRequests;
        SchedulePump();
    }

    void Notify(Dispatch::Kind kind, int code = 0, const QString &reason = {})
    {
        Dispatch item;
        item.kind = kind;
        item.code = code;
        item.reason = reason;
        item.epoch = epoch;
        done.push_back(std::move(item));
        SchedulePump();
    }

    // Tells the traffic log how a request ended. Only called while it listens.
    void Report(const MODBUS_STACK &r, ExchangeOutcome outcome, FrameFault fault = FrameFault::None,
                uint32_t exceptionCode = 0, const QByteArray &reply = {}, bool confirmed = false)
    {
        ExchangeReport report;
        report.slave = r.SlaveAddress;
        report.function = r.FunctionCode;
        report.start = r.StartRegister;
        report.count = r.RegisterCount;
        report.outcome = outcome;
        report.fault = fault;
        report.exceptionCode = static_cast<uint8_t>(exceptionCode);
        report.timeoutMs = outcome == ExchangeOutcome::NoAnswer ? currentTimeoutMs : 0;
        report.confirmed = confirmed;
        report.reply = reply;
        traffic->ExchangeEnded(report);
    }

    // A request that never went out.
    void EndUnsent(std::unique_ptr<MODBUS_STACK> request, FrameFault why)
    {
        if (traffic)
            Report(*request, ExchangeOutcome::NotSent, why);
        EndRequest(std::move(request), Ending::NoReply);
    }

    void EndAllWaiting(FrameFault why)
    {
        while (!waiting.empty()) {
            auto request = std::move(waiting.front());
            waiting.pop_front();
            EndUnsent(std::move(request), why);
        }
    }

    void StartQuietWait(int factor)
    {
        quietWait = true;
        quietMs = factor * TimeoutMs();
        quietTimer.start(quietMs);
        quietCap.start(QuietCapFactor * TimeoutMs());
    }

    void StopQuietWait()
    {
        quietWait = false;
        quietTimer.stop();
        quietCap.stop();
    }

    bool KeepsStep() const { return transport && transport->NeedsQuietLineAfterTimeout(); }

    void StepEvent()
    {
        outOfStep = true;
        stepEventNs = clock.nsecsElapsed();
    }

    // A request given up on (time-out, or an answer that did not fit): its answer may still come,
    // and to a read of the same count it would look like its own.
    void GaveUp(const MODBUS_STACK &r)
    {
        if (!KeepsStep())
            return;
        StepEvent();
        if (r.FunctionCode == 3 && r.RegisterCount <= MaxReadCount && lateAnswers[r.RegisterCount] < 255)
            ++lateAnswers[r.RegisterCount];
    }

    // A whole answer that no request took: the one awaited for a read of its count, or a sign of
    // answers out of turn.
    void CameUnasked(const QByteArray &pdu)
    {
        if (!KeepsStep())
            return;
        StepEvent();
        const auto function = pdu.isEmpty() ? uint8_t(0) : static_cast<uint8_t>(pdu.at(0));
        const size_t count = pdu.size() >= 2 ? static_cast<uint8_t>(pdu.at(1)) / 2 : 0;
        if (function == (3 | 0x80)) {
            strayException = true;
        } else if (function == 3 && count >= 1 && count <= MaxReadCount) {
            if (lateAnswers[count] > 0)
                --lateAnswers[count];
            else
                strayCounts.set(count);
        }
    }

    // Whether an answer of this shape to a read may be another read's (an exception: any read's).
    bool Suspect(uint8_t count, bool exception)
    {
        if (!outOfStep)
            return false;
        if (clock.nsecsElapsed() - stepEventNs >= int64_t{StepFactor} * TimeoutMs() * 1000000) {
            ResetStep();
            return false;
        }
        if (exception)
            return strayException || strayCounts.any()
                   || std::any_of(lateAnswers.begin(), lateAnswers.end(), [](uint8_t n) { return n > 0; });
        return count <= MaxReadCount && (lateAnswers[count] > 0 || strayCounts.test(count));
    }

    void ResetStep()
    {
        outOfStep = false;
        lateAnswers.fill(0);
        strayCounts.reset();
        strayException = false;
    }

    enum class Verdict : uint8_t { Deliver, Confirmed, Again, Unconfirmed };

    // What becomes of an answer that checks out for the request on the line (its PDU).
    Verdict Judge(const QByteArray &pdu, Ending ending)
    {
        const MODBUS_STACK &r = *current;
        if (sends <= 1) {
            // Only a read is sent again; a write's echo names its start and count.
            if (r.FunctionCode != 3 || !Suspect(r.RegisterCount, ending == Ending::Exception))
                return Verdict::Deliver;
        }
        if (!lastAnswer.isEmpty() && pdu == lastAnswer)
            return Verdict::Confirmed;
        if (sends >= MaxConfirmSends)
            return Verdict::Unconfirmed;
        lastAnswer = pdu;
        return Verdict::Again;
    }

    // The read on the line goes out again: after a quiet line the first time, then at once.
    void SendAgain(const QByteArray &reply)
    {
        if (traffic)
            Report(*current, ExchangeOutcome::Held, FrameFault::None, 0, reply);
        // The converter answers: what is handed over meanwhile waits its turn.
        q->silent_ = false;
        probeTaken = false;
        held = std::move(current);
        if (sends == 1)
            StartQuietWait(ConfirmQuietFactor);
        StartNext();
    }

    // Closes the link and ends everything still pending with OnNoReply (from the event loop).
    void CloseLink()
    {
        connectTimer.stop();
        deadline.stop();
        StopQuietWait();
        if (transport) {
            ModbusTransport *t = transport;
            transport = nullptr;
            QObject::disconnect(t, nullptr, q, nullptr);
            t->Close();
            // We may be inside one of its signals.
            t->deleteLater();
        }
        link = LinkState::Closed;
        for (std::unique_ptr<MODBUS_STACK> *request : {&current, &held}) {
            if (*request) {
                if (traffic)
                    Report(**request, ExchangeOutcome::LinkFailed);
                EndRequest(std::move(*request), Ending::NoReply);
            }
        }
        ResetStep();
        sends = 0;
        lastAnswer.clear();
        EndAllWaiting(FrameFault::LinkClosed);
        q->silent_ = false;
        probeTaken = false;
    }

    // fault and reply tell the traffic log why a NoReply ending could not use what came.
    void FinishCurrent(Ending ending, uint32_t exceptionCode = 0, FrameFault fault = FrameFault::None,
                       const QByteArray &reply = {}, bool confirmed = false)
    {
        // The deadline timer is left running while requests follow each other: it finds the next
        // request's moment; the pump stops it once the line rests.
        auto request = std::move(current);
        if (!request)
            return;
        if (traffic)
            ReportEnd(*request, ending, exceptionCode, fault, reply, confirmed);
        if (ending == Ending::TimeOut)
            GaveUp(*request);
        // Whatever the probe's fate, the next request handed over may go out.
        probeTaken = false;
        if (ending == Ending::Reply || ending == Ending::Exception)
            q->silent_ = false;
        EndRequest(std::move(request), ending, exceptionCode, fault);
        if (ending != Ending::TimeOut) {
            // The line is free: the next waiting request goes out now, before this one's handler
            // runs (handlers may relay out half the window). Delivery keeps its order.
            StartNext();
            return;
        }
        q->silent_ = true;
        EndAllWaiting(FrameFault::ConverterSilent);
        if (KeepsStep()) {
            // An RTU reply carries no transaction number: let a late one pass before the
            // next request, or it would be taken for that request's answer.
            StartQuietWait(QuietFactor);
        }
    }

    void ReportEnd(const MODBUS_STACK &r, Ending ending, uint32_t exceptionCode, FrameFault fault,
                   const QByteArray &reply, bool confirmed)
    {
        switch (ending) {
        case Ending::Reply:
            Report(r, ExchangeOutcome::Accepted, FrameFault::None, 0, reply, confirmed);
            return;
        case Ending::Exception:
            Report(r, ExchangeOutcome::Exception, FrameFault::None, exceptionCode, reply, confirmed);
            return;
        case Ending::TimeOut:
            Report(r, ExchangeOutcome::NoAnswer);
            return;
        case Ending::NoReply:
            // Nothing wrong with a frame: the link itself failed under the request.
            Report(r, fault == FrameFault::None ? ExchangeOutcome::LinkFailed : ExchangeOutcome::Rejected, fault, 0,
                   reply);
            return;
        }
    }

    bool CanStart() const
    {
        return !current && link == LinkState::Open && !quietWait && (held || !waiting.empty()) && transport;
    }

    void StartNext()
    {
        // A transport that ends a request inside Send would recurse through the whole queue.
        if (starting)
            return;
        starting = true;
        while (CanStart()) {
            if (held) {
                current = std::move(held);   // a read sent again goes before those waiting
            } else {
                current = std::move(waiting.front());
                waiting.pop_front();
                sends = 0;
                lastAnswer.clear();
            }
            ++sends;
            const QByteArray pdu = BuildPdu(*current);
            currentTimeoutMs = TimeoutMs();
            // One clock read a request; the timer is set again only when it is not running.
            deadlineAt = clock.nsecsElapsed() + int64_t{currentTimeoutMs + DeadlineMarginMs} * 1000000;
            if (!deadline.isActive())
                deadline.start(TimeoutMs() + DeadlineMarginMs);
            if (firstSendMs < 0)
                firstSendMs = QDeadlineTimer::current().deadline();
            transport->Send(current->SlaveAddress, pdu, TimeoutMs());
        }
        starting = false;
    }

    template <class F>
    void Guarded(F &&call)
    {
        if (!localExcept) {
            call();
            return;
        }
        try {
            call();
        } catch (...) {
            ReportException(ExceptionText(std::current_exception()));
        }
    }

    void ReportException(const QString &message)
    {
        const auto report = q->OnHandlerException;
        if (!report) {
            qWarning("TFastModbus: exception in a handler: %s", qUtf8Printable(message));
            return;
        }
        try {
            report(message);
        } catch (...) {
            qWarning("TFastModbus: exception while reporting an exception: %s",
                     qUtf8Printable(message));
        }
    }

    // Events are copied before the call: a handler may reassign the very event it runs in.
    void RaiseEvent(const std::function<void(uint32_t, uint32_t)> &event, uint32_t a, uint32_t b)
    {
        const auto call = event;
        if (call)
            Guarded([&] { call(a, b); });
    }

    void CallReply(const TReplyHandler &handler, MODBUS_STACK &request)
    {
        if (handler)
            Guarded([&] { handler.Code(handler.Object, 0, static_cast<MODBUS_BODY *>(&request)); });
    }

    void Deliver(Dispatch &item)
    {
        switch (item.kind) {
        case Dispatch::RequestEnd: {
            --endedRequests;
            MODBUS_STACK &r = *item.request;
            const uint32_t tag = r.Tag;
            const uint32_t start = r.StartRegister;
            switch (item.ending) {
            case Ending::Reply:
                RaiseEvent(q->OnReceived, tag, start);
                CallReply(r.OnReply, r);
                break;
            case Ending::Exception:
                RaiseEvent(q->OnReceived, tag, start);
                if (r.OnError) {
                    const TErrorHandler handler = r.OnError;
                    Guarded([&] {
                        handler.Code(handler.Object, item.exceptionCode, r.FunctionCode,
                                     r.StartRegister);
                    });
                }
                break;
            case Ending::TimeOut:
                RaiseEvent(q->OnTimeOut, tag, start);
                CallReply(r.OnNoReply, r);
                break;
            case Ending::NoReply:
                if (IsRefusedAnswer(item.fault)) {
                    const auto call = q->OnRefused;
                    if (call)
                        Guarded([&] { call(tag, start, item.fault); });
                }
                CallReply(r.OnNoReply, r);
                break;
            }
            break;
        }
        case Dispatch::TcpConnected:
            if (item.epoch == epoch)
                RaiseEvent(q->OnTCPConnected, 0, 0);
            break;
        case Dispatch::TcpError:
            if (item.epoch == epoch) {
                const auto call = q->OnTCP_Error;
                if (call)
                    Guarded([&] { call(0, 0, item.code); });
            }
            break;
        case Dispatch::LinkLost:
            if (item.epoch == epoch) {
                const auto call = q->OnLinkLost;
                if (call)
                    Guarded([&] { call(item.reason); });
            }
            break;
        }
    }

    void Pump()
    {
        if (pumping)
            return;   // a handler runs a nested event loop; the outer pump carries on after it
        pumpTimer.stop();
        pumping = true;
        struct Reset {
            Private *d;
            ~Reset()
            {
                d->pumping = false;
                // Also reached when an exception propagates out of a handler.
                d->SchedulePumpIfWork();
            }
        } reset{this};
        // Only what was there when the turn began: a handler that keeps handing over requests
        // that end at once must not starve the event loop.
        bool delivered = false;
        for (size_t n = done.size(); n > 0 && !done.empty(); --n) {
            Dispatch item = std::move(done.front());
            done.pop_front();
            Deliver(item);
            delivered = true;
        }
        StartNext();
        // Nothing on the line and nothing waiting once the handlers have run: the deadline would
        // only wake the process for nothing (at rest, once every poll). A burst keeps it running.
        if (!current && waiting.empty() && !held)
            deadline.stop();
        if (delivered && q->PendingCount() == 0) {
            const auto call = q->OnIdle;
            if (call)
                Guarded([&] { call(); });
        }
    }

    void OnFinished(const TransportResult &result)
    {
        if (!current)
            return;
        uint32_t exceptionCode = 0;
        Ending ending = Ending::NoReply;
        FrameFault fault = result.fault;
        bool confirmed = false;
        switch (result.status) {
        case TransportResult::Answered:
            ending = Evaluate(*current, result.pdu, &exceptionCode, &fault);
            if (ending == Ending::Reply || ending == Ending::Exception) {
                switch (Judge(result.pdu, ending)) {
                case Verdict::Deliver:
                    break;
                case Verdict::Confirmed:
                    confirmed = true;
                    break;
                case Verdict::Again:
                    SendAgain(result.frame);
                    return;
                case Verdict::Unconfirmed:
                    ending = Ending::NoReply;
                    fault = FrameFault::Unconfirmed;
                    break;
                }
            } else if (fault == FrameFault::WrongFunction || fault == FrameFault::WrongLength
                       || fault == FrameFault::WrongEcho) {
                // Another request's answer, maybe: this one's may still come.
                CameUnasked(result.pdu);
                GaveUp(*current);
            }
            break;
        case TransportResult::NoAnswer:
            ending = Ending::TimeOut;
            break;
        case TransportResult::Failed:
            ending = Ending::NoReply;
            break;
        }
        // The transport reports from the event loop, never from inside Exchange: deliver now
        // rather than a turn later (the next request, if any, is on the line already).
        pumpingNow = !pumping;
        FinishCurrent(ending, exceptionCode, fault, result.frame, confirmed);
        pumpingNow = false;
        Pump();
    }

    void OnDeadline()
    {
        if (!current)
            return;
        const int64_t left = deadlineAt - clock.nsecsElapsed();
        if (left > 0) {
            deadline.start(int((left + 999999) / 1000000));
            return;
        }
        FinishCurrent(Ending::TimeOut);
        if (transport)
            transport->Abort();
    }

    void OnConnected()
    {
        if (link != LinkState::Connecting)
            return;
        connectTimer.stop();
        link = LinkState::Open;
        Notify(Dispatch::TcpConnected);
    }

    void OnConnectionFailed(int code, const QString &reason)
    {
        if (link == LinkState::Closed)
            return;
        qInfo("TFastModbus: TCP link failed (%d): %s", code, qUtf8Printable(reason));
        CloseLink();
        Notify(Dispatch::TcpError, code, reason);
    }

    void OnLost(const QString &reason)
    {
        if (link != LinkState::Open)
            return;
        CloseLink();
        Notify(Dispatch::LinkLost, 0, reason);
    }

    void OnLineActivity()
    {
        if (quietWait)
            quietTimer.start(quietMs);
    }

    void OnStrayAnswer(const QByteArray &pdu) { CameUnasked(pdu); }

    void OnQuiet()
    {
        StopQuietWait();
        SchedulePump();
    }

    LinkParams Params() const
    {
        LinkParams p;
        p.type = q->type_;
        p.comIndex = q->ComPort;
        const int item = std::clamp(p.comIndex, 0, int(devices.size()) - 1);
        p.serialDevice = devices[item].isEmpty() ? DefaultSerialDevices()[item] : devices[item];
        p.baudRate = baudRate;
        p.parity = parity;
        p.host = q->ClientIP;
        p.port = q->tcpPort_;
        return p;
    }
};

TFastModbus::TFastModbus(QObject *owner) : QObject(owner), d(std::make_unique<Private>(this))
{
    d->clock.start();
    d->pumpTimer.setSingleShot(true);
    d->pumpTimer.setInterval(0);
    for (QTimer *t : {&d->deadline, &d->quietTimer, &d->quietCap, &d->connectTimer})
        t->setSingleShot(true);
    connect(&d->pumpTimer, &QTimer::timeout, this, [this] { d->Pump(); });
    connect(&d->deadline, &QTimer::timeout, this, [this] { d->OnDeadline(); });
    connect(&d->quietTimer, &QTimer::timeout, this, [this] { d->OnQuiet(); });
    connect(&d->quietCap, &QTimer::timeout, this, [this] { d->OnQuiet(); });
    connect(&d->connectTimer, &QTimer::timeout, this, [this] {
        if (d->link == LinkState::Connecting)
            d->OnConnectionFailed(SocketErrorNumber::TimedOut, QStringLiteral("connection timed out"));
    });
    d->factory = MakeLinkTransport;
}

TFastModbus::~TFastModbus()
{
    // Handlers are not called any more: their owner is going away.
    if (d->transport) {
        QObject::disconnect(d->transport, nullptr, this, nullptr);
        d->transport->Close();
    }
}

void TFastModbus::Exchange(const MODBUS_STACK &request)
{
    auto copy = std::make_unique<MODBUS_STACK>(request);
    if (!Acceptable(*copy)) {
        qWarning("TFastModbus: refusing a request with function %u and %u registers",
                 unsigned(copy->FunctionCode), unsigned(copy->RegisterCount));
        d->EndUnsent(std::move(copy), FrameFault::InvalidRequest);
        return;
    }
    if (d->link != LinkState::Open) {
        d->EndUnsent(std::move(copy), FrameFault::LinkClosed);
        return;
    }
    if (silent_) {
        // One probe at a time while the converter is silent: a poll timer must not make the
        // queue grow, and when it answers again no burst of stale requests follows.
        if (d->probeTaken) {
            d->EndUnsent(std::move(copy), FrameFault::ConverterSilent);
            return;
        }
        d->probeTaken = true;
    }
    if (d->waiting.size() >= size_t(MaxWaiting)) {
        d->EndUnsent(std::move(copy), FrameFault::QueueFull);
        return;
    }
    d->waiting.push_back(std::move(copy));
    // With the line free the request goes out now, not a turn of the event loop later (the
    // start-up read-back leaves before the window is even shown); what ends is still delivered
    // only from the event loop.
    if (!d->current)
        d->StartNext();
    d->SchedulePumpIfWork();
}

bool TFastModbus::Connect()
{
    ++d->epoch;
    d->CloseLink();
    lastOpenFailure_ = OpenFailure::None;
    lastOpenError_.clear();

    const LinkParams params = d->Params();
    std::unique_ptr<ModbusTransport> made = d->factory ? d->factory(params) : nullptr;
    if (!made) {
        lastOpenFailure_ = OpenFailure::Other;
        lastOpenError_ = QStringLiteral("no transport for this link");
        if (type_ == mtRTU)
            return false;
        d->Notify(Private::Dispatch::TcpError, SocketErrorNumber::Unknown, lastOpenError_);
        return true;
    }
    ModbusTransport *t = made.release();
    t->setParent(this);
    t->SetTrafficObserver(d->traffic);
    d->transport = t;
    connect(t, &ModbusTransport::Finished, this, [this](const TransportResult &r) { d->OnFinished(r); });
    connect(t, &ModbusTransport::Connected, this, [this] { d->OnConnected(); });
    connect(t, &ModbusTransport::ConnectionFailed, this,
            [this](int code, const QString &reason) { d->OnConnectionFailed(code, reason); });
    connect(t, &ModbusTransport::Lost, this, [this](const QString &reason) { d->OnLost(reason); });
    connect(t, &ModbusTransport::LineActivity, this, [this] { d->OnLineActivity(); });
    connect(t, &ModbusTransport::StrayAnswer, this, [this](const QByteArray &pdu) { d->OnStrayAnswer(pdu); });

    OpenFailure failure = OpenFailure::None;
    QString reason;
    if (type_ == mtRTU) {
        if (!t->Open(&failure, &reason)) {
            lastOpenFailure_ = failure == OpenFailure::None ? OpenFailure::Other : failure;
            lastOpenError_ = reason;
            d->CloseLink();
            return false;
        }
        d->link = LinkState::Open;
        return true;
    }
    d->link = LinkState::Connecting;
    d->connectTimer.start(d->connectTimeoutMs);
    if (!t->Open(&failure, &reason))
        d->OnConnectionFailed(SocketErrorNumber::Unknown, reason);
    return true;
}

bool TFastModbus::Connected() const
{
    return d->link == LinkState::Open;
}

void TFastModbus::Disconnect()
{
    ++d->epoch;
    d->CloseLink();
}

void TFastModbus::SetComPort(TComPortNumber port)
{
    ComPort = port;
}

void TFastModbus::SetModbusType(TModbusType type)
{
    type_ = type;
}

void TFastModbus::SetIP(const QString &address)
{
    ClientIP = address;
}

void TFastModbus::SetTCPPort(uint16_t port)
{
    tcpPort_ = port;
}

void TFastModbus::SetTimeOut(uint16_t milliseconds)
{
    TimeOutValue = milliseconds;
}

void TFastModbus::SetConnectTimeout(int milliseconds)
{
    d->connectTimeoutMs = std::max(milliseconds, MinTimeoutMs);
}

void TFastModbus::SetLocalExceptF(bool local)
{
    d->localExcept = local;
}

void TFastModbus::SetSerialDevices(const std::array<QString, 4> &devices)
{
    d->devices = devices;
}

void TFastModbus::SetSerialLine(int baudRate, SerialParity parity)
{
    d->baudRate = baudRate;
    d->parity = parity;
}

void TFastModbus::SetTransportFactory(TransportFactory factory)
{
    d->factory = std::move(factory);
}

void TFastModbus::SetTrafficObserver(TrafficObserver *observer)
{
    d->traffic = observer;
    if (d->transport)
        d->transport->SetTrafficObserver(observer);
}

TrafficObserver *TFastModbus::TrafficObserverInUse() const
{
    return d->traffic;
}

bool TFastModbus::Connecting() const
{
    return d->link == LinkState::Connecting;
}

bool TFastModbus::InCallback() const
{
    return d->pumping;
}

qint64 TFastModbus::FirstSendMs() const
{
    return d->firstSendMs;
}

int TFastModbus::PendingCount() const
{
    return int(d->waiting.size()) + (d->current ? 1 : 0) + (d->held ? 1 : 0) + d->endedRequests;
}
