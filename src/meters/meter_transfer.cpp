// The meter list to and from the converter, in the register layout the firmware version chose:
// the count, then the address block in chunks of 20 meters, then the index block.

#include "app/main_window.h"
#include "core/converter_registers.h"
#include "core/device_time.h"
#include "link/big_endian.h"
#include "link/modbus_pdu.h"
#include "core/meter_address.h"

#include <algorithm>
#include <cstring>

static_assert(sizeof(TForm1::SkaitikliuAdresai) == 8 * MaxMeters, "the address list must stay one block of bytes");
static_assert(sizeof(TForm1::RastiAdresai) == 8 * MaxRastu, "the found list must stay one block of bytes");

namespace {

// Slots a layout may claim, never more than the stored list holds.
int SlotsOf(int16_t maxMeters)
{
    return std::clamp<int>(maxMeters, 0, MaxMeters);
}

} // namespace

template <auto Handler>
RequestHandlers TForm1::MeterListReadHandlers(const RequestId &list)
{
    // Outside a read-back only OnReply is named; within one, a missing or refused reply marks the
    // read-back incomplete.
    const bool readBack = list.owner == RequestOwner::ReadBack;
    if (!readBack && listWrite_.active)
        return {.OnReply = SessionReply<Handler>(this),
                .OnNoReply = SessionReply<&TForm1::ListCheckFailed>(this),
                .OnError = SessionError<&TForm1::ListCheckRefused>(this)};
    if (!readBack)
        return {.OnReply = SessionReply<Handler>(this)};
    return {.OnReply = SessionReply<Handler>(this),
            .OnNoReply = SessionReply<&TForm1::ReadBackUnanswered>(this),
            .OnError = SessionError<&TForm1::ReadBackRefused>(this)};
}

void TForm1::NuskaitytiSkaitikliuAdresus(const RequestId &list)
{
    // list: a configuration read-back's identity when the list ends one, so that its requests are
    // counted with it; each chunk's read has the chunk's first slot as its item.
    const RequestId count{list.owner, list.purpose, 0, list.run};
    ReadRegisters(uint16_t(RegSkaitikliuKiekis), 1, MeterListReadHandlers<&TForm1::PriimtasSkaitikliuKiekis>(count),
                  count);
}

void TForm1::PriimtasSkaitikliuKiekis(const RequestId &Id, MODBUS_BODY *Reply)
{
    // More meters than the layout has slots (or a value that reads negative) is no count the
    // converter keeps: the list on screen stays as it was, and the read-back reads it again.
    const uint16_t count = ReadWordBE(Reply->Data);
    if (!MeterCountRange(MaxSkaitikliu).Holds(count)) {
        meterCountRefused_ = QString::number(count);
        listReadCount_ = -1;
        ShowMeterListSource();
        ReadBackRequestEnded(Id, false);
        return;
    }
    if (!meterCountRefused_.isEmpty()) {
        meterCountRefused_.clear();
        ShowMeterListSource();
    }
    SkaitikliuKiekis = static_cast<int16_t>(count);
    meterReadCount_ = count;
    // The list is read whole once every counted slot's address and index have come after this.
    listReadCount_ = SkaitikliuKiekis;
    listAddressesSeen_.reset();
    listIndexesSeen_.reset();
    if (SkaitikliuKiekis == 0) {
        // The table shows an empty list only in place of another converter's.
        if (listOfOtherConverter_) {
            SkaitikliuIndeksai.fill(0);
            SkaitikliuAdresai.fill({});
            meterReadIndexes_.fill(0);
            meterReadAddresses_.fill({});
            RodytiSkaitikliuLentele();
            // Edits typed for the list stay in view until sent or given up.
            PanSkaitikliuKonfig->setVisible(MeterListEdited());
        }
        MeterListReadComplete();
        ReadBackRequestEnded(Id, true);
        return;
    }
    ReadMissingMeterList(Id);
    ReadBackRequestEnded(Id, true);
}

