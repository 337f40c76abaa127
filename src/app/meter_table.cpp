// The meter table on the configuration page: the stored list shown in GridSkaitikliuAdresai,
// the count field, the cells' editors and validation, and the parse of the grid back into the
// stored list before a send.

#include "app/main_window.h"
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

constexpr int ColIndex = 1;
constexpr int ColSerial = 2;
constexpr int ColMakerAndType = 3;
// The identity columns after it (manufacturer, version, medium) are read-only.
constexpr int IdentityColumns = 3;
constexpr int AddressTextLength = 8;
constexpr int EditedColumns[] = {ColIndex, ColSerial, ColMakerAndType};

int EditKey(int slot, int col)
{
    return slot * 4 + col;
}

// Two texts of a cell that the send would store alike ("007" and "7" are the same index).
bool SameCellValue(int col, const QString &a, const QString &b)
{
    if (col == ColIndex) {
        const std::optional<int> x = ParseDecimal(a);
        const std::optional<int> y = ParseDecimal(b);
        if (x && y)
            return static_cast<int16_t>(*x) == static_cast<int16_t>(*y);
    }
    return a == b;
}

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

// Rows named in a question: the first few, then how many more.
QString RowList(const QList<int> &rows)
{
    constexpr int Shown = 8;
    QStringList names;
    for (int i = 0; i < rows.size() && i < Shown; ++i)
        names << QString::number(rows[i]);
    QString text = names.join(QStringLiteral(", "));
    if (rows.size() > Shown)
        text = QCoreApplication::translate("MeterTable", "%1 ir dar %2").arg(text).arg(rows.size() - Shown);
    return text;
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
        Guarded([&] { NoteMeterCellEdit(col, row); });
    };
    // The code in words is shown, never typed: it follows the "Gamintojas ir tipas" cell.
    GridSkaitikliuAdresai->OnCanEditCell = [](QObject *, int, int col, bool &canEdit) {
        if (col > ColMakerAndType)
            canEdit = false;
    };
    GridSkaitikliuAdresai->OnGetCellHint = [this](QObject *, int col, int row, QString &hint) {
        hint = MeterIdentityHint(GridSkaitikliuAdresai, ColMakerAndType, col, row);
    };
    // The keyboard as in a spreadsheet (the grid's): pasted and cleared cells pass the typed
    // cells' rules, with their reasons named in one box; rows inserted or removed move the count
    // and the edit marks along.
    TAdvStringGrid *grid = GridSkaitikliuAdresai;
    grid->SetColMaxLength(ColSerial, AddressTextLength);
    grid->SetColMaxLength(ColMakerAndType, AddressTextLength);
    grid->SetRowEditing(true);
    grid->OnCellCheck = [this](QObject *, int col, int, QString &value, bool &valid, QString &reason) {
        reason = MeterCellRefusal(CheckMeterCell(col, value, MaxSkaitikliu), MaxSkaitikliu);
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
        count = std::min(count, int(MaxSkaitikliu) - (GridSkaitikliuAdresai->RowCount() - 1));
    };
    // The count field starts at 1: one row stays.
    grid->OnRemovingRows = [this](QObject *, int, int &count) {
        count = std::min(count, GridSkaitikliuAdresai->RowCount() - 2);
    };
    const auto rowsMoved = [this](int from, int added) {
        TAdvStringGrid *g = GridSkaitikliuAdresai;
        const int rows = g->RowCount() - 1;
        // New rows take an index no other row has, so that no two meters share a block.
        QSet<int> used;
        for (int r = 1; r <= rows; ++r) {
            if (const std::optional<int> index = ParseDecimal(g->GetCellEx(ColIndex, r)))
                used.insert(*index);
        }
        for (int r = from; r < from + added; ++r) {
            int free = 0;
            while (used.contains(free) && free < MaxSkaitikliu - 1)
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
        SkaitikliuKiekis = static_cast<int16_t>(rows);
        if (rows != MeterBaselineCount())
            meterCountEdit_ = rows;
        else
            meterCountEdit_.reset();
        // Every row from the first moved one differs from what its slot held, or is the same again.
        for (auto it = meterCellEdits_.begin(); it != meterCellEdits_.end();) {
            if (it.key() / 4 >= rows)
                it = meterCellEdits_.erase(it);
            else
                ++it;
        }
        for (int r = from; r <= rows; ++r) {
            g->SetCellEx(0, r, QString::number(r));
            for (int col : EditedColumns) {
                const QString text = g->GetCellEx(col, r);
                if (SameCellValue(col, text, MeterBaselineText(r - 1, col)))
                    meterCellEdits_.remove(EditKey(r - 1, col));
                else
                    meterCellEdits_.insert(EditKey(r - 1, col), text);
            }
            ShowMeterIdentity(g, ColMakerAndType, r);
        }
        ShowMeterEditMarks();
    };
    grid->OnRowsInserted = [this, rowsMoved](QObject *, int row, int count) {
        Guarded([&] { rowsMoved(row, count); });
    };
    grid->OnRowsRemoved = [this, rowsMoved](QObject *, int row, int) {
        Guarded([&] { rowsMoved(row, 0); });
    };
    // The found meters are for reading only (the current values bind the same handler).
    GridRasti->OnCanEditCell = [this](QObject *sender, int row, int col, bool &canEdit) {
        GridRastiCanEditCell(sender, row, col, canEdit);
    };
    GridRasti->OnGetCellHint = [this](QObject *, int col, int row, QString &hint) {
        hint = MeterIdentityHint(GridRasti, FoundMakerAndTypeColumn, col, row);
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
    if (DeferPageWork(PageWork::MeterTable))
        return;
    UpdatingScope updating(Updating);
    // The grid shows the stored list again, not rows loaded from a file.
    if (meterListFromFile_) {
        meterListFromFile_ = false;
        ShowMeterListSource();
    }
    PruneMeterEdits();
    // Typed rows a read would hide (the converter's count went down meanwhile) stay in view: the
    // count shown is then the operator's, marked like a typed one.
    int typedRows = 0;
    for (auto it = meterCellEdits_.constBegin(); it != meterCellEdits_.constEnd(); ++it)
        typedRows = std::max(typedRows, it.key() / 4 + 1);
    if (!meterCountEdit_ && typedRows > SkaitikliuKiekis)
        meterCountEdit_ = std::clamp(std::max(typedRows, GridSkaitikliuAdresai->RowCount() - 1), 0, MaxMeters);
    // An edited count stays as typed, and the stored count follows it as it follows the field.
    if (meterCountEdit_)
        SkaitikliuKiekis = static_cast<int16_t>(*meterCountEdit_);
    const int count = std::clamp<int>(SkaitikliuKiekis, 0, MaxMeters);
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
        for (int col : EditedColumns) {
            // A cell typed and not yet sent stays as typed.
            const auto edit = meterCellEdits_.constFind(EditKey(i, col));
            GridSkaitikliuAdresai->SetCellEx(col, row, edit != meterCellEdits_.constEnd() ? *edit : StoredMeterText(i, col));
        }
        ShowMeterIdentity(GridSkaitikliuAdresai, ColMakerAndType, row);
    }
    GridSkaitikliuAdresai->setVisible(count != 0);
    PanSkaitikliuKonfig->setVisible(true);
    ShowMeterEditMarks();
}

