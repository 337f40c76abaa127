#include "widgets/line_memo.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Room between the frame and the text, as a plain text box leaves it.
constexpr int kMargin = 4;
// Lines laid out at once; past this, those far from the view are laid out again when needed.
constexpr int kKeptLayouts = 1024;
// Drawn after a line cut at kLaidOutChars.
const QString kCutMark = QStringLiteral(" …");
// The printable ASCII characters, whose glyphs and advances are kept per font.
constexpr char16_t kFirstAscii = 0x20;
constexpr char16_t kLastAscii = 0x7e;

QStringList SplitLines(QString text)
{
    // A line of its own (a log line) needs no replacing.
    const bool breaks = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator
               || c == QChar::LineSeparator;
    });
    if (!breaks)
        return {text};
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'));
}

// 0 blank, 1 word, 2 anything else: a word move or a double click takes a run of one kind.
int CharKind(QChar c)
{
    if (c.isSpace())
        return 0;
    return c.isLetterOrNumber() || c == QLatin1Char('_') ? 1 : 2;
}

int NextColumn(const QString &text, int column)
{
    if (column >= text.size())
        return int(text.size());
    if (text[column].isHighSurrogate() && column + 1 < text.size() && text[column + 1].isLowSurrogate())
        return column + 2;
    return column + 1;
}

int PreviousColumn(const QString &text, int column)
{
    if (column <= 0)
        return 0;
    if (text[column - 1].isLowSurrogate() && column >= 2 && text[column - 2].isHighSurrogate())
        return column - 2;
    return column - 1;
}

} // namespace

TLineMemo::TLineMemo(QWidget *parent) : QAbstractScrollArea(parent)
{
    rows_.append(Row{});
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    // Every paint fills what it draws: nothing behind the viewport is painted with it, and a
    // scroll moves pixels instead of painting the whole view again.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    NoteFont();
    UpdateRanges();
}

void TLineMemo::NoteFont()
{
    const QFontMetrics metrics(font());
    lineHeight_ = std::max(1, metrics.lineSpacing());
    charWidth_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
    ascent_ = QFontMetricsF(font()).ascent();
    rawFont_ = QRawFont::fromFont(font());
    asciiGlyphs_.clear();
    asciiAdvances_.clear();
    // Without kerning a character's advance does not depend on its neighbours.
    if (rawFont_.isValid() && (!font().kerning() || QFontInfo(font()).fixedPitch())) {
        QString ascii;
        for (char16_t c = kFirstAscii; c <= kLastAscii; ++c)
            ascii += QChar(c);
        const QList<quint32> glyphs = rawFont_.glyphIndexesForString(ascii);
        if (glyphs.size() == ascii.size()) {
            const QList<QPointF> advances = rawFont_.advancesForGlyphIndexes(glyphs, QRawFont::SeparateAdvances);
            asciiGlyphs_ = glyphs;
            for (const QPointF &advance : advances)
                asciiAdvances_ << advance.x();
        }
    }
}

TLineMemo::~TLineMemo() = default;

// ---- Content ----

QString TLineMemo::Text() const
{
    return Lines().join(QLatin1Char('\n'));
}

bool TLineMemo::IsEmpty() const
{
    return rows_.size() == 1 && rows_[0].text.isEmpty();
}

int TLineMemo::LineCount() const
{
    return IsEmpty() ? 0 : int(rows_.size());
}

QString TLineMemo::Line(int line) const
{
    return line >= 0 && line < rows_.size() ? rows_[line].text : QString();
}

QStringList TLineMemo::Lines() const
{
    if (IsEmpty())
        return {};
    QStringList lines;
    lines.reserve(rows_.size());
    for (const Row &row : rows_)
        lines << row.text;
    return lines;
}

void TLineMemo::AppendLine(const QString &text)
{
    const QStringList parts = SplitLines(text);
    const int top = Top();
    const int shown = ShownLines();
    const int lastBefore = int(rows_.size()) - 1;
    // The view follows the end only while it shows the last line.
    const bool following = lastBefore >= top && lastBefore < top + shown;
    const bool wasEmpty = IsEmpty();
    int first = int(rows_.size());
    if (wasEmpty) {
        rows_.clear();
        first = 0;
    }
    for (const QString &part : parts) {
        rows_.append(Row(part));
        // A line that will be painted is measured by its layout: laid out once, not twice.
        const int line = int(rows_.size()) - 1;
        if (following && !GlyphsOf(line))
            LayoutOf(line);
        if (longest_ >= 0)
            longest_ = std::max(longest_, WidthOf(line));
    }
    const int last = int(rows_.size()) - 1;
    if (following && last >= top + shown) {
        // Below the view: jump to leave half a view of room under the last line, so that the
        // next lines land there and paint alone. The pixels above move; only the rows that
        // came into view are painted, the new line among them (its top may lie in pixels moved
        // from the room below the last whole row, never painted, so it is asked for below).
        jumpTop_ = last - (shown - 1 - shown / 2);
        UpdateRanges();
        verticalScrollBar()->setValue(jumpTop_);
    } else {
        UpdateRanges();
    }
    UpdateNewLines(first, last);
}

