// Reading the converter's settings back into the configuration fields and the page's controls.
//
// The requests of one full read-back carry its generation in the high 16 bits of their tag (the
// low 16 bits stay free for the slot of a chunked read). They are counted as they are handed over
// and as they end, so that a read-back that ends with a reply missing or refused is known, and is
// run again when the converter next answers.

#include "app/main_window.h"
#include "config/converter_registers.h"
#include "config/device_time.h"
#include "link/big_endian.h"
#include "link/modbus_pdu.h"
#include "widgets/radio_group.h"
#include "widgets/spin_field.h"

#include <QLabel>
#include <utility>

namespace {

// A few automatic runs of an incomplete read-back; after that the operator's button.
constexpr int MaxReadBackRetries = 3;
// Tags of reads that check a write (high 16 bits): never a read-back generation.
constexpr uint32_t WriteCheckMark = 0xFFFF0000u;

} // namespace

void TForm1::NuskaitytiKonfiguracija()
{
    StartReadBackTracking();
    const uint32_t tag = ReadBackTag();
    const TReplyHandler missed = ReplyHandler<&TForm1::ReadBackUnanswered>(this);
    const TErrorHandler refused = ErrorHandler<&TForm1::ReadBackRefused>(this);
    // Old firmware has no float layout register and refuses the read: fall back to layout 0.
    ReadRegisters(RegFloatIsdestymas, 1,
                  {.OnReply = ReplyHandler<&TForm1::PriimtasFloatIsdestymas>(this),
                   .OnNoReply = missed,
                   .OnError = ErrorHandler<&TForm1::NeraFloatIsdestymo>(this)},
                  tag);
    ReadRegisters(RegAdresas, 1,
                  {.OnReply = ReplyHandler<&TForm1::PriimtasAdresas>(this), .OnNoReply = missed, .OnError = refused},
                  tag);
    ReadRegisters(RegVersija, 3,
                  {.OnReply = ReplyHandler<&TForm1::PriimtaVersija>(this), .OnNoReply = missed, .OnError = refused},
                  tag);
}

void TForm1::NuskaitytiVisaKonfig(QObject *)
{
    readBackRetries_ = 0;
    NuskaitytiKonfiguracija();
}

void TForm1::NuskaitytiApklausosLaikus(uint32_t tag)
{
    ReadRegisters(RegApklausosPeriodas, 2,
                  {.OnReply = ReplyHandler<&TForm1::PriimtiApklausosLaikai>(this),
                   .OnNoReply = tag ? ReplyHandler<&TForm1::ReadBackUnanswered>(this) : NoReplyHandler,
                   .OnError = tag ? ErrorHandler<&TForm1::ReadBackRefused>(this) : NoErrorHandler},
                  tag);
}

void TForm1::NuskaitytiRysioParametrus(uint32_t tag)
{
    ReadRegisters(RegGreitis, 2,
                  {.OnReply = ReplyHandler<&TForm1::PriimtiRysioParametrai>(this),
                   .OnNoReply = tag ? ReplyHandler<&TForm1::ReadBackUnanswered>(this) : NoReplyHandler,
                   .OnError = tag ? ErrorHandler<&TForm1::ReadBackRefused>(this) : NoErrorHandler},
                  tag);
}

void TForm1::NuskaitytiPerleidimoLaika(uint32_t tag)
{
    ReadRegisters(RegPerleidimoPeriodas, 1,
                  {.OnReply = ReplyHandler<&TForm1::PriimtasPerleidimoLaikas>(this),
                   .OnNoReply = tag ? ReplyHandler<&TForm1::ReadBackUnanswered>(this) : NoReplyHandler,
                   .OnError = tag ? ErrorHandler<&TForm1::ReadBackRefused>(this) : NoErrorHandler},
                  tag);
}

void TForm1::PriimtasFloatIsdestymas(uint32_t, MODBUS_BODY *Reply)
{
    // Only the low byte carries the code; the next RodytiKonfiguracija shows it.
    FloatIsdestymas = Reply->Data[1];
    MarkGroupRead(ConfigGroup::FloatLayout);
    ReadBackRequestEnded(Reply->Tag, true);
}

