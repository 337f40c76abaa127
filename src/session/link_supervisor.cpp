#include "session/link_supervisor.h"

#include "link/fast_modbus.h"
#include "link/modbus_stack.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <algorithm>

int LinkSupervisor::ReconnectDelayMs(int failedAttempts)
{
    int delay = ReconnectFirstMs;
    for (int i = 0; i < failedAttempts && delay < ReconnectMaxMs; ++i)
        delay *= 2;
    return std::min(delay, ReconnectMaxMs);
}

LinkSupervisor::LinkSupervisor(TFastModbus *link, QObject *parent)
    : QObject(parent),
      link_(link),
      clock_([] { return QDateTime::currentMSecsSinceEpoch(); }),
      reopenTimer_(new QTimer(this)),
      reconnectTimer_(new QTimer(this))
{
    reopenTimer_->setObjectName(QStringLiteral("ReopenTimer"));
    reconnectTimer_->setObjectName(QStringLiteral("TcpReconnectTimer"));
    reconnectTimer_->setSingleShot(true);
    connect(reopenTimer_, &QTimer::timeout, this, &LinkSupervisor::TryReopen);
    connect(reconnectTimer_, &QTimer::timeout, this, &LinkSupervisor::TryReconnect);

    link_->OnTimeOut = [this](uint32_t tag, uint32_t start) { TimedOut(tag, start); };
    link_->OnReceived = [this](uint32_t tag, uint32_t start) { Received(tag, start); };
    link_->OnRefused = [this](uint32_t tag, uint32_t start, FrameFault fault) { Refused(tag, start, fault); };
    link_->OnTCPConnected = [this](uint32_t, uint32_t) { TcpConnected(); };
    link_->OnTCP_Error = [this](uint32_t, uint32_t, int32_t code) { TcpFailed(code); };
    link_->OnLinkLost = [this](const QString &reason) { PortLost(reason); };
    link_->OnIdle = [this] { emit Idle(); };
    link_->OnSlowAnswer = [this](int answerMs) { NoteSlowAnswer(answerMs); };
    link_->OnHandlerException = [this](const QString &message) { emit HandlerException(message); };
}

LinkSupervisor::~LinkSupervisor()
{
    // The link may outlive us by a moment (its owner goes after): nothing of ours is called then.
    link_->OnTimeOut = nullptr;
    link_->OnReceived = nullptr;
    link_->OnRefused = nullptr;
    link_->OnTCPConnected = nullptr;
    link_->OnTCP_Error = nullptr;
    link_->OnLinkLost = nullptr;
    link_->OnIdle = nullptr;
    link_->OnSlowAnswer = nullptr;
    link_->OnHandlerException = nullptr;
}

void LinkSupervisor::Enter(LinkState state, bool notify)
{
    const LinkState was = status_.state;
    const auto unheard = [](LinkState s) { return s == LinkState::Silent || s == LinkState::Refused; };
    // A silence that goes on with refused frames (or the other way round) keeps its beginning.
    if (state != was && !(unheard(state) && unheard(was)))
        status_.sinceMs = NowMs();
    else if (status_.sinceMs < 0)
        status_.sinceMs = NowMs();
    status_.state = state;
    if (state != LinkState::Refused)
        status_.fault = FrameFault::None;
    if (notify)
        Changed();
}

void LinkSupervisor::Changed()
{
    emit StatusChanged();
}

void LinkSupervisor::EndEpoch()
{
    emit EpochEnded();
}

void LinkSupervisor::ResetSilence()
{
    timeOutsInRow_ = 0;
    silenceMarked_ = false;
    restartCommandSent_ = false;
    timedOut_ = {};
    status_.answeredOnLink = false;
    status_.answerMs = 0;
}

void LinkSupervisor::Open()
{
    reopenTimer_->stop();
    reconnectTimer_->stop();
    tcpWanted_ = false;
    lostWhileOpen_ = false;
    status_.attempts = 0;
    status_.retryInMs = 0;
    status_.errorCode = 0;
    status_.reason.clear();
    status_.openFailure = OpenFailure::None;
    ResetSilence();
    if (link_->ModbusType() == mtRTU) {
        TryOpenSerial(false);
        return;
    }
    // Also ends a connection attempt still under way: it cannot report in on this one.
    link_->Disconnect();
    EndEpoch();
    Enter(LinkState::Opening);
    link_->Connect();
}

