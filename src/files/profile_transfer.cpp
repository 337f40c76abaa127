// Converter profiles in the window: what was read from the converter saved to a file, a file
// loaded into the configuration page (marked as from the file, never as read), and a loaded
// profile written part by part through the page's own writers, each part followed by its
// read-back, with a report of every difference the converter still holds at the end.
//
// A part's write has ended when the component has nothing left to do: each writer's follow-up
// (its read-back, or the full read-back after an address or float layout write) is queued by
// the handlers of the write itself, so the queue empties only once that chain is over.

#include "app/main_window.h"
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

// A part that has not ended after this long is given up (the line keeps being served).
constexpr qint64 ProfileStepLimitMs = 120000;

// The configuration group behind a part of a profile (the meter list has none).
std::optional<TForm1::ConfigGroup> GroupOf(ProfilePart part)
{
    using G = TForm1::ConfigGroup;
    switch (part) {
    case ProfilePart::FloatLayout:
        return G::FloatLayout;
    case ProfilePart::Address:
        return G::Address;
    case ProfilePart::PollTimes:
        return G::PollTimes;
    case ProfilePart::MbusLine:
        return G::LinkParams;
    case ProfilePart::RestartPeriod:
        return G::RestartPeriod;
    case ProfilePart::MeterList:
        break;
    }
    return std::nullopt;
}

ProfilePart PartOf(TForm1::ConfigGroup group)
{
    using G = TForm1::ConfigGroup;
    switch (group) {
    case G::FloatLayout:
        return ProfilePart::FloatLayout;
    case G::Address:
        return ProfilePart::Address;
    case G::PollTimes:
        return ProfilePart::PollTimes;
    case G::LinkParams:
        return ProfilePart::MbusLine;
    case G::RestartPeriod:
    case G::Count:
        break;
    }
    return ProfilePart::RestartPeriod;
}

// Copies one part from `from` into `to`.
void CopyPart(const ConverterProfile &from, ConverterProfile &to, ProfilePart part)
{
    switch (part) {
    case ProfilePart::FloatLayout:
        to.floatLayout = from.floatLayout;
        break;
    case ProfilePart::Address:
        to.address = from.address;
        break;
    case ProfilePart::PollTimes:
        to.pollTimes = from.pollTimes;
        break;
    case ProfilePart::MbusLine:
        to.mbusLine = from.mbusLine;
        break;
    case ProfilePart::RestartPeriod:
        to.restartPeriod = from.restartPeriod;
        break;
    case ProfilePart::MeterList:
        to.meters = from.meters;
        break;
    }
}

QList<ImportedMeter> MeterRows(const std::vector<ProfileMeter> &meters)
{
    QList<ImportedMeter> rows;
    rows.reserve(qsizetype(meters.size()));
    for (const ProfileMeter &m : meters)
        rows << ImportedMeter{QString::number(m.index), SerialText(m.address), MakerAndTypeText(m.address)};
    return rows;
}

QString PartNames(const ConverterProfile &profile)
{
    QStringList names;
    for (ProfilePart part : AllProfileParts) {
        if (!HasPart(profile, part))
            continue;
        names << (part == ProfilePart::MeterList
                      ? QCoreApplication::translate("ProfileTransfer",
                                                    "skaitiklių sąrašas (%1)").arg(profile.meters->size())
                      : QCoreApplication::translate("ProfileTransfer", "„%1“").arg(ProfilePartName(part)));
    }
    return names.join(QStringLiteral(", "));
}

} // namespace

// ---- What was read from the converter ----

void TForm1::NoteGroupValues(ConfigGroup group)
{
    groupReadSerial_[size_t(group)] = ++readSerial_;
    switch (group) {
    case ConfigGroup::FloatLayout:
        converterRead_.floatLayout = FloatIsdestymas;
        break;
    case ConfigGroup::Address:
        converterRead_.address = Settings.Address & 0xFF;
        break;
    case ConfigGroup::PollTimes:
        converterRead_.pollTimes = ProfilePollTimes{ApklausosPeriodas, ApklausuPauze};
        break;
    case ConfigGroup::LinkParams:
        converterRead_.mbusLine = ProfileMbusLine{GreicioKodas, ParitetoKodas};
        break;
    case ConfigGroup::RestartPeriod:
        converterRead_.restartPeriod = PerleidimoPeriodas;
        break;
    case ConfigGroup::Count:
        break;
    }
}

