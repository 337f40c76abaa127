// Edits not yet sent: the settings controls and the meter table bound to the converter's draft,
// their marks and the questions that guard them.

#include "app/draft_marks.h"

#include "app/main_window.h"
#include "app/profile_files.h"
#include "core/meter_identity.h"
#include "core/device_time.h"
#include "session/configuration_controller.h"
#include "session/meter_list_controller.h"
#include "widgets/plain_tooltip.h"
#include "widgets/radio_group.h"
#include "widgets/spin_field.h"
#include "widgets/string_grid.h"

#include <QCoreApplication>
#include <QFrame>
#include <QRadioButton>
#include <algorithm>
#include <map>

namespace {

// The hint a control carries of its own, kept under an edit's note.
constexpr const char *OwnToolTip = "mv3OwnToolTip";
// The identity columns after the maker-and-type code (manufacturer, version, medium) are read-only.
constexpr int IdentityColumns = 3;

} // namespace

// The constructor seeds the draft so no field starts as an edit. Held and typed both take the
// control's current value, so FieldEdited stays false until a control changes. Each control's own
// hint is stored under OwnToolTip before any mark is drawn, because MarkEditedWidget rebuilds the
// tooltip from it each time.
DraftMarks::DraftMarks(TForm1 *form) : QObject(form), f_(form)
{
    ConverterDraft &draft = Draft();
    for (DraftField field : AllDraftFields) {
        const int value = FieldValue(field);
        draft.SetHeld(field, value);
        draft.SetTyped(field, value);
        QWidget *control = FieldControl(field);
        // This must be stored before the first ShowFieldMark. Otherwise a later mark would take an
        // earlier note as the control's own hint and add its note after it.
        control->setProperty(OwnToolTip, control->toolTip());
        // One handler serves spin changes and radio clicks. Typed always follows the control. Held
        // follows it only while f_->Updating is set, so a value the program puts in never shows as
        // an edit.
        const auto changed = [this, field] {
            // Set by the program: this is now what the field holds, no edit.
            if (f_->Updating)
                Draft().SetHeld(field, FieldValue(field));
            Draft().SetTyped(field, FieldValue(field));
            ShowFieldMark(field);
        };
        // Only spin fields and radio groups are connected. A control of any other type would never
        // update the draft.
        if (auto *spin = qobject_cast<TSpinField *>(control)) {
            connect(spin, &TSpinField::Change, this, changed);
        } else if (auto *radio = qobject_cast<TRadioGroup *>(control)) {
            connect(radio, &TRadioGroup::Click, this, changed);
            // Each radio button keeps its own hint as well, because ShowFieldMark marks the
            // buttons one by one rather than the group.
            for (int i = 0; i < radio->Count(); ++i)
                radio->Button(i)->setProperty(OwnToolTip, radio->Button(i)->toolTip());
        }
    }
    // The meter count spin is not a draft field, but ShowMeterEditMarks marks it through
    // MarkEditedWidget, so its own hint is stored too.
    f_->RxSkaitikliuKiekis->setProperty(OwnToolTip, f_->RxSkaitikliuKiekis->toolTip());

    MeterListController *list = f_->Keitiklis->MeterList();
    connect(list, &MeterListController::CountRead, this, &DraftMarks::MeterCountRead);
    connect(list, &MeterListController::AddressesRead, this, &DraftMarks::MeterAddressesRead);
    connect(list, &MeterListController::IndexesRead, this, &DraftMarks::MeterIndexesRead);
    connect(list, &MeterListController::ListEmptied, this, &DraftMarks::MeterListEmptied);
    // A list write records the entries it sends and clears the previous verdict. Between start and
    // judgement, SentNote is therefore empty and the cells show the waiting note.
    connect(list, &MeterListController::ListWriteStarted, this, [this](const std::vector<ProfileMeter> &sent) {
        sentList_ = sent;
        listVerdict_.reset();
    });
    // The verdict is stamped with the time of day, and the marks are redrawn at once so the
    // tooltips tell how the write ended.
    connect(list, &MeterListController::ListWriteJudged, this, [this](WriteVerdict verdict) {
        listVerdict_ = verdict;
        listAt_ = TimeOfDayNow();
        ShowMeterEditMarks();
    });
    ConfigurationController *configuration = f_->Keitiklis->Configuration();
    connect(configuration, &ConfigurationController::GroupWriteStarted, this,
            [this](ConfigGroup group) { GroupWriteStarted(group); });
    connect(configuration, &ConfigurationController::GroupWriteJudged, this, &DraftMarks::GroupWriteJudged);
}

