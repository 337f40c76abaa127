// The converter's clock on the configuration page.

#include "app/main_window.h"
#include "core/converter_registers.h"
#include "core/device_time.h"
#include "link/big_endian.h"

#include <QLabel>

void TForm1::NuskaitytiLaika(uint32_t tag)
{
    // tag: a read-back's, which counts this read with it; 0 for the poll's own read.
    ReadRegisters(RegLaikas, 2,
                  {.OnReply = ReplyHandler<&TForm1::PriimtasLaikas>(this),
                   .OnNoReply = tag ? ReplyHandler<&TForm1::ReadBackUnanswered>(this) : NoReplyHandler,
                   .OnError = tag ? ErrorHandler<&TForm1::ReadBackRefused>(this) : NoErrorHandler},
                  tag);
}

void TForm1::PriimtasLaikas(uint32_t, MODBUS_BODY *Reply)
{
    const uint32_t seconds = ReadLongBE(Reply->Data);
    // A count past the dates the converter's calendar names is no clock it keeps: the page keeps
    // the time it showed, and says why.
    if (seconds > LastClockSecond) {
        clockRefused_ = QString::number(seconds);
        TxLaikas->setToolTip(tr("Keitiklis pateikė netinkamą reikšmę (%1); ji neparodyta").arg(clockRefused_));
        ReadBackRequestEnded(Reply->Tag, false);
        return;
    }
    if (!clockRefused_.isEmpty()) {
        clockRefused_.clear();
        TxLaikas->setToolTip(QString());
    }
    clockShown_ = seconds;
    ShowClock();
    MarkReadBackPiece(ReadBackPiece::Clock, Reply->Tag);
    ReadBackRequestEnded(Reply->Tag, true);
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
                   {.OnReply = ReplyHandler<&TForm1::LaikasNustatytas>(this),
                    .OnNoReply = ReplyHandler<&TForm1::IrasymasNeatsakytas>(this),
                    .OnError = ErrorHandler<&TForm1::IrasymasAtmestas>(this)});
}

void TForm1::LaikasNustatytas(uint32_t, MODBUS_BODY *)
{
    // The clock is read on every tick of this page: the next read shows what the converter holds.
    SetWriteStatus(tr("Keitiklio laikas nustatytas %1")
                       .arg(TimeOfDayNow()));
}