void TLineMemo::SetText(const QString &text)
{
    rows_.clear();
    laidOut_ = 0;
    for (const QString &part : SplitLines(text))
        rows_.append(Row(part));
    const Pos before = caret_;
    caret_ = anchor_ = Pos{};
    marked_ = -1;
    jumpTop_ = 0;
    wantedX_ = -1;
    NoteLinesChanged();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    if (before != caret_)
        emit CaretMoved();
}

void TLineMemo::Clear()
{
    SetText(QString());
}

void TLineMemo::NoteLinesChanged()
{
    longest_ = -1;
    UpdateRanges();
}

// ---- Caret and selection ----

TLineMemo::Pos TLineMemo::Clamped(Pos pos) const
{
    pos.line = std::clamp(pos.line, 0, int(rows_.size()) - 1);
    pos.column = std::clamp(pos.column, 0, int(rows_[pos.line].text.size()));
    return pos;
}

void TLineMemo::SetCaret(int line, int column, bool select)
{
    wantedX_ = -1;
    MoveCaret(Pos{line, column}, select);
}

void TLineMemo::MoveCaret(Pos to, bool select)
{
    to = Clamped(to);
    const Pos oldCaret = caret_;
    const Pos oldAnchor = anchor_;
    const QPoint scrolled = ScrollValues();
    UpdateCaret();
    caret_ = to;
    if (!select)
        anchor_ = caret_;
    caretShown_ = hasFocus();
    RestartBlink();
    EnsureCaretVisible();
    if (ScrollValues() != scrolled) {
        // Pixels moved with the old caret and selection on them: the operator's move is
        // rare enough to paint the view again.
        viewport()->update();
    } else if (oldAnchor != oldCaret || anchor_ != caret_) {
        // The rows whose selection may have changed.
        const int from = std::min({oldAnchor.line, oldCaret.line, anchor_.line, caret_.line});
        const int upTo = std::max({oldAnchor.line, oldCaret.line, anchor_.line, caret_.line});
        UpdateLines(from, upTo);
    }
    UpdateCaret();
    if (caret_ != oldCaret)
        emit CaretMoved();
}

QString TLineMemo::SelectedText() const
{
    const Pos from = std::min(anchor_, caret_);
    const Pos to = std::max(anchor_, caret_);
    if (from.line == to.line)
        return rows_[from.line].text.mid(from.column, to.column - from.column);
    QString text = rows_[from.line].text.mid(from.column);
    for (int line = from.line + 1; line < to.line; ++line)
        text += QLatin1Char('\n') + rows_[line].text;
    return text + QLatin1Char('\n') + rows_[to.line].text.left(to.column);
}

void TLineMemo::SelectAll()
{
    anchor_ = Pos{};
    wantedX_ = -1;
    MoveCaret(Pos{int(rows_.size()) - 1, int(rows_.last().text.size())}, true);
}

void TLineMemo::SetMarkedLine(int line)
{
    if (line < 0 || line >= rows_.size())
        line = -1;
    if (line == marked_)
        return;
    if (marked_ >= 0)
        UpdateLines(marked_, marked_);
    marked_ = line;
    if (marked_ >= 0)
        UpdateLines(marked_, marked_);
}

TLineMemo::Pos TLineMemo::WordLeft(Pos pos) const
{
    if (pos.column == 0)
        return pos.line > 0 ? Pos{pos.line - 1, int(rows_[pos.line - 1].text.size())} : pos;
    const QString &text = rows_[pos.line].text;
    int c = pos.column;
    while (c > 0 && CharKind(text[c - 1]) == 0)
        --c;
    if (c > 0) {
        const int kind = CharKind(text[c - 1]);
        while (c > 0 && CharKind(text[c - 1]) == kind)
            --c;
    }
    return Pos{pos.line, c};
}

TLineMemo::Pos TLineMemo::WordRight(Pos pos) const
{
    const QString &text = rows_[pos.line].text;
    if (pos.column >= text.size())
        return pos.line + 1 < rows_.size() ? Pos{pos.line + 1, 0} : pos;
    int c = pos.column;
    const int kind = CharKind(text[c]);
    while (c < text.size() && CharKind(text[c]) == kind && kind != 0)
        ++c;
    while (c < text.size() && CharKind(text[c]) == 0)
        ++c;
    return Pos{pos.line, c};
}

void TLineMemo::SelectWordAt(Pos pos)
{
    const QString &text = rows_[pos.line].text;
    if (text.isEmpty())
        return;
    const int at = std::min(pos.column, int(text.size()) - 1);
    const int kind = CharKind(text[at]);
    int from = at;
    int to = at + 1;
    while (from > 0 && CharKind(text[from - 1]) == kind)
        --from;
    while (to < text.size() && CharKind(text[to]) == kind)
        ++to;
    wantedX_ = -1;
    MoveCaret(Pos{pos.line, from}, false);
    MoveCaret(Pos{pos.line, to}, true);
}

