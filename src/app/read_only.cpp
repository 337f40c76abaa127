// The window in read-only mode: the controls that would write are shut with the reason, and the
// converter itself refuses to send a write (the one gate every request passes), so that a key or
// a handler reached another way sends nothing either.

#include "app/main_window.h"
#include "session/converter.h"

#include <QAction>
#include <QPushButton>

void TForm1::HoldWrites()
{
    Keitiklis->SetReadOnly(true);
    const QString tip = tr("Tik skaitymo režimas (%1): į keitiklį nieko nerašoma.").arg(readOnlyWhy_);
    for (QPushButton *button : {LMDButton1, LMDButton2, LMDButton3, LMDButton4, LMDButton5, LMDButton7, LMDButton8,
                                BtPerduotiLaika, BtAtliktiPaieska, BtFiksuotiSurastus}) {
        if (!button)
            continue;
        button->setEnabled(false);
        button->setToolTip(tip);
    }
    if (AcIrasytiVisaProfili) {
        AcIrasytiVisaProfili->setEnabled(false);
        AcIrasytiVisaProfili->setToolTip(tip);
        // A menu shows an action's status tip, not its tooltip.
        AcIrasytiVisaProfili->setStatusTip(tip);
        AcIrasytiVisaProfili->setText(AcIrasytiVisaProfili->text() + tr(" (tik skaitymas)"));
    }
    SetWriteStatus(tr("Tik skaitymo režimas: %1").arg(readOnlyWhy_));
}
