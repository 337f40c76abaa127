#include "session/configuration_controller.h"

#include "core/converter_registers.h"
#include "core/device_time.h"
#include "core/big_endian.h"
#include "link/modbus_pdu.h"
#include "session/clock_controller.h"
#include "session/converter_data.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>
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

// The texts the operator reads are the window's, in its translation context.

ConfigurationController::ConfigurationController(ConverterSession *session, ConverterData *data,
                                                 ConfigurationRecord *record, ClockController *clock,
                                                 ConverterAddressLink link, QObject *parent)
    : QObject(parent), session_(session), data_(data), record_(record), clock_(clock), link_(std::move(link))
{
}

// ---- Read-back ----

void ConfigurationController::NuskaitytiKonfiguracija()
{
    // A new read-back: nothing of it read yet, the meter list included.
    pieces_.reset();
    if (list_)
        list_->ForgetListRead(false);
    incomplete_ = false;
    RunAttempt();
}

void ConfigurationController::RunAttempt()
{
    // Each run has a generation of its own: 1 .. 0xFFFF (0: no read-back has run).
    generation_ = uint16_t(generation_ % 0xFFFF + 1);
    progressed_ = false;
    emit ReadBackRunStarted();
    const RequestId readBack = ReadBackId();
    const RequestReplyHandler missed = SessionReply<&ConfigurationController::ReadBackUnanswered>(this);
    const RequestErrorHandler refused = SessionError<&ConfigurationController::ReadBackRefused>(this);
    // Old firmware has no float layout register and refuses the read: fall back to layout 0.
    if (!pieces_.test(size_t(Piece::FloatLayout)))
        session_->Read(readBack, RegFloatIsdestymas, 1,
                       {.OnReply = SessionReply<&ConfigurationController::PriimtasFloatIsdestymas>(this),
                        .OnNoReply = missed,
                        .OnError = SessionError<&ConfigurationController::NeraFloatIsdestymo>(this)});
    if (!pieces_.test(size_t(Piece::Address)))
        session_->Read(readBack, RegAdresas, 1,
                       {.OnReply = SessionReply<&ConfigurationController::PriimtasAdresas>(this),
                        .OnNoReply = missed,
                        .OnError = refused});
    // The version chooses the list's layout: what follows it waits for it.
    if (!pieces_.test(size_t(Piece::Identity)))
        session_->Read(readBack, RegVersija, 3,
                       {.OnReply = SessionReply<&ConfigurationController::PriimtaVersija>(this),
                        .OnNoReply = missed,
                        .OnError = refused});
    else
        ReadAfterIdentity(readBack);
    if (session_->InFlight(RequestOwner::ReadBack, generation_) == 0)
        FinishAttempt();
}

void ConfigurationController::ReadAfterIdentity(const RequestId &readBack)
{
    // The rest of this read-back carries its identity, so that it is counted with it; the meter
    // list ends it.
    if (!pieces_.test(size_t(Piece::Clock)))
        session_->Read(readBack, RegLaikas, 2,
                       {.OnReply = SessionReply<&ConfigurationController::PriimtasLaikas>(this),
                        .OnNoReply = SessionReply<&ConfigurationController::ReadBackUnanswered>(this),
                        .OnError = SessionError<&ConfigurationController::ReadBackRefused>(this)});
    if (!pieces_.test(size_t(Piece::PollTimes)))
        NuskaitytiApklausosLaikus(readBack);
    if (!pieces_.test(size_t(Piece::LinkParams)))
        NuskaitytiRysioParametrus(readBack);
    if (!pieces_.test(size_t(Piece::RestartPeriod)))
        NuskaitytiPerleidimoLaika(readBack);
    if (list_ && !list_->ListReadWhole())
        list_->ReadMissingList(readBack);
}

void ConfigurationController::NuskaitytiApklausosLaikus(const RequestId &id)
{
    const bool accounted = id.owner != RequestOwner::None;
    session_->Read(id, RegApklausosPeriodas, 2,
                   {.OnReply = SessionReply<&ConfigurationController::PriimtiApklausosLaikai>(this),
                    .OnNoReply = accounted ? SessionReply<&ConfigurationController::ReadBackUnanswered>(this)
                                           : RequestReplyHandler{},
                    .OnError = accounted ? SessionError<&ConfigurationController::ReadBackRefused>(this)
                                         : RequestErrorHandler{}});
}

