// The session's controllers of the configuration page, made after Session, and what their
// signals redraw.

#include "app/main_window.h"

#include <algorithm>
#include "session/clock_controller.h"
#include "session/configuration_controller.h"
#include "session/meter_list_controller.h"
#include "session/meter_search_controller.h"
#include "session/profile_writer.h"
#include "session/write_audit.h"

void TForm1::CreateConfigurationControllers()
{
    ConverterClock = new ClockController(Session, this, this);
    ConverterClock->setObjectName(QStringLiteral("ConverterClock"));
    connect(ConverterClock, &ClockController::ClockRead, this, [this] { ShowClock(); });
    connect(ConverterClock, &ClockController::ClockRefusedChanged, this, &TForm1::ShowClockRefused);
    connect(ConverterClock, &ClockController::ClockSet, this, &TForm1::LaikasNustatytas);
    connect(ConverterClock, &ClockController::SetUnanswered, this,
            [this] { SetWriteStatus(ConfigurationController::WriteUnansweredText(), true); });
    connect(ConverterClock, &ClockController::SetRefused, this, [this](uint32_t code, uint32_t start) {
        SetWriteStatus(ConfigurationController::WriteRefusedText(code, start), true);
    });

    // The address the converter is asked at is the settings' (over TCP/IP the unit id).
    ConverterAddressLink link{
        .overTcp = [this] { return Settings.LinkType == mtTCPIP; },
        .address = [this] { return int(Settings.Address); },
        .setAddress = [this](int address) { Settings.Address = static_cast<int16_t>(address); },
    };
    Configuration = new ConfigurationController(Session, this, this, ConverterClock, std::move(link), this);
    Configuration->setObjectName(QStringLiteral("Configuration"));
    MeterList = new MeterListController(Session, this, this, Configuration, this);
    MeterList->setObjectName(QStringLiteral("MeterList"));
    Configuration->SetMeterList(MeterList);
    connect(Configuration, &ConfigurationController::GroupRead, this, &TForm1::GroupReadBy);
    connect(Configuration, &ConfigurationController::GroupRefused, this, [this] { ShowGroupReadStates(); });
    connect(Configuration, &ConfigurationController::ConfigurationRead, this, [this] { RodytiKonfiguracija(); });
    connect(Configuration, &ConfigurationController::IdentityRead, this, [this] { ShowIdentity(); });
    connect(Configuration, &ConfigurationController::ConverterReplaced, this, &TForm1::ShowConverterReplaced);
    connect(Configuration, &ConfigurationController::ReadBackRunStarted, this,
            [this] { readBackStatusSerial_ = statusSerial_; });
    connect(Configuration, &ConfigurationController::ReadBackEnded, this, &TForm1::ReadBackEnded);
    connect(Configuration, &ConfigurationController::WriteStatus, this, &TForm1::SetWriteStatus);
    connect(Configuration, &ConfigurationController::AddressChanged, this, [this] { SaveSettingsReporting(); });

    connect(MeterList, &MeterListController::CountRead, this, [this](int count) { meterReadCount_ = count; });
    connect(MeterList, &MeterListController::ListSourceChanged, this, [this] { ShowMeterListSource(); });
    connect(MeterList, &MeterListController::AddressesRead, this, &TForm1::MeterAddressesRead);
    connect(MeterList, &MeterListController::IndexesRead, this, &TForm1::MeterIndexesRead);
    connect(MeterList, &MeterListController::ListEmptied, this, &TForm1::MeterListEmptied);
    connect(MeterList, &MeterListController::WriteStatus, this, &TForm1::SetWriteStatus);

    Audit = new WriteAudit(Configuration, MeterList, ConverterClock, this, this, QStringLiteral("mv3konfig"),
                           [this] { return AuditLinkText(); }, this);
    Audit->setObjectName(QStringLiteral("Audit"));
    Audit->Watch(MeterSearch);
    // A write the audit log cannot take: said on the status line each time, in a box once.
    connect(Audit, &WriteAudit::Unaudited, this, [this](const QString &why) {
        SetWriteStatus(tr("Įrašymas nepateko į įrašymų žurnalą: %1").arg(why), true);
        ShowErrorOnce(QStringLiteral("audit-log"), tr("Įrašymų į keitiklį žurnalas nerašomas"),
                      tr("%1\n\nĮrašymai į keitiklį vyksta, bet lieka neužrašyti. Pataisykite žurnalo vietą "
                         "(MV3_AUDIT_LOG) arba atlaisvinkite vietos diske.")
                          .arg(why));
    });

    Writer = new ProfileWriter(Session, this, this, Configuration, MeterList, this);
    Writer->setObjectName(QStringLiteral("Writer"));
    connect(Writer, &ProfileWriter::StepStarted, this,
            [this](ProfilePart, const QString &status) { SetWriteStatus(status); });
    connect(Writer, &ProfileWriter::Finished, this, &TForm1::ProfileWriteFinished);
}

QString TForm1::AuditLinkText() const
{
    // As an inventory writes a link, with the unit id or slave address the writes went to.
    if (Settings.LinkType == mtTCPIP)
        return QStringLiteral("tcp:%1:%2 unit %3").arg(Settings.IpText).arg(Settings.TcpPort).arg(Settings.Address & 0xFF);
    const int com = std::clamp<int>(Settings.ComIndex, 0, 3);
    return QStringLiteral("serial:%1").arg(Settings.SerialDevices[size_t(com)]);
}
