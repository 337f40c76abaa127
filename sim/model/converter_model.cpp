#include "model/converter_model.h"

#include "core/converter_registers.h"
#include "core/device_time.h"
#include "model/meter_search.h"
#include "model/simulated_meter.h"
#include "core/float_order.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <vector>

// How the simulated converter keeps its time-driven state cheap: nothing is stepped. The
// converter polls the meters of its list one after another, a round every poll period with the
// pause between meters, so every read is at a moment that follows from a schedule
// (epoch + round * roundMs + slot * pauseMs). A request only works out the latest read of the
// slots it asks about. Whatever changes the schedule (poll times, the list, a search, the clock,
// a restart) first freezes what the old schedule has read so far, then starts a new one.

namespace {

// The register numbers are the tool's own (config/converter_registers.h); these are the
// simulator's names for the parts of them it looks at register by register.
constexpr uint16_t kRegClockHigh = RegLaikas;
constexpr uint16_t kRegClockLow = RegLaikas + 1;
constexpr uint16_t kRegRestart = RegPerleidimas;
constexpr uint16_t kRestartCommand = PerleidimoKomanda;
constexpr uint16_t kRegAddress = RegAdresas;
constexpr uint16_t kRegPollPeriod = RegApklausosPeriodas;
constexpr uint16_t kRegPause = RegApklausuPauze;
constexpr uint16_t kRegRestartPeriod = RegPerleidimoPeriodas;
constexpr uint16_t kRegVersion = RegVersija;
constexpr uint16_t kRegFactoryHigh = RegGamyklinisNumeris;
constexpr uint16_t kRegFactoryLow = RegGamyklinisNumeris + 1;
constexpr uint16_t kRegSpeed = RegGreitis;
constexpr uint16_t kRegParity = RegParitetas;
constexpr uint16_t kRegFloatLayout = RegFloatIsdestymas;

constexpr int kRegValues = RegEsamos;
constexpr int kBlockSize = EsamuBlokas;
constexpr int kValueSlots = MaxMeters;
constexpr int kRegCaptureLength = RegGrupesIlgis;
constexpr int kRegCapture = RegGrupe;
constexpr int kCaptureRegisters = GrupesTalpa / 2;
constexpr int kRegSearchState = RegPaieskosBusena;
constexpr int kRegSearchPosition = RegPaieskosEiga;
constexpr int kRegSearchCommand = RegPaieskosEiga + 9;
constexpr int kRegSearchLast = RegPaieskosEiga + PaieskosEigosIlgis - 1;
constexpr int kRegFoundCount = RegRastuKiekis;
constexpr int kRegFound = RegRastiAdresai;
constexpr int kFoundSlots = MaxRastu;
constexpr int kRegStatistics = RegStatistika;
constexpr int kSearchPositions = 250;

using ListLayout = MeterListLayout;
constexpr ListLayout kFirstLayout = FirstMeterListLayout;
constexpr ListLayout kSecondLayout = SecondMeterListLayout;

struct ReadEvent {
    bool valid = false;
    qint64 mono = 0;              // when the converter read the meter
    uint32_t deviceSeconds = 0;   // its clock then
    MeterAddress address{};
    int64_t round = 0;
};

struct SlotReads {
    ReadEvent good;      // the latest answer that came through
    ReadEvent attempt;   // the latest try, answered or not
};

struct Schedule {
    qint64 epoch = 0;       // the first round starts here
    qint64 startMono = 0;   // reads before this belong to earlier schedules
    qint64 roundMs = 1000;
    qint64 pauseMs = 1000;
    int meters = 0;
};

struct Counters {
    uint32_t ok = 0, errors = 0, missing = 0;
};

int64_t FloorDiv(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int64_t CeilDiv(int64_t a, int64_t b)
{
    return -FloorDiv(-a, b);
}

bool In(int reg, int first, int count)
{
    return reg >= first && reg < first + count;
}

// Per request: blocks and the capture are worked out once, however many registers are read.
struct ReadContext {
    qint64 now = 0;
    std::map<int, std::array<uint16_t, kBlockSize>> blocks;
    bool haveCapture = false;
    QByteArray capture;
    bool haveCounters = false;
    Counters counters;
};

enum class WriteCheck { Ok, BadAddress, BadValue };

} // namespace

struct ConverterModel::Private {
    ConverterConfig config;
    const SimClock *clock = nullptr;
    ListLayout layout = kSecondLayout;
    bool hasFloatLayout = true;
    qint64 startMono = 0;

