// The grid repaints only the cells written (and nothing for cells out of view); what stands on
// screen afterwards must still be exactly what a full paint gives, also scrolled, for cells under
// the fixed row and column, and for a cell written while out of view once it scrolls in.

#include "widgets/string_grid.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

namespace {

// What the window's backing store holds where the grid stands.
QImage OnScreen(TAdvStringGrid &grid)
{
    QWidget *top = grid.window();
    const QPixmap whole = top->screen()->grabWindow(top->winId());
    const QRect where(grid.mapTo(top, QPoint(0, 0)), grid.size());
    return whole.copy(where).toImage().convertToFormat(QImage::Format_RGB32);
}

// A full paint of the grid as it stands now.
QImage FullPaint(TAdvStringGrid &grid)
{
    return grid.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

class PaintRegions : public QObject {
public:
    QRegion painted;
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent *>(e)->region();
            ++paints;
        }
        return false;
    }
};

} // namespace

class GridRepaintTest : public QObject {
    Q_OBJECT

private slots:
    void screenMatchesAFullPaintAfterEveryWrite()
    {
        TAdvStringGrid grid(14, 300);
        for (int c = 0; c < 14; ++c)
            grid.SetColWidth(c, c == 1 ? 130 : 65);
        grid.SetHeaderRowHeight(40);
        grid.SetBanding(true, QColor(239, 233, 224), QColor());
        grid.OnGetAlignment = [](QObject *, int row, int col, Qt::Alignment &h, Qt::Alignment &) {
            if (row == 0 || col == 0)
                h = Qt::AlignHCenter;
        };
        for (int r = 0; r < 300; ++r)
            for (int c = 0; c < 14; ++c)
                grid.SetCellEx(c, r, QStringLiteral("%1.%2").arg(r).arg(c));
        grid.resize(520, 330);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.verticalScrollBar()->setValue(40);     // rows 41.. in view
        grid.horizontalScrollBar()->setValue(100);  // column 1 half under the fixed column
        QCoreApplication::processEvents();
        QCOMPARE(OnScreen(grid), FullPaint(grid));

        PaintRegions regions;
        grid.viewport()->installEventFilter(&regions);
        struct Write {
            int col, row;
        };
        const Write writes[] = {
            {5, 42},   // in view
            {1, 43},   // partly under the fixed column
            {0, 44},   // a row number
            {7, 0},    // a header
            {3, 200},  // out of view below
            {13, 41},  // out of view to the right
        };
        for (const Write &w : writes)
            grid.SetCellEx(w.col, w.row, QStringLiteral("new %1/%2").arg(w.col).arg(w.row));
        QCoreApplication::processEvents();
        // One paint, of the cells written in view only: nothing below row 44 (the header is 40
        // pixels high, rows 41 to 44 take 24 each).
        QCOMPARE(regions.paints, 1);
        QVERIFY(!regions.painted.isEmpty());
        QVERIFY(regions.painted.boundingRect().bottom() < 40 + 4 * 24);
        QCOMPARE(OnScreen(grid), FullPaint(grid));

        // Writing a cell out of view paints nothing; it shows once scrolled in.
        regions.paints = 0;
        grid.SetCellEx(3, 201, QStringLiteral("later"));
        QCoreApplication::processEvents();
        QCOMPARE(regions.paints, 0);
        grid.verticalScrollBar()->setValue(190);
        grid.horizontalScrollBar()->setValue(500);
        QCoreApplication::processEvents();
        QCOMPARE(OnScreen(grid), FullPaint(grid));
        grid.SetCellEx(13, 195, QStringLiteral("right edge"));
        grid.SetCellEx(12, 196, QString());
        QCoreApplication::processEvents();
        QCOMPARE(OnScreen(grid), FullPaint(grid));
    }
};

QTEST_MAIN(GridRepaintTest)
#include "grid_repaint_test.moc"
