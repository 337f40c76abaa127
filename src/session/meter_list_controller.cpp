/*
 * Reads the converter's meter list (a count, one 8-byte address per slot and one index register
 * per slot) in chunks, and writes a new list and checks it against what the converter then holds.
 * On each count reply the seen-bitsets are reset; address and index replies set bits per slot, and
 * once every counted slot has both, ReadComplete stores the list in the configuration record,
 * stamped with a serial and the link epoch. A write records what it sends in write_ and counts its
 * outstanding requests. Each index chunk's handler starts a check read, and the first whole read
 * after every write has ended judges the write. ownReads_ counts this controller's own reads, so
 * ListReadEnded fires once the last of a burst has ended.
 */
#include "session/meter_list_controller.h"

#include "core/converter_registers.h"
#include "core/device_time.h"
#include "core/meter_address.h"
#include "core/big_endian.h"
#include "core/link_texts.h"
#include "session/converter_data.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstring>

// The entries are copied 8 bytes at a time with memcpy and sent from addresses.data() as raw
// bytes, so each array must be exactly its entries with no padding.
static_assert(sizeof(ConverterData::SkaitikliuAdresai) == 8 * MaxMeters, "the address list must stay one block of bytes");
static_assert(sizeof(ConverterData::RastiAdresai) == 8 * MaxRastu, "the found list must stay one block of bytes");

namespace {

// Slots a layout may claim, never more than the stored list holds.
int SlotsOf(int16_t maxMeters)
{
    // A negative layout value gives 0 slots, one above MaxMeters gives MaxMeters, so no loop over
    // slots can index past the stored arrays.
    return std::clamp<int>(maxMeters, 0, MaxMeters);
}

} // namespace

// The texts the operator reads are the window's, in its translation context.

MeterListController::MeterListController(ConverterSession *session, ConverterData *data, ConfigurationRecord *record,
                                         ConfigurationController *configuration, QObject *parent)
    : QObject(parent), session_(session), data_(data), record_(record), configuration_(configuration)
{
}

// Handler takes the reply in every case. The no-reply and error handlers depend on who asked, and
// they are chosen in this order.
template <auto Handler>
RequestHandlers MeterListController::ReadHandlers(const RequestId &list)
{
    // Outside a read-back only OnReply is named (but for a write's check read); within one, a
    // missing or refused reply marks the read-back incomplete.
    const bool readBack = list.owner == RequestOwner::ReadBack;
    // While a write is active, any read not part of a read-back is the write's check read, so its
    // failure is reported to the write's judgement.
    if (!readBack && write_.active)
        return {.OnReply = SessionReply<Handler>(this),
                .OnNoReply = SessionReply<&MeterListController::ListCheckFailed>(this),
                .OnError = SessionError<&MeterListController::ListCheckRefused>(this)};
    // An own read, or a read-back with no configuration controller to tell: a failure only ends
    // the own read.
    if (!readBack || !configuration_)
        return {.OnReply = SessionReply<Handler>(this),
                .OnNoReply = SessionReply<&MeterListController::OwnReadFailed>(this),
                .OnError = SessionError<&MeterListController::OwnReadRefused>(this)};
    return {.OnReply = SessionReply<Handler>(this),
            .OnNoReply = SessionReply<&ConfigurationController::ReadBackUnanswered>(configuration_),
            .OnError = SessionError<&ConfigurationController::ReadBackRefused>(configuration_)};
}

// readCount_ = -1 means no count is known, so the next ReadMissingMeterList starts again from the
// count.
void MeterListController::ForgetListRead(bool otherConverter)
{
    readCount_ = -1;
    addressesSeen_.reset();
    indexesSeen_.reset();
    // For another converter the known addresses are dropped too, so the next read is not compared
    // against them (no MeterReplaced), and an empty count will replace the stored list.
    if (otherConverter) {
        record_->listOfOtherConverter_ = true;
        addressesKnown_.reset();
    }
}

void MeterListController::ReadList(const RequestId &id, int start, int count, const RequestHandlers &handlers)
{
    // Only reads the session accepted, and only those owned by MeterList, are counted; a read it
    // did not take must not keep ListReadEnded from firing.
    if (session_->Read(id, uint16_t(start), count, handlers) && id.owner == RequestOwner::MeterList)
        ++ownReads_;
}

