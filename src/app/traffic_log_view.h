#pragma once
// TrafficLogView: the traffic log's rows, one line of text per cell, under a header of column
// captions. Its rows come at the end and, once the log's ring is full, leave at the top, a few at
// a time; an item view lays itself out and repaints every row in view whenever its row count
// changes. This view keeps the pixels it has drawn where their rows still are and paints only the
// rows that came:
//   - each row's cells are elided and laid out once, when the row first comes into view, and kept
//     while it stays near the view (dropped with the column widths or the font); a cell of plain
//     characters (digits, hex, Latin and Lithuanian words) is kept as its glyphs, placed by the
//     font's advances, without a text layout;
//   - following the end, new rows are painted below the last one; when they no longer fit, the
//     rows move up by half a page at once (moved as pixels), not by a row with every line;
//   - scrolled away from the end, new rows change only the scroll bar's range;
//   - rows leaving at the top keep their pixels: the view moves with them;
//   - while its window is not the active one, what came is painted at most once every
//     InactivePaintMs, and while it is hidden not at all.
// Rows are picked as in a table that selects whole rows (click, Shift and Ctrl, the arrows with
// Shift, Ctrl+A) in a selection model over the same rows.

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QPersistentModelIndex>
#include <QRawFont>
#include <QRegion>
#include <QStaticText>
#include <QTimer>
#include <QVarLengthArray>
#include <optional>

class QAbstractItemModel;
class QHeaderView;
class QItemSelection;
class QItemSelectionModel;
class QPainter;
class QStyleOptionViewItem;

class TrafficLogView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int InactivePaintMs = 500;
    // A cell lays out at most this much of its text (a line is never wider than a screen).
    static constexpr int MaxCellChars = 400;
    static constexpr int MaxTipChars = 2000;

    explicit TrafficLogView(QWidget *parent = nullptr);

    // The font's glyphs for a text of plain characters, each placed by its advance (the glyphs
    // and places a text layout gives it without shaping), `ends` where each character ends;
    // false when the text needs a layout.
    static bool PlainGlyphs(const QRawFont &font, bool kerning, const QString &text, QList<quint32> *indexes,
                            QList<qreal> *ends);
    // The glyphs PlainGlyphs gave, each at its advance along a baseline an ascent below the top.
    static QGlyphRun GlyphRunOf(const QRawFont &font, const QList<quint32> &indexes, const QList<qreal> &ends,
                                qreal ascent);
    ~TrafficLogView() override;

    void setModel(QAbstractItemModel *model);
    // Another model over the same columns (a filter of the rows): the header keeps its columns'
    // widths, and the view follows the end only if it did.
    void ShowRowsOf(QAbstractItemModel *model) { SetRows(model, true); }
    QAbstractItemModel *model() const { return model_; }
    QItemSelectionModel *selectionModel() const { return selection_; }
    QHeaderView *horizontalHeader() const { return header_; }

    int RowHeight() const { return rowHeight_; }
    void SetRowHeight(int pixels);
    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);
    void setAlternatingRowColors(bool on);
    bool alternatingRowColors() const { return alternate_; }

    // The row under viewport position y, or -1.
    int RowAt(int y) const;
    // The cell's place in the viewport as it is drawn now.
    QRect visualRect(const QModelIndex &index) const;
    // Brings the row into view: at the bottom of the view, or only as far as needed.
    void ScrollToRow(int row, bool atBottom = false);
    void scrollToBottom();
    // The last row is in view (new rows will keep it so).
    bool FollowsEnd() const;
    // The row that keys move from (-1: none).
    int CurrentRow() const;
    // Makes the row the one keys move from and Shift picks from, leaving what is picked.
    void SetCurrentRow(int row);
    void SelectRows(int from, int to);

    // Rows whose text is held laid out (the view does not keep a layout of every row).
    int LaidOutRows() const { return int(laidOut_.size()); }
    // What the cell shows: its text cut to the cell, laid out now if it was not.
    QString LaidOutText(int row, int column);
    // The cell is drawn from its glyphs, without a text layout.
    bool DrawnAsGlyphs(int row, int column);
    // What came is still to be painted (the window is not the active one).
    bool PaintPending() const { return presentTimer_.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Cell {
        QString shown;       // the text as drawn (cut to the cell)
        QGlyphRun glyphs;    // a text of plain characters: its glyphs placed by the font's advances
        QStaticText text;    // any other text, laid out
        QPointF at;          // from the cell's top left
        QColor colour;       // invalid: the palette's text colour
        int font = 0;        // index into fonts_
    };
    bool PlainGlyphs(int font, const QString &text, QList<quint32> *indexes, QList<qreal> *ends);
    // The plain text cut to `width` with an ellipsis, as a text layout cuts it (`ends`: where each
    // character ends); none when the font has no ellipsis of its own.
    std::optional<QString> ElidedPlain(int font, const QString &text, const QList<qreal> &ends, int width) const;
    struct RowLayout {
        QVarLengthArray<Cell, 8> cells;
    };

    void SetRows(QAbstractItemModel *model, bool sameColumns);
    int RowCount() const;
    int ColumnCount() const;
    int ContentHeight() const;
    // The row's number that stays with it while rows leave at the top (its band colour goes by it).
    quint64 Ordinal(int row) const { return removedAtTop_ + quint64(row); }
    const RowLayout &LayoutOf(int row);
    void DropLayouts();
    void DropLayoutsFrom(int row);
    void PruneLayouts(int firstRow, int lastRow);
    void PaintRow(QPainter &painter, int row, int y, const QRect &area, const QStyleOptionViewItem &base,
                  const QColor &grid);
    QStyleOptionViewItem BaseOption() const;

    void UpdateGeometries();
    // Sets the vertical range and value without moving the pixels drawn (they are moved in Present).
    void SetVertical(int value);
    // Marks rows [first, first + count) to be painted, in the rows' own coordinates.
    void MarkRows(int first, int count);
    // Brings the pixels on screen up to the view's state now, or soon when the window is not active.
    void Present();
    void PresentNow();

    void RowsAboutToBeInserted(int first);
    void RowsInserted(int first, int last);
    void RowsRemoved(int first, int last);
    void Relayout();
    void SelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void MoveCurrent(int row, Qt::KeyboardModifiers modifiers);

    QAbstractItemModel *model_ = nullptr;
    QItemSelectionModel *selection_ = nullptr;
    QHeaderView *header_ = nullptr;
    int rowHeight_ = 20;
    bool alternate_ = false;
    int slack_ = 0;                // empty pixels below the last row while following the end
    int drawnAt_ = 0;              // the vertical offset the pixels on screen were drawn at
    int drawnAtX_ = 0;
    bool drawnWhole_ = false;      // everything is to be painted anew
    QRegion dirty_;                // to be painted, in the rows' own coordinates
    bool moving_ = false;          // the view sets its own scroll value: nothing moves yet
    bool followedBefore_ = false;  // at the last rowsAboutToBeInserted
    quint64 removedAtTop_ = 0;
    QHash<quint64, RowLayout> laidOut_;
    QList<QFont> fonts_;           // [0] the view's
    QList<QRawFont> rawFonts_;     // the same fonts' glyphs (invalid: not looked up yet)
    QPersistentModelIndex anchor_;
    QTimer presentTimer_;
    QElapsedTimer lastPresent_;
};
