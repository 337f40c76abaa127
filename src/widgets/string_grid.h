#pragma once
// TAdvStringGrid: the table control of the window's three grids.
//
// Cells are addressed by column, then row, both 0-based. Row 0 and column 0 are fixed header
// cells (drawn in the header colour, never scrolled away, never edited). The window writes every
// cell through SetCellEx, header texts and row numbers included. Writing a cell is cheap: an
// unchanged text costs a comparison, a changed one in view schedules a repaint of that cell's
// rectangle only (coalesced into one paint), and one out of view none; a paint draws only the
// cells that reach into the region to be painted.
//
// Events keep the argument orders the window's handlers were written for: validation and
// editor kind pass the column before the row; alignment and can-edit pass the row before the
// column.
//
// With the keyboard and the mouse it behaves as a spreadsheet does: the arrows, Home, End and the
// page keys move the current cell, with Shift they widen a selection (as a drag or a Shift+click
// does; a click on a row's number takes the row, Shift+Space the current rows, Ctrl+A every data
// cell). Ctrl+C copies a selected block (tab-separated, a line per row); one cell or the whole
// table is left to the window's own copy, where it has one. Where editing is allowed, Ctrl+V
// pastes a block copied from a spreadsheet into the cells it covers, Delete clears the selected
// cells, and, where the window takes rows (SetRowEditing), Ctrl++ inserts rows above the
// selection and Ctrl+- removes the selected rows. Every cell a paste or a clear changes goes the
// way of a typed edit (can-edit, editor kind, the check), and the cells refused are named in one
// message.

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QLineEdit;
class QPainter;
class QValidator;

enum TEditorType { edNormal, edPositiveNumeric, edUpperCase };

// `preferred` where it stands out on `background`, else near-black or near-white: the grid's
// fixed light header and band colours stay readable under a dark desktop palette.
QColor ReadableTextOn(const QColor &background, const QColor &preferred);

class TAdvStringGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    TAdvStringGrid(int colCount, int rowCount, QWidget *parent = nullptr);
    ~TAdvStringGrid() override;

    // Operations the window relies on.
    void SetRowCountEx(int rowCount);                        // header row included
    int RowCount() const { return rowCount_; }
    void SetColCount(int colCount);
    int GetColCountEx() const { return colCount_; }
    void SetCellEx(int col, int row, const QString &text);
    QString GetCellEx(int col, int row) const;
    // Empties `count` cells of `row` from `firstCol` on (clipped to the last column).
    void ClearRowCells(int firstCol, int row, int count);
    // A marked cell (an edit not yet sent) is drawn on the mark colour with a corner flag, dark
    // text on it in any palette, and shows `toolTip` under the mouse. Rows that go take their
    // marks with them; new rows come unmarked.
    void SetCellMarked(int col, int row, bool marked, const QString &toolTip = QString());
    bool CellMarked(int col, int row) const;
    QString CellToolTip(int col, int row) const;
    // What the mouse shows over a cell: a mark's reason and the cell's own hint, one per line.
    QString CellHint(int col, int row);
    static QColor MarkColor() { return QColor(255, 214, 102); }

    // A row's look beyond its cells: a tint over its data cells (invalid: none), a grey
    // placeholder drawn in column `placeholderCol` while that cell is empty, a note drawn in the
    // note column (below), and a tooltip for the row's data cells and note. None of it is cell
    // text: GetCellEx, copies and exports never see it. Rows that go take their looks with them.
    struct RowLook {
        QColor tint;
        int placeholderCol = -1;
        QString placeholder;
        QString note;
        bool noteStrong = false;
        QString toolTip;
        bool operator==(const RowLook &) const = default;
    };
    // Repaints the row (only when in view) and only when its look changed.
    void SetRowLook(int row, const RowLook &look);
    RowLook RowLookOf(int row) const;
    // A column drawn after the last, headed `caption`, each row showing its look's note; not a
    // column of cells (GetColCountEx does not count it). It stays in view at the right edge
    // while the columns reach under it. Width 0: none.
    void SetNoteColumn(int width, const QString &caption);
    int NoteColumnWidth() const { return noteWidth_; }

    // The selection: the block of data cells from its anchor to the current cell (the current
    // cell alone when nothing more is chosen). Columns and rows, both ends included.
    struct CellRange {
        int left = 1;
        int top = 1;
        int right = 1;
        int bottom = 1;
        int Cols() const { return right - left + 1; }
        int Rows() const { return bottom - top + 1; }
        bool Contains(int col, int row) const { return col >= left && col <= right && row >= top && row <= bottom; }
        bool operator==(const CellRange &) const = default;
    };
    CellRange Selection() const;
    // Anchor and current cell (clamped to the data cells); the current cell is shown in view.
    void SetSelection(int anchorCol, int anchorRow, int col, int row);
    void SelectAll();
    bool WholeTableSelected() const;
    // The selected cells as a spreadsheet copies them: tab-separated, a line per row.
    QString SelectedText() const;
    // Text copied from a spreadsheet (cells separated by tabs, rows by line breaks; a copy of this
    // grid's table with its header takes the header and the row numbers off) into the cells from
    // the selection's top-left cell on; one value fills every cell of a larger selection. Rows
    // past the last are asked for (OnInsertingRows); read-only cells are passed over. Returns the
    // number of cells taken; the cells refused are named through OnCellsRefused.
    int PasteText(const QString &text);
    // Delete: the selection's editable cells take the text OnGetClearedText gives (empty
    // without it), each checked as a paste is.
    int ClearSelection();
    // Rows inserted before `row` (new rows come with empty cells) or removed from `row` on, as
    // Ctrl++ and Ctrl+- do; the row numbers of column 0 stay where they are. Only with row
    // editing on; the window may allow fewer (OnInsertingRows, OnRemovingRows). False when
    // nothing changed.
    bool InsertRows(int row, int count);
    bool RemoveRows(int row, int count);
    void SetRowEditing(bool on);
    bool RowEditing() const { return rowEditing_; }
    // The context menu's entries for the keys above (paste, clear, and with row editing insert and
    // remove), for the window to add to the grid's menu.
    QList<QAction *> EditActions();
    // The longest text a column takes (0: no limit): its editor refuses more, and a paste into an
    // open editor that would make the text longer replaces it when the pasted text fits alone.
    void SetColMaxLength(int col, int length);
    int ColMaxLength(int col) const;

    // Stored properties.
    void SetColWidth(int col, int width);
    int ColWidth(int col) const;
    // The column width at which `text` shows whole on one line of a cell.
    int CellWidthFor(const QString &text) const;
    void SetDefaultRowHeight(int height);                    // data rows
    void SetHeaderRowHeight(int height);                     // row 0
    void SetEditingAllowed(bool allowed);                    // goEditing
    bool EditingAllowed() const { return editingAllowed_; }
    void SetWordWrap(bool wrap);
    void SetVerticalAlignmentTop(bool top);                  // default: centred vertically
    void SetHeaderColor(const QColor &color);
    void SetBanding(bool on, const QColor &odd = QColor(239, 233, 224), const QColor &even = QColor());
    void SetShowVerticalScrollBarOnly(bool only);            // no horizontal scroll bar

    // Events.
    std::function<void(QObject *Sender, int ACol, int ARow, QString &Value, bool &Valid)> OnCellValidate;
    std::function<void(QObject *Sender, int ACol, int ARow, TEditorType &AEditor)> OnGetEditorType;
    std::function<void(QObject *Sender, int ARow, int ACol, Qt::Alignment &HAlign, Qt::Alignment &VAlign)> OnGetAlignment;
    std::function<void(QObject *Sender, int ARow, int ACol, bool &CanEdit)> OnCanEditCell;
    // A cell's own tooltip, asked when the mouse rests on it (after a marked cell's reason).
    std::function<void(QObject *Sender, int ACol, int ARow, QString &Hint)> OnGetCellHint;
    // After an operator's edit has been accepted into a cell (the text may be the one it had).
    std::function<void(QObject *Sender, int ACol, int ARow)> OnCellEdited;
    // The check of a cell that a paste or a clear changes: as OnCellValidate, but the reason for a
    // refusal is handed back (a few words) instead of shown, so that one message names them all.
    // Without it, OnCellValidate is asked.
    std::function<void(QObject *Sender, int ACol, int ARow, QString &Value, bool &Valid, QString &Reason)> OnCellCheck;
    // The message naming the cells a paste or a clear refused.
    std::function<void(QObject *Sender, const QString &Message)> OnCellsRefused;
    // The text a cell takes when Delete clears it.
    std::function<void(QObject *Sender, int ACol, int ARow, QString &Text)> OnGetClearedText;
    // Rows about to be inserted or removed: the window may lower the count (0: none).
    std::function<void(QObject *Sender, int ARow, int &ACount)> OnInsertingRows;
    std::function<void(QObject *Sender, int ARow, int &ACount)> OnRemovingRows;
    // After rows were inserted (their cells empty) or removed, the rows below moved along.
    std::function<void(QObject *Sender, int ARow, int ACount)> OnRowsInserted;
    std::function<void(QObject *Sender, int ARow, int ACount)> OnRowsRemoved;

    // The path an operator's edit takes when the editor is committed: can-edit check, editor
    // kind filtering (digits only / upper case), validation, then storing. Returns whether the
    // text was accepted into the cell. Tests drive edits through here; the in-place editor uses
    // the same path.
    bool CommitEdit(int col, int row, const QString &typedText);
    // Opens the in-place editor on a cell (as a double-click or F2 would); false when the cell
    // cannot be edited.
    bool StartEditing(int col, int row);
    bool IsEditing() const;
    QLineEdit *Editor() const;                               // the open editor, or null
    TEditorType EditorTypeFor(int col, int row);             // asks OnGetEditorType
    Qt::Alignment HorizontalAlignmentFor(int row, int col);  // asks OnGetAlignment

    int CurrentCol() const { return currentCol_; }
    int CurrentRow() const { return currentRow_; }
    bool CellAtPoint(const QPoint &viewportPos, int *col, int *row) const { return CellAt(viewportPos, col, row); }
    void SetCurrentCell(int col, int row);

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void ScheduleRepaint();                      // the whole viewport
    void RepaintCell(int col, int row);
    void UpdateScrollBars();
    int RowHeight(int row) const;
    int RowTop(int row) const;                   // y of a data row in content coordinates
    int ColLeft(int col) const;
    QRect CellRect(int col, int row) const;      // viewport coordinates
    bool CellAt(const QPoint &pos, int *col, int *row) const;
    void EnsureVisible(int col, int row);
    bool CanEdit(int col, int row);
    bool KeyBelongsToEditor(const QEvent *event) const;   // a key event at the grid is the editor's
    bool FinishEditing(bool commit);
    void CloseEditor();
    void PlaceEditor();
    // The current cell moved; the anchor stays when the selection is widened.
    void MoveCurrent(int col, int row, bool extend);
    bool EditorPaste();                          // Ctrl+V in the open editor; true when handled
    bool GridKey(const QKeyEvent *event) const;  // a key the grid takes itself while not editing
    bool CheckCell(int col, int row, QString &text, QString *reason);
    // A typed or pasted text as the cell's editor takes it (capitals), or false when it takes no
    // such text (digits only).
    bool ShapeForEditor(int col, int row, QString &text);
    void TellRefused(const QStringList &refused, int outside);
    void RepaintSelection(const CellRange &before);
    int VisibleDataRows() const;                 // whole data rows that fit the viewport
    int VOffset() const;                         // vertical scroll in pixels (it moves by rows)
    void CellAlignment(int row, int col, Qt::Alignment *h, Qt::Alignment *v);
    void DrawCell(QPainter &p, int col, int row, const QRect &rect);
    void DrawNote(QPainter &p, int row, const QRect &rect);
    void RepaintRow(int row);
    bool NoteAt(const QPoint &pos, int *row) const;
    int NoteLeft() const;                        // viewport x of the note column (-1: none)
    QColor CellBackground(int col, int row) const;

    int colCount_;
    int rowCount_;
    std::vector<QString> cells_;                 // row-major, colCount_ per row
    std::vector<std::optional<QString>> marks_;  // as cells_: a marked cell's tooltip
    std::vector<int> colWidths_;
    int defaultRowHeight_ = 24;
    int headerRowHeight_ = 24;
    bool editingAllowed_ = false;
    bool wordWrap_ = false;
    bool topAligned_ = false;
    bool repaintPending_ = false;
    int lineSpacing_ = 0;                        // of the font, taken when painting starts
    QColor headerColor_ = QColor(239, 227, 214);
    bool banding_ = false;
    QColor bandOdd_;
    QColor bandEven_;
    int currentCol_ = 1;
    int currentRow_ = 1;
    int anchorCol_ = 1;                          // the selection's other corner
    int anchorRow_ = 1;
    bool dragging_ = false;                      // the left button went down on a data cell
    bool rowEditing_ = false;
    std::vector<int> colMaxLengths_;
    QList<QAction *> editActions_;
    QLineEdit *editor_ = nullptr;                // created once, shown while editing
    bool editing_ = false;
    bool committing_ = false;
    // A key the editor has no use for (Shift, Ctrl or Alt alone, a combination it ignores) goes
    // on to its parents, the grid among them; the grid must not send it back. The last key event
    // the editor declined, and whether the grid is passing one on to it now.
    const QEvent *editorDeclined_ = nullptr;
    bool forwardingKey_ = false;
    // The editor was opened by typing into the cell: Left and Right leave it for the next cell, as
    // in a spreadsheet. Opened with F2, Enter or a double-click (or once a text was refused) they
    // move the caret instead.
    bool typedEntry_ = false;
    int editCol_ = -1;
    int editRow_ = -1;
    QValidator *digitsValidator_ = nullptr;
    QValidator *upperValidator_ = nullptr;
    QValidator *lengthValidator_ = nullptr;
    std::vector<RowLook> looks_;                 // per row once any row has a look
    int noteWidth_ = 0;
    QString noteCaption_;
    mutable QFont advanceFont_;                  // the font advances_ holds (CellWidthFor)
    mutable std::array<qreal, 128> advances_{};  // of ASCII characters, -1 not yet measured
};
