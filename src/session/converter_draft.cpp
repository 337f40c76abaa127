/*
 * Maps the settings fields to their configuration groups, converts meter-list cells between a
 * table's text, a number and the eight address bytes, and keeps the draft's bookkeeping for the
 * list. A converter read moves the held and the stored list alike, while typed cells sit apart in
 * `cellEdits_`, keyed by slot * 4 + column. `TypeCell` compares a typed value with the held entry,
 * and `ShownCell` lays the edits over the stored entry. `Prune` drops edits that now equal the
 * held entry, and `StoreTyped` writes the edits into the stored list before a send.
 */
#include "session/converter_draft.h"

// Poll period and poll pause share one group, and so do speed and parity. RestartPeriod, and the
// Count sentinel too, fall through to the RestartPeriod group.
ConfigGroup GroupOfField(DraftField field)
{
    switch (field) {
    case DraftField::FloatLayout:
        return ConfigGroup::FloatLayout;
    case DraftField::Address:
        return ConfigGroup::Address;
    case DraftField::PollPeriod:
    case DraftField::PollPause:
        return ConfigGroup::PollTimes;
    case DraftField::Speed:
    case DraftField::Parity:
        return ConfigGroup::LinkParams;
    case DraftField::RestartPeriod:
    case DraftField::Count:
        break;
    }
    return ConfigGroup::RestartPeriod;
}

int64_t MeterCellValue(const ProfileMeter &meter, MeterColumn column)
{
    const SkaitiklioAdresas &a = meter.address;
    switch (column) {
    case MeterColumn::Index:
        return meter.index;
    case MeterColumn::Serial:
        // For example, address bytes a[0]..a[3] = 78 56 34 12 (hex) give 0x12345678.
        return int64_t(a[3]) << 24 | int64_t(a[2]) << 16 | int64_t(a[1]) << 8 | a[0];
    case MeterColumn::MakerAndType:
        break;
    }
    // Reached for MakerAndType, and for any column value outside the enum as well.
    return int64_t(a[4]) << 24 | int64_t(a[5]) << 16 | int64_t(a[6]) << 8 | a[7];
}

void SetMeterCellValue(ProfileMeter &meter, MeterColumn column, int64_t value)
{
    SkaitiklioAdresas &a = meter.address;
    switch (column) {
    case MeterColumn::Index:
        meter.index = int(value);
        return;
    case MeterColumn::Serial:
        // This is the inverse of the serial value: 0x12345678 puts 0x78 in a[0] and 0x12 in a[3].
        // Bits above the low 32 are dropped.
        for (int j = 0; j < 4; ++j)
            a[size_t(j)] = uint8_t(value >> (8 * j));
        return;
    case MeterColumn::MakerAndType:
        // The low byte goes to a[7] and the fourth byte to a[4], the inverse of the maker-and-type
        // value.
        for (int j = 0; j < 4; ++j)
            a[size_t(7 - j)] = uint8_t(value >> (8 * j));
        return;
    }
}

QString MeterCellText(MeterColumn column, int64_t value)
{
    if (column == MeterColumn::Index)
        return QString::number(value);
    // Only the low 32 bits are shown, as eight zero-padded upper-case hex digits: 0x1A2B gives
    // "00001A2B".
    return QStringLiteral("%1").arg(uint32_t(value), 8, 16, QLatin1Char('0')).toUpper();
}

std::optional<int64_t> ParseMeterCell(MeterColumn column, const QString &text)
{
    if (column == MeterColumn::Index) {
        // A number outside the 16-bit range wraps rather than failing: 40000 becomes -25536.
        const std::optional<int> index = ParseDecimal(text);
        if (!index)
            return std::nullopt;
        // Stored in 16 bits, as the converter keeps it.
        return int64_t(static_cast<int16_t>(*index));
    }
    // Surrounding spaces are allowed, but exactly eight hex digits must remain. The result is
    // therefore 0..0xFFFFFFFF and never negative.
    const QString trimmed = text.trimmed();
    if (trimmed.size() != 8)
        return std::nullopt;
    int64_t value = 0;
    for (const QChar c : trimmed) {
        int digit = 0;
        if (!HexSkaitmuo(c, digit))
            return std::nullopt;
        value = value << 4 | digit;
    }
    return value;
}

void ConverterDraft::SetHeld(DraftField field, int value)
{
    // The edited state is taken against the old held value. An unedited field follows the new held
    // value; an edited one keeps its typed value, which stops being an edit once the new held
    // value equals it.
    const bool edited = Edited(field);
    held_[size_t(field)] = value;
    // Not edited: the field follows what is held.
    if (!edited)
        typed_[size_t(field)] = value;
}

bool ConverterDraft::GroupEdited(ConfigGroup group) const
{
    return std::any_of(std::begin(AllDraftFields), std::end(AllDraftFields),
                       [&](DraftField f) { return GroupOfField(f) == group && Edited(f); });
}

void ConverterDraft::SetHeldList(const std::vector<ProfileMeter> &list)
{
    // A longer list is cut to MaxMeters. The fill clears slots past the list so that no entry of
    // an earlier list stays in them.
    heldCount_ = int(std::min<size_t>(list.size(), MaxMeters));
    heldList_.fill({});
    std::copy_n(list.begin(), heldCount_, heldList_.begin());
}