// ---- Edits ----

void TLineMemo::Replace(Pos from, Pos to, const QString &text)
{
    from = Clamped(from);
    to = Clamped(to);
    if (to < from)
        std::swap(from, to);
    const QStringList parts = SplitLines(text);
    const Pos oldCaret = caret_;
    const int oldCount = int(rows_.size());
    const QPoint scrolled = ScrollValues();
    UpdateCaret();   // where it stands now, before its line may go
    // The widest line may be one that goes.
    for (int line = from.line; line <= to.line && longest_ >= 0; ++line)
        if (WidthOf(line) >= longest_)
            longest_ = -1;

    const QString head = rows_[from.line].text.left(from.column);
    const QString tail = rows_[to.line].text.mid(to.column);
    QList<Row> made;
    made.reserve(parts.size());
    for (const QString &part : parts)
        made.append(Row(part));
    made.first().text.prepend(head);
    const int caretColumn = int(made.last().text.size());
    made.last().text.append(tail);
    rows_.remove(from.line, to.line - from.line + 1);
    rows_.insert(from.line, made.size(), Row{});
    for (int k = 0; k < made.size(); ++k)
        rows_[from.line + k] = std::move(made[k]);

    const int removed = to.line - from.line;
    const int added = int(parts.size()) - 1;
    if (marked_ > from.line && marked_ <= to.line)
        marked_ = -1;
    else if (marked_ > to.line)
        marked_ += added - removed;
    if (longest_ >= 0)
        for (int line = from.line; line <= from.line + added; ++line)
            longest_ = std::max(longest_, WidthOf(line));

    caret_ = anchor_ = Pos{from.line + added, caretColumn};
    wantedX_ = -1;
    UpdateRanges();
    caretShown_ = hasFocus();
    RestartBlink();
    EnsureCaretVisible();
    if (ScrollValues() != scrolled)
        viewport()->update();
    else
        UpdateLines(from.line, int(rows_.size()) == oldCount ? from.line + added : -1);
    emit TextEdited();
    if (caret_ != oldCaret)
        emit CaretMoved();
}

void TLineMemo::InsertTyped(const QString &text)
{
    Replace(anchor_, caret_, text);
}

void TLineMemo::DeleteSelection()
{
    if (HasSelection())
        Replace(anchor_, caret_, QString());
}

void TLineMemo::Copy() const
{
    if (HasSelection())
        QGuiApplication::clipboard()->setText(SelectedText());
}

void TLineMemo::Cut()
{
    Copy();
    DeleteSelection();
}

void TLineMemo::Paste()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty())
        InsertTyped(text);
}

// ---- Geometry ----

int TLineMemo::LineHeight() const
{
    return lineHeight_;
}

int TLineMemo::ShownLines() const
{
    return std::max(1, (viewport()->height() - kMargin) / lineHeight_);
}

QPoint TLineMemo::ScrollValues() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

int TLineMemo::Top() const
{
    return verticalScrollBar()->value();
}

int TLineMemo::LineAt(int y) const
{
    const int offset = y - kMargin;
    const int rows = offset >= 0 ? offset / lineHeight_ : -((-offset + lineHeight_ - 1) / lineHeight_);
    return Top() + rows;
}

QRect TLineMemo::LineRect(int line) const
{
    return QRect(0, kMargin + (line - Top()) * lineHeight_, viewport()->width(), lineHeight_);
}

void TLineMemo::NoteLaidOut() const
{
    // Counted as made (lines that went with theirs still counted until the next count).
    if (++laidOut_ <= kKeptLayouts)
        return;
    const int shown = ShownLines();
    const int keepFrom = Top() - shown;
    const int keepTo = Top() + 2 * shown;
    laidOut_ = 1;
    for (int k = 0; k < rows_.size(); ++k) {
        if (k < keepFrom || k > keepTo) {
            rows_[k].layout.reset();
            rows_[k].glyphs.reset();
            if (rows_[k].plain > 0)
                rows_[k].plain = -1;
        } else if (rows_[k].layout || rows_[k].glyphs) {
            ++laidOut_;
        }
    }
}

