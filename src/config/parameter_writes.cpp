// Writing each group of the converter's settings, each followed by its read-back. The read-back
// of a group also checks the write: the status line says "Įrašyta ir patikrinta" once the
// converter holds what was sent, or what went wrong.

#include "app/main_window.h"
#include "core/converter_registers.h"
#include "core/device_time.h"
#include "link/big_endian.h"
#include "link/modbus_pdu.h"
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
    JutiklioAdresas = static_cast<int16_t>(EdJutiklioAdresas->Value());
    // Over TCP/IP the address is the unit id every request goes to: a number typed into the field
    // and not sent must not move the link to a converter that is not there.
    if (Settings.LinkType != mtTCPIP)
        Settings.Address = JutiklioAdresas;
    ApklausosPeriodas = static_cast<uint16_t>(RxApklausosPeriodas->Value());
    ApklausuPauze = static_cast<int16_t>(RxApklausuPauze->Value());
    // With no item selected (the converter reported a code no item shows) the code read from
    // the converter is kept, so a write of the group cannot send garbage.
    if (RgGreitis->ItemIndex() >= 0)
        GreicioKodas = static_cast<int16_t>(RgGreitis->ItemIndex());
    if (ParitetasIKoda(RgParitetas->ItemIndex()) >= 0)
        ParitetoKodas = static_cast<int16_t>(ParitetasIKoda(RgParitetas->ItemIndex()));
    PerleidimoPeriodas = static_cast<uint16_t>(RxPerleidimoPeriodas->Value());
}

void TForm1::PerduotiAdresa(QObject *)
{
    if (!ConfirmWriteOfUnread(ConfigGroup::Address, tr("MV-3 ModBus adresas")))
        return;
    JutiklioAdresas = static_cast<int16_t>(EdJutiklioAdresas->Value());
    if (Settings.LinkType == mtTCPIP && (JutiklioAdresas & 0xFF) != (Settings.Address & 0xFF)) {
        // Over TCP/IP the converter hears only the unit id it has now: the new address is written
        // there, and the link follows it (and the settings keep it) only once the converter
        // answers at the new one.
        addressMove_ = AddressMove{true, Settings.Address, JutiklioAdresas};
        WriteRegisters(RegAdresas, {static_cast<uint16_t>(JutiklioAdresas)},
                       {.OnReply = SessionReply<&TForm1::AddressWriteEnded>(this),
                        .OnNoReply = SessionReply<&TForm1::AddressWriteEnded>(this),
                        .OnError = SessionError<&TForm1::AddressWriteRefused>(this)},
                       MakeRequestId(RequestOwner::ParameterWrite, ParameterWritePurpose::Write,
                                     uint16_t(ConfigGroup::Address)));
        return;
    }
    // Over RTU every request goes to slave 254: the address is only the converter's setting, kept
    // in the file as it is sent.
    Settings.Address = JutiklioAdresas;
    SaveSettingsReporting();
    pendingAddressWrite_ = JutiklioAdresas;
    WriteRegisters(RegAdresas, {static_cast<uint16_t>(JutiklioAdresas)},
                   {.OnReply = SessionReply<&TForm1::IrasymasBaigtas>(this),
                    .OnNoReply = SessionReply<&TForm1::IrasymasNeatsakytas>(this),
                    .OnError = SessionError<&TForm1::IrasymasAtmestas>(this)},
                   MakeRequestId(RequestOwner::ParameterWrite, ParameterWritePurpose::Write,
                                 uint16_t(ConfigGroup::Address)));
}

void TForm1::PerduotiLaikus(QObject *)
{
    if (!ConfirmWriteOfUnread(ConfigGroup::PollTimes, tr("Apklausos laikai")))
        return;
    SurinktiKonfiguracija();
    WriteGroupChecked(ConfigGroup::PollTimes, RegApklausosPeriodas,
                      {ApklausosPeriodas, static_cast<uint16_t>(ApklausuPauze)},
                      SessionReply<&TForm1::ApklausosLaikaiIrasyti>(this));
}

void TForm1::PerduotiRysioParametrus(QObject *)
{
    if (!ConfirmWriteOfUnread(ConfigGroup::LinkParams, tr("Ryšio su skaitikliais parametrai")))
        return;
    SurinktiKonfiguracija();
    WriteGroupChecked(ConfigGroup::LinkParams, RegGreitis,
                      {static_cast<uint16_t>(GreicioKodas), static_cast<uint16_t>(ParitetoKodas)},
                      SessionReply<&TForm1::RysioParametraiIrasyti>(this));
}

