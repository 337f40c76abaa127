#pragma once
// The link supervisor: the one listener to the link's events. It keeps one state of the link to
// the converter with the moment it began and its detail (why a port will not open, which frame
// fault, which socket error, how late the converter answers), and it does what each event asks:
// a port that will not open or whose adapter went away is tried again every few seconds, a TCP
// connection that broke is made again after a pause that grows with every failed attempt, and a
// converter that answers again after a silence is reported so that the converter object reads it
// as at start-up. What it stamps (silent since, last answer) is read from a clock that tests
// replace, and its two retry timers can be fired by a test.
//
// States:
//   Closed        no link: the operator closed it, or TCP/IP not connected yet
//   Unavailable   RTU: the port will not open (no such device, no permission, busy); tried again
//   Opening       TCP: a connection is being made
//   Waiting       open; nothing has answered on this link yet
//   Answering     the converter answers
//   Slow          it answers, but later than a converter should (AnswerMs tells how late)
//   Silent        open, and a request went unanswered (two in a row, or any after the restart
//                 command, mark a silence: what was read belongs to an earlier epoch)
//   Refused       frames come back but cannot be used (another unit id, CRC, length ...)
//   Lost          RTU: the serial device went away while open (a pulled adapter); tried again
//   Reconnecting  TCP: the connection broke; made again after a pause
//   Failed        TCP: the operator's connection could not be made (not tried again)

#include "core/link_params.h"
#include "link/traffic_observer.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class QTimer;
class TFastModbus;
struct MODBUS_BODY;

enum class LinkState : uint8_t {
    Closed, Unavailable, Opening, Waiting, Answering, Slow, Silent, Refused, Lost, Reconnecting, Failed
};

struct LinkStatus {
    LinkState state = LinkState::Closed;
    qint64 sinceMs = -1;                   // when the state began (the supervisor's clock, ms since the epoch)
    qint64 lastAnswerMs = -1;              // the converter's last answer (-1: none yet)
    bool answeredOnLink = false;           // something answered since this link opened
    FrameFault fault = FrameFault::None;   // Refused: why the frames are not used
    OpenFailure openFailure = OpenFailure::None;   // Unavailable: why the port will not open
    int errorCode = 0;                     // Failed, Reconnecting: the socket error number
    QString reason;                        // the system's own words (logs), where it gave any
    int answerMs = 0;                      // Slow: how long the converter takes to answer
    int retryInMs = 0;                     // Unavailable, Lost, Reconnecting: pause before the next try
    int attempts = 0;                      // Unavailable, Lost, Reconnecting: failed tries so far

    // The link itself is open (a converter may or may not answer on it).
    bool Open() const
    {
        return state == LinkState::Waiting || state == LinkState::Answering || state == LinkState::Slow
            || state == LinkState::Silent || state == LinkState::Refused;
    }
    // The converter cannot be heard: the window shows the no-link notice in place of the pages.
    bool Unheard() const
    {
        return state == LinkState::Silent || state == LinkState::Refused || state == LinkState::Lost;
    }
    // It answers now.
    bool Answering() const { return state == LinkState::Answering || state == LinkState::Slow; }
};

// The state as a machine reads it ("answering", "silent", ...), the same in every language.
QString LinkStateWord(LinkState state);
// The state in the operator's words, short ("keitiklis atsako").
QString LinkStateText(LinkState state);

class LinkSupervisor : public QObject {
    Q_OBJECT
public:
    // How often a port that will not open, or whose adapter went away, is tried again; the pauses
    // before a broken TCP connection is made again (doubled after every failed attempt).
    static constexpr int ReopenIntervalMs = 3000;
    static constexpr int ReconnectFirstMs = 1000;
    static constexpr int ReconnectMaxMs = 30000;
    static int ReconnectDelayMs(int failedAttempts);

    explicit LinkSupervisor(TFastModbus *link, QObject *parent = nullptr);
    ~LinkSupervisor() override;

    const LinkStatus &Status() const { return status_; }
    LinkState State() const { return status_.state; }

    // Opens the link as the component is set up now: a serial port at once (Unavailable and tried
    // again when it will not open), a TCP connection in the background (Opening).
    void Open();
    // Closes it for good: nothing is tried again until the next Open.
    void Close();
    // Whether a port or connection that failed or broke is tried again by itself (the window: yes;
    // a one-off command: no, it ends instead).
    void SetRecovers(bool recovers) { recovers_ = recovers; }

    // The converter was told to restart: its next silence is one at once.
    void NoteRestartCommand() { restartCommandSent_ = true; }
    // The link measured how long the converter takes to answer: past its time-out (slow), or 0
    // once it answers in time again.
    void NoteSlowAnswer(int answerMs);
    // Whether a request that ended without an answer was never sent (the converter counted as
    // silent and the link kept it back) rather than timed out or refused.
    bool EndedUnsent(const MODBUS_BODY *reply);
    // A silence has been marked and not yet ended by an answer.
    bool SilenceMarked() const { return silenceMarked_; }

    // The clock of the stamps (ms since the epoch); tests give their own.
    void SetClock(std::function<qint64()> nowMs) { clock_ = std::move(nowMs); }
    qint64 NowMs() const { return clock_(); }
    // The retry timers (a test fires them instead of waiting).
    QTimer *ReopenTimer() const { return reopenTimer_; }
    QTimer *ReconnectTimer() const { return reconnectTimer_; }

signals:
    void StatusChanged();
    // A link opened or was made again: what is read from now on belongs to it.
    void Opened();
    // An answer (a reply or an exception response) came for request `tag` of register `start`,
    // before anything else hears of it.
    void ReplyCame(uint32_t tag, uint32_t start);
    // An answer came: `again` after a marked silence (the converter may have restarted or been
    // swapped and is read anew), else an answer like any other.
    void Answered(bool again);
    // What was read until now may be another converter's (a silence, a change of link).
    void EpochEnded();
    // Nothing is pending on the link any more: the replies of a burst are all in.
    void Idle();
    // An exception escaped a handler the link called.
    void HandlerException(const QString &message);

private:
    void Enter(LinkState state, bool notify = true);
    void Changed();
    void EndEpoch();
    void ResetSilence();
    void TryOpenSerial(bool again);
    void TryReopen();
    void TryReconnect();
    void TimedOut(uint32_t tag, uint32_t start);
    void Received(uint32_t tag, uint32_t start);
    void Refused(uint32_t tag, uint32_t start, FrameFault fault);
    void TcpConnected();
    void TcpFailed(int code);
    void PortLost(const QString &reason);

    TFastModbus *link_;
    LinkStatus status_;
    std::function<qint64()> clock_;
    QTimer *reopenTimer_;
    QTimer *reconnectTimer_;
    bool recovers_ = true;
    bool tcpWanted_ = false;          // TCP: connected once since the last Open; a break is mended
    bool lostWhileOpen_ = false;      // RTU: the open port's device went away
    int timeOutsInRow_ = 0;
    bool silenceMarked_ = false;
    bool restartCommandSent_ = false;
    // The request the last time-out was for: its OnNoReply follows the event at once.
    struct TimedOutRequest {
        bool pending = false;
        uint32_t tag = 0;
        uint32_t start = 0;
    } timedOut_;
};