const TLineMemo::Glyphs *TLineMemo::GlyphsOf(int line) const
{
    const Row &row = rows_[line];
    if (row.glyphs || row.plain == 0)
        return row.glyphs.get();
    row.plain = 0;
    if (!rawFont_.isValid())
        return nullptr;
    if (const Glyphs *ascii = AsciiGlyphsOf(line))
        return ascii;
    const QString text = row.text.left(kLaidOutChars);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Below the first right-to-left script, and nothing that joins or combines.
        if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u >= 0x0590)
            return nullptr;
        const QChar::Category kind = c.category();
        if (kind == QChar::Mark_NonSpacing || kind == QChar::Mark_SpacingCombining || kind == QChar::Mark_Enclosing)
            return nullptr;
    }
    auto glyphs = std::make_shared<Glyphs>();
    glyphs->indexes = rawFont_.glyphIndexesForString(text);
    if (glyphs->indexes.size() != text.size() || glyphs->indexes.contains(0u))
        return nullptr;   // a character from another font
    const QRawFont::LayoutFlags flags = font().kerning() ? QRawFont::KernedAdvances : QRawFont::SeparateAdvances;
    const QList<QPointF> advances = rawFont_.advancesForGlyphIndexes(glyphs->indexes, flags);
    glyphs->x.reserve(advances.size() + 1);
    qreal x = 0;
    glyphs->x << x;
    for (const QPointF &advance : advances)
        glyphs->x << (x += advance.x());
    NoteLaidOut();
    row.plain = 1;
    row.glyphs = std::move(glyphs);
    return row.glyphs.get();
}

const TLineMemo::Glyphs *TLineMemo::AsciiGlyphsOf(int line) const
{
    const Row &row = rows_[line];
    if (asciiGlyphs_.isEmpty())
        return nullptr;
    const QStringView text = QStringView(row.text).left(kLaidOutChars);
    auto glyphs = std::make_shared<Glyphs>();
    glyphs->indexes.resize(text.size());
    glyphs->x.resize(text.size() + 1);
    quint32 *index = glyphs->indexes.data();
    qreal *at = glyphs->x.data();
    qreal x = 0;
    *at++ = x;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < kFirstAscii || u > kLastAscii)
            return nullptr;
        const quint32 glyph = asciiGlyphs_[u - kFirstAscii];
        if (glyph == 0)
            return nullptr;   // a character from another font
        *index++ = glyph;
        *at++ = (x += asciiAdvances_[u - kFirstAscii]);
    }
    NoteLaidOut();
    row.plain = 1;
    row.glyphs = std::move(glyphs);
    return row.glyphs.get();
}

void TLineMemo::DrawGlyphs(QPainter &painter, const Glyphs &glyphs, int from, int to, const QPointF &at) const
{
    if (to <= from)
        return;
    QList<QPointF> positions;
    positions.reserve(to - from);
    for (int k = from; k < to; ++k)
        positions << QPointF(glyphs.x[k], ascent_);
    QGlyphRun run;
    run.setRawFont(rawFont_);
    run.setGlyphIndexes(glyphs.indexes.mid(from, to - from));
    run.setPositions(positions);
    painter.drawGlyphRun(at, run);
}

QTextLayout &TLineMemo::LayoutOf(int line) const
{
    const Row &row = rows_[line];
    if (!row.layout) {
        NoteLaidOut();
        auto layout = std::make_shared<QTextLayout>(row.text.left(kLaidOutChars), font(), viewport());
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        QTextLine text = layout->createLine();
        if (text.isValid()) {
            text.setLineWidth(1e6);
            // On the row's baseline whatever font a character came from.
            text.setPosition(QPointF(0, ascent_ - text.ascent()));
        }
        layout->endLayout();
        row.layout = std::move(layout);
    }
    return *row.layout;
}

qreal TLineMemo::WidthOf(int line) const
{
    const Row &row = rows_[line];
    if (row.width < 0) {
        // Lines not laid out (a paste of many) are measured without keeping a layout.
        const QFontMetricsF metrics(font());
        if (row.glyphs)
            row.width = row.glyphs->x.last();
        else if (row.layout && row.layout->lineCount() > 0)
            row.width = row.layout->lineAt(0).naturalTextWidth();
        else
            row.width = metrics.horizontalAdvance(row.text.left(kLaidOutChars));
        if (row.text.size() > kLaidOutChars)
            row.width += metrics.horizontalAdvance(kCutMark);
    }
    return row.width;
}

qreal TLineMemo::LongestWidth() const
{
    if (longest_ < 0) {
        longest_ = 0;
        for (int line = 0; line < rows_.size(); ++line)
            longest_ = std::max(longest_, WidthOf(line));
    }
    return longest_;
}

void TLineMemo::ForgetLayouts()
{
    for (Row &row : rows_) {
        row.layout.reset();
        row.glyphs.reset();
        row.plain = -1;
        row.width = -1;
    }
    laidOut_ = 0;
    longest_ = -1;
}

qreal TLineMemo::XOf(const Pos &at) const
{
    const Pos pos = Clamped(at);
    if (const Glyphs *glyphs = GlyphsOf(pos.line))
        return glyphs->x[std::min(pos.column, int(glyphs->x.size()) - 1)];
    QTextLayout &layout = LayoutOf(pos.line);
    if (layout.lineCount() == 0)
        return 0;
    const QTextLine text = layout.lineAt(0);
    if (pos.column > kLaidOutChars)
        return text.naturalTextWidth();
    return text.cursorToX(pos.column);
}

