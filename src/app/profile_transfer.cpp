// Converter profiles in the window: what was read from the converter saved to a file, a file
// loaded into the configuration page (marked as from the file, never as read), and a loaded
// profile handed to the profile writer, whose report is shown at the end.

#include "app/main_window.h"
#include "session/meter_list_controller.h"
#include "session/profile_writer.h"
#include "core/device_time.h"
#include "core/file_access.h"
#include "widgets/radio_group.h"
#include "widgets/spin_field.h"
#include "widgets/string_grid.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QTabWidget>
#include <QTimer>

namespace {

QList<ImportedMeter> MeterRows(const std::vector<ProfileMeter> &meters)
{
    QList<ImportedMeter> rows;
    rows.reserve(qsizetype(meters.size()));
    for (const ProfileMeter &m : meters)
        rows << ImportedMeter{QString::number(m.index), SerialText(m.address), MakerAndTypeText(m.address)};
    return rows;
}

} // namespace

// ---- What was read from the converter ----

ConverterProfile TForm1::ConverterAsRead() const
{
    // Only what was read on the link in use: after a change of link or a silence the values on
    // screen may be another converter's.
    return ::ConverterAsRead(*this, !MeterList->CountRefused().isEmpty());
}

// ---- Save ----

void TForm1::SaveProfile()
{
    ConverterProfile profile = ProfileAsSaved(ConverterAsRead());
    QStringList left;
    bool any = false;
    for (ProfilePart part : AllProfileParts) {
        if (!HasPart(profile, part)) {
            const QString refused = part != ProfilePart::MeterList ? groupRefused_[size_t(part)] : QString();
            if (part == ProfilePart::MeterList && !MeterList->CountRefused().isEmpty())
                left << tr("„%1“ (keitiklis pateikė netinkamą skaitiklių kiekį %2)")
                            .arg(ProfilePartName(part), MeterList->CountRefused());
            else if (!refused.isEmpty())
                left << tr("„%1“ (keitiklis pateikė netinkamą reikšmę: %2)").arg(ProfilePartName(part), refused);
            else
                left << tr("„%1“ (neperskaityta šiuo ryšiu)").arg(ProfilePartName(part));
            continue;
        }
        const QString problem = PartProblem(profile, part);
        if (!problem.isEmpty()) {
            left << tr("„%1“ (%2)").arg(ProfilePartName(part), problem);
            RemovePart(profile, part);
            continue;
        }
        any = true;
    }
    if (!any) {
        ShowError(tr("Nėra ką išsaugoti"),
                  tr("Šiuo ryšiu iš keitiklio dar nieko neperskaityta. Prisijunkite prie keitiklio ir "
                     "spauskite „Nuskaityti visą konfigūraciją“."));
        return;
    }
    if (!left.isEmpty()
        && !AskQuestion(tr("Išsaugoti profilį be kai kurių dalių?"),
                        tr("Į failą nepateks: %1. Norėdami pirma perskaityti visą konfigūraciją, "
                           "spauskite „Ne“, tada „Nuskaityti visą konfigūraciją“.")
                            .arg(left.join(QStringLiteral(", ")))))
        return;

    const QString number = profile.identity ? QString::number(profile.identity->factoryNumber) : QStringLiteral("MV-3");
    const QString path = AskFileName({true, tr("Išsaugoti keitiklio profilį"),
                                      tr("Keitiklio profilis (*.json)"),
                                      QStringLiteral("MV-3_%1_%2.json")
                                          .arg(number, QDate::currentDate().toString(Qt::ISODate)),
                                      QStringLiteral("json")});
    if (path.isEmpty())
        return;
    const QString error = WriteOperatorFile(path, ProfileToJson(profile));
    if (!error.isEmpty()) {
        ShowError(tr("Profilio į failą „%1“ įrašyti nepavyko").arg(QFileInfo(path).fileName()), error);
        return;
    }
    SetWriteStatus(tr("Profilis išsaugotas į %1 (%2)").arg(QDir::toNativeSeparators(path), TimeOfDayNow()));
}

// ---- Load ----