void ConverterDraft::ListRead(const ConverterData &data, int first, int count, bool indexes)
{
    // The range is clipped to 0..MaxMeters-1. Cell edits are left alone, so a typed cell stays
    // until `Prune` finds it equal to what was read.
    for (int i = std::max(first, 0); i < first + count && i < MaxMeters; ++i) {
        if (indexes) {
            heldList_[size_t(i)].index = data.SkaitikliuIndeksai[size_t(i)];
            stored_[size_t(i)].index = data.SkaitikliuIndeksai[size_t(i)];
        } else {
            heldList_[size_t(i)].address = data.SkaitikliuAdresai[size_t(i)];
            stored_[size_t(i)].address = data.SkaitikliuAdresai[size_t(i)];
        }
    }
}

ProfileMeter ConverterDraft::HeldEntry(int slot) const
{
    // A slot out of range yields a default entry instead of reading outside the array.
    return slot >= 0 && slot < MaxMeters ? heldList_[size_t(slot)] : ProfileMeter{};
}

ProfileMeter ConverterDraft::StoredEntry(int slot) const
{
    return slot >= 0 && slot < MaxMeters ? stored_[size_t(slot)] : ProfileMeter{};
}

void ConverterDraft::SetStoredEntry(int slot, const ProfileMeter &meter)
{
    if (slot >= 0 && slot < MaxMeters)
        stored_[size_t(slot)] = meter;
}

std::vector<ProfileMeter> ConverterDraft::StoredList() const
{
    // `storedCount_` only comes from the clamped setters or from `heldCount_`, so the range stays
    // inside the array.
    return std::vector<ProfileMeter>(stored_.begin(), stored_.begin() + storedCount_);
}

void ConverterDraft::StoreHeld()
{
    stored_ = heldList_;
    storedCount_ = heldCount_;
}

void ConverterDraft::TypeCell(int slot, MeterColumn column, int64_t value)
{
    if (slot < 0 || slot >= MaxMeters)
        return;
    // The value is compared with the held entry, not the stored one: typing the held value back
    // removes the edit instead of keeping it.
    if (MeterCellValue(heldList_[size_t(slot)], column) == value)
        cellEdits_.remove(Key(slot, column));
    else
        cellEdits_.insert(Key(slot, column), value);
}

std::optional<int64_t> ConverterDraft::CellEdit(int slot, MeterColumn column) const
{
    const auto it = cellEdits_.constFind(Key(slot, column));
    if (it == cellEdits_.constEnd())
        return std::nullopt;
    return *it;
}

int64_t ConverterDraft::ShownCell(int slot, MeterColumn column) const
{
    if (const std::optional<int64_t> edit = CellEdit(slot, column))
        return *edit;
    return MeterCellValue(StoredEntry(slot), column);
}

QList<int> ConverterDraft::RowsLostAt(int count) const
{
    QList<int> rows;
    for (auto it = cellEdits_.constBegin(); it != cellEdits_.constEnd(); ++it) {
        // This decodes `Key()`. Columns are 1..3, so for example key 10 is slot 2, Serial.
        const int slot = it.key() / 4;
        const MeterColumn column = MeterColumn(it.key() % 4);
        // A typed cell is lost when its row lies past `count`, or when the stored value differs
        // from it. Each row is listed once, 1-based.
        if (slot >= count || *it != MeterCellValue(StoredEntry(slot), column)) {
            if (!rows.contains(slot + 1))
                rows << slot + 1;
        }
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

int ConverterDraft::TypedRows() const
{
    int rows = 0;
    for (auto it = cellEdits_.constBegin(); it != cellEdits_.constEnd(); ++it)
        rows = std::max(rows, it.key() / 4 + 1);
    return rows;
}

void ConverterDraft::Prune()
{
    for (auto it = cellEdits_.begin(); it != cellEdits_.end();) {
        // Each edit is checked against the held entry, the same test `TypeCell` applies.
        if (*it == MeterCellValue(HeldEntry(it.key() / 4), MeterColumn(it.key() % 4)))
            it = cellEdits_.erase(it);
        else
            ++it;
    }
    if (countEdit_ && *countEdit_ == heldCount_)
        countEdit_.reset();
}

void ConverterDraft::DiscardList()
{
    cellEdits_.clear();
    countEdit_.reset();
    // The edits are cleared first, so the table built from the held list shows no stale typed
    // cells.
    StoreHeld();
}

void ConverterDraft::StoreTyped()
{
    for (auto it = cellEdits_.constBegin(); it != cellEdits_.constEnd(); ++it) {
        const int slot = it.key() / 4;
        // Keys from `TypeCell` always have a slot below MaxMeters; the check guards the array
        // regardless.
        if (slot < MaxMeters)
            SetMeterCellValue(stored_[size_t(slot)], MeterColumn(it.key() % 4), *it);
    }
}

bool ConverterDraft::AnyEdit() const
{
    // True for a typed cell, a count edit, or any settings field whose typed value differs from
    // its held one.
    return ListEdited()
        || std::any_of(std::begin(AllDraftFields), std::end(AllDraftFields), [this](DraftField f) { return Edited(f); });
}
