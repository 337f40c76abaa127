// The configuration page's write buttons: each asks before a group never read is written, takes
// the page's values from the draft and hands them to the configuration controller, which checks
// the write by reading the group back.

#include "app/draft_marks.h"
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
    // Every field's value is the draft's already (typed, or as held). Over RTU the address typed
    // is the settings' too; over TCP/IP the address is the unit id every request goes to, and a
    // number typed into the field and not sent must not move the link to a converter that is not
    // there.
    Marks->TakeControls();
    if (!Keitiklis->Link().Tcp())
        Settings.Address = static_cast<int16_t>(EdJutiklioAdresas->Value());
}

void TForm1::PerduotiAdresa(QObject *)
{
    if (!ConfirmWriteOfUnread(ConfigGroup::Address, tr("MV-3 ModBus adresas")))
        return;
    Keitiklis->Configuration()->PerduotiAdresa(static_cast<int16_t>(EdJutiklioAdresas->Value()));
}

void TForm1::PerduotiLaikus(QObject *)
{
    if (!ConfirmWriteOfUnread(ConfigGroup::PollTimes, tr("Apklausos laikai")))
        return;
    SurinktiKonfiguracija();
    const ConverterDraft &draft = Keitiklis->Draft();
    Keitiklis->Configuration()->PerduotiLaikus(draft.Typed(DraftField::PollPeriod), draft.Typed(DraftField::PollPause));
}

void TForm1::PerduotiRysioParametrus(QObject *)
{
    if (!ConfirmWriteOfUnread(ConfigGroup::LinkParams, tr("Ryšio su skaitikliais parametrai")))
        return;
    SurinktiKonfiguracija();
    // With no item selected (the converter reported a code no item shows) the code read from
    // the converter is sent back, so a write of the group cannot send garbage.
    const ConverterDraft &draft = Keitiklis->Draft();
    const int speed = draft.Typed(DraftField::Speed) >= 0 ? draft.Typed(DraftField::Speed) : Data().GreicioKodas;
    const int parity = ParitetasIKoda(draft.Typed(DraftField::Parity)) >= 0 ? ParitetasIKoda(draft.Typed(DraftField::Parity))
                                                                          : Data().ParitetoKodas;
    Keitiklis->Configuration()->PerduotiRysioParametrus(speed, parity);
}

void TForm1::PerduotiPerleidimoLaika(QObject *)
{
    if (!ConfirmWriteOfUnread(ConfigGroup::RestartPeriod, tr("MV-3 perleidimo periodas")))
        return;
    SurinktiKonfiguracija();
    Keitiklis->Configuration()->PerduotiPerleidimoLaika(Keitiklis->Draft().Typed(DraftField::RestartPeriod));
}

void TForm1::PerduotiFloatSeka(QObject *)
{
    if (!ConfirmWriteOfUnread(ConfigGroup::FloatLayout, tr("Float skaičiaus išdėstymas")))
        return;
    // With no item selected the layout in force is sent back unchanged.
    const int item = RgFloatIsdestymas->ItemIndex();
    Keitiklis->Configuration()->PerduotiFloatSeka(item >= 0 ? item : Keitiklis->Configuration()->FloatLayoutInForce());
}

void TForm1::resetMV3(QObject *)
{
    // A restart stops the converter's polling for a while: never at one stray click.
    if (!AskQuestion(tr("Perleisti MV-3 dabar?"),
                     tr("Keitiklis bus paleistas iš naujo: kelias sekundes jis neatsakys ir neapklaus "
                        "skaitiklių.")))
        return;
    Keitiklis->Restart();
}
