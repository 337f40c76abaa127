#include "link/rtu_tcp_transport.h"

#include "link/tcp_transport.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <algorithm>

namespace {

constexpr int MinTimeoutMs = 10;
constexpr qint64 ReadChunk = 4096;
constexpr int MaxChunksPerTurn = 16;

} // namespace

RtuTcpTransport::RtuTcpTransport(const LinkParams &params, QObject *parent)
    : ModbusTransport(parent), params_(params)
{
    clock_.start();
    for (QTimer *t : {&replyTimer_, &quietTimer_}) {
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
    }
    connect(&replyTimer_, &QTimer::timeout, this, [this] {
        if (!waiting_)
            return;
        const int64_t left = replyDueNs_ - Now();
        if (left > 0) {
            replyTimer_.start(int((left + 999999) / 1000000));
            return;
        }
        GiveUp();
        Finish({TransportResult::NoAnswer, {}, QStringLiteral("no answer")});
    });
    connect(&quietTimer_, &QTimer::timeout, this, [this] {
        lost_ = false;
        reader_.Clear();
    });
}

RtuTcpTransport::~RtuTcpTransport()
{
    DropSocket();
}

bool RtuTcpTransport::Open(OpenFailure *failure, QString *reason)
{
    if (failure)
        *failure = OpenFailure::None;
    if (reason)
        reason->clear();
    ++generation_;
    DropSocket();
    const QHostAddress address(params_.host);
    if (address.isNull()) {
        Later([this] { Fail(SocketErrorNumber::HostNotFound, QStringLiteral("invalid address ") + params_.host); });
        return true;
    }
    socket_ = new QTcpSocket(this);
    connect(socket_, &QAbstractSocket::connected, this, [this] {
        socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        open_ = true;
        emit Connected();
    });
    connect(socket_, &QIODevice::readyRead, this, [this] { OnReadyRead(); });
    connect(socket_, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (!socket_)
            return;
        const QString text = socket_->errorString();
        Fail(OperatorErrorNumber(error, text), text);
    });
    connect(socket_, &QAbstractSocket::disconnected, this, [this] {
        if (open_)
            Fail(SocketErrorNumber::ConnectionReset, QStringLiteral("connection closed by the device server"));
    });
    socket_->connectToHost(address, params_.port, QIODevice::ReadWrite | QIODevice::Unbuffered);
    return true;
}

void RtuTcpTransport::Close()
{
    ++generation_;
    open_ = false;
    waiting_ = false;
    givenUp_ = 0;
    replyTimer_.stop();
    quietTimer_.stop();
    DropSocket();
}

void RtuTcpTransport::DropSocket()
{
    reader_.Clear();
    lost_ = false;
    if (!socket_)
        return;
    disconnect(socket_, nullptr, this, nullptr);
    socket_->abort();
    socket_->deleteLater();
    socket_ = nullptr;
}

void RtuTcpTransport::Send(uint8_t slave, const QByteArray &requestPdu, int timeoutMs)
{
    Q_ASSERT_X(!waiting_, "RtuTcpTransport::Send", "one request at a time");
    ++generation_;
    if (requestPdu.isEmpty() || !open_ || !socket_) {
        FailLater(QStringLiteral("not connected"));
        return;
    }
    // Part of a frame left from before belongs to no answer of this request.
    if (reader_.Current() != RtuAnswerReader::State::Empty && !lost_) {
        PassOver(reader_.Frame(), FrameFault::NoRequest);
        reader_.Clear();
    }
    slave_ = lastSlave_ = slave;
    waiting_ = true;
    sentNs_ = Now();
    const int timeout = std::max(timeoutMs, MinTimeoutMs);
    replyDueNs_ = sentNs_ + int64_t{timeout} * 1000000;
    replyTimer_.start(timeout);
    const QByteArray frame = RtuFrame(slave, requestPdu);
    if (socket_->write(frame) < 0) {
        const QString text = socket_->errorString();
        const int code = OperatorErrorNumber(socket_->error(), text);
        Later([this, code, text] { Fail(code, text); });
        return;
    }
    if (traffic_)
        traffic_->FrameSent(frame, Framing::Rtu);
}

void RtuTcpTransport::Abort()
{
    ++generation_;
    if (waiting_)
        GiveUp();
    waiting_ = false;
    replyTimer_.stop();
}

void RtuTcpTransport::ExtendReplyTimeout(int timeoutMs)
{
    if (waiting_)
        replyDueNs_ = std::max(replyDueNs_, sentNs_ + int64_t{timeoutMs} * 1000000);
}

