// The 2-second poll: what is asked of the converter follows the page on view; the controllers
// make the requests.

#include "app/main_window.h"
#include "core/converter_registers.h"
#include "session/current_values_controller.h"
#include "session/diagnostics_controller.h"
#include "session/meter_search_controller.h"

#include <QTabWidget>

void TForm1::SystemTimer(QObject *)
{
    // The link state is not looked at: while the converter is silent the page on view is still
    // polled, and the component keeps a single probe on the line.
    QWidget *const page = PgMain->currentWidget();
    const quint64 handedOverBefore = Session->HandedOver();
    if (page == TabKonfiguravimas)
        NuskaitytiLaika();
    if (page == TabPaieska)
        MeterSearch->Poll();
    if (page == TabEsamos && !EsamuApklausaVyksta)
        Values->NuskaitytiEsamas();
    if (page == TabDiagnostika)
        Diagnostics->Poll();
    // A page that asks nothing (no meters on the values page) must not leave the notice up for
    // good: while it shows, the converter is probed with a read that changes nothing on screen.
    if (NoLinkShown() && Session->HandedOver() == handedOverBefore)
        Session->Read({RequestOwner::LinkProbe}, RegVersija, 1);
    WatchTick();
}
