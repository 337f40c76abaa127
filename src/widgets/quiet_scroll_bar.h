#pragma once
// TQuietScrollBar: a scroll bar that repaints only when something it shows changed. A plain text
// view sets its scroll bars' page step again after every appended line (to the number of lines
// while they all fit), and a plain scroll bar repaints itself, and the frame behind it, for every
// such call, whether it changes the picture or not.

#include <QScrollBar>

class TQuietScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit TQuietScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;

private:
    int shownSingleStep_ = -1;
    int shownPageStep_ = -1;
};
