#pragma once
// The converter searches its M-Bus line by itself: this starts the search, mirrors its state at
// every poll, fetches the meters found once per finished search and has the converter adopt them.

#include "session/converter_data.h"
#include "session/converter_session.h"
#include "session/write_verdict.h"

#include <QObject>
#include <array>
#include <cstdint>

class MeterSearchController : public QObject {
    Q_OBJECT
public:
    enum class Purpose : uint16_t { Start, State, Progress, FoundCount, FoundList, Adopt };
    enum State : int16_t { Idle = 0, Running = 1, Finished = 2 };

    MeterSearchController(ConverterSession *session, ConverterData *data, QObject *parent = nullptr);

    // The converter starts a new search; its list is fetched once it has finished, even if no
    // poll sees it running.
    void Start();
    // Asks for the state (and, by it, the progress and the meters found).
    void Poll();
    // The converter replaces its meter list with the meters found.
    void Adopt();

    // The progress block as last read: the converter's position on the line and the selection
    // it sends.
    int Position() const { return position_; }
    const std::array<uint8_t, 8> &Command() const { return command_; }

    void PriimtaPaieskosBusena(uint32_t, MODBUS_BODY *Reply);
    void PriimtaPaieskosEiga(uint32_t, MODBUS_BODY *Reply);
    void NuskaitytiRastuKieki();
    void PriimtasRastuKiekis(uint32_t, MODBUS_BODY *Reply);
    void PriimtiRastiAdresai(const RequestId &Id, MODBUS_BODY *Reply);
    void StartAnswered(const RequestId &Id, MODBUS_BODY *Reply);
    void StartUnanswered(const RequestId &Id, MODBUS_BODY *Reply);
    void StartRefused(const RequestId &Id, uint32_t ExceptionCode, uint32_t FunctionCode, uint32_t StartRegister);
    // The exception code of the last start or adoption refused (0: none).
    uint32_t RefusalCode() const { return refusalCode_; }
    void AdoptAnswered(const RequestId &Id, MODBUS_BODY *Reply);
    void AdoptUnanswered(const RequestId &Id, MODBUS_BODY *Reply);
    void AdoptRefused(const RequestId &Id, uint32_t ExceptionCode, uint32_t FunctionCode, uint32_t StartRegister);

signals:
    // The start command ended: answered (Unconfirmed: the state read tells the rest), not
    // answered, or refused (RefusalCode() tells the exception).
    void StartEnded(WriteVerdict verdict);
    // The adoption's write ended: answered (Unconfirmed until the list is read again), not
    // answered, or refused.
    void AdoptEnded(WriteVerdict verdict);
    // PaieskosBusena holds the state read.
    void StateRead();
    void ProgressRead();
    // The count the converter reports (RastuKiekis holds the part of it that is fetched).
    void FoundCountRead(int reported);
    // RastiAdresai (or RastuKiekis) changed.
    void FoundListChanged();

private:
    ConverterSession *session_;
    ConverterData *data_;
    int position_ = 0;
    std::array<uint8_t, 8> command_{};
    // The fetch under way (its reads carry it as their run), and its chunks still awaited (bit
    // k: the chunk of found meters from 20 k).
    uint32_t fetch_ = 0;
    uint32_t awaited_ = 0;
    uint32_t refusalCode_ = 0;
};
