// The diagnostics reads: the converter's three M-Bus counters and the byte sequence it captures.

#include "session/diagnostics_controller.h"

#include "core/converter_registers.h"
#include "link/big_endian.h"

#include <algorithm>

DiagnosticsController::DiagnosticsController(ConverterSession *session, ConverterData *data, QObject *parent)
    : QObject(parent), session_(session), data_(data)
{
}

void DiagnosticsController::Poll()
{
    session_->Read(MakeRequestId(RequestOwner::Diagnostics, Purpose::Counters), RegStatistika, StatistikosIlgis,
                   {.OnReply = SessionReply<&DiagnosticsController::PriimtaStatistika>(this)});
    session_->Read(MakeRequestId(RequestOwner::Diagnostics, Purpose::CaptureLength), RegGrupesIlgis, 1,
                   {.OnReply = SessionReply<&DiagnosticsController::PriimtasGrupesIlgis>(this)});
}

void DiagnosticsController::PriimtaStatistika(uint32_t, MODBUS_BODY *Reply)
{
    if (Reply->RegisterCount < StatistikosIlgis)
        return;
    data_->PriimtaTeisingai = ReadLongBE(Reply->Data);
    data_->PriimtaSuKlaidomis = ReadLongBE(Reply->Data + 4);
    data_->NegautaAtsakymu = ReadLongBE(Reply->Data + 8);
    emit CountersRead();
}

void DiagnosticsController::PriimtasGrupesIlgis(uint32_t, MODBUS_BODY *Reply)
{
    if (Reply->RegisterCount < 1)
        return;
    const auto length = static_cast<int16_t>(ReadWordBE(Reply->Data));
    data_->GrupesIlgis = length;
    if (length < ShortestCapture)
        return;
    // One read returns at most 125 registers: a longer sequence is read (and shown) up to there.
    // The read carries the length it was asked for as its item, so that a length read answered
    // meanwhile (a line backed up past a tick) cannot change how many of its bytes show.
    const int registers = std::min((length + 1) / 2, ConverterSession::MaxReadCount);
    session_->Read(MakeRequestId(RequestOwner::Diagnostics, Purpose::Capture, uint16_t(length)), RegGrupe, registers,
                   {.OnReply = SessionReply<&DiagnosticsController::PriimtaGrupe>(this)});
}

void DiagnosticsController::PriimtaGrupe(const RequestId &Id, MODBUS_BODY *Reply)
{
    // Never more than the reply carried or the copy holds.
    const int length = static_cast<int16_t>(Id.item);
    const int shown = std::clamp(std::min(length, 2 * int(Reply->RegisterCount)), 0, GrupesTalpa);
    std::copy_n(Reply->Data, shown, data_->GrupesBaitai.begin());
    emit SequenceCaptured(shown, shown < length);
}
