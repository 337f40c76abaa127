#include "widgets/string_grid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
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

// The editor kinds' filters, and the column's longest text: a change that would make the text
// longer is refused whole (a paste is never cut short without a word, as a maximum length would).
class LimitedValidator : public QValidator {
public:
    using QValidator::QValidator;
    int maxLength = 0;

protected:
    bool TooLong(const QString &input) const { return maxLength > 0 && input.size() > maxLength; }
};

// Rejects any keystroke that is not a digit: no sign and no separator.
class DigitsValidator : public LimitedValidator {
public:
    using LimitedValidator::LimitedValidator;
    State validate(QString &input, int &) const override
    {
        for (QChar c : input) {
            if (c < u'0' || c > u'9')
                return Invalid;
        }
        return TooLong(input) ? Invalid : Acceptable;
    }
};

// Turns letters to upper case as they are typed.
class UpperCaseValidator : public LimitedValidator {
public:
    using LimitedValidator::LimitedValidator;
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return TooLong(input) ? Invalid : Acceptable;
    }
};

// Anything, up to the column's longest text.
class LengthValidator : public LimitedValidator {
public:
    using LimitedValidator::LimitedValidator;
    State validate(QString &input, int &) const override { return TooLong(input) ? Invalid : Acceptable; }
};

// The in-place editor. Tells the grid which key event it declined: that event goes on to the
// editor's parents and so comes to the grid, which must not send it back. A paste is the grid's
// first (a block from a spreadsheet, a value that replaces the text).
class CellEditor : public QLineEdit {
public:
    CellEditor(QWidget *parent, const QEvent **declined, std::function<bool()> paste)
        : QLineEdit(parent), declined_(declined), paste_(std::move(paste))
    {
    }

protected:
    bool event(QEvent *event) override
    {
        const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
        if (key)
            *declined_ = nullptr;
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste)
            && paste_()) {
            event->accept();
            return true;
        }
        const bool handled = QLineEdit::event(event);
        if (key && !event->isAccepted())
            *declined_ = event;
        return handled;
    }

private:
    const QEvent **declined_;
    std::function<bool()> paste_;
};

// Text copied from a spreadsheet: rows by line breaks (CRLF, LF or CR), cells by tabs; one line
// break at the end is the last row's. A cell quoted by the spreadsheet (it held a tab, a line
// break or a quote) is taken without its quotes. Blanks around a cell are dropped.
QList<QStringList> ParseBlock(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    bool cellStarted = false;
    const auto endCell = [&] {
        row << cell.trimmed();
        cell.clear();
        cellStarted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
            continue;
        }
        if (c == u'"' && !cellStarted && cell.trimmed().isEmpty()) {
            quoted = true;
            cellStarted = true;
            cell.clear();
        } else if (c == u'\t') {
            endCell();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            endCell();
            rows << row;
            row.clear();
        } else {
            cell += c;
            cellStarted = cellStarted || !c.isSpace();
        }
    }
    if (!cell.isEmpty() || !row.isEmpty() || cellStarted) {
        endCell();
        rows << row;
    }
    return rows;
}

// Ctrl++ (Ctrl+Shift+= where + is shifted) and Ctrl+-, as spreadsheets insert and remove rows.
bool InsertRowsKey(const QKeyEvent *e)
{
    const Qt::KeyboardModifiers mods = e->modifiers();
    return (mods & Qt::ControlModifier)
        && (e->key() == Qt::Key_Plus || (e->key() == Qt::Key_Equal && (mods & Qt::ShiftModifier)));
}

bool RemoveRowsKey(const QKeyEvent *e)
{
    return (e->modifiers() & Qt::ControlModifier) && e->key() == Qt::Key_Minus;
}

