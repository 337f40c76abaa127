// The converter's clock on the configuration page: what the clock controller reads is shown
// here, and the button sets it.

#include "app/main_window.h"
#include "core/device_time.h"
#include "session/clock_controller.h"

#include <QLabel>

void TForm1::NuskaitytiLaika(const RequestId &id)
{
    // A read-back's read counts with it, and hands its reply to the clock; else the clock's own.
    if (id.owner != RequestOwner::ReadBack) {
        ConverterClock->NuskaitytiLaika();
        return;
    }
    ReadRegisters(RegLaikas, 2,
                  {.OnReply = SessionReply<&TForm1::ReadBackClockReply>(this),
                   .OnNoReply = SessionReply<&TForm1::ReadBackUnanswered>(this),
                   .OnError = SessionError<&TForm1::ReadBackRefused>(this)},
                  id);
}

void TForm1::ReadBackClockReply(const RequestId &Id, MODBUS_BODY *Reply)
{
    if (!ConverterClock->TakeReply(Reply)) {
        ReadBackRequestEnded(Id, false);
        return;
    }
    MarkReadBackPiece(ReadBackPiece::Clock, Id);
    ReadBackRequestEnded(Id, true);
}

void TForm1::ShowClock()
{
    if (ConverterClock->Seconds() < 0 || DeferPageWork(PageWork::Clock))
        return;
    TxLaikas->setText(FormatWallClock(DeviceTimeToDateTime(uint32_t(ConverterClock->Seconds()))));
}

void TForm1::ShowClockRefused(const QString &rawValue)
{
    TxLaikas->setToolTip(rawValue.isEmpty() ? QString()
                                            : tr("Keitiklis pateikė netinkamą reikšmę (%1); ji neparodyta").arg(rawValue));
}

void TForm1::NustatytiLaika(QObject *)
{
    // The computer's local wall-clock time as it stands, without any daylight-saving correction.
    ConverterClock->NustatytiLaika(DateTimeToDeviceTime(CurrentWallClock()));
}

void TForm1::LaikasNustatytas()
{
    // The clock is read on every tick of this page: the next read shows what the converter holds.
    SetWriteStatus(tr("Keitiklio laikas nustatytas %1")
                       .arg(TimeOfDayNow()));
}

void TForm1::CreateConfigurationControllers()
{
    ConverterClock = new ClockController(Session, this, this);
    ConverterClock->setObjectName(QStringLiteral("ConverterClock"));
    connect(ConverterClock, &ClockController::ClockRead, this, [this] { ShowClock(); });
    connect(ConverterClock, &ClockController::ClockRefusedChanged, this, &TForm1::ShowClockRefused);
    connect(ConverterClock, &ClockController::ClockSet, this, &TForm1::LaikasNustatytas);
    connect(ConverterClock, &ClockController::SetUnanswered, this, [this] { IrasymasNeatsakytas(0, nullptr); });
    connect(ConverterClock, &ClockController::SetRefused, this,
            [this](uint32_t code, uint32_t start) { IrasymasAtmestas(code, 0, start); });
}