void TForm1::NeraFloatIsdestymo(uint32_t ExceptionCode, uint32_t, uint32_t)
{
    // Only "no such register" or "no such function" says the firmware has no layout register
    // (layout 0 is what it uses); a busy or failing converter says nothing about it: the layout
    // stays as it was and the read-back counts the read as missing.
    if (ExceptionCode == ExceptionIllegalFunction || ExceptionCode == ExceptionIllegalDataAddress) {
        FloatIsdestymas = 0;
        MarkGroupRead(ConfigGroup::FloatLayout);
        ReadBackRequestEnded(ReadBackTag(), true);
    } else {
        ReadBackRequestEnded(ReadBackTag(), false);
    }
}

void TForm1::PriimtasAdresas(uint32_t, MODBUS_BODY *Reply)
{
    // In force for the next request under TCP/IP; the file keeps the operator's address.
    Settings.Address = Reply->Data[1];
    MarkGroupRead(ConfigGroup::Address);
    RodytiKonfiguracija();
    ReadBackRequestEnded(Reply->Tag, true);
}

void TForm1::PriimtaVersija(uint32_t, MODBUS_BODY *Reply)
{
    const int major = Reply->Data[0];
    const int minorByte = Reply->Data[1];
    // Two BCD digits, taken as they come when a nibble is not a decimal digit (0x1F gives 25).
    const int minor = 10 * (minorByte >> 4) + (minorByte & 0x0F);
    Versija = static_cast<float>(major + minor * 0.01);
    VersijosTekstas = tr("Versija: %1").arg(QString::number(Versija, 'f', 2));
    GamyklinisNumeris = ReadLongBE(Reply->Data + 2);

    // Firmware 2.00 and later keep the meter list in the second layout; once seen, it stays for
    // the rest of the run.
    if (Versija >= SecondLayoutFromVersion / 100.0f)
        SetMeterListLayout(SecondMeterListLayout);

    MarkIdentityRead();
    LbVersija->setText(VersijosTekstas);
    Lb_GamyklinisNumeris->setText(tr("Numeris: %1").arg(static_cast<int32_t>(GamyklinisNumeris)));

    // The rest of this read-back carries its tag, so that it is counted with it; the meter list
    // ends it.
    const uint32_t tag = Reply->Tag;
    NuskaitytiLaika(tag);
    NuskaitytiApklausosLaikus(tag);
    NuskaitytiRysioParametrus(tag);
    NuskaitytiPerleidimoLaika(tag);
    NuskaitytiSkaitikliuAdresus(tag & 0xFFFF0000u);
    ReadBackRequestEnded(tag, true);
}

void TForm1::PriimtiApklausosLaikai(uint32_t, MODBUS_BODY *Reply)
{
    ApklausosPeriodas = ReadWordBE(Reply->Data);
    ApklausuPauze = static_cast<int16_t>(ReadWordBE(Reply->Data + 2));
    MarkGroupRead(ConfigGroup::PollTimes);
    RodytiKonfiguracija();
    CheckWrite(Reply);
    ReadBackRequestEnded(Reply->Tag, true);
}

void TForm1::PriimtiRysioParametrai(uint32_t, MODBUS_BODY *Reply)
{
    GreicioKodas = static_cast<int16_t>(ReadWordBE(Reply->Data));
    ParitetoKodas = static_cast<int16_t>(ReadWordBE(Reply->Data + 2));
    MarkGroupRead(ConfigGroup::LinkParams);
    RodytiKonfiguracija();
    CheckWrite(Reply);
    ReadBackRequestEnded(Reply->Tag, true);
}

void TForm1::PriimtasPerleidimoLaikas(uint32_t, MODBUS_BODY *Reply)
{
    PerleidimoPeriodas = ReadWordBE(Reply->Data);
    MarkGroupRead(ConfigGroup::RestartPeriod);
    RodytiKonfiguracija();
    CheckWrite(Reply);
    ReadBackRequestEnded(Reply->Tag, true);
}

int TForm1::KodasIParitetas(int code)
{
    // Code 2 is not a parity the converter uses; it shows as "NONE".
    static constexpr int items[4] = {0, 1, 0, 2};
    return (code >= 0 && code < 4) ? items[code] : -1;
}

