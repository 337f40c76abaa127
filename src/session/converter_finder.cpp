/*
 * Builds lists of probe candidates for serial and socket links and runs them one at a time, over a
 * link and a session created afresh for each scan. `Start` resets the state and queues `Next` from
 * the event loop. `Next` skips the candidates ruled out, opens or reuses a link, and `Ask` sends
 * one read of three registers. An answer, an exception, no answer or a refused connection each end
 * in `CandidateOver`, which counts the candidate and queues `Next` again. `attempt_` grows on
 * every request and every stop, so callbacks left over from an earlier candidate or scan are
 * ignored.
 */
#include "session/converter_finder.h"

#include "core/big_endian.h"
#include "core/converter_registers.h"
#include "link/fast_modbus.h"
#include "link/modbus_frames.h"
#include "session/converter.h"
#include "session/converter_session.h"

#include <QTimer>
#include <algorithm>

namespace {

// Slave 1 + function 1 + start 2 + count 2 + CRC 2 = 8 bytes.
constexpr int RequestBytes = 8;                  // slave, function, start, count, CRC
// This gives 11 bytes.
constexpr int AnswerBytes = 3 + 2 * 3 + 2;       // slave, function, byte count, 3 registers, CRC
// A socket candidate's connect time-out, shared by all its units.
constexpr int FindConnectTimeoutMs = 1000;

// The host is lower-cased, so "PLC.local" and "plc.local" at port 502 are one endpoint,
// "plc.local:502".
QString EndpointOf(const ConverterLinkSettings &link)
{
    return QStringLiteral("%1:%2").arg(link.host.toLower()).arg(link.port);
}

} // namespace

bool LooksLikeConverter(const uint8_t *r, int *major, int *minor, uint32_t *factoryNumber)
{
    // The outputs are written even when the check fails. Byte 0x25 gives minor 25, while 0x1A
    // yields minor 20 but fails the BCD test. The factory number is the big-endian value of
    // r[2..5].
    const int hi = r[0], lo = r[1];
    *major = hi;
    *minor = 10 * (lo >> 4) + (lo & 0x0F);
    *factoryNumber = ReadLongBE(r + 2);
    const bool bcd = (lo >> 4) <= 9 && (lo & 0x0F) <= 9;
    return hi >= 1 && hi <= 99 && bcd && *factoryNumber != 0 && *factoryNumber != 0xFFFFFFFFu;
}

int SerialProbeTimeoutMs(int baudRate, SerialParity parity, int marginMs)
{
    const SerialTiming timing = SerialTiming::For(baudRate, parity != SerialParity::None);
    const int64_t ns = timing.WireNs(RequestBytes) + timing.silence35Ns + timing.WireNs(AnswerBytes);
    // Nanoseconds are rounded up to whole milliseconds, so 12.3 ms of wire time becomes 13. The
    // margin is at least 1 ms.
    return int((ns + 999999) / 1000000) + std::max(marginMs, 1);
}

QList<FindCandidate> SerialCandidates(const QString &device, const QList<int> &slaves, int marginMs,
                                      const QList<int> &speeds)
{
    // No speeds given means every speed the port can be set to.
    QList<int> speedList = speeds;
    if (speedList.isEmpty())
        speedList = QList<int>(std::begin(ConverterPortSpeeds), std::end(ConverterPortSpeeds));
    // `RtuSlaveAddress` always comes first. Slaves outside 1..255, or already listed, are dropped.
    QList<int> slaveList{RtuSlaveAddress};
    for (int s : slaves) {
        if (s >= 1 && s <= 255 && !slaveList.contains(s))
            slaveList.append(s);
    }
    QList<FindCandidate> list;
    // Slave is the outer loop and parity the inner one: two slaves at eight speeds give 48
    // candidates.
    for (int slave : slaveList) {
        for (int speed : speedList) {
            for (SerialParity parity : {SerialParity::None, SerialParity::Even, SerialParity::Odd}) {
                FindCandidate c;
                c.link.link = LinkKind::Serial;
                c.link.device = device;
                c.link.baudRate = speed;
                c.link.parity = parity;
                c.link.slave = slave;
                c.timeoutMs = SerialProbeTimeoutMs(speed, parity, marginMs);
                c.link.replyTimeoutMs = c.timeoutMs;
                list.append(c);
            }
        }
    }
    return list;
}

QList<FindCandidate> SocketCandidates(LinkKind kind, const QStringList &hosts, const QList<int> &ports,
                                      const QList<int> &unitsOrSlaves, int timeoutMs)
{
    QList<FindCandidate> list;
    for (const QString &host : hosts) {
        for (int port : ports) {
            for (int unit : unitsOrSlaves) {
                FindCandidate c;
                c.link.link = kind;
                c.link.host = host;
                c.link.port = quint16(port);
                // Unit and slave are set alike, so one candidate serves both Modbus TCP and RTU
                // over TCP. A value above 255 wraps, so 256 becomes 0.
                c.link.unit = unit & 0xFF;
                c.link.slave = unit & 0xFF;
                c.link.connectTimeoutMs = FindConnectTimeoutMs;
                // A time-out below 10 ms is raised to 10.
                c.timeoutMs = std::max(timeoutMs, 10);
                c.link.replyTimeoutMs = c.timeoutMs;
                list.append(c);
            }
        }
    }
    return list;
}