int TLineMemo::ColumnAtX(int line, qreal x) const
{
    const QString &full = rows_[line].text;
    if (const Glyphs *glyphs = GlyphsOf(line)) {
        const QList<qreal> &starts = glyphs->x;
        if (full.size() > kLaidOutChars && x > starts.last())
            return int(full.size());
        // The nearer of the two boundaries around x.
        const int after = int(std::upper_bound(starts.begin(), starts.end(), x) - starts.begin());
        if (after <= 0)
            return 0;
        if (after >= starts.size())
            return int(starts.size()) - 1;
        return x - starts[after - 1] <= starts[after] - x ? after - 1 : after;
    }
    QTextLayout &layout = LayoutOf(line);
    if (layout.lineCount() == 0)
        return 0;
    const QTextLine text = layout.lineAt(0);
    // A click on the mark of a cut line goes to the line's end.
    if (full.size() > kLaidOutChars && x > text.naturalTextWidth())
        return int(full.size());
    return std::clamp(text.xToCursor(x, QTextLine::CursorBetweenCharacters), 0, int(full.size()));
}

TLineMemo::Pos TLineMemo::PosAt(const QPoint &point) const
{
    const int line = std::clamp(LineAt(point.y()), 0, int(rows_.size()) - 1);
    return Pos{line, ColumnAtX(line, point.x() + horizontalScrollBar()->value() - kMargin)};
}

QRect TLineMemo::CaretRect() const
{
    const int x = kMargin - horizontalScrollBar()->value() + int(std::floor(XOf(caret_)));
    return QRect(x, LineRect(caret_.line).top(), 1, lineHeight_);
}

void TLineMemo::UpdateRanges()
{
    const int count = int(rows_.size());
    const int shown = ShownLines();
    // Down to the last line at the bottom, or to where the last jump went (which leaves room
    // under the last line): the range, and the scroll bar, stay as they are while lines fill
    // that room.
    jumpTop_ = std::clamp(jumpTop_, 0, count - 1);
    QScrollBar *vertical = verticalScrollBar();
    vertical->setRange(0, std::max({0, count - shown, jumpTop_}));
    vertical->setPageStep(shown);
    vertical->setSingleStep(1);
    QScrollBar *horizontal = horizontalScrollBar();
    const int width = int(std::ceil(LongestWidth())) + 2 * kMargin + 1;
    horizontal->setRange(0, std::max(0, width - viewport()->width()));
    horizontal->setPageStep(std::max(1, viewport()->width()));
    horizontal->setSingleStep(charWidth_);
}

void TLineMemo::UpdateLines(int first, int last)
{
    const QRect view = viewport()->rect();
    const int top = LineRect(first).top();
    const int bottom = last < 0 ? view.bottom() : LineRect(last).bottom();
    const QRect area = QRect(QPoint(0, top), QPoint(view.right(), bottom)) & view;
    if (!area.isEmpty())
        viewport()->update(area);
}

void TLineMemo::UpdateNewLines(int first, int last)
{
    const QRect view = viewport()->rect();
    QRect area = QRect(QPoint(0, LineRect(first).top()), QPoint(view.right(), LineRect(last).bottom())) & view;
    if (area.isEmpty())
        return;
    // Their rows were blank below the last line: only their text is drawn, with room for what a
    // glyph draws beyond its advance.
    qreal widest = 0;
    for (int line = std::max(first, LineAt(area.top())); line <= std::min(last, LineAt(area.bottom())); ++line)
        widest = std::max(widest, WidthOf(line));
    area.setRight(std::min(area.right(), kMargin - horizontalScrollBar()->value() + int(std::ceil(widest)) + 2 * charWidth_));
    if (!area.isEmpty())
        viewport()->update(area);
}

void TLineMemo::UpdateCaret()
{
    const QRect area = CaretRect().adjusted(-1, 0, 1, 0) & viewport()->rect();
    if (!area.isEmpty())
        viewport()->update(area);
}

void TLineMemo::EnsureCaretVisible()
{
    QScrollBar *vertical = verticalScrollBar();
    const int shown = ShownLines();
    if (caret_.line < vertical->value())
        vertical->setValue(caret_.line);
    else if (caret_.line >= vertical->value() + shown)
        vertical->setValue(caret_.line - shown + 1);
    QScrollBar *horizontal = horizontalScrollBar();
    const int x = kMargin + int(std::floor(XOf(caret_)));
    const int width = viewport()->width();
    if (x - kMargin < horizontal->value())
        horizontal->setValue(x - kMargin - width / 4);
    else if (x + kMargin >= horizontal->value() + width)
        horizontal->setValue(x + kMargin - width + width / 4);
}

// ---- Painting ----

