#pragma once
// TLineMemo: a plain text box of lines, no wrap, for a log that grows a line at a time while the
// operator may still type into it. A line the program appends repaints that line alone; once the
// lines reach the bottom of the view, the view jumps half a page (pixels moved, the new rows
// painted) instead of moving by one line each time. Each line is laid out once and kept until it
// changes; a line longer than what is laid out is cut with a mark, so a pasted megabyte on one
// line cannot stall a paint.

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QRawFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QMenu;
class QPainter;
class QTextLayout;

class TLineMemo : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Characters of one line that are laid out and drawn; the rest of a longer line is kept, and
    // edited, but shown as a mark.
    static constexpr int kLaidOutChars = 4096;

    explicit TLineMemo(QWidget *parent = nullptr);
    ~TLineMemo() override;

    // The lines joined with '\n'.
    QString Text() const;
    // No lines at all (one empty line is an empty memo).
    bool IsEmpty() const;
    int LineCount() const;   // 0 when empty
    QString Line(int line) const;
    QStringList Lines() const;

    // Adds `text` (its line breaks make more lines) as the last line; an empty memo takes it as
    // its first. The caret stays where it is; the view follows only if it showed the end.
    void AppendLine(const QString &text);
    // Everything replaced by `text`, caret at its start.
    void SetText(const QString &text);
    void Clear();

    // The caret, as a line and a column (characters).
    int CaretLine() const { return caret_.line; }
    int CaretColumn() const { return caret_.column; }
    void SetCaret(int line, int column, bool select = false);
    bool HasSelection() const { return anchor_ != caret_; }
    QString SelectedText() const;
    void SelectAll();

    // A line drawn with a full-width background of its own (-1: none). It moves with edits above
    // it and goes with its line.
    void SetMarkedLine(int line);
    int MarkedLine() const { return marked_; }
    static QColor MarkColour() { return QColor(201, 192, 120); }

    // Where `line` stands in the viewport (it may be outside it).
    QRect LineRect(int line) const;
    // The caret's place in the viewport.
    QRect CaretRect() const;

    void Copy() const;
    void Cut();
    void Paste();

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    // The caret moved, by the operator or by an edit.
    void CaretMoved();
    // The text changed by the operator's edit (not by AppendLine, SetText or Clear).
    void TextEdited();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Pos {
        int line = 0;
        int column = 0;
        friend bool operator==(const Pos &, const Pos &) = default;
        friend auto operator<=>(const Pos &, const Pos &) = default;
    };
    // A line of plain characters (no marks, no right-to-left, no controls, every one in the
    // font itself): one glyph each, placed by the font's advances, without a text layout.
    struct Glyphs {
        QList<quint32> indexes;
        QList<qreal> x;   // where each character starts, and where the last ends
    };
    struct Row {
        Row() = default;
        explicit Row(const QString &line) : text(line) {}
        QString text;
        mutable std::shared_ptr<QTextLayout> layout;   // made when first drawn or measured
        mutable std::shared_ptr<const Glyphs> glyphs;  // the same for a plain line
        mutable qint8 plain = -1;                      // -1: not looked at yet
        mutable qreal width = -1;                      // -1: not measured
    };

    QTextLayout &LayoutOf(int line) const;
    const Glyphs *GlyphsOf(int line) const;   // null: the line needs a layout
    const Glyphs *AsciiGlyphsOf(int line) const;   // null: not all printable ASCII in the font
    void NoteLaidOut() const;
    void DrawGlyphs(QPainter &painter, const Glyphs &glyphs, int from, int to, const QPointF &at) const;
    qreal WidthOf(int line) const;
    qreal LongestWidth() const;
    void ForgetLayouts();
    void NoteFont();
    int LineHeight() const;
    int ShownLines() const;     // whole lines the viewport shows
    int Top() const;            // first line at the top of the view
    QPoint ScrollValues() const;
    int LineAt(int y) const;    // the line at viewport y (clamped)
    Pos PosAt(const QPoint &point) const;
    qreal XOf(const Pos &pos) const;   // in the line, before scrolling
    int ColumnAtX(int line, qreal x) const;
    void UpdateRanges();
    void UpdateLines(int first, int last);   // repaint the rows of lines first..last (last -1: to the end)
    void UpdateNewLines(int first, int last);   // appended lines, into blank rows
    void UpdateCaret();
    void EnsureCaretVisible();
    void MoveCaret(Pos to, bool select);
    void Replace(Pos from, Pos to, const QString &text);   // the operator's edit
    void InsertTyped(const QString &text);
    void DeleteSelection();
    Pos Clamped(Pos pos) const;
    Pos WordLeft(Pos pos) const;
    Pos WordRight(Pos pos) const;
    void SelectWordAt(Pos pos);
    void RestartBlink();
    void StopBlink();
    void NoteLinesChanged();
    QMenu *MakeContextMenu();

    QList<Row> rows_;   // never empty: an empty memo holds one empty line
    mutable qreal longest_ = -1;   // widest line, -1: to be measured again
    Pos caret_;
    Pos anchor_;
    qreal wantedX_ = -1;   // the x Up and Down keep, -1: the caret's own
    int marked_ = -1;
    int jumpTop_ = 0;   // where the view's top went at the last jump
    bool caretShown_ = false;
    bool dragging_ = false;
    QBasicTimer blink_;
    int lineHeight_ = 1;
    int charWidth_ = 1;
    qreal ascent_ = 0;
    QRawFont rawFont_;
    // The font's glyph and advance of each printable ASCII character (0 where the font has none),
    // so that a line of them is placed without asking the font; empty where kerning could move
    // a pair.
    QList<quint32> asciiGlyphs_;
    QList<qreal> asciiAdvances_;
    mutable int laidOut_ = 0;   // layouts made since they were last counted
};