void ConfigurationController::NuskaitytiRysioParametrus(const RequestId &id)
{
    const bool accounted = id.owner != RequestOwner::None;
    session_->Read(id, RegGreitis, 2,
                   {.OnReply = SessionReply<&ConfigurationController::PriimtiRysioParametrai>(this),
                    .OnNoReply = accounted ? SessionReply<&ConfigurationController::ReadBackUnanswered>(this)
                                           : RequestReplyHandler{},
                    .OnError = accounted ? SessionError<&ConfigurationController::ReadBackRefused>(this)
                                         : RequestErrorHandler{}});
}

void ConfigurationController::NuskaitytiPerleidimoLaika(const RequestId &id)
{
    const bool accounted = id.owner != RequestOwner::None;
    session_->Read(id, RegPerleidimoPeriodas, 1,
                   {.OnReply = SessionReply<&ConfigurationController::PriimtasPerleidimoLaikas>(this),
                    .OnNoReply = accounted ? SessionReply<&ConfigurationController::ReadBackUnanswered>(this)
                                           : RequestReplyHandler{},
                    .OnError = accounted ? SessionError<&ConfigurationController::ReadBackRefused>(this)
                                         : RequestErrorHandler{}});
}

void ConfigurationController::PriimtasFloatIsdestymas(const RequestId &Id, MODBUS_BODY *Reply)
{
    // Only the low byte carries the code; the page shows it with the next group read. A code no
    // layout stands for is kept as read (the page selects no item, a write sends it back).
    data_->FloatIsdestymas = Reply->Data[1];
    NoteOutOfRange(ConfigGroup::FloatLayout, !FloatLayoutRange.Holds(Reply->Data[1]), Reply);
    MarkGroupRead(ConfigGroup::FloatLayout);
    MarkPiece(Piece::FloatLayout, Id);
    // Shown at once: a layout read again alone (the first read refused) is followed by no other
    // group's read that would show it.
    emit ConfigurationRead();
    ReadBackRequestEnded(Id, true);
}

void ConfigurationController::NeraFloatIsdestymo(const RequestId &Id, uint32_t ExceptionCode, uint32_t, uint32_t)
{
    // Only "no such register" or "no such function" says the firmware has no layout register
    // (layout 0 is what it uses); a busy or failing converter says nothing about it: the layout
    // stays as it was and the read-back counts the read as missing.
    if (ExceptionCode == ExceptionIllegalFunction || ExceptionCode == ExceptionIllegalDataAddress) {
        data_->FloatIsdestymas = 0;
        MarkGroupRead(ConfigGroup::FloatLayout);
        MarkPiece(Piece::FloatLayout, Id);
        emit ConfigurationRead();
        ReadBackRequestEnded(Id, true);
    } else {
        ReadBackRequestEnded(Id, false);
    }
}

void ConfigurationController::PriimtasAdresas(const RequestId &Id, MODBUS_BODY *Reply)
{
    // The address is the register's low byte, whatever its high byte holds.
    const int address = Reply->Data[1];
    data_->JutiklioAdresas = static_cast<int16_t>(address);
    NoteOutOfRange(ConfigGroup::Address, !AddressRange.Holds(address), Reply);
    if (AddressRange.Holds(address)) {
        // In force for the next request under TCP/IP; over RTU it is the converter's setting.
        link_.setAddress(address);
        emit AddressRead(address);
    }
    MarkGroupRead(ConfigGroup::Address);
    MarkPiece(Piece::Address, Id);
    emit ConfigurationRead();
    ReadBackRequestEnded(Id, true);
}