void LinkSupervisor::Close()
{
    reopenTimer_->stop();
    reconnectTimer_->stop();
    tcpWanted_ = false;
    lostWhileOpen_ = false;
    link_->Disconnect();
    ResetSilence();
    status_.attempts = 0;
    status_.retryInMs = 0;
    EndEpoch();
    Enter(LinkState::Closed);
}

void LinkSupervisor::TryOpenSerial(bool again)
{
    if (link_->Connect()) {
        reopenTimer_->stop();
        lostWhileOpen_ = false;
        status_.attempts = 0;
        status_.retryInMs = 0;
        status_.openFailure = OpenFailure::None;
        ResetSilence();
        EndEpoch();
        // What opening starts (the read-back) is under way before anyone is told the link opened.
        Enter(LinkState::Waiting, false);
        emit Opened();
        Changed();
        return;
    }
    // A device that is not there may be an adapter not yet plugged in, one refused may be let in,
    // one in use may be let go by the other program: tried again until it opens or the operator
    // picks another port or link.
    ++status_.attempts;
    status_.openFailure = link_->LastOpenFailure();
    status_.reason = link_->LastOpenError();
    if (recovers_) {
        status_.retryInMs = ReopenIntervalMs;
        if (!reopenTimer_->isActive())
            reopenTimer_->start(ReopenIntervalMs);
    }
    if (!again || status_.state != LinkState::Lost)
        Enter(lostWhileOpen_ ? LinkState::Lost : LinkState::Unavailable);
    else
        Changed();
}

void LinkSupervisor::TryReopen()
{
    if (link_->ModbusType() != mtRTU || link_->Connected()) {
        reopenTimer_->stop();
        return;
    }
    TryOpenSerial(true);
}

void LinkSupervisor::TryReconnect()
{
    if (!tcpWanted_ || link_->ModbusType() == mtRTU || link_->Connected())
        return;
    status_.retryInMs = 0;
    Enter(LinkState::Reconnecting);
    link_->Connect();
}

void LinkSupervisor::TcpConnected()
{
    tcpWanted_ = recovers_;
    status_.attempts = 0;
    status_.retryInMs = 0;
    status_.errorCode = 0;
    ResetSilence();
    EndEpoch();
    Enter(LinkState::Waiting, false);
    emit Opened();
    Changed();
}

void LinkSupervisor::TcpFailed(int code)
{
    link_->Disconnect();
    ResetSilence();
    EndEpoch();
    status_.errorCode = code;
    status_.reason = link_->LastConnectionError();
    if (tcpWanted_) {
        // A connection that was made and broke (or an attempt to make it again that failed) is
        // made again by itself, after a pause that grows with every failed attempt.
        const int delay = ReconnectDelayMs(status_.attempts);
        ++status_.attempts;
        status_.retryInMs = delay;
        reconnectTimer_->start(delay);
        Enter(LinkState::Reconnecting);
        return;
    }
    status_.retryInMs = 0;
    Enter(LinkState::Failed);
}

void LinkSupervisor::PortLost(const QString &reason)
{
    lostWhileOpen_ = true;
    ResetSilence();
    EndEpoch();
    status_.reason = reason;
    status_.attempts = 0;
    if (recovers_) {
        status_.retryInMs = ReopenIntervalMs;
        reopenTimer_->start(ReopenIntervalMs);
    }
    Enter(LinkState::Lost);
}

void LinkSupervisor::TimedOut(uint32_t tag, uint32_t start)
{
    // The request's OnNoReply runs right after this: it timed out, it was not left unsent.
    timedOut_ = {true, tag, start};
    ++timeOutsInRow_;
    // One reply lost on the line is no silence of the converter: the next request is answered.
    // Two in a row, or any after a restart command, and it may have restarted or been swapped:
    // what was read belongs to an earlier epoch, and is read again when it answers.
    if (!silenceMarked_ && (timeOutsInRow_ >= 2 || restartCommandSent_)) {
        silenceMarked_ = true;
        EndEpoch();
    }
    Enter(LinkState::Silent);
}

