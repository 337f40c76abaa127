#include "fleet/fleet_monitor.h"

#include "core/device_time.h"
#include "session/clock_controller.h"
#include "session/configuration_record.h"
#include "session/converter.h"
#include "session/current_values_controller.h"

#include <QDateTime>
#include <QHash>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace {

// States a row shows. Opening a link, waiting for the first answer and closing it again between
// turns (a shared line) say nothing new about the converter: the row keeps what it last showed.
bool TellsOfConverter(LinkState s)
{
    switch (s) {
    case LinkState::Answering:
    case LinkState::Slow:
    case LinkState::Silent:
    case LinkState::Refused:
    case LinkState::Lost:
    case LinkState::Unavailable:
    case LinkState::Failed:
        return true;
    default:
        return false;
    }
}

// A turn cannot go on in these: the link is not open, or nothing will answer on it now.
bool EndsTurn(LinkState s)
{
    return s == LinkState::Unavailable || s == LinkState::Failed || s == LinkState::Lost
        || s == LinkState::Reconnecting || s == LinkState::Closed;
}

// A min-heap by due moment (ties: the member first in the inventory first).
constexpr qint64 DueSlackMs = 50;

constexpr auto DueLater = [](const auto &a, const auto &b) { return a.ms != b.ms ? a.ms > b.ms : a.i > b.i; };

QString LineKeyOf(const ConverterLinkSettings &link)
{
    // A gateway in front of several converters is one line, as a serial port is.
    return link.LinkText();
}

} // namespace

FleetMonitor::FleetMonitor(const QList<FleetMember> &members, const Options &options,
                           ConverterTransportFactory factory, QObject *parent)
    : QObject(parent), options_(options), factory_(std::move(factory))
{
    options_.periodMs = std::max(options_.periodMs, 1000);
    options_.tcpAtOnce = std::max(options_.tcpAtOnce, 1);
    options_.turnLimitMs = std::max(options_.turnLimitMs, 1000);
    mono_.start();
    turnTimer_ = new QTimer(this);
    turnTimer_->setSingleShot(true);
    turnTimer_->setObjectName(QStringLiteral("FleetTurnTimer"));
    connect(turnTimer_, &QTimer::timeout, this, &FleetMonitor::Schedule);

    members_.resize(size_t(members.size()));
    QHash<QString, int> onLine;
    for (int i = 0; i < members.size(); ++i) {
        Member &m = members_[size_t(i)];
        m.link = members[i].link;
        m.lineKey = LineKeyOf(m.link);
        m.row.name = members[i].name;
        m.row.linkText = m.link.LinkTextWithUnit();
        ++onLine[m.lineKey];
    }
    for (Member &m : members_) {
        m.sharedLine = onLine.value(m.lineKey) > 1;
        // A connection of its own stays open between turns, as any polling master keeps it: opening
        // and closing one every period costs more than the idle socket the event loop looks at
        // (it wakes only for the turns). A shared line is let go for the next converter on it.
        m.closesBetweenTurns = m.sharedLine;
    }
    for (int i = 0; i < Count(); ++i)
        Bind(i);
}

FleetMonitor::~FleetMonitor()
{
    running_ = false;
    // The converters go with this object; none of their signals may reach a half-gone monitor.
    for (Member &m : members_) {
        if (m.converter)
            disconnect(m.converter, nullptr, this, nullptr);
    }
}

