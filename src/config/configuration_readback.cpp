// Reading the converter's settings back into the configuration fields and the page's controls.
//
// The requests of one full read-back carry the read-back as their owner and its generation as their
// run (a chunked read's slot is its item). They are counted as they are handed over
// and as they end, so that a read-back that ends with a piece missing (a reply lost, refused or
// out of its register's range) is known, and is run again when the converter next answers: that
// run asks only for what is still missing, so that on a lossy line every piece gets its turn.
//
// A value outside its register's range is none the converter keeps (a reply taken for another
// on the line, a converter in trouble): it is not taken, the page keeps what it showed, and the
// group's tooltip tells why.

#include "app/main_window.h"
#include "core/converter_registers.h"
#include "core/device_time.h"
#include "link/big_endian.h"
#include "link/modbus_pdu.h"
#include "widgets/radio_group.h"
#include "widgets/spin_field.h"

#include <QLabel>
#include <utility>

namespace {

// Runs again in a row that read nothing new; after that the operator's button.
constexpr int MaxReadBackRetries = 3;

QString RegisterValues(const MODBUS_BODY *Reply)
{
    QStringList values;
    for (int i = 0; i < Reply->RegisterCount && i < 4; ++i)
        values << QString::number(ReadWordBE(Reply->Data + 2 * i));
    return values.join(QStringLiteral(", "));
}

} // namespace

void TForm1::NuskaitytiKonfiguracija()
{
    // Every piece anew, as at start-up.
    StartReadBackTracking();
    RunReadBackAttempt();
}

void TForm1::RunReadBackAttempt()
{
    // Each run has a generation of its own: 1 .. 0xFFFF (0: no read-back has run).
    readBackGeneration_ = uint16_t(readBackGeneration_ % 0xFFFF + 1);
    readBackOutstanding_ = 0;
    readBackProgressed_ = false;
    const RequestId readBack = ReadBackId();
    const RequestReplyHandler missed = SessionReply<&TForm1::ReadBackUnanswered>(this);
    const RequestErrorHandler refused = SessionError<&TForm1::ReadBackRefused>(this);
    // Old firmware has no float layout register and refuses the read: fall back to layout 0.
    if (!readBackPieces_.test(size_t(ReadBackPiece::FloatLayout)))
        ReadRegisters(RegFloatIsdestymas, 1,
                      {.OnReply = SessionReply<&TForm1::PriimtasFloatIsdestymas>(this),
                       .OnNoReply = missed,
                       .OnError = SessionError<&TForm1::NeraFloatIsdestymo>(this)},
                      readBack);
    if (!readBackPieces_.test(size_t(ReadBackPiece::Address)))
        ReadRegisters(RegAdresas, 1,
                      {.OnReply = SessionReply<&TForm1::PriimtasAdresas>(this),
                       .OnNoReply = missed,
                       .OnError = refused},
                      readBack);
    // The version chooses the list's layout: what follows it waits for it.
    if (!readBackPieces_.test(size_t(ReadBackPiece::Identity)))
        ReadRegisters(RegVersija, 3,
                      {.OnReply = SessionReply<&TForm1::PriimtaVersija>(this),
                       .OnNoReply = missed,
                       .OnError = refused},
                      readBack);
    else
        ReadAfterIdentity(readBack);
    if (readBackOutstanding_ == 0)
        FinishReadBackAttempt();
}

void TForm1::ReadAfterIdentity(const RequestId &readBack)
{
    // The rest of this read-back carries its identity, so that it is counted with it; the meter
    // list ends it.
    if (!readBackPieces_.test(size_t(ReadBackPiece::Clock)))
        NuskaitytiLaika(readBack);
    if (!readBackPieces_.test(size_t(ReadBackPiece::PollTimes)))
        NuskaitytiApklausosLaikus(readBack);
    if (!readBackPieces_.test(size_t(ReadBackPiece::LinkParams)))
        NuskaitytiRysioParametrus(readBack);
    if (!readBackPieces_.test(size_t(ReadBackPiece::RestartPeriod)))
        NuskaitytiPerleidimoLaika(readBack);
    if (!MeterListReadWhole())
        ReadMissingMeterList(readBack);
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
    readBackRetries_ = 0;
    NuskaitytiKonfiguracija();
}

void TForm1::NuskaitytiApklausosLaikus(const RequestId &id)
{
    const bool accounted = id.owner != RequestOwner::None;
    ReadRegisters(RegApklausosPeriodas, 2,
                  {.OnReply = SessionReply<&TForm1::PriimtiApklausosLaikai>(this),
                   .OnNoReply = accounted ? SessionReply<&TForm1::ReadBackUnanswered>(this) : RequestReplyHandler{},
                   .OnError = accounted ? SessionError<&TForm1::ReadBackRefused>(this) : RequestErrorHandler{}},
                  id);
}