void LinkSupervisor::Refused(uint32_t tag, uint32_t start, FrameFault fault)
{
    // For the lamp, the notice and the epoch an answer that cannot be used is no answer.
    timedOut_ = {true, tag, start};
    ++timeOutsInRow_;
    if (!silenceMarked_ && (timeOutsInRow_ >= 2 || restartCommandSent_)) {
        silenceMarked_ = true;
        EndEpoch();
    }
    const bool news = status_.state != LinkState::Refused || status_.fault != fault;
    Enter(LinkState::Refused);
    status_.fault = fault;
    if (news)
        Changed();
}

void LinkSupervisor::Received(uint32_t tag, uint32_t start)
{
    emit ReplyCame(tag, start);
    timedOut_.pending = false;
    timeOutsInRow_ = 0;
    status_.lastAnswerMs = NowMs();
    const bool first = !status_.answeredOnLink;
    status_.answeredOnLink = true;
    const bool again = silenceMarked_ && link_->Connected();
    if (again) {
        silenceMarked_ = false;
        restartCommandSent_ = false;
    }
    // The link keeps the longer time-out until answers fit the configured one again.
    if (status_.answerMs > 0 && !link_->ConverterSlow())
        status_.answerMs = 0;
    const LinkState now = status_.answerMs > 0 ? LinkState::Slow : LinkState::Answering;
    if (status_.state != now)
        Enter(now);
    else if (first)
        Changed();
    emit Answered(again);
}

void LinkSupervisor::NoteSlowAnswer(int answerMs)
{
    const int before = status_.answerMs;
    status_.answerMs = std::max(0, answerMs);
    if (status_.answerMs > 0 && status_.Answering() && status_.state != LinkState::Slow)
        Enter(LinkState::Slow);
    else if (status_.answerMs == 0 && status_.state == LinkState::Slow)
        Enter(LinkState::Answering);
    else if (before != status_.answerMs && status_.state == LinkState::Slow)
        Changed();
}

bool LinkSupervisor::EndedUnsent(const MODBUS_BODY *reply)
{
    if (reply && timedOut_.pending && timedOut_.tag == reply->Tag && timedOut_.start == reply->StartRegister) {
        timedOut_.pending = false;
        return false;
    }
    // Ended while the converter was silent: the link never sent it. (An unusable reply while the
    // converter answers is a failure of the request itself.)
    return !status_.Answering();
}

QString LinkStateWord(LinkState state)
{
    switch (state) {
    case LinkState::Closed: return QStringLiteral("closed");
    case LinkState::Unavailable: return QStringLiteral("unavailable");
    case LinkState::Opening: return QStringLiteral("opening");
    case LinkState::Waiting: return QStringLiteral("waiting");
    case LinkState::Answering: return QStringLiteral("answering");
    case LinkState::Slow: return QStringLiteral("slow");
    case LinkState::Silent: return QStringLiteral("silent");
    case LinkState::Refused: return QStringLiteral("refused");
    case LinkState::Lost: return QStringLiteral("lost");
    case LinkState::Reconnecting: return QStringLiteral("reconnecting");
    case LinkState::Failed: return QStringLiteral("failed");
    }
    return QStringLiteral("closed");
}

QString LinkStateText(LinkState state)
{
    switch (state) {
    case LinkState::Closed: return QCoreApplication::translate("LinkState", "ryšys uždarytas");
    case LinkState::Unavailable: return QCoreApplication::translate("LinkState", "prievadas neatsidaro");
    case LinkState::Opening: return QCoreApplication::translate("LinkState", "jungiamasi");
    case LinkState::Waiting: return QCoreApplication::translate("LinkState", "laukiama keitiklio atsakymo");
    case LinkState::Answering: return QCoreApplication::translate("LinkState", "keitiklis atsako");
    case LinkState::Slow: return QCoreApplication::translate("LinkState", "keitiklis atsako lėtai");
    case LinkState::Silent: return QCoreApplication::translate("LinkState", "keitiklis neatsako");
    case LinkState::Refused: return QCoreApplication::translate("LinkState", "atsakymai netinkami");
    case LinkState::Lost: return QCoreApplication::translate("LinkState", "prievadas dingo");
    case LinkState::Reconnecting: return QCoreApplication::translate("LinkState", "ryšys nutrūko, jungiamasi iš naujo");
    case LinkState::Failed: return QCoreApplication::translate("LinkState", "prisijungti nepavyko");
    }
    return {};
}
