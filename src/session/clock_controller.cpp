#include "session/clock_controller.h"

#include "core/converter_registers.h"
#include "core/big_endian.h"
#include "session/converter_data.h"

ClockController::ClockController(ConverterSession *session, ConverterData *data, QObject *parent)
    : QObject(parent), session_(session), data_(data)
{
}

void ClockController::NuskaitytiLaika()
{
    if (reading_)
        return;
    reading_ = session_->Read({RequestOwner::Clock}, RegLaikas, 2,
                              {.OnReply = SessionReply<&ClockController::PriimtasLaikas>(this),
                               .OnNoReply = SessionReply<&ClockController::NeraLaiko>(this),
                               .OnError = SessionError<&ClockController::LaikasAtmestas>(this)});
}

void ClockController::PriimtasLaikas(const RequestId &, MODBUS_BODY *reply)
{
    reading_ = false;
    const bool isDate = TakeReply(reply);
    JudgeSet(reply->RegisterCount >= 2, isDate);
    emit ReadEnded(reply->RegisterCount >= 2);
}

void ClockController::NeraLaiko(const RequestId &, MODBUS_BODY *)
{
    reading_ = false;
    JudgeSet(false, false);
    emit ReadEnded(false);
}

void ClockController::LaikasAtmestas(const RequestId &, uint32_t, uint32_t, uint32_t)
{
    reading_ = false;
    JudgeSet(false, false);
    emit ReadEnded(false);
}

void ClockController::JudgeSet(bool answered, bool isDate)
{
    if (!checking_)
        return;
    checking_ = false;
    if (!answered) {
        emit SetJudged(WriteVerdict::Unconfirmed);
        return;
    }
    const qint64 expected = qint64(setTo_) + sinceSet_.elapsed() / 1000;
    const bool held = isDate && seconds_ >= qint64(setTo_) - SetTolerance && seconds_ <= expected + SetTolerance;
    emit SetJudged(held ? WriteVerdict::Confirmed : WriteVerdict::Differs);
}

bool ClockController::TakeReply(const MODBUS_BODY *reply)
{
    if (reply->RegisterCount < 2)
        return false;
    const uint32_t seconds = ReadLongBE(reply->Data);
    // A count past the dates the converter's calendar names is no clock it keeps: the time shown
    // stays, and the page says why.
    if (seconds > LastClockSecond) {
        refused_ = QString::number(seconds);
        emit ClockRefusedChanged(refused_);
        return false;
    }
    if (!refused_.isEmpty()) {
        refused_.clear();
        emit ClockRefusedChanged(refused_);
    }
    seconds_ = seconds;
    emit ClockRead(seconds_);
    return true;
}

void ClockController::NustatytiLaika(uint32_t deviceSeconds)
{
    checking_ = false;
    setTo_ = deviceSeconds;
    emit SetStarted(deviceSeconds);
    // High word first, as every 32-bit value of the converter.
    session_->Write({RequestOwner::Clock}, RegLaikas,
                    {static_cast<uint16_t>(deviceSeconds >> 16), static_cast<uint16_t>(deviceSeconds & 0xFFFF)},
                    {.OnReply = SessionReply<&ClockController::LaikasNustatytas>(this),
                     .OnNoReply = SessionReply<&ClockController::SetNotReplied>(this),
                     .OnError = SessionError<&ClockController::SetNotTaken>(this)});
}

void ClockController::LaikasNustatytas(const RequestId &, MODBUS_BODY *)
{
    // An answer says the converter took the request, not that its clock holds the time: the read
    // after it tells. A read asked after the set and still on its way tells as well.
    checking_ = true;
    sinceSet_.start();
    emit ClockSet();
    NuskaitytiLaika();
    if (!reading_)
        JudgeSet(false, false);
}

void ClockController::SetNotReplied(const RequestId &, MODBUS_BODY *)
{
    emit SetUnanswered();
}

void ClockController::SetNotTaken(const RequestId &, uint32_t exceptionCode, uint32_t, uint32_t startRegister)
{
    emit SetRefused(exceptionCode, startRegister);
}
