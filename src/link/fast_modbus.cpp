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
#include <vector>

namespace {

// Our own deadline runs a little past the transport's time-out, so that the transport normally
// reports first; it only matters for a transport that cannot.
constexpr int DeadlineMarginMs = 300;
constexpr int ConnectTimeoutMs = 5000;
// Shorter time-outs than this are not honoured by the transports' timers.
constexpr int MinTimeoutMs = 10;
// After an RTU time-out that ends a request the line must stay quiet this many time-outs before
// the next request: a late answer up to three time-outs after its request then passes first. A
// line that never goes quiet holds the next request back for at most QuietCapFactor time-outs.
constexpr int QuietFactor = 2;
constexpr int QuietCapFactor = 4;
// Keeping in step (RTU). A read whose answer may be another read's goes out again and is taken
// once two answers in a row are alike: at once on a line known quick, else (or where one other
// read may still send two or more answers) once the line has been quiet for a time-out, so that
// answers queued in the converter come out first.
constexpr int AlikeNeeded = 2;
constexpr int ConfirmQuietFactor = 1;
// Reads given up on that are kept track of; beyond that every read counts as suspect.
constexpr size_t MaxOwed = 32;
// Suspicion ends this many time-outs after the last time-out, stray answer or answer that did not
// fit, if no confirmed read ended it sooner.
constexpr int StepFactor = 10;
constexpr size_t MaxReadCount = 125;
// A slow converter: the time-out in use becomes its answer time and half as much again and this,
// at most MaxSlowTimeoutMs; after this many answers in a row that the configured time-out would
// fit as well, it is the configured one again.
constexpr int SlowMarginMs = 100;
constexpr int QuickAnswersToRelax = 10;
// A sent-again read's answer that comes later than twice the usual answer time and this may be
// the first send's late answer: its time is counted from the first send.
constexpr int PromptSlackMs = 20;
static_assert(SocketErrorNumber::Unknown == SocketErrorNumber::Base + QAbstractSocket::UnknownSocketError);

// The component's copies of requests come from a free list shared by every link of the thread:
// a burst over many converters reuses a few warm blocks instead of allocating (and touching) a
// kilobyte-sized one per request.
constexpr size_t MaxFreeRecords = 64;

struct RecordPool {
    std::vector<MODBUS_STACK *> free;
    ~RecordPool();
};

// Trivially destructible: still readable while the pool itself is being torn down at thread exit.
thread_local bool poolGone = false;
thread_local RecordPool pool;

RecordPool::~RecordPool()
{
    poolGone = true;
    for (MODBUS_STACK *r : free)
        delete r;
    free.clear();
}

struct RecordReturn {
    void operator()(MODBUS_STACK *r) const noexcept
    {
        if (!r)
            return;
        if (poolGone || pool.free.size() >= MaxFreeRecords) {
            delete r;
            return;
        }
        pool.free.push_back(r);
    }
};

using Record = std::unique_ptr<MODBUS_STACK, RecordReturn>;

// The handlers, the body's fields and the data of the registers the request names are copied; the
// rest of the data area is not (a read's reply fills what it holds; nothing past it is read).
Record CopyOf(const MODBUS_STACK &request)
{
    MODBUS_STACK *r = nullptr;
    if (!poolGone && !pool.free.empty()) {
        r = pool.free.back();
        pool.free.pop_back();
    } else {
        r = new MODBUS_STACK;
    }
    constexpr size_t head = sizeof(MODBUS_HANDLERS) + offsetof(MODBUS_BODY, Data);
    std::memcpy(static_cast<void *>(r), &request, head);
    std::memcpy(r->Data, request.Data, std::min(sizeof r->Data, size_t{2} * request.RegisterCount));
    return Record(r);
}

enum class LinkState : uint8_t { Closed, Connecting, Open };
enum class Ending : uint8_t { Reply, Exception, NoReply, TimeOut };

// The time-out that an answer this slow needs.
int TimeoutFitting(int answerMs)
{
    return int(std::min<int64_t>(TFastModbus::MaxSlowTimeoutMs, int64_t{answerMs} + answerMs / 2 + SlowMarginMs));
}

// Stray answers of the size of the read on the line kept until it ends; beyond, they count as
// another read's at once (a line that floods must not grow the list).
constexpr qsizetype MaxStraysMeanwhile = 8;

// Whether a read's answer could have this PDU (its function and length, or its exception).
bool FitsRead(const MODBUS_STACK &r, const QByteArray &pdu)
{
    if (pdu.size() == 2 && static_cast<uint8_t>(pdu.at(0)) == (3 | 0x80))
        return true;
    return pdu.size() == 2 + 2 * r.RegisterCount && pdu.at(0) == 3
           && static_cast<uint8_t>(pdu.at(1)) == 2 * r.RegisterCount;
}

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
        enum Kind : uint8_t { RequestEnd, TcpConnected, TcpError, LinkLost, SlowAnswer } kind = RequestEnd;
        Record request;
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