void FleetMonitor::Bind(int i)
{
    Member &m = members_[size_t(i)];
    auto *c = new Converter(m.link, QStringLiteral("mv3konfig"), factory_, this);
    m.converter = c;
    c->SetReadOnly(readOnly_);
    // The fleet tries a converter again at its next turn: no link mends itself in between.
    c->Supervisor()->SetRecovers(false);
    // Between its turns nothing is asked: its open connection costs the event loop nothing then.
    c->SetQuietWhileIdle(true);
    if (options_.replyTimeoutMs > 0)
        c->SetReplyTimeout(options_.replyTimeoutMs);
    connect(c, &Converter::StatusChanged, this, [this, i] { StatusChanged(i); });
    connect(c, &Converter::ReadBackFinished, this, [this, i](bool whole) { ReadBackFinished(i, whole); });
    connect(c, &Converter::Answered, this, [this, i](bool) {
        members_[size_t(i)].row.lastAnswerMs = Now();
    });
    // A line going idle matters only to a member it kept waiting.
    connect(c, &Converter::Idle, this, [this] {
        if (running_ && !held_.empty())
            ScheduleSoon();
    });
    connect(c->Clock(), &ClockController::ClockRead, this, [this, i](qint64 seconds) { ClockRead(i, seconds); });
    connect(c->Clock(), &ClockController::ReadEnded, this, [this, i](bool) {
        if (members_[size_t(i)].step == Step::Clock)
            Continue(i);
    });
    connect(c->Values(), &CurrentValuesController::MeterRead, this, [this, i](int meter) { MeterRead(i, meter); });
    connect(c->Values(), &CurrentValuesController::AllMetersChanged, this, [this, i] {
        Member &mm = members_[size_t(i)];
        mm.freshness.Reset();
        mm.rules.Reset();
    });
    connect(c->Values(), &CurrentValuesController::CycleEnded, this, [this, i] { CycleEnded(i); });
}

const FleetRow &FleetMonitor::Row(int i) const
{
    return members_.at(size_t(i)).row;
}

void FleetMonitor::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    for (Member &m : members_) {
        if (m.converter)
            m.converter->SetReadOnly(readOnly);
    }
}

Converter *FleetMonitor::ConverterAt(int i) const
{
    return members_.at(size_t(i)).converter;
}

QString FleetMonitor::LineKey(int i) const
{
    return members_.at(size_t(i)).lineKey;
}

void FleetMonitor::SetClock(std::function<qint64()> nowMs)
{
    nowMs_ = std::move(nowMs);
}

void FleetMonitor::SetMonotonicClock(std::function<qint64()> ms)
{
    monoMs_ = std::move(ms);
}

qint64 FleetMonitor::Now() const
{
    return nowMs_ ? nowMs_() : QDateTime::currentMSecsSinceEpoch();
}

int FleetMonitor::Reading() const
{
    return int(std::count_if(members_.begin(), members_.end(), [](const Member &m) { return m.step != Step::None; }));
}

void FleetMonitor::Start()
{
    if (running_)
        return;
    running_ = true;
    const qint64 now = Mono();
    for (Member &m : members_)
        m.dueMs = std::min(m.dueMs, now);
    RebuildDue();
    Schedule();
}

void FleetMonitor::Stop()
{
    running_ = false;
    turnTimer_->stop();
    turning_.clear();
    held_.clear();
    for (Member &m : members_) {
        m.step = Step::None;
        if (!m.row.lent && m.converter)
            m.converter->Close();
    }
}

void FleetMonitor::Pause(bool paused)
{
    if (paused_ == paused)
        return;
    paused_ = paused;
    if (paused_)
        return;
    for (Member &m : members_) {
        if (m.closesBetweenTurns && !m.row.lent && m.step == Step::None)
            m.converter->Close();
    }
    if (running_)
        Schedule();
}

void FleetMonitor::SetPeriodMs(int ms)
{
    options_.periodMs = std::max(ms, 1000);
    for (Member &m : members_) {
        if (m.firstTurnDone && m.step == Step::None)
            m.dueMs = m.turnStartedMs + options_.periodMs;
    }
    RebuildDue();
    if (running_)
        Schedule();
}

void FleetMonitor::Lend(int i)
{
    Member &m = members_.at(size_t(i));
    if (m.row.lent)
        return;
    if (m.step != Step::None) {
        // Its turn ends here; what it asked still comes in and shows.
        Idle(i);
        m.dueMs = Mono() + options_.periodMs;
    }
    m.row.lent = true;
    RebuildDue();
    // A window tells a lost link at once.
    m.converter->SetQuietWhileIdle(false);
    // The window reads its own configuration when it gets an open link; one not open it opens.
    m.converter->SetReadsOnOpen(true);
    TellRow(i);
}