void TForm1::PerduotiPerleidimoLaika(QObject *)
{
    if (!ConfirmWriteOfUnread(ConfigGroup::RestartPeriod, tr("MV-3 perleidimo periodas")))
        return;
    SurinktiKonfiguracija();
    WriteGroupChecked(ConfigGroup::RestartPeriod, RegPerleidimoPeriodas, {PerleidimoPeriodas},
                      SessionReply<&TForm1::PerleidimoLaikasIrasytas>(this));
}

void TForm1::PerduotiFloatSeka(QObject *)
{
    if (!ConfirmWriteOfUnread(ConfigGroup::FloatLayout, tr("Float skaičiaus išdėstymas")))
        return;
    // The current values are decoded with the new layout from now on, before the converter has
    // answered. With no item selected the layout in force is sent back unchanged.
    if (RgFloatIsdestymas->ItemIndex() >= 0)
        FloatIsdestymas = static_cast<int16_t>(RgFloatIsdestymas->ItemIndex());
    pendingFloatWrite_ = FloatIsdestymas;
    WriteRegisters(RegFloatIsdestymas, {static_cast<uint16_t>(FloatIsdestymas)},
                   {.OnReply = SessionReply<&TForm1::IrasymasBaigtas>(this),
                    .OnNoReply = SessionReply<&TForm1::IrasymasNeatsakytas>(this),
                    .OnError = SessionError<&TForm1::IrasymasAtmestas>(this)},
                   MakeRequestId(RequestOwner::ParameterWrite, ParameterWritePurpose::Write,
                                 uint16_t(ConfigGroup::FloatLayout)));
}

void TForm1::resetMV3(QObject *)
{
    // A restart stops the converter's polling for a while: never at one stray click.
    if (!AskQuestion(tr("Perleisti MV-3 dabar?"),
                     tr("Keitiklis bus paleistas iš naujo: kelias sekundes jis neatsakys ir neapklaus "
                        "skaitiklių.")))
        return;
    WriteRegisters(RegPerleidimas, {PerleidimoKomanda},
                   {.OnReply = SessionReply<&TForm1::PerleidimasIssiustas>(this),
                    .OnError = SessionError<&TForm1::IrasymasAtmestas>(this)},
                   MakeRequestId(RequestOwner::ParameterWrite, ParameterWritePurpose::Write,
                                 uint16_t(ConfigGroup::Count)));
    // The converter goes silent while it restarts: its first time-out is already a silence, and it is
    // read again as at start-up when it answers.
    restartCommandSent_ = true;
}

void TForm1::IrasymasBaigtas(uint32_t, MODBUS_BODY *)
{
    NuskaitytiKonfiguracija();
}

// ---- A new address over TCP/IP: followed only once the converter answers at it ----

void TForm1::AddressWriteEnded(uint32_t, MODBUS_BODY *)
{
    if (!addressMove_.active)
        return;
    // Answered or not (a converter may take the new address before it answers), the converter is
    // asked at the new unit id what address it holds.
    Settings.Address = addressMove_.to;
    ReadRegisters(RegAdresas, 1,
                  {.OnReply = SessionReply<&TForm1::AddressCheckAnswered>(this),
                   .OnNoReply = SessionReply<&TForm1::AddressCheckFailed>(this),
                   .OnError = SessionError<&TForm1::AddressCheckRefused>(this)},
                  MakeRequestId(RequestOwner::ParameterWrite, ParameterWritePurpose::AddressCheck,
                                uint16_t(ConfigGroup::Address)));
}

void TForm1::AddressWriteRefused(uint32_t ExceptionCode, uint32_t FunctionCode, uint32_t StartRegister)
{
    addressMove_.active = false;
    IrasymasAtmestas(ExceptionCode, FunctionCode, StartRegister);
}

void TForm1::AddressCheckAnswered(uint32_t, MODBUS_BODY *Reply)
{
    if (!addressMove_.active)
        return;
    if (Reply->RegisterCount < 1 || Reply->Data[1] != (addressMove_.to & 0xFF)) {
        AddressCheckFailed(0, Reply);
        return;
    }
    addressMove_.active = false;
    Settings.Address = addressMove_.to;
    SaveSettingsReporting();
    // The whole configuration read at the new address; its end says whether the address holds.
    pendingAddressWrite_ = addressMove_.to;
    NuskaitytiKonfiguracija();
}

