// The meter table on the configuration page: the draft's stored list shown in
// GridSkaitikliuAdresai, the count field, the cells' editors and validation, and the parse of the
// grid back into the stored list before a send. The edits' marks are DraftMarks'.

#include "app/draft_marks.h"
#include "app/main_window.h"
#include "app/page_refresh.h"
#include "app/profile_files.h"
#include "core/meter_address.h"
#include "core/meter_identity.h"
#include "widgets/spin_field.h"
#include "widgets/string_grid.h"

#include <QCoreApplication>
#include <QFrame>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <algorithm>
#include <map>

namespace {

constexpr int ColIndex = int(MeterColumn::Index);
constexpr int ColSerial = int(MeterColumn::Serial);
constexpr int ColMakerAndType = int(MeterColumn::MakerAndType);
constexpr int AddressTextLength = 8;

// Why a cell's text cannot stand, in a few words (empty when it can), for the box that names
// every cell of a pasted block the table refused.
QString MeterCellRefusal(MeterCellVerdict verdict, int slots)
{
    switch (verdict) {
    case MeterCellVerdict::Ok:
        return QString();
    case MeterCellVerdict::NotANumber:
        return QCoreApplication::translate("MeterTable", "ne sveikasis skaičius");
    case MeterCellVerdict::IndexTooLarge:
        return QCoreApplication::translate("MeterTable", "indeksas gali būti nuo 0 iki %1").arg(slots - 1);
    case MeterCellVerdict::WrongLength:
        return QCoreApplication::translate("MeterTable", "ilgis turi būti %1").arg(AddressTextLength);
    case MeterCellVerdict::NotHex:
        return QCoreApplication::translate("MeterTable", "tik šešioliktainiai skaitmenys 0–9, A–F");
    }
    return QString();
}


// Sets Updating for a scope and puts back what it was, also when the scope is left by an
// exception (a fill from inside the construction sequence must leave it set).
class UpdatingScope {
public:
    explicit UpdatingScope(bool &flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~UpdatingScope() { flag_ = was_; }
    UpdatingScope(const UpdatingScope &) = delete;
    UpdatingScope &operator=(const UpdatingScope &) = delete;

private:
    bool &flag_;
    bool was_;
};

} // namespace

void TForm1::BindMeterHandlers()
{
    connect(RxSkaitikliuKiekis, &TSpinField::Change, this,
            [this](QObject *sender) { Guarded([&] { PakestasSkaitikliuKiekis(sender); }); });
    GridSkaitikliuAdresai->OnCellValidate = [this](QObject *sender, int col, int row, QString &value, bool &valid) {
        Guarded([&] { GridSkaitikliuAdresaiCellValidate(sender, col, row, value, valid); });
    };
    GridSkaitikliuAdresai->OnGetEditorType = [this](QObject *sender, int col, int row, TEditorType &editor) {
        Guarded([&] { GridSkaitikliuAdresaiGetEditorType(sender, col, row, editor); });
    };
    GridSkaitikliuAdresai->OnGetAlignment = [this](QObject *sender, int row, int col, Qt::Alignment &h,
                                                   Qt::Alignment &v) {
        GridSkaitikliuAdresaiGetAlignment(sender, row, col, h, v);
    };
    GridSkaitikliuAdresai->OnCellEdited = [this](QObject *, int col, int row) {
        Guarded([&] { Marks->NoteMeterCellEdit(col, row); });
    };
    // The code in words is shown, never typed: it follows the "Gamintojas ir tipas" cell.
    GridSkaitikliuAdresai->OnCanEditCell = [](QObject *, int, int col, bool &canEdit) {
        if (col > ColMakerAndType)
            canEdit = false;
    };
    GridSkaitikliuAdresai->OnGetCellHint = [this](QObject *, int col, int row, QString &hint) {
        hint = DraftMarks::MeterIdentityHint(GridSkaitikliuAdresai, ColMakerAndType, col, row);
    };
    // The keyboard as in a spreadsheet (the grid's): pasted and cleared cells pass the typed
    // cells' rules, with their reasons named in one box; rows inserted or removed move the count
    // and the edit marks along.
    TAdvStringGrid *grid = GridSkaitikliuAdresai;
    grid->SetColMaxLength(ColSerial, AddressTextLength);
    grid->SetColMaxLength(ColMakerAndType, AddressTextLength);
    grid->SetRowEditing(true);
    grid->OnCellCheck = [this](QObject *, int col, int, QString &value, bool &valid, QString &reason) {
        reason = MeterCellRefusal(CheckMeterCell(col, value, Data().MaxSkaitikliu), Data().MaxSkaitikliu);
        valid = reason.isEmpty();
    };
    grid->OnCellsRefused = [this](QObject *, const QString &message) {
        ShowError(tr("Ne visus langelius lentelė priėmė"), message);
    };
    // A cleared entry is one never written: index 0 and addresses of eight zeros.
    grid->OnGetClearedText = [](QObject *, int col, int, QString &text) {
        text = col == ColIndex ? QStringLiteral("0") : QString(AddressTextLength, QLatin1Char('0'));
    };
    grid->OnInsertingRows = [this](QObject *, int, int &count) {
        count = std::min(count, int(Data().MaxSkaitikliu) - (GridSkaitikliuAdresai->RowCount() - 1));
    };
    // The count field starts at 1: one row stays.
    grid->OnRemovingRows = [this](QObject *, int, int &count) {
        count = std::min(count, GridSkaitikliuAdresai->RowCount() - 2);
    };
    const auto rowsMoved = [this](int from, int added, int removed) {
        TAdvStringGrid *g = GridSkaitikliuAdresai;
        const int rows = g->RowCount() - 1;
        const int slotCount = Data().MaxSkaitikliu;
        // New rows take an index no other row has, so that no two meters share a block.
        QSet<int> used;
        for (int r = 1; r <= rows; ++r) {
            if (const std::optional<int> index = ParseDecimal(g->GetCellEx(ColIndex, r)))
                used.insert(*index);
        }
        for (int r = from; r < from + added; ++r) {
            int free = 0;
            while (used.contains(free) && free < slotCount - 1)
                ++free;
            used.insert(free);
            g->SetCellEx(ColIndex, r, QString::number(free));
            g->SetCellEx(ColSerial, r, QString(AddressTextLength, QLatin1Char('0')));
            g->SetCellEx(ColMakerAndType, r, QString(AddressTextLength, QLatin1Char('0')));
        }
        {
            UpdatingScope updating(Updating);
            RxSkaitikliuKiekis->SetValue(rows);
        }
        ConverterDraft &draft = Keitiklis->Draft();
        draft.SetStoredCount(rows);
        draft.SetCountEdit(rows != draft.HeldCount() ? std::optional<int>(rows) : std::nullopt);
        // Rows that left the end take their edits with them; every row from the first moved one
        // differs from what its slot held, or is the same again.
        for (int slot = rows; slot < std::min(rows + removed, int(MaxMeters)); ++slot) {
            for (MeterColumn column : AllMeterColumns)
                draft.TypeCell(slot, column, MeterCellValue(draft.HeldEntry(slot), column));
        }
        for (int r = from; r <= rows; ++r) {
            g->SetCellEx(0, r, QString::number(r));
            Marks->NoteMeterCellEdit(ColIndex, r);
            Marks->NoteMeterCellEdit(ColSerial, r);
            Marks->NoteMeterCellEdit(ColMakerAndType, r);
        }
        Marks->ShowMeterEditMarks();
    };
    grid->OnRowsInserted = [this, rowsMoved](QObject *, int row, int count) {
        Guarded([&] { rowsMoved(row, count, 0); });
    };
    grid->OnRowsRemoved = [this, rowsMoved](QObject *, int row, int count) {
        Guarded([&] { rowsMoved(row, 0, count); });
    };
    // The found meters are for reading only (the current values bind the same handler).
    GridRasti->OnCanEditCell = [this](QObject *sender, int row, int col, bool &canEdit) {
        GridRastiCanEditCell(sender, row, col, canEdit);
    };
    GridRasti->OnGetCellHint = [this](QObject *, int col, int row, QString &hint) {
        hint = DraftMarks::MeterIdentityHint(GridRasti, FoundMakerAndTypeColumn, col, row);
    };

    const std::pair<QPushButton *, void (TForm1::*)(QObject *)> buttons[] = {
        {LMDButton5, &TForm1::PerduotiSkaitikliuAdresus},
        {BtAtliktiPaieska, &TForm1::StartPaieska},
        {BtFiksuotiSurastus, &TForm1::FiksuotiSurastus},
    };
    for (const auto &[button, handler] : buttons) {
        connect(button, &QPushButton::clicked, this,
                [this, button = button, handler = handler] { Guarded([&] { (this->*handler)(button); }); });
    }
}

void TForm1::RodytiSkaitikliuLentele()
{
    if (Refresh->Defer(PageWork::MeterTable))
        return;
    UpdatingScope updating(Updating);
    ConverterDraft &draft = Keitiklis->Draft();
    draft.Prune();
    // Typed rows a read would hide (the converter's count went down meanwhile) stay in view: the
    // count shown is then the operator's, marked like a typed one.
    const int typedRows = draft.TypedRows();
    if (!draft.CountEdit() && typedRows > draft.StoredCount())
        draft.SetCountEdit(std::clamp(std::max(typedRows, GridSkaitikliuAdresai->RowCount() - 1), 0, MaxMeters));
    // An edited count stays as typed, and the stored count follows it as it follows the field.
    if (draft.CountEdit())
        draft.SetStoredCount(*draft.CountEdit());
    const int count = draft.StoredCount();
    // Fires the field's change event, which returns at once while Updating is set. A count being
    // typed into the field (taken only with Enter or on leaving it) is not typed over.
    const bool typing = RxSkaitikliuKiekis->hasFocus()
        && RxSkaitikliuKiekis->cleanText() != QString::number(RxSkaitikliuKiekis->value());
    if (!typing)
        RxSkaitikliuKiekis->SetValue(count);
    GridSkaitikliuAdresai->SetRowCountEx(count + 1);
    for (int i = 0; i < count; ++i) {
        const int row = i + 1;
        GridSkaitikliuAdresai->SetCellEx(0, row, QString::number(row));
        // A cell typed and not yet sent stays as typed.
        for (MeterColumn column : AllMeterColumns)
            GridSkaitikliuAdresai->SetCellEx(int(column), row, MeterCellText(column, draft.ShownCell(i, column)));
        DraftMarks::ShowMeterIdentity(GridSkaitikliuAdresai, ColMakerAndType, row);
    }
    GridSkaitikliuAdresai->setVisible(count != 0);
    PanSkaitikliuKonfig->setVisible(true);
    Marks->ShowMeterEditMarks();
}

void TForm1::PakestasSkaitikliuKiekis(QObject *)
{
    if (Updating)
        return;
    const int shown = GridSkaitikliuAdresai->RowCount() - 1;
    // The question below is modal: a step that comes while it is open (a held arrow) is undone.
    if (Marks->askingMeterCount) {
        UpdatingScope updating(Updating);
        RxSkaitikliuKiekis->SetValue(shown);
        return;
    }
    // Rebuilt from the stored list: edits not yet sent give way to the stored values. Typed cells
    // that would go (their row hidden, or the stored value shown over them) are the operator's
    // to give up.
    try {
        ConverterDraft &draft = Keitiklis->Draft();
        const int wanted = int(std::clamp<double>(RxSkaitikliuKiekis->Value(), 0, MaxMeters));
        const QList<int> lostRows = draft.RowsLostAt(wanted);
        if (!lostRows.isEmpty()) {
            bool yes;
            {
                UpdatingScope asking(Marks->askingMeterCount);
                yes = AskQuestion(tr("Pakeisti skaitiklių kiekį ir atmesti neperduotus lentelės pakeitimus?"),
                                  tr("Lentelė bus parodyta iš naujo pagal išsaugotą sąrašą, todėl įvesti, bet dar "
                                     "neperduoti langeliai eilutėse %1 bus prarasti. Spauskite „Ne“, kad kiekis "
                                     "liktų %2.")
                                      .arg(DraftMarks::RowList(lostRows))
                                      .arg(shown));
            }
            if (!yes) {
                UpdatingScope updating(Updating);
                RxSkaitikliuKiekis->SetValue(shown);
                return;
            }
        }
        draft.SetStoredCount(wanted);
        draft.DiscardCells();
        draft.SetCountEdit(std::nullopt);
        RodytiSkaitikliuLentele();
        // What the rebuilt rows show unlike the list held (values sent and not confirmed) and the
        // count are edits still.
        for (int i = 0; i < wanted; ++i) {
            for (MeterColumn column : AllMeterColumns)
                draft.TypeCell(i, column, MeterCellValue(draft.StoredEntry(i), column));
        }
        if (int(RxSkaitikliuKiekis->Value()) != std::clamp(draft.HeldCount(), RxSkaitikliuKiekis->minimum(),
                                                           RxSkaitikliuKiekis->maximum()))
            draft.SetCountEdit(wanted);
        Marks->ShowMeterEditMarks();
    } catch (...) {
    }
}

void TForm1::GridSkaitikliuAdresaiCellValidate(QObject *, int ACol, int ARow, QString &Value, bool &Valid)
{
    // Which cell, in words: with a pasted block or a long list the row is not in sight.
    const auto where = [&] {
        return tr("Eilutė %1, stulpelis „%2“: įvesta „%3“ (ženklų: %4).")
            .arg(ARow)
            .arg(GridSkaitikliuAdresai->GetCellEx(ACol, 0).simplified(), Value.left(40))
            .arg(Value.size());
    };
    switch (CheckMeterCell(ACol, Value, Data().MaxSkaitikliu)) {
    case MeterCellVerdict::Ok:
        break;
    case MeterCellVerdict::IndexTooLarge:
        ShowError(tr("Skaitiklio indeksas gali būti nuo 0 iki %1").arg(Data().MaxSkaitikliu - 1), where());
        Valid = false;
        break;
    case MeterCellVerdict::WrongLength:
        ShowError(tr("Ilgis turi būti %1").arg(AddressTextLength), where());
        Valid = false;
        break;
    case MeterCellVerdict::NotANumber:
    case MeterCellVerdict::NotHex:
        Valid = false;
        break;
    }
}

void TForm1::GridSkaitikliuAdresaiGetEditorType(QObject *, int ACol, int, TEditorType &AEditor)
{
    if (ACol == ColIndex)
        AEditor = edPositiveNumeric;
    else if (ACol == ColSerial || ACol == ColMakerAndType)
        AEditor = edUpperCase;
}

void TForm1::GridSkaitikliuAdresaiGetAlignment(QObject *, int ARow, int ACol, Qt::Alignment &HAlign,
                                               Qt::Alignment &)
{
    if (ARow == 0 || ACol == 0 || ACol == ColIndex)
        HAlign = Qt::AlignHCenter;
}

void TForm1::SurinktiSkaitikliuLentele()
{
    ConverterDraft &draft = Keitiklis->Draft();
    draft.SetStoredCount(int(std::clamp<double>(RxSkaitikliuKiekis->Value(), 0, MaxMeters)));
    // A row the grid does not have keeps the stored entry instead of being read as empty cells;
    // an unreadable index or hex pair keeps its stored value.
    const int rows = std::min<int>(draft.StoredCount(), GridSkaitikliuAdresai->RowCount() - 1);
    for (int i = 0; i < rows; ++i) {
        const int row = i + 1;
        ProfileMeter meter = draft.StoredEntry(i);
        if (const std::optional<int> index = ParseDecimal(GridSkaitikliuAdresai->GetCellEx(ColIndex, row)))
            meter.index = static_cast<int16_t>(*index);
        ParseSerialText(GridSkaitikliuAdresai->GetCellEx(ColSerial, row), meter.address);
        ParseMakerAndTypeText(GridSkaitikliuAdresai->GetCellEx(ColMakerAndType, row), meter.address);
        draft.SetStoredEntry(i, meter);
    }
}
