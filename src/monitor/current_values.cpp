// The page "Esamos reikšmės": one 27-register block per meter, decoded in the float byte order in
// force, shown one grid row per meter.

#include "app/grid_captions.h"
#include "app/main_window.h"
#include "core/converter_registers.h"
#include "core/device_time.h"
#include "link/big_endian.h"
#include "core/float_order.h"
#include "core/value_text.h"
#include "widgets/string_grid.h"

#include <algorithm>
#include <bit>

namespace {

constexpr uint16_t kValid = 0xFFFF;      // status word of a block that holds values
constexpr int kValuesAt = 2;             // reply byte of value 0
constexpr int kReadTimeAt = 50;          // reply byte of the read time

} // namespace

void TForm1::NuskaitytiEsamas()
{
    if (SkaitikliuKiekis <= 0)
        return;
    // Never more reads than the converter has blocks, whatever the count says.
    const int count = std::min<int>(SkaitikliuKiekis, MaxMeters);
    // Every meter in order, one read each; a cycle that a time-out cut short is taken up by the
    // next from the first meter it did not get to, so that on a lossy line the meters after the
    // one that failed get their turn too.
    const int first = valuesResumeAt_ > 0 && valuesResumeAt_ < count ? valuesResumeAt_ : 0;
    valuesResumeAt_ = -1;
    valuesCycleFirst_ = first;
    valuesCyclePending_.reset();
    valuesCycleProgressed_ = false;
    EsamuApklausaVyksta = true;
    ++EsamuCiklas;
    EsamuCikloKiekis = count;
    const RequestHandlers handlers{.OnReply = SessionReply<&TForm1::PriimtosEsamos>(this),
                                   .OnNoReply = SessionReply<&TForm1::EsamosNepriimtos>(this),
                                   .OnError = SessionError<&TForm1::EsamosAtmestos>(this)};
    for (int i = first; i < count; ++i) {
        valuesCyclePending_.set(size_t(i));
        ReadRegisters(static_cast<uint16_t>(RegEsamos + EsamuBlokas * i), EsamuBlokas, handlers,
                      RequestId{RequestOwner::CurrentValues, 0, uint16_t(i), EsamuCiklas});
    }
}

void TForm1::ValuesReadEnded(int meter, ValuesReadEnd how)
{
    if (meter >= 0 && meter < MaxMeters)
        valuesCyclePending_.reset(size_t(meter));
    if (how == ValuesReadEnd::Unsent) {
        // No failure of its meter: the next cycle starts there.
        if (meter >= 0 && meter < MaxMeters && (valuesResumeAt_ < 0 || meter < valuesResumeAt_))
            valuesResumeAt_ = meter;
    } else {
        valuesCycleProgressed_ = true;
    }
    // The last meter by the count now, or the last read this cycle issued (the count may have
    // grown meanwhile), ends the cycle, and so does a read that went out and got no answer; one
    // the converter's silence kept back ends it only as the cycle's last read to end, so that no
    // new cycle starts while the read sent alone in its place is still out.
    const bool last = meter + 1 >= SkaitikliuKiekis || meter + 1 >= EsamuCikloKiekis;
    const bool ends = valuesCyclePending_.none() || how == ValuesReadEnd::Failed
                      || (last && how != ValuesReadEnd::Unsent);
    if (!ends || !EsamuApklausaVyksta)
        return;
    EsamuApklausaVyksta = false;
    // A cycle none of whose reads went out, twice in a row, with the converter counted as silent:
    // its first read did go out (an answer that could not be used leaves the converter silent)
    // and is passed over, so that one meter cannot hold up all the others.
    if (valuesCycleProgressed_) {
        valuesStalledCycles_ = 0;
    } else if (++valuesStalledCycles_ >= 2) {
        valuesStalledCycles_ = 0;
        valuesResumeAt_ = valuesCycleFirst_ + 1;
    }
}

