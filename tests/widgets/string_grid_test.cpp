#include "support/keyboard.h"
#include "widgets/string_grid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <memory>

namespace {

// A shown grid with a few filled cells, editing on; the fixture most edit tests start from.
std::unique_ptr<TAdvStringGrid> MakeGrid(int cols = 4, int rows = 6)
{
    auto grid = std::make_unique<TAdvStringGrid>(cols, rows);
    grid->SetEditingAllowed(true);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            grid->SetCellEx(c, r, QStringLiteral("%1/%2").arg(c).arg(r));
    grid->resize(400, 220);
    return grid;
}

void ShowAndActivate(QWidget *w)
{
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class StringGridTest : public QObject {
    Q_OBJECT
private slots:
    void cellsOutsideTheGridAreIgnored();
    void rowCountChangeKeepsRemainingRows();
    void colCountChangeKeepsCellPositions();
    void clearRowCellsClipsToLastColumn_data();
    void clearRowCellsClipsToLastColumn();
    void manyWritesCoalesceIntoOnePaint();
    void eventsReceiveTheirArgumentOrders();
    void commitFiltersByEditorKind_data();
    void commitFiltersByEditorKind();
    void commitRefusals();
    void validateHandlerMayRebuildTheGrid();
    void inPlaceEditorCommitsOnEnter();
    void typingOpensEditorWithThatCharacter();
    void refusedTextKeepsEditorOpen();
    void escapeRestoresOldText();
    void leftAndRightLeaveATypedEntryOnly();
    void messageBoxInValidateDoesNotReenterCommit();
    void editorTakesTheKeysAPersonUses_data();
    void editorTakesTheKeysAPersonUses();
    void keyboardNavigation_data();
    void keyboardNavigation();
    void fixedRowAndColumnStayWhileScrolling();
    void currentCellShownOnlyWhereEditing();
    void markedCellsGoWithTheirRowsAndTellWhy();
    void selectAndCopyAsASpreadsheet_data();
    void selectAndCopyAsASpreadsheet();
    void blockPastedCellByCell_data();
    void blockPastedCellByCell();
    void deleteClearsTheSelection();
    void rowsInsertedAndRemoved();
    void pasteIntoAnOpenEditorNeverAppendsPastTheLimit();
};

void StringGridTest::cellsOutsideTheGridAreIgnored()
{
    TAdvStringGrid grid(3, 4);
    grid.SetCellEx(2, 3, "corner");
    for (auto [c, r] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 4}, {3, 4}}) {
        grid.SetCellEx(c, r, "x");
        QCOMPARE(grid.GetCellEx(c, r), QString());
    }
    QCOMPARE(grid.GetCellEx(2, 3), QString("corner"));
    QCOMPARE(grid.GetColCountEx(), 3);
    QCOMPARE(grid.RowCount(), 4);
}

void StringGridTest::rowCountChangeKeepsRemainingRows()
{
    auto grid = MakeGrid(4, 6);
    grid->SetRowCountEx(3);
    QCOMPARE(grid->RowCount(), 3);
    QCOMPARE(grid->GetCellEx(3, 2), QString("3/2"));
    QCOMPARE(grid->GetCellEx(0, 3), QString());
    // Rows that come back must not show what they held before the shrink.
    grid->SetRowCountEx(8);
    QCOMPARE(grid->GetCellEx(1, 1), QString("1/1"));
    QCOMPARE(grid->GetCellEx(3, 2), QString("3/2"));
    for (int r = 3; r < 8; ++r)
        for (int c = 0; c < 4; ++c)
            QCOMPARE(grid->GetCellEx(c, r), QString());
}

void StringGridTest::colCountChangeKeepsCellPositions()
{
    auto grid = MakeGrid(4, 3);
    grid->SetColCount(6);
    QCOMPARE(grid->GetCellEx(3, 2), QString("3/2"));
    QCOMPARE(grid->GetCellEx(4, 2), QString());
    grid->SetColCount(2);
    QCOMPARE(grid->GetCellEx(1, 2), QString("1/2"));
    QCOMPARE(grid->GetCellEx(2, 2), QString());
    grid->SetColCount(4);
    QCOMPARE(grid->GetCellEx(3, 1), QString());
}

void StringGridTest::clearRowCellsClipsToLastColumn_data()
{
    QTest::addColumn<int>("firstCol");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("rowAfter"); // cells of row 2 joined with '|'
    QTest::newRow("from column 1 to the end") << 1 << 13 << "0/2|||";
    QTest::newRow("middle two") << 1 << 2 << "0/2|||3/2";
    QTest::newRow("count past the end") << 2 << 1000 << "0/2|1/2||";
    QTest::newRow("zero count") << 1 << 0 << "0/2|1/2|2/2|3/2";
    QTest::newRow("start outside") << 7 << 3 << "0/2|1/2|2/2|3/2";
}

void StringGridTest::clearRowCellsClipsToLastColumn()
{
    QFETCH(int, firstCol);
    QFETCH(int, count);
    QFETCH(QString, rowAfter);
    auto grid = MakeGrid(4, 4);
    grid->ClearRowCells(firstCol, 2, count);
    QStringList cells;
    for (int c = 0; c < 4; ++c)
        cells << grid->GetCellEx(c, 2);
    QCOMPARE(cells.join('|'), rowAfter);
    QCOMPARE(grid->GetCellEx(1, 1), QString("1/1"));
    QCOMPARE(grid->GetCellEx(1, 3), QString("1/3"));
    grid->ClearRowCells(1, 9, 3); // a row outside the grid
}

void StringGridTest::manyWritesCoalesceIntoOnePaint()
{
    auto grid = MakeGrid(14, 251);
    ShowAndActivate(grid.get());
    QCoreApplication::processEvents();
    PaintCounter counter;
    grid->viewport()->installEventFilter(&counter);

    for (int r = 1; r < 251; ++r)
        for (int c = 1; c < 14; ++c)
            grid->SetCellEx(c, r, QString::number(r * 100 + c));
    QTRY_COMPARE(counter.paints, 1);
    QTest::qWait(20);
    QCOMPARE(counter.paints, 1);

    // Unchanged texts schedule nothing.
    for (int r = 1; r < 251; ++r)
        for (int c = 1; c < 14; ++c)
            grid->SetCellEx(c, r, QString::number(r * 100 + c));
    QTest::qWait(20);
    QCOMPARE(counter.paints, 1);
}