    std::deque<Record> waiting;
    Record current;   // the request on the line
    Record held;      // a read to go out again, off the line
    // The request on the line (or held): how often it went out, whether it was sent again after a
    // time-out, and while its answer is being confirmed, its answers (a stray one too), the last
    // one and how many in a row were alike.
    int sends = 0;
    bool retried = false;
    int retryAfterMs = 0;                    // the time-out its first send had
    QByteArray lastAnswer;
    QList<QByteArray> answers;               // every answer it had while being confirmed
    // Answers of its size that came unasked meanwhile: its own or another read's, told apart by
    // the answer it ends with.
    QList<QByteArray> straysMeanwhile;
    int alike = 0;
    int judged = 0;
    int ownGivenUp = 0;                      // its sends given up on (their answers owed)
    bool quietFirst = false;                 // the line goes quiet before it goes out again
    quint64 sendSerial = 0;                  // bumped by every send
    int64_t sentNs = 0;                      // when the request on the line was handed to the transport
    QTimer strayResend;                      // a stray answer that fits it: sent again, from the event loop
    quint64 strayResendSerial = 0;
    // Keeping in step where answers carry no transaction number (RTU).
    struct OwedRead {
        uint16_t start;
        uint16_t count;
        bool silent;   // given up on before the converter had answered (since the link opened or it fell silent)
    };
    std::deque<OwedRead> owed;               // reads given up on whose answers may still come, oldest first
    bool owedOverflow = false;               // more than MaxOwed: any read may meet a late answer
    std::bitset<MaxReadCount + 1> strayCounts;   // answers of these sizes came with no read to account for them
    bool strayException = false;
    int64_t stepEventNs = 0;                 // the last time-out, stray answer or answer that did not fit
    int64_t outOfTurnNs = INT64_MIN / 2;     // the last stray answer or answer that did not fit
    // Answer times.
    bool answering = false;                  // the converter answered since the link opened or it fell silent
    int lastAnswerMs = -1;
    int usualAnswerMs = -1;                  // a running mean of answer times (not of late answers)
    int answeredSlave = -1;                  // the slave or unit those answers came from
    int grownTimeoutMs = 0;                  // the time-out grown for a slow converter (0: none)
    int quickAnswers = 0;                    // answers in a row that the configured time-out fits
    std::deque<Dispatch> done;
    int endedRequests = 0;                   // RequestEnd items in `done`
    bool probeTaken = false;                 // silent mode: the probe has been handed over
    bool quietWait = false;                  // RTU: waiting for the line to go quiet
    int quietMs = 0;                         // ... this long
    bool pumping = false;
    bool pumpingNow = false;                 // a pump follows at once: no timer for it
    bool quietWhileIdle = false;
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
    bool tls = false;
    TlsFiles tlsFiles;

    int ConfiguredTimeoutMs() const { return std::max<int>(q->TimeOutValue, MinTimeoutMs); }
    int TimeoutMs() const { return std::max(ConfiguredTimeoutMs(), grownTimeoutMs); }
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