void ConfigurationController::PriimtaVersija(const RequestId &Id, MODBUS_BODY *Reply)
{
    const uint16_t versionRegister = ReadWordBE(Reply->Data);
    const int major = Reply->Data[0];
    const int minorByte = Reply->Data[1];
    // Two BCD digits, taken as they come when a nibble is not a decimal digit (0x1F gives 25).
    const int minor = 10 * (minorByte >> 4) + (minorByte & 0x0F);
    data_->Versija = static_cast<float>(major + minor * 0.01);
    data_->VersijosTekstas = QCoreApplication::translate("TForm1", "Versija: %1").arg(QString::number(data_->Versija, 'f', 2));
    data_->GamyklinisNumeris = ReadLongBE(Reply->Data + 2);

    // Another version or factory number than the converter read before is another converter
    // (swapped on the same port, or reached on another link).
    const bool otherConverter = identityKnown_
        && (versionRegister != knownVersionRegister_ || data_->GamyklinisNumeris != knownFactoryNumber_);
    identityKnown_ = true;
    knownVersionRegister_ = versionRegister;
    knownFactoryNumber_ = data_->GamyklinisNumeris;
    // Firmware 2.00 and later keep the meter list in the second layout, older firmware in the
    // first: chosen by the converter read, also when it replaces one of the other generation.
    data_->SetMeterListLayout(major * 100 + minor >= SecondLayoutFromVersion ? SecondMeterListLayout
                                                                             : FirstMeterListLayout);

    MarkPiece(Piece::Identity, Id);
    if (otherConverter)
        Replaced();
    record_->identityReadEpoch_ = record_->linkEpoch_;
    record_->converterRead_.identity =
        ProfileIdentity{QString::number(data_->Versija, 'f', 2), data_->GamyklinisNumeris};
    emit IdentityRead();

    ReadAfterIdentity(Id);
    ReadBackRequestEnded(Id, true);
}

void ConfigurationController::PriimtasLaikas(const RequestId &Id, MODBUS_BODY *Reply)
{
    // A clock that holds no date (past the converter's calendar) has been read all the same: the
    // page says so, and the read-back is not left incomplete for it.
    if (!clock_ || Reply->RegisterCount < 2) {
        ReadBackRequestEnded(Id, false);
        return;
    }
    clock_->TakeReply(Reply);
    MarkPiece(Piece::Clock, Id);
    ReadBackRequestEnded(Id, true);
}

void ConfigurationController::PriimtiApklausosLaikai(const RequestId &Id, MODBUS_BODY *Reply)
{
    // A value beyond its field's limits is kept as read and shown clamped, as a later write of the
    // group sends it; the read is no less whole for it.
    const uint16_t period = ReadWordBE(Reply->Data);
    const uint16_t pause = ReadWordBE(Reply->Data + 2);
    data_->ApklausosPeriodas = period;
    data_->ApklausuPauze = static_cast<int16_t>(pause);
    NoteOutOfRange(ConfigGroup::PollTimes, !PollPeriodRange.Holds(period) || !PauseRange.Holds(pause), Reply);
    MarkGroupRead(ConfigGroup::PollTimes);
    MarkPiece(Piece::PollTimes, Id);
    emit ConfigurationRead();
    CheckWrite(Id, Reply);
    ReadBackRequestEnded(Id, true);
}

void ConfigurationController::PriimtiRysioParametrai(const RequestId &Id, MODBUS_BODY *Reply)
{
    // A code no item stands for is kept as read: the page selects no item, and the group's next
    // write sends the converter's own code back.
    const uint16_t speed = ReadWordBE(Reply->Data);
    const uint16_t parity = ReadWordBE(Reply->Data + 2);
    data_->GreicioKodas = static_cast<int16_t>(speed);
    data_->ParitetoKodas = static_cast<int16_t>(parity);
    NoteOutOfRange(ConfigGroup::LinkParams, !SpeedCodeRange.Holds(speed) || !ParityCodeRange.Holds(parity), Reply);
    MarkGroupRead(ConfigGroup::LinkParams);
    MarkPiece(Piece::LinkParams, Id);
    emit ConfigurationRead();
    CheckWrite(Id, Reply);
    ReadBackRequestEnded(Id, true);
}

void ConfigurationController::PriimtasPerleidimoLaikas(const RequestId &Id, MODBUS_BODY *Reply)
{
    const uint16_t period = ReadWordBE(Reply->Data);
    data_->PerleidimoPeriodas = period;
    NoteOutOfRange(ConfigGroup::RestartPeriod, !RestartPeriodRange.Holds(period), Reply);
    MarkGroupRead(ConfigGroup::RestartPeriod);
    MarkPiece(Piece::RestartPeriod, Id);
    emit ConfigurationRead();
    CheckWrite(Id, Reply);
    ReadBackRequestEnded(Id, true);
}

void ConfigurationController::Replaced()
{
    // Everything read before belongs to the other converter: read earlier. What this read-back
    // has read already (the pieces asked for before the version) is this one's.
    ++record_->linkEpoch_;
    const std::pair<Piece, ConfigGroup> readFirst[] = {{Piece::FloatLayout, ConfigGroup::FloatLayout},
                                                       {Piece::Address, ConfigGroup::Address}};
    for (const auto &[piece, group] : readFirst) {
        if (pieces_.test(size_t(piece)))
            record_->groupReadEpoch_[size_t(group)] = record_->linkEpoch_;
    }
    // Its list is read afresh, in the layout of this converter's version.
    if (list_)
        list_->ForgetListRead(true);
    emit ConverterReplaced();
}

