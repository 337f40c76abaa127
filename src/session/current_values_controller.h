#pragma once
// The current values: one cycle of block reads, one 27-register block per meter, decoded in the
// float byte order in force into ConverterData's SkaitikliuReiksmes.

#include "session/converter_data.h"
#include "session/converter_session.h"

#include <QObject>
#include <bitset>
#include <array>
#include <functional>
#include <optional>

class CurrentValuesController : public QObject {
    Q_OBJECT
public:
    // Whether a request that ended without an answer never went out (the converter was silent
    // and the link kept it back), rather than timing out or getting a reply that could not be
    // used. Unset: every such ending is a failure.
    using EndedUnsentRule = std::function<bool(const MODBUS_BODY *)>;

    CurrentValuesController(ConverterSession *session, ConverterData *data, EndedUnsentRule endedUnsent = {},
                            QObject *parent = nullptr);

    // One read per meter of the count (EsamuApklausaVyksta while the cycle runs). A cycle that a
    // time-out cut short is taken up by the next from the first meter it did not get to.
    void NuskaitytiEsamas();
    // The values shown are no longer the converter's (another converter answers): none is valid
    // any more, and the next cycle starts at the first meter.
    void Forget();

    // Slot `meter` of the list holds another meter now: the reading held for it, and any block
    // still carrying the meter that was there before (read before the change, on the converter's
    // clock), is not this meter's.
    void ForgetMeter(int meter);
    // The converter's clock was set: read times before and after it no longer compare.
    void ClockMoved();
    // The converter's clock now, in its seconds (nullopt: not known).
    void SetConverterNow(std::function<std::optional<qint64>()> now) { converterNow_ = std::move(now); }

    // The float byte order the blocks are decoded in (unset: the layout as read).
    void SetLayoutInForce(std::function<int()> layout) { layout_ = std::move(layout); }

    // The cycle's number: each cycle's reads carry it as their run, the meter as their item.
    uint16_t Cycle() const { return cycle_; }
    void SetCycle(uint16_t cycle) { cycle_ = cycle; }

    void PriimtosEsamos(const RequestId &Id, MODBUS_BODY *Reply);
    void EsamosNepriimtos(const RequestId &Id, MODBUS_BODY *Reply);
    // A block read the converter refused (exception response).
    void EsamosAtmestos(const RequestId &Id, uint32_t ExceptionCode, uint32_t FunctionCode, uint32_t StartRegister);

signals:
    // SkaitikliuReiksmes[meter] holds the meter's block as last read.
    void MeterRead(int meter);
    // Every meter's values changed at once (Forget).
    void AllMetersChanged();
    // SkaitikliuReiksmes[meter] holds no reading any more: another meter is in its slot.
    void MeterForgotten(int meter);
    // The cycle ended (EsamuApklausaVyksta went false): what it read stands in the data.
    void CycleEnded();

private:
    enum class ReadEnd { Answered, Failed, Unsent };
    void ReadEnded(int meter, ReadEnd how);

    ConverterSession *session_;
    ConverterData *data_;
    EndedUnsentRule endedUnsent_;
    std::function<int()> layout_;
    std::function<std::optional<qint64>()> converterNow_;
    // What a block of a slot that got another meter must show before it counts as that meter's:
    // a read time later than `after`, one other than `after`, or (the moment unknown) one other
    // than the first one read.
    enum class Wait : uint8_t { None, Later, Other, First };
    struct Replaced {
        Wait wait = Wait::None;
        uint32_t after = 0;
    };
    std::array<Replaced, MaxMeters> replaced_{};
    std::bitset<MaxMeters> validSeen_;   // a block with values was read for the slot
    uint16_t cycle_ = 0;
    int cycleCount_ = 0;          // one past the last meter the current cycle asked for
    // The meter the next cycle starts at (-1: the first), the first meter the current cycle asked
    // for, its reads not yet ended, whether any of them went out, and cycles in a row none of
    // whose reads went out.
    int resumeAt_ = -1;
    int cycleFirst_ = -1;
    std::bitset<MaxMeters> pending_;
    bool progressed_ = false;
    int stalledCycles_ = 0;
};