void TLineMemo::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    const QPalette &colours = palette();
    painter.fillRect(area, colours.brush(QPalette::Base));
    const int first = std::max(0, LineAt(area.top()));
    const int last = std::min(int(rows_.size()) - 1, LineAt(area.bottom()));
    const Pos from = std::min(anchor_, caret_);
    const Pos to = std::max(anchor_, caret_);
    const qreal left = kMargin - horizontalScrollBar()->value();
    painter.setPen(colours.color(QPalette::Text));
    for (int line = first; line <= last; ++line) {
        const QRect row = LineRect(line);
        if (line == marked_)
            painter.fillRect(QRect(0, row.top(), viewport()->width(), row.height()), MarkColour());
        const int length = int(rows_[line].text.size());
        // The selected columns of this line, and whether its line break is selected too.
        int selStart = 0;
        int selEnd = 0;
        if (from != to && line >= from.line && line <= to.line) {
            selStart = line == from.line ? from.column : 0;
            selEnd = line == to.line ? to.column : length;
            if (line < to.line) {
                const qreal x = left + XOf(Pos{line, length});
                painter.fillRect(QRectF(x, row.top(), charWidth_, row.height()), colours.brush(QPalette::Highlight));
            }
        }
        selStart = std::min(selStart, kLaidOutChars);
        selEnd = std::min(selEnd, kLaidOutChars);
        const QPointF at(left, row.top());
        qreal shownWidth = 0;
        if (const Glyphs *glyphs = GlyphsOf(line)) {
            // Only the glyphs in the area painted (and one on either side, for what a glyph
            // draws beyond its advance).
            const QList<qreal> &starts = glyphs->x;
            const int count = int(glyphs->indexes.size());
            const int first = std::max(0, int(std::upper_bound(starts.begin(), starts.end(), area.left() - left)
                                              - starts.begin()) - 2);
            const int upTo = std::min(count, int(std::lower_bound(starts.begin(), starts.end(), area.right() + 1 - left)
                                                 - starts.begin()) + 1);
            if (selEnd > selStart) {
                painter.fillRect(QRectF(left + starts[selStart], row.top(), starts[selEnd] - starts[selStart], row.height()),
                                 colours.brush(QPalette::Highlight));
                DrawGlyphs(painter, *glyphs, first, std::min(upTo, selStart), at);
                painter.setPen(colours.color(QPalette::HighlightedText));
                DrawGlyphs(painter, *glyphs, std::max(first, selStart), std::min(upTo, selEnd), at);
                painter.setPen(colours.color(QPalette::Text));
                DrawGlyphs(painter, *glyphs, std::max(first, selEnd), upTo, at);
            } else {
                DrawGlyphs(painter, *glyphs, first, upTo, at);
            }
            shownWidth = starts.last();
        } else {
            QTextLayout &layout = LayoutOf(line);
            QList<QTextLayout::FormatRange> selections;
            if (selEnd > selStart) {
                QTextLayout::FormatRange range;
                range.start = selStart;
                range.length = selEnd - selStart;
                range.format.setBackground(colours.brush(QPalette::Highlight));
                range.format.setForeground(colours.brush(QPalette::HighlightedText));
                selections << range;
            }
            layout.draw(&painter, at, selections);
            shownWidth = layout.lineCount() > 0 ? layout.lineAt(0).naturalTextWidth() : 0;
        }
        if (length > kLaidOutChars)
            painter.drawText(QPointF(left + shownWidth, row.top() + ascent_), kCutMark);
    }
    if (caretShown_ && hasFocus()) {
        const QRect caret = CaretRect();
        if (caret.intersects(area))
            painter.fillRect(caret, colours.brush(QPalette::Text));
    }
}

void TLineMemo::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateRanges();
}

void TLineMemo::scrollContentsBy(int dx, int dy)
{
    viewport()->scroll(dx, dy * lineHeight_);
}

void TLineMemo::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        NoteFont();
        ForgetLayouts();
        UpdateRanges();
        viewport()->update();
    } else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        viewport()->update();
    }
}

// ---- Caret blinking: only while the memo has the focus ----

void TLineMemo::RestartBlink()
{
    blink_.stop();
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash >= 2)
        blink_.start(flash / 2, this);
}

void TLineMemo::StopBlink()
{
    blink_.stop();
}

void TLineMemo::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == blink_.timerId()) {
        caretShown_ = !caretShown_;
        UpdateCaret();
        return;
    }
    QAbstractScrollArea::timerEvent(event);
}

void TLineMemo::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    caretShown_ = true;
    RestartBlink();
    UpdateCaret();
}

void TLineMemo::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    StopBlink();
    caretShown_ = false;
    UpdateCaret();
}

// ---- Keys ----

