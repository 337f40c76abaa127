// What the converter's signals redraw: the window's side of each controller, bound once the
// converter and the controls are made.

#include "app/connection_control.h"
#include "app/main_window.h"
#include "app/page_refresh.h"
#include "app/profile_files.h"
#include "session/clock_controller.h"
#include "session/configuration_controller.h"
#include "core/device_time.h"
#include "core/link_texts.h"
#include "session/meter_list_controller.h"
#include "session/meter_search_controller.h"
#include "session/profile_writer.h"
#include "session/write_audit.h"

#include <QPushButton>
#include <QTimer>

// Connects each converter controller's signals to the window's slots. Qt calls every connection
// made, so calling this a second time would run each slot twice per signal.
void TForm1::BindConverter()
{
    ClockController *clock = Keitiklis->Clock();
    // The lambda drops the seconds argument that ClockRead carries.
    connect(clock, &ClockController::ClockRead, this, [this] { ShowClock(); });
    connect(clock, &ClockController::ClockRefusedChanged, this, &TForm1::ShowClockRefused);
    connect(clock, &ClockController::ClockSet, this, &TForm1::LaikasNustatytas);
    connect(clock, &ClockController::SetJudged, this, &TForm1::ClockSetJudged);
    connect(clock, &ClockController::SetUnanswered, this,
            [this] { SetWriteStatus(ConfigurationController::WriteUnansweredText(), true); });
    // The refusal's exception code and starting register go into the status text.
    connect(clock, &ClockController::SetRefused, this, [this](uint32_t code, uint32_t start) {
        SetWriteStatus(ConfigurationController::WriteRefusedText(code, start), true);
    });

    ConfigurationController *configuration = Keitiklis->Configuration();
    // A group counts as changed either when its read values differ or when it was showing file
    // values. In both cases the read-state marks are redrawn.
    connect(configuration, &ConfigurationController::GroupRead, this, [this](ConfigGroup group, bool changed) {
        // What the converter holds now replaces a value loaded from a file.
        changed = changed || Files->GroupFromFile(group);
        // From here on GroupFromFile is false for this group, so RodytiKonfiguracija shows the
        // converter's values.
        Files->GroupNotFromFile(group);
        if (changed)
            ShowGroupReadStates();
    });
    connect(configuration, &ConfigurationController::GroupRefused, this, [this] { ShowGroupReadStates(); });
    connect(configuration, &ConfigurationController::ConfigurationRead, this, [this] { RodytiKonfiguracija(); });
    connect(configuration, &ConfigurationController::IdentityRead, this, [this] { ShowIdentity(); });
    connect(configuration, &ConfigurationController::ConverterReplaced, this, &TForm1::ShowConverterReplaced);
    // Remembers the status serial at the start of a read-back. ReadBackEnded compares against it
    // to keep a write's status that was set meanwhile.
    connect(configuration, &ConfigurationController::ReadBackRunStarted, this,
            [this] { readBackStatusSerial_ = statusSerial_; });
    // The signal reports "incomplete" and ReadBackEnded takes "whole", hence the negation.
    connect(configuration, &ConfigurationController::ReadBackEnded, this,
            [this](bool incomplete) { ReadBackEnded(!incomplete); });
    connect(configuration, &ConfigurationController::WriteStatus, this, &TForm1::SetWriteStatus);
    // The address the settings keep: the converter's own over RTU (saved on close), and over
    // TCP/IP the unit id once the converter answers at it.
    connect(configuration, &ConfigurationController::AddressChanged, this, [this] {
        // Over TCP/IP the configured address is not stored; UnitConfirmed stores the unit id
        // instead.
        if (!Keitiklis->Link().Tcp())
            Settings.Address = static_cast<int16_t>(Data().JutiklioAdresas);
        // Defer returns true when the save is postponed to the page refresh; otherwise the save
        // happens now.
        if (!Refresh->Defer(PageWork::SaveSettings))
            SaveSettingsReporting();
    });
    // Only updates the setting in memory, with no save here.
    connect(Keitiklis, &Converter::AddressRead, this, [this](int address) {
        if (!Keitiklis->Link().Tcp())
            Settings.Address = static_cast<int16_t>(address);
    });
    connect(Keitiklis, &Converter::UnitConfirmed, this, [this](int unit) {
        // An unchanged unit writes nothing, which avoids a settings save on every confirmation.
        if (Settings.Address == unit)
            return;
        Settings.Address = static_cast<int16_t>(unit);
        if (!Refresh->Defer(PageWork::SaveSettings))
            SaveSettingsReporting();
    });

    MeterListController *list = Keitiklis->MeterList();
    connect(list, &MeterListController::ListSourceChanged, this, [this] { Files->ShowMeterListSource(); });
    connect(list, &MeterListController::WriteStatus, this, &TForm1::SetWriteStatus);

    MeterSearchController *search = Keitiklis->Search();
    connect(search, &MeterSearchController::StateRead, this, &TForm1::ShowSearchState);
    connect(search, &MeterSearchController::ProgressRead, this, &TForm1::ShowSearchProgress);
    connect(search, &MeterSearchController::FoundCountRead, this, &TForm1::ShowFoundCount);
    connect(search, &MeterSearchController::FoundListChanged, this, &TForm1::RodytiRastus);
    connect(search, &MeterSearchController::StartEnded, this, [this](WriteVerdict verdict) {
        // Only Refused and NoAnswer are handled; other verdicts leave the button and the status
        // line alone. The button comes back only when the window is not read-only.
        if (verdict == WriteVerdict::Refused) {
            // The converter will not search (busy, or an older firmware): said, and the button back.
            BtAtliktiPaieska->setEnabled(!ReadOnly());
            SetWriteStatus(tr("Keitiklis atmetė paieškos pradžią: %1 (%2)")
                               .arg(ModbusExceptionText(Keitiklis->Search()->RefusalCode()), TimeOfDayNow()),
                           true);
        } else if (verdict == WriteVerdict::NoAnswer) {
            BtAtliktiPaieska->setEnabled(!ReadOnly());
            SetWriteStatus(tr("Keitiklis neatsakė į paieškos pradžią (%1); spauskite „Atlikti paiešką“ dar kartą")
                               .arg(TimeOfDayNow()),
                           true);
        }
    });
    connect(search, &MeterSearchController::AdoptEnded, this, &TForm1::AdoptionEnded);
    // Adoption's outcome comes with the meter list read that follows it.
    connect(Keitiklis->MeterList(), &MeterListController::ListReadEnded, this, &TForm1::AdoptedListRead);
    // A write the audit log cannot take: said on the status line each time, in a box once. Queued,
    // so that it stands after the write's own status, which the same reply may set.
    connect(Keitiklis->Audit(), &WriteAudit::Unaudited, this, [this](const QString &why) {
        SetWriteStatus(tr("Įrašymas nepateko į įrašymų žurnalą: %1").arg(why), true);
        ShowErrorOnce(QStringLiteral("audit-log"), tr("Įrašymų į keitiklį žurnalas nerašomas"),
                      tr("%1\n\nĮrašymai į keitiklį vyksta, bet lieka neužrašyti. Pataisykite žurnalo vietą "
                         "(MV3_AUDIT_LOG) arba atlaisvinkite vietos diske.")
                          .arg(why));
    }, Qt::QueuedConnection);

    // Each profile part's step sets its own status text; the part itself is ignored.
    connect(Keitiklis->Writer(), &ProfileWriter::StepStarted, this,
            [this](ProfilePart, const QString &status) { SetWriteStatus(status); });
    connect(Keitiklis, &Converter::HandlerException, this, &TForm1::ShowException);
}