void StringGridTest::eventsReceiveTheirArgumentOrders()
{
    // Column 3, row 2 cannot be confused with row 3, column 2.
    auto grid = MakeGrid(4, 6);
    QStringList calls;
    auto seen = [&](const char *name, QObject *sender, int a, int b) {
        QCOMPARE(sender, grid.get());
        calls << QStringLiteral("%1(%2,%3)").arg(name).arg(a).arg(b);
    };
    grid->OnCellValidate = [&](QObject *s, int col, int row, QString &, bool &) { seen("validate", s, col, row); };
    grid->OnGetEditorType = [&](QObject *s, int col, int row, TEditorType &) { seen("editor", s, col, row); };
    grid->OnCanEditCell = [&](QObject *s, int row, int col, bool &) { seen("canEdit", s, row, col); };
    grid->OnGetAlignment = [&](QObject *s, int row, int col, Qt::Alignment &h, Qt::Alignment &) {
        seen("align", s, row, col);
        if (row == 2 && col == 3)
            h = Qt::AlignHCenter;
    };

    QVERIFY(grid->CommitEdit(3, 2, "v"));
    QCOMPARE(calls, QStringList({"canEdit(2,3)", "editor(3,2)", "validate(3,2)"}));
    calls.clear();
    QCOMPARE(grid->HorizontalAlignmentFor(2, 3), Qt::Alignment(Qt::AlignHCenter));
    QCOMPARE(grid->HorizontalAlignmentFor(3, 2), Qt::Alignment(Qt::AlignLeft));
    QCOMPARE(calls, QStringList({"align(2,3)", "align(3,2)"}));
    calls.clear();
    QCOMPARE(grid->EditorTypeFor(3, 2), edNormal);
    QCOMPARE(calls, QStringList({"editor(3,2)"}));
}

void StringGridTest::commitFiltersByEditorKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("stored");
    QTest::newRow("digits") << int(edPositiveNumeric) << "0123" << true << "0123";
    QTest::newRow("minus sign") << int(edPositiveNumeric) << "-5" << false << "1/1";
    QTest::newRow("plus sign") << int(edPositiveNumeric) << "+5" << false << "1/1";
    QTest::newRow("decimal point") << int(edPositiveNumeric) << "1.5" << false << "1/1";
    QTest::newRow("blank inside") << int(edPositiveNumeric) << "1 5" << false << "1/1";
    QTest::newRow("non-ASCII digit") << int(edPositiveNumeric) << QString::fromUtf8("\u0661") << false << "1/1";
    QTest::newRow("upper-cased") << int(edUpperCase) << "12ab34cf" << true << "12AB34CF";
    QTest::newRow("plain keeps case") << int(edNormal) << "aB c" << true << "aB c";
}

void StringGridTest::commitFiltersByEditorKind()
{
    QFETCH(int, kind);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, stored);
    auto grid = MakeGrid();
    QString validated;
    grid->OnGetEditorType = [&](QObject *, int, int, TEditorType &e) { e = TEditorType(kind); };
    grid->OnCellValidate = [&](QObject *, int, int, QString &value, bool &) { validated = value; };
    QCOMPARE(grid->CommitEdit(1, 1, typed), accepted);
    QCOMPARE(grid->GetCellEx(1, 1), stored);
    // The handler sees the filtered text, never a refused one.
    QCOMPARE(validated, accepted ? stored : QString());
}

void StringGridTest::commitRefusals()
{
    auto grid = MakeGrid();
    int validations = 0;
    bool validAnswer = true;
    grid->OnCellValidate = [&](QObject *, int, int, QString &, bool &valid) {
        ++validations;
        valid = validAnswer;
    };

    // Fixed cells, even with editing allowed.
    for (auto [c, r] : {std::pair{0, 0}, {0, 2}, {2, 0}}) {
        QVERIFY(!grid->CommitEdit(c, r, "x"));
        QVERIFY(!grid->StartEditing(c, r));
        QCOMPARE(grid->GetCellEx(c, r), QStringLiteral("%1/%2").arg(c).arg(r));
    }
    // Validation clears the flag: the old text stays.
    validAnswer = false;
    QVERIFY(!grid->CommitEdit(2, 2, "bad"));
    QCOMPARE(grid->GetCellEx(2, 2), QString("2/2"));
    QCOMPARE(validations, 1);
    validAnswer = true;

    // The can-edit handler refuses one cell.
    grid->OnCanEditCell = [](QObject *, int row, int col, bool &canEdit) { canEdit = !(row == 3 && col == 1); };
    QVERIFY(!grid->CommitEdit(1, 3, "x"));
    QVERIFY(!grid->StartEditing(1, 3));
    QVERIFY(grid->CommitEdit(1, 2, "ok"));

    // Editing switched off.
    grid->SetEditingAllowed(false);
    QVERIFY(!grid->CommitEdit(2, 3, "x"));
    QVERIFY(!grid->StartEditing(2, 3));
    QCOMPARE(grid->GetCellEx(2, 3), QString("2/3"));
    QCOMPARE(validations, 2);
}

void StringGridTest::validateHandlerMayRebuildTheGrid()
{
    auto grid = MakeGrid(4, 6);
    ShowAndActivate(grid.get());
    grid->OnCellValidate = [&](QObject *, int, int, QString &, bool &) { grid->SetRowCountEx(2); };

    QVERIFY(!grid->CommitEdit(1, 4, "x"));
    QCOMPARE(grid->RowCount(), 2);

    // The same through the in-place editor: the edited row disappears under it.
    grid->SetRowCountEx(6);
    QVERIFY(grid->StartEditing(2, 5));
    grid->Editor()->setText("y");
    QTest::keyClick(grid->Editor(), Qt::Key_Return);
    QVERIFY(!grid->IsEditing());
    QCOMPARE(grid->RowCount(), 2);
    QCOMPARE(grid->GetCellEx(2, 5), QString());
}

void StringGridTest::inPlaceEditorCommitsOnEnter()
{
    auto grid = MakeGrid();
    ShowAndActivate(grid.get());
    grid->SetCurrentCell(2, 3);
    QTest::keyClick(grid.get(), Qt::Key_F2);
    QVERIFY(grid->IsEditing());
    QLineEdit *editor = grid->Editor();
    QVERIFY(editor);
    QCOMPARE(editor->text(), QString("2/3"));
    editor->selectAll();
    QTest::keyClicks(editor, "new text");
    QCOMPARE(grid->GetCellEx(2, 3), QString("2/3")); // nothing stored before the commit
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY(!grid->IsEditing());
    QCOMPARE(grid->Editor(), nullptr);
    QCOMPARE(grid->GetCellEx(2, 3), QString("new text"));

    // Moving to another cell commits too.
    QTest::keyClick(grid.get(), Qt::Key_Return);
    QVERIFY(grid->IsEditing());
    grid->Editor()->setText("moved");
    QTest::keyClick(grid->Editor(), Qt::Key_Down);
    QVERIFY(!grid->IsEditing());
    QCOMPARE(grid->GetCellEx(2, 3), QString("moved"));
    QCOMPARE(grid->CurrentRow(), 4);
}