void MeterListController::OwnReadEnded(const RequestId &id)
{
    // Reads of other owners are not counted, and the check keeps the counter from going below
    // zero.
    if (id.owner != RequestOwner::MeterList || ownReads_ <= 0)
        return;
    // The last own read has ended; the signal carries whether every counted slot has arrived.
    if (--ownReads_ == 0)
        emit ListReadEnded(MeterListShownWhole());
}

void MeterListController::OwnReadFailed(const RequestId &Id, MODBUS_BODY *)
{
    OwnReadEnded(Id);
}

void MeterListController::OwnReadRefused(const RequestId &Id, uint32_t, uint32_t, uint32_t)
{
    OwnReadEnded(Id);
}

void MeterListController::NuskaitytiSkaitikliuAdresus(const RequestId &list)
{
    // The count request keeps the list request's owner, purpose and run, with item 0.
    const RequestId count{list.owner, list.purpose, 0, list.run};
    ReadList(count, data_->RegSkaitikliuKiekis, 1, ReadHandlers<&MeterListController::PriimtasSkaitikliuKiekis>(count));
}

void MeterListController::PriimtasSkaitikliuKiekis(const RequestId &Id, MODBUS_BODY *Reply)
{
    // More meters than the layout has slotCount (or a value that reads negative) is cut to the slotCount:
    // those are the entries the converter can hold, and they are read; the count as read is noted.
    const uint16_t raw = ReadWordBE(Reply->Data);
    // The count is cut to the layout's slots: for example, with 40 slots and a raw count of 50,
    // count is 40 and refused is "50". Read unsigned, a word that would be negative as int16 is
    // large and is cut the same way.
    const int slotCount = SlotsOf(data_->MaxSkaitikliu);
    const int count = std::min<int>(raw, slotCount);
    const QString refused = raw > slotCount ? QString::number(raw) : QString();
    // The signal fires only when the refused text changes, including when it goes back to empty.
    if (refused != countRefused_) {
        countRefused_ = refused;
        emit ListSourceChanged();
    }
    data_->SkaitikliuKiekis = static_cast<int16_t>(count);
    // The list is read whole once every counted slot's address and index have come after this.
    readCount_ = count;
    // Addresses and indexes that came before this count do not count toward a whole list.
    addressesSeen_.reset();
    indexesSeen_.reset();
    emit CountRead(count);
    // With a count of 0 there is nothing more to read, so the list is complete now.
    if (count == 0) {
        // An empty list replaces only another converter's.
        if (record_->listOfOtherConverter_) {
            data_->SkaitikliuIndeksai.fill(0);
            data_->SkaitikliuAdresai.fill({});
            emit ListEmptied();
        }
        ReadComplete();
        if (configuration_)
            configuration_->ReadBackRequestEnded(Id, true);
        OwnReadEnded(Id);
        return;
    }
    // The chunk reads are queued before this reply's own read is ended, so ownReads_ does not
    // reach 0 between the count and its chunks and fire ListReadEnded too early.
    ReadMissingMeterList(Id);
    if (configuration_)
        configuration_->ReadBackRequestEnded(Id, true);
    OwnReadEnded(Id);
}

void MeterListController::ReadMissingMeterList(const RequestId &list)
{
    // With no count yet, the count is read first, and its reply calls back here.
    if (readCount_ < 0) {
        NuskaitytiSkaitikliuAdresus(list);
        return;
    }
    // Every slot, not only the counted ones: raising the count later shows what the converter
    // holds there. A chunk all of whose slots have come since the count is not asked for again.
    const int slotCount = SlotsOf(data_->MaxSkaitikliu);
    const auto allSeen = [](const std::bitset<MaxMeters> &seen, const ItemChunk &chunk) {
        for (int i = chunk.first; i < chunk.first + chunk.count; ++i) {
            if (!seen.test(size_t(i)))
                return false;
        }
        return true;
    };
    // The request item is the chunk's first slot, so the reply knows where its addresses go.
    for (const ItemChunk &chunk : SplitIntoChunks(slotCount, AddressesPerChunk)) {
        if (allSeen(addressesSeen_, chunk))
            continue;
        const RequestId id{list.owner, list.purpose, uint16_t(chunk.first), list.run};
        ReadList(id, data_->RegSkaitikliuAdresai + RegistersPerAddress * chunk.first, RegistersPerAddress * chunk.count,
                 ReadHandlers<&MeterListController::PriimtiSkaitikliuAdresai>(id));
    }
    // After the addresses, so that each index reply finds its addresses stored when it is shown.
    for (const ItemChunk &chunk : SplitIntoChunks(slotCount, IndexesPerRead(slotCount))) {
        if (allSeen(indexesSeen_, chunk))
            continue;
        const RequestId id{list.owner, list.purpose, uint16_t(chunk.first), list.run};
        ReadList(id, data_->RegSkaitikliuIndeksai + chunk.first, chunk.count,
                 ReadHandlers<&MeterListController::PriimtiSkaitikliuIndeksai>(id));
    }
}

