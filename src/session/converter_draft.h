#pragma once
// The operator's draft: the values the configuration page holds for the converter that the
// converter has not been read to hold yet.
//
// Every settings field and the meter list have a value held (what the page last showed from the
// converter as read, or from a loaded profile) and, over it, what the operator typed. A typed value
// equal to the held one is no edit; a read moves the held value and leaves the typed one, so an
// edit goes once the converter holds it. Only the operator's own "yes" (reading the whole
// configuration anew, a count change that hides typed rows, adopting found meters) discards edits.
//
// The meter list keeps, besides, the stored list the table is built from: the entries as last
// read, sent or loaded, and a count. Cells typed and not sent are edits over it; sending takes the
// table into it. Values, never table text: an index is a number, an address eight bytes.
//
// No widget here: the window binds its controls to it, and writes read from it.

#include "core/converter_profile.h"
#include "core/converter_registers.h"
#include "core/meter_address.h"
#include "session/converter_data.h"

#include <QList>
#include <QMap>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

enum class DraftField : uint8_t { FloatLayout, Address, PollPeriod, PollPause, Speed, Parity, RestartPeriod, Count };
inline constexpr DraftField AllDraftFields[] = {DraftField::FloatLayout, DraftField::Address, DraftField::PollPeriod,
                                                DraftField::PollPause,   DraftField::Speed,   DraftField::Parity,
                                                DraftField::RestartPeriod};
ConfigGroup GroupOfField(DraftField field);

// The meter table's editable columns (the grid's column numbers).
enum class MeterColumn : uint8_t { Index = 1, Serial = 2, MakerAndType = 3 };
inline constexpr MeterColumn AllMeterColumns[] = {MeterColumn::Index, MeterColumn::Serial, MeterColumn::MakerAndType};
// One cell's value: an index, or four address bytes as one number (serial: byte 3 high .. byte 0
// low, as the table shows it; maker and type: byte 4 high .. byte 7 low).
int64_t MeterCellValue(const ProfileMeter &meter, MeterColumn column);
void SetMeterCellValue(ProfileMeter &meter, MeterColumn column, int64_t value);
// The table's text of a cell value, and the value of a cell text (nullopt: not a value of the
// column: an index that is no number, an address that is not eight hex digits).
QString MeterCellText(MeterColumn column, int64_t value);
std::optional<int64_t> ParseMeterCell(MeterColumn column, const QString &text);

class ConverterDraft {
public:
    // ---- Settings fields ----
    // The value held (as the control shows it: an item index, a clamped number). A typed value
    // stays; once it equals the held one it is no edit.
    void SetHeld(DraftField field, int value);
    int Held(DraftField field) const { return held_[size_t(field)]; }
    // The operator's value (the control's).
    void SetTyped(DraftField field, int value) { typed_[size_t(field)] = value; }
    int Typed(DraftField field) const { return typed_[size_t(field)]; }
    bool Edited(DraftField field) const { return typed_[size_t(field)] != held_[size_t(field)]; }
    // Typed back to the held value (the control follows).
    void Discard(DraftField field) { typed_[size_t(field)] = held_[size_t(field)]; }
    bool GroupEdited(ConfigGroup group) const;

    // ---- Meter list ----
    // The list held: as the converter was read to hold it, or a file's.
    void SetHeldList(const std::vector<ProfileMeter> &list);
    // Part of the converter's list read (slots first .. first+count-1, their indexes or their
    // addresses as `data` holds them now): held and stored alike.
    void ListRead(const ConverterData &data, int first, int count, bool indexes);
    void SetHeldCount(int count) { heldCount_ = std::clamp(count, 0, MaxMeters); }
    int HeldCount() const { return heldCount_; }
    ProfileMeter HeldEntry(int slot) const;

    // The stored list the table is built from.
    int StoredCount() const { return storedCount_; }
    void SetStoredCount(int count) { storedCount_ = std::clamp(count, 0, MaxMeters); }
    ProfileMeter StoredEntry(int slot) const;
    void SetStoredEntry(int slot, const ProfileMeter &meter);
    // Its entries 0 .. count-1, as a write sends them.
    std::vector<ProfileMeter> StoredList() const;
    // The held list becomes the stored one (what the converter was read to hold, or the file's).
    void StoreHeld();

    // Cells typed and not yet sent or read back (slot, column): edits over the held list.
    void TypeCell(int slot, MeterColumn column, int64_t value);
    std::optional<int64_t> CellEdit(int slot, MeterColumn column) const;
    bool CellEdited(int slot, MeterColumn column) const { return CellEdit(slot, column).has_value(); }
    // What the table shows in a cell: the edit, else the stored value.
    int64_t ShownCell(int slot, MeterColumn column) const;
    // The rows (1-based) whose typed cells a table of `count` rows built from the stored list would
    // not show as typed (hidden, or the stored value shown over them).
    QList<int> RowsLostAt(int count) const;
    // One past the last row holding a typed cell (0: none).
    int TypedRows() const;
    // The count typed, when it differs from the held one.
    void SetCountEdit(std::optional<int> count) { countEdit_ = count; }
    const std::optional<int> &CountEdit() const { return countEdit_; }
    // Edits that now equal what is held are no edits any more.
    void Prune();
    bool ListEdited() const { return !cellEdits_.isEmpty() || countEdit_.has_value(); }
    // Typed cells and count given up; the stored list is the held one again.
    void DiscardList();
    // Typed cells given up (the count stays as set).
    void DiscardCells() { cellEdits_.clear(); }
    // The stored list with every typed cell in it (a send takes the table as it stands).
    void StoreTyped();

    // Anything typed at all, in a field or the list.
    bool AnyEdit() const;

private:
    static int Key(int slot, MeterColumn column) { return slot * 4 + int(column); }

    std::array<int, size_t(DraftField::Count)> held_{};
    std::array<int, size_t(DraftField::Count)> typed_{};
    std::array<ProfileMeter, MaxMeters> heldList_{};
    int heldCount_ = 0;
    std::array<ProfileMeter, MaxMeters> stored_{};
    int storedCount_ = 0;
    QMap<int, int64_t> cellEdits_;
    std::optional<int> countEdit_;
};
