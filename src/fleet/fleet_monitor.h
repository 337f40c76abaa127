#pragma once
// FleetMonitor: many converters watched gently, one Converter each. Every converter's
// configuration is read once; then, every period, its clock and its current values. On one serial
// port or one TCP address (a gateway with several converters behind it) one converter is read at
// a time; at most a few TCP converters are read at once. A converter that stops answering shows
// so at its next turn; one that answers again is read anew by its Converter.
//
// A converter opened in a window of its own is lent to it: the fleet asks it nothing while the
// window has it, and its row follows what the window's requests read.
//
// No widget here: a window shows the rows, and tests drive it without one. Its clock (for the
// clock's offset and the "since" of a row) and its turns' timer can be replaced by tests.

#include "session/converter_link_settings.h"
#include "session/link_supervisor.h"
#include "watch/meter_freshness.h"
#include "watch/watch_rules.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class Converter;
class QTimer;

struct FleetMember {
    QString name;
    ConverterLinkSettings link;
};

// One row of the fleet: what is known of one converter.
struct FleetRow {
    QString name;
    QString linkText;
    LinkState state = LinkState::Closed;
    qint64 sinceMs = -1;                      // when the state began (wall clock, ms)
    int answerMs = 0;                         // Slow: how late it answers
    bool tried = false;                       // its first turn has begun
    bool configurationRead = false;           // a whole read-back on the link in use
    std::optional<uint32_t> factoryNumber;
    QString firmware;                         // "2.05"
    std::optional<qint64> clockOffsetSeconds; // the converter's clock minus the computer's
    int meters = -1;                          // in its list (-1: not read)
    int metersRead = 0;                       // meters whose block held values
    int metersStale = 0;                      // of those, not read anew for three poll periods
    int rulesBroken = 0;
    QString lastBackup;                       // the store's newest backup ("" none, or no store)
    qint64 lastAnswerMs = -1;                 // wall clock, ms
    bool lent = false;                        // open in a window of its own

    bool operator==(const FleetRow &) const = default;
};

class FleetMonitor : public QObject {
    Q_OBJECT
public:
    struct Options {
        int periodMs = 60'000;           // between a converter's reads
        int tcpAtOnce = 16;              // TCP converters read at the same time
        int replyTimeoutMs = 0;          // 0: each link's own
        int turnLimitMs = 120'000;       // a turn that does not end by itself is ended then
    };

    FleetMonitor(const QList<FleetMember> &members, const Options &options, ConverterTransportFactory factory = {},
                 QObject *parent = nullptr);
    ~FleetMonitor() override;

    // Read-only: no converter of the fleet sends a write (those made later included).
    void SetReadOnly(bool readOnly);
    // Begins the turns (the first converters are opened at once).
    void Start();
    // Ends every turn and closes every link that is not lent.
    void Stop();
    // No new turn begins while paused (the turns under way end as they do): an action on the
    // converters has their lines to itself. Resumed, a shared line's port is let go first.
    void Pause(bool paused);
    bool Paused() const { return paused_; }
    // Another period between a converter's reads: each next turn is due a period after its last.
    void SetPeriodMs(int ms);
    int PeriodMs() const { return options_.periodMs; }

    int Count() const { return int(members_.size()); }
    const FleetRow &Row(int i) const;
    Converter *ConverterAt(int i) const;
    // The rows that share `i`'s line (serial port or TCP address), `i` included.
    QString LineKey(int i) const;

    // A window of its own takes the converter: the fleet asks it nothing until it is returned.
    void Lend(int i);
    void Return(int i);
    bool Lent(int i) const;

    // The watch rules of the converters (by factory number); a row counts the ones broken.
    void SetRules(const WatchRuleSet &rules);
    // The newest backup of a converter (by factory number) in the store, as shown.
    void SetBackupLookup(std::function<QString(uint32_t factoryNumber)> lookup);