void FleetMonitor::Return(int i)
{
    Member &m = members_.at(size_t(i));
    if (!m.row.lent)
        return;
    m.row.lent = false;
    m.converter->Supervisor()->SetRecovers(false);
    m.converter->SetQuietWhileIdle(true);
    // On a line others share the port is let go for them.
    if (m.closesBetweenTurns)
        m.converter->Close();
    m.dueMs = std::min(m.dueMs, Mono() + options_.periodMs);
    RebuildDue();
    TellRow(i);
    if (running_)
        ScheduleSoon();
}

bool FleetMonitor::Lent(int i) const
{
    return members_.at(size_t(i)).row.lent;
}

void FleetMonitor::SetRules(const WatchRuleSet &rules)
{
    ruleSet_ = rules;
    for (int i = 0; i < Count(); ++i) {
        Member &m = members_[size_t(i)];
        if (!m.row.factoryNumber)
            continue;
        m.rules.SetRules(ruleSet_.value(*m.row.factoryNumber), m.converter->Data());
        m.row.rulesBroken = m.rules.BrokenCount();
        TellRow(i);
    }
}

void FleetMonitor::SetBackupLookup(std::function<QString(uint32_t)> lookup)
{
    backupLookup_ = std::move(lookup);
    for (int i = 0; i < Count(); ++i) {
        Member &m = members_[size_t(i)];
        if (m.row.factoryNumber && backupLookup_) {
            m.row.lastBackup = backupLookup_(*m.row.factoryNumber);
            TellRow(i);
        }
    }
}

// ---- Turns ----

bool FleetMonitor::LineBusy(int i) const
{
    const Member &me = members_[size_t(i)];
    if (!me.sharedLine)
        return me.converter->PendingRequests() > 0;
    for (const Member &m : members_) {
        if (m.lineKey != me.lineKey)
            continue;
        if (m.step != Step::None || m.converter->PendingRequests() > 0)
            return true;
        // A window holding a shared serial port keeps the others of that port waiting.
        if (&m != &me && m.row.lent && !m.link.OverSocket() && m.converter->IsOpen())
            return true;
    }
    return false;
}

void FleetMonitor::PushDue(int i)
{
    Member &m = members_[size_t(i)];
    ++m.dueStamp;
    if (m.step != Step::None || m.row.lent)
        return;
    due_.push_back({m.dueMs, i, m.dueStamp, m.link.OverSocket()});
    std::push_heap(due_.begin(), due_.end(), DueLater);
}

void FleetMonitor::RebuildDue()
{
    due_.clear();
    held_.clear();
    for (int i = 0; i < Count(); ++i)
        PushDue(i);
}

bool FleetMonitor::Stale(const Due &due) const
{
    return members_[size_t(due.i)].dueStamp != due.stamp;
}

void FleetMonitor::Idle(int i)
{
    members_[size_t(i)].step = Step::None;
    turning_.erase(std::remove(turning_.begin(), turning_.end(), i), turning_.end());
}

void FleetMonitor::ScheduleSoon()
{
    // The turn timer itself, at once: one timer, and no queued call per converter. Asked again
    // before it ran (every turn's end in a burst), it is left as it is: a timer started anew
    // costs a registration each time.
    if (soonAsked_ && turnTimer_->isActive())
        return;
    soonAsked_ = true;
    turnTimer_->start(0);
}