void StringGridTest::typingOpensEditorWithThatCharacter()
{
    auto grid = MakeGrid();
    ShowAndActivate(grid.get());
    grid->OnGetEditorType = [](QObject *, int col, int, TEditorType &e) {
        e = col == 1 ? edPositiveNumeric : col == 2 ? edUpperCase : edNormal;
    };

    // Digits-only editor: the letters typed never reach the text.
    grid->SetCurrentCell(1, 2);
    QTest::keyClicks(grid.get(), "4");
    QVERIFY(grid->IsEditing());
    QCOMPARE(grid->Editor()->text(), QString("4"));
    QTest::keyClicks(grid->Editor(), "x2-.7");
    QCOMPARE(grid->Editor()->text(), QString("427"));
    QTest::keyClick(grid->Editor(), Qt::Key_Enter);
    QCOMPARE(grid->GetCellEx(1, 2), QString("427"));

    // A letter does not open the digits-only editor with text.
    QTest::keyClicks(grid.get(), "q");
    QVERIFY(grid->IsEditing());
    QCOMPARE(grid->Editor()->text(), QString());
    QTest::keyClick(grid->Editor(), Qt::Key_Escape);

    // Upper-case editor.
    grid->SetCurrentCell(2, 2);
    QTest::keyClicks(grid.get(), "a");
    QTest::keyClicks(grid->Editor(), "bc12ef");
    QCOMPARE(grid->Editor()->text(), QString("ABC12EF"));
    QTest::keyClick(grid->Editor(), Qt::Key_Tab);
    QCOMPARE(grid->GetCellEx(2, 2), QString("ABC12EF"));
    QCOMPARE(grid->CurrentCol(), 3);
}

void StringGridTest::refusedTextKeepsEditorOpen()
{
    auto grid = MakeGrid();
    ShowAndActivate(grid.get());
    QStringList validated;
    grid->OnCellValidate = [&](QObject *, int, int, QString &value, bool &valid) {
        validated << value;
        valid = value.size() == 8;
    };
    grid->SetCurrentCell(3, 1);
    QTest::keyClicks(grid.get(), "1234567");
    QTest::keyClick(grid->Editor(), Qt::Key_Return);
    QVERIFY(grid->IsEditing());
    QCOMPARE(grid->Editor()->text(), QString("1234567"));
    QCOMPARE(grid->Editor()->selectedText(), QString("1234567"));   // ready to be typed over
    QCOMPARE(grid->GetCellEx(3, 1), QString("3/1"));

    // Neither moving away nor a click on another cell leaves the refused edit.
    QTest::keyClick(grid->Editor(), Qt::Key_Down);
    QVERIFY(grid->IsEditing());
    QCOMPARE(grid->CurrentRow(), 1);
    const QPoint other = QPoint(grid->ColWidth(0) + grid->ColWidth(1) / 2, 24 + 24 * 2 + 12);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, other);
    QVERIFY(grid->IsEditing());
    QCOMPARE(grid->CurrentRow(), 1);

    // After a refusal the arrow keys correct the text instead of leaving the cell.
    QTest::keyClick(grid->Editor(), Qt::Key_Left);
    QVERIFY(grid->IsEditing());
    QCOMPARE(grid->CurrentCol(), 3);
    QTest::keyClick(grid->Editor(), Qt::Key_End);
    QTest::keyClicks(grid->Editor(), "8");
    QTest::keyClick(grid->Editor(), Qt::Key_Return);
    QVERIFY(!grid->IsEditing());
    QCOMPARE(grid->GetCellEx(3, 1), QString("12345678"));
    QCOMPARE(validated, QStringList({"1234567", "1234567", "1234567", "12345678"}));
}

void StringGridTest::escapeRestoresOldText()
{
    auto grid = MakeGrid();
    ShowAndActivate(grid.get());
    bool called = false;
    grid->OnCellValidate = [&](QObject *, int, int, QString &, bool &) { called = true; };
    grid->SetCurrentCell(1, 4);
    QTest::keyClicks(grid.get(), "zzz");
    QTest::keyClick(grid->Editor(), Qt::Key_Escape);
    QVERIFY(!grid->IsEditing());
    QVERIFY(!called);
    QCOMPARE(grid->GetCellEx(1, 4), QString("1/4"));
    // F2 afterwards shows the stored text, not the abandoned one.
    QTest::keyClick(grid.get(), Qt::Key_F2);
    QCOMPARE(grid->Editor()->text(), QString("1/4"));
}

void StringGridTest::leftAndRightLeaveATypedEntryOnly()
{
    auto grid = MakeGrid();
    ShowAndActivate(grid.get());

    // Typed into: Right and Left commit and move, as Up and Down do.
    grid->SetCurrentCell(1, 2);
    QTest::keyClicks(grid.get(), "ab");
    QTest::keyClick(grid->Editor(), Qt::Key_Right);
    QVERIFY(!grid->IsEditing());
    QCOMPARE(grid->GetCellEx(1, 2), QString("ab"));
    QCOMPARE(QPoint(grid->CurrentCol(), grid->CurrentRow()), QPoint(2, 2));
    QTest::keyClicks(grid.get(), "cd");
    QTest::keyClick(grid->Editor(), Qt::Key_Left);
    QCOMPARE(grid->GetCellEx(2, 2), QString("cd"));
    QCOMPARE(QPoint(grid->CurrentCol(), grid->CurrentRow()), QPoint(1, 2));

    // Opened with F2: they move the caret within the text.
    QTest::keyClick(grid.get(), Qt::Key_F2);
    QTest::keyClick(grid->Editor(), Qt::Key_Home);
    QTest::keyClick(grid->Editor(), Qt::Key_Right);
    QTest::keyClicks(grid->Editor(), "X");
    QVERIFY(grid->IsEditing());
    QCOMPARE(grid->Editor()->text(), QString("aXb"));
    QTest::keyClick(grid->Editor(), Qt::Key_Left);
    QVERIFY(grid->IsEditing());
    QTest::keyClick(grid->Editor(), Qt::Key_Enter);
    QCOMPARE(grid->GetCellEx(1, 2), QString("aXb"));
    QCOMPARE(QPoint(grid->CurrentCol(), grid->CurrentRow()), QPoint(1, 2));
}

