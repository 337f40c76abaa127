#include "widgets/string_grid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QValidator>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kDefaultColWidth = 64;
constexpr int kPadX = 3;
constexpr int kPadY = 2;

// Rejects any keystroke that is not a digit: no sign and no separator.
class DigitsValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        for (QChar c : input) {
            if (c < u'0' || c > u'9')
                return Invalid;
        }
        return Acceptable;
    }
};

// Turns letters to upper case as they are typed.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

// The in-place editor. Tells the grid which key event it declined: that event goes on to the
// editor's parents and so comes to the grid, which must not send it back.
class CellEditor : public QLineEdit {
public:
    CellEditor(QWidget *parent, const QEvent **declined) : QLineEdit(parent), declined_(declined) {}

protected:
    bool event(QEvent *event) override
    {
        const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
        if (key)
            *declined_ = nullptr;
        const bool handled = QLineEdit::event(event);
        if (key && !event->isAccepted())
            *declined_ = event;
        return handled;
    }

private:
    const QEvent **declined_;
};

bool AllDigits(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Resets a flag however the scope is left; handlers may throw through the grid.
struct FlagGuard {
    bool &flag;
    explicit FlagGuard(bool &f) : flag(f) { flag = true; }
    ~FlagGuard() { flag = false; }
};

QColor Blend(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() * (1 - t) + b.redF() * t), float(a.greenF() * (1 - t) + b.greenF() * t),
                            float(a.blueF() * (1 - t) + b.blueF() * t));
}

} // namespace

TAdvStringGrid::TAdvStringGrid(int colCount, int rowCount, QWidget *parent)
    : QAbstractScrollArea(parent),
      colCount_(std::max(0, colCount)),
      rowCount_(std::max(0, rowCount)),
      cells_(size_t(colCount_) * size_t(rowCount_)),
      marks_(cells_.size()),
      colWidths_(size_t(colCount_), kDefaultColWidth)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    // Vertical scrolling goes by whole rows, so no row hides half under the header.
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(kDefaultColWidth / 2);
    advances_.fill(-1.0);
    digitsValidator_ = new DigitsValidator(this);
    upperValidator_ = new UpperCaseValidator(this);
    UpdateScrollBars();
}

TAdvStringGrid::~TAdvStringGrid() = default;

// ---- Cells ----

void TAdvStringGrid::SetRowCountEx(int rowCount)
{
    rowCount = std::max(0, rowCount);
    if (rowCount == rowCount_)
        return;
    if (editing_ && editRow_ >= rowCount)
        CloseEditor();
    // Row-major storage: rows that remain keep their place, new rows come empty.
    cells_.resize(size_t(colCount_) * size_t(rowCount));
    marks_.resize(cells_.size());
    if (!looks_.empty()) {
        looks_.resize(size_t(rowCount));
        for (size_t r = size_t(std::min(rowCount, rowCount_)); r < looks_.size(); ++r)
            looks_[r] = RowLook{};
    }
    if (rowCount < rowCount_) {
        for (size_t i = size_t(colCount_) * size_t(rowCount); i < cells_.size(); ++i) {
            cells_[i].clear();
            marks_[i].reset();
        }
    }
    rowCount_ = rowCount;
    currentRow_ = std::clamp(currentRow_, 1, std::max(1, rowCount_ - 1));
    UpdateScrollBars();
    PlaceEditor();
    ScheduleRepaint();
}

void TAdvStringGrid::SetColCount(int colCount)
{
    colCount = std::max(0, colCount);
    if (colCount == colCount_)
        return;
    if (editing_ && editCol_ >= colCount)
        CloseEditor();
    std::vector<QString> cells(size_t(colCount) * size_t(rowCount_));
    std::vector<std::optional<QString>> marks(cells.size());
    const int keep = std::min(colCount, colCount_);
    for (int r = 0; r < rowCount_; ++r) {
        for (int c = 0; c < keep; ++c) {
            const size_t from = size_t(r) * size_t(colCount_) + size_t(c);
            const size_t to = size_t(r) * size_t(colCount) + size_t(c);
            cells[to] = std::move(cells_[from]);
            marks[to] = std::move(marks_[from]);
        }
    }
    cells_ = std::move(cells);
    marks_ = std::move(marks);
    colWidths_.resize(size_t(colCount), kDefaultColWidth);
    colCount_ = colCount;
    currentCol_ = std::clamp(currentCol_, 1, std::max(1, colCount_ - 1));
    UpdateScrollBars();
    PlaceEditor();
    ScheduleRepaint();
}

void TAdvStringGrid::SetCellEx(int col, int row, const QString &text)
{
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_)
        return;
    QString &cell = cells_[size_t(row) * size_t(colCount_) + size_t(col)];
    if (cell == text)
        return;
    cell = text;
    RepaintCell(col, row);
}