QList<int> DefaultScanUnits()
{
    QList<int> units;
    for (int u = 1; u <= 247; ++u)
        units.append(u);
    units.append(255);
    return units;
}

ConverterFinder::ConverterFinder(ConverterTransportFactory factory, QObject *parent)
    : QObject(parent), factory_(std::move(factory))
{
}

ConverterFinder::~ConverterFinder()
{
    if (link_)
        link_->Disconnect();
}

// Candidates that `SkipCandidate` would pass over are counted too.
qint64 ConverterFinder::MostTotalMs(const QList<FindCandidate> &candidates)
{
    qint64 total = 0;
    for (const FindCandidate &c : candidates)
        total += c.timeoutMs;
    return total;
}

qint64 ConverterFinder::MostLeftMs() const
{
    qint64 left = 0;
    // The current candidate is always counted; a later one only while `SkipCandidate` does not yet
    // rule it out. With `at_` at -1 the count starts at 0.
    for (int i = std::max(at_, 0); i < candidates_.size(); ++i) {
        if (i == at_ || !SkipCandidate(candidates_.at(i)))
            left += candidates_.at(i).timeoutMs;
    }
    return left;
}

void ConverterFinder::Start(const QList<FindCandidate> &candidates)
{
    // Ends any earlier scan, which emits Finished(false) if that scan was running.
    Stop(false);
    candidates_ = candidates;
    found_.clear();
    problem_.clear();
    refusedEndpoint_.clear();
    // `Next` increments first, so the first candidate tried is 0.
    at_ = -1;
    done_ = 0;
    running_ = true;
    // A link of its own: a fresh one for every scan, so that nothing of an earlier line's step
    // keeping or slowness carries over.
    link_ = new TFastModbus(this);
    if (factory_)
        link_->SetTransportFactory(factory_);
    link_->SetLocalExceptF(true);
    session_ = new ConverterSession(link_, this);
    // Ignores a repeated connect or one after a stop; otherwise it asks the current candidate.
    link_->OnTCPConnected = [this](uint32_t, uint32_t) {
        if (!running_ || connected_)
            return;
        connected_ = true;
        Ask();
    };
    link_->OnTCP_Error = [this](uint32_t, uint32_t, int32_t) {
        if (running_)
            OnConnectFailed();
    };
    // The captured run drops this call if a `Stop` or a new `Start` came in between.
    QTimer::singleShot(0, this, [this, run = attempt_] {
        if (running_ && run == attempt_)
            Next();
    });
}

void ConverterFinder::Cancel()
{
    if (running_)
        Stop(true);
}

void ConverterFinder::Stop(bool cancelled)
{
    const bool wasRunning = running_;
    running_ = false;
    // Every callback and queued `Next` carrying an older run now fails its check.
    ++attempt_;
    connected_ = false;
    connectedAt_ = -1;
    // These objects are released with `deleteLater`, since `Stop` can be reached while one of
    // their callbacks is still on the stack, for example through a `Cancel` from a DeviceFound
    // slot.
    if (session_) {
        session_->deleteLater();
        session_ = nullptr;
    }
    if (link_) {
        link_->OnTCPConnected = nullptr;
        link_->OnTCP_Error = nullptr;
        link_->Disconnect();
        link_->deleteLater();
        link_ = nullptr;
    }
    // Finished is emitted at most once per scan, because `running_` is already false on a second
    // call.
    if (wasRunning)
        emit Finished(cancelled);
}

bool ConverterFinder::SameEndpoint(const ConverterLinkSettings &a, const ConverterLinkSettings &b) const
{
    // Serial links never match, so each serial candidate opens its port afresh.
    return a.OverSocket() && a.link == b.link && EndpointOf(a) == EndpointOf(b);
}

bool ConverterFinder::SkipCandidate(const FindCandidate &c) const
{
    // A socket candidate is skipped only when it is at the endpoint that refused last.
    if (c.link.OverSocket())
        return !refusedEndpoint_.isEmpty() && EndpointOf(c.link) == refusedEndpoint_;
    // A serial device answers at one speed and parity: once found, its other settings are not asked.
    for (const FoundDevice &f : found_) {
        if (!f.link.OverSocket() && f.link.device == c.link.device && f.link.slave == c.link.slave)
            return true;
    }
    return false;
}