void TForm1::NuskaitytiRysioParametrus(const RequestId &id)
{
    const bool accounted = id.owner != RequestOwner::None;
    ReadRegisters(RegGreitis, 2,
                  {.OnReply = SessionReply<&TForm1::PriimtiRysioParametrai>(this),
                   .OnNoReply = accounted ? SessionReply<&TForm1::ReadBackUnanswered>(this) : RequestReplyHandler{},
                   .OnError = accounted ? SessionError<&TForm1::ReadBackRefused>(this) : RequestErrorHandler{}},
                  id);
}

void TForm1::NuskaitytiPerleidimoLaika(const RequestId &id)
{
    const bool accounted = id.owner != RequestOwner::None;
    ReadRegisters(RegPerleidimoPeriodas, 1,
                  {.OnReply = SessionReply<&TForm1::PriimtasPerleidimoLaikas>(this),
                   .OnNoReply = accounted ? SessionReply<&TForm1::ReadBackUnanswered>(this) : RequestReplyHandler{},
                   .OnError = accounted ? SessionError<&TForm1::ReadBackRefused>(this) : RequestErrorHandler{}},
                  id);
}

void TForm1::PriimtasFloatIsdestymas(const RequestId &Id, MODBUS_BODY *Reply)
{
    // Only the low byte carries the code; the next RodytiKonfiguracija shows it.
    if (!FloatLayoutRange.Holds(Reply->Data[1])) {
        GroupValueRefused(ConfigGroup::FloatLayout, Id, Reply);
        ReadBackRequestEnded(Id, false);
        return;
    }
    FloatIsdestymas = Reply->Data[1];
    MarkGroupRead(ConfigGroup::FloatLayout);
    MarkReadBackPiece(ReadBackPiece::FloatLayout, Id);
    ReadBackRequestEnded(Id, true);
}

void TForm1::NeraFloatIsdestymo(const RequestId &Id, uint32_t ExceptionCode, uint32_t, uint32_t)
{
    // Only "no such register" or "no such function" says the firmware has no layout register
    // (layout 0 is what it uses); a busy or failing converter says nothing about it: the layout
    // stays as it was and the read-back counts the read as missing.
    if (ExceptionCode == ExceptionIllegalFunction || ExceptionCode == ExceptionIllegalDataAddress) {
        FloatIsdestymas = 0;
        MarkGroupRead(ConfigGroup::FloatLayout);
        MarkReadBackPiece(ReadBackPiece::FloatLayout, Id);
        ReadBackRequestEnded(Id, true);
    } else {
        ReadBackRequestEnded(Id, false);
    }
}

void TForm1::PriimtasAdresas(const RequestId &Id, MODBUS_BODY *Reply)
{
    // The address is the low byte; a high byte that is not 0 is no address the converter keeps.
    if (!AddressRange.Holds(ReadWordBE(Reply->Data))) {
        GroupValueRefused(ConfigGroup::Address, Id, Reply);
        ReadBackRequestEnded(Id, false);
        return;
    }
    // In force for the next request under TCP/IP; the file keeps the operator's address.
    Settings.Address = Reply->Data[1];
    MarkGroupRead(ConfigGroup::Address);
    MarkReadBackPiece(ReadBackPiece::Address, Id);
    RodytiKonfiguracija();
    ReadBackRequestEnded(Id, true);
}

void TForm1::PriimtaVersija(const RequestId &Id, MODBUS_BODY *Reply)
{
    const uint16_t versionRegister = ReadWordBE(Reply->Data);
    const int major = Reply->Data[0];
    const int minorByte = Reply->Data[1];
    // Two BCD digits, taken as they come when a nibble is not a decimal digit (0x1F gives 25).
    const int minor = 10 * (minorByte >> 4) + (minorByte & 0x0F);
    Versija = static_cast<float>(major + minor * 0.01);
    VersijosTekstas = tr("Versija: %1").arg(QString::number(Versija, 'f', 2));
    GamyklinisNumeris = ReadLongBE(Reply->Data + 2);

    // Another version or factory number than the converter read before is another converter
    // (swapped on the same port, or reached on another link).
    const bool otherConverter =
        identityKnown_ && (versionRegister != knownVersionRegister_ || GamyklinisNumeris != knownFactoryNumber_);
    identityKnown_ = true;
    knownVersionRegister_ = versionRegister;
    knownFactoryNumber_ = GamyklinisNumeris;
    // Firmware 2.00 and later keep the meter list in the second layout, older firmware in the
    // first: chosen by the converter read, also when it replaces one of the other generation.
    SetMeterListLayout(major * 100 + minor >= SecondLayoutFromVersion ? SecondMeterListLayout : FirstMeterListLayout);

    MarkReadBackPiece(ReadBackPiece::Identity, Id);
    if (otherConverter)
        ConverterReplaced();
    MarkIdentityRead();
    ShowIdentity();

    ReadAfterIdentity(Id);
    ReadBackRequestEnded(Id, true);
}