QString TAdvStringGrid::GetCellEx(int col, int row) const
{
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_)
        return QString();
    return cells_[size_t(row) * size_t(colCount_) + size_t(col)];
}

void TAdvStringGrid::ClearRowCells(int firstCol, int row, int count)
{
    if (row < 0 || row >= rowCount_ || count <= 0)
        return;
    const int from = std::max(0, firstCol);
    const int to = int(std::min<qint64>(qint64(firstCol) + count, colCount_));
    for (int c = from; c < to; ++c)
        SetCellEx(c, row, QString());
}

void TAdvStringGrid::SetCellMarked(int col, int row, bool marked, const QString &toolTip)
{
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_)
        return;
    std::optional<QString> &mark = marks_[size_t(row) * size_t(colCount_) + size_t(col)];
    const std::optional<QString> wanted = marked ? std::optional<QString>(toolTip) : std::nullopt;
    if (mark == wanted)
        return;
    mark = wanted;
    RepaintCell(col, row);
}

bool TAdvStringGrid::CellMarked(int col, int row) const
{
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_)
        return false;
    return marks_[size_t(row) * size_t(colCount_) + size_t(col)].has_value();
}

QString TAdvStringGrid::CellToolTip(int col, int row) const
{
    if (!CellMarked(col, row))
        return QString();
    return *marks_[size_t(row) * size_t(colCount_) + size_t(col)];
}

void TAdvStringGrid::SetRowLook(int row, const RowLook &look)
{
    if (row < 0 || row >= rowCount_)
        return;
    if (looks_.size() < size_t(rowCount_))
        looks_.resize(size_t(rowCount_));
    if (looks_[size_t(row)] == look)
        return;
    looks_[size_t(row)] = look;
    RepaintRow(row);
}

TAdvStringGrid::RowLook TAdvStringGrid::RowLookOf(int row) const
{
    if (row < 0 || size_t(row) >= looks_.size() || row >= rowCount_)
        return {};
    return looks_[size_t(row)];
}

void TAdvStringGrid::SetNoteColumn(int width, const QString &caption)
{
    noteWidth_ = std::max(0, width);
    noteCaption_ = caption;
    UpdateScrollBars();
    updateGeometry();
    ScheduleRepaint();
}

QString TAdvStringGrid::CellHint(int col, int row)
{
    if (noteWidth_ > 0 && col == colCount_ && row > 0 && row < rowCount_)
        return RowLookOf(row).toolTip;
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_)
        return QString();
    QString hint;
    if (OnGetCellHint)
        OnGetCellHint(this, col, row, hint);
    if (row > 0 && col > 0) {
        const QString rowTip = RowLookOf(row).toolTip;
        if (!rowTip.isEmpty())
            hint = hint.isEmpty() ? rowTip : hint + QLatin1Char('\n') + rowTip;
    }
    const QString mark = CellToolTip(col, row);
    if (mark.isEmpty() || hint.isEmpty())
        return mark.isEmpty() ? hint : mark;
    return mark + QLatin1Char('\n') + hint;
}

// ---- Properties ----

void TAdvStringGrid::SetColWidth(int col, int width)
{
    if (col < 0 || col >= colCount_)
        return;
    colWidths_[size_t(col)] = std::max(0, width);
    UpdateScrollBars();
    PlaceEditor();
    ScheduleRepaint();
}

int TAdvStringGrid::ColWidth(int col) const
{
    return col >= 0 && col < colCount_ ? colWidths_[size_t(col)] : 0;
}

int TAdvStringGrid::CellWidthFor(const QString &text) const
{
    // Laying a text out costs microseconds, and a page may ask for thousands of widths after
    // each reply. Plain ASCII texts (numbers, dates) are summed from cached character advances,
    // rounded up with a pixel to spare for kerning; anything else is laid out.
    const QFont font = viewport()->font();
    if (font != advanceFont_) {
        advanceFont_ = font;
        advances_.fill(-1.0);
    }
    qreal width = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u >= 0x7F) {
            width = viewport()->fontMetrics().horizontalAdvance(text);
            break;
        }
        qreal &advance = advances_[u];
        if (advance < 0)
            advance = QFontMetricsF(font).horizontalAdvance(c);
        width += advance;
    }
    // DrawCell's text rectangle: kPadX on the left, kPadX and the grid line on the right.
    return int(std::ceil(width)) + 1 + 2 * kPadX + 1;
}

void TAdvStringGrid::SetDefaultRowHeight(int height)
{
    defaultRowHeight_ = std::max(1, height);
    UpdateScrollBars();
    PlaceEditor();
    ScheduleRepaint();
}

void TAdvStringGrid::SetHeaderRowHeight(int height)
{
    headerRowHeight_ = std::max(0, height);
    UpdateScrollBars();
    PlaceEditor();
    ScheduleRepaint();
}