void ConfigurationController::NoteOutOfRange(ConfigGroup group, bool outOfRange, const MODBUS_BODY *Reply)
{
    const QString raw = outOfRange ? RegisterValues(Reply) : QString();
    if (record_->groupRefused_[size_t(group)] == raw)
        return;
    record_->groupRefused_[size_t(group)] = raw;
    emit GroupRefused(group);
}

void ConfigurationController::MarkGroupRead(ConfigGroup group)
{
    const size_t g = size_t(group);
    bool changed = record_->groupReadEpoch_[g] != record_->linkEpoch_;
    record_->groupReadEpoch_[g] = record_->linkEpoch_;
    record_->groupReadAtSecond_[g] = QDateTime::currentSecsSinceEpoch();
    NoteGroupValues(group);
    emit GroupRead(group, changed);
}

void ConfigurationController::NoteGroupValues(ConfigGroup group)
{
    record_->groupReadSerial_[size_t(group)] = ++record_->readSerial_;
    ConverterProfile &read = record_->converterRead_;
    switch (group) {
    case ConfigGroup::FloatLayout:
        read.floatLayout = data_->FloatIsdestymas;
        break;
    case ConfigGroup::Address:
        // As the page shows it (clamped): the address a write of the group would send.
        read.address = AddressRange.Clamp(data_->JutiklioAdresas & 0xFF);
        break;
    case ConfigGroup::PollTimes:
        read.pollTimes = ProfilePollTimes{PollPeriodRange.Clamp(data_->ApklausosPeriodas),
                                          PauseRange.Clamp(uint16_t(data_->ApklausuPauze))};
        break;
    case ConfigGroup::LinkParams:
        read.mbusLine = ProfileMbusLine{data_->GreicioKodas, data_->ParitetoKodas};
        break;
    case ConfigGroup::RestartPeriod:
        read.restartPeriod = RestartPeriodRange.Clamp(data_->PerleidimoPeriodas);
        break;
    case ConfigGroup::Count:
        break;
    }
}

// ---- Read-back bookkeeping ----

void ConfigurationController::MarkPiece(Piece piece, const RequestId &id)
{
    if (OfCurrentReadBack(id))
        pieces_.set(size_t(piece));
}

bool ConfigurationController::Whole() const
{
    return pieces_.all() && (!list_ || list_->ListReadWhole());
}

bool ConfigurationController::ReadBackDone() const
{
    return generation_ != 0 && session_->InFlight(RequestOwner::ReadBack, generation_) == 0;
}

void ConfigurationController::ReadBackRequestEnded(const RequestId &id, bool answered)
{
    if (!OfCurrentReadBack(id))
        return;
    if (answered)
        progressed_ = true;
    // The session has let go of the request that ended: the run is over when none is left.
    if (session_->InFlight(RequestOwner::ReadBack, generation_) > 0)
        return;
    FinishAttempt();
}

void ConfigurationController::FinishAttempt()
{
    incomplete_ = !Whole();
    // Only runs that read nothing new count towards giving up.
    if (progressed_ || !incomplete_)
        retries_ = 0;
    // A run that read something new but not everything goes again at once for what is missing
    // (a lossy line), before its writes are judged; one that read nothing waits for the converter's
    // next answer.
    if (incomplete_ && progressed_ && retryAtOnce_ && retryAtOnce_() && retries_ < MaxReadBackRetries) {
        ++retries_;
        RunAttempt();
        return;
    }
    emit ReadBackOver(incomplete_);
    if (pendingAddressWrite_ >= 0 || pendingFloatWrite_ >= 0 || unconfirmedAddress_ >= 0) {
        ReportReadBackWrites();
        return;
    }
    emit ReadBackEnded(incomplete_);
}

void ConfigurationController::ReadBackUnanswered(const RequestId &Id, MODBUS_BODY *)
{
    if (IsWriteCheck(Id)) {
        WriteCheckUnanswered(Id);
        return;
    }
    ReadBackRequestEnded(Id, false);
}