void TForm1::ReadMissingMeterList(const RequestId &list)
{
    if (listReadCount_ < 0) {
        NuskaitytiSkaitikliuAdresus(list);
        return;
    }
    // Every slot, not only the counted ones: raising the count later shows what the converter
    // holds there. A chunk all of whose slots have come since the count is not asked for again.
    const int slotCount = SlotsOf(MaxSkaitikliu);
    const auto allSeen = [](const std::bitset<MaxMeters> &seen, const ItemChunk &chunk) {
        for (int i = chunk.first; i < chunk.first + chunk.count; ++i) {
            if (!seen.test(size_t(i)))
                return false;
        }
        return true;
    };
    for (const ItemChunk &chunk : SplitIntoChunks(slotCount, AddressesPerChunk)) {
        if (allSeen(listAddressesSeen_, chunk))
            continue;
        ReadRegisters(uint16_t(RegSkaitikliuAdresai + RegistersPerAddress * chunk.first),
                      uint8_t(RegistersPerAddress * chunk.count),
                      MeterListReadHandlers<&TForm1::PriimtiSkaitikliuAdresai>(list),
                      RequestId{list.owner, list.purpose, uint16_t(chunk.first), list.run});
    }
    // After the addresses, so that each index reply finds its addresses stored when it redraws.
    for (const ItemChunk &chunk : SplitIntoChunks(slotCount, IndexesPerRead(slotCount))) {
        if (allSeen(listIndexesSeen_, chunk))
            continue;
        ReadRegisters(uint16_t(RegSkaitikliuIndeksai + chunk.first), uint8_t(chunk.count),
                      MeterListReadHandlers<&TForm1::PriimtiSkaitikliuIndeksai>(list),
                      RequestId{list.owner, list.purpose, uint16_t(chunk.first), list.run});
    }
}

bool TForm1::MeterListReadWhole() const
{
    if (listReadCount_ < 0)
        return false;
    if (listReadCount_ == 0)
        return true;
    const int slotCount = SlotsOf(MaxSkaitikliu);
    for (int i = 0; i < slotCount; ++i) {
        if (!listAddressesSeen_.test(size_t(i)) || !listIndexesSeen_.test(size_t(i)))
            return false;
    }
    return true;
}

bool TForm1::MeterListShownWhole() const
{
    if (listReadCount_ < 0)
        return false;
    for (int i = 0; i < listReadCount_ && i < MaxMeters; ++i) {
        if (!listAddressesSeen_.test(size_t(i)) || !listIndexesSeen_.test(size_t(i)))
            return false;
    }
    return true;
}

void TForm1::PriimtiSkaitikliuAdresai(const RequestId &Id, MODBUS_BODY *Reply)
{
    const int first = int(Id.item);
    const int meters = Reply->RegisterCount / RegistersPerAddress;
    const bool wasWhole = MeterListShownWhole();
    for (int i = 0; i < meters && first + i < MaxMeters; ++i) {
        std::memcpy(SkaitikliuAdresai[size_t(first + i)].data(), Reply->Data + 8 * i, 8);
        meterReadAddresses_[size_t(first + i)] = SkaitikliuAdresai[size_t(first + i)];
        listAddressesSeen_.set(size_t(first + i));
    }
    // Shown with the index chunks; only a read that asked for addresses alone (all indexes had
    // come) ends here.
    if (!wasWhole && MeterListShownWhole()) {
        RodytiSkaitikliuLentele();
        MeterListReadComplete();
    }
    ReadBackRequestEnded(Id, true);
}

void TForm1::PriimtiSkaitikliuIndeksai(const RequestId &Id, MODBUS_BODY *Reply)
{
    const int first = int(Id.item);
    const int count = Reply->RegisterCount;
    for (int i = 0; i < count && first + i < MaxMeters; ++i) {
        SkaitikliuIndeksai[size_t(first + i)] = static_cast<int16_t>(ReadWordBE(Reply->Data + 2 * i));
        meterReadIndexes_[size_t(first + i)] = SkaitikliuIndeksai[size_t(first + i)];
        listIndexesSeen_.set(size_t(first + i));
    }
    RodytiSkaitikliuLentele();
    if (MeterListShownWhole())
        MeterListReadComplete();
    ReadBackRequestEnded(Id, true);
}

