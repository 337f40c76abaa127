#include "widgets/quiet_scroll_bar.h"

TQuietScrollBar::TQuietScrollBar(Qt::Orientation orientation, QWidget *parent) : QScrollBar(orientation, parent)
{
}

void TQuietScrollBar::sliderChange(SliderChange change)
{
    if (change == SliderStepsChange) {
        // With nothing to scroll the handle fills the groove whatever the page step is.
        const bool unchanged = singleStep() == shownSingleStep_ && pageStep() == shownPageStep_;
        shownSingleStep_ = singleStep();
        shownPageStep_ = pageStep();
        if (unchanged || minimum() == maximum())
            return;
    }
    QScrollBar::sliderChange(change);
}
