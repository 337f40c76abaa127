#include "support/inprocess_transport.h"

#include "link/modbus_frames.h"

namespace {

QString FailureText(OpenFailure why)
{
    switch (why) {
    case OpenFailure::NoSuchDevice:
        return QStringLiteral("no such device");
    case OpenFailure::PermissionDenied:
        return QStringLiteral("permission denied");
    case OpenFailure::Busy:
        return QStringLiteral("in use by another program");
    case OpenFailure::None:
    case OpenFailure::Other:
        break;
    }
    return QStringLiteral("cannot be opened");
}

bool IsException(const QByteArray &pdu)
{
    return !pdu.isEmpty() && (static_cast<uint8_t>(pdu.at(0)) & 0x80) != 0;
}

} // namespace

void InProcessLine::SetPortFails(int comIndex, OpenFailure why)
{
    failingPorts_.insert(comIndex, why);
}

bool InProcessLine::PortFails(int comIndex, OpenFailure *why) const
{
    const auto it = failingPorts_.constFind(comIndex);
    if (it == failingPorts_.constEnd())
        return false;
    if (why)
        *why = it.value();
    return true;
}

QList<RequestRecord> InProcessLine::Requests() const
{
    QList<RequestRecord> requests;
    requests.reserve(log_.size());
    for (const LoggedRequest &entry : log_)
        requests.append(entry.request);
    return requests;
}

BackendReply InProcessLine::Answer(const LinkParams &link, uint8_t slave, const QByteArray &requestPdu)
{
    LoggedRequest entry;
    entry.request = DecodeRequestPdu(slave, requestPdu);
    entry.link = link;

    BackendReply reply;
    if (link.type != mtRTU && tcpUnit_ && slave != tcpUnit_()) {
        reply.silent = true;
        entry.outcome = QStringLiteral("other unit");
    } else if (rejectionsAt_.contains(entry.request.start)) {
        reply.pdu = ExceptionPdu(entry.request.function, rejectionsAt_.take(entry.request.start));
    } else if (alwaysRejectedAt_.contains(entry.request.start)) {
        reply.pdu = ExceptionPdu(entry.request.function, alwaysRejectedAt_.value(entry.request.start));
    } else if (!rejections_.empty()) {
        const uint8_t code = rejections_.front();
        rejections_.pop_front();
        reply.pdu = ExceptionPdu(entry.request.function, code);
    } else if (silenceNext_ > 0) {
        --silenceNext_;
        reply.silent = true;
    } else if (silent_ || !backend_) {
        reply.silent = true;
    } else {
        reply = backend_->Process(slave, requestPdu);
        // Only a read answered in full can be cut short; the order stays for the next read.
        if (!reply.silent && shortenNext_ > 0 && entry.request.function == 3
            && reply.pdu.size() >= 4 && static_cast<uint8_t>(reply.pdu.at(0)) == 3) {
            --shortenNext_;
            reply.pdu.chop(2);
            reply.pdu[1] = static_cast<char>(reply.pdu.size() - 2);
            entry.outcome = QStringLiteral("short");
        }
    }
    if (entry.outcome.isEmpty()) {
        if (reply.silent)
            entry.outcome = QStringLiteral("silent");
        else if (IsException(reply.pdu) && reply.pdu.size() >= 2)
            entry.outcome = QStringLiteral("exception %1").arg(static_cast<uint8_t>(reply.pdu.at(1)));
        else
            entry.outcome = QStringLiteral("answered");
    }
    log_.append(entry);
    return reply;
}

InProcessTransport::InProcessTransport(InProcessLine *line, const LinkParams &params, QObject *parent)
    : ModbusTransport(parent), line_(line), params_(params)
{
    line_->Attach(this);
}

InProcessTransport::~InProcessTransport()
{
    line_->Detach(this);
}

void InProcessTransport::Unplug(int comIndex)
{
    if (!open_ || params_.type != mtRTU || params_.comIndex != comIndex)
        return;
    ++generation_;
    open_ = false;
    emit Lost(QStringLiteral("the device was removed"));
}

void InProcessTransport::Drop(int errorNumber)
{
    if (!open_ || params_.type == mtRTU)
        return;
    ++generation_;
    open_ = false;
    emit ConnectionFailed(errorNumber, QStringLiteral("the connection broke"));
}

void InProcessLine::DropTcpConnections(int errorNumber)
{
    const QList<InProcessTransport *> transports = transports_;
    for (InProcessTransport *transport : transports)
        transport->Drop(errorNumber);
}

void InProcessLine::UnplugPort(int comIndex)
{
    SetPortFails(comIndex, OpenFailure::NoSuchDevice);
    const QList<InProcessTransport *> transports = transports_;
    for (InProcessTransport *transport : transports)
        transport->Unplug(comIndex);
}

bool InProcessTransport::Open(OpenFailure *failure, QString *reason)
{
    ++generation_;
    if (params_.type == mtRTU) {
        OpenFailure why = OpenFailure::None;
        if (line_->PortFails(params_.comIndex, &why)) {
            if (failure)
                *failure = why;
            if (reason)
                *reason = QStringLiteral("COM%1: %2").arg(params_.comIndex + 1).arg(FailureText(why));
            return false;
        }
        open_ = true;
        line_->NoteOpen();
        return true;
    }
    connecting_ = true;
    Later([this] {
        if (!connecting_)
            return;
        connecting_ = false;
        if (const int refused = line_->TcpRefused()) {
            emit ConnectionFailed(refused, QStringLiteral("connection refused by the in-process line"));
            return;
        }
        open_ = true;
        line_->NoteOpen();
        emit Connected();
    });
    return true;
}

void InProcessTransport::Close()
{
    ++generation_;
    open_ = false;
    connecting_ = false;
}

void InProcessTransport::Send(uint8_t slave, const QByteArray &requestPdu, int timeoutMs)
{
    Q_UNUSED(timeoutMs);
    ++generation_;
    if (!open_) {
        FailLater(QStringLiteral("not open"));
        return;
    }
    // Framed as the real transports frame it, for the traffic log.
    const bool tcp = params_.type != mtRTU;
    if (tcp)
        ++transaction_;
    const auto frame = [&](const QByteArray &pdu) {
        return tcp ? MbapFrame(transaction_, slave, pdu) : RtuFrame(slave, pdu);
    };
    if (traffic_)
        traffic_->FrameSent(frame(requestPdu), tcp ? Framing::Tcp : Framing::Rtu);
    const BackendReply reply = line_->Answer(params_, slave, requestPdu);
    if (reply.silent) {
        // Otherwise nothing comes back and the component's own deadline ends the request.
        if (line_->ImmediateTimeout())
            FinishLater({TransportResult::NoAnswer, {}, QStringLiteral("silent")});
        return;
    }
    if (line_->SpoiledAnswers() != FrameFault::None) {
        FinishLater({TransportResult::Failed, {}, QStringLiteral("spoiled"), line_->SpoiledAnswers(),
                     traffic_ ? frame(reply.pdu) : QByteArray()},
                    line_->LatencyMs());
        return;
    }
    FinishLater({TransportResult::Answered, reply.pdu, {}, FrameFault::None,
                 traffic_ ? frame(reply.pdu) : QByteArray()},
                line_->LatencyMs());
}

void InProcessTransport::Abort()
{
    ++generation_;
}

TransportFactory InProcessTransport::Factory(InProcessLine *line)
{
    return [line](const LinkParams &params) -> std::unique_ptr<ModbusTransport> {
        return std::make_unique<InProcessTransport>(line, params);
    };
}