    // ---- For tests ----
    // The wall clock (ms since the epoch) the rows are stamped with.
    void SetClock(std::function<qint64()> nowMs);
    // The monotonic clock (ms) turns are due by; a test moves its own instead of waiting.
    void SetMonotonicClock(std::function<qint64()> ms);
    // The single timer that starts the next turn when it is due.
    QTimer *TurnTimer() const { return turnTimer_; }
    // Converters being read now.
    int Reading() const;
    // Turns begun so far (all converters; one converter).
    quint64 TurnsBegun() const { return turnsBegun_; }
    quint64 TurnsBegun(int i) const { return members_.at(size_t(i)).turns; }
    // Converter i is being read now.
    bool Turning(int i) const { return members_.at(size_t(i)).step != Step::None; }

signals:
    // Row i changed (as a window repaints only that row).
    void RowChanged(int i);
    // Every converter has had its first turn.
    void FirstRoundDone();

private:
    enum class Step : uint8_t { None, Opening, Configuration, Clock, Values };
    bool readOnly_ = false;
    struct Member {
        FleetRow row;
        ConverterLinkSettings link;
        QString lineKey;
        bool sharedLine = false;     // other members are on the same port or gateway
        bool closesBetweenTurns = false;   // its link is open only for its turn
        bool heardLastTurn = false;
        Converter *converter = nullptr;
        MeterFreshness freshness;
        WatchRuleEvaluator rules;
        bool rulesSet = false;
        Step step = Step::None;
        qint64 dueMs = 0;            // monotonic: when its next turn may begin
        quint32 dueStamp = 0;        // its entry in the due list is the one with this stamp
        qint64 turnStartedMs = -1;   // monotonic
        bool firstTurnDone = false;
        quint64 turns = 0;
        FleetRow told;               // the row as last told (RowChanged only when it differs)
        bool rowDirty = false;
    };

    // The due list: idle members by the moment their next turn may begin, soonest first (a heap;
    // an entry whose stamp is no longer its member's is left behind and skipped).
    struct Due {
        qint64 ms;
        int i;
        quint32 stamp;
        bool tcp;                    // its member is read over a socket (counts towards the limit)
    };
    void Bind(int i);
    void Schedule();
    void ScheduleSoon();
    void ArmTimer();
    void PushDue(int i);
    void RebuildDue();
    bool Stale(const Due &due) const;
    void Idle(int i);
    bool LineBusy(int i) const;
    void BeginTurn(int i);
    void OpenSettled(int i);
    void Continue(int i);
    void EndTurn(int i);
    void StatusChanged(int i);
    void ReadBackFinished(int i, bool whole);
    void ClockRead(int i, qint64 deviceSeconds);
    void MeterRead(int i, int meter);
    void CycleEnded(int i);
    void CountMeters(int i);
    void TellRow(int i);
    void ShowIdentity(int i);
    qint64 Mono() const { return monoMs_ ? monoMs_() : mono_.elapsed(); }
    qint64 Now() const;

    Options options_;
    ConverterTransportFactory factory_;
    std::vector<Member> members_;
    QTimer *turnTimer_ = nullptr;
    std::vector<Due> due_;
    std::vector<Due> held_;          // due, but kept back by a busy line or the TCP limit (in due order)
    std::vector<Due> heldScratch_;   // Schedule's: the held list it walks
    std::vector<int> turning_;       // members being read now
    bool soonAsked_ = false;         // the turn timer was asked to run at once
    std::vector<int> ending_;        // Schedule's scratch: turns past their limit
    qint64 utcOffsetSecond_ = std::numeric_limits<qint64>::min();   // the second utcOffsetS_ was looked up in
    int utcOffsetS_ = 0;             // the computer's offset from UTC then
    QElapsedTimer mono_;
    std::function<qint64()> nowMs_;
    std::function<qint64()> monoMs_;
    WatchRuleSet ruleSet_;
    std::function<QString(uint32_t)> backupLookup_;
    bool running_ = false;
    bool firstRoundSaid_ = false;
    bool paused_ = false;
    quint64 turnsBegun_ = 0;
};
