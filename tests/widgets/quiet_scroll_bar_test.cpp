// A quiet scroll bar repaints only where a change moved its handle, and a tall one in bands; what
// stands on screen after each change must still be what a full paint draws, in either orientation
// and for every kind of change: the range growing a line at a time, the page step, the value,
// jumps to either end, nothing left to scroll.

#include "widgets/quiet_scroll_bar.h"

#include <QImage>
#include <QPaintEvent>
#include <QScrollBar>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {

// What the window's backing store holds where the bar stands.
QImage OnScreen(QWidget &widget)
{
    QWidget *top = widget.window();
    const QPixmap whole = top->screen()->grabWindow(top->winId());
    return whole.copy(QRect(widget.mapTo(top, QPoint(0, 0)), widget.size())).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage FullPaint(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

class PaintedArea : public QObject {
public:
    qint64 pixels = 0;
    QRegion region;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            for (const QRect &r : static_cast<QPaintEvent *>(e)->region())
                pixels += qint64(r.width()) * r.height();
            region += static_cast<QPaintEvent *>(e)->region();
        }
        return false;
    }
};

struct Change {
    int maximum;
    int pageStep;
    int value;
};

} // namespace

class QuietScrollBarTest : public QObject {
    Q_OBJECT

private slots:
    void screenMatchesAFullPaintAfterEveryChange_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::newRow("vertical") << int(Qt::Vertical);
        QTest::newRow("horizontal") << int(Qt::Horizontal);
    }

    void screenMatchesAFullPaintAfterEveryChange()
    {
        QFETCH(int, orientation);
        const bool vertical = orientation == Qt::Vertical;
        QWidget window;
        window.resize(720, 560);
        TQuietScrollBar bar(Qt::Orientation(orientation), &window);
        bar.setGeometry(vertical ? QRect(10, 10, 16, 530) : QRect(10, 10, 700, 16));
        bar.setRange(0, 10);
        bar.setPageStep(37);
        QScrollBar plain(Qt::Orientation(orientation), &window);
        plain.setGeometry(vertical ? QRect(40, 10, 16, 530) : QRect(10, 40, 700, 16));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PaintedArea area;
        bar.installEventFilter(&area);

        const Change changes[] = {
            {11, 37, 11}, {12, 37, 12}, {13, 37, 13},   // a log growing a line at a time, following its end
            {13, 37, 0},  {13, 37, 13},                 // to the top and back
            {60, 37, 30}, {61, 40, 31},                 // range, page step and value at once
            {0, 37, 0},   {200, 37, 200},               // nothing to scroll; a small handle
            {200, 37, 100}, {200, 37, 101},             // a small handle moved a little
        };
        const qint64 whole = qint64(bar.width()) * bar.height();
        // The far end of either arrow, clear of the handle's edge.
        const QRect subArrow = vertical ? QRect(0, 0, bar.width(), 5) : QRect(0, 0, 5, bar.height());
        const QRect addArrow = vertical ? QRect(0, bar.height() - 5, bar.width(), 5)
                                        : QRect(bar.width() - 5, 0, 5, bar.height());
        for (const Change &change : changes) {
            area.pixels = 0;
            area.region = QRegion();
            const bool wasAtStart = bar.value() == bar.minimum(), wasAtEnd = bar.value() == bar.maximum();
            bar.setRange(0, change.maximum);
            bar.setPageStep(change.pageStep);
            bar.setValue(change.value);
            QTest::qWait(20);
            const qint64 painted = area.pixels;   // before the full paint below adds its own
            const QRegion paintedRegion = area.region;
            const QString step = QStringLiteral("%1 %2 %3").arg(change.maximum).arg(change.pageStep).arg(change.value);
            QVERIFY2(OnScreen(bar) == FullPaint(bar), qPrintable(step));
            // Drawn in bands, the bar looks as a plain one does.
            plain.setRange(0, change.maximum);
            plain.setPageStep(change.pageStep);
            plain.setValue(change.value);
            QVERIFY2(FullPaint(bar) == FullPaint(plain), qPrintable(step));
            // The arrows are left alone unless the value reached or left an end (as a view
            // following its end while its range grows).
            if (wasAtStart == (bar.value() == bar.minimum()) && wasAtEnd == (bar.value() == bar.maximum())) {
                QVERIFY2(!paintedRegion.intersects(subArrow) && !paintedRegion.intersects(addArrow), qPrintable(step));
            }
            if (change.maximum == 200 && change.value == 101)
                QVERIFY2(painted < whole / 3, qPrintable(QStringLiteral("%1 of %2").arg(painted).arg(whole)));
        }
        // The same steps again change nothing on screen and repaint nothing.
        area.pixels = 0;
        bar.setPageStep(bar.pageStep());
        bar.setSingleStep(bar.singleStep());
        QTest::qWait(20);
        QCOMPARE(area.pixels, qint64(0));
    }
};

QTEST_MAIN(QuietScrollBarTest)
#include "quiet_scroll_bar_test.moc"