    uint16_t address = 1;
    uint16_t pollPeriod = 60;
    uint16_t pause = 2;
    uint16_t restartPeriod = 3600;
    uint16_t speed = 3;     // 2400 baud
    uint16_t parity = 3;    // even, as M-Bus runs
    uint16_t floatLayout = 0;

    int64_t deviceMsAtBase = 0;
    qint64 clockBaseMono = 0;
    qint64 silentUntil = std::numeric_limits<qint64>::min();

    uint16_t meterCount = 0;
    std::vector<uint16_t> addressRegs;
    std::vector<uint16_t> indexRegs;

    std::vector<SimulatedMeter> line;
    QHash<quint64, int> lineIndex;

    bool searchStarted = false;
    qint64 searchStart = 0;
    std::vector<SearchProbe> plan;
    std::vector<int> foundBefore;   // meters found by the probes before probe q (q = 0..size)
    std::vector<int> foundOrder;    // line indexes in the order the search finds them

    Schedule schedule;
    std::vector<SlotReads> frozen = std::vector<SlotReads>(kValueSlots);
    Counters frozenCounters;
    ReadEvent frozenCapture;

    qint64 Now() const { return clock->MonotonicMs(); }

    uint32_t DeviceSecondsAt(qint64 mono) const
    {
        return static_cast<uint32_t>(FloorDiv(deviceMsAtBase + (mono - clockBaseMono), 1000));
    }

    // --- search

    qint64 SearchMs() const { return qint64(config.searchSeconds) * 1000; }

    int SearchStateAt(qint64 now) const
    {
        if (!searchStarted)
            return 0;
        return now < searchStart + SearchMs() ? 1 : 2;
    }

    int ProbeAt(qint64 now) const
    {
        const int probes = int(plan.size());
        if (SearchStateAt(now) != 1)
            return probes;
        return int(std::min<int64_t>(probes - 1, (now - searchStart) * probes / SearchMs()));
    }

    int FoundAt(qint64 now) const
    {
        const int state = SearchStateAt(now);
        if (state == 0)
            return 0;
        return std::min(kFoundSlots, foundBefore[std::size_t(ProbeAt(now))]);
    }

    // The line index of the k-th meter found.
    int FoundMeter(int k) const { return foundOrder[std::size_t(k)]; }

    // --- meter list

    MeterAddress SlotAddress(int slot) const
    {
        MeterAddress a{};
        for (int i = 0; i < 4; ++i) {
            const uint16_t reg = addressRegs[std::size_t(4 * slot + i)];
            a[std::size_t(2 * i)] = uint8_t(reg >> 8);
            a[std::size_t(2 * i + 1)] = uint8_t(reg & 0xFF);
        }
        return a;
    }

    void SetSlotAddress(int slot, const MeterAddress &a)
    {
        for (int i = 0; i < 4; ++i) {
            addressRegs[std::size_t(4 * slot + i)] =
                uint16_t(a[std::size_t(2 * i)] << 8 | a[std::size_t(2 * i + 1)]);
        }
    }

    const SimulatedMeter *FindMeter(const MeterAddress &a) const
    {
        const auto it = lineIndex.constFind(AddressKey(a));
        return it == lineIndex.constEnd() ? nullptr : &line[std::size_t(*it)];
    }

    // --- polling

