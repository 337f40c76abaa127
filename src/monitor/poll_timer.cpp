// The 2-second poll: what is asked of the converter follows the page on view.

#include "app/main_window.h"

#include <QTabWidget>

void TForm1::SystemTimer(QObject *)
{
    // The link state is not looked at: while the converter is silent the page on view is still
    // polled, and the component keeps a single probe on the line.
    QWidget *const page = PgMain->currentWidget();
    if (page == TabKonfiguravimas)
        NuskaitytiLaika();
    if (page == TabPaieska)
        TikrintiPaieska();
    if (page == TabEsamos && !EsamuApklausaVyksta)
        NuskaitytiEsamas();
    if (page == TabDiagnostika)
        NuskaitytiDiagnostika();
}
