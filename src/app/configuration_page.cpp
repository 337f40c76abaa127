// The configuration page's view of the converter's settings: what the configuration controller
// reads is shown here (which groups were read from this converter, on this link, or come from a
// file), the operator's read-back button asks first about edits not yet sent, and the read-back's
// end is told on the status line.

#include "app/draft_marks.h"
#include "app/main_window.h"
#include "app/page_refresh.h"
#include "app/profile_files.h"
#include "app/values_table.h"
#include "core/device_time.h"
#include "session/clock_controller.h"
#include "session/configuration_controller.h"
#include "session/current_values_controller.h"
#include "widgets/plain_tooltip.h"
#include "widgets/radio_group.h"
#include "widgets/spin_field.h"
#include "widgets/text_tone.h"

#include <QGroupBox>
#include <QLabel>

void TForm1::NuskaitytiKonfiguracija()
{
    // Every piece anew, as at start-up.
    Keitiklis->ReadConfiguration();
}

bool TForm1::ReadBackIncomplete() const
{
    return Keitiklis->Configuration()->ReadBackIncomplete();
}

bool TForm1::ReadBackDone() const
{
    return Keitiklis->Configuration()->ReadBackDone();
}

void TForm1::NuskaitytiVisaKonfig(QObject *)
{
    // The operator's own read is the one that may replace edits, once asked; the reads the tool
    // makes by itself keep them.
    if (Marks->HasUnsentEdits()) {
        if (!AskQuestion(tr("Nuskaityti konfigūraciją iš keitiklio ir atmesti neperduotus pakeitimus?"),
                         tr("Pakeista, bet dar neperduota į keitiklį: %1. Spauskite „Ne“, jei norite juos "
                            "palikti ir pirma perduoti.")
                             .arg(Marks->EditedParts().join(QStringLiteral(", ")))))
            return;
        Marks->DiscardEdits();
    }
    NuskaitytiKonfiguracija();
}

void TForm1::ReadBackEnded(bool whole)
{
    const QString at = TimeOfDayNow();
    if (!whole) {
        SetWriteStatus(tr("Konfigūracija perskaityta ne visa (%1); ji bus skaitoma dar kartą, kai keitiklis "
                          "atsakys")
                           .arg(at),
                       true);
    } else if (statusSerial_ == readBackStatusSerial_) {
        // A write's outcome told meanwhile stays on the line.
        SetWriteStatus(tr("Konfigūracija perskaityta %1").arg(at));
    }
}

void TForm1::ShowConverterReplaced()
{
    // What the values page showed of the other converter's meters goes (the values cycle starts
    // again at the first meter, and the page is redrawn).
    Keitiklis->Values()->Forget();
    ShowGroupReadStates();
    SetWriteStatus(tr("Prijungtas kitas keitiklis (%1, numeris %2); jo konfigūracija skaitoma iš naujo")
                       .arg(Data().VersijosTekstas)
                       .arg(static_cast<int32_t>(Data().GamyklinisNumeris)));
}

int TForm1::KodasIParitetas(int code)
{
    // Code 2 is not a parity the converter uses; it shows as "NONE".
    static constexpr int items[4] = {0, 1, 0, 2};
    return (code >= 0 && code < 4) ? items[code] : -1;
}

void TForm1::ShowIdentity()
{
    if (Refresh->Defer(PageWork::Identity))
        return;
    LbVersija->setText(Data().VersijosTekstas);
    Lb_GamyklinisNumeris->setText(tr("Numeris: %1").arg(static_cast<int32_t>(Data().GamyklinisNumeris)));
}

void TForm1::RodytiKonfiguracija()
{
    if (Refresh->Defer(PageWork::Configuration))
        return;
    const bool wasUpdating = Updating;
    Updating = true;
    // A group read from the converter shows what was read. An edited field keeps the edit
    // (ShowFieldValue). Groups still showing a loaded profile keep showing it (ShowFileValues).
    const ConfigurationRecord &record = Keitiklis->Record();
    const ConverterData &data = Data();
    const auto read = [&](ConfigGroup group) {
        return record.groupReadEpoch_[size_t(group)] != 0 && !Files->GroupFromFile(group);
    };
    const auto show = [this](DraftField field, int value) {
        if (!Files->GroupFromFile(GroupOfField(field)))
            Marks->ShowFieldValue(field, value);
    };
    const ConverterProfile &held = record.converterRead_;
    show(DraftField::Address, read(ConfigGroup::Address) && held.address ? *held.address : int(Settings.Address));
    // Spin fields clamp a value beyond their limits; a later write sends the clamped value.
    const bool pollRead = read(ConfigGroup::PollTimes) && held.pollTimes;
    show(DraftField::PollPeriod, pollRead ? held.pollTimes->period : data.ApklausosPeriodas);
    show(DraftField::PollPause, pollRead ? held.pollTimes->pause : data.ApklausuPauze);
    // A code that no item stands for selects no item (never an index past the items); the
    // group's next write then sends the converter's own code back unchanged.
    const bool lineRead = read(ConfigGroup::LinkParams) && held.mbusLine;
    show(DraftField::Speed, lineRead ? held.mbusLine->speedCode : data.GreicioKodas);
    show(DraftField::Parity, KodasIParitetas(lineRead ? held.mbusLine->parityCode : data.ParitetoKodas));
    show(DraftField::RestartPeriod, read(ConfigGroup::RestartPeriod) && held.restartPeriod ? int(*held.restartPeriod)
                                                                                          : int(data.PerleidimoPeriodas));
    show(DraftField::FloatLayout, read(ConfigGroup::FloatLayout) && held.floatLayout ? int(*held.floatLayout)
                                                                                      : int(data.FloatIsdestymas));
    Files->ShowFileValues();
    Updating = wasUpdating;
}