void TForm1::MarkIdentityRead()
{
    identityReadEpoch_ = linkEpoch_;
    converterRead_.identity = ProfileIdentity{QString::number(Versija, 'f', 2), GamyklinisNumeris};
}

void TForm1::MeterListReadComplete()
{
    std::vector<ProfileMeter> meters;
    const int count = std::clamp(listReadCount_, 0, MaxMeters);
    meters.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        meters.push_back(ProfileMeter{SkaitikliuIndeksai[size_t(i)], SkaitikliuAdresai[size_t(i)]});
    converterRead_.meters = std::move(meters);
    meterListReadSerial_ = ++readSerial_;
    meterListReadEpoch_ = linkEpoch_;
    listOfOtherConverter_ = false;
    ShowMeterListSource();
    ListReadAfterWrite();
}

ConverterProfile TForm1::ConverterAsRead() const
{
    // Only what was read on the link in use: after a change of link or a silence the values on
    // screen may be another converter's.
    ConverterProfile profile;
    profile.savedAt = QDateTime::currentDateTime().toString(Qt::ISODate);
    if (identityReadEpoch_ != 0 && identityReadEpoch_ == linkEpoch_)
        profile.identity = converterRead_.identity;
    for (int g = 0; g < int(ConfigGroup::Count); ++g) {
        if (groupReadEpoch_[size_t(g)] != 0 && groupReadEpoch_[size_t(g)] == linkEpoch_)
            CopyPart(converterRead_, profile, PartOf(ConfigGroup(g)));
    }
    // A count outside the layout is no list read, whatever an earlier read brought.
    if (meterListReadEpoch_ != 0 && meterListReadEpoch_ == linkEpoch_ && meterCountRefused_.isEmpty())
        profile.meters = converterRead_.meters;
    return profile;
}

// ---- Save ----

