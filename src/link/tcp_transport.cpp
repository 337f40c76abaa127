#include "link/tcp_transport.h"

#include "link/tls_files.h"

#include <QDateTime>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTcpSocket>
#include <algorithm>

namespace {

constexpr int MinTimeoutMs = 10;
// Reads from the socket in pieces of this size, so a flood never sits in memory at once.
constexpr qint64 ReadChunk = 4096;
constexpr int MaxChunksPerTurn = 16;
// The longest PDU Modbus allows (a function code and 252 bytes).
constexpr qsizetype MaxPduBytes = 253;

bool Says(const QString &text, const char *words)
{
    return text.contains(QLatin1String(words), Qt::CaseInsensitive);
}

} // namespace

int OperatorErrorNumber(QAbstractSocket::SocketError error, const QString &errorString)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return SocketErrorNumber::Refused;
    case QAbstractSocket::RemoteHostClosedError:
        return SocketErrorNumber::ConnectionReset;
    case QAbstractSocket::HostNotFoundError:
        return SocketErrorNumber::HostNotFound;
    case QAbstractSocket::SocketTimeoutError:
        return SocketErrorNumber::TimedOut;
    case QAbstractSocket::NetworkError:
        // Qt folds these system errors into one code; only its text keeps them apart.
        if (Says(errorString, "host unreachable"))
            return SocketErrorNumber::HostUnreachable;
        if (Says(errorString, "network unreachable"))
            return SocketErrorNumber::NetworkUnreachable;
        if (Says(errorString, "timed out"))
            return SocketErrorNumber::TimedOut;
        break;
    default:
        break;
    }
    return SocketErrorNumber::Base + int(error);
}

TcpSocketTransport::TcpSocketTransport(const LinkParams &params, QObject *parent)
    : ModbusTransport(parent), params_(params)
{
    replyTimer_.setSingleShot(true);
    reconnectTimer_.setSingleShot(true);
    clock_.start();
    connect(&replyTimer_, &QTimer::timeout, this, [this] {
        if (!waiting_)
            return;
        const int64_t left = replyDueNs_ - clock_.nsecsElapsed();
        if (left > 0) {
            replyTimer_.start(int((left + 999999) / 1000000));
            return;
        }
        // Part of a frame left behind would swallow the start of the next answer.
        if (state_ == State::Open && reader_.Partial())
            Reconnect();
        GiveUp();
        Finish({TransportResult::NoAnswer, {}, QStringLiteral("no answer")});
    });
    connect(&reconnectTimer_, &QTimer::timeout, this, [this] {
        if (state_ == State::Reconnecting)
            Fail(SocketErrorNumber::TimedOut, QStringLiteral("reconnection timed out"));
    });
}

TcpSocketTransport::~TcpSocketTransport()
{
    DropSocket();
}

bool TcpSocketTransport::Open(OpenFailure *failure, QString *reason)
{
    if (failure)
        *failure = OpenFailure::None;
    if (reason)
        reason->clear();
    ++generation_;
    state_ = State::Connecting;
    if (params_.tls) {
        QString error;
        if (!ClientTlsConfiguration(params_.tlsFiles, &tls_, &error)) {
            // Never a plain connection instead.
            FailConnectionLater(SocketErrorNumber::TlsFiles, error);
            return true;
        }
        const QSslCertificate own = tls_.localCertificate();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        ownCertificate_ = own.isNull()                                               ? OwnCertificate::None
                          : own.expiryDate() < now || own.effectiveDate() > now ? OwnCertificate::Expired
                                                                                     : OwnCertificate::Valid;
    }
    if (!StartSocket())
        FailConnectionLater(SocketErrorNumber::HostNotFound, QStringLiteral("invalid address ") + params_.host);
    return true;
}

void TcpSocketTransport::Close()
{
    ++generation_;
    state_ = State::Closed;
    pending_.reset();
    waiting_ = false;
    givenUpCount_ = 0;
    replyTimer_.stop();
    reconnectTimer_.stop();
    DropSocket();
}

bool TcpSocketTransport::IsOpen() const
{
    return state_ == State::Open || state_ == State::Reconnecting;
}

void TcpSocketTransport::Send(uint8_t slave, const QByteArray &requestPdu, int timeoutMs)
{
    Q_ASSERT_X(!waiting_ && !pending_, "TcpSocketTransport::Send", "one request at a time");
    ++generation_;
    if (requestPdu.isEmpty() || !IsOpen()) {
        FailLater(QStringLiteral("not connected"));
        return;
    }
    const PendingSend send{slave, requestPdu, std::max(timeoutMs, MinTimeoutMs)};
    if (state_ == State::Reconnecting) {
        pending_ = send;
        return;
    }
    SendNow(send);
}