    qint64 PollingFrom(qint64 at) const
    {
        qint64 from = std::max(at, silentUntil);
        if (SearchStateAt(at) == 1)
            from = std::max(from, searchStart + SearchMs());   // the line is busy searching
        return from;
    }

    // The first and last round of `slot` read in the current schedule up to `now`.
    bool RoundsOf(int slot, qint64 now, int64_t *first, int64_t *last, qint64 *firstRead) const
    {
        const Schedule &s = schedule;
        if (slot >= s.meters)
            return false;
        *firstRead = s.epoch + slot * s.pauseMs;
        if (now < *firstRead)
            return false;
        *first = s.startMono > *firstRead ? CeilDiv(s.startMono - *firstRead, s.roundMs) : 0;
        *last = (now - *firstRead) / s.roundMs;
        return *last >= *first;
    }

    SlotReads ScheduleReads(int slot, qint64 now) const
    {
        SlotReads reads;
        int64_t first = 0, last = 0;
        qint64 firstRead = 0;
        if (!RoundsOf(slot, now, &first, &last, &firstRead))
            return reads;
        const MeterAddress a = SlotAddress(slot);
        auto event = [&](int64_t round) {
            ReadEvent e;
            e.valid = true;
            e.mono = firstRead + round * schedule.roundMs;
            e.deviceSeconds = DeviceSecondsAt(e.mono);
            e.address = a;
            e.round = round;
            return e;
        };
        reads.attempt = event(last);
        const SimulatedMeter *meter = FindMeter(a);
        if (!meter || meter->Silent())
            return reads;
        if (!meter->ErrorRead(last))
            reads.good = event(last);
        else if (last - 1 >= first)
            reads.good = event(last - 1);
        return reads;
    }

    SlotReads EffectiveReads(int slot, qint64 now) const
    {
        SlotReads reads = ScheduleReads(slot, now);
        if (!reads.good.valid)
            reads.good = frozen[std::size_t(slot)].good;
        if (!reads.attempt.valid)
            reads.attempt = frozen[std::size_t(slot)].attempt;
        return reads;
    }

    Counters ScheduleCounters(qint64 now) const
    {
        Counters c;
        for (int slot = 0; slot < schedule.meters; ++slot) {
            int64_t first = 0, last = 0;
            qint64 firstRead = 0;
            if (!RoundsOf(slot, now, &first, &last, &firstRead))
                continue;
            const auto reads = uint32_t(last - first + 1);
            const SimulatedMeter *meter = FindMeter(SlotAddress(slot));
            if (!meter || meter->Silent()) {
                c.missing += reads;
                continue;
            }
            const auto errors = uint32_t(meter->ErrorReads(first, last));
            c.errors += errors;
            c.ok += reads - errors;
        }
        return c;
    }

    ReadEvent ScheduleCapture(qint64 now) const
    {
        ReadEvent latest;
        for (int slot = 0; slot < schedule.meters; ++slot) {
            const ReadEvent good = ScheduleReads(slot, now).good;
            if (good.valid && (!latest.valid || good.mono >= latest.mono))
                latest = good;
        }
        return latest;
    }

    // Keeps what the current schedule has read up to `now` before the schedule changes.
    void Freeze(qint64 now)
    {
        for (int slot = 0; slot < schedule.meters; ++slot) {
            const SlotReads reads = ScheduleReads(slot, now);
            if (reads.good.valid)
                frozen[std::size_t(slot)].good = reads.good;
            if (reads.attempt.valid)
                frozen[std::size_t(slot)].attempt = reads.attempt;
        }
        const Counters c = ScheduleCounters(now);
        frozenCounters.ok += c.ok;
        frozenCounters.errors += c.errors;
        frozenCounters.missing += c.missing;
        const ReadEvent capture = ScheduleCapture(now);
        if (capture.valid)
            frozenCapture = capture;
    }

