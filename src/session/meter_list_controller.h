#pragma once
// The converter's meter list: read in chunks (on its own, or as the last piece of a configuration
// read-back, which asks it for the chunks still missing), and written (the count, the address
// chunks, the index chunks) with the read after the write that tells what the converter holds.

#include "core/converter_registers.h"
#include "core/meter_address.h"
#include "session/configuration_controller.h"
#include "session/configuration_record.h"
#include "session/converter_session.h"

#include <QObject>
#include <QString>
#include <array>
#include <bitset>
#include <cstdint>

struct ConverterData;

class MeterListController : public QObject, public MeterListReadBack {
    Q_OBJECT
public:
    MeterListController(ConverterSession *session, ConverterData *data, ConfigurationRecord *record,
                        ConfigurationController *configuration, QObject *parent = nullptr);

    // ---- Reading ----
    // list: the list's own read, or a read-back's (each chunk's read carries it with the chunk's
    // first slot as its item).
    void NuskaitytiSkaitikliuAdresus(const RequestId &list = {RequestOwner::MeterList});
    // Only the chunks of the read under way that have not come yet (the count first when it has
    // not come either).
    void ReadMissingMeterList(const RequestId &list);
    // Every slot's address and index read since the count (the read-back's piece), or only the
    // counted ones (the list on screen).
    bool MeterListReadWhole() const;
    bool MeterListShownWhole() const;
    // The replies of the list's reads: the count, an address chunk, an index chunk (a chunk's
    // first slot is its request's item).
    void PriimtasSkaitikliuKiekis(const RequestId &Id, MODBUS_BODY *Reply);
    void PriimtiSkaitikliuAdresai(const RequestId &Id, MODBUS_BODY *Reply);
    void PriimtiSkaitikliuIndeksai(const RequestId &Id, MODBUS_BODY *Reply);
    // The raw count of the last read when it was beyond the layout's slots (read as the slots;
    // empty: none).
    const QString &CountRefused() const { return countRefused_; }

    // MeterListReadBack
    void ForgetListRead(bool otherConverter) override;
    bool ListReadWhole() const override { return MeterListReadWhole(); }
    void ReadMissingList(const RequestId &readBack) override { ReadMissingMeterList(readBack); }

    // ---- Writing ----
    // Writes `list` (at most the layout's slots: false, nothing sent, when it holds more), then
    // reads it back.
    bool PerduotiSkaitikliuAdresus(const std::vector<ProfileMeter> &list);
    bool WriteRunning() const { return write_.active; }
    // Entries whose count, address and index writes were all answered, of the last write.
    int ListEntriesConfirmedByWrites() const;

signals:
    // The count read (refused: CountRefused() tells); the list's source or refusal changed.
    void CountRead(int count);
    void ListSourceChanged();
    // Entries read: addresses (completesList: the counted ones are all in now), then indexes.
    void AddressesRead(int first, int count, bool completesList);
    void IndexesRead(int first, int count);
    // An empty list read in place of another converter's: the list held was emptied.
    void ListEmptied();
    // A slot read to hold another meter than this converter's list held there before (a list
    // sent, a profile applied, a search adopted, another tool's write).
    void MeterReplaced(int meter);
    // A write's outcome for the status line, and the write's end (its read after the write told,
    // or failed).
    void WriteStatus(const QString &text, bool problem);
    // The list's own read (not a read-back's) has ended: every request of it answered or not;
    // whole: the counted entries all came.
    void ListReadEnded(bool whole);
    // A list write begins (`list` is what is sent); how it ended, just before ListWriteEnded.
    void ListWriteStarted(const std::vector<ProfileMeter> &list);
    void ListWriteJudged(WriteVerdict verdict);
    void ListWriteEnded();

private:
    template <auto Handler>
    RequestHandlers ReadHandlers(const RequestId &list);
    void ReadComplete();
    void SkaitikliaiPerduoti(const RequestId &Id, MODBUS_BODY *Reply);
    void ListWriteAnswered(const RequestId &Id, MODBUS_BODY *Reply);
    void ListWriteUnanswered(const RequestId &Id, MODBUS_BODY *Reply);
    void ListWriteRefused(const RequestId &Id, uint32_t ExceptionCode, uint32_t FunctionCode, uint32_t StartRegister);
    void ListIndexesUnanswered(const RequestId &Id, MODBUS_BODY *Reply);
    void ListIndexesRefused(const RequestId &Id, uint32_t ExceptionCode, uint32_t FunctionCode,
                            uint32_t StartRegister);
    void ListCheckFailed(const RequestId &Id, MODBUS_BODY *Reply);
    void ListCheckRefused(const RequestId &Id, uint32_t, uint32_t, uint32_t);
    void OwnReadFailed(const RequestId &Id, MODBUS_BODY *Reply);
    void OwnReadRefused(const RequestId &Id, uint32_t, uint32_t, uint32_t);
    // Hands a read of the list over, counting it when it is the list's own.
    void ReadList(const RequestId &id, int start, int count, const RequestHandlers &handlers);
    void OwnReadEnded(const RequestId &id);
    void ListReadAfterWrite();
    int ListEntriesHeldAsSent() const;

    ConverterSession *session_;
    ConverterData *data_;
    ConfigurationRecord *record_;
    ConfigurationController *configuration_;

    // The read under way: its count (-1: not come), and the slots whose address and index have
    // come since.
    int readCount_ = -1;
    std::bitset<MaxMeters> addressesSeen_;
    std::bitset<MaxMeters> indexesSeen_;
    // Slots whose address this converter was read to hold: a different one read there later is
    // another meter in that row.
    std::bitset<MaxMeters> addressesKnown_;
    QString countRefused_;
    int ownReads_ = 0;      // the list's own reads on their way

    // A list sent: each write's end, and the read after them that tells what the converter holds.
    struct ListWrite {
        bool active = false;
        int count = 0;                                       // entries sent
        std::array<int16_t, MaxMeters> indexes{};            // as sent
        std::array<SkaitiklioAdresas, MaxMeters> addresses{};
        int layoutCount = 0, layoutAddresses = 0, layoutIndexes = 0;
        int outstanding = 0;                                 // writes not ended yet
        bool countWritten = false;
        std::bitset<MaxMeters> addressWritten, indexWritten; // entries whose writes were answered
        bool unanswered = false;
        int refusedCode = -1;                                // the first refusal's exception code
        int refusedRegister = 0;
    } write_;
};