void ConfigurationController::ReadBackRefused(const RequestId &Id, uint32_t, uint32_t, uint32_t)
{
    // A write's check read refused has checked nothing, and ends the write.
    if (IsWriteCheck(Id)) {
        const size_t group = size_t(WrittenGroup(Id));
        if (group < pendingWrites_.size()) {
            pendingWrites_[group].clear();
            EndGroupWrite(ConfigGroup(group), WriteVerdict::Unconfirmed);
        }
        return;
    }
    // Only a request of the read-back under way counts as its missing piece.
    ReadBackRequestEnded(Id, false);
}

void ConfigurationController::ReportReadBackWrites()
{
    const QString at = TimeOfDayNow();
    const int address = link_.address();
    QStringList differ;
    if (pendingFloatWrite_ >= 0 && data_->FloatIsdestymas != pendingFloatWrite_)
        differ << QCoreApplication::translate("TForm1", "išdėstymas %1 vietoj %2").arg(data_->FloatIsdestymas).arg(pendingFloatWrite_);
    if (pendingAddressWrite_ >= 0 && address != pendingAddressWrite_)
        differ << QCoreApplication::translate("TForm1", "adresas %1 vietoj %2").arg(address).arg(pendingAddressWrite_);
    const bool floatDiffers = pendingFloatWrite_ >= 0 && data_->FloatIsdestymas != pendingFloatWrite_;
    const bool addressDiffers = pendingAddressWrite_ >= 0 && address != pendingAddressWrite_;
    const bool addressUnconfirmed = unconfirmedAddress_ >= 0;
    const bool floatWritten = std::exchange(pendingFloatWrite_, -1) >= 0;
    const bool addressWritten = std::exchange(pendingAddressWrite_, -1) >= 0 || unconfirmedAddress_ >= 0;
    if (const int unconfirmed = std::exchange(unconfirmedAddress_, -1); unconfirmed >= 0)
        emit WriteStatus(QCoreApplication::translate("TForm1", "Keitiklis nepatvirtino naujo adreso %1: ryšys lieka su adresu %2 (%3)")
                             .arg(unconfirmed)
                             .arg(address)
                             .arg(at),
                         true);
    else if (incomplete_)
        emit WriteStatus(QCoreApplication::translate("TForm1", "Įrašas nepatikrintas: konfigūracija perskaityta ne visa (%1)").arg(at), true);
    else if (!differ.isEmpty())
        emit WriteStatus(QCoreApplication::translate("TForm1", "Įrašyta, bet keitiklis laiko kitas reikšmes: %1 (%2)")
                             .arg(differ.join(QStringLiteral(", ")), at),
                         true);
    else
        emit WriteStatus(QCoreApplication::translate("TForm1", "Įrašyta ir patikrinta %1").arg(at), false);
    const auto verdict = [this](bool differs, bool unconfirmed) {
        return unconfirmed || incomplete_ ? WriteVerdict::Unconfirmed
               : differs                  ? WriteVerdict::Differs
                                          : WriteVerdict::Confirmed;
    };
    if (floatWritten)
        EndGroupWrite(ConfigGroup::FloatLayout, verdict(floatDiffers, false));
    if (addressWritten)
        EndGroupWrite(ConfigGroup::Address, verdict(addressDiffers, addressUnconfirmed));
}

void ConfigurationController::RetryIncompleteReadBack()
{
    if (!incomplete_ || !ReadBackDone() || retries_ >= MaxReadBackRetries)
        return;
    ++retries_;
    // What was read stays read: only the missing pieces are asked for.
    RunAttempt();
}

// ---- Writes ----

RequestHandlers ConfigurationController::WriteHandlers()
{
    return {.OnReply = SessionReply<&ConfigurationController::IrasymasBaigtas>(this),
            .OnNoReply = SessionReply<&ConfigurationController::IrasymasNeatsakytas>(this),
            .OnError = SessionError<&ConfigurationController::IrasymasAtmestas>(this)};
}

