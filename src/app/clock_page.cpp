// The converter's clock on the configuration page: what the clock controller reads is shown
// here, and the button sets it.

#include "app/main_window.h"
#include "app/page_refresh.h"
#include "core/device_time.h"
#include "session/clock_controller.h"

#include <QLabel>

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
    // The clock is read on every tick of this page: the next read shows what the converter holds.
    SetWriteStatus(tr("Keitiklio laikas nustatytas %1").arg(TimeOfDayNow()));
}
