// The 2-second poll: what is asked of the converter follows the page on view.

#include "app/main_window.h"
#include "core/converter_registers.h"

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
        TikrintiPaieska();
    if (page == TabEsamos && !EsamuApklausaVyksta)
        NuskaitytiEsamas();
    if (page == TabDiagnostika)
        NuskaitytiDiagnostika();
    // A page that asks nothing (no meters on the values page) must not leave the notice up for
    // good: while it shows, the converter is probed with a read that changes nothing on screen.
    if (NoLinkShown() && Session->HandedOver() == handedOverBefore)
        ReadRegisters(RegVersija, 1, {}, {RequestOwner::LinkProbe});
}
