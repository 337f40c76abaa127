// The page "Esamos reikšmės": one grid row per meter.

#include "app/control_factory.h"
#include "app/grid_captions.h"
#include "app/main_window.h"
#include "widgets/string_grid.h"

#include <QVBoxLayout>

void TForm1::BuildCurrentValuesPage()
{
    auto *layout = new QVBoxLayout(TabEsamos);
    GridEsamos = new TAdvStringGrid(14, 80, TabEsamos);
    SetName(GridEsamos, "GridEsamos");
    SetGridColumns(GridEsamos, CurrentValuesCaptions, CurrentValuesWidths);
    GridEsamos->SetHeaderRowHeight(40);
    GridEsamos->SetDefaultRowHeight(24);
    GridEsamos->SetWordWrap(true);
    GridEsamos->SetVerticalAlignmentTop(true);
    GridEsamos->SetHeaderColor(QColor(239, 227, 214));
    GridEsamos->SetBanding(true, QColor(239, 233, 224), QColor());
    GridEsamos->SetEditingAllowed(false);
    layout->addWidget(GridEsamos);
}
