// The meter search: start, state, progress, the found list and its adoption.

#include "session/meter_search_controller.h"

#include "core/converter_registers.h"
#include "core/meter_address.h"
#include "core/big_endian.h"

#include <algorithm>
#include <cstring>

namespace {

// Bytes of the progress block: the position in the low byte of its first register, the
// selection the converter sends in its last four registers.
constexpr int PositionByte = 1;
constexpr int CommandByte = 18;

} // namespace

MeterSearchController::MeterSearchController(ConverterSession *session, ConverterData *data, QObject *parent)
    : QObject(parent), session_(session), data_(data)
{
}

void MeterSearchController::Start()
{
    session_->Write(MakeRequestId(RequestOwner::MeterSearch, Purpose::Start), RegPaieskosBusena, {0},
                    {.OnReply = SessionReply<&MeterSearchController::StartAnswered>(this),
                     .OnNoReply = SessionReply<&MeterSearchController::StartUnanswered>(this),
                     .OnError = SessionError<&MeterSearchController::StartRefused>(this)});
    data_->RastiNuskaityti = false;
}

void MeterSearchController::StartAnswered(const RequestId &, MODBUS_BODY *)
{
    emit StartEnded(WriteVerdict::Unconfirmed);
}

void MeterSearchController::StartUnanswered(const RequestId &, MODBUS_BODY *)
{
    emit StartEnded(WriteVerdict::NoAnswer);
}

void MeterSearchController::StartRefused(const RequestId &, uint32_t ExceptionCode, uint32_t, uint32_t)
{
    refusalCode_ = ExceptionCode;
    emit StartEnded(WriteVerdict::Refused);
}

void MeterSearchController::Poll()
{
    session_->Read(MakeRequestId(RequestOwner::MeterSearch, Purpose::State), RegPaieskosBusena, 1,
                   {.OnReply = SessionReply<&MeterSearchController::PriimtaPaieskosBusena>(this)});
}

void MeterSearchController::Adopt()
{
    session_->Write(MakeRequestId(RequestOwner::MeterSearch, Purpose::Adopt), uint16_t(data_->RegFiksuotiRastus), {0},
                    {.OnReply = SessionReply<&MeterSearchController::AdoptAnswered>(this),
                     .OnNoReply = SessionReply<&MeterSearchController::AdoptUnanswered>(this),
                     .OnError = SessionError<&MeterSearchController::AdoptRefused>(this)});
}

void MeterSearchController::AdoptAnswered(const RequestId &, MODBUS_BODY *)
{
    emit AdoptEnded(WriteVerdict::Unconfirmed);
}

void MeterSearchController::AdoptUnanswered(const RequestId &, MODBUS_BODY *)
{
    emit AdoptEnded(WriteVerdict::NoAnswer);
}

void MeterSearchController::AdoptRefused(const RequestId &, uint32_t ExceptionCode, uint32_t, uint32_t)
{
    refusalCode_ = ExceptionCode;
    emit AdoptEnded(WriteVerdict::Refused);
}

void MeterSearchController::PriimtaPaieskosBusena(uint32_t, MODBUS_BODY *Reply)
{
    if (Reply->RegisterCount < 1)
        return;
    int state = Reply->Data[1];   // the high byte is not part of the state
    if (state > Finished)
        state = Idle;
    data_->PaieskosBusena = static_cast<int16_t>(state);
    emit StateRead();

    if (state == Running) {
        data_->RastiNuskaityti = false;
        session_->Read(MakeRequestId(RequestOwner::MeterSearch, Purpose::Progress), RegPaieskosEiga,
                       PaieskosEigosIlgis, {.OnReply = SessionReply<&MeterSearchController::PriimtaPaieskosEiga>(this)});
        NuskaitytiRastuKieki();
    } else if (state == Finished && !data_->RastiNuskaityti) {
        NuskaitytiRastuKieki();
    }
}

void MeterSearchController::PriimtaPaieskosEiga(uint32_t, MODBUS_BODY *Reply)
{
    if (Reply->RegisterCount < PaieskosEigosIlgis)
        return;
    position_ = Reply->Data[PositionByte];
    std::copy_n(Reply->Data + CommandByte, command_.size(), command_.begin());
    emit ProgressRead();
}

void MeterSearchController::NuskaitytiRastuKieki()
{
    session_->Read(MakeRequestId(RequestOwner::MeterSearch, Purpose::FoundCount), RegRastuKiekis, 1,
                   {.OnReply = SessionReply<&MeterSearchController::PriimtasRastuKiekis>(this)});
}

void MeterSearchController::PriimtasRastuKiekis(uint32_t, MODBUS_BODY *Reply)
{
    if (Reply->RegisterCount < 1)
        return;
    // Signed on the wire: a negative count is nothing found. The list holds at most MaxRastu
    // meters and only those are fetched.
    const int found = std::max<int>(0, static_cast<int16_t>(ReadWordBE(Reply->Data)));
    data_->RastuKiekis = static_cast<int16_t>(std::min(found, MaxRastu));
    emit FoundCountRead(found);
    if (data_->PaieskosBusena != Finished)
        return;
    if (data_->RastuKiekis == 0) {
        // Nothing found is a list fetched whole: an empty one.
        ++fetch_;
        awaited_ = 0;
        data_->RastiNuskaityti = true;
        emit FoundListChanged();
        return;
    }
    // The list counts as fetched once every chunk of this fetch has come in; a chunk lost on the
    // line leaves it unfetched, so the next poll asks for all of it again (the count with it,
    // which decides the chunks). A late chunk of an earlier fetch counts for nothing.
    ++fetch_;
    awaited_ = 0;
    for (const ItemChunk &chunk : SplitIntoChunks(data_->RastuKiekis, FoundAddressesPerChunk)) {
        awaited_ |= 1u << (chunk.first / FoundAddressesPerChunk);
        session_->Read(MakeRequestId(RequestOwner::MeterSearch, Purpose::FoundList, uint16_t(chunk.first), fetch_),
                       uint16_t(RegRastiAdresai + RegistersPerAddress * chunk.first),
                       RegistersPerAddress * chunk.count,
                       {.OnReply = SessionReply<&MeterSearchController::PriimtiRastiAdresai>(this)});
    }
}

void MeterSearchController::PriimtiRastiAdresai(const RequestId &Id, MODBUS_BODY *Reply)
{
    if (Id.run != fetch_)
        return;
    const int first = int(Id.item);
    const int meters = Reply->RegisterCount / RegistersPerAddress;
    for (int i = 0; i < meters && first + i < MaxRastu; ++i)
        std::memcpy(data_->RastiAdresai[size_t(first + i)].data(), Reply->Data + 8 * i, 8);
    if (first < MaxRastu)
        awaited_ &= ~(1u << (first / FoundAddressesPerChunk));
    if (awaited_ == 0)
        data_->RastiNuskaityti = true;
    emit FoundListChanged();
}
