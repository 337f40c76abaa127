// The traffic log's view on a window of its own over a small ring: rows picked with the mouse and
// the keys and copied in the order shown; following the end, or staying where the operator reads;
// a selection that stays on its lines while lines leave the ring; the filter; painting held while
// the window is not the active one; cells of hostile length.

#include "app/traffic_log_view.h"
#include "app/traffic_log_window.h"
#include "monitor/traffic_log.h"
#include "support/window_harness.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <memory>

namespace {

// A log of `capacity` lines and its window, shown and active.
struct LogWindow {
    explicit LogWindow(int capacity) : log(capacity), window(&log)
    {
        log.Clock = [this] { return msecs += 10; };
        window.resize(900, 420);
        window.show();
        window.activateWindow();
        view = window.TvZurnalas;
    }

    bool Ready() { return QTest::qWaitForWindowActive(&window); }

    // Stray bytes numbered from `next`: the frame column reads "00 07" for line 7.
    void Add(int lines)
    {
        for (int i = 0; i < lines; ++i, ++next)
            log.FrameIgnored(QByteArray(1, char(next >> 8)) + char(next & 0xFF), Framing::Rtu, FrameFault::NoRequest);
        window.Model()->Sync();
    }

    QString Frame(int row) const { return view->model()->index(row, TcFrame).data().toString(); }

    // The frames of the rows picked, in the order shown.
    QStringList PickedFrames() const
    {
        QStringList frames;
        for (const QString &line : window.SelectedText().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            frames << line.section(QLatin1Char('\t'), TcFrame, TcFrame);
        return frames;
    }

    QPoint RowPoint(int row) const { return view->visualRect(view->model()->index(row, TcSlave)).center(); }

    qint64 msecs = 1'700'000'000'000;
    int next = 0;
    TrafficLog log;
    TTrafficLogWindow window;
    TrafficLogView *view = nullptr;
};

QString FrameOf(int n)
{
    return QStringLiteral("%1 %2").arg(n >> 8, 2, 16, QLatin1Char('0')).arg(n & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

QStringList FramesOf(std::initializer_list<int> numbers)
{
    QStringList frames;
    for (const int n : numbers)
        frames << FrameOf(n);
    return frames;
}

QStringList FramesFrom(int first, int last)
{
    QStringList frames;
    for (int n = first; n <= last; ++n)
        frames << FrameOf(n);
    return frames;
}

bool InView(TrafficLogView *view, int row)
{
    return view->viewport()->rect().contains(view->visualRect(view->model()->index(row, 0)));
}

} // namespace

class TrafficLogViewTest : public QObject {
    Q_OBJECT

private slots:
    void picksRowsWithTheMouseAndKeysAndCopiesThem()
    {
        LogWindow w(500);
        QVERIFY(w.Ready());
        w.Add(100);
        TrafficLogView *view = w.view;
        QWidget *port = view->viewport();
        view->ScrollToRow(0);
        const int page = port->height() / view->RowHeight() - 1;
        const auto click = [&](int row, Qt::KeyboardModifiers modifiers = {}) {
            QTest::mouseClick(port, Qt::LeftButton, modifiers, w.RowPoint(row));
        };
        const auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(view, k, modifiers); };
        struct Step {
            const char *what;
            std::function<void()> act;
            QStringList picked;
        };
        const Step steps[] = {
            {"click", [&] { click(2); }, FramesOf({2})},
            {"Shift+click", [&] { click(5, Qt::ShiftModifier); }, FramesFrom(2, 5)},
            {"Ctrl+click adds", [&] { click(8, Qt::ControlModifier); }, FramesOf({2, 3, 4, 5, 8})},
            {"Ctrl+click takes away", [&] { click(3, Qt::ControlModifier); }, FramesOf({2, 4, 5, 8})},
            {"click again", [&] { click(10); }, FramesOf({10})},
            {"Shift+Down twice", [&] { key(Qt::Key_Down, Qt::ShiftModifier); key(Qt::Key_Down, Qt::ShiftModifier); },
             FramesFrom(10, 12)},
            {"Shift+Up", [&] { key(Qt::Key_Up, Qt::ShiftModifier); }, FramesFrom(10, 11)},
            {"Down", [&] { key(Qt::Key_Down); }, FramesOf({12})},
            {"Ctrl+A", [&] { key(Qt::Key_A, Qt::ControlModifier); }, FramesFrom(0, 99)},
            {"End", [&] { key(Qt::Key_End); }, FramesOf({99})},
            {"Home", [&] { key(Qt::Key_Home); }, FramesOf({0})},
            {"PageDown", [&] { key(Qt::Key_PageDown); }, FramesOf({page})},
            {"Shift+PageUp", [&] { key(Qt::Key_PageUp, Qt::ShiftModifier); }, FramesFrom(0, page)},
            {"Shift+End", [&] { key(Qt::Key_Home); key(Qt::Key_End, Qt::ShiftModifier); }, FramesFrom(0, 99)},
            {"a drag", [&] {
                 view->ScrollToRow(0);
                 QTest::mousePress(port, Qt::LeftButton, {}, w.RowPoint(1));
                 QTest::mouseMove(port, w.RowPoint(4));
                 QTest::mouseRelease(port, Qt::LeftButton, {}, w.RowPoint(4));
             },
             FramesFrom(1, 4)},
            {"a click below the last row", [&] {
                 w.window.CbRodyti->setCurrentIndex(int(TrafficFilter::Rules));
                 QTest::mouseClick(port, Qt::LeftButton, {}, QPoint(50, port->height() - 2));
                 w.window.CbRodyti->setCurrentIndex(int(TrafficFilter::All));
             },
             QStringList()},
        };
        for (const Step &step : steps) {
            step.act();
            QCOMPARE_EQ(w.PickedFrames(), step.picked);
            const int current = view->CurrentRow();
            if (!step.picked.isEmpty())
                QVERIFY2(current >= 0 && InView(view, current), step.what);
            // What is on screen is what a full repaint draws.
            QTRY_VERIFY2(ShownPixels(port) == FreshPixels(port), step.what);
        }

        // Ctrl+C on the view copies the lines picked, as the button does.
        click(7);
        click(9, Qt::ShiftModifier);
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), w.window.SelectedText());
        QCOMPARE(QGuiApplication::clipboard()->text().count(QLatin1Char('\n')), 3);
        QCOMPARE(w.window.LbPranesimas->text(), QStringLiteral("Nukopijuota eilučių: 3"));

