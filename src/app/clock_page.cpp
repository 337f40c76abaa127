// The converter's clock on the configuration page: what the clock controller reads is shown
// here, and the button sets it.

#include "app/main_window.h"
#include "app/page_refresh.h"
#include "core/device_time.h"
#include "session/clock_controller.h"

#include <QLabel>
#include <algorithm>

void TForm1::NuskaitytiLaika()
{
    // The clock's own read (a read-back reads the clock as one of its pieces).
    Keitiklis->Clock()->NuskaitytiLaika();
}

void TForm1::ShowClock()
{
    if (Keitiklis->Clock()->Seconds() < 0 || Refresh->Defer(PageWork::Clock))
        return;
    TxLaikas->setText(FormatWallClock(DeviceTimeToDateTime(uint32_t(Keitiklis->Clock()->Seconds()))));
}

void TForm1::ShowClockRefused(const QString &rawValue)
{
    // A count that is no date (the converter's calendar ends before it) is said as such, never
    // shown as a time: the button below mends it.
    if (!rawValue.isEmpty())
        TxLaikas->setText(tr("ne data (%1)").arg(rawValue));
    ShowHeardState();
}

void TForm1::NustatytiLaika(QObject *)
{
    // The computer's local wall-clock time as it stands, without any daylight-saving correction.
    Keitiklis->Clock()->NustatytiLaika(DateTimeToDeviceTime(CurrentWallClock()));
}

void TForm1::LaikasNustatytas()
{
    // Answered only: the read after it tells whether the clock holds the time.
    SetWriteStatus(tr("Laikas įrašytas, tikrinamas (%1)").arg(TimeOfDayNow()));
}

void TForm1::ClockSetJudged(WriteVerdict verdict)
{
    switch (verdict) {
    case WriteVerdict::Confirmed:
        SetWriteStatus(tr("Laikas nustatytas ir patikrintas %1").arg(TimeOfDayNow()));
        break;
    case WriteVerdict::Differs:
    {
        const ClockController *clock = Keitiklis->Clock();
        const QString shown = !clock->RefusedValue().isEmpty()
            ? tr("ne data (%1)").arg(clock->RefusedValue())
            : FormatWallClock(DeviceTimeToDateTime(uint32_t(std::max<qint64>(0, clock->Seconds()))));
        SetWriteStatus(tr("Laikas nenustatytas: keitiklis rodo %1 (%2)").arg(shown, TimeOfDayNow()), true);
    }
        break;
    default:
        SetWriteStatus(tr("Laikas įrašytas, bet nepatikrintas: laikrodis neperskaitytas (%1)")
                           .arg(TimeOfDayNow()),
                       true);
        break;
    }
}