void RtuTcpTransport::GiveUp()
{
    if (givenUp_ == int(givenUpNs_.size())) {
        std::copy(givenUpNs_.begin() + 1, givenUpNs_.end(), givenUpNs_.begin());
        --givenUp_;
    }
    givenUpNs_[size_t(givenUp_++)] = sentNs_;
}

void RtuTcpTransport::OnReadyRead()
{
    char chunk[ReadChunk];
    for (int turn = 0; socket_ && turn < MaxChunksPerTurn; ++turn) {
        const qint64 got = socket_->read(chunk, ReadChunk);
        if (!socket_)
            return;
        if (got < 0) {
            if (socket_->error() == QAbstractSocket::RemoteHostClosedError)
                Fail(SocketErrorNumber::ConnectionReset, QStringLiteral("connection closed by the device server"));
            else
                Fail(OperatorErrorNumber(socket_->error(), socket_->errorString()), socket_->errorString());
            return;
        }
        if (got == 0)
            return;
        emit LineActivity();
        Take(chunk, got);
        if (got < ReadChunk)
            return;
    }
}

void RtuTcpTransport::Take(const char *data, qsizetype size)
{
    for (qsizetype at = 0; at < size && socket_;) {
        if (lost_) {
            // Everything until the stream goes quiet is passed over.
            if (traffic_)
                traffic_->FrameIgnored(QByteArray(data + at, size - at), Framing::Rtu, FrameFault::Unsizable);
            quietTimer_.start(ResyncQuietMs);
            return;
        }
        qsizetype used = 0;
        const RtuAnswerReader::State state = reader_.Append(data + at, size - at, &used);
        at += used;
        if (state == RtuAnswerReader::State::Partial || state == RtuAnswerReader::State::Empty)
            return;
        const QByteArray frame = reader_.Frame();
        reader_.Clear();
        if (state == RtuAnswerReader::State::Unusable) {
            lost_ = true;
            quietTimer_.start(ResyncQuietMs);
            if (waiting_) {
                Finish({TransportResult::Failed, {}, QStringLiteral("an answer of a function that cannot be sized"),
                        FrameFault::Unsizable, traffic_ ? frame : QByteArray()});
            } else if (traffic_) {
                traffic_->FrameIgnored(frame, Framing::Rtu, FrameFault::Unsizable);
            }
            continue;
        }
        if (!waiting_) {
            PassOver(frame, FrameFault::NoRequest);
            continue;
        }
        QByteArray pdu;
        switch (CheckRtuFrame(frame, slave_, &pdu)) {
        case RtuFrameCheck::Good: {
            givenUp_ = 0;
            TransportResult answered{TransportResult::Answered, pdu, {}, FrameFault::None,
                                     traffic_ ? frame : QByteArray()};
            answered.answerMs = AnswerMsOf(Now() - sentNs_);
            Finish(answered);
            break;
        }
        case RtuFrameCheck::OtherSlave:
            // Another converter behind the same server: not an answer to this request.
            if (traffic_)
                traffic_->FrameIgnored(frame, Framing::Rtu, FrameFault::OtherSlave);
            break;
        case RtuFrameCheck::BadCrc:
            Finish({TransportResult::Failed, {}, QStringLiteral("CRC error"), FrameFault::BadCrc,
                    traffic_ ? frame : QByteArray()});
            break;
        case RtuFrameCheck::TooShort:
            Finish({TransportResult::Failed, {}, QStringLiteral("frame too short"), FrameFault::TooShort,
                    traffic_ ? frame : QByteArray()});
            break;
        }
    }
}

void RtuTcpTransport::PassOver(const QByteArray &frame, FrameFault why)
{
    if (traffic_)
        traffic_->FrameIgnored(frame, Framing::Rtu, why);
    QByteArray pdu;
    if (CheckRtuFrame(frame, lastSlave_, &pdu) != RtuFrameCheck::Good)
        return;
    // With nothing on the line it can only be late: the answer to the oldest request given up on.
    int answerMs = -1;
    if (givenUp_ > 0) {
        answerMs = AnswerMsOf(Now() - givenUpNs_[0]);
        std::copy(givenUpNs_.begin() + 1, givenUpNs_.end(), givenUpNs_.begin());
        --givenUp_;
    }
    emit StrayAnswer(pdu, false, answerMs);
}

void RtuTcpTransport::Finish(const TransportResult &result)
{
    waiting_ = false;
    replyTimer_.stop();
    ReportEnd(result);
}

void RtuTcpTransport::Fail(int code, const QString &reason)
{
    const bool wasWaiting = waiting_;
    waiting_ = false;
    open_ = false;
    replyTimer_.stop();
    quietTimer_.stop();
    ++generation_;
    DropSocket();
    if (wasWaiting)
        ReportEnd({TransportResult::Failed, {}, reason});
    emit ConnectionFailed(code, reason);
}