// Only the members whose turn is due are looked at (the due list's head), and the ones being read:
// a fleet of hundreds wakes for each turn, and a turn costs no walk over all of them.
void FleetMonitor::Schedule()
{
    if (!running_ || paused_)
        return;
    soonAsked_ = false;
    const qint64 now = Mono();
    // A turn that does not end by itself (a converter that answers, but never all of a cycle) is
    // ended at its limit.
    ending_.clear();
    for (int i : turning_) {
        if (now - members_[size_t(i)].turnStartedMs >= options_.turnLimitMs)
            ending_.push_back(i);
    }
    for (int i : ending_)
        EndTurn(i);

    // Those kept back last time (in due order) are merged with the due list's head, soonest first.
    // A TCP member kept back by the limit is passed over on its entry alone: a burst's hundreds of
    // waiting members cost no look at their (cold) state each time a place frees up.
    heldScratch_.swap(held_);
    held_.clear();
    size_t nextHeld = 0;
    int tcpTurning = int(std::count_if(turning_.begin(), turning_.end(),
                                       [this](int i) { return members_[size_t(i)].link.OverSocket(); }));
    // Turns due within a moment begin with this wake-up rather than each with one of its own: the
    // fleet's turns gather into one burst a period (as a polling loop's reads do), and a turn
    // begins at most this early (more often than the period asks, never less).
    const qint64 slack = std::min<qint64>(DueSlackMs, options_.periodMs / 100);
    for (;;) {
        const bool fromHeap = !due_.empty() && due_.front().ms <= now + slack
                              && (nextHeld == heldScratch_.size() || DueLater(heldScratch_[nextHeld], due_.front()));
        Due d;
        if (fromHeap) {
            std::pop_heap(due_.begin(), due_.end(), DueLater);
            d = due_.back();
            due_.pop_back();
        } else if (nextHeld < heldScratch_.size()) {
            d = heldScratch_[nextHeld++];
        } else {
            break;
        }
        if (d.tcp && tcpTurning >= options_.tcpAtOnce) {
            held_.push_back(d);
            continue;
        }
        if (Stale(d))
            continue;
        if (LineBusy(d.i)) {
            held_.push_back(d);
            continue;
        }
        if (d.tcp)
            ++tcpTurning;
        BeginTurn(d.i);
    }
    heldScratch_.clear();
    ArmTimer();
}

void FleetMonitor::ArmTimer()
{
    if (!running_)
        return;
    const qint64 now = Mono();
    while (!due_.empty() && Stale(due_.front())) {
        std::pop_heap(due_.begin(), due_.end(), DueLater);
        due_.pop_back();
    }
    qint64 next = due_.empty() ? std::numeric_limits<qint64>::max() : due_.front().ms;
    for (const Due &d : held_)
        next = std::min(next, d.ms);
    for (int i : turning_)
        next = std::min(next, members_[size_t(i)].turnStartedMs + options_.turnLimitMs);
    if (next == std::numeric_limits<qint64>::max()) {
        turnTimer_->stop();
        return;
    }
    // Members due now but held back by a busy line are looked at again when a line goes idle,
    // and at the latest a second from now.
    const qint64 wait = soonAsked_ ? 0
                        : next <= now ? 1000
                                      : std::min<qint64>(next - now, std::numeric_limits<int>::max());
    turnTimer_->start(int(wait));
}

void FleetMonitor::BeginTurn(int i)
{
    Member &m = members_[size_t(i)];
    m.turnStartedMs = Mono();
    m.step = Step::Opening;
    ++m.dueStamp;
    turning_.push_back(i);
    ++turnsBegun_;
    ++m.turns;
    if (!m.row.tried) {
        m.row.tried = true;
        TellRow(i);
    }
    Converter *c = m.converter;
    if (!c->IsOpen()) {
        // A line of its own reads the configuration whenever its link opens anew (the converter
        // may have been swapped while it was away); a shared line only until it has been read.
        // (A link closed between turns: read again also when its last turn heard nothing, as the
        // converter may have been swapped meanwhile.)
        c->SetReadsOnOpen(!m.closesBetweenTurns || !m.row.configurationRead || !m.heardLastTurn);
        c->Open();
        // A serial port opens (or fails) at once, a TCP connection later: StatusChanged goes on.
        if (m.step == Step::Opening && (c->IsOpen() || EndsTurn(c->Status().state)))
            OpenSettled(i);
        return;
    }
    Continue(i);
}