void TForm1::PerduotiSkaitikliuAdresus(QObject *)
{
    SurinktiSkaitikliuLentele();
    // The count field goes up to 250 whatever the converter holds; a longer list would be
    // written past the converter's blocks. The edits are in the stored list by now, so they
    // survive lowering the count.
    if (SkaitikliuKiekis > MaxSkaitikliu) {
        ShowError(tr("Keitiklis talpina ne daugiau kaip %1 skaitiklių; sąraše yra %2. "
                     "Sumažinkite skaitiklių kiekį.")
                      .arg(MaxSkaitikliu)
                      .arg(SkaitikliuKiekis));
        return;
    }
    if (!ConfirmDuplicateIndexes())
        return;
    const int count = SkaitikliuKiekis;
    // What is sent, so that the read-back can tell whether the converter holds it.
    listWrite_ = ListWrite{};
    listWrite_.active = true;
    listWrite_.count = count;
    listWrite_.indexes = SkaitikliuIndeksai;
    listWrite_.addresses = SkaitikliuAdresai;
    listWrite_.layoutCount = RegSkaitikliuKiekis;
    listWrite_.layoutAddresses = RegSkaitikliuAdresai;
    listWrite_.layoutIndexes = RegSkaitikliuIndeksai;
    const RequestHandlers noted{.OnReply = SessionReply<&TForm1::ListWriteAnswered>(this),
                                .OnNoReply = SessionReply<&TForm1::ListWriteUnanswered>(this),
                                .OnError = SessionError<&TForm1::ListWriteRefused>(this)};
    ++listWrite_.outstanding;
    const RequestId list{RequestOwner::MeterList};
    WriteRegisters(uint16_t(RegSkaitikliuKiekis), {uint16_t(count)}, noted, list);

    const auto *bytes = reinterpret_cast<const uint8_t *>(SkaitikliuAdresai.data());
    for (const ItemChunk &chunk : SplitIntoChunks(count, AddressesPerChunk)) {
        ++listWrite_.outstanding;
        WriteRegisterBytes(uint16_t(RegSkaitikliuAdresai + RegistersPerAddress * chunk.first),
                           bytes + 8 * chunk.first, RegistersPerAddress * chunk.count, noted, list);
    }
    // Each index chunk is followed by a read-back of the whole list, answered, unanswered or
    // refused: the table then shows what the converter holds.
    for (const ItemChunk &chunk : SplitIntoChunks(count, IndexesPerWrite)) {
        uint16_t values[IndexesPerWrite];
        for (int k = 0; k < chunk.count; ++k)
            values[k] = uint16_t(SkaitikliuIndeksai[size_t(chunk.first + k)]);
        ++listWrite_.outstanding;
        WriteRegisters(uint16_t(RegSkaitikliuIndeksai + chunk.first),
                       std::span<const uint16_t>(values, size_t(chunk.count)),
                       {.OnReply = SessionReply<&TForm1::SkaitikliaiPerduoti>(this),
                        .OnNoReply = SessionReply<&TForm1::ListIndexesUnanswered>(this),
                        .OnError = SessionError<&TForm1::ListIndexesRefused>(this)},
                       list);
    }
}

void TForm1::SkaitikliaiPerduoti(uint32_t, MODBUS_BODY *Reply)
{
    if (Reply)
        ListWriteAnswered(0, Reply);
    if (listWrite_.active) {
        // The check reads the list whether or not it is answered: a list read that fails says so.
        ReadRegisters(uint16_t(RegSkaitikliuKiekis), 1,
                      {.OnReply = SessionReply<&TForm1::PriimtasSkaitikliuKiekis>(this),
                       .OnNoReply = SessionReply<&TForm1::ListCheckFailed>(this),
                       .OnError = SessionError<&TForm1::ListCheckRefused>(this)},
                      RequestId{RequestOwner::MeterList});
        return;
    }
    NuskaitytiSkaitikliuAdresus();
}

// ---- What the converter did with a list sent ----

void TForm1::ListWriteAnswered(uint32_t, MODBUS_BODY *Reply)
{
    if (!listWrite_.active || !Reply)
        return;
    --listWrite_.outstanding;
    const int start = Reply->StartRegister;
    if (start == listWrite_.layoutCount) {
        listWrite_.countWritten = true;
    } else if (start >= listWrite_.layoutAddresses && start < listWrite_.layoutAddresses + RegistersPerAddress * MaxMeters) {
        const int first = (start - listWrite_.layoutAddresses) / RegistersPerAddress;
        for (int i = first; i < first + Reply->RegisterCount / RegistersPerAddress && i < MaxMeters; ++i)
            listWrite_.addressWritten.set(size_t(i));
    } else if (start >= listWrite_.layoutIndexes && start < listWrite_.layoutIndexes + MaxMeters) {
        const int first = start - listWrite_.layoutIndexes;
        for (int i = first; i < first + Reply->RegisterCount && i < MaxMeters; ++i)
            listWrite_.indexWritten.set(size_t(i));
    }
}

void TForm1::ListWriteUnanswered(uint32_t, MODBUS_BODY *)
{
    if (!listWrite_.active)
        return;
    --listWrite_.outstanding;
    listWrite_.unanswered = true;
}

