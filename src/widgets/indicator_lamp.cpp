#include "widgets/indicator_lamp.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

TIndicatorLamp::TIndicatorLamp(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    flashTimer_.setInterval(500);
    connect(&flashTimer_, &QTimer::timeout, this, [this] {
        flashPhase_ = !flashPhase_;
        update();
    });
}

void TIndicatorLamp::SetLit(bool lit)
{
    if (lit_ == lit)
        return;
    lit_ = lit;
    flashPhase_ = true;
    SetFlashing(flashing_);
    update();
}

void TIndicatorLamp::SetFlashing(bool flashing)
{
    flashing_ = flashing;
    const bool run = lit_ && flashing_;
    if (run && !flashTimer_.isActive()) {
        flashPhase_ = true;
        flashTimer_.start();
    } else if (!run) {
        flashTimer_.stop();
    }
    update();
}

void TIndicatorLamp::SetFlashRateHz(int hz)
{
    flashRateHz_ = std::max(1, hz);
    // One on and one off phase per cycle.
    flashTimer_.setInterval(std::max(1, 500 / flashRateHz_));
}

void TIndicatorLamp::SetColor(const QColor &color)
{
    color_ = color;
    update();
}

QSize TIndicatorLamp::sizeHint() const
{
    return QSize(16, 16);
}

void TIndicatorLamp::paintEvent(QPaintEvent *)
{
    const bool on = lit_ && (!flashing_ || flashPhase_);
    const QColor base = on ? color_ : QColor(58, 74, 60);
    const int d = std::max(4, std::min(width(), height()) - 2);
    const QRectF r((width() - d) / 2.0, (height() - d) / 2.0, d, d);

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(r.center() - QPointF(d / 5.0, d / 5.0), d * 0.7);
    g.setColorAt(0, on ? base.lighter(170) : base.lighter(130));
    g.setColorAt(1, on ? base : base.darker(130));
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(g);
    p.drawEllipse(r);
}