void FleetMonitor::OpenSettled(int i)
{
    Member &m = members_[size_t(i)];
    if (m.step != Step::Opening)
        return;
    if (EndsTurn(m.converter->Status().state)) {
        EndTurn(i);
        return;
    }
    if (m.converter->IsOpen())
        Continue(i);
}

void FleetMonitor::Continue(int i)
{
    Member &m = members_[size_t(i)];
    if (m.step == Step::None)
        return;
    Converter *c = m.converter;
    if (EndsTurn(c->Status().state)) {
        EndTurn(i);
        return;
    }
    if (c->ReadBackRunning()) {
        m.step = Step::Configuration;
        return;
    }
    if (m.step == Step::Opening || m.step == Step::Configuration) {
        m.step = Step::Clock;
        if (!c->Clock()->ReadRunning())
            c->Clock()->NuskaitytiLaika();
        return;
    }
    if (m.step == Step::Clock) {
        // A converter that did not answer its clock is not asked for a whole cycle of values.
        if (!c->Status().Answering() || c->Data().SkaitikliuKiekis <= 0 || m.row.meters <= 0) {
            EndTurn(i);
            return;
        }
        m.step = Step::Values;
        if (!c->Data().EsamuApklausaVyksta)
            c->Values()->NuskaitytiEsamas();
        if (!c->Data().EsamuApklausaVyksta)
            EndTurn(i);
        return;
    }
    EndTurn(i);
}

void FleetMonitor::EndTurn(int i)
{
    Member &m = members_[size_t(i)];
    if (m.step == Step::None)
        return;
    Idle(i);
    m.dueMs = m.turnStartedMs + options_.periodMs;
    PushDue(i);
    TellRow(i);
    if (!m.firstTurnDone) {
        m.firstTurnDone = true;
        if (!firstRoundSaid_
            && std::all_of(members_.begin(), members_.end(), [](const Member &x) { return x.firstTurnDone; })) {
            firstRoundSaid_ = true;
            emit FirstRoundDone();
        }
    }
    // Another converter of a shared line gets the port.
    m.heardLastTurn = m.converter->Status().Answering();
    if (m.closesBetweenTurns && !m.row.lent)
        m.converter->Close();
    // The line or the TCP place it leaves matters only to a member kept waiting for it.
    if (running_ && !held_.empty())
        ScheduleSoon();
}

// ---- What the converters tell ----

void FleetMonitor::StatusChanged(int i)
{
    Member &m = members_[size_t(i)];
    const LinkStatus &s = m.converter->Status();
    FleetRow &row = m.row;
    bool changed = false;
    if (TellsOfConverter(s.state)) {
        if (row.state != s.state) {
            row.state = s.state;
            row.sinceMs = Now();
            changed = true;
        }
        const int answerMs = s.state == LinkState::Slow ? s.answerMs : 0;
        if (row.answerMs != answerMs) {
            row.answerMs = answerMs;
            changed = true;
        }
    }
    if (changed)
        TellRow(i);
    if (m.step == Step::Opening)
        OpenSettled(i);
    else if (m.step != Step::None && EndsTurn(s.state))
        EndTurn(i);
}

void FleetMonitor::ReadBackFinished(int i, bool whole)
{
    Member &m = members_[size_t(i)];
    if (whole)
        m.row.configurationRead = true;
    ShowIdentity(i);
    CountMeters(i);
    TellRow(i);
    if (m.step == Step::Configuration || m.step == Step::Opening)
        Continue(i);
}

void FleetMonitor::ShowIdentity(int i)
{
    Member &m = members_[size_t(i)];
    const Converter *c = m.converter;
    if (c->Record().identityReadEpoch_ == 0 || c->Record().identityReadEpoch_ != c->LinkEpoch())
        return;
    const uint32_t number = c->Data().GamyklinisNumeris;
    const bool another = m.row.factoryNumber && *m.row.factoryNumber != number;
    m.row.factoryNumber = number;
    m.row.firmware = QString::number(double(c->Data().Versija), 'f', 2);
    if (another || !m.rulesSet) {
        // Another converter answers there now: its own rules, nothing of the other's.
        m.rules.Reset();
        m.rules.SetRules(ruleSet_.value(number), c->Data());
        m.rulesSet = true;
        m.freshness.Reset();
    }
    if (backupLookup_)
        m.row.lastBackup = backupLookup_(number);
    if (m.row.lastAnswerMs < 0)
        m.row.lastAnswerMs = Now();
}