    // A new schedule for reads after `now`; a new round starts at once unless only the clock
    // changed.
    void StartSchedule(qint64 now, bool newRound)
    {
        Schedule s;
        s.startMono = now + 1;
        s.pauseMs = qint64(pause) * 1000;
        // A count set above the slots (--register) polls the slots there are.
        s.meters = std::min<int>(meterCount, layout.meterSlots);
        s.roundMs = std::max<qint64>({qint64(pollPeriod) * 1000, s.meters * s.pauseMs, 1000});
        s.epoch = newRound ? PollingFrom(now + 1) : schedule.epoch;
        schedule = s;
    }

    void Reboot(qint64 now)
    {
        silentUntil = now + config.restartSilenceMs;
        searchStarted = false;
        plan.clear();
        foundBefore.assign(1, 0);
        foundOrder.clear();
        frozen.assign(kValueSlots, SlotReads{});
        frozenCounters = {};
        frozenCapture = {};
        StartSchedule(now, true);
    }

    // --- registers

    std::array<uint16_t, kBlockSize> Block(int slot, qint64 now) const
    {
        std::array<uint16_t, kBlockSize> block{};
        if (slot >= meterCount)
            return block;
        const SlotReads reads = EffectiveReads(slot, now);
        const ReadEvent *stamp = nullptr;
        if (reads.good.valid) {
            block[0] = 0xFFFF;
            stamp = &reads.good;
            const SimulatedMeter *meter = FindMeter(reads.good.address);
            const auto values = meter->ValuesAt(double(reads.good.mono - startMono) / 1000);
            const int code = hasFloatLayout ? floatLayout : 0;
            for (int k = 0; k < ValueCount; ++k) {
                uint8_t bytes[4];
                FloatToBytes(values[std::size_t(k)], code, bytes);
                block[std::size_t(1 + 2 * k)] = uint16_t(bytes[0] << 8 | bytes[1]);
                block[std::size_t(2 + 2 * k)] = uint16_t(bytes[2] << 8 | bytes[3]);
            }
        } else if (reads.attempt.valid) {
            block[0] = 0xFFFE;   // tried, never answered
            stamp = &reads.attempt;
        }
        if (stamp) {
            block[25] = uint16_t(stamp->deviceSeconds >> 16);
            block[26] = uint16_t(stamp->deviceSeconds & 0xFFFF);
        }
        return block;
    }

    QByteArray Capture(qint64 now) const
    {
        ReadEvent latest = ScheduleCapture(now);
        if (!latest.valid)
            latest = frozenCapture;
        if (!latest.valid)
            return {};
        const SimulatedMeter *meter = FindMeter(latest.address);
        return meter->ResponseFrame(double(latest.mono - startMono) / 1000, latest.deviceSeconds,
                                    uint8_t(latest.round & 0xFF));
    }

