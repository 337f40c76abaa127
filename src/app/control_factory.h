#pragma once
// Small helpers the page builders share: buttons, labels and rows made the same way everywhere.

#include <QString>
#include <QStringList>
#include <array>

class QHBoxLayout;
class QLabel;
class QObject;
class QPushButton;
class QWidget;
class TAdvStringGrid;
class TSpinField;

QPushButton *FlatButton(const QString &caption, QWidget *parent);
QLabel *Label(const QString &text, QWidget *parent);
// Fixes the label's size to fit the widest of `texts` (at least `minWidth` wide). A label whose
// text changes every poll (a clock, the last answer's time) then never makes its window lay
// itself out again (Qt relays out the parent only for a widget whose size may change). An opaque
// label fills its own background, so that only it repaints; one on a group's shaded panel leaves
// that to the group.
void HoldSizeForTexts(QLabel *label, const QStringList &texts, int minWidth = 0, bool opaque = true);
// A spin field with its caption on the left and its unit label on the right.
QHBoxLayout *SpinRow(const QString &caption, TSpinField *field, const QString &unit);
void SetName(QObject *object, const char *name);
// Header row and column widths of a grid from its caption table.
void SetGridColumns(TAdvStringGrid *grid, const char *const *captions, const int *widths, int count);

template <size_t N>
void SetGridColumns(TAdvStringGrid *grid, const std::array<const char *, N> &captions,
                    const std::array<int, N> &widths)
{
    SetGridColumns(grid, captions.data(), widths.data(), int(N));
}