    void EndRequest(Record request, Ending ending, uint32_t exceptionCode = 0,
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
    void EndUnsent(Record request, FrameFault why)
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

    // The line must be quiet for factor times this time-out (capped at QuietCapFactor times).
    void StartQuietWait(int factor, int timeoutMs)
    {
        quietWait = true;
        quietMs = factor * timeoutMs;
        quietTimer.start(quietMs);
        quietCap.start(QuietCapFactor * timeoutMs);
    }

    void StopQuietWait()
    {
        quietWait = false;
        quietTimer.stop();
        quietCap.stop();
    }

    bool KeepsStep() const { return transport && transport->NeedsQuietLineAfterTimeout(); }

    void StepEvent() { stepEventNs = clock.nsecsElapsed(); }

    bool InStep() const { return owed.empty() && !owedOverflow && strayCounts.none() && !strayException; }

    void ResetStep()
    {
        owed.clear();
        owedOverflow = false;
        strayCounts.reset();
        strayException = false;
    }

    // A request given up on (a time-out, or an answer that did not fit): its answer may still come,
    // and to another read of the same size it would look like its own.
    void GaveUp(const MODBUS_STACK &r)
    {
        if (!KeepsStep())
            return;
        StepEvent();
        if (r.FunctionCode != 3 || r.RegisterCount > MaxReadCount)
            return;
        if (owed.size() >= MaxOwed) {
            owed.pop_front();
            owedOverflow = true;
        }
        owed.push_back({r.StartRegister, r.RegisterCount, !answering});
    }

    // A whole answer of this size that is not the read's own: the one owed by the oldest other
    // read of its size, or a sign of answers out of turn.
    void Unasked(size_t count, const MODBUS_STACK *own = nullptr)
    {
        const auto it = std::find_if(owed.begin(), owed.end(), [count, own](const OwedRead &o) {
            return o.count == count && !(own && Same(o, *own));
        });
        if (it != owed.end())
            owed.erase(it);
        else
            strayCounts.set(count);
    }

    // A whole answer that no request took.
    void CameUnasked(const QByteArray &pdu)
    {
        if (!KeepsStep())
            return;
        StepEvent();
        outOfTurnNs = stepEventNs;
        const auto function = pdu.isEmpty() ? uint8_t(0) : static_cast<uint8_t>(pdu.at(0));
        const size_t count = pdu.size() >= 2 ? static_cast<uint8_t>(pdu.at(1)) / 2 : 0;
        const MODBUS_STACK *read = current ? current.get() : held.get();
        if (function == (3 | 0x80)) {
            strayException = true;
        } else if (function == 3 && count >= 1 && count <= MaxReadCount) {
            if (read && read->FunctionCode == 3 && read->RegisterCount == count && straysMeanwhile.size() < MaxStraysMeanwhile)
                straysMeanwhile.append(pdu);
            else
                Unasked(count);
        }
    }

    // The read on the line ends, with the answer taken (none: without one). Answers of its size
    // that came unasked meanwhile and are alike the one taken were its own; the others, another's.
    void SettleStrays(const MODBUS_STACK &r, const QByteArray &taken)
    {
        for (const QByteArray &pdu : std::as_const(straysMeanwhile)) {
            if (taken.isEmpty() || pdu != taken) {
                Unasked(r.RegisterCount, &r);
                continue;
            }
            const auto own = std::find_if(owed.begin(), owed.end(), [&r](const OwedRead &o) { return Same(o, r); });
            if (own != owed.end())
                owed.erase(own);
        }
        straysMeanwhile.clear();
    }

    static bool Same(const OwedRead &o, const MODBUS_STACK &r)
    {
        return o.start == r.StartRegister && o.count == r.RegisterCount;
    }

    // How many answers that may still come could pass for this read's, and alike: the most that
    // one other read of its size may still send (for an exception, any other read), at least one
    // where an answer of its size came unasked. Reads given up on while the converter was silent
    // count once: it did not hear them, most likely. Its own late answers hold its own registers.
    int OthersOwed(const MODBUS_STACK &r, bool exception)
    {
        if (InStep())
            return 0;
        if (clock.nsecsElapsed() - stepEventNs >= StepWindowNs()) {
            ResetStep();
            return 0;
        }
        if (owedOverflow)
            return AlikeNeeded;
        int most = 0;
        for (const OwedRead &o : owed) {
            if ((!exception && o.count != r.RegisterCount) || Same(o, r))
                continue;
            int heard = 0;
            bool silent = false;
            for (const OwedRead &p : owed) {
                if (p.start == o.start && p.count == o.count) {
                    heard += p.silent ? 0 : 1;
                    silent = silent || p.silent;
                }
            }
            most = std::max(most, heard + (silent ? 1 : 0));
        }
        const bool unasked = exception ? strayException || strayCounts.any()
                                       : r.RegisterCount <= MaxReadCount && strayCounts.test(r.RegisterCount);
        return unasked ? std::max(most, 1) : most;
    }

    bool OwedHeard(const MODBUS_STACK &r) const
    {
        return std::any_of(owed.begin(), owed.end(), [&r](const OwedRead &o) { return !o.silent && Same(o, r); });
    }

    // Answers come well within the time-out and none came out of turn lately: a late answer would
    // stand out, and a read given up on was most likely lost.
    bool KnownQuick() const
    {
        return usualAnswerMs >= 0 && 4 * usualAnswerMs <= TimeoutMs() && clock.nsecsElapsed() - outOfTurnNs >= StepWindowNs();
    }

    // How long evidence of answers out of turn lasts: ten configured time-outs (not a time-out
    // grown for one slow answer).
    int64_t StepWindowNs() const { return int64_t{StepFactor} * ConfiguredTimeoutMs() * 1000000; }

    // The request on the line starts afresh.
    void ForgetAnswers()
    {
        sends = 0;
        retried = false;
        lastAnswer.clear();
        answers.clear();
        alike = 0;
        judged = 0;
        ownGivenUp = 0;
        quietFirst = false;
    }

    // Its sends whose answers may still come are owed: as many as went out and were not answered
    // by one of its own (an answer alike the one taken); the ones given up on are owed already.
    void SettleOwnAnswers(const MODBUS_STACK &r, qsizetype ownAnswers)
    {
        const qsizetype outstanding = std::max<qsizetype>(0, sends - ownAnswers);
        for (qsizetype n = ownGivenUp; n < outstanding; ++n)
            GaveUp(r);
        for (qsizetype n = outstanding; n < ownGivenUp; ++n) {
            const auto own = std::find_if(owed.rbegin(), owed.rend(), [&r](const OwedRead &o) { return Same(o, r); });
            if (own != owed.rend())
                owed.erase(std::next(own).base());
        }
    }

    // One more answer (or stray answer) to the read on the line, towards a run of alike ones.
    void Tally(const QByteArray &pdu, int others)
    {
        // Where a late answer would not stand out, or one other read may still send several,
        // answers queued in the converter come out first.
        quietFirst = judged == 0 && (others >= 2 || !KnownQuick());
        ++judged;
        answers.append(pdu);
        if (alike > 0 && pdu == lastAnswer) {
            ++alike;
        } else {
            lastAnswer = pdu;
            alike = 1;
        }
    }

    enum class Verdict : uint8_t { Deliver, Confirmed, Again, Unconfirmed };

    // What becomes of an answer that checks out for the request on the line (its PDU).
    Verdict Judge(const QByteArray &pdu, Ending ending)
    {
        const MODBUS_STACK &r = *current;
        // Only a read is sent again; a write's echo names its start and count.
        if (r.FunctionCode != 3)
            return Verdict::Deliver;
        const int others = OthersOwed(r, ending == Ending::Exception);
        if (alike == 0 && others == 0)
            return Verdict::Deliver;
        Tally(pdu, others);
        if (alike >= AlikeNeeded) {
            // Each answer unlike the one taken was owed by another read, and stood in for one of
            // its own, which may still come.
            const auto foreign = std::count_if(answers.begin(), answers.end(), [&pdu](const QByteArray &a) { return a != pdu; });
            for (qsizetype i = 0; i < foreign; ++i)
                Unasked(r.RegisterCount, &r);
            SettleOwnAnswers(r, answers.size() - foreign);
            if (foreign > 0) {
                StepEvent();
                outOfTurnNs = stepEventNs;
            } else if (KnownQuick()) {
                // Answers of another read would have broken the run: on a line that answers well
                // within the time-out, none of those is still coming, and the converter did not hear
                // what it was asked while silent. (Its own late answers would have made the same run.)
                if (ending == Ending::Reply && !OwedHeard(r))
                    ResetStep();
                else
                    owed.erase(std::remove_if(owed.begin(), owed.end(), [](const OwedRead &o) { return o.silent; }),
                               owed.end());
            }
            return Verdict::Confirmed;
        }
        if (judged < 2 * AlikeNeeded)
            return Verdict::Again;
        // Any of its answers may have been another's, and its own may all still come.
        SettleOwnAnswers(r, 0);
        return Verdict::Unconfirmed;
    }

    // The read on the line goes out again, at once (beyond what can be outwaited, once the line
    // has been quiet).
    void SendAgain(const QByteArray &reply)
    {
        if (traffic)
            Report(*current, ExchangeOutcome::Held, FrameFault::None, 0, reply);
        // The converter answers: what is handed over meanwhile waits its turn.
        q->silent_ = false;
        probeTaken = false;
        held = std::move(current);
        // What is queued in the converter comes out at its usual pace, not a late answer's.
        if (std::exchange(quietFirst, false))
            StartQuietWait(ConfirmQuietFactor, ConfiguredTimeoutMs());
        StartNext();
    }

    // A read that got no answer on a line that answers well within the time-out was most likely
    // lost: it goes out again at once, once (its own late answer, if it comes, holds its own
    // registers). Never a write; and where answers are slow, a time-out is taken for lateness.
    bool RetryAfterTimeOut()
    {
        // A quick line says nothing of another slave (one behind the same gateway, or a scan's
        // next address): its silence is no loss.
        if (!current || current->FunctionCode != 3 || retried || !answering || !transport
            || link != LinkState::Open || !KnownQuick() || current->SlaveAddress != answeredSlave)
            return false;
        if (traffic)
            Report(*current, ExchangeOutcome::NoAnswer);
        GaveUp(*current);
        ++ownGivenUp;
        retried = true;
        retryAfterMs = currentTimeoutMs;
        held = std::move(current);
        StartNext();
        return true;
    }

    // An answer time measured (a late answer's too): a converter slower than the configured
    // time-out is reported and served with a longer one until its answers are quick again.
    void NoteAnswerTime(int answerMs)
    {
        answerMs = std::clamp(answerMs, 0, 24 * 3600 * 1000);
        lastAnswerMs = answerMs;
        const int configured = ConfiguredTimeoutMs();
        if (answerMs > configured)
            Notify(Dispatch::SlowAnswer, answerMs);
        const int fitting = TimeoutFitting(answerMs);
        if (answerMs > configured && fitting > TimeoutMs()) {
            grownTimeoutMs = fitting;
            quickAnswers = 0;
            if (current && transport) {
                // The request on the line may wait as long.
                transport->ExtendReplyTimeout(fitting);
                deadlineAt = std::max(deadlineAt, sentNs + int64_t{fitting + DeadlineMarginMs} * 1000000);
            }
        } else if (grownTimeoutMs > 0) {
            quickAnswers = fitting <= configured ? quickAnswers + 1 : 0;
            if (quickAnswers >= QuickAnswersToRelax) {
                grownTimeoutMs = 0;
                quickAnswers = 0;
            }
        }
    }

    void NoteAnswer(const TransportResult &result)
    {
        answering = true;
        if (current)
            answeredSlave = current->SlaveAddress;
        if (result.answerMs < 0)
            return;
        int ms = std::min(result.answerMs, 24 * 3600 * 1000);
        if (retried && judged == 0 && usualAnswerMs >= 0 && ms > 2 * usualAnswerMs + PromptSlackMs) {
            // The answer to a read sent again after a time-out, later than this line answers: it
            // may be the first send's late answer.
            ms += retryAfterMs;
        } else {
            usualAnswerMs = usualAnswerMs < 0 ? ms : usualAnswerMs + (ms - usualAnswerMs) / 8;
        }
        NoteAnswerTime(ms);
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
            t->SetEndSink(nullptr, nullptr);
            t->Close();
            // We may be inside one of its signals.
            t->deleteLater();
        }
        link = LinkState::Closed;
        for (Record *request : {&current, &held}) {
            if (*request) {
                if (traffic)
                    Report(**request, ExchangeOutcome::LinkFailed);
                EndRequest(std::move(*request), Ending::NoReply);
            }
        }
        ResetStep();
        ForgetAnswers();
        straysMeanwhile.clear();
        strayResend.stop();
        // Another link may reach another converter.
        answering = false;
        lastAnswerMs = -1;
        outOfTurnNs = INT64_MIN / 2;
        usualAnswerMs = -1;
        answeredSlave = -1;
        grownTimeoutMs = 0;
        quickAnswers = 0;
        EndAllWaiting(FrameFault::LinkClosed);
        q->silent_ = false;
        probeTaken = false;
    }