    std::optional<uint16_t> ReadRegister(int reg, ReadContext &ctx) const
    {
        const qint64 now = ctx.now;
        switch (reg) {
        case kRegClockHigh:
            return uint16_t(DeviceSecondsAt(now) >> 16);
        case kRegClockLow:
            return uint16_t(DeviceSecondsAt(now) & 0xFFFF);
        case kRegRestart:
            return 0;   // a command register
        case kRegAddress:
            return address;
        case kRegPollPeriod:
            return pollPeriod;
        case kRegPause:
            return pause;
        case kRegRestartPeriod:
            return restartPeriod;
        case kRegVersion:
            return VersionRegister();
        case kRegFactoryHigh:
            return uint16_t(config.factoryNumber >> 16);
        case kRegFactoryLow:
            return uint16_t(config.factoryNumber & 0xFFFF);
        case kRegSpeed:
            return speed;
        case kRegParity:
            return parity;
        case kRegFloatLayout:
            if (!hasFloatLayout)
                return std::nullopt;
            return floatLayout;
        default:
            break;
        }
        if (reg == layout.count)
            return meterCount;
        if (In(reg, layout.addresses, 4 * layout.meterSlots))
            return addressRegs[std::size_t(reg - layout.addresses)];
        if (In(reg, layout.indexes, layout.meterSlots))
            return indexRegs[std::size_t(reg - layout.indexes)];
        if (reg == layout.adopt)
            return 0;
        if (In(reg, kRegValues, kBlockSize * kValueSlots)) {
            const int slot = (reg - kRegValues) / kBlockSize;
            auto it = ctx.blocks.find(slot);
            if (it == ctx.blocks.end())
                it = ctx.blocks.emplace(slot, Block(slot, now)).first;
            return it->second[std::size_t((reg - kRegValues) % kBlockSize)];
        }
        if (reg == kRegCaptureLength || In(reg, kRegCapture, kCaptureRegisters)) {
            if (!ctx.haveCapture) {
                ctx.capture = Capture(now);
                ctx.haveCapture = true;
            }
            if (reg == kRegCaptureLength)
                return uint16_t(ctx.capture.size());
            const int at = 2 * (reg - kRegCapture);
            const auto byte = [&](int i) {
                return i < ctx.capture.size() ? uint8_t(ctx.capture.at(i)) : uint8_t(0);
            };
            return uint16_t(byte(at) << 8 | byte(at + 1));
        }
        if (In(reg, kRegSearchState, kRegSearchLast - kRegSearchState + 1)) {
            const int state = SearchStateAt(now);
            if (reg == kRegSearchState)
                return uint16_t(state);
            if (state != 1)
                return 0;
            if (reg == kRegSearchPosition) {
                return uint16_t(std::min<int64_t>(
                    kSearchPositions, (now - searchStart) * kSearchPositions / SearchMs()));
            }
            if (reg >= kRegSearchCommand) {
                const MeterAddress &mask = plan[std::size_t(ProbeAt(now))].mask;
                const int at = 2 * (reg - kRegSearchCommand);
                return uint16_t(mask[std::size_t(at)] << 8 | mask[std::size_t(at + 1)]);
            }
            return 0;
        }
        if (reg == kRegFoundCount)
            return uint16_t(FoundAt(now));
        if (In(reg, kRegFound, 4 * kFoundSlots)) {
            const int k = (reg - kRegFound) / 4;
            if (k >= FoundAt(now))
                return 0;
            const MeterAddress &a = line[std::size_t(FoundMeter(k))].Address();
            const int at = 2 * ((reg - kRegFound) % 4);
            return uint16_t(a[std::size_t(at)] << 8 | a[std::size_t(at + 1)]);
        }
        if (In(reg, kRegStatistics, 6)) {
            if (!ctx.haveCounters) {
                const Counters c = ScheduleCounters(now);
                ctx.counters = {frozenCounters.ok + c.ok, frozenCounters.errors + c.errors,
                                frozenCounters.missing + c.missing};
                ctx.haveCounters = true;
            }
            const uint32_t values[3] = {ctx.counters.ok, ctx.counters.errors,
                                        ctx.counters.missing};
            const uint32_t value = values[(reg - kRegStatistics) / 2];
            return uint16_t((reg - kRegStatistics) % 2 == 0 ? value >> 16 : value & 0xFFFF);
        }
        return std::nullopt;
    }

    WriteCheck CheckWrite(int reg, uint16_t value) const
    {
        auto range = [](uint16_t v, int low, int high) {
            return v >= low && v <= high ? WriteCheck::Ok : WriteCheck::BadValue;
        };
        switch (reg) {
        case kRegClockHigh:
        case kRegClockLow:
            return WriteCheck::Ok;
        case kRegRestart:
            return value == kRestartCommand ? WriteCheck::Ok : WriteCheck::BadValue;
        case kRegAddress:
            return range(value, 1, 255);
        case kRegPollPeriod:
            return range(value, 1, 28800);
        case kRegPause:
            return range(value, 1, 20);
        case kRegRestartPeriod:
            return range(value, 0, 30000);
        case kRegSpeed:
            return range(value, 0, 5);
        case kRegParity:
            return value == 0 || value == 1 || value == 3 ? WriteCheck::Ok : WriteCheck::BadValue;
        case kRegFloatLayout:
            return hasFloatLayout ? range(value, 0, 3) : WriteCheck::BadAddress;
        case kRegSearchState:
            return value == 0 ? WriteCheck::Ok : WriteCheck::BadValue;
        default:
            break;
        }
        if (reg == layout.count)
            return range(value, 0, layout.meterSlots);
        if (In(reg, layout.addresses, 4 * layout.meterSlots) || In(reg, layout.indexes, layout.meterSlots))
            return WriteCheck::Ok;
        if (reg == layout.adopt)
            return value == 0 ? WriteCheck::Ok : WriteCheck::BadValue;
        // Everything else, readable or not, takes no writes: version, factory number, values,
        // capture, search progress and results, statistics.
        return WriteCheck::BadAddress;
    }

