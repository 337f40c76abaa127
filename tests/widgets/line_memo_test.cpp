// The line memo: edited with the keys and the mouse a person uses, pasted into and copied from,
// scrolled with the wheel; a line appended while the view follows the end repaints that line
// alone (or, at the bottom, jumps half a view), and one appended while the operator looks
// higher up moves nothing; a hostile line is kept whole but laid out only in part.

#include "support/window_harness.h"
#include "widgets/line_memo.h"
#include "widgets/quiet_scroll_bar.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {

// The viewport's paint events, as rectangles.
class PaintLog : public QObject {
public:
    // Filters the watched widget's events from construction, so it should be created before the
    // paints it is to record.
    explicit PaintLog(QWidget *watched) { watched->installEventFilter(this); }
    QRegion region;
    // Sums the area of every rectangle of every paint, so an area painted twice counts twice;
    // region only records where.
    qint64 pixels = 0;
    bool sawProbe = false;
    void Clear()
    {
        region = QRegion();
        pixels = 0;
        sawProbe = false;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            const QRegion painted = static_cast<QPaintEvent *>(event)->region();
            for (const QRect &r : painted)
                pixels += qint64(r.width()) * r.height();
            region += painted;
            // (0, 0) is the corner that PaintsDone updates, so this marks the paint that carried
            // the probe.
            sawProbe = sawProbe || painted.contains(QPoint(0, 0));
        }
        // Returning false lets the widget paint as usual; the log only watches.
        return false;
    }
};

// Lets every repaint asked for so far happen: a one-pixel update of the viewport's corner joins
// them in the next paint, which is waited for (bounded).
bool PaintsDone(QWidget *viewport, PaintLog &log)
{
    log.sawProbe = false;
    viewport->update(QRect(0, 0, 1, 1));
    // Pending updates are merged into one paint, so once the probe's paint is seen the repaints
    // asked for before it have run; it returns false after 5 s so callers can QVERIFY it. The
    // probe adds one pixel to the log.
    return QTest::qWaitFor([&] { return log.sawProbe; }, 5000);
}

// Keys as a person types them, one token each: "C-" Ctrl, "S-" Shift, "CS-" both, then a key
// name; "'text" types the text.
void Type(QWidget *widget, const QStringList &tokens)
{
    static const QHash<QString, Qt::Key> keys{
        {"Left", Qt::Key_Left}, {"Right", Qt::Key_Right}, {"Up", Qt::Key_Up}, {"Down", Qt::Key_Down},
        {"Home", Qt::Key_Home}, {"End", Qt::Key_End}, {"PgUp", Qt::Key_PageUp}, {"PgDn", Qt::Key_PageDown},
        {"Return", Qt::Key_Return}, {"BS", Qt::Key_Backspace}, {"Del", Qt::Key_Delete}, {"Ins", Qt::Key_Insert},
        {"a", Qt::Key_A}, {"c", Qt::Key_C}, {"v", Qt::Key_V}, {"x", Qt::Key_X}};
    for (const QString &token : tokens) {
        // "'x" types x with no modifiers, through keyClicks, one key per character.
        if (token.startsWith(QLatin1Char('\''))) {
            QTest::keyClicks(widget, token.mid(1));
            continue;
        }
        Qt::KeyboardModifiers mods;
        QString name = token;
        // Only a dash after at least one character splits a prefix: "CS-Home" gives Ctrl and Shift
        // and the key Home.
        const qsizetype dash = token.indexOf(QLatin1Char('-'));
        if (dash > 0) {
            const QString prefix = token.left(dash);
            if (prefix.contains(QLatin1Char('C')))
                mods |= Qt::ControlModifier;
            if (prefix.contains(QLatin1Char('S')))
                mods |= Qt::ShiftModifier;
            name = token.mid(dash + 1);
        }
        // An unknown name fails the check, and QVERIFY2 returns from Type alone, so the calling
        // test's later comparisons still run.
        QVERIFY2(keys.contains(name), qPrintable(token));
        QTest::keyClick(widget, keys.value(name), mods);
    }
}

