// The meter table on the configuration page: the stored list shown in GridSkaitikliuAdresai,
// the count field, the cells' editors and validation, and the parse of the grid back into the
// stored list before a send.

#include "app/main_window.h"
#include "meters/meter_address.h"
#include "widgets/spin_field.h"
#include "widgets/string_grid.h"

#include <QFrame>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>

namespace {

constexpr int ColIndex = 1;
constexpr int ColSerial = 2;
constexpr int ColMakerAndType = 3;
constexpr int AddressTextLength = 8;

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
    // The found meters are for reading only (the current values bind the same handler).
    GridRasti->OnCanEditCell = [this](QObject *sender, int row, int col, bool &canEdit) {
        GridRastiCanEditCell(sender, row, col, canEdit);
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
    UpdatingScope updating(Updating);
    const int count = std::clamp<int>(SkaitikliuKiekis, 0, MaxMeters);
    // Fires the field's change event, which returns at once while Updating is set.
    RxSkaitikliuKiekis->SetValue(count);
    GridSkaitikliuAdresai->SetRowCountEx(count + 1);
    for (int i = 0; i < count; ++i) {
        const int row = i + 1;
        GridSkaitikliuAdresai->SetCellEx(0, row, QString::number(row));
        GridSkaitikliuAdresai->SetCellEx(ColIndex, row, QString::number(SkaitikliuIndeksai[size_t(i)]));
        GridSkaitikliuAdresai->SetCellEx(ColSerial, row, SerialText(SkaitikliuAdresai[size_t(i)]));
        GridSkaitikliuAdresai->SetCellEx(ColMakerAndType, row, MakerAndTypeText(SkaitikliuAdresai[size_t(i)]));
    }
    GridSkaitikliuAdresai->setVisible(count != 0);
    PanSkaitikliuKonfig->setVisible(true);
    // The grid shows the stored list again, not rows loaded from a file.
    if (meterListFromFile_) {
        meterListFromFile_ = false;
        ShowMeterListSource();
    }
}

void TForm1::PakestasSkaitikliuKiekis(QObject *)
{
    if (Updating)
        return;
    // Rebuilt from the stored list: edits not yet sent give way to the stored values.
    try {
        SkaitikliuKiekis = static_cast<int16_t>(std::clamp<double>(RxSkaitikliuKiekis->Value(), 0, MaxMeters));
        RodytiSkaitikliuLentele();
    } catch (...) {
    }
}

void TForm1::GridSkaitikliuAdresaiCellValidate(QObject *, int ACol, int, QString &Value, bool &Valid)
{
    switch (CheckMeterCell(ACol, Value, MaxSkaitikliu)) {
    case MeterCellVerdict::Ok:
        break;
    case MeterCellVerdict::IndexTooLarge:
        ShowError(tr("Skaitiklio indeksas gali būti nuo 0 iki %1").arg(MaxSkaitikliu - 1));
        Valid = false;
        break;
    case MeterCellVerdict::WrongLength:
        ShowError(tr("Ilgis turi būti %1").arg(AddressTextLength));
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