void TcpSocketTransport::SendNow(const PendingSend &send)
{
    ++transaction_;
    unit_ = send.slave;
    waiting_ = true;
    // One clock read a request; the timer is set again only when it is not running (a chain of
    // requests keeps it; it stops when the chain ends).
    sentNs_ = clock_.nsecsElapsed();
    replyDueNs_ = sentNs_ + int64_t{send.timeoutMs} * 1000000;
    if (!replyTimer_.isActive())
        replyTimer_.start(send.timeoutMs);
    // The frame is made on the stack (a request costs no allocation on its way out), unless it
    // is longer than any Modbus PDU.
    char onStack[MbapHeaderSize + MaxPduBytes];
    QByteArray onHeap;
    const qsizetype pduSize = send.pdu.size();
    char *frame = onStack;
    if (pduSize > MaxPduBytes) {
        onHeap.resize(MbapHeaderSize + pduSize);
        frame = onHeap.data();
    }
    WriteMbapFrame(frame, transaction_, send.slave, send.pdu);
    WatchReads(true);
    // Out now, not on the next turn of the event loop (after the reply handlers): what the system
    // does not take at once waits in the socket's buffer and leaves as soon as it can.
    if (socket_->write(frame, MbapHeaderSize + pduSize) < 0) {
        // Said from the event loop, as every ending: this may run inside the component's Exchange.
        const QString text = socket_->errorString();
        FailConnectionLater(OperatorErrorNumber(socket_->error(), text), text);
        return;
    }
    if (traffic_)
        traffic_->FrameSent(QByteArray(frame, MbapHeaderSize + pduSize), Framing::Tcp);
}

void TcpSocketTransport::GiveUp()
{
    if (givenUpCount_ == int(givenUp_.size())) {
        std::copy(givenUp_.begin() + 1, givenUp_.end(), givenUp_.begin());
        --givenUpCount_;
    }
    givenUp_[size_t(givenUpCount_++)] = GivenUp{transaction_, sentNs_};
}

void TcpSocketTransport::ExtendReplyTimeout(int timeoutMs)
{
    // The timer finds the later moment when it fires.
    if (waiting_)
        replyDueNs_ = std::max(replyDueNs_, sentNs_ + int64_t{timeoutMs} * 1000000);
}

void TcpSocketTransport::Abort()
{
    ++generation_;
    if (waiting_)
        GiveUp();
    pending_.reset();
    waiting_ = false;
    replyTimer_.stop();
    // A late answer carries the old transaction id and is dropped; part of a frame would
    // swallow the start of the next answer, so then the connection is replaced.
    if (state_ == State::Open && reader_.Partial())
        Reconnect();
}

bool TcpSocketTransport::StartSocket()
{
    DropSocket();
    const QHostAddress address(params_.host);
    if (address.isNull())
        return false;
    reader_.Clear();
    if (params_.tls) {
        auto *secure = new QSslSocket(this);
        socket_ = secure;
        secure->setSslConfiguration(tls_);
        // The link is up once the session is secured, not when TCP connects: nothing is written
        // before (and what would be is held and encrypted by the socket, never sent plain).
        connect(secure, &QSslSocket::encrypted, this, [this] {
            secured_ = true;
            OnConnected();
        });
        connect(secure, &QSslSocket::sslErrors, this, [this, secure](const QList<QSslError> &errors) {
            const QList<QSslError> counted = TlsErrorsThatCount(errors);
            if (counted.isEmpty()) {
                secure->ignoreSslErrors(errors);
                return;
            }
            QStringList texts;
            for (const QSslError &e : counted)
                texts << e.errorString();
            // The socket ends the handshake with an error next; that error is told by this.
            verifyCode_ = TlsVerificationNumber(counted);
            verifyText_ = texts.join(QStringLiteral("; "));
            FailConnectionLater(verifyCode_, verifyText_);
        });
    } else {
        socket_ = new QTcpSocket(this);
        connect(socket_, &QAbstractSocket::connected, this, [this] { OnConnected(); });
    }
    connect(socket_, &QIODevice::readyRead, this, [this] { OnReadyRead(); });
    connect(socket_, &QAbstractSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError error) { OnSocketError(error); });
    connect(socket_, &QAbstractSocket::disconnected, this, [this] { OnDisconnected(); });
    if (params_.tls) {
        // The TLS socket keeps its own buffer (it decrypts into it).
        static_cast<QSslSocket *>(socket_)->connectToHostEncrypted(address.toString(), params_.port);
        return true;
    }
    // Unbuffered: a request goes to the system in the write() call itself and a reply is read
    // straight from it. A buffered socket switches a write notifier on and off around every
    // request, and each switch wakes the event loop for nothing.
    socket_->connectToHost(address, params_.port, QIODevice::ReadWrite | QIODevice::Unbuffered);
    return true;
}