void TAdvStringGrid::SetEditingAllowed(bool allowed)
{
    editingAllowed_ = allowed;
    if (!allowed && editing_)
        CloseEditor();
    ScheduleRepaint();
}

void TAdvStringGrid::SetWordWrap(bool wrap)
{
    wordWrap_ = wrap;
    ScheduleRepaint();
}

void TAdvStringGrid::SetVerticalAlignmentTop(bool top)
{
    topAligned_ = top;
    ScheduleRepaint();
}

void TAdvStringGrid::SetHeaderColor(const QColor &color)
{
    headerColor_ = color;
    ScheduleRepaint();
}

void TAdvStringGrid::SetBanding(bool on, const QColor &odd, const QColor &even)
{
    banding_ = on;
    bandOdd_ = odd;
    bandEven_ = even;
    ScheduleRepaint();
}

void TAdvStringGrid::SetShowVerticalScrollBarOnly(bool only)
{
    setHorizontalScrollBarPolicy(only ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (only)
        horizontalScrollBar()->setValue(0);
}

// ---- Events to the window ----

TEditorType TAdvStringGrid::EditorTypeFor(int col, int row)
{
    TEditorType type = edNormal;
    if (OnGetEditorType)
        OnGetEditorType(this, col, row, type);
    return type;
}

Qt::Alignment TAdvStringGrid::HorizontalAlignmentFor(int row, int col)
{
    Qt::Alignment h, v;
    CellAlignment(row, col, &h, &v);
    return h;
}

void TAdvStringGrid::CellAlignment(int row, int col, Qt::Alignment *h, Qt::Alignment *v)
{
    Qt::Alignment hAlign = Qt::AlignLeft;
    Qt::Alignment vAlign = topAligned_ ? Qt::AlignTop : Qt::AlignVCenter;
    if (OnGetAlignment)
        OnGetAlignment(this, row, col, hAlign, vAlign);
    *h = hAlign & Qt::AlignHorizontal_Mask;
    *v = vAlign & Qt::AlignVertical_Mask;
    if (!*h)
        *h = Qt::AlignLeft;
    if (!*v)
        *v = Qt::AlignVCenter;
}

bool TAdvStringGrid::CanEdit(int col, int row)
{
    if (!editingAllowed_ || col < 1 || row < 1 || col >= colCount_ || row >= rowCount_)
        return false;
    bool canEdit = true;
    if (OnCanEditCell)
        OnCanEditCell(this, row, col, canEdit);
    return canEdit;
}

// ---- Editing ----

bool TAdvStringGrid::CommitEdit(int col, int row, const QString &typedText)
{
    if (!CanEdit(col, row))
        return false;
    QString text = typedText;
    switch (EditorTypeFor(col, row)) {
    case edPositiveNumeric:
        if (!AllDigits(text))
            return false;
        break;
    case edUpperCase:
        text = text.toUpper();
        break;
    case edNormal:
        break;
    }
    bool valid = true;
    if (OnCellValidate)
        OnCellValidate(this, col, row, text, valid);
    if (!valid)
        return false;
    // The handler may have rebuilt the grid without this cell.
    if (col >= colCount_ || row >= rowCount_)
        return false;
    SetCellEx(col, row, text);
    if (OnCellEdited)
        OnCellEdited(this, col, row);
    return true;
}

bool TAdvStringGrid::StartEditing(int col, int row)
{
    if (editing_) {
        if (col == editCol_ && row == editRow_)
            return true;
        if (!FinishEditing(true))
            return false;
    }
    if (!CanEdit(col, row))
        return false;
    if (col != currentCol_ || row != currentRow_) {
        currentCol_ = col;
        currentRow_ = row;
        ScheduleRepaint();
    }
    EnsureVisible(col, row);

    if (!editor_) {
        editor_ = new CellEditor(viewport(), &editorDeclined_);
        editor_->setFrame(false);
        editor_->installEventFilter(this);
        editor_->hide();
    }
    switch (EditorTypeFor(col, row)) {
    case edPositiveNumeric:
        editor_->setValidator(digitsValidator_);
        break;
    case edUpperCase:
        editor_->setValidator(upperValidator_);
        break;
    case edNormal:
        editor_->setValidator(nullptr);
        break;
    }
    editor_->setAlignment(HorizontalAlignmentFor(row, col) | Qt::AlignVCenter);
    // setText bypasses the validator, so a stored text the editor kind would not admit still shows.
    editor_->setText(GetCellEx(col, row));
    editCol_ = col;
    editRow_ = row;
    editing_ = true;
    typedEntry_ = false;
    PlaceEditor();
    editor_->show();
    editor_->setFocus(Qt::OtherFocusReason);
    return true;
}

bool TAdvStringGrid::IsEditing() const
{
    return editing_;
}

QLineEdit *TAdvStringGrid::Editor() const
{
    return editing_ ? editor_ : nullptr;
}

bool TAdvStringGrid::FinishEditing(bool commit)
{
    if (!editing_)
        return true;
    // A message box shown by the validate handler takes the focus away from the editor; that
    // focus change must not commit a second time.
    if (committing_)
        return false;
    if (commit) {
        bool accepted;
        {
            FlagGuard guard(committing_);
            accepted = CommitEdit(editCol_, editRow_, editor_->text());
        }
        if (!editing_)
            return accepted; // the handler rebuilt the grid and the edited cell went away
        if (!accepted) {
            // Keep the operator's text in the editor, selected, so it can be corrected or typed
            // over; the arrow keys now move within it.
            if (editor_->isVisible())
                editor_->setFocus(Qt::OtherFocusReason);
            editor_->selectAll();
            typedEntry_ = false;
            return false;
        }
    }
    CloseEditor();
    return true;
}

void TAdvStringGrid::CloseEditor()
{
    if (!editing_)
        return;
    editing_ = false;
    editorDeclined_ = nullptr;
    editCol_ = -1;
    editRow_ = -1;
    // The window's focus, active or not: keys come to a window that was never activated (no
    // window manager) too, and must then find the grid, not the hidden editor.
    if (window()->focusWidget() == editor_)
        setFocus(Qt::OtherFocusReason);
    // Hidden, not deleted: the close may happen inside one of the editor's own events.
    editor_->hide();
    ScheduleRepaint();
}

void TAdvStringGrid::PlaceEditor()
{
    if (editing_)
        editor_->setGeometry(CellRect(editCol_, editRow_).adjusted(0, 0, -1, -1));
}

// ---- Current cell and navigation ----

void TAdvStringGrid::SetCurrentCell(int col, int row)
{
    if (colCount_ < 2 || rowCount_ < 2)
        return;
    col = std::clamp(col, 1, colCount_ - 1);
    row = std::clamp(row, 1, rowCount_ - 1);
    if (editing_ && (col != editCol_ || row != editRow_) && !FinishEditing(true))
        return;
    if (col != currentCol_ || row != currentRow_) {
        currentCol_ = col;
        currentRow_ = row;
        ScheduleRepaint();
    }
    EnsureVisible(col, row);
}

int TAdvStringGrid::VisibleDataRows() const
{
    return std::max(1, (viewport()->height() - headerRowHeight_) / defaultRowHeight_);
}

int TAdvStringGrid::VOffset() const
{
    return verticalScrollBar()->value() * defaultRowHeight_;
}

void TAdvStringGrid::EnsureVisible(int col, int row)
{
    if (row >= 1) {
        QScrollBar *vbar = verticalScrollBar();
        const int rows = VisibleDataRows();
        if (row - 1 < vbar->value())
            vbar->setValue(row - 1);
        else if (row - 1 >= vbar->value() + rows)
            vbar->setValue(row - rows);
    }
    if (col >= 1 && horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
        const int left = ColLeft(col) - ColWidth(0);
        const int area = std::max(0, viewport()->width() - ColWidth(0));
        QScrollBar *hbar = horizontalScrollBar();
        if (left < hbar->value())
            hbar->setValue(left);
        else if (left + ColWidth(col) > hbar->value() + area)
            hbar->setValue(std::min(left, left + ColWidth(col) - area));
    }
}

// ---- Geometry ----

int TAdvStringGrid::RowHeight(int row) const
{
    return row == 0 ? headerRowHeight_ : defaultRowHeight_;
}

int TAdvStringGrid::RowTop(int row) const
{
    return row <= 0 ? 0 : headerRowHeight_ + (row - 1) * defaultRowHeight_;
}

int TAdvStringGrid::ColLeft(int col) const
{
    int x = 0;
    for (int c = 0; c < col && c < colCount_; ++c)
        x += colWidths_[size_t(c)];
    return x;
}

QRect TAdvStringGrid::CellRect(int col, int row) const
{
    const int x = col == 0 ? 0 : col == colCount_ ? NoteLeft() : ColLeft(col) - horizontalScrollBar()->value();
    const int y = row == 0 ? 0 : RowTop(row) - VOffset();
    return QRect(x, y, col == colCount_ ? noteWidth_ : ColWidth(col), RowHeight(row));
}

int TAdvStringGrid::NoteLeft() const
{
    if (noteWidth_ <= 0 || colCount_ == 0)
        return -1;
    const int natural = ColLeft(colCount_) - horizontalScrollBar()->value();
    const int pinned = viewport()->width() - noteWidth_;
    return std::max(ColWidth(0), std::min(natural, pinned));
}

bool TAdvStringGrid::NoteAt(const QPoint &pos, int *row) const
{
    const int left = NoteLeft();
    if (left < 0 || pos.x() < left || pos.x() >= left + noteWidth_)
        return false;
    int r;
    if (pos.y() < headerRowHeight_)
        r = 0;
    else
        r = 1 + (pos.y() - headerRowHeight_ + VOffset()) / defaultRowHeight_;
    if (r >= rowCount_)
        return false;
    *row = r;
    return true;
}

bool TAdvStringGrid::CellAt(const QPoint &pos, int *col, int *row) const
{
    if (pos.x() < 0 || pos.y() < 0 || colCount_ == 0 || rowCount_ == 0)
        return false;
    int r;
    if (pos.y() < headerRowHeight_)
        r = 0;
    else
        r = 1 + (pos.y() - headerRowHeight_ + VOffset()) / defaultRowHeight_;
    if (r >= rowCount_)
        return false;
    int c = -1;
    if (pos.x() < colWidths_[0]) {
        c = 0;
    } else {
        const int x = pos.x() + horizontalScrollBar()->value();
        int left = colWidths_[0];
        for (int i = 1; i < colCount_; ++i) {
            if (x < left + colWidths_[size_t(i)]) {
                c = i;
                break;
            }
            left += colWidths_[size_t(i)];
        }
    }
    if (c < 0)
        return false;
    *col = c;
    *row = r;
    return true;
}

void TAdvStringGrid::UpdateScrollBars()
{
    const QSize vp = viewport()->size();
    const int fixedW = ColWidth(0);
    int dataW = 0;
    for (int c = 1; c < colCount_; ++c)
        dataW += colWidths_[size_t(c)];
    dataW += noteWidth_;
    const int areaW = std::max(0, vp.width() - fixedW);

    QScrollBar *vbar = verticalScrollBar();
    const int rows = VisibleDataRows();
    vbar->setPageStep(rows);
    vbar->setRange(0, std::max(0, rowCount_ - 1 - rows));
    QScrollBar *hbar = horizontalScrollBar();
    hbar->setPageStep(std::max(1, areaW));
    hbar->setRange(0, horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ? 0 : std::max(0, dataW - areaW));
}

QSize TAdvStringGrid::sizeHint() const
{
    const int frame = 2 * frameWidth();
    int w = 0;
    for (int c = 0; c < colCount_; ++c)
        w += colWidths_[size_t(c)];
    w += noteWidth_;
    const int rows = std::clamp(rowCount_ - 1, 0, 10);
    const int h = (rowCount_ > 0 ? headerRowHeight_ : 0) + rows * defaultRowHeight_;
    const int sb = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return QSize(std::min(w + frame + sb, 1000), std::min(h + frame, 700));
}

// ---- Painting ----

void TAdvStringGrid::RepaintCell(int col, int row)
{
    // A cell out of view costs no paint, and one in view repaints only its own rectangle.
    if (repaintPending_)
        return;
    const QRect rect = CellRect(col, row);
    if (rect.intersects(viewport()->rect()))
        viewport()->update(rect);
}

void TAdvStringGrid::RepaintRow(int row)
{
    if (repaintPending_)
        return;
    const int y = row == 0 ? 0 : RowTop(row) - VOffset();
    const QRect rect(0, y, viewport()->width(), RowHeight(row));
    if (rect.intersects(viewport()->rect()))
        viewport()->update(rect);
}

void TAdvStringGrid::ScheduleRepaint()
{
    if (repaintPending_)
        return;
    repaintPending_ = true;
    viewport()->update();
}

QColor ReadableTextOn(const QColor &background, const QColor &preferred)
{
    // Relative luminance, near enough for telling dark from light.
    const auto luminance = [](const QColor &c) { return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF(); };
    if (std::abs(luminance(background) - luminance(preferred)) >= 0.4)
        return preferred;
    return luminance(background) > 0.5 ? QColor(30, 30, 30) : QColor(240, 240, 240);
}

QColor TAdvStringGrid::CellBackground(int col, int row) const
{
    if (row == 0 || col == 0)
        return headerColor_;
    // The current cell is where an edit would start; a read-only grid has none to show, and a
    // highlighted row there would read as a chosen one.
    if (editingAllowed_ && col == currentCol_ && row == currentRow_) {
        const QColor hl = palette().color(QPalette::Highlight);
        return hasFocus() || editing_ ? hl : Blend(palette().color(QPalette::Base), hl, 0.3);
    }
    if (CellMarked(col, row))
        return MarkColor();
    if (row > 0 && size_t(row) < looks_.size() && looks_[size_t(row)].tint.isValid())
        return looks_[size_t(row)].tint;
    if (banding_) {
        const QColor &band = row % 2 == 1 ? bandOdd_ : bandEven_;
        if (band.isValid())
            return band;
    }
    return palette().color(QPalette::Base);
}

void TAdvStringGrid::DrawCell(QPainter &p, int col, int row, const QRect &rect)
{
    const bool fixed = row == 0 || col == 0;
    p.fillRect(rect, CellBackground(col, row));
    p.setPen(fixed ? QColor(160, 150, 140) : QColor(214, 214, 214));
    p.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
    p.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
    const bool marked = CellMarked(col, row);
    if (marked) {
        // A flag in the corner, also where the current cell's highlight covers the mark colour,
        // and for an eye that does not tell the colours apart.
        const int side = std::max(5, std::min(rect.width(), rect.height()) / 3);
        const QPointF corner(rect.right(), rect.top());
        const QPointF flag[3] = {corner - QPointF(side, 0), corner, corner + QPointF(0, side)};
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 90, 0));
        p.drawPolygon(flag, 3);
        p.setBrush(Qt::NoBrush);
    }

    const QString &text = cells_[size_t(row) * size_t(colCount_) + size_t(col)];
    if (text.isEmpty()) {
        // A placeholder tells what an empty cell means, in grey italics so it reads as no value.
        if (row > 0 && size_t(row) < looks_.size() && looks_[size_t(row)].placeholderCol == col
            && !looks_[size_t(row)].placeholder.isEmpty()) {
            p.save();
            QFont italic = p.font();
            italic.setItalic(true);
            p.setFont(italic);
            p.setPen(ReadableTextOn(CellBackground(col, row), QColor(112, 112, 112)));
            p.drawText(rect.adjusted(kPadX, kPadY, -kPadX - 1, -kPadY - 1),
                       Qt::AlignLeft | (topAligned_ ? Qt::AlignTop : Qt::AlignVCenter), looks_[size_t(row)].placeholder);
            p.restore();
        }
        return;
    }
    Qt::Alignment h, v;
    CellAlignment(row, col, &h, &v);
    const bool current = editingAllowed_ && !fixed && col == currentCol_ && row == currentRow_ && (hasFocus() || editing_);
    // The header and band colours are fixed light colours: under a dark desktop palette its light
    // text would vanish on them. A marked cell's text is the operator's own, not the converter's
    // or a file's: plain dark on the mark colour.
    const QColor preferred = current  ? palette().color(QPalette::HighlightedText)
                             : marked ? QColor(30, 30, 30)
                                      : palette().color(QPalette::Text);
    p.setPen(ReadableTextOn(CellBackground(col, row), preferred));
    int flags = (h | v).toInt();
    const QRect textRect = rect.adjusted(kPadX, kPadY, -kPadX - 1, -kPadY - 1);
    // The header row is made tall for two-line captions, so it wraps whatever the data cells do.
    // A cell with room for one line only does not wrap: a clipped line reads better than a
    // second line cut in half.
    if ((wordWrap_ || row == 0) && textRect.height() >= 2 * lineSpacing_)
        flags |= Qt::TextWordWrap;
    p.drawText(textRect, flags, text);
}

