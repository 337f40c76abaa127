// The converter's clock on the configuration page.

#include "app/main_window.h"
#include "core/converter_registers.h"
#include "core/device_time.h"
#include "link/big_endian.h"

#include <QLabel>

void TForm1::NuskaitytiLaika(const RequestId &id)
{
    // id: a read-back's, which counts this read with it, or the clock's own read at a poll.
    const bool readBack = id.owner == RequestOwner::ReadBack;
    ReadRegisters(RegLaikas, 2,
                  {.OnReply = SessionReply<&TForm1::PriimtasLaikas>(this),
                   .OnNoReply = readBack ? SessionReply<&TForm1::ReadBackUnanswered>(this) : RequestReplyHandler{},
                   .OnError = readBack ? SessionError<&TForm1::ReadBackRefused>(this) : RequestErrorHandler{}},
                  id);
}

void TForm1::PriimtasLaikas(const RequestId &Id, MODBUS_BODY *Reply)
{
    const uint32_t seconds = ReadLongBE(Reply->Data);
    // A count past the dates the converter's calendar names is no clock it keeps: the page keeps
    // the time it showed, and says why.
    if (seconds > LastClockSecond) {
        clockRefused_ = QString::number(seconds);
        TxLaikas->setToolTip(tr("Keitiklis pateikė netinkamą reikšmę (%1); ji neparodyta").arg(clockRefused_));
        ReadBackRequestEnded(Id, false);
        return;
    }
    if (!clockRefused_.isEmpty()) {
        clockRefused_.clear();
        TxLaikas->setToolTip(QString());
    }
    clockShown_ = seconds;
    ShowClock();
    MarkReadBackPiece(ReadBackPiece::Clock, Id);
    ReadBackRequestEnded(Id, true);
}

void TForm1::ShowClock()
{
    if (clockShown_ < 0 || DeferPageWork(PageWork::Clock))
        return;
    TxLaikas->setText(FormatWallClock(DeviceTimeToDateTime(uint32_t(clockShown_))));
}

void TForm1::NustatytiLaika(QObject *)
{
    // The computer's local wall-clock time as it stands, without any daylight-saving correction.
    const uint32_t now = DateTimeToDeviceTime(CurrentWallClock());
    // High word first, as every 32-bit value of the converter; nothing is read back.
    WriteRegisters(RegLaikas, {static_cast<uint16_t>(now >> 16), static_cast<uint16_t>(now & 0xFFFF)},
                   {.OnReply = SessionReply<&TForm1::LaikasNustatytas>(this),
                    .OnNoReply = SessionReply<&TForm1::IrasymasNeatsakytas>(this),
                    .OnError = SessionError<&TForm1::IrasymasAtmestas>(this)},
                   {RequestOwner::Clock});
}

void TForm1::LaikasNustatytas(uint32_t, MODBUS_BODY *)
{
    // The clock is read on every tick of this page: the next read shows what the converter holds.
    SetWriteStatus(tr("Keitiklio laikas nustatytas %1")
                       .arg(TimeOfDayNow()));
}