void StringGridTest::messageBoxInValidateDoesNotReenterCommit()
{
    QWidget window;
    auto *grid = new TAdvStringGrid(4, 6, &window);
    grid->SetEditingAllowed(true);
    grid->resize(400, 200);
    auto *other = new QLineEdit(&window);
    other->move(0, 210);
    ShowAndActivate(&window);
    int calls = 0;
    grid->OnCellValidate = [&](QObject *, int, int, QString &, bool &valid) {
        ++calls;
        QTimer::singleShot(50, [] {
            if (QWidget *box = QApplication::activeModalWidget())
                box->close();
        });
        QMessageBox::warning(grid, "Klaida", "Ilgis turi būti 8");
        valid = false;
    };
    grid->SetCurrentCell(2, 2);
    QTest::keyClicks(grid, "abc");
    QTest::keyClick(grid->Editor(), Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(calls, 1);
    QVERIFY(grid->IsEditing());
    QCOMPARE(grid->Editor()->text(), QString("abc"));
    QCOMPARE(grid->GetCellEx(2, 2), QString());
    window.activateWindow(); // the offscreen platform does not reactivate it after the box
    QTRY_VERIFY(grid->Editor()->hasFocus());
    QCOMPARE(grid->Editor()->selectedText(), QString("abc"));   // still ready to be typed over

    // The operator leaves the refused edit for another control: one more validation, and the
    // editor keeps the text and gets the focus back.
    other->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    QCOMPARE(calls, 2);
    QVERIFY(grid->IsEditing());
    QCOMPARE(window.focusWidget(), grid->Editor());
    QCOMPARE(grid->Editor()->text(), QString("abc"));
}

// How a key reaches the open editor.
enum class Delivery {
    Keyboard,          // through the window, which is active
    InactiveWindow,    // through the window while another one is active (no window manager)
    QtTest,            // Qt Test's key clicks to the focus widget
    BareEvents,        // ShortcutOverride, KeyPress and KeyRelease sent to the focus widget
    GridKeepsFocus     // through the window while the grid, not the editor, has the focus
};

void StringGridTest::editorTakesTheKeysAPersonUses_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<Delivery>("delivery");
    QTest::addColumn<QString>("opening");
    QTest::addColumn<QString>("typed");    // the editor's text after typing "A732070c"
    QTest::addColumn<QString>("pasted");   // what a paste of "b1" adds to it

    const std::pair<const char *, Delivery> deliveries[] = {
        {"keyboard", Delivery::Keyboard},
        {"window not active", Delivery::InactiveWindow},
        {"Qt Test", Delivery::QtTest},
        {"bare events", Delivery::BareEvents},
        {"grid keeps the focus", Delivery::GridKeepsFocus}};
    const char *openings[] = {"double-click", "F2", "typing"};
    int n = 0;
    for (const auto &[deliveryName, delivery] : deliveries) {
        QTest::addRow("digits, %s", deliveryName) << 1 << delivery << openings[n++ % 3] << "732070" << "";
        QTest::addRow("upper case, %s", deliveryName) << 2 << delivery << openings[n++ % 3] << "A732070C" << "B1";
        QTest::addRow("plain, %s", deliveryName) << 3 << delivery << openings[n++ % 3] << "A732070c" << "b1";
    }
}

void StringGridTest::editorTakesTheKeysAPersonUses()
{
    QFETCH(int, col);
    QFETCH(Delivery, delivery);
    QFETCH(QString, opening);
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    auto grid = MakeGrid();
    grid->OnGetEditorType = [](QObject *, int c, int, TEditorType &e) {
        e = c == 1 ? edPositiveNumeric : c == 2 ? edUpperCase : edNormal;
    };
    ShowAndActivate(grid.get());
    QWidget otherWindow;
    if (delivery == Delivery::InactiveWindow) {
        otherWindow.resize(100, 50);
        ShowAndActivate(&otherWindow);
        QTRY_VERIFY(!grid->isActiveWindow());
    }
    const auto route = delivery == Delivery::QtTest       ? Keyboard::Route::Widget
                       : delivery == Delivery::BareEvents ? Keyboard::Route::Events
                                                          : Keyboard::Route::Window;
    Keyboard keys(grid.get(), route);
    // The first key of each edit finds the focus on the grid (a click beside the editor).
    bool gridTookFocus = false;
    if (delivery == Delivery::GridKeepsFocus) {
        keys.beforeKey = [&] {
            if (grid->IsEditing() && !gridTookFocus)
                grid->setFocus(Qt::MouseFocusReason);
            gridTookFocus = grid->IsEditing();
        };
    }
    // The grid's own shortcuts (as the window's "copy the table") give way to the editor's keys.
    QAction gridShortcuts;
    gridShortcuts.setShortcuts({QKeySequence::Copy, QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Undo,
                                QKeySequence::SelectAll});
    gridShortcuts.setShortcutContext(Qt::WidgetShortcut);
    grid->addAction(&gridShortcuts);
    QSignalSpy gridShortcutsTaken(&gridShortcuts, &QAction::triggered);
    const int row = 2;
    const QString before = grid->GetCellEx(col, row);

    // Open the editor as a person does, then replace its text.
    grid->SetCurrentCell(col, row);
    if (opening == "double-click") {
        const QPoint centre(grid->ColWidth(0) + 64 * (col - 1) + 32, 24 + 24 * (row - 1) + 12);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre);
    } else if (opening == "F2") {
        keys.Press(Qt::Key_F2);
    } else {
        keys.Type("A");
    }
    QVERIFY(grid->IsEditing());
    QLineEdit *editor = grid->Editor();
    if (opening != "typing") {
        QCOMPARE(editor->text(), before);
        keys.Press(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(editor->selectedText(), before);
        keys.Press(Qt::Key_Backspace);
        keys.Type("A");

    }
    keys.Type("732070c");
    QCOMPARE(editor->text(), typed);

    // Modifiers alone, and combinations the editor has no use for, change nothing.
    for (Qt::Key modifier : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta, Qt::Key_AltGr})
        keys.Press(modifier);
    keys.Press(Qt::Key_X, Qt::AltModifier);
    keys.Press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    keys.Press(Qt::Key_F12, Qt::ShiftModifier);
    QVERIFY(grid->IsEditing());
    QCOMPARE(editor->text(), typed);

    // Selecting with Shift, and the clipboard keys.
    keys.Press(Qt::Key_Home, Qt::ShiftModifier);
    QCOMPARE(editor->selectedText(), typed);
    keys.Press(Qt::Key_Home);
    keys.Press(Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(editor->selectedText(), typed);
    keys.Press(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), typed);
    keys.Press(Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(editor->text(), QString());
    keys.Press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor->text(), typed);
    keys.Press(Qt::Key_End);
    keys.Press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(editor->text(), typed + typed);
    keys.Press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor->text(), typed);
    // Pasted text goes through the editor's filter: refused whole by the digits-only editor.
    QGuiApplication::clipboard()->setText(QStringLiteral("b1"));
    keys.Press(Qt::Key_End);
    keys.Press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(editor->text(), typed + pasted);
    keys.Press(Qt::Key_Return);
    QVERIFY(!grid->IsEditing());
    QCOMPARE(grid->GetCellEx(col, row), typed + pasted);
    QCOMPARE(gridShortcutsTaken.count(), 0);

    // Escape leaves the cell as it was; Tab and Shift+Tab take the text and move.
    keys.Press(Qt::Key_F2);
    keys.Type("B");
    keys.Press(Qt::Key_Escape);
    QVERIFY(!grid->IsEditing());
    QCOMPARE(grid->GetCellEx(col, row), typed + pasted);
    keys.Press(Qt::Key_F2);
    keys.Press(Qt::Key_A, Qt::ControlModifier);
    keys.Type("9");
    keys.Press(Qt::Key_Tab);
    QVERIFY(!grid->IsEditing());
    QCOMPARE(grid->GetCellEx(col, row), QStringLiteral("9"));
    QCOMPARE(grid->CurrentCol(), std::min(col + 1, 3));
    grid->SetCurrentCell(col, row);
    keys.Press(Qt::Key_F2);
    keys.Press(Qt::Key_Home, Qt::ShiftModifier);
    keys.Type("8");
    keys.Press(Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(!grid->IsEditing());
    QCOMPARE(grid->GetCellEx(col, row), QStringLiteral("8"));
    QCOMPARE(grid->CurrentCol(), std::max(col - 1, 1));
}

