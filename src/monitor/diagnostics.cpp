// The page "Diagnostika": the converter's three M-Bus counters and the log of the byte sequence
// it captures.

#include "app/main_window.h"
#include "core/converter_registers.h"
#include "core/device_time.h"
#include "link/big_endian.h"
#include "core/capture_line.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

namespace {

// Shorter sequences are not worth a read.
constexpr int kShortestShown = 11;
// Before a line is added, a memo holding more than this many lines is emptied.
constexpr int kMemoLines = 100;

} // namespace

void TForm1::NuskaitytiDiagnostika()
{
    // No in-progress flag: every tick on the page asks again.
    ReadRegisters(RegStatistika, StatistikosIlgis, {.OnReply = SessionReply<&TForm1::PriimtaStatistika>(this)},
                  {RequestOwner::Diagnostics});
    ReadRegisters(RegGrupesIlgis, 1, {.OnReply = SessionReply<&TForm1::PriimtasGrupesIlgis>(this)},
                  {RequestOwner::Diagnostics});
}

void TForm1::PriimtaStatistika(uint32_t, MODBUS_BODY *Reply)
{
    if (Reply->RegisterCount < StatistikosIlgis)
        return;
    PriimtaTeisingai = ReadLongBE(Reply->Data);
    PriimtaSuKlaidomis = ReadLongBE(Reply->Data + 4);
    NegautaAtsakymu = ReadLongBE(Reply->Data + 8);
    RxOk->setText(QString::number(PriimtaTeisingai));
    RxBadCRC->setText(QString::number(PriimtaSuKlaidomis));
    RxTimeOut->setText(QString::number(NegautaAtsakymu));
    NoteLinkCounters();
}

void TForm1::PriimtasGrupesIlgis(uint32_t, MODBUS_BODY *Reply)
{
    if (Reply->RegisterCount < 1)
        return;
    GrupesIlgis = static_cast<int16_t>(ReadWordBE(Reply->Data));
    if (GrupesIlgis < kShortestShown)
        return;
    // One read returns at most 125 registers: a longer sequence is read (and shown) up to there.
    // The read carries the length it was asked for as its item, so that a length read answered meanwhile
    // (a line backed up past a tick) cannot change how many of its bytes show.
    const int registers = std::min((GrupesIlgis + 1) / 2, MaxReadRegisters);
    ReadRegisters(RegGrupe, static_cast<uint8_t>(registers), {.OnReply = SessionReply<&TForm1::PriimtaGrupe>(this)},
                  RequestId{RequestOwner::Diagnostics, 0, static_cast<uint16_t>(GrupesIlgis)});
}

void TForm1::PriimtaGrupe(const RequestId &Id, MODBUS_BODY *Reply)
{
    // Never more than the reply carried or the copy holds.
    const int length = static_cast<int16_t>(Id.item);
    const int shown = std::clamp(std::min(length, 2 * int(Reply->RegisterCount)), 0, GrupesTalpa);
    std::copy_n(Reply->Data, shown, GrupesBaitai.begin());

    const QTextDocument *memo = MemoGrupe->document();
    // The program's own lines move the memo's cursor: that is no operator picking a line.
    const bool follow = CaptureDecodingFollows();
    appendingCapture_ = true;
    if ((memo->isEmpty() ? 0 : memo->blockCount()) > kMemoLines)
        MemoGrupe->clear();
    MemoGrupe->appendPlainText(CaptureLine(CurrentWallClock(),
                                           std::span<const uint8_t>(GrupesBaitai.data(), size_t(shown)),
                                           shown < length));
    appendingCapture_ = false;
    if (follow)
        ShowCaptureDecoding(memo->lastBlock());
}