QString Flat(QString text)
{
    return text.replace(u'\n', u' ').replace(u'\t', u' ').trimmed();
}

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
    lengthValidator_ = new LengthValidator(this);
    colMaxLengths_.assign(size_t(colCount_), 0);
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
    anchorRow_ = std::clamp(anchorRow_, 1, std::max(1, rowCount_ - 1));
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
    colMaxLengths_.resize(size_t(colCount), 0);
    colCount_ = colCount;
    currentCol_ = std::clamp(currentCol_, 1, std::max(1, colCount_ - 1));
    anchorCol_ = std::clamp(anchorCol_, 1, std::max(1, colCount_ - 1));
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
    if (!ShapeForEditor(col, row, text))
        return false;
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

// ---- Blocks of cells: paste, clear, rows ----

bool TAdvStringGrid::ShapeForEditor(int col, int row, QString &text)
{
    switch (EditorTypeFor(col, row)) {
    case edPositiveNumeric:
        return AllDigits(text);
    case edUpperCase:
        text = text.toUpper();
        return true;
    case edNormal:
        break;
    }
    return true;
}

bool TAdvStringGrid::CheckCell(int col, int row, QString &text, QString *reason)
{
    if (!ShapeForEditor(col, row, text)) {
        *reason = tr("tik skaitmenys");
        return false;
    }
    bool valid = true;
    if (OnCellCheck)
        OnCellCheck(this, col, row, text, valid, *reason);
    else if (OnCellValidate)
        OnCellValidate(this, col, row, text, valid);
    const int maxLength = ColMaxLength(col);
    if (valid && maxLength > 0 && text.size() > maxLength) {
        valid = false;
        *reason = tr("ilgesnis nei %n ženkl.", nullptr, maxLength);
    }
    if (!valid && reason->isEmpty())
        *reason = tr("netinka");
    return valid;
}

void TAdvStringGrid::TellRefused(const QStringList &refused, int outside)
{
    if (refused.isEmpty() && outside == 0)
        return;
    constexpr int Named = 10;
    QStringList lines;
    if (!refused.isEmpty())
        lines << tr("Nepriimta langelių: %n.", nullptr, int(refused.size()));
    lines += refused.mid(0, Named);
    if (refused.size() > Named)
        lines << tr("… ir dar %n.", nullptr, int(refused.size() - Named));
    if (outside > 0)
        lines << tr("Už lentelės ribų liko langelių: %n.", nullptr, outside);
    if (OnCellsRefused)
        OnCellsRefused(this, lines.join(u'\n'));
}

int TAdvStringGrid::PasteText(const QString &text)
{
    if (!editingAllowed_ || colCount_ < 2 || rowCount_ < 1 || (editing_ && !FinishEditing(true)))
        return 0;
    QList<QStringList> block = ParseBlock(text);
    if (block.isEmpty())
        return 0;
    CellRange at = Selection();
    if (rowCount_ < 2)
        at = CellRange{};
    // A copy of this table with its header (the window's "copy the table"): the header and the
    // row numbers are not cells to paste; the rows go in from the selection's first row.
    bool header = block.first().size() >= 2;
    for (qsizetype c = 0; header && c < block.first().size(); ++c)
        header = c < colCount_ && block.first()[c] == Flat(GetCellEx(int(c), 0));
    if (header) {
        block.removeFirst();
        for (QStringList &line : block) {
            if (!line.isEmpty())
                line.removeFirst();
        }
        at.left = at.right = 1;
        at.bottom = at.top;
    }
    if (block.isEmpty())
        return 0;
    // One value into a larger selection fills it, as in a spreadsheet.
    const bool fill = block.size() == 1 && block.first().size() == 1 && (at.Cols() > 1 || at.Rows() > 1);
    int width = 1;
    for (const QStringList &line : block)
        width = std::max(width, int(line.size()));
    const int height = fill ? at.Rows() : int(block.size());
    if (fill)
        width = at.Cols();
    if (const int missing = at.top + height - rowCount_; missing > 0)
        InsertRows(rowCount_, missing);

    QStringList refused;
    int outside = 0;
    int taken = 0;
    for (int i = 0; i < height; ++i) {
        const int row = at.top + i;
        const QStringList &line = fill ? block.first() : block[i];
        const int cells = fill ? width : int(line.size());
        for (int j = 0; j < cells; ++j) {
            const int col = at.left + j;
            if (row >= rowCount_ || col >= colCount_) {
                ++outside;
                continue;
            }
            // Read-only cells (a code's words beside it) follow their own cells.
            if (!CanEdit(col, row))
                continue;
            QString value = fill ? line.first() : line[j];
            const QString pasted = value;
            QString reason;
            if (!CheckCell(col, row, value, &reason)) {
                refused << tr("„%1“, %2 eilutė: „%3“ – %4")
                               .arg(Flat(GetCellEx(col, 0)))
                               .arg(row)
                               .arg(pasted.left(40), reason);
                continue;
            }
            // The check may have rebuilt the grid without this cell.
            if (col >= colCount_ || row >= rowCount_)
                continue;
            SetCellEx(col, row, value);
            ++taken;
            if (OnCellEdited)
                OnCellEdited(this, col, row);
        }
    }
    // The cells pasted stay chosen.
    const int right = std::min(at.left + width - 1, colCount_ - 1);
    const int bottom = std::min(at.top + height - 1, rowCount_ - 1);
    if (rowCount_ >= 2)
        SetSelection(right, bottom, at.left, at.top);
    TellRefused(refused, outside);
    return taken;
}

