#pragma once
// The converter's clock: read at a poll (or as a piece of a configuration read-back, which hands
// the reply over), and set to the computer's wall-clock time.

#include "session/converter_session.h"

#include "session/write_verdict.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <cstdint>

struct ConverterData;

class ClockController : public QObject {
    Q_OBJECT
public:
    ClockController(ConverterSession *session, ConverterData *data, QObject *parent = nullptr);

    // The clock's own read (the configuration page's poll). While one is on its way no other is
    // asked for: a slow converter's polls do not queue up behind each other.
    void NuskaitytiLaika();
    bool ReadRunning() const { return reading_; }
    // A reply to a read of the clock registers, whoever asked: false when the value is no date of
    // the converter's calendar (the time shown stays, and RefusedValue tells the count).
    bool TakeReply(const MODBUS_BODY *reply);
    // Sets the converter's clock to `deviceSeconds`; an answered set is checked by the clock's
    // next read (SetJudged).
    void NustatytiLaika(uint32_t deviceSeconds);
    // A clock read after an answered set holds what was set when it is within this many seconds
    // of it (the seconds since the set added).
    static constexpr int SetTolerance = 2;

    // The clock as last read (-1: never), and the raw value of the last read refused (empty
    // once a good one came).
    qint64 Seconds() const { return seconds_; }
    const QString &RefusedValue() const { return refused_; }

signals:
    // A good reading; or a reading refused for its range (the time shown stays).
    void ClockRead(qint64 seconds);
    void ClockRefusedChanged(const QString &rawValue);
    // The clock's own read ended: answered (a date, or a count that is no date: RefusedValue()
    // tells), or not (unanswered or refused).
    void ReadEnded(bool answered);
    // A set begins (the converter's seconds written); then the set command: answered, unanswered
    // or refused.
    void SetStarted(uint32_t deviceSeconds);
    void ClockSet();
    void SetUnanswered();
    void SetRefused(uint32_t exceptionCode, uint32_t startRegister);
    // An answered set judged by the read after it: Confirmed, Differs (another time, or no date),
    // or Unconfirmed (the read not answered).
    void SetJudged(WriteVerdict verdict);

private:
    void PriimtasLaikas(const RequestId &id, MODBUS_BODY *reply);
    void NeraLaiko(const RequestId &id, MODBUS_BODY *reply);
    void LaikasAtmestas(const RequestId &id, uint32_t exceptionCode, uint32_t functionCode, uint32_t startRegister);
    void LaikasNustatytas(const RequestId &id, MODBUS_BODY *reply);
    void SetNotReplied(const RequestId &id, MODBUS_BODY *reply);
    void SetNotTaken(const RequestId &id, uint32_t exceptionCode, uint32_t functionCode, uint32_t startRegister);
    void JudgeSet(bool answered, bool isDate);

    ConverterSession *session_;
    ConverterData *data_;
    qint64 seconds_ = -1;
    QString refused_;
    bool reading_ = false;
    // An answered set waiting for its check read: what was set, and since when.
    bool checking_ = false;
    uint32_t setTo_ = 0;
    QElapsedTimer sinceSet_;
};