void TForm1::LoadProfile()
{
    if (ProfileWriteRunning()) {
        ShowError(tr("Profilis dar įrašomas"),
                  tr("Palaukite, kol bus parodyta įrašymo ataskaita, tada įkelkite kitą profilį."));
        return;
    }
    const QString path = AskFileName({false, tr("Įkelti keitiklio profilį"),
                                      tr("Keitiklio profilis (*.json);;Visi failai (*)"), QString(),
                                      QString()});
    if (path.isEmpty())
        return;
    const QString name = QFileInfo(path).fileName();
    const QString refused = tr("Profilio „%1“ įkelti nepavyko").arg(name);
    const FileRead file = ReadOperatorFile(path);
    if (!file.Ok()) {
        ShowError(refused, file.error);
        return;
    }
    const ProfileRead read = ProfileFromJson(file.bytes);
    if (!read.profile) {
        ShowError(refused, read.error);
        return;
    }
    const ConverterProfile &profile = *read.profile;
    // The list must fit the register layout of the converter on the link, or it would be
    // written past the converter's blocks.
    QString fit = MeterListFitProblem(profile, MaxSkaitikliu);
    if (!fit.isEmpty()) {
        if (identityReadEpoch_ == 0 || identityReadEpoch_ != linkEpoch_)
            fit += tr(" Šio keitiklio versija šiuo ryšiu dar neperskaityta, todėl laikoma, kad jis talpina "
                      "%1 skaitiklių; nuskaitykite konfigūraciją ir įkelkite profilį dar kartą.")
                       .arg(MaxSkaitikliu);
        ShowError(tr("Profilis „%1“ netinka šiam keitikliui").arg(name), fit);
        return;
    }

    ShowProfileOnPage(profile, name);
    PgMain->setCurrentWidget(TabKonfiguravimas);

    if (!ConverterAnswering()) {
        SetWriteStatus(tr("Profilis „%1“ įkeltas į puslapį (mėlynos reikšmės); keitiklis neatsako, todėl "
                          "į jį nieko neįrašyta")
                           .arg(name));
        return;
    }
    if (identityReadEpoch_ == 0 || identityReadEpoch_ != linkEpoch_) {
        SetWriteStatus(tr("Profilis „%1“ įkeltas į puslapį (mėlynos reikšmės); įrašyti jį visą galima tik "
                          "perskaičius šio keitiklio konfigūraciją")
                           .arg(name),
                       true);
        return;
    }
    ConverterProfile written = profile;
    if (AddressLeftOutOverTcp(profile))
        written.address.reset();
    if (ProfileWriter::PartNames(written).isEmpty()) {
        SetWriteStatus(tr("Profilis „%1“ įkeltas į puslapį (mėlynos reikšmės); jame tik Modbus adresas, kurio "
                          "per TCP/IP visas profilis neįrašo")
                           .arg(name));
        return;
    }
    QStringList informative;
    informative << tr("Bus įrašyta: %1.").arg(ProfileWriter::PartNames(written));
    if (AddressLeftOutOverTcp(profile))
        informative << tr("Modbus adresas %1 neįrašomas: per TCP/IP ryšys eina keitiklio dabartiniu adresu "
                          "%2.")
                           .arg(*profile.address)
                           .arg(Settings.Address & 0xFF);
    informative << tr("Po kiekvienos dalies keitiklio reikšmės perskaitomos, o pabaigoje parodomi visi "
                      "skirtumai nuo failo. Spauskite „Ne“, jei norite reikšmes tik peržiūrėti.");
    if (profile.identity) {
        informative << tr("Profilis išsaugotas iš keitiklio Nr. %1 (versija %2), šis keitiklis Nr. %3 "
                          "(versija %4).")
                           .arg(profile.identity->factoryNumber)
                           .arg(profile.identity->version)
                           .arg(GamyklinisNumeris)
                           .arg(QString::number(Versija, 'f', 2));
    }
    if (!AskQuestion(tr("Įrašyti visą profilį „%1“ į keitiklį?").arg(name),
                     informative.join(QLatin1Char(' ')))) {
        SetWriteStatus(tr("Profilis „%1“ įkeltas į puslapį (mėlynos reikšmės); į keitiklį neįrašytas")
                           .arg(name));
        return;
    }
    WriteProfile();
}

void TForm1::ShowProfileOnPage(const ConverterProfile &profile, const QString &fileName)
{
    loadedProfile_ = profile;
    loadedProfileName_ = fileName;
    for (int g = 0; g < int(ConfigGroup::Count); ++g)
        groupFromFile_[size_t(g)] = HasPart(profile, ConfigGroup(g));
    // The groups the file lacks show the converter's values again; the others the file's.
    RodytiKonfiguracija();
    ShowGroupReadStates();
    if (profile.meters) {
        ShowMeterRows(MeterRows(*profile.meters));
        MarkMeterListFromFile(fileName);
    }
}

void TForm1::ShowFileValues()
{
    // As the converter's values are shown: a field the operator edited keeps the edit.
    const bool wasUpdating = Updating;
    Updating = true;
    const ConverterProfile &p = loadedProfile_;
    if (groupFromFile_[size_t(ConfigGroup::FloatLayout)] && p.floatLayout)
        ShowFieldValue(ConfigField::FloatLayout, *p.floatLayout);
    if (groupFromFile_[size_t(ConfigGroup::Address)] && p.address)
        ShowFieldValue(ConfigField::Address, *p.address);
    if (groupFromFile_[size_t(ConfigGroup::PollTimes)] && p.pollTimes) {
        ShowFieldValue(ConfigField::PollPeriod, p.pollTimes->period);
        ShowFieldValue(ConfigField::PollPause, p.pollTimes->pause);
    }
    if (groupFromFile_[size_t(ConfigGroup::LinkParams)] && p.mbusLine) {
        ShowFieldValue(ConfigField::Speed, p.mbusLine->speedCode);
        ShowFieldValue(ConfigField::Parity, KodasIParitetas(p.mbusLine->parityCode));
    }
    if (groupFromFile_[size_t(ConfigGroup::RestartPeriod)] && p.restartPeriod)
        ShowFieldValue(ConfigField::RestartPeriod, *p.restartPeriod);
    Updating = wasUpdating;
}

// ---- Write ----

void TForm1::WriteProfile()
{
    if (ProfileWriteRunning() || loadedProfileName_.isEmpty())
        return;
    AcIkeltiProfili->setEnabled(false);
    Writer->Start(loadedProfile_, loadedProfileName_, AddressLeftOutOverTcp(loadedProfile_));
}

bool TForm1::ProfileWriteRunning() const
{
    return Writer->Running();
}

bool TForm1::AddressLeftOutOverTcp(const ConverterProfile &profile) const
{
    return Settings.LinkType == mtTCPIP && profile.address && *profile.address != (Settings.Address & 0xFF);
}

void TForm1::ProfileWriteFinished(const ProfileWriteReport &report)
{
    AcIkeltiProfili->setEnabled(true);
    // The table shows the file's list, not yet the converter's.
    if (report.listNotChecked)
        MarkMeterListFromFile(report.fileName);
    SetWriteStatus(report.status, report.problem);
    ShowReport(tr("Profilio įrašymo ataskaita"), report.text, report.informative, report.table);
}

void TForm1::ShowReport(const QString &caption, const QString &text, const QString &informative,
                        const QList<QStringList> &table)
{
    ShowMessage({ShownMessage::Report, caption, text, informative, table});
}