QStringList Numbered(int count)
{
    QStringList lines;
    for (int n = 0; n < count; ++n)
        lines << QStringLiteral("line %1").arg(n);
    return lines;
}

struct Shown {
    QWidget window;
    TLineMemo *memo;
    explicit Shown(QSize size = QSize(360, 200))
    {
        // The window owns the memo as its child, so it goes when the Shown goes.
        memo = new TLineMemo(&window);
        TQuietScrollBar::InstallOn(memo);
        // Scroll bars always on keep the viewport's size fixed while text grows, so sizes and page
        // steps read once stay valid.
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // A fixed-pitch font makes each column a steady advance, which the mouse test's positions
        // rely on.
        QFont mono(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::TypeWriter);
        memo->setFont(mono);
        memo->setGeometry(QRect(QPoint(), size));
        window.resize(size);
        // Shown but not waited for; tests that need the window exposed wait themselves.
        window.show();
    }
};


void SendWheel(QWidget *viewport, QPoint angle, Qt::KeyboardModifiers mods)
{
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    // No pixel delta, only an angle delta: 120 is one notch, negative scrolls down. Sent directly
    // to the viewport, not through the window system.
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), angle, Qt::NoButton, mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
}

void SendMouse(QWidget *viewport, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers mods = {})
{
    // button is the one that changed in this event and held the set down after it: a press holds
    // LeftButton, a release holds none.
    QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)), button, held, mods);
    QApplication::sendEvent(viewport, &event);
}

} // namespace

class LineMemoTest : public QObject {
    Q_OBJECT

private slots:
    void keysEditAndSelect_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("line");       // the caret before the keys
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("text");   // after the keys
        QTest::addColumn<int>("caretLine");
        QTest::addColumn<int>("caretColumn");
        QTest::addColumn<QString>("selected");

