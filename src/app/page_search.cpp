// The page "Skaitiklių paieška": the search state, its progress, the meters found and the two
// buttons.

#include "app/control_factory.h"
#include "app/grid_captions.h"
#include "app/main_window.h"
#include "widgets/string_grid.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

void TForm1::BuildSearchPage()
{
    auto *layout = new QVBoxLayout(TabPaieska);
    GrPaieskosBusena = new QGroupBox(tr("Paieškos būsena"), TabPaieska);
    SetName(GrPaieskosBusena, "GrPaieskosBusena");
    auto *stateLayout = new QVBoxLayout(GrPaieskosBusena);
    LbPaieskosBusena = new QLabel(GrPaieskosBusena);
    SetName(LbPaieskosBusena, "LbPaieskosBusena");
    QFont stateFont = LbPaieskosBusena->font();
    stateFont.setBold(true);
    LbPaieskosBusena->setFont(stateFont);
    stateLayout->addWidget(LbPaieskosBusena);

    PnPaieskosInform = new QFrame(GrPaieskosBusena);
    SetName(PnPaieskosInform, "PnPaieskosInform");
    auto *informLayout = new QGridLayout(PnPaieskosInform);
    RxPieskosPozicija = new QLabel(PnPaieskosInform);
    RxPaieskosKomanda = new QLabel(PnPaieskosInform);
    RxRastaPaieskosMetu = new QLabel(PnPaieskosInform);
    SetName(RxPieskosPozicija, "RxPieskosPozicija");
    SetName(RxPaieskosKomanda, "RxPaieskosKomanda");
    SetName(RxRastaPaieskosMetu, "RxRastaPaieskosMetu");
    informLayout->addWidget(new QLabel(tr("Pozicija:")), 0, 0);
    informLayout->addWidget(RxPieskosPozicija, 0, 1);
    informLayout->addWidget(new QLabel(tr("Komanda:")), 1, 0);
    informLayout->addWidget(RxPaieskosKomanda, 1, 1);
    informLayout->addWidget(new QLabel(tr("Rasta:")), 2, 0);
    informLayout->addWidget(RxRastaPaieskosMetu, 2, 1);
    informLayout->setColumnStretch(1, 1);
    PnPaieskosInform->setVisible(false);
    stateLayout->addWidget(PnPaieskosInform);
    GrPaieskosBusena->setMaximumWidth(420);

    auto *buttons = new QHBoxLayout;
    BtAtliktiPaieska = FlatButton(tr("Atlikti paiešką"), TabPaieska);
    SetName(BtAtliktiPaieska, "BtAtliktiPaieska");
    BtFiksuotiSurastus = FlatButton(tr("Fiksuoti surastus"), TabPaieska);
    SetName(BtFiksuotiSurastus, "BtFiksuotiSurastus");
    buttons->addWidget(BtAtliktiPaieska);
    buttons->addWidget(BtFiksuotiSurastus);
    buttons->addStretch(1);

    constexpr auto captions = WithIdentityCaptions(FoundMetersCaptions);
    GridRasti = new TAdvStringGrid(int(captions.size()), 6, TabPaieska);
    SetName(GridRasti, "GridRasti");
    SetGridColumns(GridRasti, captions, WithIdentityWidths(FoundMetersWidths));
    // Tall enough for the captions on two lines, as in the meter table.
    GridRasti->SetHeaderRowHeight(40);
    GridRasti->SetDefaultRowHeight(24);
    GridRasti->SetShowVerticalScrollBarOnly(true);
    GridRasti->setMaximumWidth(GridRasti->sizeHint().width());
    GridRasti->setVisible(false);

    layout->addWidget(GrPaieskosBusena);
    layout->addLayout(buttons);
    layout->addWidget(GridRasti, 1);
    layout->addStretch(0);
}