void ConfigurationController::PerduotiAdresa(int address)
{
    ConverterProfile written;
    written.address = address;
    emit GroupWriteStarted(ConfigGroup::Address, written);
    const RequestId write =
        MakeRequestId(RequestOwner::ParameterWrite, ParameterWritePurpose::Write, uint16_t(ConfigGroup::Address));
    if (link_.overTcp() && (address & 0xFF) != (link_.address() & 0xFF)) {
        // Over TCP/IP the converter hears only the unit id it has now: the new address is written
        // there, and the link follows it (and the settings keep it) only once the converter
        // answers at the new one.
        addressMove_ = AddressMove{true, link_.address(), address};
        session_->Write(write, RegAdresas, {static_cast<uint16_t>(address)},
                        {.OnReply = SessionReply<&ConfigurationController::AddressWriteEnded>(this),
                         .OnNoReply = SessionReply<&ConfigurationController::AddressWriteEnded>(this),
                         .OnError = SessionError<&ConfigurationController::AddressWriteRefused>(this)});
        return;
    }
    // Over RTU every request goes to slave 254: the address is only the converter's setting, kept
    // in the settings as it is sent.
    link_.setAddress(address);
    emit AddressChanged();
    pendingAddressWrite_ = address;
    session_->Write(write, RegAdresas, {static_cast<uint16_t>(address)}, WriteHandlers());
}

void ConfigurationController::PerduotiLaikus(int period, int pause)
{
    ConverterProfile written;
    written.pollTimes = ProfilePollTimes{period, pause};
    WriteGroupChecked(ConfigGroup::PollTimes, RegApklausosPeriodas, {uint16_t(period), uint16_t(pause)}, written,
                      SessionReply<&ConfigurationController::ApklausosLaikaiIrasyti>(this));
}

void ConfigurationController::PerduotiRysioParametrus(int speedCode, int parityCode)
{
    ConverterProfile written;
    written.mbusLine = ProfileMbusLine{speedCode, parityCode};
    WriteGroupChecked(ConfigGroup::LinkParams, RegGreitis, {uint16_t(speedCode), uint16_t(parityCode)}, written,
                      SessionReply<&ConfigurationController::RysioParametraiIrasyti>(this));
}

void ConfigurationController::PerduotiPerleidimoLaika(int period)
{
    ConverterProfile written;
    written.restartPeriod = period;
    WriteGroupChecked(ConfigGroup::RestartPeriod, RegPerleidimoPeriodas, {uint16_t(period)}, written,
                      SessionReply<&ConfigurationController::PerleidimoLaikasIrasytas>(this));
}

void ConfigurationController::PerduotiFloatSeka(int layout)
{
    // The current values are decoded with the new layout from now on, before the converter has
    // answered.
    pendingFloatWrite_ = layout;
    ConverterProfile written;
    written.floatLayout = layout;
    emit GroupWriteStarted(ConfigGroup::FloatLayout, written);
    session_->Write(MakeRequestId(RequestOwner::ParameterWrite, ParameterWritePurpose::Write,
                                  uint16_t(ConfigGroup::FloatLayout)),
                    RegFloatIsdestymas, {uint16_t(layout)}, WriteHandlers());
}

int ConfigurationController::FloatLayoutInForce() const
{
    return pendingFloatWrite_ >= 0 ? pendingFloatWrite_ : data_->FloatIsdestymas;
}

void ConfigurationController::resetMV3()
{
    session_->Write(MakeRequestId(RequestOwner::ParameterWrite, ParameterWritePurpose::Write,
                                  uint16_t(ConfigGroup::Count)),
                    RegPerleidimas, {PerleidimoKomanda},
                    {.OnReply = SessionReply<&ConfigurationController::PerleidimasIssiustas>(this),
                     .OnNoReply = SessionReply<&ConfigurationController::PerleidimasNeatsakytas>(this),
                     .OnError = SessionError<&ConfigurationController::IrasymasAtmestas>(this)});
}

void ConfigurationController::PerleidimasNeatsakytas(const RequestId &, MODBUS_BODY *)
{
    // A converter that restarts at once may well say nothing: only the audit log hears of it.
    emit RestartEnded(WriteVerdict::NoAnswer);
}

void ConfigurationController::IrasymasBaigtas(const RequestId &, MODBUS_BODY *)
{
    NuskaitytiKonfiguracija();
}

void ConfigurationController::IrasymasNeatsakytas(const RequestId &Id, MODBUS_BODY *)
{
    emit WriteStatus(WriteUnansweredText(), true);
    if (const ConfigGroup group = WrittenGroup(Id); group != ConfigGroup::Count)
        EndGroupWrite(group, WriteVerdict::NoAnswer);
}

