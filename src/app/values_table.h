#pragma once
// The values grid's rows: one per meter of the converter's list, rewritten only where a meter's
// texts changed since they were last written (a cycle over 250 meters would otherwise format and
// write 875,000 cells), with each column wide enough for its widest text.

#include "core/converter_registers.h"

#include <QDateTime>
#include <QObject>
#include <array>
#include <cstdint>

class TForm1;

class ValuesTable : public QObject {
    Q_OBJECT
public:
    explicit ValuesTable(TForm1 *form);

    // Every row as the values stand (all changed at once, or the count changed).
    void ShowAll();
    // One meter's block came: its row alone, unless the rows no longer match the count.
    void ShowMeter(int meter);

private:
    // Rewrites row i + 1 if its texts changed; true when a cell's width need changed.
    bool WriteRow(int i);
    void FitColumns(int count);

    // What the grid shows per row.
    struct ShownRow {
        bool known = false;                 // false: the row's cells are to be written anew
        bool valid = false;
        std::array<uint32_t, 12> valueBits{};
        uint32_t readSeconds = 0;
        std::array<int, 14> textWidths{};   // what each cell's text needs to show whole
    };
    TForm1 *f_;
    std::array<ShownRow, MaxMeters> shown_{};
};