int TAdvStringGrid::ClearSelection()
{
    if (!editingAllowed_ || editing_ || colCount_ < 2 || rowCount_ < 2)
        return 0;
    const CellRange r = Selection();
    QStringList refused;
    int taken = 0;
    for (int row = r.top; row <= r.bottom && row < rowCount_; ++row) {
        for (int col = r.left; col <= r.right && col < colCount_; ++col) {
            if (!CanEdit(col, row))
                continue;
            QString text;
            if (OnGetClearedText)
                OnGetClearedText(this, col, row, text);
            QString reason;
            if (!CheckCell(col, row, text, &reason)) {
                refused << tr("„%1“, %2 eilutė – %3").arg(Flat(GetCellEx(col, 0))).arg(row).arg(reason);
                continue;
            }
            if (col >= colCount_ || row >= rowCount_)
                continue;
            SetCellEx(col, row, text);
            ++taken;
            if (OnCellEdited)
                OnCellEdited(this, col, row);
        }
    }
    TellRefused(refused, 0);
    return taken;
}

bool TAdvStringGrid::InsertRows(int row, int count)
{
    if (!rowEditing_ || !editingAllowed_ || count <= 0 || rowCount_ < 1 || (editing_ && !FinishEditing(true)))
        return false;
    row = std::clamp(row, 1, rowCount_);
    if (OnInsertingRows)
        OnInsertingRows(this, row, count);
    if (count <= 0)
        return false;
    const size_t cols = size_t(colCount_);
    const int oldRows = rowCount_;
    cells_.resize(cols * size_t(oldRows + count));
    marks_.resize(cells_.size());
    if (!looks_.empty())
        looks_.resize(size_t(oldRows + count));
    // The rows from `row` on move down with their cells and marks; the row numbers of column 0
    // stay where they are.
    for (int r = oldRows - 1; r >= row; --r) {
        for (size_t c = 1; c < cols; ++c) {
            cells_[size_t(r + count) * cols + c] = std::move(cells_[size_t(r) * cols + c]);
            marks_[size_t(r + count) * cols + c] = std::move(marks_[size_t(r) * cols + c]);
        }
        if (!looks_.empty())
            looks_[size_t(r + count)] = looks_[size_t(r)];
    }
    for (int r = row; r < row + count; ++r) {
        for (size_t c = 1; c < cols; ++c) {
            cells_[size_t(r) * cols + c].clear();
            marks_[size_t(r) * cols + c].reset();
        }
        if (!looks_.empty())
            looks_[size_t(r)] = RowLook{};
    }
    rowCount_ = oldRows + count;
    // The new rows are chosen.
    currentCol_ = 1;
    currentRow_ = row;
    anchorCol_ = colCount_ - 1;
    anchorRow_ = row + count - 1;
    UpdateScrollBars();
    ScheduleRepaint();
    if (OnRowsInserted)
        OnRowsInserted(this, row, count);
    EnsureVisible(1, std::min(row, rowCount_ - 1));
    return true;
}