void TAdvStringGrid::DrawNote(QPainter &p, int row, const QRect &rect)
{
    const QColor background = row == 0 ? headerColor_ : CellBackground(1, row);
    p.fillRect(rect, background);
    p.setPen(row == 0 ? QColor(160, 150, 140) : QColor(214, 214, 214));
    p.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
    p.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
    // Pinned over columns that go on under it: a firm edge, so that it reads as lying over them.
    if (rect.left() < ColLeft(colCount_) - horizontalScrollBar()->value()) {
        p.fillRect(QRect(rect.left(), rect.top(), 2, rect.height()), QColor(160, 150, 140));
    }
    const RowLook look = row == 0 ? RowLook{} : RowLookOf(row);
    const QString &text = row == 0 ? noteCaption_ : look.note;
    if (text.isEmpty())
        return;
    p.save();
    if (look.noteStrong) {
        QFont bold = p.font();
        bold.setBold(true);
        p.setFont(bold);
    }
    p.setPen(ReadableTextOn(background, palette().color(QPalette::Text)));
    int flags = (row == 0 ? Qt::AlignHCenter : Qt::AlignLeft) | (topAligned_ ? Qt::AlignTop : Qt::AlignVCenter);
    const QRect textRect = rect.adjusted(kPadX, kPadY, -kPadX - 1, -kPadY - 1);
    if (row == 0 && textRect.height() >= 2 * lineSpacing_)
        flags |= Qt::TextWordWrap;
    p.drawText(textRect, flags, text);
    p.restore();
}