void TForm1::SaveProfile()
{
    ConverterProfile profile = ConverterAsRead();
    // Parity code 2 is no parity of the converter's; the page shows and writes it as "NONE".
    if (profile.mbusLine && KodasIParitetas(profile.mbusLine->parityCode) >= 0)
        profile.mbusLine->parityCode = ParitetasIKoda(KodasIParitetas(profile.mbusLine->parityCode));
    QStringList left;
    bool any = false;
    for (ProfilePart part : AllProfileParts) {
        if (!HasPart(profile, part)) {
            const std::optional<ConfigGroup> group = GroupOf(part);
            const QString refused = group ? groupRefused_[size_t(*group)] : QString();
            if (part == ProfilePart::MeterList && !meterCountRefused_.isEmpty())
                left << tr("„%1“ (keitiklis pateikė netinkamą skaitiklių kiekį %2)")
                            .arg(ProfilePartName(part), meterCountRefused_);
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
    if (profileRun_.active) {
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
    if (PartNames(written).isEmpty()) {
        SetWriteStatus(tr("Profilis „%1“ įkeltas į puslapį (mėlynos reikšmės); jame tik Modbus adresas, kurio "
                          "per TCP/IP visas profilis neįrašo")
                           .arg(name));
        return;
    }
    QStringList informative;
    informative << tr("Bus įrašyta: %1.").arg(PartNames(written));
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
        groupFromFile_[size_t(g)] = HasPart(profile, PartOf(ConfigGroup(g)));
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
    if (profileRun_.active || loadedProfileName_.isEmpty())
        return;
    profileRun_ = ProfileRun{};
    profileRun_.active = true;
    profileRun_.profile = loadedProfile_;
    profileRun_.fileName = loadedProfileName_;
    profileRun_.addressLeftOut = AddressLeftOutOverTcp(loadedProfile_);
    for (ProfilePart part : AllProfileParts) {
        if (HasPart(loadedProfile_, part) && !(part == ProfilePart::Address && profileRun_.addressLeftOut))
            profileRun_.parts.push_back(part);
    }
    if (profileRun_.parts.empty()) {
        FinishProfileWrite(QString());
        return;
    }
    AcIkeltiProfili->setEnabled(false);
    RunProfileStep();
    profileStepTimer_->start();
}

bool TForm1::AddressLeftOutOverTcp(const ConverterProfile &profile) const
{
    return Settings.LinkType == mtTCPIP && profile.address && *profile.address != (Settings.Address & 0xFF);
}

void TForm1::RunProfileStep()
{
    const ProfilePart part = profileRun_.parts[profileRun_.next];
    const ConverterProfile &p = profileRun_.profile;
    profileRun_.serialAtWrite[size_t(part)] = readSerial_;
    profileRun_.stepStartedMs = QDateTime::currentMSecsSinceEpoch();
    SetWriteStatus(tr("Įrašomas profilis „%1“: %2 (%3 iš %4)")
                       .arg(profileRun_.fileName, ProfilePartName(part))
                       .arg(profileRun_.next + 1)
                       .arg(profileRun_.parts.size()));

    // The page's writers take the controls; the part's controls get the file's values first.
    // Every writer but the address's also takes the address field into the settings, and over
    // TCP/IP that address is where the next requests go: it shows the converter's own until the
    // address itself is written, last.
    const bool wasUpdating = Updating;
    Updating = true;
    if (part != ProfilePart::Address)
        EdJutiklioAdresas->SetValue(Settings.Address);
    switch (part) {
    case ProfilePart::FloatLayout:
        RgFloatIsdestymas->SetItemIndex(*p.floatLayout);
        break;
    case ProfilePart::Address:
        EdJutiklioAdresas->SetValue(*p.address);
        break;
    case ProfilePart::PollTimes:
        RxApklausosPeriodas->SetValue(p.pollTimes->period);
        RxApklausuPauze->SetValue(p.pollTimes->pause);
        break;
    case ProfilePart::MbusLine:
        RgGreitis->SetItemIndex(p.mbusLine->speedCode);
        RgParitetas->SetItemIndex(KodasIParitetas(p.mbusLine->parityCode));
        break;
    case ProfilePart::RestartPeriod:
        RxPerleidimoPeriodas->SetValue(*p.restartPeriod);
        break;
    case ProfilePart::MeterList:
        if (!p.meters->empty())
            ShowMeterRows(MeterRows(*p.meters));
        break;
    }
    Updating = wasUpdating;

    switch (part) {
    case ProfilePart::FloatLayout:
        PerduotiFloatSeka(nullptr);
        break;
    case ProfilePart::Address:
        PerduotiAdresa(nullptr);
        break;
    case ProfilePart::PollTimes:
        PerduotiLaikus(nullptr);
        break;
    case ProfilePart::MbusLine:
        PerduotiRysioParametrus(nullptr);
        break;
    case ProfilePart::RestartPeriod:
        PerduotiPerleidimoLaika(nullptr);
        break;
    case ProfilePart::MeterList:
        if (p.meters->empty()) {
            // The count field cannot show 0, so the list's own send would keep one meter: an
            // empty list is its count write alone, read back as a send's index write is.
            const RequestReplyHandler readBack = SessionReply<&TForm1::SkaitikliaiPerduoti>(this);
            WriteRegisters(uint16_t(RegSkaitikliuKiekis), {0}, {.OnReply = readBack, .OnNoReply = readBack},
                           {RequestOwner::ProfileTransfer});
        } else {
            PerduotiSkaitikliuAdresus(nullptr);
        }
        break;
    }
}

void TForm1::CheckProfileStep()
{
    if (!profileRun_.active) {
        profileStepTimer_->stop();
        return;
    }
    if (MB->PendingCount() > 0) {
        if (QDateTime::currentMSecsSinceEpoch() - profileRun_.stepStartedMs > ProfileStepLimitMs)
            FinishProfileWrite(tr("Dalies „%1“ įrašymas neužsibaigė per %2 s.")
                                   .arg(ProfilePartName(profileRun_.parts[profileRun_.next]))
                                   .arg(ProfileStepLimitMs / 1000));
        return;
    }
    ++profileRun_.next;
    if (!MB->Connected() || MB->ConverterSilent()) {
        FinishProfileWrite(tr("Keitiklis nustojo atsakyti, todėl likusios dalys neįrašytos."));
        return;
    }
    if (profileRun_.next < profileRun_.parts.size())
        RunProfileStep();
    else
        FinishProfileWrite(QString());
}

void TForm1::FinishProfileWrite(const QString &stoppedBecause)
{
    profileStepTimer_->stop();
    profileRun_.active = false;
    AcIkeltiProfili->setEnabled(true);

    // What the converter holds: each written part as read after its own write began. A part is
    // written only when that read shows it as the file has it.
    ConverterProfile written;
    ConverterProfile confirmed;
    ConverterProfile notWritten;
    ConverterProfile held;
    bool listChecked = false;
    for (size_t k = 0; k < profileRun_.parts.size(); ++k) {
        const ProfilePart part = profileRun_.parts[k];
        if (k >= profileRun_.next) {
            CopyPart(profileRun_.profile, notWritten, part);
            continue;
        }
        CopyPart(profileRun_.profile, written, part);
        const std::optional<ConfigGroup> group = GroupOf(part);
        const uint32_t readAt = group ? groupReadSerial_[size_t(*group)] : meterListReadSerial_;
        if (readAt > profileRun_.serialAtWrite[size_t(part)]) {
            CopyPart(converterRead_, held, part);
            ConverterProfile one;
            CopyPart(profileRun_.profile, one, part);
            if (CompareProfiles(one, held).isEmpty())
                CopyPart(profileRun_.profile, confirmed, part);
            if (part == ProfilePart::MeterList)
                listChecked = true;
        }
    }
    if (profileRun_.addressLeftOut)
        CopyPart(profileRun_.profile, notWritten, ProfilePart::Address);
    QList<ProfileDifference> rows = CompareProfiles(written, held);
    // The list in a word first: how many entries the converter holds as the file has them, as its
    // read after the write shows, or (not read) as the converter answered the writes.
    if (written.meters && !confirmed.meters) {
        const int inFile = int(written.meters->size());
        const QString listName = ProfilePartName(ProfilePart::MeterList);
        if (listChecked) {
            rows.prepend({listName, tr("%n skaitiklių", nullptr, inFile),
                          tr("kaip faile: %1 iš %2").arg(MetersHeldAsInFile(*written.meters, *held.meters)).arg(inFile)});
        } else {
            for (ProfileDifference &row : rows) {
                if (row.what == listName)
                    row.inConverter = tr("nepatikrinta; keitiklis patvirtino įrašų %1 iš %2")
                                          .arg(ListEntriesConfirmedByWrites())
                                          .arg(inFile);
            }
            // The table shows the file's list, not yet the converter's.
            MarkMeterListFromFile(profileRun_.fileName);
        }
    }
    for (ProfileDifference row : CompareProfiles(notWritten, ConverterProfile{})) {
        row.inConverter = tr("neįrašyta");
        rows << row;
    }

    QList<QStringList> table;
    table << QStringList{tr("Reikšmė"), tr("Faile"), tr("Keitiklyje")};
    for (const ProfileDifference &row : rows)
        table << QStringList{row.what, row.inFile, row.inConverter};

    const QString name = profileRun_.fileName;
    const QString text = rows.isEmpty()
        ? tr("Keitiklis dabar laiko tai, kas yra faile „%1“: skirtumų nėra.").arg(name)
        : tr("Keitiklis laiko ne viską, kas yra faile „%1“ (skirtumų: %2).").arg(name).arg(rows.size());
    QStringList informative;
    if (!stoppedBecause.isEmpty())
        informative << stoppedBecause;
    if (profileRun_.addressLeftOut)
        informative << tr("Modbus adresas neįrašytas: per TCP/IP ryšys eina keitiklio dabartiniu adresu.");
    if (PartNames(confirmed).isEmpty())
        informative << tr("Įrašymas baigtas %1; nė viena dalis nepatikrinta kaip įrašyta.").arg(TimeOfDayNow());
    else
        informative << tr("Įrašymas baigtas %1; įrašyta ir patikrinta: %2.").arg(TimeOfDayNow(), PartNames(confirmed));
    if (rows.isEmpty())
        SetWriteStatus(tr("Profilis „%1“ įrašytas ir patikrintas %2").arg(name, TimeOfDayNow()));
    else
        SetWriteStatus(tr("Profilis „%1“ įrašytas, bet keitiklis laiko kitas reikšmes, skirtumų: %2 (%3)")
                           .arg(name)
                           .arg(rows.size())
                           .arg(TimeOfDayNow()),
                       true);
    ShowReport(tr("Profilio įrašymo ataskaita"), text, informative.join(QLatin1Char(' ')), table);
}

void TForm1::ShowReport(const QString &caption, const QString &text, const QString &informative,
                        const QList<QStringList> &table)
{
    ShowMessage({ShownMessage::Report, caption, text, informative, table});
}