bool TLineMemo::event(QEvent *event)
{
    // The memo's own keys are not taken by the window's shortcuts while it has the focus.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        static const QKeySequence::StandardKey own[] = {
            QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
            QKeySequence::Delete, QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
            QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument,
            QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument,
            QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord,
            QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord};
        bool taken = std::any_of(std::begin(own), std::end(own), [&](auto k) { return key->matches(k); });
        const QString text = key->text();
        const bool control = key->modifiers() & Qt::ControlModifier;
        if (!control && !text.isEmpty() && text.at(0).isPrint())
            taken = true;
        if (key->key() == Qt::Key_Home || key->key() == Qt::Key_End || key->key() == Qt::Key_Backspace)
            taken = true;
        if (taken) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TLineMemo::keyPressEvent(QKeyEvent *event)
{
    const auto is = [event](QKeySequence::StandardKey key) { return event->matches(key); };
    const QString &line = rows_[caret_.line].text;
    const int shown = ShownLines();
    const int lastLine = int(rows_.size()) - 1;
    // Up, Down and the page keys keep the x the caret started from.
    const auto vertical = [&](int lines, bool select) {
        if (wantedX_ < 0)
            wantedX_ = XOf(caret_);
        const int target = std::clamp(caret_.line + lines, 0, lastLine);
        const qreal x = wantedX_;
        Pos to{target, ColumnAtX(target, x)};
        if (caret_.line + lines < 0)
            to = Pos{0, 0};
        else if (caret_.line + lines > lastLine)
            to = Pos{lastLine, int(rows_[lastLine].text.size())};
        MoveCaret(to, select);
        wantedX_ = x;
    };
    const auto move = [&](Pos to, bool select) {
        wantedX_ = -1;
        MoveCaret(to, select);
    };
    const auto page = [&](int direction, bool select) {
        QScrollBar *bar = verticalScrollBar();
        bar->setValue(bar->value() + direction * shown);
        vertical(direction * shown, select);
    };

    if (is(QKeySequence::SelectAll))
        SelectAll();
    else if (is(QKeySequence::Copy))
        Copy();
    else if (is(QKeySequence::Cut))
        Cut();
    else if (is(QKeySequence::Paste))
        Paste();
    else if (is(QKeySequence::MoveToNextChar) || is(QKeySequence::SelectNextChar)) {
        const bool select = is(QKeySequence::SelectNextChar);
        if (HasSelection() && !select)
            move(std::max(anchor_, caret_), false);
        else if (caret_.column < line.size())
            move(Pos{caret_.line, NextColumn(line, caret_.column)}, select);
        else if (caret_.line < lastLine)
            move(Pos{caret_.line + 1, 0}, select);
        else
            move(caret_, select);
    } else if (is(QKeySequence::MoveToPreviousChar) || is(QKeySequence::SelectPreviousChar)) {
        const bool select = is(QKeySequence::SelectPreviousChar);
        if (HasSelection() && !select)
            move(std::min(anchor_, caret_), false);
        else if (caret_.column > 0)
            move(Pos{caret_.line, PreviousColumn(line, caret_.column)}, select);
        else if (caret_.line > 0)
            move(Pos{caret_.line - 1, int(rows_[caret_.line - 1].text.size())}, select);
        else
            move(caret_, select);
    } else if (is(QKeySequence::MoveToNextWord) || is(QKeySequence::SelectNextWord))
        move(WordRight(caret_), is(QKeySequence::SelectNextWord));
    else if (is(QKeySequence::MoveToPreviousWord) || is(QKeySequence::SelectPreviousWord))
        move(WordLeft(caret_), is(QKeySequence::SelectPreviousWord));
    else if (is(QKeySequence::MoveToNextLine) || is(QKeySequence::SelectNextLine))
        vertical(1, is(QKeySequence::SelectNextLine));
    else if (is(QKeySequence::MoveToPreviousLine) || is(QKeySequence::SelectPreviousLine))
        vertical(-1, is(QKeySequence::SelectPreviousLine));
    else if (is(QKeySequence::MoveToNextPage) || is(QKeySequence::SelectNextPage))
        page(1, is(QKeySequence::SelectNextPage));
    else if (is(QKeySequence::MoveToPreviousPage) || is(QKeySequence::SelectPreviousPage))
        page(-1, is(QKeySequence::SelectPreviousPage));
    else if (is(QKeySequence::MoveToStartOfDocument) || is(QKeySequence::SelectStartOfDocument))
        move(Pos{0, 0}, is(QKeySequence::SelectStartOfDocument));
    else if (is(QKeySequence::MoveToEndOfDocument) || is(QKeySequence::SelectEndOfDocument))
        move(Pos{lastLine, int(rows_[lastLine].text.size())}, is(QKeySequence::SelectEndOfDocument));
    else if (is(QKeySequence::MoveToStartOfLine) || is(QKeySequence::MoveToStartOfBlock)
             || is(QKeySequence::SelectStartOfLine) || is(QKeySequence::SelectStartOfBlock))
        move(Pos{caret_.line, 0}, is(QKeySequence::SelectStartOfLine) || is(QKeySequence::SelectStartOfBlock));
    else if (is(QKeySequence::MoveToEndOfLine) || is(QKeySequence::MoveToEndOfBlock)
             || is(QKeySequence::SelectEndOfLine) || is(QKeySequence::SelectEndOfBlock))
        move(Pos{caret_.line, int(line.size())}, is(QKeySequence::SelectEndOfLine) || is(QKeySequence::SelectEndOfBlock));
    else if (is(QKeySequence::DeleteStartOfWord)) {
        if (!HasSelection())
            MoveCaret(WordLeft(caret_), true);
        DeleteSelection();
    } else if (is(QKeySequence::DeleteEndOfWord)) {
        if (!HasSelection())
            MoveCaret(WordRight(caret_), true);
        DeleteSelection();
    } else if (is(QKeySequence::Delete) || event->key() == Qt::Key_Delete) {
        if (HasSelection())
            DeleteSelection();
        else if (caret_.column < line.size())
            Replace(caret_, Pos{caret_.line, NextColumn(line, caret_.column)}, QString());
        else if (caret_.line < lastLine)
            Replace(caret_, Pos{caret_.line + 1, 0}, QString());   // joins the next line
    } else if (event->key() == Qt::Key_Backspace) {
        if (HasSelection())
            DeleteSelection();
        else if (caret_.column > 0)
            Replace(Pos{caret_.line, PreviousColumn(line, caret_.column)}, caret_, QString());
        else if (caret_.line > 0)
            Replace(Pos{caret_.line - 1, int(rows_[caret_.line - 1].text.size())}, caret_, QString());
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        InsertTyped(QStringLiteral("\n"));
    else {
        const QString text = event->text();
        // Ctrl with a letter is a command; Ctrl+Alt is AltGr on some keyboards.
        const Qt::KeyboardModifiers mods = event->modifiers();
        const bool command = (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier);
        if (!command && !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); }))
            InsertTyped(text);
        else {
            event->ignore();
            return;
        }
    }
    event->accept();
}