bool TAdvStringGrid::RemoveRows(int row, int count)
{
    if (!rowEditing_ || !editingAllowed_ || count <= 0 || row < 1 || row >= rowCount_
        || (editing_ && !FinishEditing(true)))
        return false;
    count = std::min(count, rowCount_ - row);
    if (OnRemovingRows)
        OnRemovingRows(this, row, count);
    count = std::min(count, rowCount_ - row);
    if (count <= 0)
        return false;
    const size_t cols = size_t(colCount_);
    for (int r = row; r + count < rowCount_; ++r) {
        for (size_t c = 1; c < cols; ++c) {
            cells_[size_t(r) * cols + c] = std::move(cells_[size_t(r + count) * cols + c]);
            marks_[size_t(r) * cols + c] = std::move(marks_[size_t(r + count) * cols + c]);
        }
        if (size_t(r + count) < looks_.size())
            looks_[size_t(r)] = looks_[size_t(r + count)];
    }
    rowCount_ -= count;
    cells_.resize(cols * size_t(rowCount_));
    marks_.resize(cells_.size());
    if (!looks_.empty())
        looks_.resize(size_t(rowCount_));
    const int at = std::clamp(row, 1, std::max(1, rowCount_ - 1));
    currentRow_ = anchorRow_ = at;
    anchorCol_ = currentCol_;
    UpdateScrollBars();
    ScheduleRepaint();
    if (OnRowsRemoved)
        OnRowsRemoved(this, row, count);
    EnsureVisible(currentCol_, currentRow_);
    return true;
}

void TAdvStringGrid::SetRowEditing(bool on)
{
    rowEditing_ = on;
    for (QAction *action : std::as_const(editActions_)) {
        if (action->property("rows").toBool())
            action->setVisible(on);
    }
}

QList<QAction *> TAdvStringGrid::EditActions()
{
    if (!editActions_.isEmpty())
        return editActions_;
    // The keys stand beside the words (after a tab, where a menu shows a shortcut) without being
    // shortcuts of their own: the grid takes them from the keyboard itself, so they cannot clash
    // with the window's.
    const auto add = [this](const QString &text, const QKeySequence &keys, bool rows, auto work) {
        auto *action = new QAction(text + u'\t' + keys.toString(QKeySequence::NativeText), this);
        action->setProperty("rows", rows);
        action->setVisible(!rows || rowEditing_);
        connect(action, &QAction::triggered, this, work);
        editActions_ << action;
    };
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    editActions_ << separator;
    add(tr("Įklijuoti"), QKeySequence(QKeySequence::Paste), false,
        [this] { PasteText(QGuiApplication::clipboard()->text()); });
    add(tr("Išvalyti langelius"), QKeySequence(Qt::Key_Delete), false, [this] { ClearSelection(); });
    add(tr("Įterpti eilutes"), QKeySequence(Qt::CTRL | Qt::Key_Plus), true, [this] {
        const CellRange r = Selection();
        InsertRows(rowCount_ < 2 ? 1 : r.top, rowCount_ < 2 ? 1 : r.Rows());
    });
    add(tr("Pašalinti eilutes"), QKeySequence(Qt::CTRL | Qt::Key_Minus), true, [this] {
        const CellRange r = Selection();
        RemoveRows(r.top, r.Rows());
    });
    return editActions_;
}