void ConfigurationController::IrasymasAtmestas(const RequestId &Id, uint32_t ExceptionCode, uint32_t,
                                               uint32_t StartRegister)
{
    // A write refused was not written: no later read-back is to tell it as written.
    const ConfigGroup group = WrittenGroup(Id);
    if (group == ConfigGroup::FloatLayout)
        pendingFloatWrite_ = -1;
    else if (group == ConfigGroup::Address)
        pendingAddressWrite_ = -1;
    else if (group != ConfigGroup::Count)
        pendingWrites_[size_t(group)].clear();
    emit WriteStatus(WriteRefusedText(ExceptionCode, StartRegister), true);
    if (group != ConfigGroup::Count)
        EndGroupWrite(group, WriteVerdict::Refused);
    else if (StartRegister == RegPerleidimas)
        emit RestartEnded(WriteVerdict::Refused);
}

void ConfigurationController::PerleidimasIssiustas(const RequestId &, MODBUS_BODY *)
{
    emit RestartEnded(WriteVerdict::Unconfirmed);
    emit WriteStatus(QCoreApplication::translate("TForm1", "Perleidimo komanda priimta %1; keitiklis pasileidžia iš naujo").arg(TimeOfDayNow()),
                     false);
}

QString ConfigurationController::WriteUnansweredText()
{
    return QCoreApplication::translate("TForm1", "Keitiklis neatsakė į įrašą (%1); patikrinkite ryšį ir perduokite dar kartą").arg(TimeOfDayNow());
}

QString ConfigurationController::WriteRefusedText(uint32_t exceptionCode, uint32_t startRegister)
{
    if (exceptionCode == ConverterSession::ReadOnlyRefusal)
        return QCoreApplication::translate("TForm1", "Įrašas į registrą %1 neišsiųstas: įrankis veikia tik skaitymo režimu (%2)")
            .arg(startRegister)
            .arg(TimeOfDayNow());
    return QCoreApplication::translate("TForm1", "Keitiklis atmetė įrašą į registrą %1: %2 (%3)")
        .arg(startRegister)
        .arg(ModbusExceptionText(exceptionCode), TimeOfDayNow());
}

// ---- A new address over TCP/IP: followed only once the converter answers at it ----

void ConfigurationController::AddressWriteEnded(const RequestId &, MODBUS_BODY *)
{
    if (!addressMove_.active)
        return;
    // Answered or not (a converter may take the new address before it answers), the converter is
    // asked at the new unit id what address it holds.
    link_.setAddress(addressMove_.to);
    session_->Read(MakeRequestId(RequestOwner::ParameterWrite, ParameterWritePurpose::AddressCheck,
                                 uint16_t(ConfigGroup::Address)),
                   RegAdresas, 1,
                   {.OnReply = SessionReply<&ConfigurationController::AddressCheckAnswered>(this),
                    .OnNoReply = SessionReply<&ConfigurationController::AddressCheckFailed>(this),
                    .OnError = SessionError<&ConfigurationController::AddressCheckRefused>(this)});
}

void ConfigurationController::AddressWriteRefused(const RequestId &Id, uint32_t ExceptionCode, uint32_t FunctionCode,
                                                  uint32_t StartRegister)
{
    addressMove_.active = false;
    IrasymasAtmestas(Id, ExceptionCode, FunctionCode, StartRegister);
}

void ConfigurationController::AddressCheckAnswered(const RequestId &Id, MODBUS_BODY *Reply)
{
    if (!addressMove_.active)
        return;
    if (Reply->RegisterCount < 1 || Reply->Data[1] != (addressMove_.to & 0xFF)) {
        AddressCheckFailed(Id, Reply);
        return;
    }
    addressMove_.active = false;
    link_.setAddress(addressMove_.to);
    emit AddressChanged();
    // The whole configuration read at the new address; its end says whether the address holds.
    pendingAddressWrite_ = addressMove_.to;
    NuskaitytiKonfiguracija();
}

void ConfigurationController::AddressCheckFailed(const RequestId &, MODBUS_BODY *)
{
    if (!addressMove_.active)
        return;
    addressMove_.active = false;
    link_.setAddress(addressMove_.from);
    // What the converter holds, read where it still answers; the read-back's end tells.
    unconfirmedAddress_ = addressMove_.to;
    NuskaitytiKonfiguracija();
}

void ConfigurationController::AddressCheckRefused(const RequestId &Id, uint32_t, uint32_t, uint32_t)
{
    AddressCheckFailed(Id, nullptr);
}