    // fault and reply tell the traffic log why a NoReply ending could not use what came.
    // taken: the PDU of the answer it ends with.
    void FinishCurrent(Ending ending, uint32_t exceptionCode = 0, FrameFault fault = FrameFault::None,
                       const QByteArray &reply = {}, bool confirmed = false, const QByteArray &taken = {})
    {
        // The deadline timer is left running while requests follow each other: it finds the next
        // request's moment; the pump stops it once the line rests.
        auto request = std::move(current);
        if (!request)
            return;
        SettleStrays(*request, taken);
        if (traffic)
            ReportEnd(*request, ending, exceptionCode, fault, reply, confirmed);
        if (ending == Ending::TimeOut) {
            GaveUp(*request);
            answering = false;
        }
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
            StartQuietWait(QuietFactor, TimeoutMs());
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
                ForgetAnswers();
            }
            ++sends;
            ++sendSerial;
            const QByteArray pdu = BuildPdu(*current);
            currentTimeoutMs = TimeoutMs();
            // One clock read a request; the timer is set again only when it is not running.
            sentNs = clock.nsecsElapsed();
            deadlineAt = sentNs + int64_t{currentTimeoutMs + DeadlineMarginMs} * 1000000;
            if (firstSendMs < 0)
                firstSendMs = QDeadlineTimer::current().deadline();
            transport->Send(current->SlaveAddress, pdu, currentTimeoutMs);
            // A transport that times the request itself reports its end: a timer of ours would
            // cost a registration and a removal per chain of requests, for nothing.
            if (!deadline.isActive() && !(transport && transport->TimesRequestOnLine()))
                deadline.start(TimeoutMs() + DeadlineMarginMs);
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
        case Dispatch::SlowAnswer:
            if (item.epoch == epoch) {
                const auto call = q->OnSlowAnswer;
                if (call)
                    Guarded([&] { call(item.code); });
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
                NoteAnswer(result);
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
            if (RetryAfterTimeOut())
                return;
            ending = Ending::TimeOut;
            break;
        case TransportResult::Failed:
            ending = Ending::NoReply;
            break;
        }
        // The transport reports from the event loop, never from inside Exchange: deliver now
        // rather than a turn later (the next request, if any, is on the line already).
        pumpingNow = !pumping;
        FinishCurrent(ending, exceptionCode, fault, result.frame, confirmed,
                      ending == Ending::Reply || ending == Ending::Exception ? result.pdu : QByteArray());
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
        if (transport)
            transport->Abort();
        if (!RetryAfterTimeOut())
            FinishCurrent(Ending::TimeOut);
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
        q->lastConnectionError_ = reason;
        q->lastConnectionErrorCode_ = code;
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

