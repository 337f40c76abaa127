// Converter profiles in the window: what was read from the converter saved to a file, a file
// loaded into the configuration page (marked as from the file, never as read), and a loaded
// profile handed to the profile writer, whose report is shown at the end.

#include "app/profile_files.h"

#include "app/draft_marks.h"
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
#include <map>

namespace {

// Turns the profile's meters into meter table rows in their order: the index as text, with the
// serial and the maker and type both derived from the meter's address. An empty vector gives an
// empty list.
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

ProfileFiles::ProfileFiles(TForm1 *form) : QObject(form), f_(form)
{
    // Every finished profile write comes back through ProfileWriteFinished, which re-enables the
    // load and write actions that WriteProfile disabled; without this connection they would stay
    // off.
    connect(form->Keitiklis->Writer(), &ProfileWriter::Finished, this, &ProfileFiles::ProfileWriteFinished);
}

ConverterProfile ProfileFiles::ConverterAsRead() const
{
    // Only what was read on the link in use: after a change of link or a silence the values on
    // screen may be another converter's.
    return f_->Keitiklis->AsRead();
}

// ---- Save ----

void ProfileFiles::SaveProfile()
{
    // Starts from what was read on this link and checks each part: an absent part is listed with
    // its reason, a present part with a problem is listed and removed so the file never carries
    // it, and any becomes true only if at least one part survives.
    ConverterProfile profile = ProfileAsSaved(ConverterAsRead());
    QStringList left;
    bool any = false;
    for (ProfilePart part : AllProfileParts) {
        if (!HasPart(profile, part)) {
            // The part is used as an index into groupRefused_, so every part except the meter list
            // shares its numbering with the configuration groups. The meter list's refusal is
            // instead the count kept by the meter list controller.
            const QString refused = part != ProfilePart::MeterList ? f_->Keitiklis->Record().groupRefused_[size_t(part)] : QString();
            // Reasons are picked in order: a refused meter count, then a refused value, otherwise
            // the part was not read on this link.
            if (part == ProfilePart::MeterList && !f_->Keitiklis->MeterList()->CountRefused().isEmpty())
                left << tr("„%1“ (keitiklis pateikė netinkamą skaitiklių kiekį %2)")
                            .arg(ProfilePartName(part), f_->Keitiklis->MeterList()->CountRefused());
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
    // When no part survives, an error is shown before any file dialog opens.
    if (!any) {
        f_->ShowError(tr("Nėra ką išsaugoti"),
                  tr("Šiuo ryšiu iš keitiklio dar nieko neperskaityta. Prisijunkite prie keitiklio ir "
                     "spauskite „Nuskaityti visą konfigūraciją“."));
        return;
    }
    // Leaving parts out needs the operator's consent; answering no stops before a file is chosen.
    if (!left.isEmpty()
        && !f_->AskQuestion(tr("Išsaugoti profilį be kai kurių dalių?"),
                        tr("Į failą nepateks: %1. Norėdami pirma perskaityti visą konfigūraciją, "
                           "spauskite „Ne“, tada „Nuskaityti visą konfigūraciją“.")
                            .arg(left.join(QStringLiteral(", ")))))
        return;

    // The suggested name carries the factory number when the identity part is saved, otherwise the
    // fixed text MV-3, followed by today's date in ISO form; factory number 1234 gives MV-3_1234_
    // then the date, then .json.
    const QString number = profile.identity ? QString::number(profile.identity->factoryNumber) : QStringLiteral("MV-3");
    const QString path = f_->AskFileName({true, tr("Išsaugoti keitiklio profilį"),
                                      tr("Keitiklio profilis (*.json)"),
                                      QStringLiteral("MV-3_%1_%2.json")
                                          .arg(number, QDate::currentDate().toString(Qt::ISODate)),
                                      QStringLiteral("json")});
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return;
    // An empty string means the write succeeded; otherwise it is the reason, shown under a caption
    // naming the file.
    const QString error = WriteOperatorFile(path, ProfileToJson(profile));
    if (!error.isEmpty()) {
        f_->ShowError(tr("Profilio į failą „%1“ įrašyti nepavyko").arg(QFileInfo(path).fileName()), error);
        return;
    }
    f_->SetWriteStatus(tr("Profilis išsaugotas į %1 (%2)").arg(QDir::toNativeSeparators(path), TimeOfDayNow()));
}

// ---- Load ----

void ProfileFiles::LoadProfile()
{
    // Refused while a write runs, so the loaded profile and its from-file marks stay those of the
    // profile being written until its report arrives.
    if (ProfileWriteRunning()) {
        f_->ShowError(tr("Profilis dar įrašomas"),
                  tr("Palaukite, kol bus parodyta įrašymo ataskaita, tada įkelkite kitą profilį."));
        return;
    }
    const QString path = f_->AskFileName({false, tr("Įkelti keitiklio profilį"),
                                      tr("Keitiklio profilis (*.json);;Visi failai (*)"), QString(),
                                      QString()});
    if (path.isEmpty())
        return;
    const QString name = QFileInfo(path).fileName();
    const QString refused = tr("Profilio „%1“ įkelti nepavyko").arg(name);
    const FileRead file = ReadOperatorFile(path);
    if (!file.Ok()) {
        f_->ShowError(refused, file.error);
        return;
    }
    const ProfileRead read = ProfileFromJson(file.bytes);
    // An empty profile means the JSON was not accepted; read.error says why, under the same
    // caption used for a failed file read.
    if (!read.profile) {
        f_->ShowError(refused, read.error);
        return;
    }
    const ConverterProfile &profile = *read.profile;
    // The list must fit the register layout of the converter on the link, or it would be
    // written past the converter's blocks.
    QString fit = MeterListFitProblem(profile, f_->Data().MaxSkaitikliu);
    if (!fit.isEmpty()) {
        const ConfigurationRecord &record = f_->Keitiklis->Record();
        // An epoch of 0 means the identity was never read, and a differing epoch means it was read
        // on an earlier link. In either case MaxSkaitikliu is only assumed, and the message says
        // so.
        if (record.identityReadEpoch_ == 0 || record.identityReadEpoch_ != record.linkEpoch_)
            fit += tr(" Šio keitiklio versija šiuo ryšiu dar neperskaityta, todėl laikoma, kad jis talpina "
                      "%1 skaitiklių; nuskaitykite konfigūraciją ir įkelkite profilį dar kartą.")
                       .arg(f_->Data().MaxSkaitikliu);
        f_->ShowError(tr("Profilis „%1“ netinka šiam keitikliui").arg(name), fit);
        return;
    }

    // The profile goes onto the page before the offer, so it stays shown, marked as from the file,
    // even when nothing is written.
    ShowProfileOnPage(profile, name);
    f_->PgMain->setCurrentWidget(f_->TabKonfiguravimas);
    OfferProfileWrite(false);
}

void ProfileFiles::WriteWholeProfile()
{
    if (ProfileWriteRunning()) {
        f_->ShowError(tr("Profilis dar įrašomas"),
                      tr("Palaukite, kol bus parodyta įrašymo ataskaita."));
        return;
    }
    // The name is set only by ShowProfileOnPage, so an empty one means no profile has been loaded.
    if (loadedProfileName_.isEmpty()) {
        f_->ShowError(tr("Profilis neįkeltas"), tr("Pirma įkelkite profilį: „Keitiklio profilis“ → „Įkelti iš failo“."));
        return;
    }
    // The file's values on the page again, in case a read-back has replaced them since.
    ShowProfileOnPage(loadedProfile_, loadedProfileName_);
    f_->PgMain->setCurrentWidget(f_->TabKonfiguravimas);
    OfferProfileWrite(true);
}

void ProfileFiles::OfferProfileWrite(bool everything)
{
    const ConverterProfile &profile = loadedProfile_;
    const QString &name = loadedProfileName_;
    // With the converter silent, the profile only stays on the page and the status says nothing
    // was written.
    if (!f_->ConverterAnswering()) {
        f_->SetWriteStatus(tr("Profilis „%1“ įkeltas į puslapį (mėlynos reikšmės); keitiklis neatsako, todėl "
                          "į jį nieko neįrašyta")
                           .arg(name));
        return;
    }
    const ConfigurationRecord &record = f_->Keitiklis->Record();
    // A write is offered only after this converter's identity has been read on the current link,
    // the same test LoadProfile uses for the meter capacity.
    if (record.identityReadEpoch_ == 0 || record.identityReadEpoch_ != record.linkEpoch_) {
        f_->SetWriteStatus(tr("Profilis „%1“ įkeltas į puslapį (mėlynos reikšmės); įrašyti jį visą galima tik "
                          "perskaičius šio keitiklio konfigūraciją")
                           .arg(name),
                       true);
        return;
    }
    // Without everything, the plan sends only the parts the converter does not already hold as the
    // file has them and puts the rest in unchanged; addressLeftOut reports whether the address was
    // held back for TCP.
    const ProfileWritePlan plan = f_->Keitiklis->Writer()->Plan(profile, AddressLeftOutOverTcp(profile), everything);
    // Nothing to send: the matching parts are shown as the converter's. If nothing matched either,
    // the status says the profile held only a Modbus address that the whole-profile write does not
    // send over TCP/IP.
    if (ProfileWriter::PartNames(plan.write).isEmpty()) {
        ShowUnchangedAsRead(plan.unchanged);
        if (ProfileWriter::PartNames(plan.unchanged).isEmpty())
            f_->SetWriteStatus(tr("Profilis „%1“ įkeltas į puslapį (mėlynos reikšmės); jame tik Modbus adresas, kurio "
                                  "per TCP/IP visas profilis neįrašo")
                                   .arg(name));
        else
            f_->SetWriteStatus(tr("Profilis „%1“ įkeltas; keitiklis jau laiko tai, kas faile, todėl nieko neįrašyta (%2)")
                                   .arg(name, TimeOfDayNow()));
        return;
    }
    QStringList informative;
    informative << tr("Bus įrašyta: %1.").arg(ProfileWriter::PartNames(plan.write));
    if (const QString kept = ProfileWriter::PartNames(plan.unchanged); !kept.isEmpty())
        informative << tr("Liks kaip yra, nes keitiklis jau laiko taip, kaip faile: %1.").arg(kept);
    // The message shows both the profile's address and the link's current unit, reduced to its low
    // byte.
    if (plan.addressLeftOut)
        informative << tr("Modbus adresas %1 neįrašomas: per TCP/IP ryšys eina keitiklio dabartiniu adresu "
                          "%2.")
                           .arg(*profile.address)
                           .arg(f_->Keitiklis->Link().unit & 0xFF);
    // As mv3ctl apply refuses such a list unless told, the question names it.
    if (plan.write.meters) {
        // Collects each meter's 1-based row numbers by index; meters with indexes 5, 7, 5 give
        // index 5 with rows 1 and 3.
        std::map<int, QList<int>> rowsOfIndex;
        for (size_t i = 0; i < plan.write.meters->size(); ++i)
            rowsOfIndex[(*plan.write.meters)[i].index] << int(i) + 1;
        QStringList shared;
        for (const auto &[index, rows] : rowsOfIndex) {
            // Only indexes used by more than one row are named, and at most ten of them.
            if (rows.size() > 1 && shared.size() < 10)
                shared << tr("indeksas %1: eilutės %2").arg(index).arg(DraftMarks::RowList(rows));
        }
        if (!shared.isEmpty())
            informative << tr("Keli sąrašo skaitikliai turi tą patį indeksą (%1): keitiklyje jie dalytųsi vienu esamų "
                              "reikšmių bloku.")
                               .arg(shared.join(QStringLiteral("; ")));
    }
    informative << tr("Po kiekvienos dalies keitiklio reikšmės perskaitomos, o pabaigoje parodomi visi "
                      "skirtumai nuo failo. Spauskite „Ne“, jei norite reikšmes tik peržiūrėti.");
    // Names the converter the file was saved from next to this one, with this converter's version
    // to two decimals.
    if (profile.identity) {
        informative << tr("Profilis išsaugotas iš keitiklio Nr. %1 (versija %2), šis keitiklis Nr. %3 "
                          "(versija %4).")
                           .arg(profile.identity->factoryNumber)
                           .arg(profile.identity->version)
                           .arg(f_->Data().GamyklinisNumeris)
                           .arg(QString::number(f_->Data().Versija, 'f', 2));
    }
    // The question asks for the whole profile when everything is set or nothing already matches;
    // otherwise it asks only for the differences.
    const QString question = everything ? tr("Įrašyti visą profilį „%1“ į keitiklį, ir tai, ką keitiklis jau laiko?")
                             : ProfileWriter::PartNames(plan.unchanged).isEmpty()
                                 ? tr("Įrašyti visą profilį „%1“ į keitiklį?")
                                 : tr("Įrašyti profilio „%1“ skirtumus į keitiklį?");
    // On no, the profile stays on the page with its from-file marks and the converter is left as
    // it is.
    if (!f_->AskQuestion(question.arg(name), informative.join(QLatin1Char(' ')))) {
        f_->SetWriteStatus(tr("Profilis „%1“ įkeltas į puslapį (mėlynos reikšmės); į keitiklį neįrašytas")
                           .arg(name));
        return;
    }
    // The parts already held are marked as the converter's before the write starts, so only the
    // parts being sent keep their file marks.
    ShowUnchangedAsRead(plan.unchanged);
    WriteProfile(everything);
}

void ProfileFiles::ShowUnchangedAsRead(const ConverterProfile &unchanged)
{
    // What the converter already holds as the file has it is the converter's, not a file's value
    // waiting to be sent.
    bool any = false;
    // A group is cleared only when it is both unchanged and still marked from the file, and the
    // page is redrawn only if some group changed.
    for (int g = 0; g < int(ConfigGroup::Count); ++g) {
        if (HasPart(unchanged, ConfigGroup(g)) && groupFromFile_[size_t(g)]) {
            groupFromFile_[size_t(g)] = false;
            any = true;
        }
    }
    if (any) {
        f_->RodytiKonfiguracija();
        f_->ShowGroupReadStates();
    }
    if (unchanged.meters)
        ListNotFromFile();
}

void ProfileFiles::ShowProfileOnPage(const ConverterProfile &profile, const QString &fileName)
{
    // The write actions later take the profile and its name from these two fields.
    loadedProfile_ = profile;
    loadedProfileName_ = fileName;
    // Writing the whole profile is enabled only when no write is running and the window is not
    // read-only.
    f_->AcIrasytiVisaProfili->setEnabled(!ProfileWriteRunning() && !f_->ReadOnly());
    // Every group is set, not only the file's, so marks left by an earlier file are cleared.
    for (int g = 0; g < int(ConfigGroup::Count); ++g)
        groupFromFile_[size_t(g)] = HasPart(profile, ConfigGroup(g));
    // The groups the file lacks show the converter's values again; the others the file's.
    f_->RodytiKonfiguracija();
    f_->ShowGroupReadStates();
    // The meter table is replaced only when the profile has a list; otherwise it keeps what it
    // showed.
    if (profile.meters) {
        ShowMeterRows(MeterRows(*profile.meters));
        MarkMeterListFromFile(fileName);
    }
}

void ProfileFiles::ShowFileValues()
{
    // As the converter's values are shown: a field the operator edited keeps the edit.
    const bool wasUpdating = f_->Updating;
    // Updating is raised around the fills and then restored to its earlier value rather than
    // cleared, so a call made during another update leaves it set.
    f_->Updating = true;
    const ConverterProfile &p = loadedProfile_;
    DraftMarks *marks = f_->Marks;
    // Each field is filled only when its group is still marked from the file and the profile holds
    // the value.
    if (groupFromFile_[size_t(ConfigGroup::FloatLayout)] && p.floatLayout)
        marks->ShowFieldValue(DraftField::FloatLayout, *p.floatLayout);
    if (groupFromFile_[size_t(ConfigGroup::Address)] && p.address)
        marks->ShowFieldValue(DraftField::Address, *p.address);
    if (groupFromFile_[size_t(ConfigGroup::PollTimes)] && p.pollTimes) {
        marks->ShowFieldValue(DraftField::PollPeriod, p.pollTimes->period);
        marks->ShowFieldValue(DraftField::PollPause, p.pollTimes->pause);
    }
    if (groupFromFile_[size_t(ConfigGroup::LinkParams)] && p.mbusLine) {
        marks->ShowFieldValue(DraftField::Speed, p.mbusLine->speedCode);
        // The profile stores a parity code, which is converted before the field shows it.
        marks->ShowFieldValue(DraftField::Parity, TForm1::KodasIParitetas(p.mbusLine->parityCode));
    }
    if (groupFromFile_[size_t(ConfigGroup::RestartPeriod)] && p.restartPeriod)
        marks->ShowFieldValue(DraftField::RestartPeriod, *p.restartPeriod);
    f_->Updating = wasUpdating;
}

// ---- Write ----

void ProfileFiles::WriteProfile(bool everything)
{
    // Returns without a word if a write is running or nothing is loaded; callers show their own
    // messages.
    if (ProfileWriteRunning() || loadedProfileName_.isEmpty())
        return;
    // Both actions stay disabled until ProfileWriteFinished runs.
    f_->AcIkeltiProfili->setEnabled(false);
    f_->AcIrasytiVisaProfili->setEnabled(false);
    // Whether the address is left out is worked out again from the link in use at the moment of
    // starting.
    f_->Keitiklis->Writer()->Start(loadedProfile_, loadedProfileName_, AddressLeftOutOverTcp(loadedProfile_), everything);
}

bool ProfileFiles::ProfileWriteRunning() const
{
    return f_->Keitiklis->Writer()->Running();
}

bool ProfileFiles::AddressLeftOutOverTcp(const ConverterProfile &profile) const
{
    const ConverterLinkSettings &link = f_->Keitiklis->Link();
    // Compares against the low byte of the unit: with unit 0x0105, a profile address of 5 gives
    // false and 7 gives true. A serial link or a profile without an address always gives false.
    return link.Tcp() && profile.address && *profile.address != (link.unit & 0xFF);
}

void ProfileFiles::ProfileWriteFinished(const ProfileWriteReport &report)
{
    // Loading is always allowed again, while writing the whole profile stays off in read-only
    // mode.
    f_->AcIkeltiProfili->setEnabled(true);
    f_->AcIrasytiVisaProfili->setEnabled(!f_->ReadOnly());
    // The table shows the file's list, not yet the converter's.
    if (report.listNotChecked)
        MarkMeterListFromFile(report.fileName);
    f_->SetWriteStatus(report.status, report.problem);
    // The status is set first, then the report dialog opens with its table.
    ShowReport(tr("Profilio įrašymo ataskaita"), report.text, report.informative, report.table);
}

void ProfileFiles::ShowReport(const QString &caption, const QString &text, const QString &informative,
                        const QList<QStringList> &table)
{
    f_->ShowMessage({ShownMessage::Report, caption, text, informative, table});
}
