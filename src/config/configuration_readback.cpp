// Reading the converter's settings back into the configuration fields and the page's controls.

#include "app/main_window.h"
#include "config/converter_registers.h"
#include "link/big_endian.h"
#include "link/modbus_pdu.h"
#include "widgets/radio_group.h"
#include "widgets/spin_field.h"

#include <QLabel>

void TForm1::NuskaitytiKonfiguracija()
{
    // Old firmware has no float layout register and refuses the read: fall back to layout 0.
    ReadRegisters(RegFloatIsdestymas, 1,
                  {.OnReply = ReplyHandler<&TForm1::PriimtasFloatIsdestymas>(this),
                   .OnError = ErrorHandler<&TForm1::NeraFloatIsdestymo>(this)});
    ReadRegisters(RegAdresas, 1, {.OnReply = ReplyHandler<&TForm1::PriimtasAdresas>(this)});
    ReadRegisters(RegVersija, 3, {.OnReply = ReplyHandler<&TForm1::PriimtaVersija>(this)});
}

void TForm1::NuskaitytiVisaKonfig(QObject *)
{
    NuskaitytiKonfiguracija();
}

void TForm1::NuskaitytiApklausosLaikus()
{
    ReadRegisters(RegApklausosPeriodas, 2, {.OnReply = ReplyHandler<&TForm1::PriimtiApklausosLaikai>(this)});
}

void TForm1::NuskaitytiRysioParametrus()
{
    ReadRegisters(RegGreitis, 2, {.OnReply = ReplyHandler<&TForm1::PriimtiRysioParametrai>(this)});
}

void TForm1::NuskaitytiPerleidimoLaika()
{
    ReadRegisters(RegPerleidimoPeriodas, 1, {.OnReply = ReplyHandler<&TForm1::PriimtasPerleidimoLaikas>(this)});
}

void TForm1::PriimtasFloatIsdestymas(uint32_t, MODBUS_BODY *Reply)
{
    // Only the low byte carries the code; the next RodytiKonfiguracija shows it.
    FloatIsdestymas = Reply->Data[1];
}

void TForm1::NeraFloatIsdestymo(uint32_t ExceptionCode, uint32_t, uint32_t)
{
    // Only "no such register" or "no such function" says the firmware has no layout register; a
    // busy or failing converter says nothing about it, and the layout stays as it was.
    if (ExceptionCode == ExceptionIllegalFunction || ExceptionCode == ExceptionIllegalDataAddress)
        FloatIsdestymas = 0;
}

void TForm1::PriimtasAdresas(uint32_t, MODBUS_BODY *Reply)
{
    // In force for the next request under TCP/IP; the file keeps the operator's address.
    Settings.Address = Reply->Data[1];
    RodytiKonfiguracija();
}

void TForm1::PriimtaVersija(uint32_t, MODBUS_BODY *Reply)
{
    const int major = Reply->Data[0];
    const int minorByte = Reply->Data[1];
    // Two BCD digits, taken as they come when a nibble is not a decimal digit (0x1F gives 25).
    const int minor = 10 * (minorByte >> 4) + (minorByte & 0x0F);
    Versija = static_cast<float>(major + minor * 0.01);
    VersijosTekstas = QStringLiteral("Versija: ") + QString::number(Versija, 'f', 2);
    GamyklinisNumeris = ReadLongBE(Reply->Data + 2);

    // Firmware 2.00 and later keep the meter list in the second layout; once seen, it stays for
    // the rest of the run.
    if (Versija >= SecondLayoutFromVersion / 100.0f)
        SetMeterListLayout(SecondMeterListLayout);

    LbVersija->setText(VersijosTekstas);
    Lb_GamyklinisNumeris->setText(QStringLiteral("Numeris: ")
                                  + QString::number(static_cast<int32_t>(GamyklinisNumeris)));

    NuskaitytiLaika();
    NuskaitytiApklausosLaikus();
    NuskaitytiRysioParametrus();
    NuskaitytiPerleidimoLaika();
}

void TForm1::PriimtiApklausosLaikai(uint32_t, MODBUS_BODY *Reply)
{
    ApklausosPeriodas = ReadWordBE(Reply->Data);
    ApklausuPauze = static_cast<int16_t>(ReadWordBE(Reply->Data + 2));
    RodytiKonfiguracija();
}

void TForm1::PriimtiRysioParametrai(uint32_t, MODBUS_BODY *Reply)
{
    GreicioKodas = static_cast<int16_t>(ReadWordBE(Reply->Data));
    ParitetoKodas = static_cast<int16_t>(ReadWordBE(Reply->Data + 2));
    RodytiKonfiguracija();
}

void TForm1::PriimtasPerleidimoLaikas(uint32_t, MODBUS_BODY *Reply)
{
    PerleidimoPeriodas = ReadWordBE(Reply->Data);
    RodytiKonfiguracija();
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
    Updating = wasUpdating;
}