    void OnStrayAnswer(const QByteArray &pdu, bool early, int answerMs)
    {
        if (answerMs >= 0 && !early)
            NoteAnswerTime(answerMs);
        // Passed over as too early for the read on the line, but it would fit it: on a line with
        // no wire time it may be its answer, else another read's late one. The read goes out again
        // at once and its answers are compared, this one first. (From the event loop: the
        // transport is still reading.)
        if (!early || !KeepsStep() || !current || current->FunctionCode != 3 || !FitsRead(*current, pdu)) {
            CameUnasked(pdu);
            return;
        }
        if (judged + 1 >= 2 * AlikeNeeded) {
            CameUnasked(pdu);   // it has had its answers: its time-out ends it
            return;
        }
        // It came sooner than the wire allows: a quick answer, if it is this read's.
        if (answerMs >= 0) {
            const int ms = std::min(answerMs, 24 * 3600 * 1000);
            usualAnswerMs = usualAnswerMs < 0 ? ms : usualAnswerMs + (ms - usualAnswerMs) / 8;
        }
        Tally(pdu, OthersOwed(*current, pdu.size() == 2));
        // Its own answer may still come.
        answering = true;
        GaveUp(*current);
        ++ownGivenUp;
        strayResendSerial = sendSerial;
        strayResend.start();
    }