void StringGridTest::keyboardNavigation_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QPoint>("expected"); // column, row; from cell (2, 3) of a 5 x 40 grid
    QTest::newRow("left") << int(Qt::Key_Left) << 0 << QPoint(1, 3);
    QTest::newRow("right") << int(Qt::Key_Right) << 0 << QPoint(3, 3);
    QTest::newRow("up") << int(Qt::Key_Up) << 0 << QPoint(2, 2);
    QTest::newRow("down") << int(Qt::Key_Down) << 0 << QPoint(2, 4);
    QTest::newRow("home") << int(Qt::Key_Home) << 0 << QPoint(1, 3);
    QTest::newRow("end") << int(Qt::Key_End) << 0 << QPoint(4, 3);
    QTest::newRow("ctrl+end") << int(Qt::Key_End) << int(Qt::ControlModifier) << QPoint(4, 39);
    QTest::newRow("page up stops at row 1") << int(Qt::Key_PageUp) << 0 << QPoint(2, 1);
    QTest::newRow("page down") << int(Qt::Key_PageDown) << 0 << QPoint(2, 3 + 6);
}

void StringGridTest::keyboardNavigation()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QPoint, expected);
    auto grid = MakeGrid(5, 40);
    grid->setFrameShape(QFrame::NoFrame);
    grid->resize(300, 24 + 6 * 24 + 30); // six whole data rows in view
    ShowAndActivate(grid.get());
    grid->SetCurrentCell(2, 3);
    QTest::keyClick(grid.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(QPoint(grid->CurrentCol(), grid->CurrentRow()), expected);
    QVERIFY(!grid->IsEditing());
    // From the first and last data cells, the keys stay inside the data cells.
    grid->SetCurrentCell(1, 1);
    QTest::keyClick(grid.get(), Qt::Key_Left);
    QTest::keyClick(grid.get(), Qt::Key_Up);
    QCOMPARE(QPoint(grid->CurrentCol(), grid->CurrentRow()), QPoint(1, 1));
    grid->SetCurrentCell(99, 99);
    QCOMPARE(QPoint(grid->CurrentCol(), grid->CurrentRow()), QPoint(4, 39));
}

void StringGridTest::fixedRowAndColumnStayWhileScrolling()
{
    const QColor header(239, 227, 214);
    const QColor band(239, 233, 224);
    TAdvStringGrid grid(14, 251);
    grid.setFrameShape(QFrame::NoFrame);
    grid.SetColWidth(0, 35);
    grid.SetHeaderRowHeight(40);
    grid.SetBanding(true, band);
    for (int r = 1; r < 251; ++r)
        grid.SetCellEx(0, r, QString::number(r));
    grid.resize(400, 300);
    ShowAndActivate(&grid);
    grid.SetCurrentCell(13, 250); // scrolls both ways
    QVERIFY(grid.verticalScrollBar()->value() > 0);
    QVERIFY(grid.horizontalScrollBar()->value() > 0);

    // Probe two neighbouring pixels so that a grid line under one of them does not matter.
    const QImage img = grid.viewport()->grab().toImage();
    auto colourNear = [&](int x, int y) {
        QSet<QRgb> found{img.pixel(x, y), img.pixel(x + 2, y + 2)};
        return found;
    };
    QVERIFY(colourNear(2, 2).contains(header.rgb()));     // corner
    QVERIFY(colourNear(200, 20).contains(header.rgb()));  // header row over a scrolled column
    QVERIFY(colourNear(28, 200).contains(header.rgb()));  // fixed column beside a scrolled row
    QVERIFY(!colourNear(200, 200).contains(header.rgb()));
    // Data rows come in two bands.
    QSet<QRgb> rowColours;
    for (int y = 40 + 12; y + 12 < img.height(); y += 24)
        rowColours.unite(colourNear(60, y));
    QVERIFY(rowColours.contains(band.rgb()));
    QVERIFY(rowColours.contains(grid.palette().color(QPalette::Base).rgb()));

    // A click in the header row selects nothing; a click below it selects the scrolled row.
    const int vOff = grid.verticalScrollBar()->value() * 24;
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(200, 20));
    QCOMPARE(grid.CurrentRow(), 250);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(200, 70));
    QCOMPARE(grid.CurrentRow(), 1 + (70 - 40 + vOff) / 24);
}