    BackendReply Read(const QByteArray &pdu, qint64 now) const
    {
        if (pdu.size() != 5)
            return {false, ExceptionPdu(3, 3)};
        const int start = PduWord(pdu, 1);
        const int count = PduWord(pdu, 3);
        if (count < 1 || count > 125)
            return {false, ExceptionPdu(3, 3)};
        ReadContext ctx;
        ctx.now = now;
        QByteArray values;
        for (int reg = start; reg < start + count; ++reg) {
            const auto value = reg <= 0xFFFF ? ReadRegister(reg, ctx) : std::nullopt;
            if (!value)
                return {false, ExceptionPdu(3, 2)};
            values.append(static_cast<char>(*value >> 8));
            values.append(static_cast<char>(*value & 0xFF));
        }
        BackendReply reply;
        reply.pdu.append(char(3));
        reply.pdu.append(static_cast<char>(values.size()));
        reply.pdu.append(values);
        return reply;
    }

    BackendReply Write(const QByteArray &pdu, qint64 now)
    {
        if (pdu.size() < 6)
            return {false, ExceptionPdu(16, 3)};
        const int start = PduWord(pdu, 1);
        const int count = PduWord(pdu, 3);
        const int byteCount = static_cast<uint8_t>(pdu.at(5));
        if (count < 1 || count > 123 || byteCount != 2 * count || pdu.size() != 6 + byteCount)
            return {false, ExceptionPdu(16, 3)};
        auto value = [&](int reg) { return PduWord(pdu, 6 + 2 * (reg - start)); };

        // Addresses first, then values, and nothing is written unless all of it can be.
        bool badValue = false;
        for (int reg = start; reg < start + count; ++reg) {
            const WriteCheck check =
                reg <= 0xFFFF ? CheckWrite(reg, value(reg)) : WriteCheck::BadAddress;
            if (check == WriteCheck::BadAddress)
                return {false, ExceptionPdu(16, 2)};
            badValue = badValue || check == WriteCheck::BadValue;
        }
        auto covers = [&](int reg) { return reg >= start && reg < start + count; };
        // The clock is one 32-bit value: half of it would set a time nobody meant.
        if (covers(kRegClockHigh) != covers(kRegClockLow))
            badValue = true;
        if (badValue)
            return {false, ExceptionPdu(16, 3)};

        bool listChanged = false;
        bool timingChanged = false;
        for (int reg = start; reg < start + count; ++reg) {
            if (reg == layout.count)
                listChanged = listChanged || value(reg) != meterCount;
            else if (In(reg, layout.addresses, 4 * layout.meterSlots))
                listChanged = listChanged || value(reg) != addressRegs[std::size_t(reg - layout.addresses)];
            else if (reg == kRegPollPeriod)
                timingChanged = timingChanged || value(reg) != pollPeriod;
            else if (reg == kRegPause)
                timingChanged = timingChanged || value(reg) != pause;
        }
        const bool clockSet = covers(kRegClockHigh);
        const bool searchStarts = covers(kRegSearchState);
        const bool adopts = covers(layout.adopt) && SearchStateAt(now) == 2;
        const bool rescheduled = listChanged || timingChanged || clockSet || searchStarts || adopts;
        if (rescheduled)
            Freeze(now);

        for (int reg = start; reg < start + count; ++reg)
            Store(reg, value(reg));
        if (clockSet) {
            deviceMsAtBase = int64_t(uint32_t(value(kRegClockHigh)) << 16 | value(kRegClockLow)) * 1000;
            clockBaseMono = now;
        }
        if (adopts) {
            // The found meters replace the head of the list; slots past them keep what they held.
            const int n = std::min<int>(FoundAt(now), layout.meterSlots);
            for (int k = 0; k < n; ++k) {
                SetSlotAddress(k, line[std::size_t(FoundMeter(k))].Address());
                indexRegs[std::size_t(k)] = uint16_t(k);
            }
            meterCount = uint16_t(n);
        }
        if (searchStarts) {
            // A start while a search runs begins it again.
            searchStarted = true;
            searchStart = now;
            plan = PlanSearch(line);
            foundBefore.assign(plan.size() + 1, 0);
            foundOrder.clear();
            for (std::size_t q = 0; q < plan.size(); ++q) {
                foundBefore[q + 1] = foundBefore[q] + (plan[q].found >= 0 ? 1 : 0);
                if (plan[q].found >= 0)
                    foundOrder.push_back(plan[q].found);
            }
        }
        if (rescheduled)
            StartSchedule(now, listChanged || timingChanged || searchStarts || adopts);
        if (covers(kRegRestart))
            Reboot(now);   // answered first; silent from the next request on

        BackendReply reply;
        reply.pdu = pdu.left(5);
        return reply;
    }