        // The wheel scrolls three rows a notch.
        view->ScrollToRow(0);
        QWheelEvent wheel(QPointF(50, 50), port->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(port, &wheel);
        QCOMPARE(view->verticalScrollBar()->value(), 3 * view->RowHeight());
        QCOMPARE(view->RowAt(0), 3);
        QTRY_VERIFY(ShownPixels(port) == FreshPixels(port));
    }

    void followsTheEndOrStaysWhereTheOperatorReads()
    {
        LogWindow w(300);
        QVERIFY(w.Ready());
        TrafficLogView *view = w.view;
        QWidget *port = view->viewport();
        QScrollBar *bar = view->verticalScrollBar();
        // Line by line, as a poll brings them: the last is always in view.
        for (int i = 0; i < 60; ++i) {
            w.Add(2);
            QVERIFY(view->FollowsEnd());
            QVERIFY(InView(view, view->model()->rowCount() - 1));
        }
        QTRY_VERIFY(ShownPixels(port) == FreshPixels(port));

        // Scrolled up: nothing moves, also when lines leave the ring at the top.
        bar->setValue(bar->value() - 8 * view->RowHeight());
        const int top = view->RowAt(0);
        const QString topFrame = w.Frame(top);
        w.Add(250);   // the ring full, 10 lines gone
        QCOMPARE(w.log.Size(), 300);
        QVERIFY(!view->FollowsEnd());
        QCOMPARE(w.Frame(view->RowAt(0)), topFrame);
        QCOMPARE(view->RowAt(0), top - (w.next - 300));
        QTRY_VERIFY(ShownPixels(port) == FreshPixels(port));

        // Lines in view leaving the ring: what is left of them moves up.
        view->ScrollToRow(0);
        w.Add(3);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(w.Frame(view->RowAt(0)), FrameOf(w.next - 300));
        QTRY_VERIFY(ShownPixels(port) == FreshPixels(port));

        // End follows again.
        view->setFocus();
        QTest::keyClick(view, Qt::Key_End);
        QVERIFY(view->FollowsEnd());
        w.Add(40);
        QVERIFY(InView(view, view->model()->rowCount() - 1));
        QTRY_VERIFY(ShownPixels(port) == FreshPixels(port));
        // Made lower, it still follows.
        view->setMaximumHeight(100);
        QTRY_VERIFY(view->viewport()->height() < 100);
        w.Add(5);
        QVERIFY(view->FollowsEnd());
        QVERIFY(InView(view, view->model()->rowCount() - 1));
    }