// Takes a snapshot of each field of the group as its write starts, with no verdict yet.
// ShowFieldMark compares this value with the control to decide whether the current edit is still
// the one that was sent.
void DraftMarks::GroupWriteStarted(ConfigGroup group)
{
    // A write sends what the group's controls hold as it starts.
    for (DraftField field : AllDraftFields) {
        if (GroupOfField(field) == group)
            sent_[size_t(field)] = SentValue{FieldValue(field), std::nullopt, QString()};
    }
}

// Only fields that got a snapshot from GroupWriteStarted are stamped. A judgement for a group with
// no started write changes nothing.
void DraftMarks::GroupWriteJudged(ConfigGroup group, WriteVerdict verdict)
{
    for (DraftField field : AllDraftFields) {
        if (GroupOfField(field) != group || !sent_[size_t(field)])
            continue;
        sent_[size_t(field)]->verdict = verdict;
        sent_[size_t(field)]->at = TimeOfDayNow();
        ShowFieldMark(field);
    }
}

// Chooses the note by verdict, with %1 the time the write was judged and %2 the held text.
// Confirmed and a missing verdict both give an empty string, which MarkEditedWidget takes as not
// yet sent, so it shows its waiting note.
QString DraftMarks::SentNote(const std::optional<WriteVerdict> &verdict, const QString &at, const QString &wasText)
{
    if (!verdict)
        return QString();
    switch (*verdict) {
    case WriteVerdict::Refused:
        return tr("Pakeista; keitiklis atmetė šios reikšmės įrašymą %1 ir laiko %2.").arg(at, wasText);
    case WriteVerdict::NoAnswer:
        return tr("Pakeista; siųsta į keitiklį %1, bet jis neatsakė; buvo %2.").arg(at, wasText);
    case WriteVerdict::Differs:
        return tr("Pakeista; siųsta į keitiklį %1, bet jis laiko %2.").arg(at, wasText);
    case WriteVerdict::Unconfirmed:
        return tr("Pakeista; siųsta į keitiklį %1, bet nepatikrinta, ar jis ją laiko; buvo %2.").arg(at, wasText);
    case WriteVerdict::Confirmed:
        break;
    }
    return QString();
}

ConverterDraft &DraftMarks::Draft() const
{
    return f_->Keitiklis->Draft();
}

// widgetType is a type selector (QSpinBox or QRadioButton from MarkEditedWidget), so the colours
// apply to that kind of widget only.
QString DraftMarks::EditedStyleSheet(const char *widgetType)
{
    // Fixed colours on both sides: readable whatever the desktop's palette, and unlike the greyed
    // (read earlier) and link-coloured (from a file) texts.
    return QStringLiteral("%1 { background-color: #ffd666; color: #1e1e1e; }").arg(QLatin1String(widgetType));
}

// ---- Settings fields ----

QWidget *DraftMarks::FieldControl(DraftField field) const
{
    // Maps each field to its control. RestartPeriod and Count both leave the switch and end at the
    // restart-period spin.
    switch (field) {
    case DraftField::FloatLayout:
        return f_->RgFloatIsdestymas;
    case DraftField::Address:
        return f_->EdJutiklioAdresas;
    case DraftField::PollPeriod:
        return f_->RxApklausosPeriodas;
    case DraftField::PollPause:
        return f_->RxApklausuPauze;
    case DraftField::Speed:
        return f_->RgGreitis;
    case DraftField::Parity:
        return f_->RgParitetas;
    case DraftField::RestartPeriod:
    case DraftField::Count:
        break;
    }
    return f_->RxPerleidimoPeriodas;
}

int DraftMarks::FieldValue(DraftField field) const
{
    // A radio group gives its item index. Any other control is cast to TSpinField, so FieldControl
    // must return one of these two types.
    QWidget *control = FieldControl(field);
    if (const auto *radio = qobject_cast<const TRadioGroup *>(control))
        return radio->ItemIndex();
    return int(static_cast<const TSpinField *>(control)->Value());
}

// Writes a value into a control. Callers set f_->Updating around this call so the change handler
// records the value as held, not typed.
void DraftMarks::SetFieldControl(DraftField field, int value)
{
    QWidget *control = FieldControl(field);
    if (auto *radio = qobject_cast<TRadioGroup *>(control))
        radio->SetItemIndex(value);
    else
        static_cast<TSpinField *>(control)->SetValue(value);
}

