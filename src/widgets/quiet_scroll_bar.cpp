#include "widgets/quiet_scroll_bar.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <algorithm>

namespace {

// The raster engine splits a fill of 96 pixel rows or more over its threads.
constexpr int kBandDeviceRows = 90;

// The application's style, drawing a quiet bar band by band, each into an image of the band's
// size (which clips whatever the style draws, its own clips too) copied into place: the same
// pixels, on this thread.
class BandedStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        const auto *bar = control == CC_ScrollBar ? qobject_cast<const TQuietScrollBar *>(widget) : nullptr;
        const qreal ratio = bar ? std::max(1.0, bar->devicePixelRatioF()) : 1.0;
        const int band = std::max(8, int(kBandDeviceRows / ratio));
        const QRegion area = bar ? bar->PaintArea() & option->rect : QRegion();
        if (!bar || option->rect.height() <= band || area.isEmpty()) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const QBrush background = bar->palette().brush(bar->backgroundRole());
        for (const QRect &rect : area) {
            QImage image(QSize(rect.width(), std::min(band, rect.height())) * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            for (int top = rect.top(); top <= rect.bottom(); top += band) {
                const QRect part(rect.left(), top, rect.width(), std::min(band, rect.bottom() + 1 - top));
                {
                    QPainter bandPainter(&image);
                    bandPainter.fillRect(QRect(QPoint(), part.size()), background);
                    bandPainter.translate(-part.topLeft());
                    bandPainter.setFont(painter->font());
                    bandPainter.setPen(painter->pen());
                    bandPainter.setBrush(painter->brush());
                    bandPainter.setBackground(painter->background());
                    bandPainter.setLayoutDirection(painter->layoutDirection());
                    bandPainter.setRenderHints(painter->renderHints());
                    QProxyStyle::drawComplexControl(control, option, &bandPainter, widget);
                }
                painter->save();
                painter->setCompositionMode(QPainter::CompositionMode_Source);
                painter->drawImage(part.topLeft(), image, QRect(QPoint(), part.size() * ratio));
                painter->restore();
            }
        }
    }
};

// One for every quiet bar, over an instance of the application's own style; it goes with the
// application.
QStyle *SharedBandedStyle()
{
    static QPointer<QStyle> shared;
    if (!shared) {
        const QString name = QApplication::style() ? QApplication::style()->name() : QString();
        auto *style = new BandedStyle(name.isEmpty() ? nullptr : QStyleFactory::create(name));
        style->setParent(QCoreApplication::instance());
        shared = style;
    }
    return shared;
}

} // namespace

TQuietScrollBar::TQuietScrollBar(Qt::Orientation orientation, QWidget *parent) : QScrollBar(orientation, parent)
{
    setStyle(SharedBandedStyle());
    // Opaque, so that nothing behind it is painted with it: filled first with the window colour,
    // the colour that was behind it.
    setAutoFillBackground(true);
}

