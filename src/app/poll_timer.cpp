// The 2-second poll: what is asked of the converter follows the page on view; the controllers
// make the requests.

#include "app/main_window.h"
#include "app/values_watch.h"
#include "session/configuration_controller.h"
#include "session/current_values_controller.h"
#include "session/diagnostics_controller.h"
#include "session/meter_search_controller.h"

#include <QTabWidget>

void TForm1::SystemTimer(QObject *)
{
    // The link state is not looked at: while the converter is silent the page on view is still
    // polled, and the link keeps a single probe on the line.
    QWidget *const page = PgMain->currentWidget();
    const quint64 handedOverBefore = Keitiklis->HandedOver();
    // A read-back not yet whole keeps the line: the clock waits for it, and what it misses is
    // asked for again here rather than behind a clock read.
    if (page == TabKonfiguravimas) {
        if (ReadBackIncomplete())
            Keitiklis->Configuration()->RetryIncompleteReadBack();
        if (!Keitiklis->ReadBackRunning())
            NuskaitytiLaika();
    }
    if (page == TabPaieska)
        TikrintiPaieska();
    if (page == TabEsamos && !Data().EsamuApklausaVyksta)
        NuskaitytiEsamas();
    if (page == TabDiagnostika)
        NuskaitytiDiagnostika();
    // A page that asks nothing (no meters on the values page) must not leave the notice up for
    // good: while it shows, the converter is probed with a read that changes nothing on screen.
    if (NoLinkShown() && Keitiklis->HandedOver() == handedOverBefore)
        Keitiklis->Probe();
    Watch->Tick();
    AgeStatusLine();
}
