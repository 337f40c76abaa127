#pragma once
// The converter's M-Bus counters and the byte sequence it last captured, read at every poll of
// the diagnostics page into ConverterData.

#include "session/converter_data.h"
#include "session/converter_session.h"

#include <QObject>

class DiagnosticsController : public QObject {
    Q_OBJECT
public:
    enum class Purpose : uint16_t { Counters, CaptureLength, Capture };
    // Sequences shorter than this are not worth a read.
    static constexpr int ShortestCapture = 11;

    DiagnosticsController(ConverterSession *session, ConverterData *data, QObject *parent = nullptr);

    // Asks for the counters and the captured sequence's length (the sequence itself follows the
    // length). No in-progress flag: every poll asks again.
    void Poll();

    void PriimtaStatistika(uint32_t, MODBUS_BODY *Reply);
    void PriimtasGrupesIlgis(uint32_t, MODBUS_BODY *Reply);
    void PriimtaGrupe(const RequestId &Id, MODBUS_BODY *Reply);
    void NeraAtsakymo(const RequestId &Id, MODBUS_BODY *Reply);
    void Atmesta(const RequestId &Id, uint32_t, uint32_t, uint32_t);

signals:
    // PriimtaTeisingai, PriimtaSuKlaidomis and NegautaAtsakymu hold a new reading.
    void CountersRead();
    // GrupesBaitai holds `shown` bytes of a sequence; cut: the sequence was longer than that.
    void SequenceCaptured(int shown, bool cut);
    // Every request of the polls asked so far has ended, answered or not.
    void PollEnded();

private:
    void Ask(const RequestId &id, uint16_t start, int count, RequestReplyHandler reply);
    void Ended();
    int outstanding_ = 0;
    ConverterSession *session_;
    ConverterData *data_;
};