void StringGridTest::currentCellShownOnlyWhereEditing()
{
    auto grid = MakeGrid();
    grid->setFrameShape(QFrame::NoFrame);
    ShowAndActivate(grid.get());
    grid->SetCurrentCell(2, 2);
    const QPoint inCell(grid->ColWidth(0) + grid->ColWidth(1) + 2, 24 + 24 + 3);
    const QRgb base = grid->palette().color(QPalette::Base).rgb();
    auto colour = [&] { return grid->viewport()->grab().toImage().pixel(inCell); };
    QVERIFY(colour() != base);
    // A read-only grid has no cursor: no cell of it looks chosen.
    grid->SetEditingAllowed(false);
    QCOMPARE(colour(), base);
}

void StringGridTest::markedCellsGoWithTheirRowsAndTellWhy()
{
    auto grid = MakeGrid(4, 6);
    grid->setFrameShape(QFrame::NoFrame);
    ShowAndActivate(grid.get());
    grid->SetCurrentCell(1, 1);
    int edited = 0;
    grid->OnCellEdited = [&](QObject *, int col, int row) { edited += 10 * col + row; };
    QVERIFY(grid->CommitEdit(2, 3, QStringLiteral("x")));
    QCOMPARE(edited, 23);
    grid->SetCellMarked(2, 3, true, QStringLiteral("why"));
    grid->SetCellMarked(9, 9, true, QStringLiteral("outside"));   // ignored
    QVERIFY(grid->CellMarked(2, 3) && !grid->CellMarked(3, 3));

    // Drawn on the mark colour, and its tooltip under the mouse.
    const QRect cell(grid->ColWidth(0) + grid->ColWidth(1), 24 + 2 * 24, grid->ColWidth(2), 24);
    QCOMPARE(QColor(grid->viewport()->grab().toImage().pixel(cell.left() + 1, cell.bottom() - 2)),
             TAdvStringGrid::MarkColor());
    QHelpEvent help(QEvent::ToolTip, cell.center(), grid->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(grid->viewport(), &help);
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("why"));

    // Columns added keep the mark where it was; a row dropped takes its mark, and comes back clean.
    grid->SetColCount(5);
    QVERIFY(grid->CellMarked(2, 3));
    QCOMPARE(grid->CellToolTip(2, 3), QStringLiteral("why"));
    grid->SetRowCountEx(3);
    grid->SetRowCountEx(6);
    QVERIFY(!grid->CellMarked(2, 3));
    QCOMPARE(grid->CellToolTip(2, 3), QString());
}

namespace {

// A grid like the meter table: an index column of digits (0-99), two eight-digit hex columns, a
// read-only column of words; its checks and messages recorded.
struct SheetFixture {
    std::unique_ptr<TAdvStringGrid> grid = MakeGrid(5, 4);
    QStringList messages;
    QList<QPoint> edited;
    int inserting = 0;

    SheetFixture()
    {
        grid->SetCellEx(1, 0, QStringLiteral("Indeksas"));
        grid->SetCellEx(2, 0, QStringLiteral("Sk. numeris"));
        grid->SetColMaxLength(2, 8);
        grid->SetColMaxLength(3, 8);
        grid->OnGetEditorType = [](QObject *, int c, int, TEditorType &e) {
            e = c == 1 ? edPositiveNumeric : edUpperCase;
        };
        grid->OnCanEditCell = [](QObject *, int, int c, bool &can) { can = c < 4; };
        grid->OnCellCheck = [](QObject *, int c, int, QString &v, bool &valid, QString &reason) {
            if (c == 1 && (v.isEmpty() || v.toInt() > 99))
                reason = QStringLiteral("0-99");
            else if (c > 1 && v.size() != 8)
                reason = QStringLiteral("8");
            valid = reason.isEmpty();
        };
        grid->OnCellEdited = [this](QObject *, int c, int r) { edited << QPoint(c, r); };
        grid->OnCellsRefused = [this](QObject *, const QString &m) { messages << m; };
        grid->OnInsertingRows = [this](QObject *, int, int &count) {
            ++inserting;
            count = std::min(count, 6 - (grid->RowCount() - 1));   // at most six rows
        };
        grid->OnRemovingRows = [this](QObject *, int, int &count) { count = std::min(count, grid->RowCount() - 2); };
        grid->SetRowEditing(true);
    }

    QStringList Cells(int row) const
    {
        QStringList cells;
        for (int c = 0; c < grid->GetColCountEx(); ++c)
            cells << grid->GetCellEx(c, row);
        return cells;
    }
};

} // namespace

void StringGridTest::selectAndCopyAsASpreadsheet_data()
{
    QTest::addColumn<Keyboard::Route>("route");
    QTest::addColumn<bool>("editable");
    QTest::newRow("keyboard") << Keyboard::Route::Window << true;
    QTest::newRow("bare events") << Keyboard::Route::Events << true;
    QTest::newRow("read-only grid") << Keyboard::Route::Window << false;
}

