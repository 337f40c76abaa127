// The configuration page's view of the converter's settings: what the configuration controller
// reads is shown here, the operator's read-back button asks first about edits not yet sent, and
// the read-back's end is told on the status line.

#include "app/main_window.h"
#include "session/current_values_controller.h"
#include "core/device_time.h"
#include "session/configuration_controller.h"
#include "widgets/radio_group.h"
#include "widgets/spin_field.h"

#include <QLabel>

void TForm1::NuskaitytiKonfiguracija()
{
    // Every piece anew, as at start-up.
    Configuration->NuskaitytiKonfiguracija();
}

bool TForm1::ReadBackIncomplete() const
{
    return Configuration->ReadBackIncomplete();
}

bool TForm1::ReadBackDone() const
{
    return Configuration->ReadBackDone();
}

void TForm1::NuskaitytiVisaKonfig(QObject *)
{
    // The operator's own read is the one that may replace edits, once asked; the reads the tool
    // makes by itself keep them.
    if (HasUnsentEdits()) {
        if (!AskQuestion(tr("Nuskaityti konfigūraciją iš keitiklio ir atmesti neperduotus pakeitimus?"),
                         tr("Pakeista, bet dar neperduota į keitiklį: %1. Spauskite „Ne“, jei norite juos "
                            "palikti ir pirma perduoti.")
                             .arg(EditedParts().join(QStringLiteral(", ")))))
            return;
        DiscardEdits();
    }
    Configuration->ForgetRetries();
    NuskaitytiKonfiguracija();
}

void TForm1::ReadBackEnded(bool incomplete)
{
    const QString at = TimeOfDayNow();
    if (incomplete) {
        SetWriteStatus(tr("Konfigūracija perskaityta ne visa (%1); ji bus skaitoma dar kartą, kai keitiklis "
                          "atsakys")
                           .arg(at),
                       true);
    } else if (statusSerial_ == readBackStatusSerial_) {
        // A write's outcome told meanwhile stays on the line.
        SetWriteStatus(tr("Konfigūracija perskaityta %1").arg(at));
    }
}

void TForm1::GroupReadBy(ConfigGroup group, bool changed)
{
    // What the converter holds now replaces a value loaded from a file.
    changed = changed || groupFromFile_[size_t(group)];
    groupFromFile_[size_t(group)] = false;
    if (changed)
        ShowGroupReadStates();
}

void TForm1::ShowConverterReplaced()
{
    // What the values page showed of the other converter's meters goes (the values cycle starts
    // again at the first meter, and the page is redrawn).
    Values->Forget();
    ShowGroupReadStates();
    SetWriteStatus(tr("Prijungtas kitas keitiklis (%1, numeris %2); jo konfigūracija skaitoma iš naujo")
                       .arg(VersijosTekstas)
                       .arg(static_cast<int32_t>(GamyklinisNumeris)));
}

int TForm1::KodasIParitetas(int code)
{
    // Code 2 is not a parity the converter uses; it shows as "NONE".
    static constexpr int items[4] = {0, 1, 0, 2};
    return (code >= 0 && code < 4) ? items[code] : -1;
}

void TForm1::ShowIdentity()
{
    if (DeferPageWork(PageWork::Identity))
        return;
    LbVersija->setText(VersijosTekstas);
    Lb_GamyklinisNumeris->setText(tr("Numeris: %1").arg(static_cast<int32_t>(GamyklinisNumeris)));
}

void TForm1::RodytiKonfiguracija()
{
    JutiklioAdresas = Settings.Address;
    if (DeferPageWork(PageWork::Configuration))
        return;
    const bool wasUpdating = Updating;
    Updating = true;
    // A group read from the converter shows what was read: the fields may since hold values taken
    // from the page for a write of another group, never sent. An edited field keeps the edit
    // (ShowFieldValue). Groups still showing a loaded profile keep showing it (ShowFileValues).
    const auto read = [this](ConfigGroup group) {
        return groupReadEpoch_[size_t(group)] != 0 && !groupFromFile_[size_t(group)];
    };
    const auto show = [this](ConfigField field, int value) {
        if (!groupFromFile_[size_t(GroupOfField(field))])
            ShowFieldValue(field, value);
    };
    const ConverterProfile &held = converterRead_;
    show(ConfigField::Address,
         read(ConfigGroup::Address) && held.address ? *held.address : int(JutiklioAdresas));
    // Spin fields clamp a value beyond their limits; a later write sends the clamped value.
    const bool pollRead = read(ConfigGroup::PollTimes) && held.pollTimes;
    show(ConfigField::PollPeriod, pollRead ? held.pollTimes->period : ApklausosPeriodas);
    show(ConfigField::PollPause, pollRead ? held.pollTimes->pause : ApklausuPauze);
    // A code that no item stands for selects no item (never an index past the items); the
    // group's next write then sends the converter's own code back unchanged.
    const bool lineRead = read(ConfigGroup::LinkParams) && held.mbusLine;
    show(ConfigField::Speed, lineRead ? held.mbusLine->speedCode : GreicioKodas);
    show(ConfigField::Parity, KodasIParitetas(lineRead ? held.mbusLine->parityCode : ParitetoKodas));
    show(ConfigField::RestartPeriod, read(ConfigGroup::RestartPeriod) && held.restartPeriod
                                         ? int(*held.restartPeriod)
                                         : int(PerleidimoPeriodas));
    show(ConfigField::FloatLayout, read(ConfigGroup::FloatLayout) && held.floatLayout ? int(*held.floatLayout)
                                                                                       : int(FloatIsdestymas));
    ShowFileValues();
    Updating = wasUpdating;
}