// ---- Which configuration values were read from this converter ----

TForm1::ReadState TForm1::GroupReadState(ConfigGroup group) const
{
    if (Files->GroupFromFile(group))
        return ReadState::FromFile;
    const ConfigurationRecord &record = Keitiklis->Record();
    const int epoch = record.groupReadEpoch_[size_t(group)];
    if (epoch == 0)
        return ReadState::Never;
    return epoch == record.linkEpoch_ ? ReadState::Current : ReadState::Earlier;
}

void TForm1::ShowGroupReadStates()
{
    if (Refresh->Defer(PageWork::GroupStates))
        return;
    const ConfigurationRecord &record = Keitiklis->Record();
    QWidget *const groups[int(ConfigGroup::Count)] = {RgFloatIsdestymas, GrAdresas, GrApklausosLaikai,
                                                       GrRysioParametrai, GrPerleidimoPeriodas};
    for (int g = 0; g < int(ConfigGroup::Count); ++g) {
        QWidget *group = groups[g];
        const ReadState state = GroupReadState(ConfigGroup(g));
        QString tip;
        if (state == ReadState::FromFile)
            tip = tr("Šios reikšmės įkeltos iš failo „%1“ ir dar neįrašytos į keitiklį.").arg(Files->LoadedName());
        else if (state == ReadState::Never)
            tip = tr("Šios reikšmės dar neperskaitytos iš keitiklio: rodomos programos pradinės reikšmės.");
        else if (state == ReadState::Earlier)
            tip = tr("Perskaityta %1, prieš pasikeičiant ryšiui: dabartinio keitiklio reikšmės gali "
                     "skirtis.")
                      .arg(TimeOfDayText(record.groupReadAtSecond_[size_t(g)]));
        if (!record.groupRefused_[size_t(g)].isEmpty()) {
            const bool codes = ConfigGroup(g) == ConfigGroup::LinkParams || ConfigGroup(g) == ConfigGroup::FloatLayout;
            const QString refused = codes ? tr("Keitiklis pateikė kodą, kurio nėra tarp pasirinkimų (%1): nė vienas "
                                               "nepažymėtas, „Perduoti“ grąžintų tą patį kodą")
                                                .arg(record.groupRefused_[size_t(g)])
                                          : tr("Keitiklis pateikė reikšmę už leistinų ribų (%1): rodoma artimiausia "
                                               "leistina, ją ir įrašytų „Perduoti“")
                                                .arg(record.groupRefused_[size_t(g)]);
            tip = tip.isEmpty() ? refused : refused + QLatin1Char('\n') + tip;
        }
        tip = PlainToolTip(tip);
        if (group->toolTip() == tip)
            continue;
        group->setToolTip(tip);
        // Greyed (the group and everything in it), in whatever palette the desktop uses; still
        // editable. Values from a file in the palette's link colour: neither the converter's nor
        // greyed.
        SetTextTone(group, state == ReadState::Current    ? TextTone::Normal
                           : state == ReadState::FromFile ? TextTone::Link
                                                          : TextTone::Greyed);
    }
    // The meter list is marked the same way.
    Files->ShowMeterListSource();
}

void TForm1::ShowHeardState()
{
    // While the converter cannot be heard (silent, refusing, its adapter gone) what the values
    // page and the clock show is what they showed when it last answered: greyed, and said so.
    const LinkStatus &status = Keitiklis->Status();
    const bool unheard = status.Unheard();
    const QString since = unheard && status.sinceMs >= 0 ? TimeOfDayText(status.sinceMs / 1000) : QString();
    SetTextTone(GridEsamos, unheard ? TextTone::Greyed : TextTone::Normal);
    GridEsamos->setToolTip(unheard ? tr("Keitiklis neatsako nuo %1: rodomos paskutinės gautos reikšmės.").arg(since)
                                   : QString());
    SetTextTone(TxLaikas, unheard ? TextTone::Greyed : TextTone::Normal);
    const QString refused = Keitiklis->Clock()->RefusedValue();
    TxLaikas->setToolTip(unheard ? tr("Laikas perskaitytas prieš keitikliui nustojant atsakyti (%1); jis nebeeina.")
                                       .arg(since)
                             : refused.isEmpty() ? QString()
                                                 : tr("Keitiklio laikrodis rodo ne datą (%1): spauskite „Nustatyti esamą laiką“")
                                                       .arg(refused));
}

bool TForm1::ConfirmWriteOfUnread(ConfigGroup group, const QString &what)
{
    // A profile write was confirmed as a whole.
    if (GroupReadState(group) != ReadState::Never || writeConfirmed_[size_t(group)] || Files->ProfileWriteRunning())
        return true;
    if (!AskQuestion(tr("Grupės „%1“ reikšmės dar nebuvo perskaitytos iš keitiklio. Vis tiek įrašyti "
                        "rodomas reikšmes?")
                         .arg(what),
                     tr("Rodomos programos pradinės reikšmės, ne keitiklio. Norėdami pirmiau pamatyti "
                        "keitiklio reikšmes, spauskite „Ne“, tada „Nuskaityti visą konfigūraciją“.")))
        return false;
    writeConfirmed_[size_t(group)] = true;
    return true;
}
