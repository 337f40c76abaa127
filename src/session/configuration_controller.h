#pragma once
// The converter's settings: the full read-back (its runs, pieces and retries) and the group
// writes with the reads that check them, the address move over TCP/IP and the restart command.
//
// The requests of one read-back carry the read-back as their owner and its generation as their
// run (a chunked read's first slot as its item). A run has ended when none of its requests is in
// flight any more; one that ends with a piece missing (a reply lost, refused or out of its
// register's range) is run again when the converter next answers, for the missing pieces only, so
// that on a lossy line every piece gets its turn. Requests of other owners, or of another run,
// end nothing of it, whatever their run number.

#include "session/configuration_record.h"
#include "session/write_verdict.h"
#include "session/converter_session.h"

#include <QObject>
#include <QString>
#include <bitset>
#include <cstdint>
#include <functional>
#include <vector>

struct ConverterData;
class ClockController;

// What a read-back needs of the meter list, whose reads are the list's own.
class MeterListReadBack {
public:
    virtual ~MeterListReadBack() = default;
    // Nothing of the list counts as read any more: a new read-back, or (otherConverter) the list
    // held is another converter's.
    virtual void ForgetListRead(bool otherConverter) = 0;
    // Every slot's address and index read since the count.
    virtual bool ListReadWhole() const = 0;
    // Reads what has not come yet, each request as a piece of `readBack`.
    virtual void ReadMissingList(const RequestId &readBack) = 0;
};

// The converter's address as the link uses it: over TCP/IP the unit id every request goes to.
struct ConverterAddressLink {
    std::function<bool()> overTcp;
    std::function<int()> address;
    std::function<void(int)> setAddress;   // in force from the next request on
};


// The read that checks a group's write (the one test of it).
inline bool IsWriteCheck(const RequestId &id)
{
    return id.owner == RequestOwner::ParameterWrite && id.PurposeIs(ParameterWritePurpose::Check);
}

class ConfigurationController : public QObject {
    Q_OBJECT
public:
    ConfigurationController(ConverterSession *session, ConverterData *data, ConfigurationRecord *record,
                            ClockController *clock, ConverterAddressLink link, QObject *parent = nullptr);

    void SetMeterList(MeterListReadBack *list) { list_ = list; }
    // Whether a run that read something new but not all is run again at once (unset: no; it runs
    // again when RetryIncompleteReadBack is called).
    void SetRetryAtOnce(std::function<bool()> rule) { retryAtOnce_ = std::move(rule); }

    // ---- Read-back ----
    // Every piece anew.
    void NuskaitytiKonfiguracija();
    // An incomplete read-back again, for its missing pieces (at most a few runs in a row that
    // read nothing new).
    void RetryIncompleteReadBack();
    void ForgetRetries() { retries_ = 0; }
    bool ReadBackIncomplete() const { return incomplete_; }
    // A full read-back has been started and none is under way now.
    bool ReadBackDone() const;
    // The identity of the run under way, and whether a request is one of its.
    RequestId ReadBackId() const { return {RequestOwner::ReadBack, 0, 0, generation_}; }
    bool OfCurrentReadBack(const RequestId &id) const
    {
        return generation_ != 0 && id.owner == RequestOwner::ReadBack && id.run == generation_;
    }
    // A piece's request ended (answered: it read what it asked for). Ends the run when it was the
    // last of it; a request of anything else changes nothing.
    void ReadBackRequestEnded(const RequestId &id, bool answered);
    // The failure handlers of a read-back's request (also of a write's check read).
    void ReadBackUnanswered(const RequestId &Id, MODBUS_BODY *Reply);
    void ReadBackRefused(const RequestId &Id, uint32_t, uint32_t, uint32_t);

    // The groups' reads: of their own (no owner), of a read-back, or a write's check.
    void NuskaitytiApklausosLaikus(const RequestId &id = {});
    void NuskaitytiRysioParametrus(const RequestId &id = {});
    void NuskaitytiPerleidimoLaika(const RequestId &id = {});

    // ---- Writes of the values given (the converter data keeps what was read) ----
    // Over TCP/IP a new address is written at the old unit id and followed only once the
    // converter answers at the new one; over RTU it is the converter's setting only.
    void PerduotiAdresa(int address);
    void PerduotiLaikus(int period, int pause);
    void PerduotiRysioParametrus(int speedCode, int parityCode);
    void PerduotiPerleidimoLaika(int period);
    // The current values are decoded with `layout` from now on, before the converter answers.
    void PerduotiFloatSeka(int layout);
    void resetMV3();
    // The float layout the current values are decoded with: one written and not yet read back,
    // else the one read.
    int FloatLayoutInForce() const;
    // The read that checks a group's write, and the group a write or its check is of (Count:
    // none).
    static RequestId WriteCheckId(ConfigGroup group);
    static ConfigGroup WrittenGroup(const RequestId &id);