void ConverterFinder::Next()
{
    for (;;) {
        ++at_;
        // `done_` is set to the total so progress ends full even when candidates were skipped.
        // `Stop(false)` then emits Finished(false).
        if (at_ >= candidates_.size()) {
            done_ = Total();
            emit Progress(done_, Total());
            Stop(false);
            return;
        }
        if (!SkipCandidate(candidates_.at(at_)))
            break;
        // A skipped candidate counts as done without costing its time-out.
        ++done_;
    }
    emit Progress(done_, Total());
    // A Progress slot may have cancelled the scan.
    if (!running_)
        return;
    const FindCandidate &c = candidates_.at(at_);
    // An open connection is reused only for a socket candidate at the same endpoint and link kind.
    const bool keep = connected_ && connectedAt_ >= 0 && SameEndpoint(candidates_.at(connectedAt_).link, c.link);
    if (keep) {
        // The time-out is clamped to 1..65535 ms to fit 16 bits.
        link_->SetTimeOut(uint16_t(std::clamp(c.timeoutMs, 1, 65535)));
        connectedAt_ = at_;
        Ask();
        return;
    }
    connected_ = false;
    link_->Disconnect();
    ApplyLinkSettings(link_, c.link);
    link_->SetTimeOut(uint16_t(std::clamp(c.timeoutMs, 1, 65535)));
    connectedAt_ = at_;
    if (!c.link.OverSocket()) {
        if (!link_->Connect()) {
            // A serial port that does not open ends the whole scan. `problem_` holds the open
            // error, or the device name when the error is empty.
            problem_ = link_->LastOpenError().isEmpty() ? c.link.device : link_->LastOpenError();
            Stop(false);
            return;
        }
        connected_ = true;
        Ask();
        return;
    }
    link_->Connect();   // Ask() once connected; a refused port is passed over
}

void ConverterFinder::Ask()
{
    const FindCandidate &c = candidates_.at(at_);
    // The fresh run number marks this request. The candidate index goes in as its low 16 bits.
    const RequestId id{RequestOwner::LinkProbe, 0, uint16_t(at_ & 0xFFFF), ++attempt_};
    RequestHandlers handlers;
    handlers.OnReply = SessionReply<&ConverterFinder::OnReply>(this);
    handlers.OnNoReply = SessionReply<&ConverterFinder::OnNoReply>(this);
    handlers.OnError = SessionError<&ConverterFinder::OnError>(this);
    // Reads only: the version and the factory number, one request.
    session_->Read(id, c.link.Slave(), RegVersija, 3, handlers);
}

void ConverterFinder::CandidateOver()
{
    ++done_;
    // Incremented again so a late answer to this candidate no longer matches.
    const uint32_t run = ++attempt_;
    // From the event loop: the link's own handler is still on the stack.
    QTimer::singleShot(0, this, [this, run] {
        if (running_ && run == attempt_)
            Next();
    });
}

void ConverterFinder::OnReply(const RequestId &id, MODBUS_BODY *reply)
{
    // Drops answers after a stop, and answers to an earlier request.
    if (!running_ || id.run != attempt_)
        return;
    FoundDevice device;
    device.link = candidates_.at(at_).link;
    // The stored link drops the probe's short time-outs: the reply time-out becomes -1 and the
    // connect time-out the settings' default.
    device.link.replyTimeoutMs = -1;
    device.link.connectTimeoutMs = ConverterLinkSettings{}.connectTimeoutMs;
    // Any answer is recorded as found; `converter` records whether the registers look like a
    // converter's.
    device.converter = LooksLikeConverter(reply->Data, &device.firmwareMajor, &device.firmwareMinor, &device.factoryNumber);
    found_.append(device);
    emit DeviceFound(device);
    // A DeviceFound slot may have cancelled the scan.
    if (running_)
        CandidateOver();
}

void ConverterFinder::OnError(const RequestId &id, uint32_t exceptionCode, uint32_t, uint32_t)
{
    if (!running_ || id.run != attempt_)
        return;
    // A gateway's own answer (path unavailable, target failed to respond): nothing at that unit.
    if (exceptionCode == 0x0A || exceptionCode == 0x0B) {
        CandidateOver();
        return;
    }
    // Any other exception means a device answered. It is recorded with its code and `converter`
    // left false.
    FoundDevice device;
    device.link = candidates_.at(at_).link;
    device.link.replyTimeoutMs = -1;
    device.exceptionCode = int(exceptionCode);
    found_.append(device);
    emit DeviceFound(device);
    if (running_)
        CandidateOver();
}

void ConverterFinder::OnNoReply(const RequestId &id, MODBUS_BODY *)
{
    if (!running_ || id.run != attempt_)
        return;
    // A silent candidate simply counts as done.
    CandidateOver();
}

void ConverterFinder::OnConnectFailed()
{
    // Nothing listens there: its other units or slaves are not asked.
    refusedEndpoint_ = EndpointOf(candidates_.at(at_).link);
    // Cleared so the next candidate does not reuse a connection that never opened.
    connected_ = false;
    CandidateOver();
}