void TcpSocketTransport::DropSocket()
{
    if (!socket_)
        return;
    disconnect(socket_, nullptr, this, nullptr);
    // abort(), not disconnectFromHost(): the latter lets a connection under way complete.
    socket_->abort();
    // We may be inside one of its signals.
    socket_->deleteLater();
    socket_ = nullptr;
    readNotifier_ = nullptr;
    readsOff_ = false;
    reader_.Clear();
    secured_ = false;
    answered_ = false;
    verifyCode_ = 0;
    verifyText_.clear();
}

void TcpSocketTransport::Reconnect()
{
    // The transport's own business: no Connected and no ConnectionFailed for it unless it fails.
    state_ = State::Reconnecting;
    reconnectTimer_.start(ReconnectTimeoutMs);
    if (!StartSocket())
        FailConnectionLater(SocketErrorNumber::HostNotFound, QStringLiteral("invalid address ") + params_.host);
}

void TcpSocketTransport::OnConnected()
{
    // Requests are small and answered one at a time: nothing is gained by waiting to merge them.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // The socket's read notifier (a child of its engine): the one public handle there is on it.
    // A TLS socket reads its own records (a session ticket may come at any time): left to it.
    readNotifier_ = nullptr;
    readsOff_ = false;
    for (QSocketNotifier *n : params_.tls ? QList<QSocketNotifier *>() : socket_->findChildren<QSocketNotifier *>()) {
        if (n->type() == QSocketNotifier::Read)
            readNotifier_ = n;
    }
    if (!waiting_ && !pending_)
        WatchReads(false);
    if (state_ == State::Connecting) {
        state_ = State::Open;
        emit Connected();
    } else if (state_ == State::Reconnecting) {
        state_ = State::Open;
        reconnectTimer_.stop();
        if (pending_) {
            const PendingSend send = *pending_;
            pending_.reset();
            SendNow(send);
        }
    }
}

void TcpSocketTransport::SetQuietWhileIdle(bool quiet)
{
    quietWhileIdle_ = quiet;
    WatchReads(!quiet || waiting_);
}

void TcpSocketTransport::WatchReads(bool on)
{
    if (!readNotifier_ || !socket_)
        return;
    // Only what this transport switched off is switched on again: the socket keeps its own say.
    if (on) {
        if (readsOff_)
            readNotifier_->setEnabled(true);
        readsOff_ = false;
    } else if (quietWhileIdle_ && !readsOff_ && readNotifier_->isEnabled()) {
        readNotifier_->setEnabled(false);
        readsOff_ = true;
    }
}

void TcpSocketTransport::OnReadyRead()
{
    // Nothing asked any more once this turn is over: the socket is looked at again with the next
    // request.
    struct Idle {
        TcpSocketTransport *t;
        ~Idle()
        {
            if (t->socket_ && !t->waiting_)
                t->WatchReads(false);
        }
    } idle{this};
    char chunk[ReadChunk];
    // A peer that keeps sending must not hold the event loop: what is left waits for the next turn
    // (the socket stays readable, so it comes at once).
    for (int turn = 0; socket_ && turn < MaxChunksPerTurn; ++turn) {
        // Read straight from the system (the socket is unbuffered): 0 when nothing more is there,
        // -1 when the converter closed the connection or it failed.
        const qint64 got = socket_->read(chunk, ReadChunk);
        if (!socket_)
            return;   // its own signals, inside read(), ended the link
        if (got < 0) {
            if (socket_->error() == QAbstractSocket::RemoteHostClosedError)
                OnDisconnected();
            else
                OnSocketError(socket_->error());
            return;
        }
        if (got == 0)
            return;
        reader_.Append(chunk, got);
        answered_ = true;
        MbapAnswer answer;
        for (;;) {
            const MbapReader::Result result = reader_.Next(&answer);
            if (result == MbapReader::Result::NeedMore)
                break;
            if (result == MbapReader::Result::Broken) {
                if (traffic_)
                    traffic_->FrameIgnored(QByteArray(chunk, qsizetype(got)), Framing::Tcp, FrameFault::BrokenHeader);
                // The request on the line, if any, ends with its time-out.
                Reconnect();
                return;
            }
            // The length and protocol were checked: the frame as it came is this one.
            const auto frame = [&answer] { return MbapFrame(answer.transaction, answer.unit, answer.pdu); };
            if (!waiting_ || answer.transaction != transaction_) {
                // Late, or never asked for.
                if (traffic_) {
                    traffic_->FrameIgnored(frame(), Framing::Tcp,
                                           waiting_ ? FrameFault::OtherTransaction : FrameFault::NoRequest);
                }
                for (int i = 0; i < givenUpCount_; ++i) {
                    if (givenUp_[size_t(i)].transaction != answer.transaction)
                        continue;
                    const int lateMs = AnswerMsOf(clock_.nsecsElapsed() - givenUp_[size_t(i)].sentNs);
                    std::copy(givenUp_.begin() + i + 1, givenUp_.begin() + givenUpCount_, givenUp_.begin() + i);
                    --givenUpCount_;
                    emit StrayAnswer(answer.pdu, false, lateMs);
                    break;
                }
                // A handler may have closed the link.
                if (!socket_)
                    return;
                continue;
            }
            if (answer.unit != unit_) {
                Finish({TransportResult::Failed, {},
                        QStringLiteral("an answer from unit %1, not %2").arg(answer.unit).arg(unit_),
                        FrameFault::OtherUnit, traffic_ ? frame() : QByteArray()});
            } else {
                TransportResult answered{TransportResult::Answered, answer.pdu, {}, FrameFault::None,
                                         traffic_ ? frame() : QByteArray()};
                answered.answerMs = AnswerMsOf(clock_.nsecsElapsed() - sentNs_);
                Finish(answered);
            }
            // The component may have handed over the next request, or closed the link.
            if (!socket_)
                return;
        }
        // Less than a whole chunk: the system had nothing more (asking again would cost a call).
        if (got < ReadChunk)
            return;
    }
}

