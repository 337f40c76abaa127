// The diagnostics reads: the converter's three M-Bus counters and the byte sequence it captures.

#include "session/diagnostics_controller.h"

#include "core/converter_registers.h"
#include "core/big_endian.h"

#include <algorithm>

DiagnosticsController::DiagnosticsController(ConverterSession *session, ConverterData *data, QObject *parent)
    : QObject(parent), session_(session), data_(data)
{
}

void DiagnosticsController::Ask(const RequestId &id, uint16_t start, int count, RequestReplyHandler reply)
{
    if (session_->Read(id, start, count,
                       {.OnReply = reply,
                        .OnNoReply = SessionReply<&DiagnosticsController::NeraAtsakymo>(this),
                        .OnError = SessionError<&DiagnosticsController::Atmesta>(this)}))
        ++outstanding_;
}

void DiagnosticsController::Ended()
{
    if (outstanding_ > 0 && --outstanding_ == 0)
        emit PollEnded();
}

void DiagnosticsController::NeraAtsakymo(const RequestId &, MODBUS_BODY *)
{
    Ended();
}

void DiagnosticsController::Atmesta(const RequestId &, uint32_t, uint32_t, uint32_t)
{
    Ended();
}

void DiagnosticsController::Poll()
{
    Ask(MakeRequestId(RequestOwner::Diagnostics, Purpose::Counters), RegStatistika, StatistikosIlgis,
        SessionReply<&DiagnosticsController::PriimtaStatistika>(this));
    Ask(MakeRequestId(RequestOwner::Diagnostics, Purpose::CaptureLength), RegGrupesIlgis, 1,
        SessionReply<&DiagnosticsController::PriimtasGrupesIlgis>(this));
}

void DiagnosticsController::PriimtaStatistika(uint32_t, MODBUS_BODY *Reply)
{
    if (Reply->RegisterCount >= StatistikosIlgis) {
        data_->PriimtaTeisingai = ReadLongBE(Reply->Data);
        data_->PriimtaSuKlaidomis = ReadLongBE(Reply->Data + 4);
        data_->NegautaAtsakymu = ReadLongBE(Reply->Data + 8);
        emit CountersRead();
    }
    Ended();
}

void DiagnosticsController::PriimtasGrupesIlgis(uint32_t, MODBUS_BODY *Reply)
{
    struct EndAfter {
        DiagnosticsController *c;
        ~EndAfter() { c->Ended(); }
    } endAfter{this};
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
    Ask(MakeRequestId(RequestOwner::Diagnostics, Purpose::Capture, uint16_t(length)), RegGrupe, registers,
        SessionReply<&DiagnosticsController::PriimtaGrupe>(this));
}

void DiagnosticsController::PriimtaGrupe(const RequestId &Id, MODBUS_BODY *Reply)
{
    // Never more than the reply carried or the copy holds.
    const int length = static_cast<int16_t>(Id.item);
    const int shown = std::clamp(std::min(length, 2 * int(Reply->RegisterCount)), 0, GrupesTalpa);
    std::copy_n(Reply->Data, shown, data_->GrupesBaitai.begin());
    emit SequenceCaptured(shown, shown < length);
    Ended();
}