void TForm1::PakestasSkaitikliuKiekis(QObject *)
{
    if (Updating)
        return;
    const int shown = GridSkaitikliuAdresai->RowCount() - 1;
    // The question below is modal: a step that comes while it is open (a held arrow) is undone.
    if (askingMeterCount_) {
        UpdatingScope updating(Updating);
        RxSkaitikliuKiekis->SetValue(shown);
        return;
    }
    // Rebuilt from the stored list: edits not yet sent give way to the stored values. Typed cells
    // that would go (their row hidden, or the stored value shown over them) are the operator's
    // to give up.
    try {
        const int wanted = int(std::clamp<double>(RxSkaitikliuKiekis->Value(), 0, MaxMeters));
        std::map<int, bool> lostRows;
        for (auto it = meterCellEdits_.constBegin(); it != meterCellEdits_.constEnd(); ++it) {
            const int slot = it.key() / 4;
            const int col = it.key() % 4;
            if (slot >= wanted || !SameCellValue(col, *it, StoredMeterText(slot, col)))
                lostRows[slot + 1] = true;
        }
        if (!lostRows.empty()) {
            QList<int> rows;
            for (const auto &entry : lostRows)
                rows << entry.first;
            bool yes;
            {
                UpdatingScope asking(askingMeterCount_);
                yes = AskQuestion(tr("Pakeisti skaitiklių kiekį ir atmesti neperduotus lentelės pakeitimus?"),
                                  tr("Lentelė bus parodyta iš naujo pagal išsaugotą sąrašą, todėl įvesti, bet dar "
                                     "neperduoti langeliai eilutėse %1 bus prarasti. Spauskite „Ne“, kad kiekis "
                                     "liktų %2.")
                                      .arg(RowList(rows))
                                      .arg(shown));
            }
            if (!yes) {
                UpdatingScope updating(Updating);
                RxSkaitikliuKiekis->SetValue(shown);
                return;
            }
        }
        if (meterListFromFile_) {
            meterListFromFile_ = false;
            ShowMeterListSource();
        }
        SkaitikliuKiekis = static_cast<int16_t>(wanted);
        meterCellEdits_.clear();
        meterCountEdit_.reset();
        RodytiSkaitikliuLentele();
        // What the rebuilt rows show unlike the converter (values sent and not confirmed) and the
        // count are edits still.
        for (int i = 0; i < wanted; ++i) {
            for (int col : EditedColumns) {
                const QString text = GridSkaitikliuAdresai->GetCellEx(col, i + 1);
                if (!SameCellValue(col, text, MeterBaselineText(i, col)))
                    meterCellEdits_.insert(EditKey(i, col), text);
            }
        }
        if (int(RxSkaitikliuKiekis->Value()) != std::clamp(MeterBaselineCount(), RxSkaitikliuKiekis->minimum(),
                                                           RxSkaitikliuKiekis->maximum()))
            meterCountEdit_ = wanted;
        ShowMeterEditMarks();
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
    switch (CheckMeterCell(ACol, Value, MaxSkaitikliu)) {
    case MeterCellVerdict::Ok:
        break;
    case MeterCellVerdict::IndexTooLarge:
        ShowError(tr("Skaitiklio indeksas gali būti nuo 0 iki %1").arg(MaxSkaitikliu - 1), where());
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
    SkaitikliuKiekis = static_cast<int16_t>(std::clamp<double>(RxSkaitikliuKiekis->Value(), 0, MaxMeters));
    // A row the grid does not have keeps the stored entry instead of being read as empty cells.
    const int rows = std::min<int>(SkaitikliuKiekis, GridSkaitikliuAdresai->RowCount() - 1);
    for (int i = 0; i < rows; ++i) {
        const int row = i + 1;
        if (const std::optional<int> index = ParseDecimal(GridSkaitikliuAdresai->GetCellEx(ColIndex, row)))
            SkaitikliuIndeksai[size_t(i)] = static_cast<int16_t>(*index);
        ParseSerialText(GridSkaitikliuAdresai->GetCellEx(ColSerial, row), SkaitikliuAdresai[size_t(i)]);
        ParseMakerAndTypeText(GridSkaitikliuAdresai->GetCellEx(ColMakerAndType, row), SkaitikliuAdresai[size_t(i)]);
    }
}

// ---- The maker-and-type code in words ----

void TForm1::ShowMeterIdentity(TAdvStringGrid *grid, int codeCol, int row)
{
    const MeterIdentityTexts identity = MeterIdentityFromText(grid->GetCellEx(codeCol, row));
    grid->SetCellEx(codeCol + 1, row, identity.manufacturer);
    grid->SetCellEx(codeCol + 2, row, identity.version);
    grid->SetCellEx(codeCol + 3, row, identity.medium);
}

QString TForm1::MeterIdentityHint(const TAdvStringGrid *grid, int codeCol, int col, int row)
{
    if (row < 1 || col < codeCol || col > codeCol + IdentityColumns)
        return QString();
    return MeterIdentityToolTip(grid->GetCellEx(codeCol, row));
}

// ---- Edits not yet sent ----

QString TForm1::StoredMeterText(int slot, int col) const
{
    if (slot < 0 || slot >= MaxMeters)
        return QString();
    if (col == ColIndex)
        return QString::number(SkaitikliuIndeksai[size_t(slot)]);
    return col == ColSerial ? SerialText(SkaitikliuAdresai[size_t(slot)]) : MakerAndTypeText(SkaitikliuAdresai[size_t(slot)]);
}

QString TForm1::MeterBaselineText(int slot, int col) const
{
    if (meterListFromFile_ && slot >= 0 && slot < meterFileRows_.size()) {
        const ImportedMeter &row = meterFileRows_[slot];
        return col == ColIndex ? row.index : col == ColSerial ? row.serial : row.makerAndType;
    }
    if (slot < 0 || slot >= MaxMeters)
        return QString();
    if (col == ColIndex)
        return QString::number(meterReadIndexes_[size_t(slot)]);
    return col == ColSerial ? SerialText(meterReadAddresses_[size_t(slot)])
                            : MakerAndTypeText(meterReadAddresses_[size_t(slot)]);
}

int TForm1::MeterBaselineCount() const
{
    return meterListFromFile_ ? int(meterFileRows_.size()) : meterReadCount_;
}

bool TForm1::MeterListEdited() const
{
    return !meterCellEdits_.isEmpty() || meterCountEdit_.has_value();
}

void TForm1::NoteMeterCellEdit(int col, int row)
{
    const int slot = row - 1;
    if (slot < 0 || slot >= MaxMeters || (col != ColIndex && col != ColSerial && col != ColMakerAndType))
        return;
    const QString text = GridSkaitikliuAdresai->GetCellEx(col, row);
    if (SameCellValue(col, text, MeterBaselineText(slot, col)))
        meterCellEdits_.remove(EditKey(slot, col));
    else
        meterCellEdits_.insert(EditKey(slot, col), text);
    if (col == ColMakerAndType)
        ShowMeterIdentity(GridSkaitikliuAdresai, ColMakerAndType, row);
    ShowMeterEditMarks();
}

void TForm1::PruneMeterEdits()
{
    // What the converter (or the file) now holds is no edit any more.
    for (auto it = meterCellEdits_.begin(); it != meterCellEdits_.end();) {
        if (SameCellValue(it.key() % 4, *it, MeterBaselineText(it.key() / 4, it.key() % 4)))
            it = meterCellEdits_.erase(it);
        else
            ++it;
    }
    if (meterCountEdit_ && *meterCountEdit_ == MeterBaselineCount())
        meterCountEdit_.reset();
}

void TForm1::ShowMeterEditMarks()
{
    for (int row = 1; row < GridSkaitikliuAdresai->RowCount(); ++row) {
        for (int col : EditedColumns) {
            const bool edited = meterCellEdits_.contains(EditKey(row - 1, col));
            GridSkaitikliuAdresai->SetCellMarked(
                col, row, edited,
                edited ? tr("Pakeista ir dar neperduota į keitiklį; buvo %1.").arg(MeterBaselineText(row - 1, col))
                       : QString());
        }
    }
    MarkEditedWidget(RxSkaitikliuKiekis, meterCountEdit_.has_value(), QString::number(MeterBaselineCount()));
}

void TForm1::DiscardMeterEdits()
{
    meterCellEdits_.clear();
    meterCountEdit_.reset();
    if (meterListFromFile_) {
        ShowMeterRows(meterFileRows_);
        return;
    }
    // The list as the converter was last read to hold it.
    SkaitikliuIndeksai = meterReadIndexes_;
    SkaitikliuAdresai = meterReadAddresses_;
    SkaitikliuKiekis = static_cast<int16_t>(meterReadCount_);
    if (!PanSkaitikliuKonfig->isHidden())
        RodytiSkaitikliuLentele();
    else
        ShowMeterEditMarks();
}

bool TForm1::ConfirmDuplicateIndexes()
{
    // Meters under one index share the converter's block of current values for that index.
    std::map<int, QList<int>> rowsOfIndex;
    const int count = std::clamp<int>(SkaitikliuKiekis, 0, MaxMeters);
    for (int i = 0; i < count; ++i)
        rowsOfIndex[SkaitikliuIndeksai[size_t(i)]] << i + 1;
    QStringList duplicates;
    int more = 0;
    for (const auto &[index, rows] : rowsOfIndex) {
        if (rows.size() < 2)
            continue;
        if (duplicates.size() < 10)
            duplicates << tr("indeksas %1: eilutės %2").arg(index).arg(RowList(rows));
        else
            ++more;
    }
    if (duplicates.isEmpty())
        return true;
    if (more > 0)
        duplicates << tr("ir dar pasikartojančių indeksų: %1").arg(more);
    return AskQuestion(tr("Keli skaitikliai turi tą patį indeksą. Vis tiek perduoti sąrašą?"),
                       tr("Skaitikliai su tuo pačiu indeksu keitiklyje dalijasi vienu esamų reikšmių bloku, "
                          "todėl vieno jų reikšmės užrašys kito. Pasikartoja: %1.")
                           .arg(duplicates.join(QStringLiteral("; "))));
}
