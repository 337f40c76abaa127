#pragma once
// An in-process line for window tests: no sockets, no serial devices, no waiting. It logs every
// request and answers from a ModbusBackend (a register map the test fills, or the simulated
// converter's model), or stays silent, or rejects, as the test says.

#include "model/modbus_backend.h"
#include "link/transport.h"

#include <QList>
#include <QSet>
#include <QString>
#include <deque>
#include <functional>
#include <memory>

class InProcessTransport;

struct LoggedRequest {
    RequestRecord request;
    LinkParams link;               // the link it went out on
    QString outcome;               // "answered", "exception N", "silent", "short"
};

// Shared by every transport the component creates during a test, so the log survives
// reconnections.
class InProcessLine {
public:
    explicit InProcessLine(ModbusBackend *backend = nullptr) : backend_(backend) {}

    void SetBackend(ModbusBackend *backend) { backend_ = backend; }
    ModbusBackend *Backend() const { return backend_; }

    // Behaviour of the line.
    void SetSilent(bool silent) { silent_ = silent; }          // nothing answers
    bool Silent() const { return silent_; }
    // With a silent line: true reports the time-out at once instead of letting the component's
    // deadline run out (keeps window tests fast); false lets the real time-out pass.
    void SetImmediateTimeout(bool immediate) { immediateTimeout_ = immediate; }
    bool ImmediateTimeout() const { return immediateTimeout_; }
    void RejectNext(uint8_t exceptionCode) { rejections_.push_back(exceptionCode); }
    // The next request that starts at `start` is refused with this code (others go on).
    void RejectNextAt(uint16_t start, uint8_t exceptionCode) { rejectionsAt_.insert(start, exceptionCode); }
    // Every request that starts at `start` is refused with this code, until told otherwise
    // (0: answered again).
    void RejectEveryAt(uint16_t start, uint8_t exceptionCode)
    {
        if (exceptionCode == 0)
            alwaysRejectedAt_.remove(start);
        else
            alwaysRejectedAt_.insert(start, exceptionCode);
    }
    void SilenceNext(int count = 1) { silenceNext_ += count; }
    void ShortenNext(int count = 1) { shortenNext_ += count; }  // answer one register fewer
    void SetLatencyMs(int ms) { latencyMs_ = ms; }             // delay before an answer
    int LatencyMs() const { return latencyMs_; }

    // Serial ports (by COM index 0..3) that fail to open, and why.
    void SetPortFails(int comIndex, OpenFailure why = OpenFailure::NoSuchDevice);
    void SetPortWorks(int comIndex) { failingPorts_.remove(comIndex); }
    bool PortFails(int comIndex, OpenFailure *why) const;
    // The adapter behind a COM item is pulled out: the port fails to open from now on, and a link
    // open on it is lost (SetPortWorks plugs it back in).
    void UnplugPort(int comIndex);
    // TCP connections: refused with this error number (0 = they succeed).
    void SetTcpRefused(int errorNumber) { tcpRefused_ = errorNumber; }
    int TcpRefused() const { return tcpRefused_; }
    // Every open TCP connection breaks now, with this error number.
    void DropTcpConnections(int errorNumber);
    // TCP: the converter hears only the unit id this returns (unset: every unit id); a request to
    // another one goes unanswered, as a converter on a LAN leaves it.
    void SetTcpUnit(std::function<int()> unit) { tcpUnit_ = std::move(unit); }
    // Every answer comes back spoiled this way (CRC, another slave or unit id ...) and is refused
    // by the transport; FrameFault::None: answers come back whole.
    void SpoilAnswers(FrameFault fault) { spoilAnswers_ = fault; }
    FrameFault SpoiledAnswers() const { return spoilAnswers_; }

    // What went out.
    const QList<LoggedRequest> &Log() const { return log_; }
    QList<RequestRecord> Requests() const;
    void ClearLog() { log_.clear(); }
    int OpenCount() const { return openCount_; }           // how many times a link was opened

    // Used by the transport.
    BackendReply Answer(const LinkParams &link, uint8_t slave, const QByteArray &requestPdu);
    void NoteOpen() { ++openCount_; }
    void Attach(InProcessTransport *transport) { transports_.append(transport); }
    void Detach(InProcessTransport *transport) { transports_.removeAll(transport); }

private:
    ModbusBackend *backend_;
    bool silent_ = false;
    bool immediateTimeout_ = true;
    std::deque<uint8_t> rejections_;
    QHash<uint16_t, uint8_t> rejectionsAt_;
    QHash<uint16_t, uint8_t> alwaysRejectedAt_;
    int silenceNext_ = 0;
    int shortenNext_ = 0;
    int latencyMs_ = 0;
    QHash<int, OpenFailure> failingPorts_;
    int tcpRefused_ = 0;
    std::function<int()> tcpUnit_;
    FrameFault spoilAnswers_ = FrameFault::None;
    QList<LoggedRequest> log_;
    int openCount_ = 0;
    QList<InProcessTransport *> transports_;
};

class InProcessTransport : public ModbusTransport {
    Q_OBJECT
public:
    InProcessTransport(InProcessLine *line, const LinkParams &params, QObject *parent = nullptr);
    ~InProcessTransport() override;

    bool Open(OpenFailure *failure, QString *reason) override;
    void Close() override;
    bool IsOpen() const override { return open_; }
    void Send(uint8_t slave, const QByteArray &requestPdu, int timeoutMs) override;
    void Abort() override;
    bool NeedsQuietLineAfterTimeout() const override { return false; }

    // The device under an open RTU link went away.
    void Unplug(int comIndex);
    // An open TCP connection broke.
    void Drop(int errorNumber);

    // A factory for TFastModbus::SetTransportFactory.
    static TransportFactory Factory(InProcessLine *line);

private:
    InProcessLine *line_;
    LinkParams params_;
    bool open_ = false;
    bool connecting_ = false;
    uint16_t transaction_ = 0;   // TCP: the MBAP transaction id of the last request
};