void TForm1::PriimtosEsamos(const RequestId &Id, MODBUS_BODY *Reply)
{
    const int i = Id.item;
    if (i >= MaxMeters || Reply->RegisterCount < EsamuBlokas) {
        EsamosNepriimtos(Id, Reply);
        return;
    }
    SkaitiklioReiksmes &meter = SkaitikliuReiksmes[size_t(i)];
    meter.Galioja = ReadWordBE(Reply->Data) == kValid;
    if (meter.Galioja) {
        // The byte order in force now: a change shows from the next reply on.
        for (int k = 0; k < CurrentValuesPerMeter; ++k)
            meter.Reiksmes[size_t(k)] = FloatFromBytes(Reply->Data + kValuesAt + 4 * k, FloatIsdestymas);
        meter.NuskaitymoLaikas = DeviceTimeToDateTime(ReadLongBE(Reply->Data + kReadTimeAt));
    }
    RodytiEsamas();
    // A late reply of an earlier cycle ends nothing.
    if (Id.run == EsamuCiklas)
        ValuesReadEnded(i, ValuesReadEnd::Answered);
}

void TForm1::EsamosNepriimtos(const RequestId &Id, MODBUS_BODY *Reply)
{
    const bool unsent = EndedUnsent(Reply);
    if (Id.run == EsamuCiklas)
        ValuesReadEnded(Id.item, unsent ? ValuesReadEnd::Unsent : ValuesReadEnd::Failed);
}

void TForm1::EsamosAtmestos(const RequestId &Id, uint32_t, uint32_t, uint32_t)
{
    // Like a reply without values, it ends the cycle when it was the cycle's last; a read of an
    // earlier cycle ends nothing.
    if (Id.run == EsamuCiklas)
        ValuesReadEnded(Id.item, ValuesReadEnd::Answered);
}

void TForm1::RodytiEsamas()
{
    // The grid ends up exactly as a rewrite of every cell of every row would leave it, but only
    // the rows whose texts can have changed since they were last written are written again: a
    // cycle over 250 meters would otherwise format and write 875,000 cells.
    const int count = std::clamp<int>(SkaitikliuKiekis, 0, MaxMeters);
    const int rows = GridEsamos->RowCount();
    if (rows != count + 1) {
        // Rows the grid drops lose their texts, and rows it adds come empty.
        for (int i = std::max(0, std::min(rows, count + 1) - 1); i < MaxMeters; ++i)
            EsamuRodoma[size_t(i)].known = false;
        GridEsamos->SetRowCountEx(count + 1);
    }
    bool widthsChanged = rows != count + 1;
    for (int i = 0; i < count; ++i) {
        const SkaitiklioReiksmes &meter = SkaitikliuReiksmes[size_t(i)];
        ShownMeterRow &shown = EsamuRodoma[size_t(i)];
        const auto bits = std::bit_cast<std::array<uint32_t, 12>>(meter.Reiksmes);
        // A row without values shows its number only, whatever is stored behind it.
        if (shown.known && shown.valid == meter.Galioja
            && (!meter.Galioja
                || (shown.valueBits == bits && shown.readAt == meter.NuskaitymoLaikas
                    && shown.readAt.timeSpec() == meter.NuskaitymoLaikas.timeSpec())))
            continue;
        const auto texts = CurrentValuesRow(i, meter.Galioja, meter.Reiksmes, meter.NuskaitymoLaikas);
        const std::array<int, CurrentValuesColumns> widthsBefore = shown.textWidths;
        shown = ShownMeterRow{true, meter.Galioja, bits, meter.NuskaitymoLaikas, {}};
        for (int c = 0; c < CurrentValuesColumns; ++c) {
            GridEsamos->SetCellEx(c, i + 1, texts[size_t(c)]);
            shown.textWidths[size_t(c)] = texts[size_t(c)].isEmpty() ? 0 : GridEsamos->CellWidthFor(texts[size_t(c)]);
        }
        widthsChanged = widthsChanged || shown.textWidths != widthsBefore;
    }
    if (widthsChanged)
        FitCurrentValuesColumns(count);
}

void TForm1::FitCurrentValuesColumns(int count)
{
    // A number cut off at the cell's edge reads as another number: a column is widened to its
    // widest text on show, and goes back to its design width when that text is gone.
    for (int c = 0; c < CurrentValuesColumns; ++c) {
        int width = CurrentValuesWidths[size_t(c)];
        for (int i = 0; i < count; ++i)
            width = std::max(width, EsamuRodoma[size_t(i)].textWidths[size_t(c)]);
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
