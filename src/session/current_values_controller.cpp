// The values cycle: one 27-register block per meter, decoded in the float byte order in force.

#include "session/current_values_controller.h"

#include "core/converter_registers.h"
#include "core/device_time.h"
#include "core/float_order.h"
#include "core/value_text.h"
#include "core/big_endian.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr uint16_t kValid = 0xFFFF;      // status word of a block that holds values
constexpr int kValuesAt = 2;             // reply byte of value 0
constexpr int kReadTimeAt = 50;          // reply byte of the read time

static_assert(std::tuple_size_v<decltype(ConverterData::SkaitikliuReiksmes)> >= size_t(MaxMeters));

} // namespace

CurrentValuesController::CurrentValuesController(ConverterSession *session, ConverterData *data,
                                                 EndedUnsentRule endedUnsent, QObject *parent)
    : QObject(parent), session_(session), data_(data), endedUnsent_(std::move(endedUnsent))
{
}

void CurrentValuesController::NuskaitytiEsamas()
{
    if (data_->SkaitikliuKiekis <= 0)
        return;
    // Never more reads than the converter has blocks, whatever the count says.
    const int count = std::min<int>(data_->SkaitikliuKiekis, MaxMeters);
    // Every meter in order, one read each; a cycle that a time-out cut short is taken up by the
    // next from the first meter it did not get to, so that on a lossy line the meters after the
    // one that failed get their turn too.
    const int first = resumeAt_ > 0 && resumeAt_ < count ? resumeAt_ : 0;
    resumeAt_ = -1;
    cycleFirst_ = first;
    pending_.reset();
    progressed_ = false;
    data_->EsamuApklausaVyksta = true;
    ++cycle_;
    cycleCount_ = count;
    const RequestHandlers handlers{.OnReply = SessionReply<&CurrentValuesController::PriimtosEsamos>(this),
                                   .OnNoReply = SessionReply<&CurrentValuesController::EsamosNepriimtos>(this),
                                   .OnError = SessionError<&CurrentValuesController::EsamosAtmestos>(this)};
    for (int i = first; i < count; ++i) {
        pending_.set(size_t(i));
        session_->Read(RequestId{RequestOwner::CurrentValues, 0, uint16_t(i), cycle_},
                       static_cast<uint16_t>(RegEsamos + EsamuBlokas * i), EsamuBlokas, handlers);
    }
}

void CurrentValuesController::Forget()
{
    for (SkaitiklioReiksmes &meter : data_->SkaitikliuReiksmes)
        meter.Galioja = false;
    replaced_.fill({});
    validSeen_.reset();
    resumeAt_ = -1;
    emit AllMetersChanged();
}

void CurrentValuesController::ForgetMeter(int meter)
{
    if (meter < 0 || meter >= MaxMeters)
        return;
    SkaitiklioReiksmes &held = data_->SkaitikliuReiksmes[size_t(meter)];
    Replaced &r = replaced_[size_t(meter)];
    // The slot changed at the converter's now at the latest; 2 s more for the clock's reading cut
    // to whole seconds and the reply's way. Without the clock, the last read time of the meter
    // that was there; without either, the first block that comes is taken as that meter's.
    const std::optional<qint64> now = converterNow_ ? converterNow_() : std::nullopt;
    const bool oldKnown = validSeen_.test(size_t(meter)) && held.NuskaitymoLaikas.isValid();
    if (now && *now >= 0) {
        const auto after = uint32_t(std::clamp<qint64>(*now + 2, 0, UINT32_MAX));
        // A read time ahead of the converter's clock: the block still holding it is the old meter's.
        r = oldKnown && held.NuskaitymoSekundes > after ? Replaced{Wait::Other, held.NuskaitymoSekundes}
                                                        : Replaced{Wait::Later, after};
    } else if (oldKnown) {
        r = {Wait::Later, held.NuskaitymoSekundes};
    } else {
        r = {Wait::First, 0};
    }
    held.Galioja = false;
    validSeen_.reset(size_t(meter));
    emit MeterForgotten(meter);
}

void CurrentValuesController::ClockMoved()
{
    // Read times on either side of the set are of two clocks.
    validSeen_.reset();
    for (Replaced &r : replaced_) {
        if (r.wait == Wait::Later)
            r = {Wait::First, 0};
    }
}