void TAdvStringGrid::paintEvent(QPaintEvent *event)
{
    repaintPending_ = false;
    const QRegion &dirty = event->region();
    if (colCount_ == 0 || rowCount_ == 0)
        return;
    QPainter p(viewport());
    lineSpacing_ = p.fontMetrics().lineSpacing();
    const int vpW = viewport()->width();
    const int vpH = viewport()->height();
    const int hOff = horizontalScrollBar()->value();
    const int vOff = VOffset();
    const int fixedW = colWidths_[0];
    const int headerH = headerRowHeight_;

    // Data rows and scrollable columns that reach into the viewport.
    const int firstRow = 1 + vOff / defaultRowHeight_;
    int lastRow = firstRow;
    while (lastRow + 1 < rowCount_ && RowTop(lastRow + 1) - vOff < vpH)
        ++lastRow;
    lastRow = std::min(lastRow, rowCount_ - 1);
    int firstCol = 1;
    int firstLeft = fixedW - hOff;
    while (firstCol < colCount_ && firstLeft + colWidths_[size_t(firstCol)] <= fixedW) {
        firstLeft += colWidths_[size_t(firstCol)];
        ++firstCol;
    }

    // Only the cells that reach into the region to be painted are drawn.
    auto drawIfDirty = [&](int col, int row, const QRect &rect) {
        if (dirty.intersects(rect))
            DrawCell(p, col, row, rect);
    };
    // The note column follows the last column, or stays pinned at the right edge while the
    // columns reach under it (always in view; the scroll range leaves room to see what it covers).
    const int noteLeft = NoteLeft();
    const int bodyRight = noteLeft >= 0 ? noteLeft : vpW;
    auto forEachCol = [&](int row, int y, int height) {
        if (!dirty.intersects(QRect(0, y, vpW, height)))
            return;
        int x = firstLeft;
        for (int c = firstCol; c < colCount_ && x < bodyRight; ++c) {
            // A column half under the pinned note column is left out: a number cut off at its
            // edge would read as another number.
            if (noteLeft >= 0 && x + colWidths_[size_t(c)] > bodyRight)
                break;
            drawIfDirty(c, row, QRect(x, y, colWidths_[size_t(c)], height));
            x += colWidths_[size_t(c)];
        }
    };
    auto drawNote = [&](int row, int y, int height) {
        const QRect note(noteLeft, y, noteWidth_, height);
        if (noteLeft >= 0 && dirty.intersects(note))
            DrawNote(p, row, note);
    };

    // Scrolling body first, then the fixed row and column over it.
    p.setClipRect(QRect(fixedW, headerH, bodyRight - fixedW, vpH - headerH));
    for (int r = firstRow; r <= lastRow; ++r)
        forEachCol(r, RowTop(r) - vOff, defaultRowHeight_);

    p.setClipRect(QRect(fixedW, 0, bodyRight - fixedW, headerH));
    forEachCol(0, 0, headerH);

    if (noteLeft >= 0) {
        p.setClipRect(QRect(noteLeft, headerH, noteWidth_, vpH - headerH));
        for (int r = firstRow; r <= lastRow; ++r)
            drawNote(r, RowTop(r) - vOff, defaultRowHeight_);
        p.setClipRect(QRect(noteLeft, 0, noteWidth_, headerH));
        drawNote(0, 0, headerH);
    }

    p.setClipRect(QRect(0, headerH, fixedW, vpH - headerH));
    for (int r = firstRow; r <= lastRow; ++r)
        drawIfDirty(0, r, QRect(0, RowTop(r) - vOff, fixedW, defaultRowHeight_));

    p.setClipping(false);
    drawIfDirty(0, 0, QRect(0, 0, fixedW, headerH));
}

void TAdvStringGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
    PlaceEditor();
}

void TAdvStringGrid::scrollContentsBy(int, int)
{
    // The fixed row and column stay put, so the viewport cannot simply be shifted.
    PlaceEditor();
    viewport()->update();
}

// ---- Mouse and keyboard ----

void TAdvStringGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    int col, row;
    if (!CellAt(event->position().toPoint(), &col, &row) || col == 0 || row == 0)
        return;
    if (editing_ && col == editCol_ && row == editRow_)
        return;
    SetCurrentCell(col, row);
}

void TAdvStringGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    int col, row;
    if (!CellAt(event->position().toPoint(), &col, &row) || col == 0 || row == 0)
        return;
    SetCurrentCell(col, row);
    if (currentCol_ == col && currentRow_ == row)
        StartEditing(col, row);
}

bool TAdvStringGrid::KeyBelongsToEditor(const QEvent *event) const
{
    // A key meant for the grid itself while an edit is open (the grid took the focus: a click
    // next to a refused edit; or the key was sent to it) belongs to the editor. One the editor
    // declined, or one the grid is passing on now, comes back up from the editor: sending it
    // again would go round without end.
    return editing_ && !forwardingKey_ && event != editorDeclined_;
}

bool TAdvStringGrid::event(QEvent *event)
{
    // While the grid holds the focus during an edit, the editor's own keys (Ctrl+C, Ctrl+V ...)
    // win over the window's shortcuts, as they do while the editor has the focus.
    if (event->type() == QEvent::ShortcutOverride && editing_) {
        if (KeyBelongsToEditor(event)) {
            FlagGuard guard(forwardingKey_);
            QCoreApplication::sendEvent(editor_, event);
            return true;
        }
        if (event == editorDeclined_)
            editorDeclined_ = nullptr;
    }
    return QAbstractScrollArea::event(event);
}

