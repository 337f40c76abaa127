#pragma once
// TQuietScrollBar: a scroll bar for views that grow a line at a time (the capture log, the traffic
// log). It repaints only what a change moved: nothing when a view sets the same steps again (a
// plain text view does after every appended line), else the handle's old and new places, and the
// arrows when the value reached or left an end. A tall bar is drawn in bands of under a hundred
// pixel rows: Qt's raster engine spreads a taller fill over a pool of threads, whose wake-ups cost
// far more than a scroll bar's fills.

#include <QRect>
#include <QRegion>
#include <QScrollBar>
#include <QStyle>

class QAbstractScrollArea;

class TQuietScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit TQuietScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

    // Gives `area` quiet scroll bars and keeps it from laying out and repainting both of them
    // whenever a range changes: it lays them out again only when one has to appear or go.
    static void InstallOn(QAbstractScrollArea *area);

    // The part of the bar the paint under way draws (the style draws it band by band).
    QRegion PaintArea() const { return paintArea_; }

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect PartRect(QStyle::SubControl part) const;
    bool ArrowsStale() const;

    int shownSingleStep_ = -1;
    int shownPageStep_ = -1;
    QRect shownHandle_;   // where the handle was last drawn (empty: not known)
    // Whether the value stood at either end when the arrows were last drawn.
    bool arrowsAtMinimum_ = false;
    bool arrowsAtMaximum_ = false;
    bool arrowCheckQueued_ = false;
    QRegion paintArea_;
};