    void ResendAfterStray()
    {
        if (!current || sendSerial != strayResendSerial || !transport)
            return;
        transport->Abort();
        SendAgain({});
    }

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
        p.tls = tls && q->type_ == mtTCPIP;
        p.tlsFiles = tlsFiles;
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
    d->strayResend.setSingleShot(true);
    d->strayResend.setInterval(0);
    connect(&d->strayResend, &QTimer::timeout, this, [this] { d->ResendAfterStray(); });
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
        d->transport->SetEndSink(nullptr, nullptr);
        d->transport->Close();
    }
}

void TFastModbus::Exchange(const MODBUS_STACK &request)
{
    Record copy = CopyOf(request);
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
    lastConnectionError_.clear();
    lastConnectionErrorCode_ = 0;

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
    t->SetQuietWhileIdle(d->quietWhileIdle);
    d->transport = t;
    t->SetEndSink([](void *owner, const TransportResult &r) { static_cast<Private *>(owner)->OnFinished(r); }, d.get());
    connect(t, &ModbusTransport::Finished, this, [this](const TransportResult &r) { d->OnFinished(r); });
    connect(t, &ModbusTransport::Connected, this, [this] { d->OnConnected(); });
    connect(t, &ModbusTransport::ConnectionFailed, this,
            [this](int code, const QString &reason) { d->OnConnectionFailed(code, reason); });
    connect(t, &ModbusTransport::Lost, this, [this](const QString &reason) { d->OnLost(reason); });
    connect(t, &ModbusTransport::LineActivity, this, [this] { d->OnLineActivity(); });
    connect(t, &ModbusTransport::StrayAnswer, this,
            [this](const QByteArray &pdu, bool early, int answerMs) { d->OnStrayAnswer(pdu, early, answerMs); });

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

void TFastModbus::SetTls(bool tls, const TlsFiles &files)
{
    d->tls = tls;
    d->tlsFiles = files;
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

void TFastModbus::SetQuietWhileIdle(bool quiet)
{
    d->quietWhileIdle = quiet;
    if (d->transport)
        d->transport->SetQuietWhileIdle(quiet);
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

int TFastModbus::LastAnswerMs() const
{
    return d->lastAnswerMs;
}

int TFastModbus::TimeOutInUse() const
{
    return d->TimeoutMs();
}

bool TFastModbus::ConverterSlow() const
{
    return d->grownTimeoutMs > d->ConfiguredTimeoutMs();
}