void CurrentValuesController::ReadEnded(int meter, ReadEnd how)
{
    if (meter >= 0 && meter < MaxMeters)
        pending_.reset(size_t(meter));
    if (how == ReadEnd::Unsent) {
        // No failure of its meter: the next cycle starts there.
        if (meter >= 0 && meter < MaxMeters && (resumeAt_ < 0 || meter < resumeAt_))
            resumeAt_ = meter;
    } else {
        progressed_ = true;
    }
    // The last meter by the count now, or the last read this cycle issued (the count may have
    // grown meanwhile), ends the cycle, and so does a read that went out and got no answer; one
    // the converter's silence kept back ends it only as the cycle's last read to end, so that no
    // new cycle starts while the read sent alone in its place is still out.
    const bool last = meter + 1 >= data_->SkaitikliuKiekis || meter + 1 >= cycleCount_;
    const bool ends = pending_.none() || how == ReadEnd::Failed || (last && how != ReadEnd::Unsent);
    if (!ends || !data_->EsamuApklausaVyksta)
        return;
    data_->EsamuApklausaVyksta = false;
    // A cycle none of whose reads went out, twice in a row, with the converter counted as silent:
    // its first read did go out (an answer that could not be used leaves the converter silent)
    // and is passed over, so that one meter cannot hold up all the others.
    if (progressed_) {
        stalledCycles_ = 0;
    } else if (++stalledCycles_ >= 2) {
        stalledCycles_ = 0;
        resumeAt_ = cycleFirst_ + 1;
    }
    emit CycleEnded();
}

void CurrentValuesController::PriimtosEsamos(const RequestId &Id, MODBUS_BODY *Reply)
{
    const int i = Id.item;
    if (i >= MaxMeters || Reply->RegisterCount < EsamuBlokas) {
        EsamosNepriimtos(Id, Reply);
        return;
    }
    SkaitiklioReiksmes &meter = data_->SkaitikliuReiksmes[size_t(i)];
    const bool valid = ReadWordBE(Reply->Data) == kValid;
    if (valid && replaced_[size_t(i)].wait != Wait::None) {
        Replaced &r = replaced_[size_t(i)];
        const uint32_t readTime = ReadLongBE(Reply->Data + kReadTimeAt);
        bool ours = false;
        switch (r.wait) {
        case Wait::Later: ours = readTime > r.after; break;
        case Wait::Other: ours = readTime != r.after; break;
        case Wait::First: r = {Wait::Other, readTime}; break;
        case Wait::None: break;
        }
        if (!ours) {
            // Still the meter that was in the slot: not shown, kept or published as this one's.
            if (Id.run == cycle_)
                ReadEnded(i, ReadEnd::Answered);
            return;
        }
        r = {};
    }
    meter.Galioja = valid;
    if (meter.Galioja) {
        validSeen_.set(size_t(i));
        // The byte order in force now: a change shows from the next reply on.
        const int layout = layout_ ? layout_() : int(data_->FloatIsdestymas);
        for (int k = 0; k < CurrentValuesPerMeter; ++k)
            meter.Reiksmes[size_t(k)] = FloatFromBytes(Reply->Data + kValuesAt + 4 * k, layout);
        // A meter not read anew since the last cycle keeps its moment: no date made again for it.
        const uint32_t readAt = ReadLongBE(Reply->Data + kReadTimeAt);
        if (readAt != meter.NuskaitymoSekundes || !meter.NuskaitymoLaikas.isValid()) {
            meter.NuskaitymoSekundes = readAt;
            meter.NuskaitymoLaikas = DeviceTimeToDateTime(readAt);
        }
    }
    emit MeterRead(i);
    // A late reply of an earlier cycle ends nothing.
    if (Id.run == cycle_)
        ReadEnded(i, ReadEnd::Answered);
}

void CurrentValuesController::EsamosNepriimtos(const RequestId &Id, MODBUS_BODY *Reply)
{
    const bool unsent = endedUnsent_ && endedUnsent_(Reply);
    if (Id.run == cycle_)
        ReadEnded(Id.item, unsent ? ReadEnd::Unsent : ReadEnd::Failed);
}

void CurrentValuesController::EsamosAtmestos(const RequestId &Id, uint32_t, uint32_t, uint32_t)
{
    // Like a reply without values, it ends the cycle when it was the cycle's last; a read of an
    // earlier cycle ends nothing.
    if (Id.run == cycle_)
        ReadEnded(Id.item, ReadEnd::Answered);
}