void TForm1::PriimtiApklausosLaikai(const RequestId &Id, MODBUS_BODY *Reply)
{
    const uint16_t period = ReadWordBE(Reply->Data);
    const uint16_t pause = ReadWordBE(Reply->Data + 2);
    if (!PollPeriodRange.Holds(period) || !PauseRange.Holds(pause)) {
        GroupValueRefused(ConfigGroup::PollTimes, Id, Reply);
        ReadBackRequestEnded(Id, false);
        return;
    }
    ApklausosPeriodas = period;
    ApklausuPauze = static_cast<int16_t>(pause);
    MarkGroupRead(ConfigGroup::PollTimes);
    MarkReadBackPiece(ReadBackPiece::PollTimes, Id);
    RodytiKonfiguracija();
    CheckWrite(Id, Reply);
    ReadBackRequestEnded(Id, true);
}

void TForm1::PriimtiRysioParametrai(const RequestId &Id, MODBUS_BODY *Reply)
{
    const uint16_t speed = ReadWordBE(Reply->Data);
    const uint16_t parity = ReadWordBE(Reply->Data + 2);
    if (!SpeedCodeRange.Holds(speed) || !ParityCodeRange.Holds(parity)) {
        GroupValueRefused(ConfigGroup::LinkParams, Id, Reply);
        ReadBackRequestEnded(Id, false);
        return;
    }
    GreicioKodas = static_cast<int16_t>(speed);
    ParitetoKodas = static_cast<int16_t>(parity);
    MarkGroupRead(ConfigGroup::LinkParams);
    MarkReadBackPiece(ReadBackPiece::LinkParams, Id);
    RodytiKonfiguracija();
    CheckWrite(Id, Reply);
    ReadBackRequestEnded(Id, true);
}

void TForm1::PriimtasPerleidimoLaikas(const RequestId &Id, MODBUS_BODY *Reply)
{
    const uint16_t period = ReadWordBE(Reply->Data);
    if (!RestartPeriodRange.Holds(period)) {
        GroupValueRefused(ConfigGroup::RestartPeriod, Id, Reply);
        ReadBackRequestEnded(Id, false);
        return;
    }
    PerleidimoPeriodas = period;
    MarkGroupRead(ConfigGroup::RestartPeriod);
    MarkReadBackPiece(ReadBackPiece::RestartPeriod, Id);
    RodytiKonfiguracija();
    CheckWrite(Id, Reply);
    ReadBackRequestEnded(Id, true);
}

void TForm1::ConverterReplaced()
{
    // Everything read before belongs to the other converter: greyed as read earlier. What this
    // read-back has read already (the pieces asked for before the version) is this one's.
    ++linkEpoch_;
    const std::pair<ReadBackPiece, ConfigGroup> readFirst[] = {{ReadBackPiece::FloatLayout, ConfigGroup::FloatLayout},
                                                               {ReadBackPiece::Address, ConfigGroup::Address}};
    for (const auto &[piece, group] : readFirst) {
        if (readBackPieces_.test(size_t(piece)))
            groupReadEpoch_[size_t(group)] = linkEpoch_;
    }
    // Its list is read afresh, in the layout of this converter's version, and what the values page
    // showed of its meters goes.
    listReadCount_ = -1;
    listAddressesSeen_.reset();
    listIndexesSeen_.reset();
    listOfOtherConverter_ = true;
    for (SkaitiklioReiksmes &meter : SkaitikliuReiksmes)
        meter.Galioja = false;
    valuesResumeAt_ = -1;
    RodytiEsamas();
    ShowGroupReadStates();
    SetWriteStatus(tr("Prijungtas kitas keitiklis (%1, numeris %2); jo konfigūracija skaitoma iš naujo")
                       .arg(VersijosTekstas)
                       .arg(static_cast<int32_t>(GamyklinisNumeris)));
}