    void pickedLinesStayPickedWhileLinesLeaveTheRing()
    {
        LogWindow w(60);
        QVERIFY(w.Ready());
        w.Add(60);
        TrafficLogView *view = w.view;
        view->ScrollToRow(0);
        view->SelectRows(10, 12);
        QCOMPARE(w.PickedFrames(), FramesFrom(10, 12));
        // The lines picked move up with the ring, never another line in their place.
        w.Add(5);
        QCOMPARE(w.PickedFrames(), FramesFrom(10, 12));
        QCOMPARE(view->selectionModel()->selectedRows().size(), 3);
        w.Add(6);   // line 10 leaves
        QCOMPARE(w.PickedFrames(), FramesFrom(11, 12));
        QTRY_VERIFY(ShownPixels(view->viewport()) == FreshPixels(view->viewport()));
        w.Add(10);
        QVERIFY(w.PickedFrames().isEmpty());
        QVERIFY(!view->selectionModel()->hasSelection());
        w.window.CopySelected();
        QCOMPARE(w.window.LbPranesimas->text(), QStringLiteral("Pažymėkite eilutes, kurias norite kopijuoti."));
        // Shift+Down from a current line that left starts afresh, never from another line.
        QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(w.PickedFrames().size(), 1);
    }

    void filterShowsItsLinesAndFollowsThem()
    {
        LogWindow w(200);
        QVERIFY(w.Ready());
        for (int i = 0; i < 30; ++i) {
            w.Add(2);
            w.log.RuleChanged(QStringLiteral("T1 > %1").arg(i), i % 2 == 0);
        }
        w.window.Model()->Sync();
        TrafficLogView *view = w.view;
        QWidget *port = view->viewport();
        w.window.CbRodyti->setCurrentIndex(int(TrafficFilter::Rules));
        QCOMPARE(view->model()->rowCount(), 30);
        QVERIFY(InView(view, 29));
        QTRY_VERIFY(ShownPixels(port) == FreshPixels(port));
        // Lines the filter passes over add no row; a rule's line comes at the end, in view.
        PaintTally tally;
        tally.Watch(&w.window);
        w.Add(4);
        QCOMPARE(view->model()->rowCount(), 30);
        QTest::qWait(30);
        QCOMPARE(tally.Pixels(QStringLiteral("qt_scrollarea_viewport")), 0);
        w.log.RuleChanged(QStringLiteral("T1 > 99"), true);
        w.window.Model()->Sync();
        QCOMPARE(view->model()->rowCount(), 31);
        QVERIFY(InView(view, 30));
        QVERIFY(view->LaidOutText(30, TcOutcome).contains(QStringLiteral("T1 > 99")));
        QTRY_VERIFY(ShownPixels(port) == FreshPixels(port));
        // Back to every line: the end still followed.
        w.window.CbRodyti->setCurrentIndex(int(TrafficFilter::All));
        QCOMPARE(view->model()->rowCount(), 95);
        QVERIFY(InView(view, 94));
        QTRY_VERIFY(ShownPixels(port) == FreshPixels(port));
        view->SelectRows(88, 89);
        SaveLightAndDarkShots(&w.window, QStringLiteral("traffic-log-view"));
    }