void StringGridTest::selectAndCopyAsASpreadsheet()
{
    QFETCH(Keyboard::Route, route);
    QFETCH(bool, editable);
    auto grid = MakeGrid(5, 8);
    grid->SetEditingAllowed(editable);
    grid->setFrameShape(QFrame::NoFrame);
    ShowAndActivate(grid.get());
    // The window's "copy the table", where it has one.
    QAction copyTable;
    copyTable.setShortcut(QKeySequence::Copy);
    copyTable.setShortcutContext(Qt::WidgetShortcut);
    grid->addAction(&copyTable);
    QSignalSpy tableCopied(&copyTable, &QAction::triggered);
    QClipboard *clipboard = QGuiApplication::clipboard();
    Keyboard keys(grid.get(), route);
    grid->setFocus();

    // One cell: the window's copy (through the keyboard's road to shortcuts).
    grid->SetCurrentCell(2, 2);
    clipboard->setText(QStringLiteral("before"));
    keys.Press(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(tableCopied.count(), 1);
    // Shift+arrows widen the selection; Ctrl+C copies the block.
    keys.Press(Qt::Key_Right, Qt::ShiftModifier);
    keys.Press(Qt::Key_Down, Qt::ShiftModifier);
    keys.Press(Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(grid->Selection(), (TAdvStringGrid::CellRange{2, 2, 3, 4}));
    keys.Press(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("2/2\t3/2\n2/3\t3/3\n2/4\t3/4\n"));
    // The block shows, on the highlight colour, also in a read-only grid.
    const QRect inBlock(grid->ColWidth(0) + grid->ColWidth(1) + grid->ColWidth(2) + 2, 24 + 2 * 24 + 3, 1, 1);
    QVERIFY(QColor(grid->viewport()->grab().toImage().pixel(inBlock.topLeft())) != grid->palette().color(QPalette::Base));
    // An arrow without Shift leaves one cell.
    keys.Press(Qt::Key_Up);
    QCOMPARE(grid->Selection(), (TAdvStringGrid::CellRange{3, 3, 3, 3}));
    // Shift+End, Shift+Ctrl+Home.
    keys.Press(Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(grid->Selection(), (TAdvStringGrid::CellRange{3, 3, 4, 3}));
    keys.Press(Qt::Key_Home, Qt::ShiftModifier | Qt::ControlModifier);
    QCOMPARE(grid->Selection(), (TAdvStringGrid::CellRange{1, 1, 3, 3}));
    // Ctrl+A: every data cell; the whole table is the window's copy again.
    keys.Press(Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(grid->Selection(), (TAdvStringGrid::CellRange{1, 1, 4, 7}));
    QVERIFY(grid->WholeTableSelected());
    const int before = tableCopied.count();
    keys.Press(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(tableCopied.count(), before + 1);
    // Without such a copy, the grid copies every data cell itself.
    grid->removeAction(&copyTable);
    keys.Press(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text().count(u'\n'), 7);

    // The mouse: a drag, a Shift+click, a row's number.
    const auto centre = [&](int col, int row) {
        return QPoint(grid->ColWidth(0) + 64 * (col - 1) + 32, 24 + 24 * (row - 1) + 12);
    };
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, centre(1, 2));
    QMouseEvent move(QEvent::MouseMove, centre(2, 5), grid->viewport()->mapToGlobal(centre(2, 5)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &move);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, centre(2, 5));
    QCOMPARE(grid->Selection(), (TAdvStringGrid::CellRange{1, 2, 2, 5}));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(3, 6));
    QCOMPARE(grid->Selection(), (TAdvStringGrid::CellRange{1, 2, 3, 6}));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(5, centre(1, 4).y()));
    QCOMPARE(grid->Selection(), (TAdvStringGrid::CellRange{1, 4, 4, 4}));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(5, centre(1, 6).y()));
    QCOMPARE(grid->Selection(), (TAdvStringGrid::CellRange{1, 4, 4, 6}));

    // Paste and Delete change a read-only grid in nothing.
    clipboard->setText(QStringLiteral("x\ty"));
    keys.Press(Qt::Key_V, Qt::ControlModifier);
    keys.Press(Qt::Key_Delete);
    QCOMPARE(grid->GetCellEx(1, 4), editable ? QStringLiteral("") : QStringLiteral("1/4"));
    QVERIFY(!grid->IsEditing());
}

void StringGridTest::blockPastedCellByCell_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QPoint>("at");           // the selection's top-left cell
    QTest::addColumn<QPoint>("to");           // and its bottom-right
    QTest::addColumn<QStringList>("row1");    // the rows after the paste
    QTest::addColumn<QStringList>("row2");
    QTest::addColumn<QStringList>("row3");
    QTest::addColumn<QString>("message");     // empty: none
    const QStringList untouched1{"0/1", "1/1", "2/1", "3/1", "4/1"};
    const QStringList untouched2{"0/2", "1/2", "2/2", "3/2", "4/2"};
    const QStringList untouched3{"0/3", "1/3", "2/3", "3/3", "4/3"};
    // A spreadsheet's copy: CRLF after each row, letters in lower case, blanks around a cell.
    QTest::newRow("two rows")
        << "7\t0000abcd\r\n 8 \t1234567\r\n" << QPoint(1, 1) << QPoint(1, 1)
        << QStringList{"0/1", "7", "0000ABCD", "3/1", "4/1"} << QStringList{"0/2", "8", "2/2", "3/2", "4/2"} << untouched3
        << "Nepriimta langelių: 1.\n„Sk. numeris“, 2 eilutė: „1234567“ – 8";
    // The read-only column is passed over; what lies past the last column is told.
    QTest::newRow("past the columns")
        << "12345678\tFFFFFFFF\twords\tmore" << QPoint(2, 3) << QPoint(2, 3) << untouched1 << untouched2
        << QStringList{"0/3", "1/3", "12345678", "FFFFFFFF", "4/3"} << "Už lentelės ribų liko langelių: 1.";
    // One value fills a larger selection.
    QTest::newRow("one value into a block")
        << "5\n" << QPoint(1, 1) << QPoint(1, 3) << QStringList{"0/1", "5", "2/1", "3/1", "4/1"}
        << QStringList{"0/2", "5", "2/2", "3/2", "4/2"} << QStringList{"0/3", "5", "2/3", "3/3", "4/3"} << "";
    // The table's own copy with its header: the captions and row numbers are no cells.
    QTest::newRow("the table copied with its header")
        << "0/0\tIndeksas\tSk. numeris\t3/0\t4/0\n1\t42\tAAAABBBB\tCCCCDDDD\tx\n" << QPoint(3, 2) << QPoint(3, 2)
        << untouched1 << QStringList{"0/2", "42", "AAAABBBB", "CCCCDDDD", "4/2"} << untouched3 << "";
    QTest::newRow("letters in the index")
        << "1a\t" << QPoint(1, 3) << QPoint(1, 3) << untouched1 << untouched2
        << QStringList{"0/3", "1/3", "2/3", "3/3", "4/3"} << "Nepriimta langelių: 2.\n„Indeksas“, 3 eilutė: „1a“ – tik skaitmenys\n„Sk. numeris“, 3 eilutė: „“ – 8";
}

void StringGridTest::blockPastedCellByCell()
{
    QFETCH(QString, clipboard);
    QFETCH(QPoint, at);
    QFETCH(QPoint, to);
    QFETCH(QStringList, row1);
    QFETCH(QStringList, row2);
    QFETCH(QStringList, row3);
    QFETCH(QString, message);
    SheetFixture f;
    ShowAndActivate(f.grid.get());
    f.grid->SetSelection(to.x(), to.y(), at.x(), at.y());
    QGuiApplication::clipboard()->setText(clipboard);
    Keyboard keys(f.grid.get(), Keyboard::Route::Window);
    f.grid->setFocus();
    keys.Press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.Cells(1), row1);
    QCOMPARE(f.Cells(2), row2);
    QCOMPARE(f.Cells(3), row3);
    QCOMPARE(f.messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(f.grid->RowCount(), 4);
    QVERIFY(!f.grid->IsEditing());
    // Each cell taken was told as an edit, once.
    for (const QPoint &cell : f.edited)
        QCOMPARE(f.edited.count(cell), 1);
}