void TForm1::RodytiKonfiguracija()
{
    const bool wasUpdating = Updating;
    Updating = true;
    JutiklioAdresas = Settings.Address;
    EdJutiklioAdresas->SetValue(JutiklioAdresas);
    // Spin fields clamp a value beyond their limits; a later write sends the clamped value.
    RxApklausosPeriodas->SetValue(ApklausosPeriodas);
    RxApklausuPauze->SetValue(ApklausuPauze);
    // A code that no item stands for selects no item (never an index past the items); the
    // group's next write then sends the converter's own code back unchanged.
    RgGreitis->SetItemIndex(GreicioKodas >= 0 && GreicioKodas < RgGreitis->Count() ? GreicioKodas : -1);
    RgParitetas->SetItemIndex(KodasIParitetas(ParitetoKodas));
    RxPerleidimoPeriodas->SetValue(PerleidimoPeriodas);
    RgFloatIsdestymas->SetItemIndex(FloatIsdestymas >= 0 && FloatIsdestymas < RgFloatIsdestymas->Count()
                                        ? FloatIsdestymas
                                        : -1);
    // Groups still showing a loaded profile keep showing it.
    ShowFileValues();
    Updating = wasUpdating;
}

// ---- Read-back bookkeeping ----

void TForm1::StartReadBackTracking()
{
    // 1 .. 0xFFFE: 0 marks a request of no read-back, 0xFFFF the reads that check a write.
    readBackGeneration_ = uint16_t(readBackGeneration_ % 0xFFFE + 1);
    readBackOutstanding_ = 0;
    readBackFailed_ = false;
    readBackStatusSerial_ = statusSerial_;
}

void TForm1::ReadBackRequestEnded(uint32_t tag, bool answered)
{
    if (readBackGeneration_ == 0 || (tag >> 16) != readBackGeneration_ || readBackOutstanding_ <= 0)
        return;
    if (!answered)
        readBackFailed_ = true;
    if (--readBackOutstanding_ > 0)
        return;
    readBackIncomplete_ = readBackFailed_;
    if (pendingAddressWrite_ >= 0 || pendingFloatWrite_ >= 0 || unconfirmedAddress_ >= 0) {
        ReportReadBackWrites();
        return;
    }
    const QString at = TimeOfDayNow();
    if (readBackIncomplete_) {
        SetWriteStatus(tr("Konfigūracija perskaityta ne visa (%1); ji bus skaitoma dar kartą, kai keitiklis "
                          "atsakys")
                           .arg(at),
                       true);
    } else {
        readBackRetries_ = 0;
        // A write's outcome told meanwhile stays on the line.
        if (statusSerial_ == readBackStatusSerial_)
            SetWriteStatus(tr("Konfigūracija perskaityta %1").arg(at));
    }
}

void TForm1::ReadBackUnanswered(uint32_t, MODBUS_BODY *Reply)
{
    if ((Reply->Tag & 0xFFFF0000u) == WriteCheckMark) {
        WriteCheckUnanswered(Reply);
        return;
    }
    ReadBackRequestEnded(Reply->Tag, false);
}

void TForm1::ReadBackRefused(uint32_t, uint32_t, uint32_t)
{
    // An exception names no tag; it belongs to the read-back under way.
    ReadBackRequestEnded(ReadBackTag(), false);
}

void TForm1::ReportReadBackWrites()
{
    const QString at = TimeOfDayNow();
    QStringList differ;
    if (pendingFloatWrite_ >= 0 && FloatIsdestymas != pendingFloatWrite_)
        differ << tr("išdėstymas %1 vietoj %2").arg(FloatIsdestymas).arg(pendingFloatWrite_);
    if (pendingAddressWrite_ >= 0 && Settings.Address != pendingAddressWrite_)
        differ << tr("adresas %1 vietoj %2").arg(Settings.Address).arg(pendingAddressWrite_);
    pendingFloatWrite_ = -1;
    pendingAddressWrite_ = -1;
    if (const int unconfirmed = std::exchange(unconfirmedAddress_, -1); unconfirmed >= 0)
        SetWriteStatus(tr("Keitiklis nepatvirtino naujo adreso %1: ryšys lieka su adresu %2 (%3)")
                           .arg(unconfirmed)
                           .arg(Settings.Address)
                           .arg(at),
                       true);
    else if (readBackIncomplete_)
        SetWriteStatus(tr("Įrašas nepatikrintas: konfigūracija perskaityta ne visa (%1)").arg(at), true);
    else if (!differ.isEmpty())
        SetWriteStatus(tr("Įrašyta, bet keitiklis laiko kitas reikšmes: %1 (%2)")
                           .arg(differ.join(QStringLiteral(", ")), at),
                       true);
    else
        SetWriteStatus(tr("Įrašyta ir patikrinta %1").arg(at));
}

void TForm1::RetryIncompleteReadBack()
{
    if (!readBackIncomplete_ || readBackOutstanding_ > 0 || readBackRetries_ >= MaxReadBackRetries)
        return;
    ++readBackRetries_;
    NuskaitytiKonfiguracija();
}