    void aFilterKeepsThePickedLinesAndTheColumns()
    {
        LogWindow w(200);
        QVERIFY(w.Ready());
        for (int i = 0; i < 10; ++i) {
            w.Add(2);
            w.log.RuleChanged(QStringLiteral("T1 > %1").arg(i), true);
        }
        w.window.Model()->Sync();
        TrafficLogView *view = w.view;
        view->setColumnWidth(TcOutcome, 150);
        const auto pickedTexts = [&] {
            QStringList texts;
            for (const QString &line : w.window.SelectedText().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                texts << line.section(QLatin1Char('\t'), TcOutcome, TcOutcome) + line.section(QLatin1Char('\t'), TcFrame, TcFrame);
            return texts;
        };
        // Rows 3, 4 and 5: a rule's line between two stray frames; rows 8 and 9 too.
        view->ScrollToRow(0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, w.RowPoint(3));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, w.RowPoint(5));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, w.RowPoint(8));
        const QStringList all = pickedTexts();
        QCOMPARE(all.size(), 4);
        const QString rule1 = QStringLiteral("taisyklė pažeista: T1 > 1");
        const QString rule2 = QStringLiteral("taisyklė pažeista: T1 > 2");
        QVERIFY2(all.contains(rule1) && all.contains(rule2), qPrintable(all.join(QLatin1Char('|'))));

        // The rules alone: their lines stay picked, the columns keep their widths.
        w.window.CbRodyti->setCurrentIndex(int(TrafficFilter::Rules));
        QCOMPARE(view->model()->rowCount(), 10);
        QCOMPARE(pickedTexts(), (QStringList{rule1, rule2}));
        QCOMPARE(view->columnWidth(TcOutcome), 150);
        QVERIFY(w.window.LbEilutes->text().contains(QStringLiteral("10 iš 30")));
        // Keys go on from the line last clicked (the rule of row 8), Shift from there.
        QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(pickedTexts(), (QStringList{rule2, QStringLiteral("taisyklė pažeista: T1 > 3")}));

        // Back to every line: the two rules' lines still picked, nothing else.
        w.window.CbRodyti->setCurrentIndex(int(TrafficFilter::All));
        QCOMPARE(view->model()->rowCount(), 30);
        QCOMPARE(pickedTexts(), (QStringList{rule2, QStringLiteral("taisyklė pažeista: T1 > 3")}));
        QCOMPARE(view->columnWidth(TcOutcome), 150);
        QVERIFY(w.window.LbEilutes->text().contains(QStringLiteral("30 iš 30")));
        // Scrolled up to read, it stays where it is through a filter and back.
        w.Add(40);
        w.window.CbRodyti->setCurrentIndex(int(TrafficFilter::Problems));
        view->ScrollToRow(0);
        QVERIFY(!view->FollowsEnd());
        w.window.CbRodyti->setCurrentIndex(int(TrafficFilter::All));
        QVERIFY(!view->FollowsEnd());
        view->scrollToBottom();
        // Lines that come show at once, as before any filter.
        w.Add(1);
        QCOMPARE(view->model()->rowCount(), 71);
        QVERIFY(InView(view, 70));
        QVERIFY(w.window.LbEilutes->text().contains(QStringLiteral("71 iš 71")));
        QTRY_VERIFY(ShownPixels(view->viewport()) == FreshPixels(view->viewport()));
    }

    void theLineCountLooksAsALabelDrawsIt()
    {
        LogWindow w(200);
        QVERIFY(w.Ready());
        QLabel *count = w.window.LbEilutes;
        QPalette dark = w.window.palette();
        dark.setColor(QPalette::Window, QColor(45, 45, 48));
        dark.setColor(QPalette::WindowText, QColor(220, 220, 220));
        const auto looksAsALabel = [&](const char *when) {
            QLabel stock;
            stock.setFont(count->font());
            stock.setPalette(count->palette());
            stock.setAlignment(count->alignment());
            stock.setFixedSize(count->size());
            stock.setText(count->text());
            return count->grab().toImage() == stock.grab().toImage() ? QString() : QString::fromLatin1(when);
        };
        const auto check = [&](const char *when) {
            for (const QPalette &palette : {w.window.palette(), dark}) {
                count->setPalette(palette);
                const QString problem = looksAsALabel(when);
                QVERIFY2(problem.isEmpty(), qPrintable(problem + QLatin1Char(' ') + count->text()));
            }
        };
        check("empty log");
        w.Add(7);
        QVERIFY(count->text().contains(QStringLiteral("7 iš 7")));
        check("lines came");
        w.Add(1);
        QVERIFY(count->text().contains(QStringLiteral("8 iš 8")));
        check("another came");
        w.window.SetPaused(true);
        w.Add(3);
        QTRY_VERIFY(count->text().contains(QStringLiteral("praleista eilučių 3")));
        check("paused");
        // A text the glyphs cannot tell (a right-to-left word): the label's own drawing.
        count->setText(QStringLiteral("שלום 12"));
        check("laid out");
        count->setAlignment(Qt::AlignRight | Qt::AlignBottom);
        count->setText(QStringLiteral("Rodoma eilučių: 1 iš 1"));
        check("aligned otherwise");
    }