void TLineMemo::inputMethodEvent(QInputMethodEvent *event)
{
    if (event->replacementLength() > 0 && !HasSelection()) {
        const int start = std::max(0, caret_.column + event->replacementStart());
        anchor_ = Clamped(Pos{caret_.line, start});
        caret_ = Clamped(Pos{caret_.line, start + event->replacementLength()});
    }
    if (!event->commitString().isEmpty() || HasSelection())
        InsertTyped(event->commitString());
    event->accept();
}

QVariant TLineMemo::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const QString &line = rows_[caret_.line].text;
    switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImCursorRectangle: return CaretRect().translated(viewport()->pos());
    case Qt::ImFont: return font();
    case Qt::ImCursorPosition: return caret_.column;
    case Qt::ImAnchorPosition: return anchor_.line == caret_.line ? anchor_.column : caret_.column;
    case Qt::ImSurroundingText: return line.left(kLaidOutChars);
    case Qt::ImCurrentSelection: return anchor_.line == caret_.line ? SelectedText() : QString();
    case Qt::ImHints: return int(Qt::ImhMultiLine);
    default: return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---- Mouse ----

void TLineMemo::mousePressEvent(QMouseEvent *event)
{
    const Pos at = PosAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        wantedX_ = -1;
        MoveCaret(at, event->modifiers() & Qt::ShiftModifier);
        dragging_ = true;
    } else if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        const QString text = QGuiApplication::clipboard()->text(QClipboard::Selection);
        if (!text.isEmpty()) {
            MoveCaret(at, false);
            InsertTyped(text);
        }
    }
    event->accept();
}

void TLineMemo::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
        wantedX_ = -1;
        MoveCaret(PosAt(event->position().toPoint()), true);
    }
    event->accept();
}

void TLineMemo::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        dragging_ = false;
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (HasSelection() && clipboard->supportsSelection())
            clipboard->setText(SelectedText(), QClipboard::Selection);
    }
    event->accept();
}

void TLineMemo::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        SelectWordAt(PosAt(event->position().toPoint()));
        dragging_ = false;
    }
    event->accept();
}

void TLineMemo::wheelEvent(QWheelEvent *event)
{
    // Shift turns the wheel sideways, as in other text boxes.
    if ((event->modifiers() & Qt::ShiftModifier) && event->angleDelta().x() == 0) {
        QWheelEvent sideways(event->position(), event->globalPosition(), event->pixelDelta().transposed(),
                             event->angleDelta().transposed(), event->buttons(),
                             event->modifiers() & ~Qt::ShiftModifier, event->phase(), event->inverted(),
                             event->source());
        QAbstractScrollArea::wheelEvent(&sideways);
        event->setAccepted(sideways.isAccepted());
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

// ---- Context menu ----

QMenu *TLineMemo::MakeContextMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("LineMemoMenu"));
    const bool selected = HasSelection();
    QAction *cut = menu->addAction(tr("Iškirpti"), this, &TLineMemo::Cut);
    cut->setShortcut(QKeySequence::Cut);
    cut->setEnabled(selected);
    QAction *copy = menu->addAction(tr("Kopijuoti"), this, &TLineMemo::Copy);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(selected);
    QAction *paste = menu->addAction(tr("Įklijuoti"), this, &TLineMemo::Paste);
    paste->setShortcut(QKeySequence::Paste);
    paste->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
    menu->addSeparator();
    QAction *all = menu->addAction(tr("Pažymėti viską"), this, &TLineMemo::SelectAll);
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(!IsEmpty());
    return menu;
}

void TLineMemo::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = MakeContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}