    // The texts of a write unanswered or refused, as the status line tells them.
    static QString WriteUnansweredText();
    static QString WriteRefusedText(uint32_t exceptionCode, uint32_t startRegister);

signals:
    // A group read from the converter (changed: its read state changed); a group's note of a value
    // read beyond its field's limits came or went (ConfigurationRecord::groupRefused_ holds it).
    void GroupRead(ConfigGroup group, bool changed);
    void GroupRefused(ConfigGroup group);
    // Configuration fields read (the page shows them), the identity read, another converter found.
    void ConfigurationRead();
    void IdentityRead();
    void ConverterReplaced();
    // A read-back run starts, or ends without a write to report (incomplete: a piece is missing).
    void ReadBackRunStarted();
    void ReadBackEnded(bool incomplete);
    // A read-back is over (its runs again at once included), a write to report or not.
    void ReadBackOver(bool incomplete);
    // The converter's own address read (the low byte of register 500).
    void AddressRead(int address);
    // A write's outcome for the status line.
    void WriteStatus(const QString &text, bool problem);
    // A group's write begins: `written` holds the group's part as it is sent.
    void GroupWriteStarted(ConfigGroup group, const ConverterProfile &written);
    // A group's write has ended: checked (or found unchecked), unanswered or refused; an address
    // or float layout write once the read-back it started has ended. GroupWriteJudged comes first.
    void GroupWriteJudged(ConfigGroup group, WriteVerdict verdict);
    void GroupWriteEnded(ConfigGroup group);
    // The address the settings keep changed for good.
    void AddressChanged();
    // The restart command's end: answered (Unconfirmed: nothing can be read back of it), not
    // answered, or refused.
    void RestartEnded(WriteVerdict verdict);

private:
    enum class Piece { FloatLayout, Address, Identity, Clock, PollTimes, LinkParams, RestartPeriod, Count };
    void RunAttempt();
    void ReadAfterIdentity(const RequestId &readBack);
    void MarkPiece(Piece piece, const RequestId &id);
    bool Whole() const;
    void FinishAttempt();
    void ReportReadBackWrites();
    void MarkGroupRead(ConfigGroup group);
    void NoteGroupValues(ConfigGroup group);
    // A value read beyond its field's limits (or a code no item stands for) noted for the page.
    void NoteOutOfRange(ConfigGroup group, bool outOfRange, const MODBUS_BODY *Reply);
    void Replaced();
    void CheckWrite(const RequestId &id, const MODBUS_BODY *Reply);
    void WriteCheckUnanswered(const RequestId &id);
    void WriteGroupChecked(ConfigGroup group, uint16_t start, std::initializer_list<uint16_t> values,
                           const ConverterProfile &written, RequestReplyHandler check);
    void EndGroupWrite(ConfigGroup group, WriteVerdict verdict);
    RequestHandlers WriteHandlers();

    // Reply handlers.
    void PriimtasFloatIsdestymas(const RequestId &Id, MODBUS_BODY *Reply);
    void NeraFloatIsdestymo(const RequestId &Id, uint32_t ExceptionCode, uint32_t, uint32_t);
    void PriimtasAdresas(const RequestId &Id, MODBUS_BODY *Reply);
    void PriimtaVersija(const RequestId &Id, MODBUS_BODY *Reply);
    void PriimtasLaikas(const RequestId &Id, MODBUS_BODY *Reply);
    void PriimtiApklausosLaikai(const RequestId &Id, MODBUS_BODY *Reply);
    void PriimtiRysioParametrai(const RequestId &Id, MODBUS_BODY *Reply);
    void PriimtasPerleidimoLaikas(const RequestId &Id, MODBUS_BODY *Reply);
    void IrasymasBaigtas(const RequestId &Id, MODBUS_BODY *Reply);
    void PerleidimasNeatsakytas(const RequestId &Id, MODBUS_BODY *Reply);
    void IrasymasNeatsakytas(const RequestId &Id, MODBUS_BODY *Reply);
    void IrasymasAtmestas(const RequestId &Id, uint32_t ExceptionCode, uint32_t FunctionCode, uint32_t StartRegister);
    void ApklausosLaikaiIrasyti(const RequestId &Id, MODBUS_BODY *Reply);
    void RysioParametraiIrasyti(const RequestId &Id, MODBUS_BODY *Reply);
    void PerleidimoLaikasIrasytas(const RequestId &Id, MODBUS_BODY *Reply);
    void PerleidimasIssiustas(const RequestId &Id, MODBUS_BODY *Reply);
    void AddressWriteEnded(const RequestId &Id, MODBUS_BODY *Reply);
    void AddressWriteRefused(const RequestId &Id, uint32_t ExceptionCode, uint32_t FunctionCode,
                             uint32_t StartRegister);
    void AddressCheckAnswered(const RequestId &Id, MODBUS_BODY *Reply);
    void AddressCheckFailed(const RequestId &Id, MODBUS_BODY *Reply);
    void AddressCheckRefused(const RequestId &Id, uint32_t, uint32_t, uint32_t);

    ConverterSession *session_;
    ConverterData *data_;
    ConfigurationRecord *record_;
    ClockController *clock_;
    ConverterAddressLink link_;
    MeterListReadBack *list_ = nullptr;
    std::function<bool()> retryAtOnce_;

    // The read-back: its generation (1 .. 0xFFFF, 0: none has run), the pieces read, whether the
    // run under way read anything new, runs again in a row that read nothing new.
    uint16_t generation_ = 0;
    bool incomplete_ = false;
    bool progressed_ = false;
    int retries_ = 0;
    std::bitset<size_t(Piece::Count)> pieces_;
    // The converter last read (register 600 and the factory number), to tell another one.
    bool identityKnown_ = false;
    uint16_t knownVersionRegister_ = 0;
    uint32_t knownFactoryNumber_ = 0;

    // Writes awaiting their check: the values of each group written, the address or float layout
    // written (told when the read-back they start ends), an address the converter did not confirm.
    std::array<std::vector<uint16_t>, size_t(ConfigGroup::Count)> pendingWrites_{};
    int pendingAddressWrite_ = -1;
    int pendingFloatWrite_ = -1;
    int unconfirmedAddress_ = -1;
    struct AddressMove {
        bool active = false;   // over TCP/IP: a new address written, not yet confirmed
        int from = 0;          // the unit id the converter answered at
        int to = 0;
    } addressMove_;
};