bool TAdvStringGrid::EditorPaste()
{
    if (!editing_)
        return false;
    const QString clip = QGuiApplication::clipboard()->text();
    QString single = clip;
    if (single.endsWith(QLatin1String("\r\n")))
        single.chop(2);
    else if (single.endsWith(u'\n') || single.endsWith(u'\r'))
        single.chop(1);
    if (single.contains(u'\t') || single.contains(u'\n') || single.contains(u'\r')) {
        // A block from a spreadsheet: the open edit gives way, and the block fills the cells from
        // this one on.
        const int col = editCol_;
        const int row = editRow_;
        FinishEditing(false);
        SetCurrentCell(col, row);
        PasteText(clip);
        return true;
    }
    const int maxLength = ColMaxLength(editCol_);
    QString result = editor_->text();
    const int from = editor_->hasSelectedText() ? editor_->selectionStart() : editor_->cursorPosition();
    result.replace(from, editor_->selectedText().size(), single);
    if (maxLength <= 0 || result.size() <= maxLength) {
        // The editor's own paste, a spreadsheet's line break at the end left off.
        if (single == clip)
            return false;
        editor_->insert(single);
        return true;
    }
    // Longer than the column takes: a value that fits alone replaces the text (F2, then Ctrl+V
    // means "this cell holds that"); anything longer is refused whole, never appended or cut.
    const QString value = single.trimmed();
    if (value.size() <= maxLength) {
        editor_->selectAll();
        editor_->insert(value);
    } else {
        QApplication::beep();
    }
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
    // The edit is the current cell's: a wider selection gives way to it.
    if (col != currentCol_ || row != currentRow_ || anchorCol_ != col || anchorRow_ != row) {
        currentCol_ = anchorCol_ = col;
        currentRow_ = anchorRow_ = row;
        ScheduleRepaint();
    }
    EnsureVisible(col, row);

    if (!editor_) {
        editor_ = new CellEditor(viewport(), &editorDeclined_, [this] { return EditorPaste(); });
        editor_->setFrame(false);
        editor_->installEventFilter(this);
        editor_->hide();
    }
    const int maxLength = ColMaxLength(col);
    switch (EditorTypeFor(col, row)) {
    case edPositiveNumeric:
        static_cast<LimitedValidator *>(digitsValidator_)->maxLength = maxLength;
        editor_->setValidator(digitsValidator_);
        break;
    case edUpperCase:
        static_cast<LimitedValidator *>(upperValidator_)->maxLength = maxLength;
        editor_->setValidator(upperValidator_);
        break;
    case edNormal:
        static_cast<LimitedValidator *>(lengthValidator_)->maxLength = maxLength;
        editor_->setValidator(maxLength > 0 ? lengthValidator_ : nullptr);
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
    MoveCurrent(col, row, false);
}

void TAdvStringGrid::MoveCurrent(int col, int row, bool extend)
{
    if (colCount_ < 2 || rowCount_ < 2)
        return;
    col = std::clamp(col, 1, colCount_ - 1);
    row = std::clamp(row, 1, rowCount_ - 1);
    if (editing_ && (col != editCol_ || row != editRow_) && !FinishEditing(true))
        return;
    const CellRange before = Selection();
    currentCol_ = col;
    currentRow_ = row;
    if (!extend) {
        anchorCol_ = col;
        anchorRow_ = row;
    }
    RepaintSelection(before);
    EnsureVisible(col, row);
}

void TAdvStringGrid::RepaintSelection(const CellRange &before)
{
    // The cells that were chosen and those chosen now (one rectangle each: a block in view).
    const CellRange after = Selection();
    if (after == before && !repaintPending_) {
        RepaintCell(currentCol_, currentRow_);
        return;
    }
    for (const CellRange &r : {before, after}) {
        const QRect rect = CellRect(r.left, r.top).united(CellRect(r.right, r.bottom));
        viewport()->update(rect.intersected(viewport()->rect()));
    }
}

TAdvStringGrid::CellRange TAdvStringGrid::Selection() const
{
    CellRange r;
    r.left = std::min(anchorCol_, currentCol_);
    r.right = std::max(anchorCol_, currentCol_);
    r.top = std::min(anchorRow_, currentRow_);
    r.bottom = std::max(anchorRow_, currentRow_);
    return r;
}

void TAdvStringGrid::SetSelection(int anchorCol, int anchorRow, int col, int row)
{
    if (colCount_ < 2 || rowCount_ < 2)
        return;
    MoveCurrent(col, row, false);
    if (editing_)
        return;
    const CellRange before = Selection();
    anchorCol_ = std::clamp(anchorCol, 1, colCount_ - 1);
    anchorRow_ = std::clamp(anchorRow, 1, rowCount_ - 1);
    RepaintSelection(before);
}

void TAdvStringGrid::SelectAll()
{
    if (colCount_ < 2 || rowCount_ < 2 || (editing_ && !FinishEditing(true)))
        return;
    // The selection's corners: the current cell at the first data cell (the view stays where it
    // is), the anchor at the last.
    currentCol_ = 1;
    currentRow_ = 1;
    anchorCol_ = colCount_ - 1;
    anchorRow_ = rowCount_ - 1;
    ScheduleRepaint();
}

bool TAdvStringGrid::WholeTableSelected() const
{
    const CellRange r = Selection();
    return colCount_ >= 2 && rowCount_ >= 2 && r.left == 1 && r.top == 1 && r.right == colCount_ - 1
        && r.bottom == rowCount_ - 1;
}

QString TAdvStringGrid::SelectedText() const
{
    const CellRange r = Selection();
    QString text;
    for (int row = r.top; row <= r.bottom && row < rowCount_; ++row) {
        QStringList cells;
        for (int col = r.left; col <= r.right && col < colCount_; ++col)
            cells << Flat(GetCellEx(col, row));
        text += cells.join(u'\t') + u'\n';
    }
    return text;
}

void TAdvStringGrid::SetColMaxLength(int col, int length)
{
    if (col >= 0 && col < colCount_)
        colMaxLengths_[size_t(col)] = std::max(0, length);
}

int TAdvStringGrid::ColMaxLength(int col) const
{
    return col >= 0 && col < colCount_ ? colMaxLengths_[size_t(col)] : 0;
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
    const QColor hl = palette().color(QPalette::Highlight);
    if (editingAllowed_ && col == currentCol_ && row == currentRow_)
        return hasFocus() || editing_ ? hl : Blend(palette().color(QPalette::Base), hl, 0.3);
    QColor under = palette().color(QPalette::Base);
    if (CellMarked(col, row)) {
        under = MarkColor();
    } else if (row > 0 && size_t(row) < looks_.size() && looks_[size_t(row)].tint.isValid()) {
        under = looks_[size_t(row)].tint;
    } else if (banding_) {
        const QColor &band = row % 2 == 1 ? bandOdd_ : bandEven_;
        if (band.isValid())
            under = band;
    }
    // A chosen block (more than one cell) shows through the highlight colour, its marks still told
    // apart, in the read-only grids too: it is what Ctrl+C copies.
    const CellRange sel = Selection();
    if ((sel.Cols() > 1 || sel.Rows() > 1) && sel.Contains(col, row))
        return Blend(under, hl, 0.45);
    return under;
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
        // A placeholder tells what an empty cell means, in grey italics so it reads as no value:
        // halfway between the text and its background, on a dark palette too (a fixed grey there
        // was turned into the values' own light text).
        if (row > 0 && size_t(row) < looks_.size() && looks_[size_t(row)].placeholderCol == col
            && !looks_[size_t(row)].placeholder.isEmpty()) {
            p.save();
            QFont italic = p.font();
            italic.setItalic(true);
            p.setFont(italic);
            const QColor background = CellBackground(col, row);
            p.setPen(Blend(ReadableTextOn(background, palette().color(QPalette::Text)), background, 0.45));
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
    dragging_ = false;
    int col, row;
    const bool found = CellAt(event->position().toPoint(), &col, &row);
    if (event->button() == Qt::RightButton) {
        // The context menu acts on the selection: a click outside it chooses that cell first.
        if (found && col > 0 && row > 0 && !Selection().Contains(col, row))
            SetCurrentCell(col, row);
        return;
    }
    if (event->button() != Qt::LeftButton || !found || row == 0)
        return;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (col == 0) {
        // A row's number takes the row; with Shift, the rows from the selection's other end.
        SetSelection(colCount_ - 1, shift ? anchorRow_ : row, 1, row);
        return;
    }
    if (editing_ && col == editCol_ && row == editRow_)
        return;
    MoveCurrent(col, row, shift);
    dragging_ = !editing_;
}

void TAdvStringGrid::mouseMoveEvent(QMouseEvent *event)
{
    // A drag from a cell widens the selection to the cell under the mouse.
    int col, row;
    if (dragging_ && (event->buttons() & Qt::LeftButton) && !editing_
        && CellAt(event->position().toPoint(), &col, &row) && col > 0 && row > 0)
        MoveCurrent(col, row, true);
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

bool TAdvStringGrid::GridKey(const QKeyEvent *e) const
{
    if (editing_)
        return false;
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (e->matches(QKeySequence::SelectAll))
        return true;
    if (e->matches(QKeySequence::Copy)) {
        // One cell, or the whole table, is the window's copy of the table, where it has one.
        const CellRange r = Selection();
        return (r.Cols() > 1 || r.Rows() > 1) && !WholeTableSelected();
    }
    if (!editingAllowed_)
        return false;
    if (e->matches(QKeySequence::Paste) || (e->key() == Qt::Key_Delete && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))))
        return true;
    return rowEditing_ && (InsertRowsKey(e) || RemoveRowsKey(e));
}

bool TAdvStringGrid::event(QEvent *event)
{
    // The keys the grid takes itself come to it, not to a shortcut of the window.
    if (event->type() == QEvent::ShortcutOverride && !editing_ && GridKey(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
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
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (GridKey(event) && InsertRowsKey(event)) {
        // As many rows as the selection spans, above it (the first row of an empty table).
        const CellRange r = Selection();
        if (rowCount_ < 2)
            InsertRows(1, 1);
        else
            InsertRows(r.top, r.Rows());
        return;
    }
    if (colCount_ < 2 || rowCount_ < 2) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->setText(SelectedText());
        return;
    }
    if (GridKey(event)) {
        const CellRange r = Selection();
        if (event->matches(QKeySequence::Paste))
            PasteText(QGuiApplication::clipboard()->text());
        else if (event->key() == Qt::Key_Delete)
            ClearSelection();
        else
            RemoveRows(r.top, r.Rows());
        return;
    }
    const int lastCol = colCount_ - 1;
    const int lastRow = rowCount_ - 1;
    switch (event->key()) {
    case Qt::Key_Left:
        MoveCurrent(currentCol_ - 1, currentRow_, shift);
        return;
    case Qt::Key_Right:
        MoveCurrent(currentCol_ + 1, currentRow_, shift);
        return;
    case Qt::Key_Up:
        MoveCurrent(currentCol_, currentRow_ - 1, shift);
        return;
    case Qt::Key_Down:
        MoveCurrent(currentCol_, currentRow_ + 1, shift);
        return;
    case Qt::Key_PageUp:
        MoveCurrent(currentCol_, currentRow_ - VisibleDataRows(), shift);
        return;
    case Qt::Key_PageDown:
        MoveCurrent(currentCol_, currentRow_ + VisibleDataRows(), shift);
        return;
    case Qt::Key_Home:
        MoveCurrent(1, ctrl ? 1 : currentRow_, shift);
        return;
    case Qt::Key_End:
        MoveCurrent(lastCol, ctrl ? lastRow : currentRow_, shift);
        return;
    case Qt::Key_Space:
        if (shift && !ctrl) {
            // The rows of the selection, whole.
            SetSelection(lastCol, anchorRow_, 1, currentRow_);
            return;
        }
        break;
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