void TForm1::AddressCheckFailed(uint32_t, MODBUS_BODY *)
{
    if (!addressMove_.active)
        return;
    addressMove_.active = false;
    Settings.Address = addressMove_.from;
    // What the converter holds, read where it still answers; the read-back's end tells.
    unconfirmedAddress_ = addressMove_.to;
    NuskaitytiKonfiguracija();
}

void TForm1::AddressCheckRefused(uint32_t, uint32_t, uint32_t)
{
    AddressCheckFailed(0, nullptr);
}

// The check read of a write: the group's read, carrying the check's identity.
void TForm1::ApklausosLaikaiIrasyti(const RequestId &Id, MODBUS_BODY *)
{
    NuskaitytiApklausosLaikus(WriteCheckId(WrittenGroup(Id)));
}

void TForm1::RysioParametraiIrasyti(const RequestId &Id, MODBUS_BODY *)
{
    NuskaitytiRysioParametrus(WriteCheckId(WrittenGroup(Id)));
}

void TForm1::PerleidimoLaikasIrasytas(const RequestId &Id, MODBUS_BODY *)
{
    NuskaitytiPerleidimoLaika(WriteCheckId(WrittenGroup(Id)));
}

// ---- What the operator is told about a write ----

void TForm1::WriteGroupChecked(ConfigGroup group, uint16_t start, std::initializer_list<uint16_t> values,
                               RequestReplyHandler readBack)
{
    pendingWrites_[size_t(group)].assign(values.begin(), values.end());
    // Read back whether the write was answered or not; a refused write is only reported.
    WriteRegisters(start, values,
                   {.OnReply = readBack, .OnNoReply = readBack, .OnError = SessionError<&TForm1::IrasymasAtmestas>(this)},
                   MakeRequestId(RequestOwner::ParameterWrite, ParameterWritePurpose::Write, uint16_t(group)));
}

RequestId TForm1::WriteCheckId(ConfigGroup group)
{
    return MakeRequestId(RequestOwner::ParameterWrite, ParameterWritePurpose::Check, uint16_t(group));
}

TForm1::ConfigGroup TForm1::WrittenGroup(const RequestId &id)
{
    if (id.owner != RequestOwner::ParameterWrite || id.item >= uint16_t(ConfigGroup::Count))
        return ConfigGroup::Count;
    return ConfigGroup(id.item);
}

void TForm1::CheckWrite(const RequestId &id, const MODBUS_BODY *Reply)
{
    if (id.owner != RequestOwner::ParameterWrite || !id.PurposeIs(ParameterWritePurpose::Check))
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
            differ << tr("%1 vietoj %2").arg(held).arg(written[i]);
    }
    if (differ.isEmpty())
        SetWriteStatus(tr("Įrašyta ir patikrinta %1").arg(TimeOfDayNow()));
    else
        SetWriteStatus(tr("Įrašyta, bet keitiklis laiko kitas reikšmes: %1 (%2)")
                           .arg(differ.join(QStringLiteral(", ")), TimeOfDayNow()),
                       true);
}

void TForm1::WriteCheckUnanswered(const RequestId &id)
{
    const size_t group = size_t(WrittenGroup(id));
    if (group < pendingWrites_.size())
        pendingWrites_[group].clear();
    SetWriteStatus(tr("Įrašas nepatikrintas: keitiklis neatsakė į patikrinimą (%1)").arg(TimeOfDayNow()), true);
}

void TForm1::IrasymasNeatsakytas(uint32_t, MODBUS_BODY *)
{
    SetWriteStatus(tr("Keitiklis neatsakė į įrašą (%1); patikrinkite ryšį ir perduokite dar kartą").arg(TimeOfDayNow()),
                   true);
}

void TForm1::IrasymasAtmestas(uint32_t ExceptionCode, uint32_t, uint32_t StartRegister)
{
    SetWriteStatus(tr("Keitiklis atmetė įrašą į registrą %1: %2 (%3)")
                       .arg(StartRegister)
                       .arg(ModbusExceptionText(ExceptionCode), TimeOfDayNow()),
                   true);
}

void TForm1::PerleidimasIssiustas(uint32_t, MODBUS_BODY *)
{
    SetWriteStatus(tr("Perleidimo komanda priimta %1; keitiklis pasileidžia iš naujo").arg(TimeOfDayNow()));
}