void StringGridTest::deleteClearsTheSelection()
{
    SheetFixture f;
    ShowAndActivate(f.grid.get());
    // Cleared cells take the window's cleared texts, each checked: here an index cleared empty is
    // refused by the check, named once for its two cells.
    f.grid->OnGetClearedText = [](QObject *, int c, int, QString &text) {
        text = c == 1 ? QString() : QStringLiteral("00000000");
    };
    f.grid->SetSelection(4, 2, 1, 1);
    Keyboard keys(f.grid.get(), Keyboard::Route::Window);
    f.grid->setFocus();
    keys.Press(Qt::Key_Delete);
    QCOMPARE(f.Cells(1), (QStringList{"0/1", "1/1", "00000000", "00000000", "4/1"}));
    QCOMPARE(f.Cells(2), (QStringList{"0/2", "1/2", "00000000", "00000000", "4/2"}));
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].startsWith(QStringLiteral("Nepriimta langelių: 2.")), qPrintable(f.messages[0]));
}

void StringGridTest::rowsInsertedAndRemoved()
{
    SheetFixture f;
    f.grid->SetCellMarked(2, 2, true, QStringLiteral("typed"));
    QList<QPair<int, int>> inserted, removed;
    f.grid->OnRowsInserted = [&](QObject *, int row, int count) { inserted << qMakePair(row, count); };
    f.grid->OnRowsRemoved = [&](QObject *, int row, int count) { removed << qMakePair(row, count); };
    ShowAndActivate(f.grid.get());
    Keyboard keys(f.grid.get(), Keyboard::Route::Window);
    f.grid->setFocus();

    // Ctrl++ with rows 2-3 chosen: two empty rows above them; the rows below move with their
    // marks, the row numbers stay.
    f.grid->SetSelection(1, 3, 2, 2);
    keys.Press(Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(inserted, (QList<QPair<int, int>>{{2, 2}}));
    QCOMPARE(f.grid->RowCount(), 6);
    QCOMPARE(f.Cells(2), (QStringList{"0/2", "", "", "", ""}));
    QCOMPARE(f.Cells(4), (QStringList{"", "1/2", "2/2", "3/2", "4/2"}));
    QVERIFY(f.grid->CellMarked(2, 4) && !f.grid->CellMarked(2, 2));
    QCOMPARE(f.Cells(5).mid(1), (QStringList{"1/3", "2/3", "3/3", "4/3"}));
    QCOMPARE(f.grid->Selection(), (TAdvStringGrid::CellRange{1, 2, 4, 3}));
    // Ctrl+Shift+= (a keyboard with + over =): one more, up to what the window allows (six rows).
    f.grid->SetCurrentCell(1, 1);
    keys.Press(Qt::Key_Equal, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.grid->RowCount(), 7);
    keys.Press(Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(f.grid->RowCount(), 7);
    QCOMPARE(inserted.size(), 2);

    // Ctrl+- removes the chosen rows; the window keeps one.
    f.grid->SetSelection(4, 2, 1, 3);
    keys.Press(Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(removed, (QList<QPair<int, int>>{{2, 2}}));
    QCOMPARE(f.grid->RowCount(), 5);
    QCOMPARE(f.Cells(3).mid(1), (QStringList{"1/2", "2/2", "3/2", "4/2"}));
    QVERIFY(f.grid->CellMarked(2, 3));
    f.grid->SelectAll();
    keys.Press(Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(f.grid->RowCount(), 2);
    // A paste past the last row asks for the rows it needs (the window grants up to six).
    QGuiApplication::clipboard()->setText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n"));
    f.grid->SetCurrentCell(1, 1);
    keys.Press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.grid->RowCount(), 7);
    QCOMPARE(f.grid->GetCellEx(1, 6), QStringLiteral("6"));
    QCOMPARE(f.messages.last(), QStringLiteral("Už lentelės ribų liko langelių: 2."));
    // Without row editing (a read-only list) the keys do nothing.
    f.grid->SetRowEditing(false);
    keys.Press(Qt::Key_Minus, Qt::ControlModifier);
    keys.Press(Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(f.grid->RowCount(), 7);
}

void StringGridTest::pasteIntoAnOpenEditorNeverAppendsPastTheLimit()
{
    SheetFixture f;
    ShowAndActivate(f.grid.get());
    f.grid->SetCellEx(2, 1, QStringLiteral("12345678"));
    Keyboard keys(f.grid.get(), Keyboard::Route::Window);
    QClipboard *clipboard = QGuiApplication::clipboard();
    f.grid->setFocus();
    f.grid->SetCurrentCell(2, 1);

    // F2 puts the caret at the end; a whole value pasted there takes the cell's place.
    keys.Press(Qt::Key_F2);
    clipboard->setText(QStringLiteral("87654321\r\n"));   // one cell as a spreadsheet copies it
    keys.Press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.grid->Editor()->text(), QStringLiteral("87654321"));
    // Typing past eight characters is refused, so is a paste too long even alone.
    keys.Type("9");
    QCOMPARE(f.grid->Editor()->text(), QStringLiteral("87654321"));
    clipboard->setText(QStringLiteral("123456789"));
    keys.Press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.grid->Editor()->text(), QStringLiteral("87654321"));
    // A part that fits goes in at the caret.
    keys.Press(Qt::Key_Backspace);
    keys.Press(Qt::Key_Backspace);
    clipboard->setText(QStringLiteral("ab"));
    keys.Press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.grid->Editor()->text(), QStringLiteral("876543AB"));
    keys.Press(Qt::Key_Return);
    QCOMPARE(f.grid->GetCellEx(2, 1), QStringLiteral("876543AB"));
    QVERIFY(f.messages.isEmpty());
    // A block pasted into an open editor fills the cells from there on.
    keys.Press(Qt::Key_F2);
    clipboard->setText(QStringLiteral("AAAAAAAA\tBBBBBBBB\n"));
    keys.Press(Qt::Key_V, Qt::ControlModifier);
    QVERIFY(!f.grid->IsEditing());
    QCOMPARE(f.Cells(1).mid(2, 2), (QStringList{"AAAAAAAA", "BBBBBBBB"}));
}

QTEST_MAIN(StringGridTest)
#include "string_grid_test.moc"
