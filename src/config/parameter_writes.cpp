// Writing each group of the converter's settings, each followed by its read-back.

#include "app/main_window.h"
#include "config/converter_registers.h"
#include "link/big_endian.h"
#include "widgets/radio_group.h"
#include "widgets/spin_field.h"

int TForm1::ParitetasIKoda(int item)
{
    // "EVEN" is code 3 in the converter, not 2.
    static constexpr int codes[3] = {0, 1, 3};
    return (item >= 0 && item < 3) ? codes[item] : -1;
}

void TForm1::SurinktiKonfiguracija()
{
    JutiklioAdresas = static_cast<int16_t>(EdJutiklioAdresas->Value());
    Settings.Address = JutiklioAdresas;
    ApklausosPeriodas = static_cast<uint16_t>(RxApklausosPeriodas->Value());
    ApklausuPauze = static_cast<int16_t>(RxApklausuPauze->Value());
    // With no item selected (the converter reported a code no item shows) the code read from
    // the converter is kept, so a write of the group cannot send garbage.
    if (RgGreitis->ItemIndex() >= 0)
        GreicioKodas = static_cast<int16_t>(RgGreitis->ItemIndex());
    if (ParitetasIKoda(RgParitetas->ItemIndex()) >= 0)
        ParitetoKodas = static_cast<int16_t>(ParitetasIKoda(RgParitetas->ItemIndex()));
    PerleidimoPeriodas = static_cast<uint16_t>(RxPerleidimoPeriodas->Value());
}

void TForm1::PerduotiAdresa(QObject *)
{
    JutiklioAdresas = static_cast<int16_t>(EdJutiklioAdresas->Value());
    Settings.Address = JutiklioAdresas;
    // Saved before the write goes out: under TCP/IP the write itself already goes to the new
    // address.
    SaveSettingsReporting();
    WriteRegisters(RegAdresas, {static_cast<uint16_t>(JutiklioAdresas)},
                   {.OnReply = ReplyHandler<&TForm1::IrasymasBaigtas>(this)});
}

void TForm1::PerduotiLaikus(QObject *)
{
    SurinktiKonfiguracija();
    // Read back whether the write was answered or not.
    const TReplyHandler readBack = ReplyHandler<&TForm1::ApklausosLaikaiIrasyti>(this);
    WriteRegisters(RegApklausosPeriodas, {ApklausosPeriodas, static_cast<uint16_t>(ApklausuPauze)},
                   {.OnReply = readBack, .OnNoReply = readBack});
}

void TForm1::PerduotiRysioParametrus(QObject *)
{
    SurinktiKonfiguracija();
    const TReplyHandler readBack = ReplyHandler<&TForm1::RysioParametraiIrasyti>(this);
    WriteRegisters(RegGreitis, {static_cast<uint16_t>(GreicioKodas), static_cast<uint16_t>(ParitetoKodas)},
                   {.OnReply = readBack, .OnNoReply = readBack});
}

void TForm1::PerduotiPerleidimoLaika(QObject *)
{
    SurinktiKonfiguracija();
    const TReplyHandler readBack = ReplyHandler<&TForm1::PerleidimoLaikasIrasytas>(this);
    WriteRegisters(RegPerleidimoPeriodas, {PerleidimoPeriodas}, {.OnReply = readBack, .OnNoReply = readBack});
}

void TForm1::PerduotiFloatSeka(QObject *)
{
    // The current values are decoded with the new layout from now on, before the converter has
    // answered. With no item selected the layout in force is sent back unchanged.
    if (RgFloatIsdestymas->ItemIndex() >= 0)
        FloatIsdestymas = static_cast<int16_t>(RgFloatIsdestymas->ItemIndex());
    WriteRegisters(RegFloatIsdestymas, {static_cast<uint16_t>(FloatIsdestymas)},
                   {.OnReply = ReplyHandler<&TForm1::IrasymasBaigtas>(this)});
}

void TForm1::resetMV3(QObject *)
{
    WriteRegisters(RegPerleidimas, {PerleidimoKomanda});
}

void TForm1::IrasymasBaigtas(uint32_t, MODBUS_BODY *)
{
    NuskaitytiKonfiguracija();
}

void TForm1::ApklausosLaikaiIrasyti(uint32_t, MODBUS_BODY *)
{
    NuskaitytiApklausosLaikus();
}

void TForm1::RysioParametraiIrasyti(uint32_t, MODBUS_BODY *)
{
    NuskaitytiRysioParametrus();
}

void TForm1::PerleidimoLaikasIrasytas(uint32_t, MODBUS_BODY *)
{
    NuskaitytiPerleidimoLaika();
}