// Unlike MeterListShownWhole, this covers every layout slot, not only the counted ones. A count of
// 0 is whole at once.
bool MeterListController::MeterListReadWhole() const
{
    if (readCount_ < 0)
        return false;
    if (readCount_ == 0)
        return true;
    const int slotCount = SlotsOf(data_->MaxSkaitikliu);
    for (int i = 0; i < slotCount; ++i) {
        if (!addressesSeen_.test(size_t(i)) || !indexesSeen_.test(size_t(i)))
            return false;
    }
    return true;
}

// Only the first readCount_ slots must have both their address and index.
bool MeterListController::MeterListShownWhole() const
{
    if (readCount_ < 0)
        return false;
    for (int i = 0; i < readCount_ && i < MaxMeters; ++i) {
        if (!addressesSeen_.test(size_t(i)) || !indexesSeen_.test(size_t(i)))
            return false;
    }
    return true;
}

void MeterListController::PriimtiSkaitikliuAdresai(const RequestId &Id, MODBUS_BODY *Reply)
{
    const int first = int(Id.item);
    // Registers that do not make up a whole address are dropped, and no slot past MaxMeters is
    // written. A first past MaxMeters makes this negative, and the loops then do nothing.
    const int meters = std::min(Reply->RegisterCount / RegistersPerAddress, MaxMeters - first);
    // Taken before storing, so that only the reply that makes the list whole completes it.
    const bool wasWhole = MeterListShownWhole();
    std::bitset<MaxMeters> replaced;
    for (int i = 0; i < meters; ++i) {
        SkaitiklioAdresas &held = data_->SkaitikliuAdresai[size_t(first + i)];
        // An address counts as replaced only if one was already known for this converter and its
        // bytes differ.
        if (addressesKnown_.test(size_t(first + i)) && !record_->listOfOtherConverter_
            && std::memcmp(held.data(), Reply->Data + 8 * i, 8) != 0)
            replaced.set(size_t(first + i));
        std::memcpy(held.data(), Reply->Data + 8 * i, 8);
        addressesSeen_.set(size_t(first + i));
        addressesKnown_.set(size_t(first + i));
    }
    // The signals are emitted after the whole chunk is stored, so handlers see every address of
    // it.
    for (int i = 0; i < meters; ++i) {
        if (replaced.test(size_t(first + i)))
            emit MeterReplaced(first + i);
    }
    // Shown with the index chunks; only a read that asked for addresses alone (all indexes had
    // come) completes the list here.
    const bool completes = !wasWhole && MeterListShownWhole();
    // A negative count is reported as 0.
    emit AddressesRead(first, std::max(meters, 0), completes);
    if (completes)
        ReadComplete();
    if (configuration_)
        configuration_->ReadBackRequestEnded(Id, true);
    OwnReadEnded(Id);
}

void MeterListController::PriimtiSkaitikliuIndeksai(const RequestId &Id, MODBUS_BODY *Reply)
{
    const int first = int(Id.item);
    const int count = std::min<int>(Reply->RegisterCount, MaxMeters - first);
    for (int i = 0; i < count; ++i) {
        // Indexes are stored as signed 16-bit values.
        data_->SkaitikliuIndeksai[size_t(first + i)] = static_cast<int16_t>(ReadWordBE(Reply->Data + 2 * i));
        indexesSeen_.set(size_t(first + i));
    }
    emit IndexesRead(first, std::max(count, 0));
    // Unlike an address reply, every index reply that finds the list shown whole completes it
    // again, storing and restamping it.
    if (MeterListShownWhole())
        ReadComplete();
    if (configuration_)
        configuration_->ReadBackRequestEnded(Id, true);
    OwnReadEnded(Id);
}