    void paintsWhatCameOnlyWhenItCanBeSeen()
    {
        LogWindow w(200);
        QVERIFY(w.Ready());
        w.Add(20);
        TrafficLogView *view = w.view;
        QWidget *port = view->viewport();
        QTRY_VERIFY(ShownPixels(port) == FreshPixels(port));
        // Another window active: what comes waits for the next round of painting.
        QWidget other;
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        PaintTally tally;
        tally.Watch(&w.window);
        QVERIFY(!w.window.isActiveWindow());
        QTest::qWait(30);
        tally.Clear();
        // The first lines of a burst are painted at once, the next ones at most InactivePaintMs
        // later, all of them in one paint.
        w.Add(2);
        w.Add(2);
        QVERIFY(view->PaintPending());
        QTest::qWait(30);
        tally.Clear();
        w.Add(2);
        QVERIFY(view->PaintPending());
        QTest::qWait(30);
        QCOMPARE(tally.Pixels(QStringLiteral("qt_scrollarea_viewport")), 0);
        // At once when the window is the active one again.
        w.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QVERIFY(!view->PaintPending());
        QTRY_VERIFY(tally.Pixels(QStringLiteral("qt_scrollarea_viewport")) > 0);
        QTRY_VERIFY(ShownPixels(port) == FreshPixels(port));
        QVERIFY(InView(view, 25));

        // Hidden: nothing waits to be painted; shown again, everything is there.
        w.window.hide();
        w.Add(30);
        QVERIFY(!view->PaintPending());
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QVERIFY(InView(view, 55));
        QTRY_VERIFY(ShownPixels(port) == FreshPixels(port));
    }

    void cellsOfHostileLengthAreCutForTheScreenOnly()
    {
        LogWindow w(50);
        QVERIFY(w.Ready());
        const QString huge = QString(200000, QLatin1Char('A')) + QStringLiteral("\nZ");
        for (int i = 0; i < 40; ++i)
            w.log.RuleChanged(huge, true);
        w.Add(1);
        TrafficLogView *view = w.view;
        QCOMPARE(view->model()->rowCount(), 41);
        for (int column = 0; column < TcCount_; ++column) {
            const QString shown = view->LaidOutText(39, column);
            QVERIFY(shown.size() <= TrafficLogView::MaxCellChars + 1);
            QVERIFY(!shown.contains(QLatin1Char('\n')));
        }
        QVERIFY(view->LaidOutText(39, TcOutcome).endsWith(QChar(0x2026)));
        QVERIFY(!view->grab().isNull());
        // Its tooltip is cut too.
        view->ScrollToRow(39);
        const QPoint at = view->visualRect(view->model()->index(39, TcOutcome)).center();
        QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QVERIFY(QToolTip::text().startsWith(QStringLiteral("taisyklė pažeista: AAA")));
        QVERIFY(QToolTip::text().size() <= TrafficLogView::MaxTipChars + 1);
        QToolTip::hideText();
        // Copied whole.
        view->SelectRows(39, 39);
        QVERIFY(w.window.SelectedText().size() > 200000);
        // Only the rows near the view are kept laid out.
        QVERIFY2(view->LaidOutRows() <= 41, qPrintable(QString::number(view->LaidOutRows())));
        w.Add(30);
        QTRY_VERIFY(ShownPixels(view->viewport()) == FreshPixels(view->viewport()));
        const int page = view->viewport()->height() / view->RowHeight();
        QVERIFY2(view->LaidOutRows() <= 4 * page + 16, qPrintable(QString::number(view->LaidOutRows())));
    }
};

QTEST_MAIN(TrafficLogViewTest)
#include "traffic_log_view_test.moc"