        // Columns: starting text and caret, the keys, then the expected text, caret and selected
        // text.
        QTest::newRow("typed into an empty memo") << "" << 0 << 0 << QStringList{"'68 0A"} << "68 0A" << 0 << 5 << "";
        QTest::newRow("Return splits the line") << "abcd" << 0 << 2 << QStringList{"Return"} << "ab\ncd" << 1 << 0 << "";
        QTest::newRow("Backspace at a start joins") << "ab\ncd" << 1 << 0 << QStringList{"BS"} << "abcd" << 0 << 2 << "";
        QTest::newRow("Delete at an end joins") << "ab\ncd" << 0 << 2 << QStringList{"Del"} << "abcd" << 0 << 2 << "";
        QTest::newRow("Backspace on the first line's start") << "ab" << 0 << 0 << QStringList{"BS"} << "ab" << 0 << 0 << "";
        QTest::newRow("Delete on the last line's end") << "ab" << 0 << 2 << QStringList{"Del"} << "ab" << 0 << 2 << "";
        // The emoji is a surrogate pair, two UTF-16 units, so column 3 is after it; one Backspace
        // removes both and leaves the caret at 1.
        QTest::newRow("Backspace takes a whole surrogate pair")
            << QStringLiteral("a\U0001F600") << 0 << 3 << QStringList{"BS"} << "a" << 0 << 1 << "";
        QTest::newRow("Home then typing") << "abc" << 0 << 3 << QStringList{"Home", "'x"} << "xabc" << 0 << 1 << "";
        QTest::newRow("Shift+End selects to the end") << "abc def" << 0 << 4 << QStringList{"S-End"} << "abc def" << 0 << 7 << "def";
        QTest::newRow("Shift+Home selects to the start") << "abc def" << 0 << 4 << QStringList{"S-Home"} << "abc def" << 0 << 0 << "abc ";
        // From (0, 1) down to (1, 1), across the line break.
        QTest::newRow("Shift+Down selects across the break") << "abc\ndef" << 0 << 1 << QStringList{"S-Down"} << "abc\ndef" << 1 << 1 << "bc\nd";
        QTest::newRow("Ctrl+Shift+Home") << "a\nb\nc" << 1 << 1 << QStringList{"CS-Home"} << "a\nb\nc" << 0 << 0 << "a\nb";
        QTest::newRow("Ctrl+Shift+End") << "a\nb\nc" << 1 << 0 << QStringList{"CS-End"} << "a\nb\nc" << 2 << 1 << "b\nc";
        QTest::newRow("Ctrl+End then Return and typing") << "a\nb" << 0 << 0 << QStringList{"C-End", "Return", "'c"} << "a\nb\nc" << 2 << 1 << "";
        QTest::newRow("Ctrl+A and typing replaces all") << "a\nb\nc" << 1 << 0 << QStringList{"C-a", "'x"} << "x" << 0 << 1 << "";
        QTest::newRow("a selection typed over") << "abcdef" << 0 << 1 << QStringList{"S-Right", "S-Right", "'Z"} << "aZdef" << 0 << 2 << "";
        // (0, 1) down twice reaches (2, 1); deleting "b\ncd\ne" leaves "af".
        QTest::newRow("a selection deleted across lines") << "ab\ncd\nef" << 0 << 1 << QStringList{"S-Down", "S-Down", "Del"} << "af" << 0 << 1 << "";
        // Two Shift+Left from 4 select columns 2 to 4; Left then stops at 2 instead of moving on
        // to 1.
        QTest::newRow("Left ends a selection at its start") << "abcdef" << 0 << 4 << QStringList{"S-Left", "S-Left", "Left"} << "abcdef" << 0 << 2 << "";
        QTest::newRow("Right at a line's end goes down") << "ab\ncd" << 0 << 2 << QStringList{"Right"} << "ab\ncd" << 1 << 0 << "";
        QTest::newRow("Up and Down keep the column") << "abcdef\nab\nabcdef" << 0 << 5 << QStringList{"Down", "Down"} << "abcdef\nab\nabcdef" << 2 << 5 << "";
        QTest::newRow("Ctrl+Right to the next word") << "ab cd" << 0 << 0 << QStringList{"C-Right"} << "ab cd" << 0 << 3 << "";
        // From the end, Ctrl+Backspace removes "cd" and leaves the blank before it.
        QTest::newRow("Ctrl+Backspace deletes a word") << "ab cd" << 0 << 5 << QStringList{"C-BS"} << "ab " << 0 << 3 << "";
        // A page down and a page up with Shift end where they began, so the selection is empty
        // again.
        QTest::newRow("Shift+PageDown selects a page") << Numbered(40).join(u'\n') << 0 << 0 << QStringList{"S-PgDn", "S-PgUp"} << Numbered(40).join(u'\n') << 0 << 0 << "";
    }

    void keysEditAndSelect()
    {
        QFETCH(QString, start);
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(QStringList, keys);
        QFETCH(QString, text);
        QFETCH(int, caretLine);
        QFETCH(int, caretColumn);
        QFETCH(QString, selected);
        Shown shown;
        TLineMemo *memo = shown.memo;
        memo->SetText(start);
        // The caret is placed before focus, so typing starts from it.
        memo->SetCaret(line, column);
        memo->setFocus();
        Type(memo, keys);
        QCOMPARE(memo->Text(), text);
        QCOMPARE(memo->CaretLine(), caretLine);
        QCOMPARE(memo->CaretColumn(), caretColumn);
        QCOMPARE(memo->SelectedText(), selected);
        // HasSelection must agree with the text, so a selection that is empty still reads as none.
        QCOMPARE(memo->HasSelection(), !selected.isEmpty());
    }

    // PageDown moves the caret and the view by a page; the caret stays in view.
    void pageKeysMoveTheView()
    {
        Shown shown;
        TLineMemo *memo = shown.memo;
        memo->SetText(Numbered(60).join(u'\n'));
        memo->setFocus();
        QScrollBar *bar = memo->verticalScrollBar();
        QTest::keyClick(memo, Qt::Key_PageDown);
        // Read after the key so it holds the memo's real page: the caret moves from 0 to page and
        // the view scrolls by the same count.
        const int page = bar->pageStep();
        QVERIFY(page > 2);
        QCOMPARE(memo->CaretLine(), page);
        QCOMPARE(bar->value(), page);
        QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(memo->CaretLine(), 59);
        QVERIFY(memo->viewport()->rect().contains(memo->LineRect(59)));
        QTest::keyClick(memo, Qt::Key_PageUp, Qt::ShiftModifier);
        QCOMPARE(memo->CaretLine(), 59 - page);
        QVERIFY(memo->viewport()->rect().contains(memo->LineRect(59 - page)));
        QCOMPARE(memo->SelectedText().count(u'\n'), page);
        QVERIFY(memo->SelectedText().endsWith(QStringLiteral("\nline 59")));
    }

    // Pasting several lines makes them lines; copy and cut leave the selection's text on the
    // clipboard, line breaks as '\n'. The context menu offers the same.
    void pasteCopyCutAndTheContextMenu()
    {
        Shown shown;
        TLineMemo *memo = shown.memo;
        QClipboard *clipboard = QApplication::clipboard();
        memo->SetText(QStringLiteral("AB"));
        memo->SetCaret(0, 1);
        memo->setFocus();
        // \r\n, \r and \n each count as one break, giving four lines.
        clipboard->setText(QStringLiteral("one\r\ntwo\rthree\nfour"));
        QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
        // Pasted between A and B: the first piece joins "A", the last joins "B", and the caret
        // ends after "four" at (3, 4).
        QCOMPARE(memo->Lines(), (QStringList{"Aone", "two", "three", "fourB"}));
        QCOMPARE(memo->CaretLine(), 3);
        QCOMPARE(memo->CaretColumn(), 4);
        // Shift+Insert pastes the same text again at (3, 4).
        QTest::keyClick(memo, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(memo->Lines(), (QStringList{"Aone", "two", "three", "fourone", "two", "three", "fourB"}));

        memo->SetText(QStringLiteral("ab\ncd"));
        memo->SetCaret(0, 1);
        // The third argument extends a selection from (0, 1) to (1, 1).
        memo->SetCaret(1, 1, true);
        QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QStringLiteral("b\nc"));
        QCOMPARE(memo->Text(), QStringLiteral("ab\ncd"));
        QTest::keyClick(memo, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(memo->Text(), QStringLiteral("ad"));
        QCOMPARE(clipboard->text(), QStringLiteral("b\nc"));

        // The menu at the mouse: cut and copy only with a selection, select all.
        clipboard->setText(QStringLiteral("x"));
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(10, 10), memo->viewport()->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(memo->viewport(), &menuEvent);
        // The menu is looked for by object name among the memo's children.
        QMenu *menu = memo->findChild<QMenu *>(QStringLiteral("LineMemoMenu"));
        QVERIFY(menu);
        QStringList texts;
        QList<bool> enabled;
        for (QAction *action : menu->actions())
            if (!action->isSeparator()) {
                texts << action->text();
                enabled << action->isEnabled();
            }
        QCOMPARE(texts, (QStringList{"Iškirpti", "Kopijuoti", "Įklijuoti", "Pažymėti viską"}));
        // The cut just above left no selection, so the first two entries are off.
        QCOMPARE(enabled, (QList<bool>{false, false, true, true}));
        // The last entry selects all, which is the whole "ad".
        menu->actions().last()->trigger();
        QCOMPARE(memo->SelectedText(), QStringLiteral("ad"));
        menu->close();
    }

    // Click places the caret, Shift+click and a drag select, a double click takes a word.
    void mouseSelects()
    {
        Shown shown;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        TLineMemo *memo = shown.memo;
        memo->SetText(QStringLiteral("2026-12-14 10:00:00 -- 68 0A 0A 68\nsecond line"));
        QWidget *viewport = memo->viewport();
        const QFontMetricsF metrics(memo->font());
        // Just right of the character boundary before `column`.
        const auto at = [&](int line, int column) {
            // 4 is the left margin the reference drawing below also uses; ceil of the advance up
            // to column and one more pixel lands just past that boundary.
            return QPoint(4 + int(std::ceil(metrics.horizontalAdvance(memo->Line(line).left(column)))) + 1,
                          memo->LineRect(line).center().y());
        };
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at(0, 26));
        QCOMPARE(memo->CaretColumn(), 26);
        QVERIFY(memo->hasFocus());
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, at(0, 29));
        // Shift+click extends from column 26 to 29, three characters.
        QCOMPARE(memo->SelectedText(), QStringLiteral("0A "));

        SendMouse(viewport, QEvent::MouseButtonPress, at(0, 23), Qt::LeftButton, Qt::LeftButton);
        SendMouse(viewport, QEvent::MouseMove, at(1, 6), Qt::NoButton, Qt::LeftButton);
        SendMouse(viewport, QEvent::MouseButtonRelease, at(1, 6), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(memo->SelectedText(), QStringLiteral("68 0A 0A 68\nsecond"));

        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at(0, 12));
        QCOMPARE(memo->SelectedText(), QStringLiteral("10"));
        // A click past a line's end goes to its end.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(viewport->width() - 2, memo->LineRect(1).center().y()));
        QCOMPARE(memo->CaretLine(), 1);
        QCOMPARE(memo->CaretColumn(), 11);
    }

    // The wheel scrolls lines, Shift+wheel sideways; the caret stays where it was.
    void wheelScrolls()
    {
        Shown shown;
        TLineMemo *memo = shown.memo;
        QStringList lines = Numbered(60);
        // A 300-character line gives the horizontal bar a range, which the Shift+wheel steps need.
        lines[5] = QString(300, QLatin1Char('x'));
        memo->SetText(lines.join(u'\n'));
        QScrollBar *vertical = memo->verticalScrollBar();
        QScrollBar *horizontal = memo->horizontalScrollBar();
        QVERIFY(horizontal->maximum() > 0);
        SendWheel(memo->viewport(), QPoint(0, -120), Qt::NoModifier);
        // One notch down scrolls by wheelScrollLines lines.
        QCOMPARE(vertical->value(), QApplication::wheelScrollLines());
        SendWheel(memo->viewport(), QPoint(0, -120), Qt::ShiftModifier);
        // With Shift the vertical position stays and the view moves sideways.
        QCOMPARE(vertical->value(), QApplication::wheelScrollLines());
        QVERIFY(horizontal->value() > 0);
        const int right = horizontal->value();
        SendWheel(memo->viewport(), QPoint(0, 120), Qt::ShiftModifier);
        QVERIFY(horizontal->value() < right);
        SendWheel(memo->viewport(), QPoint(0, 120), Qt::NoModifier);
        QCOMPARE(vertical->value(), 0);
        QCOMPARE(memo->CaretLine(), 0);
    }

    // An append while the view shows the end paints the new line only; when it would fall
    // below the view, the view jumps half a page and paints what came into view. What the
    // operator sees is what a full paint draws.
    void appendWhileFollowingPaintsOnlyWhatIsNew()
    {
        Shown shown(QSize(420, 240));
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        TLineMemo *memo = shown.memo;
        QWidget *viewport = memo->viewport();
        PaintLog log(viewport);
        QVERIFY(PaintsDone(viewport, log));
        // The distance between two line tops, used to bound the pixels an append may paint.
        const int lineHeight = memo->LineRect(1).top() - memo->LineRect(0).top();
        const int width = viewport->width();
        // Three pages of lines force the view to jump more than once.
        const int page = memo->verticalScrollBar()->pageStep();
        int jumps = 0;
        for (int n = 0; n < 3 * page; ++n) {
            const int before = memo->verticalScrollBar()->value();
            log.Clear();
            // Seconds from n and a run of 0 to 18 'E's, so lines differ in width.
            memo->AppendLine(QStringLiteral("2026-12-14 10:00:%1 -- 68 0A 0A 68 %2").arg(n % 60, 2, 10, QLatin1Char('0')).arg(QString(n % 7 * 3, QLatin1Char('E'))));
            QVERIFY(PaintsDone(viewport, log));
            const int last = memo->LineCount() - 1;
            QVERIFY2(viewport->rect().contains(memo->LineRect(last)), qPrintable(QString::number(n)));
            // The single pixel the probe in PaintsDone adds to every log.
            const qint64 probe = 1;
            if (memo->verticalScrollBar()->value() == before) {
                // No scroll: at most one full-width line strip, and that strip must meet the new
                // last line.
                QVERIFY2(log.pixels <= qint64(lineHeight) * width + probe, qPrintable(QString::number(log.pixels)));
                QVERIFY(log.region.boundingRect().intersects(memo->LineRect(last)));
            } else {
                ++jumps;
                // A jump: at most half the viewport plus two lines' strips, not a repaint of the
                // whole view.
                QVERIFY2(log.pixels <= qint64(viewport->height() / 2 + 2 * lineHeight) * width + probe,
                         qPrintable(QString::number(log.pixels)));
            }
            // What stands in the window's backing store is what a full paint draws.
            QCOMPARE(ShownPixels(viewport), viewport->grab().toImage().convertToFormat(QImage::Format_RGB32));
        }
        // Three pages of appends with jumps of about half a page give a count within these bounds.
        QVERIFY2(jumps >= 2 && jumps <= 6, qPrintable(QString::number(jumps)));

    }

    // Scrolled up, the operator's view stays put: lines appended below it paint nothing.
    void appendWhileScrolledUpMovesNothing()
    {
        Shown shown;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        TLineMemo *memo = shown.memo;
        for (const QString &line : Numbered(50))
            memo->AppendLine(line);
        QScrollBar *bar = memo->verticalScrollBar();
        // Fifty appends while following the end have scrolled the view.
        QVERIFY(bar->value() > 0);
        // Moving off the end stops the following, so later appends must leave the view at 3.
        bar->setValue(3);
        PaintLog log(memo->viewport());
        QVERIFY(PaintsDone(memo->viewport(), log));
        log.Clear();
        for (int n = 0; n < 10; ++n)
            memo->AppendLine(QStringLiteral("more %1").arg(n));
        QVERIFY(PaintsDone(memo->viewport(), log));
        QCOMPARE(bar->value(), 3);
        // Nothing but the probe's one pixel was painted for ten appended lines.
        QCOMPARE(log.pixels, qint64(1));   // the probe alone
        QCOMPARE(memo->LineCount(), 60);

        // Cleared, the memo is empty and at the top, and the next line is its first.
        memo->Clear();
        QVERIFY(memo->IsEmpty());
        QCOMPARE(memo->LineCount(), 0);
        // Clear returns the scroll position to the top.
        QCOMPARE(bar->value(), 0);
        memo->AppendLine(QStringLiteral("first"));
        QCOMPARE(memo->Lines(), QStringList{"first"});
    }

    // The marked line follows edits above it and goes with its line.
    void markedLineFollowsEdits()
    {
        Shown shown;
        TLineMemo *memo = shown.memo;
        memo->SetText(QStringLiteral("a\nb\nc\nd"));
        memo->SetMarkedLine(2);
        memo->setFocus();
        memo->SetCaret(0, 1);
        QTest::keyClick(memo, Qt::Key_Return);
        QCOMPARE(memo->MarkedLine(), 3);
        QCOMPARE(memo->Line(memo->MarkedLine()), QStringLiteral("c"));
        memo->SetCaret(3, 0);
        QTest::keyClick(memo, Qt::Key_Backspace);   // "c" joins "b"
        // Once its line is joined into the one above, the mark is gone.
        QCOMPARE(memo->MarkedLine(), -1);
        memo->SetMarkedLine(99);
        QCOMPARE(memo->MarkedLine(), -1);
        memo->SetMarkedLine(1);
        memo->Clear();
        QCOMPARE(memo->MarkedLine(), -1);
    }

    // Compose keys and input methods hand over their text as a commit.
    void inputMethodCommitIsInserted()
    {
        Shown shown;
        TLineMemo *memo = shown.memo;
        memo->SetText(QStringLiteral("ab"));
        memo->SetCaret(0, 1);
        QSignalSpy edited(memo, &TLineMemo::TextEdited);
        QInputMethodEvent compose;
        // A commit with no preedit is plain inserted text, as a compose key gives.
        compose.setCommitString(QStringLiteral("ė"));
        QApplication::sendEvent(memo, &compose);
        QCOMPARE(memo->Text(), QStringLiteral("aėb"));
        // Inserted at column 1, so the caret lands after it at 2, and exactly one TextEdited is
        // raised.
        QCOMPARE(memo->CaretColumn(), 2);
        QCOMPARE(edited.size(), 1);
        QVERIFY(memo->testAttribute(Qt::WA_InputMethodEnabled));
        // The surrounding text an input method reads is the caret's line, now with the inserted
        // character.
        QCOMPARE(memo->inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("aėb"));
    }

    // The caret blinks on a timer only while the memo has the focus.
    void caretTimerOnlyWhileFocused()
    {
        Shown shown;
        // A second widget to take the focus away from the memo.
        QLineEdit *other = new QLineEdit(&shown.window);
        other->move(0, 210);
        other->show();
        shown.window.resize(360, 240);
        // Focus only moves within the active window, so the window is activated and waited for.
        QApplication::setActiveWindow(&shown.window);
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        TLineMemo *memo = shown.memo;
        // Counts the timers registered on the memo itself.
        const auto timers = [&] { return QAbstractEventDispatcher::instance()->registeredTimers(memo).size(); };
        other->setFocus();
        QCOMPARE(timers(), 0);
        memo->setFocus();
        QVERIFY(memo->hasFocus());
        QCOMPARE(timers(), 1);
        other->setFocus();
        QVERIFY(!memo->hasFocus());
        QCOMPARE(timers(), 0);
        memo->AppendLine(QStringLiteral("a line"));
        memo->SetCaret(0, 2);
        // Appending and moving the caret without focus start no timer.
        QCOMPARE(timers(), 0);
    }

    // A line draws as the toolkit draws the same text, whether it is drawn glyph by glyph
    // (plain characters) or laid out (combining marks), selected or not.
    void linesDrawAsTheToolkitDrawsThem_data()
    {
        QTest::addColumn<QString>("text");
        // An empty family keeps the monospace font Shown sets.
        QTest::addColumn<QString>("family");   // empty: the memo's monospace
        QTest::newRow("hex bytes") << QStringLiteral("2026-12-14 10:00:00 -- 68 0A 0A 68 08 01 72 ") << QString();
        QTest::newRow("Lithuanian") << QStringLiteral("Ąžuolas ėjo į šilą: ČĘĖĮŠŲŪŽ") << QString();
        QTest::newRow("a combining mark") << QStringLiteral("cafe\u0301 -- 68") << QString();
        // Pairs a proportional font kerns: ASCII, but not placed one advance after another.
        QTest::newRow("kerned ASCII") << QStringLiteral("AVAWAY To Ty LT 10:00 -- 68 0A") << QStringLiteral("sans");
    }

    void linesDrawAsTheToolkitDrawsThem()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        Shown shown(QSize(600, 120));
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        TLineMemo *memo = shown.memo;
        if (!family.isEmpty()) {
            QFont proportional(family);
            // Kerning on, so pairs like "AV" are not spaced one plain advance apart.
            proportional.setKerning(true);
            memo->setFont(proportional);
        }
        memo->SetText(text);
        // Without focus no caret is drawn, so the images can match exactly.
        memo->clearFocus();   // no caret
        QWidget *viewport = memo->viewport();
        const auto reference = [&](int selFrom, int selTo) {
            QImage image(viewport->size(), QImage::Format_RGB32);
            image.fill(memo->palette().color(QPalette::Base));
            QPainter painter(&image);
            QTextLayout layout(text, memo->font(), viewport);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            // A very wide line keeps the layout from wrapping the text.
            line.setLineWidth(1e6);
            // Puts the baseline at the font's ascent, where a line of the memo has it.
            line.setPosition(QPointF(0, QFontMetricsF(memo->font()).ascent() - line.ascent()));
            layout.endLayout();
            QList<QTextLayout::FormatRange> selections;
            if (selTo > selFrom) {
                QTextLayout::FormatRange range;
                range.start = selFrom;
                range.length = selTo - selFrom;
                range.format.setBackground(memo->palette().brush(QPalette::Highlight));
                range.format.setForeground(memo->palette().brush(QPalette::HighlightedText));
                selections << range;
            }
            painter.setPen(memo->palette().color(QPalette::Text));
            // Drawn at (4, 4), the margin inside the viewport that the memo's text is expected at.
            layout.draw(&painter, QPointF(4, 4), selections);
            return image;
        };
        // Unselected, the drawing must match pixel for pixel.
        QCOMPARE(viewport->grab().toImage().convertToFormat(QImage::Format_RGB32), reference(0, 0));
        memo->SetCaret(0, 2);
        memo->SetCaret(0, 9, true);
        // Selected, a glyph reaching over the selection's edge may blend a pixel differently.
        const QImage selected = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage wanted = reference(2, 9);
        QCOMPARE(selected.size(), wanted.size());
        int differing = 0;
        for (int y = 0; y < wanted.height(); ++y)
            for (int x = 0; x < wanted.width(); ++x)
                differing += selected.pixel(x, y) != wanted.pixel(x, y);
        // Up to 24 pixels may differ along the selection's edges; any more fails.
        QVERIFY2(differing <= 24, qPrintable(QString::number(differing)));
    }

    // A line of 100 000 characters is kept whole and edited at its end, but only its start is
    // laid out: the scroll range stays that of the laid-out part.
    void aHugeLineIsLaidOutOnlyInPart()
    {
        Shown shown;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        TLineMemo *memo = shown.memo;
        const QString huge(100000, QLatin1Char('7'));
        // The trailing "\nafter" makes the paste two lines.
        QApplication::clipboard()->setText(huge + QStringLiteral("\nafter"));
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(memo->LineCount(), 2);
        QCOMPARE(memo->Line(0).size(), 100000);
        const qreal advance = QFontMetricsF(memo->font()).horizontalAdvance(QLatin1Char('7'));
        // More than 1000 characters of range but less than the laid-out count plus 16, so the
        // range reflects only the laid-out part.
        QVERIFY(memo->horizontalScrollBar()->maximum() > 1000 * advance);
        QVERIFY(memo->horizontalScrollBar()->maximum() < (TLineMemo::kLaidOutChars + 16) * advance);
        QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(memo, Qt::Key_End);
        // The caret can still reach the end of the whole 100 000 characters.
        QCOMPARE(memo->CaretColumn(), 100000);
        QTest::keyClicks(memo, QStringLiteral("8"));
        QCOMPARE(memo->Line(0).size(), 100001);
        // The typed '8' went to the very end, after the last '7'.
        QVERIFY(memo->Line(0).endsWith(QStringLiteral("78")));
        memo->AppendLine(huge);
        // Appending a second huge line and painting still gives an image.
        QVERIFY(!memo->viewport()->grab().isNull());
        QCOMPARE(memo->LineCount(), 3);
    }
};

QTEST_MAIN(LineMemoTest)
#include "line_memo_test.moc"
