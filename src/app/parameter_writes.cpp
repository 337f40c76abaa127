// The configuration page's write buttons: each asks before a group never read is written, takes
// the page's values into the converter data and hands the write to the configuration controller,
// which checks it by reading the group back.

#include "app/main_window.h"
#include "session/configuration_controller.h"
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
    // Over TCP/IP the address is the unit id every request goes to: a number typed into the field
    // and not sent must not move the link to a converter that is not there.
    if (Settings.LinkType != mtTCPIP)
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
    if (!ConfirmWriteOfUnread(ConfigGroup::Address, tr("MV-3 ModBus adresas")))
        return;
    Configuration->PerduotiAdresa(static_cast<int16_t>(EdJutiklioAdresas->Value()));
}

void TForm1::PerduotiLaikus(QObject *)
{
    if (!ConfirmWriteOfUnread(ConfigGroup::PollTimes, tr("Apklausos laikai")))
        return;
    SurinktiKonfiguracija();
    Configuration->PerduotiLaikus();
}

void TForm1::PerduotiRysioParametrus(QObject *)
{
    if (!ConfirmWriteOfUnread(ConfigGroup::LinkParams, tr("Ryšio su skaitikliais parametrai")))
        return;
    SurinktiKonfiguracija();
    Configuration->PerduotiRysioParametrus();
}

void TForm1::PerduotiPerleidimoLaika(QObject *)
{
    if (!ConfirmWriteOfUnread(ConfigGroup::RestartPeriod, tr("MV-3 perleidimo periodas")))
        return;
    SurinktiKonfiguracija();
    Configuration->PerduotiPerleidimoLaika();
}

void TForm1::PerduotiFloatSeka(QObject *)
{
    if (!ConfirmWriteOfUnread(ConfigGroup::FloatLayout, tr("Float skaičiaus išdėstymas")))
        return;
    // With no item selected the layout in force is sent back unchanged.
    if (RgFloatIsdestymas->ItemIndex() >= 0)
        FloatIsdestymas = static_cast<int16_t>(RgFloatIsdestymas->ItemIndex());
    Configuration->PerduotiFloatSeka();
}

void TForm1::resetMV3(QObject *)
{
    // A restart stops the converter's polling for a while: never at one stray click.
    if (!AskQuestion(tr("Perleisti MV-3 dabar?"),
                     tr("Keitiklis bus paleistas iš naujo: kelias sekundes jis neatsakys ir neapklaus "
                        "skaitiklių.")))
        return;
    Configuration->resetMV3();
    // The converter goes silent while it restarts: its first time-out is already a silence, and it is
    // read again as at start-up when it answers.
    restartCommandSent_ = true;
}