void TcpSocketTransport::Finish(const TransportResult &result)
{
    waiting_ = false;
    ReportEnd(result);
    // A chain of requests keeps the timer running (the next one was sent inside the signal); at the
    // end of a chain it stops, so that a link at rest is not woken by a time-out nobody waits for.
    if (!waiting_)
        replyTimer_.stop();
}

void TcpSocketTransport::OnSocketError(QAbstractSocket::SocketError error)
{
    if (state_ == State::Closed || !socket_)
        return;
    if (verifyCode_ != 0) {
        Fail(verifyCode_, QString(verifyText_));   // a copy: dropping the socket clears it
        return;
    }
    const QString text = socket_->errorString();
    if (params_.tls) {
        // An alert names why; a connection the converter ended right after the handshake, before
        // it answered anything, was ended for our certificate.
        int code = TlsFailureNumber(text);
        if (code == SocketErrorNumber::TlsHandshake) {
            const bool ended = error == QAbstractSocket::RemoteHostClosedError
                               || text.contains(QLatin1String("reset"), Qt::CaseInsensitive);
            // Refused, not found, timed out: no TCP connection, so nothing to say about TLS.
            const bool noConnection = error == QAbstractSocket::ConnectionRefusedError || error == QAbstractSocket::HostNotFoundError
                                      || error == QAbstractSocket::SocketTimeoutError || error == QAbstractSocket::NetworkError;
            code = ended ? TlsEndedNumber() : !secured_ && !noConnection ? SocketErrorNumber::TlsHandshake : 0;
        }
        if (code != 0) {
            Fail(code, text);
            return;
        }
    }
    Fail(OperatorErrorNumber(error, text), text);
}

int TcpSocketTransport::TlsEndedNumber() const
{
    if (!secured_)
        return SocketErrorNumber::TlsHandshake;
    if (answered_)
        return 0;
    return ownCertificate_ == OwnCertificate::None      ? SocketErrorNumber::TlsNoClientCertificate
           : ownCertificate_ == OwnCertificate::Expired ? SocketErrorNumber::TlsClientExpired
                                                        : SocketErrorNumber::TlsClientRejected;
}

void TcpSocketTransport::OnDisconnected()
{
    if (params_.tls && state_ == State::Connecting) {
        Fail(SocketErrorNumber::TlsHandshake, QStringLiteral("connection closed during the TLS handshake"));
        return;
    }
    if (state_ == State::Open || state_ == State::Reconnecting) {
        if (const int code = params_.tls ? TlsEndedNumber() : 0; code != 0) {
            Fail(code, QStringLiteral("TLS connection closed by the converter before any answer"));
            return;
        }
        Fail(SocketErrorNumber::ConnectionReset, QStringLiteral("connection closed by the converter"));
    }
}

void TcpSocketTransport::Fail(int code, const QString &reason)
{
    // A request still on the line ends with the link: the component hears Failed first.
    const bool wasWaiting = waiting_;
    waiting_ = false;
    replyTimer_.stop();
    ++generation_;
    pending_.reset();
    reconnectTimer_.stop();
    state_ = State::Closed;
    DropSocket();
    if (wasWaiting)
        ReportEnd({TransportResult::Failed, {}, reason});
    emit ConnectionFailed(code, reason);
}

void TcpSocketTransport::FailConnectionLater(int code, const QString &reason)
{
    Later([this, code, reason] { Fail(code, reason); });
}