void TAdvStringGrid::keyPressEvent(QKeyEvent *event)
{
    if (editing_) {
        if (!KeyBelongsToEditor(event)) {
            editorDeclined_ = nullptr;
            event->ignore();
            return;
        }
        editor_->setFocus(Qt::OtherFocusReason);
        {
            FlagGuard guard(forwardingKey_);
            QCoreApplication::sendEvent(editor_, event);
        }
        // Had the editor no use for it, its parents have had it on the way up.
        event->accept();
        return;
    }
    if (colCount_ < 2 || rowCount_ < 2) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const int lastCol = colCount_ - 1;
    const int lastRow = rowCount_ - 1;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Left:
        SetCurrentCell(currentCol_ - 1, currentRow_);
        return;
    case Qt::Key_Right:
        SetCurrentCell(currentCol_ + 1, currentRow_);
        return;
    case Qt::Key_Up:
        SetCurrentCell(currentCol_, currentRow_ - 1);
        return;
    case Qt::Key_Down:
        SetCurrentCell(currentCol_, currentRow_ + 1);
        return;
    case Qt::Key_PageUp:
        SetCurrentCell(currentCol_, currentRow_ - VisibleDataRows());
        return;
    case Qt::Key_PageDown:
        SetCurrentCell(currentCol_, currentRow_ + VisibleDataRows());
        return;
    case Qt::Key_Home:
        SetCurrentCell(1, ctrl ? 1 : currentRow_);
        return;
    case Qt::Key_End:
        SetCurrentCell(lastCol, ctrl ? lastRow : currentRow_);
        return;
    case Qt::Key_F2:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (StartEditing(currentCol_, currentRow_))
            return;
        break;
    default:
        break;
    }
    const QString typed = event->text();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && !typed.isEmpty() && typed.at(0).isPrint() && editingAllowed_) {
        if (StartEditing(currentCol_, currentRow_)) {
            // Typing replaces the cell's text, filtered by the editor kind like any keystroke.
            editor_->clear();
            editor_->insert(typed);
            typedEntry_ = true;
        }
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

bool TAdvStringGrid::viewportEvent(QEvent *event)
{
    // A marked cell tells why under the mouse, a cell with a hint its hint; elsewhere the tooltip
    // of the widgets around.
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        int col, row;
        const bool onNote = NoteAt(help->pos(), &row);
        if (onNote)
            col = colCount_;
        if (onNote || CellAt(help->pos(), &col, &row)) {
            const QString hint = CellHint(col, row);
            if (!hint.isEmpty()) {
                QToolTip::showText(help->globalPos(), hint, viewport(), CellRect(col, row));
                return true;
            }
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}

bool TAdvStringGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != editor_ || !editing_)
        return QAbstractScrollArea::eventFilter(watched, event);

    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int col = editCol_;
        const int row = editRow_;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            FinishEditing(true);
            return true;
        case Qt::Key_Escape:
            FinishEditing(false);
            return true;
        case Qt::Key_Tab:
            if (FinishEditing(true))
                SetCurrentCell(col + 1, row);
            return true;
        case Qt::Key_Backtab:
            if (FinishEditing(true))
                SetCurrentCell(col - 1, row);
            return true;
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (!typedEntry_)
                break;
            if (FinishEditing(true))
                SetCurrentCell(key->key() == Qt::Key_Left ? col - 1 : col + 1, row);
            return true;
        case Qt::Key_Up:
            if (FinishEditing(true))
                SetCurrentCell(col, row - 1);
            return true;
        case Qt::Key_Down:
            if (FinishEditing(true))
                SetCurrentCell(col, row + 1);
            return true;
        case Qt::Key_PageUp:
            if (FinishEditing(true))
                SetCurrentCell(col, row - VisibleDataRows());
            return true;
        case Qt::Key_PageDown:
            if (FinishEditing(true))
                SetCurrentCell(col, row + VisibleDataRows());
            return true;
        default:
            break;
        }
    } else if (event->type() == QEvent::MouseButtonPress) {
        // A click into the text means the operator wants to edit it in place.
        typedEntry_ = false;
    } else if (event->type() == QEvent::ShortcutOverride) {
        // Keep Escape and Enter from window shortcuts while editing.
        const int k = static_cast<QKeyEvent *>(event)->key();
        if (k == Qt::Key_Escape || k == Qt::Key_Return || k == Qt::Key_Enter) {
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Leaving the editor for another control commits, as moving to another cell does. A
        // click in the grid itself is handled by the grid's mouse handler, and a window losing
        // activation (a message box opening) is no reason to commit.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        const QWidget *next = QApplication::focusWidget();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && next != this)
            FinishEditing(true);
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}