// Brings a value to what its control can hold without touching the control. A radio index outside
// 0..Count()-1 becomes -1. A spin value is clamped, so 5000 in a 0..255 spin gives 255.
int DraftMarks::ShownForm(DraftField field, int value) const
{
    QWidget *control = FieldControl(field);
    if (const auto *radio = qobject_cast<const TRadioGroup *>(control))
        return value >= 0 && value < radio->Count() ? value : -1;
    const auto *spin = static_cast<const TSpinField *>(control);
    return std::clamp(value, spin->minimum(), spin->maximum());
}

// The text the was-note uses: a radio item's caption, or the no-choice text for a negative index.
// A spin gives its plain number.
QString DraftMarks::FieldValueText(DraftField field, int value) const
{
    if (const auto *radio = qobject_cast<const TRadioGroup *>(FieldControl(field)))
        return value >= 0 ? radio->ItemText(value) : tr("nepasirinkta");
    return QString::number(value);
}

void DraftMarks::TakeControls()
{
    for (DraftField field : AllDraftFields)
        Draft().SetTyped(field, FieldValue(field));
}

// An edit is only a control value that differs from what the draft holds. The typed value plays no
// part in this test.
bool DraftMarks::FieldEdited(DraftField field) const
{
    return FieldValue(field) != Draft().Held(field);
}

// If the field is edited, the new value only replaces held, in the form the control would show, so
// the operator's typing stays and is now compared against it. Otherwise the control takes the
// value under Updating, and held is read back from the control, so a clamped value is held as it
// is shown.
void DraftMarks::ShowFieldValue(DraftField field, int value)
{
    ConverterDraft &draft = Draft();
    if (FieldEdited(field)) {
        draft.SetHeld(field, ShownForm(field, value));
    } else {
        // Updating is saved and restored rather than cleared, so a call made inside an outer
        // update leaves it set.
        const bool wasUpdating = f_->Updating;
        f_->Updating = true;
        SetFieldControl(field, value);
        f_->Updating = wasUpdating;
        draft.SetHeld(field, FieldValue(field));
    }
    draft.SetTyped(field, FieldValue(field));
    ShowFieldMark(field);
}