    // Keeps a value in a register the converter stores; false for any other register.
    bool Store(int reg, uint16_t v)
    {
        switch (reg) {
        case kRegAddress: address = v; return true;
        case kRegPollPeriod: pollPeriod = v; return true;
        case kRegPause: pause = v; return true;
        case kRegRestartPeriod: restartPeriod = v; return true;
        case kRegSpeed: speed = v; return true;
        case kRegParity: parity = v; return true;
        case kRegFloatLayout:
            if (!hasFloatLayout)
                return false;
            floatLayout = v;
            return true;
        default:
            break;
        }
        if (reg == layout.count)
            meterCount = v;
        else if (In(reg, layout.addresses, 4 * layout.meterSlots))
            addressRegs[std::size_t(reg - layout.addresses)] = v;
        else if (In(reg, layout.indexes, layout.meterSlots))
            indexRegs[std::size_t(reg - layout.indexes)] = v;
        else
            return false;
        return true;
    }

    uint16_t VersionRegister() const
    {
        const int minor = config.firmwareMinor;
        return uint16_t(config.firmwareMajor << 8 | (minor / 10) << 4 | (minor % 10));
    }
};

ConverterModel::ConverterModel(const ConverterConfig &config, const SimClock *clock)
    : d(std::make_unique<Private>())
{
    d->config = config;
    d->clock = clock;
    const int version = config.firmwareMajor * 100 + config.firmwareMinor;
    d->layout = version >= SecondLayoutFromVersion ? kSecondLayout : kFirstLayout;
    d->hasFloatLayout = version >= FloatLayoutFromVersion;
    d->config.meterPool = std::clamp(config.meterPool, 0, kFoundSlots);
    d->config.initialMeters =
        std::clamp(config.initialMeters, 0, std::min<int>(d->layout.meterSlots, d->config.meterPool));
    d->config.restartSilenceMs = std::max(0, config.restartSilenceMs);
    d->config.searchSeconds = std::max(0, config.searchSeconds);
    d->address = std::clamp<uint16_t>(config.modbusAddress, 1, 255);
    d->pollPeriod = uint16_t(std::clamp(config.pollPeriodSeconds, 1, 28800));
    d->pause = uint16_t(std::clamp(config.pauseSeconds, 1, 20));

    d->startMono = clock->MonotonicMs();
    const QDateTime wallClock = clock->WallClockNow();
    d->deviceMsAtBase = int64_t(DateTimeToDeviceTime(wallClock)) * 1000 + wallClock.time().msec();
    d->clockBaseMono = d->startMono;

    d->line = MakeMeterLine(d->config.meterPool, config.seed);
    for (int i = 0; i < int(d->line.size()); ++i)
        d->lineIndex.insert(AddressKey(d->line[std::size_t(i)].Address()), i);

    d->addressRegs.assign(std::size_t(4 * d->layout.meterSlots), 0);
    d->indexRegs.assign(std::size_t(d->layout.meterSlots), 0);
    d->meterCount = uint16_t(d->config.initialMeters);
    for (int i = 0; i < d->meterCount; ++i) {
        d->SetSlotAddress(i, d->line[std::size_t(i)].Address());
        d->indexRegs[std::size_t(i)] = uint16_t(i);
    }
    for (const auto &[reg, value] : config.registers)
        d->Store(reg, value);
    d->foundBefore.assign(1, 0);
    // The first round starts at power-up.
    d->StartSchedule(d->startMono - 1, true);
}

ConverterModel::~ConverterModel() = default;

bool StoresRegister(const ConverterConfig &config, int reg)
{
    const int version = config.firmwareMajor * 100 + config.firmwareMinor;
    const ListLayout layout = version >= SecondLayoutFromVersion ? kSecondLayout : kFirstLayout;
    switch (reg) {
    case kRegAddress:
    case kRegPollPeriod:
    case kRegPause:
    case kRegRestartPeriod:
    case kRegSpeed:
    case kRegParity:
        return true;
    case kRegFloatLayout:
        return version >= FloatLayoutFromVersion;
    default:
        return reg == layout.count || In(reg, layout.addresses, 4 * layout.meterSlots)
            || In(reg, layout.indexes, layout.meterSlots);
    }
}

BackendReply ConverterModel::Process(uint8_t, const QByteArray &requestPdu)
{
    // The unit is the front-end's business: TCP filters by register 500, RTU by its address.
    const qint64 now = d->Now();
    if (now < d->silentUntil || requestPdu.isEmpty())
        return {true, {}};
    const auto function = static_cast<uint8_t>(requestPdu.at(0));
    if (function == 3)
        return d->Read(requestPdu, now);
    if (function == 16)
        return d->Write(requestPdu, now);
    if (function == 6 && d->config.acceptWriteSingle) {
        if (requestPdu.size() != 5)
            return {false, ExceptionPdu(6, 3)};
        const BackendReply reply =
            d->Write(WriteRequestPdu(PduWord(requestPdu, 1), requestPdu.mid(3, 2)), now);
        if (!reply.silent && (uint8_t(reply.pdu.at(0)) & 0x80))
            return {false, ExceptionPdu(6, uint8_t(reply.pdu.at(1)))};
        return {reply.silent, reply.silent ? QByteArray() : requestPdu};   // the echo
    }
    return {false, ExceptionPdu(function, 1)};
}

uint8_t ConverterModel::ModbusAddress() const
{
    return uint8_t(d->address & 0xFF);
}

bool ConverterModel::Restarting() const
{
    return d->Now() < d->silentUntil;
}

int ConverterModel::Layout() const
{
    return d->layout.meterSlots == kSecondLayout.meterSlots ? 2 : 1;
}

int ConverterModel::MeterSlots() const
{
    return d->layout.meterSlots;
}

int ConverterModel::MeterCount() const
{
    return d->meterCount;
}

int ConverterModel::SearchState() const
{
    return d->SearchStateAt(d->Now());
}

std::optional<uint16_t> ConverterModel::Register(uint16_t reg)
{
    ReadContext ctx;
    ctx.now = d->Now();
    return d->ReadRegister(reg, ctx);
}

uint16_t ConverterModel::VersionRegister() const
{
    return d->VersionRegister();
}

const ConverterConfig &ConverterModel::Config() const
{
    return d->config;
}
