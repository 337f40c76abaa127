// The page "Esamos reikšmės": one grid row per meter, rewritten as the values controller reads
// each meter's block.

#include "app/control_factory.h"
#include "core/grid_captions.h"
#include "app/main_window.h"
#include "app/values_table.h"
#include "app/values_watch.h"
#include "core/value_text.h"
#include "session/current_values_controller.h"
#include "widgets/string_grid.h"

#include <QVBoxLayout>
#include <algorithm>
#include <bit>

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
    BuildValuesLogBar();
}

TForm1::ValuesCycleNumber::operator uint16_t() const
{
    return form_->Keitiklis->Values()->Cycle();
}

TForm1::ValuesCycleNumber &TForm1::ValuesCycleNumber::operator=(uint16_t cycle)
{
    form_->Keitiklis->Values()->SetCycle(cycle);
    return *this;
}

void TForm1::NuskaitytiEsamas()
{
    Keitiklis->Values()->NuskaitytiEsamas();
}

void TForm1::RodytiEsamas()
{
    Values->ShowAll();
}

ValuesTable::ValuesTable(TForm1 *form) : QObject(form), f_(form)
{
    connect(form->Keitiklis->Values(), &CurrentValuesController::MeterRead, this, &ValuesTable::ShowMeter);
    connect(form->Keitiklis->Values(), &CurrentValuesController::AllMetersChanged, this, &ValuesTable::ShowAll);
    connect(form->Keitiklis->Values(), &CurrentValuesController::MeterForgotten, this, &ValuesTable::ShowMeter);
}

void ValuesTable::ShowAll()
{
    TAdvStringGrid *GridEsamos = f_->GridEsamos;
    // The grid ends up exactly as a rewrite of every cell of every row would leave it, but only
    // the rows whose texts can have changed since they were last written are written again: a
    // cycle over 250 meters would otherwise format and write 875,000 cells.
    const int count = std::clamp<int>(f_->Data().SkaitikliuKiekis, 0, MaxMeters);
    const int rows = GridEsamos->RowCount();
    if (rows != count + 1) {
        // Rows the grid drops lose their texts, and rows it adds come empty.
        for (int i = std::max(0, std::min(rows, count + 1) - 1); i < MaxMeters; ++i)
            shown_[size_t(i)].known = false;
        GridEsamos->SetRowCountEx(count + 1);
    }
    bool widthsChanged = rows != count + 1;
    for (int i = 0; i < count; ++i)
        widthsChanged = WriteRow(i) || widthsChanged;
    if (widthsChanged)
        FitColumns(count);
    // Rows the grid added come without their look.
    if (rows != count + 1 && f_->Watch)
        f_->Watch->ShowRows(true);
}

void ValuesTable::ShowMeter(int meter)
{
    const int count = std::clamp<int>(f_->Data().SkaitikliuKiekis, 0, MaxMeters);
    if (f_->GridEsamos->RowCount() != count + 1) {
        ShowAll();
        return;
    }
    if (meter >= 0 && meter < count && WriteRow(meter))
        FitColumns(count);
}

bool ValuesTable::WriteRow(int i)
{
    TAdvStringGrid *GridEsamos = f_->GridEsamos;
    const SkaitiklioReiksmes &meter = f_->Data().SkaitikliuReiksmes[size_t(i)];
    ShownRow &shown = shown_[size_t(i)];
    const auto bits = std::bit_cast<std::array<uint32_t, 12>>(meter.Reiksmes);
    // A row without values shows its number only, whatever is stored behind it.
    if (shown.known && shown.valid == meter.Galioja
        && (!meter.Galioja
            || (shown.valueBits == bits && shown.readSeconds == meter.NuskaitymoSekundes)))
        return false;
    const auto texts = CurrentValuesRow(i, meter.Galioja, meter.Reiksmes, meter.NuskaitymoLaikas);
    const std::array<int, CurrentValuesColumns> widthsBefore = shown.textWidths;
    shown = ShownRow{true, meter.Galioja, bits, meter.NuskaitymoSekundes, {}};
    for (int c = 0; c < CurrentValuesColumns; ++c) {
        GridEsamos->SetCellEx(c, i + 1, texts[size_t(c)]);
        shown.textWidths[size_t(c)] = texts[size_t(c)].isEmpty() ? 0 : GridEsamos->CellWidthFor(texts[size_t(c)]);
    }
    return shown.textWidths != widthsBefore;
}

void ValuesTable::FitColumns(int count)
{
    TAdvStringGrid *GridEsamos = f_->GridEsamos;
    // A number cut off at the cell's edge reads as another number: a column is widened to its
    // widest text on show, and goes back to its design width when that text is gone.
    for (int c = 0; c < CurrentValuesColumns; ++c) {
        int width = CurrentValuesWidths[size_t(c)];
        for (int i = 0; i < count; ++i)
            width = std::max(width, shown_[size_t(i)].textWidths[size_t(c)]);
        if (width != GridEsamos->ColWidth(c))
            GridEsamos->SetColWidth(c, width);
    }
}

void TForm1::GridEsamosGetAlignment(QObject *, int ARow, int ACol, Qt::Alignment &HAlign, Qt::Alignment &)
{
    if (ARow == 0 || ACol == 0)
        HAlign = Qt::AlignHCenter;
}

void TForm1::BindMonitorHandlers()
{
    GridEsamos->OnGetAlignment = [this](QObject *sender, int row, int col, Qt::Alignment &h, Qt::Alignment &v) {
        GridEsamosGetAlignment(sender, row, col, h, v);
    };
    GridEsamos->OnCanEditCell = [this](QObject *sender, int row, int col, bool &canEdit) {
        GridRastiCanEditCell(sender, row, col, canEdit);
    };
}