void FleetMonitor::ClockRead(int i, qint64 deviceSeconds)
{
    Member &m = members_[size_t(i)];
    if (deviceSeconds < 0 || deviceSeconds > qint64(std::numeric_limits<uint32_t>::max()))
        return;
    m.freshness.ClockRead(deviceSeconds, Mono());
    const QDateTime device = DeviceTimeToDateTime(uint32_t(deviceSeconds));
    if (!device.isValid()) {
        m.row.clockOffsetSeconds.reset();
    } else {
        // The computer's clock as a wall clock: its offset from UTC is looked up once a second
        // (the system reads its zone file for each lookup; a turn's burst reads hundreds of clocks).
        const qint64 now = Now();
        const qint64 second = now >= 0 ? now / 1000 : (now - 999) / 1000;
        if (second != utcOffsetSecond_) {
            utcOffsetSecond_ = second;
            utcOffsetS_ = QDateTime::fromMSecsSinceEpoch(now).toLocalTime().offsetFromUtc();
        }
        const QDateTime computer = QDateTime::fromMSecsSinceEpoch(now + qint64(utcOffsetS_) * 1000, Qt::UTC);
        m.row.clockOffsetSeconds = computer.secsTo(device);
    }
    // Told with the turn's end, once, with whatever else the turn brought.
    m.rowDirty = true;
    if (m.step == Step::None)
        TellRow(i);
}

void FleetMonitor::MeterRead(int i, int meter)
{
    if (meter < 0 || meter >= MaxMeters)
        return;
    Member &m = members_[size_t(i)];
    const SkaitiklioReiksmes &v = m.converter->Data().SkaitikliuReiksmes[size_t(meter)];
    m.freshness.MeterAnswered(meter, v.Galioja, v.Galioja ? v.NuskaitymoSekundes : 0, Mono());
}

void FleetMonitor::CountMeters(int i)
{
    Member &m = members_[size_t(i)];
    const Converter *c = m.converter;
    const ConverterData &d = c->Data();
    if (c->Record().meterListReadEpoch_ != 0 && c->Record().meterListReadEpoch_ == c->LinkEpoch())
        m.row.meters = std::clamp<int>(d.SkaitikliuKiekis, 0, MaxMeters);
    const int count = std::clamp<int>(d.SkaitikliuKiekis, 0, MaxMeters);
    const int interval = MeterReadInterval(d.ApklausosPeriodas, d.ApklausuPauze, count);
    int read = 0;
    int stale = 0;
    for (int meter = 0; meter < count; ++meter) {
        const MeterFreshnessInfo info = m.freshness.Meter(meter, interval, Mono());
        if (info.state == MeterState::Fresh || info.state == MeterState::Stale)
            ++read;
        if (info.state == MeterState::Stale)
            ++stale;
    }
    m.row.metersRead = read;
    m.row.metersStale = stale;
}

void FleetMonitor::CycleEnded(int i)
{
    Member &m = members_[size_t(i)];
    CountMeters(i);
    if (m.rulesSet) {
        m.rules.Evaluate(m.converter->Data(), m.freshness);
        m.row.rulesBroken = m.rules.BrokenCount();
    }
    m.rowDirty = true;
    if (m.step == Step::Values)
        EndTurn(i);
    else
        TellRow(i);
}

void FleetMonitor::TellRow(int i)
{
    Member &m = members_[size_t(i)];
    if (!m.rowDirty && m.row == m.told)
        return;
    m.rowDirty = false;
    if (m.row == m.told)
        return;
    m.told = m.row;
    emit RowChanged(i);
}