void MeterListController::ReadComplete()
{
    std::vector<ProfileMeter> meters;
    // The count is clamped to the range 0 to MaxMeters before it sizes the stored list.
    const int count = std::clamp(readCount_, 0, MaxMeters);
    meters.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        meters.push_back(ProfileMeter{data_->SkaitikliuIndeksai[size_t(i)], data_->SkaitikliuAdresai[size_t(i)]});
    record_->converterRead_.meters = std::move(meters);
    // The shared read serial is incremented and given to this list. The epoch ties the list to the
    // link epoch in which it was read.
    record_->meterListReadSerial_ = ++record_->readSerial_;
    record_->meterListReadEpoch_ = record_->linkEpoch_;
    record_->listOfOtherConverter_ = false;
    emit ListSourceChanged();
    // The read may be the check that judges a pending write.
    ListReadAfterWrite();
}

// ---- Writing ----

bool MeterListController::PerduotiSkaitikliuAdresus(const std::vector<ProfileMeter> &list)
{
    // The size is capped at MaxMeters+1, so a longer list still fails the check below without
    // overflowing int.
    const int count = int(std::min<size_t>(list.size(), size_t(MaxMeters) + 1));
    // A longer list than the layout's slots would be written past the converter's blocks.
    if (count > std::min<int>(data_->MaxSkaitikliu, MaxMeters))
        return false;
    // What is sent, so that the read after the write can tell whether the converter holds it.
    write_ = ListWrite{};
    // write_ is reset before each write, so the flags and refusal of an earlier write are not
    // carried over.
    write_.active = true;
    write_.count = count;
    for (int i = 0; i < count; ++i) {
        write_.indexes[size_t(i)] = static_cast<int16_t>(list[size_t(i)].index);
        write_.addresses[size_t(i)] = list[size_t(i)].address;
    }
    emit ListWriteStarted(list);
    // The layout's registers are kept, so replies are matched against the registers this write
    // used.
    write_.layoutCount = data_->RegSkaitikliuKiekis;
    write_.layoutAddresses = data_->RegSkaitikliuAdresai;
    write_.layoutIndexes = data_->RegSkaitikliuIndeksai;
    const RequestId id{RequestOwner::MeterList};
    const RequestHandlers noted{.OnReply = SessionReply<&MeterListController::ListWriteAnswered>(this),
                                .OnNoReply = SessionReply<&MeterListController::ListWriteUnanswered>(this),
                                .OnError = SessionError<&MeterListController::ListWriteRefused>(this)};
    // Each index chunk (an empty list: the count) is followed by a read of the whole list,
    // answered, unanswered or refused: the list held then shows what the converter holds.
    const RequestHandlers last{.OnReply = SessionReply<&MeterListController::SkaitikliaiPerduoti>(this),
                               .OnNoReply = SessionReply<&MeterListController::ListIndexesUnanswered>(this),
                               .OnError = SessionError<&MeterListController::ListIndexesRefused>(this)};
    // Each request adds one to outstanding, and exactly one of its handlers (answered, unanswered
    // or refused) takes one off.
    ++write_.outstanding;
    // For an empty list, the count write is the last write, so its handler starts the check read.
    session_->Write(id, uint16_t(data_->RegSkaitikliuKiekis), {uint16_t(count)}, count == 0 ? last : noted);

    // The address array is read as one block of bytes, 8 per entry, as the static_assert requires.
    const auto *bytes = reinterpret_cast<const uint8_t *>(write_.addresses.data());
    for (const ItemChunk &chunk : SplitIntoChunks(count, AddressesPerChunk)) {
        ++write_.outstanding;
        session_->WriteBytes(id, uint16_t(data_->RegSkaitikliuAdresai + RegistersPerAddress * chunk.first),
                             bytes + 8 * chunk.first, RegistersPerAddress * chunk.count, noted);
    }
    // Each index chunk uses the last handlers, but the judgement waits until outstanding is 0, so
    // only the check read after the final write can give it.
    for (const ItemChunk &chunk : SplitIntoChunks(count, IndexesPerWrite)) {
        uint16_t values[IndexesPerWrite];
        for (int k = 0; k < chunk.count; ++k)
            values[k] = uint16_t(write_.indexes[size_t(chunk.first + k)]);
        ++write_.outstanding;
        session_->Write(id, uint16_t(data_->RegSkaitikliuIndeksai + chunk.first),
                        std::span<const uint16_t>(values, size_t(chunk.count)), last);
    }
    return true;
}