// Builds the tooltip each time from the stored own hint plus at most one note, so repeated marks
// never stack notes. A non-empty sent note replaces the waiting note.
void DraftMarks::MarkEditedWidget(QWidget *widget, bool edited, const QString &wasText, const QString &sentNote)
{
    const QString own = widget->property(OwnToolTip).toString();
    QString tip = own;
    if (edited) {
        const QString note = !sentNote.isEmpty() ? sentNote : tr("Pakeista ir dar neperduota į keitiklį; buvo %1.").arg(wasText);
        tip = own.isEmpty() ? note : own + QLatin1Char('\n') + note;
    }
    widget->setToolTip(PlainToolTip(tip));
    // A TSpinField gets the QSpinBox selector, and any other widget gets the QRadioButton one.
    const QString sheet =
        edited ? EditedStyleSheet(qobject_cast<TSpinField *>(widget) ? "QSpinBox" : "QRadioButton") : QString();
    // The sheet is assigned only when it differs, so redrawing an unchanged mark does not restyle
    // the widget.
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

void DraftMarks::ShowFieldMark(DraftField field)
{
    const bool edited = FieldEdited(field);
    const QString was = FieldValueText(field, Draft().Held(field));
    // An edit sent and not taken says how its write ended, not that it waits to be sent.
    const std::optional<SentValue> &sent = sent_[size_t(field)];
    // The sent note applies only while the control shows exactly the value that was sent. Typing
    // anything else turns it back into an unsent edit with the waiting note.
    const QString note = sent && sent->value == FieldValue(field) ? SentNote(sent->verdict, sent->at, was) : QString();
    QWidget *control = FieldControl(field);
    auto *radio = qobject_cast<TRadioGroup *>(control);
    if (!radio) {
        MarkEditedWidget(control, edited, was, note);
        return;
    }
    // The item chosen carries the mark; the group's own look tells where its values come from.
    for (int i = 0; i < radio->Count(); ++i)
        MarkEditedWidget(radio->Button(i), edited && i == radio->ItemIndex(), was, note);
}

// Names the config groups that have any edited field, quoted and in the fixed order below, and
// then the meter list. The result is empty when nothing is edited.
QStringList DraftMarks::EditedParts() const
{
    QStringList parts;
    const std::pair<ConfigGroup, QString> groups[] = {
        {ConfigGroup::FloatLayout, tr("Float skaičiaus išdėstymas")},
        {ConfigGroup::Address, tr("MV-3 ModBus adresas")},
        {ConfigGroup::PollTimes, tr("Apklausos laikai")},
        {ConfigGroup::LinkParams, tr("Ryšio su skaitikliais parametrai")},
        {ConfigGroup::RestartPeriod, tr("MV-3 perleidimo periodas")},
    };
    for (const auto &[group, name] : groups) {
        const bool edited = std::any_of(std::begin(AllDraftFields), std::end(AllDraftFields), [&](DraftField f) {
            return GroupOfField(f) == group && FieldEdited(f);
        });
        if (edited)
            parts << tr("„%1“").arg(name);
    }
    if (MeterListEdited())
        parts << tr("skaitiklių sąrašas");
    return parts;
}

// Puts each edited field's control back to its held value under Updating, so no change is
// recorded. It then discards the typed value and redraws the mark. Unedited fields are left alone.
void DraftMarks::DiscardEdits()
{
    for (DraftField field : AllDraftFields) {
        if (!FieldEdited(field))
            continue;
        const bool wasUpdating = f_->Updating;
        f_->Updating = true;
        SetFieldControl(field, Draft().Held(field));
        f_->Updating = wasUpdating;
        Draft().Discard(field);
        ShowFieldMark(field);
    }
    if (MeterListEdited())
        DiscardMeterEdits();
}

// ---- The meter table ----

QString DraftMarks::StoredMeterText(int slot, MeterColumn column) const
{
    // The stored and the held entry of a slot go through the same cell formatting, so their texts
    // compare as the table shows them.
    return MeterCellText(column, MeterCellValue(Draft().StoredEntry(slot), column));
}

QString DraftMarks::HeldMeterText(int slot, MeterColumn column) const
{
    return MeterCellText(column, MeterCellValue(Draft().HeldEntry(slot), column));
}

// Grid row 1 is slot 0, and row 0 holds no slot. Cells outside Index..MakerAndType or past
// MaxMeters are ignored. A cell that does not parse leaves the draft unchanged, but the marks are
// still redrawn.
void DraftMarks::NoteMeterCellEdit(int col, int row)
{
    const int slot = row - 1;
    if (slot < 0 || slot >= MaxMeters || col < int(MeterColumn::Index) || col > int(MeterColumn::MakerAndType))
        return;
    const MeterColumn column = MeterColumn(col);
    if (const std::optional<int64_t> value = ParseMeterCell(column, f_->GridSkaitikliuAdresai->GetCellEx(col, row)))
        Draft().TypeCell(slot, column, *value);
    // A new maker-and-type code refreshes the three read-only identity columns next to it.
    if (column == MeterColumn::MakerAndType)
        ShowMeterIdentity(f_->GridSkaitikliuAdresai, int(MeterColumn::MakerAndType), row);
    ShowMeterEditMarks();
}

// Redraws every row's cell marks from the draft. A cell gets the last list write's note only if
// that write sent its slot with exactly the value shown now. Otherwise it gets the waiting note.
void DraftMarks::ShowMeterEditMarks()
{
    const ConverterDraft &draft = Draft();
    TAdvStringGrid *grid = f_->GridSkaitikliuAdresai;
    for (int row = 1; row < grid->RowCount(); ++row) {
        const int slot = row - 1;
        for (MeterColumn column : AllMeterColumns) {
            const bool edited = draft.CellEdited(slot, column);
            QString tip;
            if (edited) {
                const QString was = HeldMeterText(slot, column);
                // Sent as it shows now, and not taken: how that write ended.
                if (size_t(slot) < sentList_.size()
                    && MeterCellValue(sentList_[size_t(slot)], column) == draft.ShownCell(slot, column))
                    tip = SentNote(listVerdict_, listAt_, was);
                if (tip.isEmpty())
                    tip = tr("Pakeista ir dar neperduota į keitiklį; buvo %1.").arg(was);
            }
            grid->SetCellMarked(int(column), row, edited, tip);
        }
    }
    // The count field is marked while the draft has a count edit. It gets the sent note only when
    // the sent list's length equals that count. For example, after sending 12 meters, typing 13
    // brings back the waiting note.
    const bool countEdited = draft.CountEdit().has_value();
    const QString countWas = QString::number(draft.HeldCount());
    MarkEditedWidget(f_->RxSkaitikliuKiekis, countEdited, countWas,
                     countEdited && int(sentList_.size()) == *draft.CountEdit() ? SentNote(listVerdict_, listAt_, countWas)
                                                                               : QString());
}

void DraftMarks::DiscardMeterEdits()
{
    // The list as the converter was last read to hold it (or as the file has it).
    Draft().DiscardList();
    // With the meter panel visible, the whole table is refilled from the draft. With the panel
    // hidden, only the marks are redrawn.
    if (!f_->PanSkaitikliuKonfig->isHidden())
        f_->RodytiSkaitikliuLentele();
    else
        ShowMeterEditMarks();
}

// Groups the stored list by index with 1-based row numbers. The std::map visits indexes in
// ascending order. Up to ten duplicated indexes are named and the rest only counted. With no
// duplicates it returns true without asking; otherwise it returns the operator's answer.
bool DraftMarks::ConfirmDuplicateIndexes()
{
    // Meters under one index share the converter's block of current values for that index.
    std::map<int, QList<int>> rowsOfIndex;
    const std::vector<ProfileMeter> list = Draft().StoredList();
    for (size_t i = 0; i < list.size(); ++i)
        rowsOfIndex[list[i].index] << int(i) + 1;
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
    return f_->AskQuestion(tr("Keli skaitikliai turi tą patį indeksą. Vis tiek perduoti sąrašą?"),
                           tr("Skaitikliai su tuo pačiu indeksu keitiklyje dalijasi vienu esamų reikšmių "
                                  "bloku, todėl vieno jų reikšmės užrašys kito. Pasikartoja: %1.")
                               .arg(duplicates.join(QStringLiteral("; "))));
}

// Fills the three columns after codeCol from the decoded code, so the grid must have those
// columns.
void DraftMarks::ShowMeterIdentity(TAdvStringGrid *grid, int codeCol, int row)
{
    const MeterIdentityTexts identity = MeterIdentityFromText(grid->GetCellEx(codeCol, row));
    grid->SetCellEx(codeCol + 1, row, identity.manufacturer);
    grid->SetCellEx(codeCol + 2, row, identity.version);
    grid->SetCellEx(codeCol + 3, row, identity.medium);
}

// Gives the code's tooltip for the code cell and the three identity columns in rows from 1 on. Any
// other cell gets an empty string.
QString DraftMarks::MeterIdentityHint(const TAdvStringGrid *grid, int codeCol, int col, int row)
{
    if (row < 1 || col < codeCol || col > codeCol + IdentityColumns)
        return QString();
    return MeterIdentityToolTip(grid->GetCellEx(codeCol, row));
}

// ---- What the converter's list controller read ----

void DraftMarks::MeterCountRead(int count)
{
    // A read count is set as both held and stored.
    Draft().SetHeldCount(count);
    Draft().SetStoredCount(count);
}

void DraftMarks::MeterAddressesRead(int first, int count, bool completesList)
{
    // false marks these as address chunks. The table is refilled only when completesList says the
    // addresses alone finish the list; otherwise it waits for the index chunks.
    Draft().ListRead(f_->Data(), first, count, false);
    // Shown with the index chunks, unless the addresses alone complete the list.
    if (completesList) {
        f_->Files->ListNotFromFile();
        f_->RodytiSkaitikliuLentele();
    }
}

void DraftMarks::MeterIndexesRead(int first, int count)
{
    // true marks index chunks. Each one clears the from-file state and refills the table.
    Draft().ListRead(f_->Data(), first, count, true);
    f_->Files->ListNotFromFile();
    f_->RodytiSkaitikliuLentele();
}

// Takes SkaitikliuKiekis from the converter's data, clamped to 0..MaxMeters, and reads addresses
// and then indexes for every slot in one pass. A count of zero or less, such as -1, which clamps
// to 0, empties the list instead.
void DraftMarks::TakeListAsRead()
{
    const int count = std::clamp<int>(f_->Data().SkaitikliuKiekis, 0, MaxMeters);
    MeterCountRead(count);
    if (count > 0) {
        Draft().ListRead(f_->Data(), 0, count, false);
        MeterIndexesRead(0, count);
    }
    else
        MeterListEmptied();
}

// Clears the held list and every stored slot, sets the stored count to zero and refills the table.
void DraftMarks::MeterListEmptied()
{
    ConverterDraft &draft = Draft();
    draft.SetHeldList({});
    for (int i = 0; i < MaxMeters; ++i)
        draft.SetStoredEntry(i, ProfileMeter{});
    draft.SetStoredCount(0);
    f_->Files->ListNotFromFile();
    f_->RodytiSkaitikliuLentele();
    // Edits typed for the list stay in view until sent or given up.
    f_->PanSkaitikliuKonfig->setVisible(MeterListEdited());
}

// Joins at most eight row numbers and appends how many more there are. For example, 11 rows give
// the first eight and then 3. The function is static, so it translates through QCoreApplication
// under the MeterTable context.
QString DraftMarks::RowList(const QList<int> &rows)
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