void TForm1::GroupValueRefused(ConfigGroup group, const RequestId &id, const MODBUS_BODY *Reply)
{
    groupRefused_[size_t(group)] = RegisterValues(Reply);
    ShowGroupReadStates();
    // A write's check read that brought garbage has checked nothing.
    if (id.owner == RequestOwner::ParameterWrite && id.PurposeIs(ParameterWritePurpose::Check)
        && WrittenGroup(id) == group) {
        pendingWrites_[size_t(group)].clear();
        SetWriteStatus(tr("Įrašas nepatikrintas: keitiklis pateikė netinkamą reikšmę (%1; %2)")
                           .arg(groupRefused_[size_t(group)], TimeOfDayNow()),
                       true);
    }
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

// ---- Read-back bookkeeping ----

void TForm1::StartReadBackTracking()
{
    // A new read-back: nothing of it read yet, the meter list included.
    readBackPieces_.reset();
    listReadCount_ = -1;
    listAddressesSeen_.reset();
    listIndexesSeen_.reset();
    readBackStatusSerial_ = statusSerial_;
    readBackIncomplete_ = false;
}

void TForm1::MarkReadBackPiece(ReadBackPiece piece, const RequestId &id)
{
    if (OfCurrentReadBack(id))
        readBackPieces_.set(size_t(piece));
}

bool TForm1::ReadBackWhole() const
{
    return readBackPieces_.all() && MeterListReadWhole();
}

void TForm1::ReadBackRequestEnded(const RequestId &id, bool answered)
{
    if (!OfCurrentReadBack(id) || readBackOutstanding_ <= 0)
        return;
    if (answered)
        readBackProgressed_ = true;
    if (--readBackOutstanding_ > 0)
        return;
    FinishReadBackAttempt();
}

void TForm1::FinishReadBackAttempt()
{
    readBackIncomplete_ = !ReadBackWhole();
    // Only runs that read nothing new count towards giving up.
    if (readBackProgressed_ || !readBackIncomplete_)
        readBackRetries_ = 0;
    if (pendingAddressWrite_ >= 0 || pendingFloatWrite_ >= 0 || unconfirmedAddress_ >= 0) {
        ReportReadBackWrites();
        return;
    }
    const QString at = TimeOfDayNow();
    if (readBackIncomplete_) {
        SetWriteStatus(tr("Konfigūracija perskaityta ne visa (%1); ji bus skaitoma dar kartą, kai keitiklis "
                          "atsakys")
                           .arg(at),
                       true);
    } else if (statusSerial_ == readBackStatusSerial_) {
        // A write's outcome told meanwhile stays on the line.
        SetWriteStatus(tr("Konfigūracija perskaityta %1").arg(at));
    }
}

void TForm1::ReadBackUnanswered(const RequestId &Id, MODBUS_BODY *)
{
    if (Id.owner == RequestOwner::ParameterWrite && Id.PurposeIs(ParameterWritePurpose::Check)) {
        WriteCheckUnanswered(Id);
        return;
    }
    ReadBackRequestEnded(Id, false);
}

void TForm1::ReadBackRefused(const RequestId &Id, uint32_t, uint32_t, uint32_t)
{
    // Only a request of the read-back under way counts as its missing piece.
    ReadBackRequestEnded(Id, false);
}

void TForm1::ReportReadBackWrites()
{
    const QString at = TimeOfDayNow();
    QStringList differ;
    if (pendingFloatWrite_ >= 0 && FloatIsdestymas != pendingFloatWrite_)
        differ << tr("išdėstymas %1 vietoj %2").arg(FloatIsdestymas).arg(pendingFloatWrite_);
    if (pendingAddressWrite_ >= 0 && Settings.Address != pendingAddressWrite_)
        differ << tr("adresas %1 vietoj %2").arg(Settings.Address).arg(pendingAddressWrite_);
    pendingFloatWrite_ = -1;
    pendingAddressWrite_ = -1;
    if (const int unconfirmed = std::exchange(unconfirmedAddress_, -1); unconfirmed >= 0)
        SetWriteStatus(tr("Keitiklis nepatvirtino naujo adreso %1: ryšys lieka su adresu %2 (%3)")
                           .arg(unconfirmed)
                           .arg(Settings.Address)
                           .arg(at),
                       true);
    else if (readBackIncomplete_)
        SetWriteStatus(tr("Įrašas nepatikrintas: konfigūracija perskaityta ne visa (%1)").arg(at), true);
    else if (!differ.isEmpty())
        SetWriteStatus(tr("Įrašyta, bet keitiklis laiko kitas reikšmes: %1 (%2)")
                           .arg(differ.join(QStringLiteral(", ")), at),
                       true);
    else
        SetWriteStatus(tr("Įrašyta ir patikrinta %1").arg(at));
}

void TForm1::RetryIncompleteReadBack()
{
    if (!readBackIncomplete_ || readBackOutstanding_ > 0 || readBackRetries_ >= MaxReadBackRetries)
        return;
    ++readBackRetries_;
    // What was read stays read: only the missing pieces are asked for.
    readBackStatusSerial_ = statusSerial_;
    RunReadBackAttempt();
}