// The check read of a write: the group's read, carrying the check's identity.
void ConfigurationController::ApklausosLaikaiIrasyti(const RequestId &Id, MODBUS_BODY *)
{
    NuskaitytiApklausosLaikus(WriteCheckId(WrittenGroup(Id)));
}

void ConfigurationController::RysioParametraiIrasyti(const RequestId &Id, MODBUS_BODY *)
{
    NuskaitytiRysioParametrus(WriteCheckId(WrittenGroup(Id)));
}

void ConfigurationController::PerleidimoLaikasIrasytas(const RequestId &Id, MODBUS_BODY *)
{
    NuskaitytiPerleidimoLaika(WriteCheckId(WrittenGroup(Id)));
}

QString WriteVerdictText(WriteVerdict verdict)
{
    switch (verdict) {
    case WriteVerdict::Confirmed: return QStringLiteral("confirmed");
    case WriteVerdict::Differs: return QStringLiteral("differs");
    case WriteVerdict::Refused: return QStringLiteral("refused");
    case WriteVerdict::NoAnswer: return QStringLiteral("no answer");
    case WriteVerdict::Unconfirmed: break;
    }
    return QStringLiteral("unconfirmed");
}

void ConfigurationController::EndGroupWrite(ConfigGroup group, WriteVerdict verdict)
{
    emit GroupWriteJudged(group, verdict);
    emit GroupWriteEnded(group);
}

void ConfigurationController::WriteGroupChecked(ConfigGroup group, uint16_t start,
                                                std::initializer_list<uint16_t> values,
                                                const ConverterProfile &written, RequestReplyHandler check)
{
    pendingWrites_[size_t(group)].assign(values.begin(), values.end());
    emit GroupWriteStarted(group, written);
    // Read back whether the write was answered or not; a refused write is only reported.
    session_->Write(MakeRequestId(RequestOwner::ParameterWrite, ParameterWritePurpose::Write, uint16_t(group)), start,
                    values,
                    {.OnReply = check,
                     .OnNoReply = check,
                     .OnError = SessionError<&ConfigurationController::IrasymasAtmestas>(this)});
}

RequestId ConfigurationController::WriteCheckId(ConfigGroup group)
{
    return MakeRequestId(RequestOwner::ParameterWrite, ParameterWritePurpose::Check, uint16_t(group));
}

ConfigGroup ConfigurationController::WrittenGroup(const RequestId &id)
{
    if (id.owner != RequestOwner::ParameterWrite || id.item >= uint16_t(ConfigGroup::Count))
        return ConfigGroup::Count;
    return ConfigGroup(id.item);
}

void ConfigurationController::CheckWrite(const RequestId &id, const MODBUS_BODY *Reply)
{
    if (!IsWriteCheck(id))
        return;
    const size_t group = size_t(WrittenGroup(id));
    if (group >= pendingWrites_.size())
        return;
    const std::vector<uint16_t> written = std::exchange(pendingWrites_[group], {});
    if (written.empty())
        return;
    QStringList differ;
    for (size_t i = 0; i < written.size() && i < size_t(Reply->RegisterCount); ++i) {
        const uint16_t held = ReadWordBE(Reply->Data + 2 * i);
        if (held != written[i])
            differ << QCoreApplication::translate("TForm1", "%1 vietoj %2").arg(held).arg(written[i]);
    }
    if (differ.isEmpty())
        emit WriteStatus(QCoreApplication::translate("TForm1", "Įrašyta ir patikrinta %1").arg(TimeOfDayNow()), false);
    else
        emit WriteStatus(QCoreApplication::translate("TForm1", "Įrašyta, bet keitiklis laiko kitas reikšmes: %1 (%2)")
                             .arg(differ.join(QStringLiteral(", ")), TimeOfDayNow()),
                         true);
    EndGroupWrite(ConfigGroup(group), differ.isEmpty() ? WriteVerdict::Confirmed : WriteVerdict::Differs);
}

void ConfigurationController::WriteCheckUnanswered(const RequestId &id)
{
    const size_t group = size_t(WrittenGroup(id));
    if (group < pendingWrites_.size())
        pendingWrites_[group].clear();
    emit WriteStatus(QCoreApplication::translate("TForm1", "Įrašas nepatikrintas: keitiklis neatsakė į patikrinimą (%1)").arg(TimeOfDayNow()),
                     true);
    if (group < pendingWrites_.size())
        EndGroupWrite(ConfigGroup(group), WriteVerdict::Unconfirmed);
}