void MeterListController::SkaitikliaiPerduoti(const RequestId &Id, MODBUS_BODY *Reply)
{
    // A null reply comes from the unanswered or refused paths, which have already taken their
    // request off outstanding.
    if (Reply)
        ListWriteAnswered(Id, Reply);
    // The check read goes through the count reply into ReadMissingMeterList. Since a write is
    // active, its chunk reads get the check handlers from ReadHandlers.
    if (write_.active) {
        // The check reads the list whether or not it is answered: a list read that fails says so.
        ReadList({RequestOwner::MeterList}, data_->RegSkaitikliuKiekis, 1,
                 {.OnReply = SessionReply<&MeterListController::PriimtasSkaitikliuKiekis>(this),
                  .OnNoReply = SessionReply<&MeterListController::ListCheckFailed>(this),
                  .OnError = SessionError<&MeterListController::ListCheckRefused>(this)});
        return;
    }
    // The write has already been judged, so the list is simply read again.
    NuskaitytiSkaitikliuAdresus();
}

void MeterListController::ListWriteAnswered(const RequestId &, MODBUS_BODY *Reply)
{
    // Once the write has been judged, or for a null reply, nothing is counted.
    if (!write_.active || !Reply)
        return;
    --write_.outstanding;
    const int start = Reply->StartRegister;
    // Replies are matched by start register: for example, a reply starting RegistersPerAddress·3
    // past layoutAddresses marks slot 3 onward, one slot per address in it.
    if (start == write_.layoutCount) {
        write_.countWritten = true;
    } else if (start >= write_.layoutAddresses && start < write_.layoutAddresses + RegistersPerAddress * MaxMeters) {
        const int first = (start - write_.layoutAddresses) / RegistersPerAddress;
        for (int i = first; i < first + Reply->RegisterCount / RegistersPerAddress && i < MaxMeters; ++i)
            write_.addressWritten.set(size_t(i));
    } else if (start >= write_.layoutIndexes && start < write_.layoutIndexes + MaxMeters) {
        const int first = start - write_.layoutIndexes;
        for (int i = first; i < first + Reply->RegisterCount && i < MaxMeters; ++i)
            write_.indexWritten.set(size_t(i));
    }
}

void MeterListController::ListWriteUnanswered(const RequestId &, MODBUS_BODY *)
{
    if (!write_.active)
        return;
    --write_.outstanding;
    write_.unanswered = true;
}

void MeterListController::ListWriteRefused(const RequestId &, uint32_t ExceptionCode, uint32_t, uint32_t StartRegister)
{
    if (!write_.active)
        return;
    --write_.outstanding;
    // Only the first refusal is kept for the status text.
    if (write_.refusedCode < 0) {
        write_.refusedCode = int(ExceptionCode);
        write_.refusedRegister = int(StartRegister);
    }
}

void MeterListController::ListIndexesUnanswered(const RequestId &Id, MODBUS_BODY *)
{
    // An unanswered index chunk is counted, and the list is still checked.
    ListWriteUnanswered(Id, nullptr);
    SkaitikliaiPerduoti(Id, nullptr);
}

void MeterListController::ListIndexesRefused(const RequestId &Id, uint32_t ExceptionCode, uint32_t FunctionCode,
                                             uint32_t StartRegister)
{
    ListWriteRefused(Id, ExceptionCode, FunctionCode, StartRegister);
    SkaitikliaiPerduoti(Id, nullptr);
}

int MeterListController::ListEntriesConfirmedByWrites() const
{
    // Without the count write answered, no entry counts as confirmed.
    if (!write_.countWritten)
        return 0;
    int confirmed = 0;
    for (int i = 0; i < write_.count; ++i) {
        if (write_.addressWritten.test(size_t(i)) && write_.indexWritten.test(size_t(i)))
            ++confirmed;
    }
    return confirmed;
}

int MeterListController::ListEntriesHeldAsSent() const
{
    int held = 0;
    // The entries read back are compared with the sent ones, only over slots both lists have.
    for (int i = 0; i < write_.count && i < data_->SkaitikliuKiekis; ++i) {
        if (data_->SkaitikliuIndeksai[size_t(i)] == write_.indexes[size_t(i)]
            && data_->SkaitikliuAdresai[size_t(i)] == write_.addresses[size_t(i)])
            ++held;
    }
    return held;
}