void TQuietScrollBar::InstallOn(QAbstractScrollArea *area)
{
    area->setHorizontalScrollBar(new TQuietScrollBar(Qt::Horizontal));
    area->setVerticalScrollBar(new TQuietScrollBar(Qt::Vertical));
    // An item view follows its scroll bars through connections it made when it was built; the
    // bars that replace them get the same.
    if (auto *view = qobject_cast<QAbstractItemView *>(area)) {
        QObject::connect(view->verticalScrollBar(), SIGNAL(actionTriggered(int)), view,
                         SLOT(verticalScrollbarAction(int)));
        QObject::connect(view->horizontalScrollBar(), SIGNAL(actionTriggered(int)), view,
                         SLOT(horizontalScrollbarAction(int)));
        // The view's own handler of a moved bar asks where the mouse pointer is (a round trip to
        // the display server) to update what it hovers: only worth it with the pointer over it.
        for (QScrollBar *bar : {view->verticalScrollBar(), view->horizontalScrollBar()}) {
            const char *slot = bar->orientation() == Qt::Vertical ? "verticalScrollbarValueChanged"
                                                                    : "horizontalScrollbarValueChanged";
            QObject::connect(bar, &QAbstractSlider::valueChanged, view, [view, bar, slot](int value) {
                QAbstractItemModel *model = view->model();
                if (view->viewport()->underMouse() || !model)
                    QMetaObject::invokeMethod(view, slot, Qt::DirectConnection, Q_ARG(int, value));
                else if (value == bar->maximum() && model->canFetchMore(view->rootIndex()))
                    model->fetchMore(view->rootIndex());
            });
        }
    }
    // The area lays its scroll bars out again, and repaints both whole, after every change of a
    // range (a queued private slot). Only a bar that has to appear or go needs that; where the
    // slot is not there, the area keeps its own way.
    if (area->metaObject()->indexOfSlot("_q_showOrHideScrollBars()") < 0)
        return;
    for (QScrollBar *bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
        QObject::disconnect(bar, SIGNAL(rangeChanged(int,int)), area, SLOT(_q_showOrHideScrollBars()));
        QObject::connect(
            bar, &QAbstractSlider::rangeChanged, area,
            [area, bar] {
                const Qt::ScrollBarPolicy policy = bar->orientation() == Qt::Vertical
                                                       ? area->verticalScrollBarPolicy()
                                                       : area->horizontalScrollBarPolicy();
                const bool wanted = policy == Qt::ScrollBarAlwaysOn
                                    || (policy == Qt::ScrollBarAsNeeded && bar->minimum() < bar->maximum());
                const QWidget *container = bar->parentWidget();
                if (container && container->isHidden() == wanted) {
                    QEvent relayout(QEvent::LayoutRequest);
                    QCoreApplication::sendEvent(area, &relayout);
                }
            },
            Qt::QueuedConnection);
    }
}

QRect TQuietScrollBar::PartRect(QStyle::SubControl part) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, part, this);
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
    if (change == SliderOrientationChange || shownHandle_.isEmpty()) {
        QScrollBar::sliderChange(change);
        return;
    }
    // The groove between the handle's old and new places is drawn again with them (and the few
    // pixels around them where a style draws the handle's edge); the arrows too, which a style
    // may grey out at either end.
    // The arrows only when the value has reached or left an end once the changes at hand are
    // done: a view following its end sets a new range (the value short of the end for a moment)
    // and then the value.
    constexpr int edge = 3;
    const QRect handle = PartRect(QStyle::SC_ScrollBarSlider);
    update(QRegion(handle.adjusted(-edge, -edge, edge, edge)) + shownHandle_.adjusted(-edge, -edge, edge, edge));
    shownHandle_ = handle;
    if (!arrowCheckQueued_ && ArrowsStale()) {
        arrowCheckQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                arrowCheckQueued_ = false;
                if (ArrowsStale())
                    update(QRegion(PartRect(QStyle::SC_ScrollBarAddLine)) + PartRect(QStyle::SC_ScrollBarSubLine));
            },
            Qt::QueuedConnection);
    }
}

bool TQuietScrollBar::ArrowsStale() const
{
    return (value() == minimum()) != arrowsAtMinimum_ || (value() == maximum()) != arrowsAtMaximum_;
}

void TQuietScrollBar::paintEvent(QPaintEvent *event)
{
    paintArea_ = event->region();
    QScrollBar::paintEvent(event);
    paintArea_ = QRegion();
    shownHandle_ = PartRect(QStyle::SC_ScrollBarSlider);
    if (event->region().contains(PartRect(QStyle::SC_ScrollBarAddLine))
        && event->region().contains(PartRect(QStyle::SC_ScrollBarSubLine))) {
        arrowsAtMinimum_ = value() == minimum();
        arrowsAtMaximum_ = value() == maximum();
    }
}

void TQuietScrollBar::resizeEvent(QResizeEvent *event)
{
    shownHandle_ = QRect();
    QScrollBar::resizeEvent(event);
}