void TForm1::ListWriteRefused(uint32_t ExceptionCode, uint32_t, uint32_t StartRegister)
{
    if (!listWrite_.active)
        return;
    --listWrite_.outstanding;
    if (listWrite_.refusedCode < 0) {
        listWrite_.refusedCode = int(ExceptionCode);
        listWrite_.refusedRegister = int(StartRegister);
    }
}

void TForm1::ListIndexesUnanswered(uint32_t, MODBUS_BODY *)
{
    ListWriteUnanswered(0, nullptr);
    SkaitikliaiPerduoti(0, nullptr);
}

void TForm1::ListIndexesRefused(uint32_t ExceptionCode, uint32_t FunctionCode, uint32_t StartRegister)
{
    ListWriteRefused(ExceptionCode, FunctionCode, StartRegister);
    SkaitikliaiPerduoti(0, nullptr);
}

int TForm1::ListEntriesConfirmedByWrites() const
{
    if (!listWrite_.countWritten)
        return 0;
    int confirmed = 0;
    for (int i = 0; i < listWrite_.count; ++i) {
        if (listWrite_.addressWritten.test(size_t(i)) && listWrite_.indexWritten.test(size_t(i)))
            ++confirmed;
    }
    return confirmed;
}

int TForm1::ListEntriesHeldAsSent() const
{
    int held = 0;
    for (int i = 0; i < listWrite_.count && i < SkaitikliuKiekis; ++i) {
        if (SkaitikliuIndeksai[size_t(i)] == listWrite_.indexes[size_t(i)]
            && SkaitikliuAdresai[size_t(i)] == listWrite_.addresses[size_t(i)])
            ++held;
    }
    return held;
}

void TForm1::ListReadAfterWrite()
{
    // The first whole read once every write of the list has ended tells; later ones only redraw.
    if (!listWrite_.active || listWrite_.outstanding > 0)
        return;
    listWrite_.active = false;
    const QString at = TimeOfDayNow();
    const int held = ListEntriesHeldAsSent();
    const bool whole = SkaitikliuKiekis == listWrite_.count && held == listWrite_.count;
    if (listWrite_.refusedCode >= 0) {
        SetWriteStatus(tr("Keitiklis atmetė skaitiklių sąrašą (registras %1: %2); jis laiko %3 iš %4 įrašų kaip "
                          "išsiųsta, skaitiklių kiekis %5 (%6)")
                           .arg(listWrite_.refusedRegister)
                           .arg(ModbusExceptionText(uint32_t(listWrite_.refusedCode)))
                           .arg(held)
                           .arg(listWrite_.count)
                           .arg(SkaitikliuKiekis)
                           .arg(at),
                       true);
    } else if (whole) {
        SetWriteStatus(tr("Įrašyta ir patikrinta %1").arg(at));
    } else {
        SetWriteStatus(tr("Skaitiklių sąrašas įrašytas ne visas: keitiklis laiko %1 iš %2 įrašų kaip išsiųsta, "
                          "skaitiklių kiekis %3 (%4)")
                           .arg(held)
                           .arg(listWrite_.count)
                           .arg(SkaitikliuKiekis)
                           .arg(at),
                       true);
    }
}

void TForm1::ListCheckFailed(uint32_t, MODBUS_BODY *)
{
    if (!listWrite_.active || listWrite_.outstanding > 0)
        return;
    listWrite_.active = false;
    if (listWrite_.refusedCode >= 0) {
        SetWriteStatus(tr("Keitiklis atmetė skaitiklių sąrašą (registras %1: %2); patikrinti nepavyko, patvirtinta "
                          "įrašų %3 iš %4 (%5)")
                           .arg(listWrite_.refusedRegister)
                           .arg(ModbusExceptionText(uint32_t(listWrite_.refusedCode)))
                           .arg(ListEntriesConfirmedByWrites())
                           .arg(listWrite_.count)
                           .arg(TimeOfDayNow()),
                       true);
        return;
    }
    SetWriteStatus(tr("Skaitiklių sąrašas nepatikrintas: keitiklis neatsakė į patikrinimą; patvirtinta įrašų %1 iš "
                      "%2 (%3)")
                       .arg(ListEntriesConfirmedByWrites())
                       .arg(listWrite_.count)
                       .arg(TimeOfDayNow()),
                   true);
}

void TForm1::ListCheckRefused(uint32_t, uint32_t, uint32_t)
{
    ListCheckFailed(0, nullptr);
}