void MeterListController::ListReadAfterWrite()
{
    // The first whole read once every write of the list has ended tells; later ones only show.
    if (!write_.active || write_.outstanding > 0)
        return;
    // The write is judged once; later whole reads only show the list.
    write_.active = false;
    const QString at = TimeOfDayNow();
    const int held = ListEntriesHeldAsSent();
    // Confirmed needs the same count and every sent entry held exactly.
    const bool whole = data_->SkaitikliuKiekis == write_.count && held == write_.count;
    // A read-only refusal is tested first, so it gets its own text instead of the general refused
    // one.
    if (write_.refusedCode == int(ConverterSession::ReadOnlyRefusal)) {
        emit WriteStatus(QCoreApplication::translate("TForm1", "Skaitiklių sąrašas neišsiųstas: įrankis veikia tik skaitymo režimu (%1)").arg(at),
                         true);
    } else if (write_.refusedCode >= 0) {
        emit WriteStatus(QCoreApplication::translate("TForm1", "Keitiklis atmetė skaitiklių sąrašą (registras %1: %2); jis laiko %3 iš %4 įrašų kaip "
                                                     "išsiųsta, skaitiklių kiekis %5 (%6)")
                             .arg(write_.refusedRegister)
                             .arg(ModbusExceptionText(uint32_t(write_.refusedCode)))
                             .arg(held)
                             .arg(write_.count)
                             .arg(data_->SkaitikliuKiekis)
                             .arg(at),
                         true);
    } else if (whole) {
        emit WriteStatus(QCoreApplication::translate("TForm1", "Įrašyta ir patikrinta %1").arg(at), false);
    } else {
        emit WriteStatus(QCoreApplication::translate("TForm1", "Skaitiklių sąrašas įrašytas ne visas: keitiklis laiko %1 iš %2 įrašų kaip išsiųsta, "
                                                     "skaitiklių kiekis %3 (%4)")
                             .arg(held)
                             .arg(write_.count)
                             .arg(data_->SkaitikliuKiekis)
                             .arg(at),
                         true);
    }
    // Any refusal, the read-only one included, gives Refused whatever was held.
    emit ListWriteJudged(write_.refusedCode >= 0 ? WriteVerdict::Refused
                         : whole                 ? WriteVerdict::Confirmed
                                                 : WriteVerdict::Differs);
    emit ListWriteEnded();
}

void MeterListController::ListCheckFailed(const RequestId &Id, MODBUS_BODY *)
{
    // This own read is ended first, whether or not a write is waiting on it.
    OwnReadEnded(Id);
    // While writes are outstanding, a failed check leaves the judgement to a later index chunk's
    // check read.
    if (!write_.active || write_.outstanding > 0)
        return;
    write_.active = false;
    if (write_.refusedCode >= 0) {
        emit WriteStatus(QCoreApplication::translate("TForm1", "Keitiklis atmetė skaitiklių sąrašą (registras %1: %2); patikrinti nepavyko, patvirtinta "
                                                     "įrašų %3 iš %4 (%5)")
                             .arg(write_.refusedRegister)
                             .arg(ModbusExceptionText(uint32_t(write_.refusedCode)))
                             .arg(ListEntriesConfirmedByWrites())
                             .arg(write_.count)
                             .arg(TimeOfDayNow()),
                         true);
        emit ListWriteJudged(WriteVerdict::Refused);
        emit ListWriteEnded();
        return;
    }
    emit WriteStatus(QCoreApplication::translate("TForm1", "Skaitiklių sąrašas nepatikrintas: keitiklis neatsakė į patikrinimą; patvirtinta įrašų %1 iš "
                                                 "%2 (%3)")
                         .arg(ListEntriesConfirmedByWrites())
                         .arg(write_.count)
                         .arg(TimeOfDayNow()),
                     true);
    // NoAnswer if any write went unanswered; otherwise the writes were answered but the check
    // failed.
    emit ListWriteJudged(write_.unanswered ? WriteVerdict::NoAnswer : WriteVerdict::Unconfirmed);
    emit ListWriteEnded();
}

void MeterListController::ListCheckRefused(const RequestId &Id, uint32_t, uint32_t, uint32_t)
{
    // A refused check read is treated as one that failed.
    ListCheckFailed(Id, nullptr);
}
