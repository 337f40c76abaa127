#include "widgets/elided_label.h"

#include "widgets/plain_tooltip.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>

namespace {

constexpr int kIconGap = 4;

bool IsDark(const QColor &background)
{
    return background.lightness() < 128;
}

} // namespace

TElidedLabel::TElidedLabel(QWidget *parent) : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
}

QColor TElidedLabel::SeverityColor(Severity severity, const QColor &background, const QColor &text)
{
    // Each pair keeps at least 4.5:1 against a light (#f0f0f0) or a dark (#2d2d30) window.
    const bool dark = IsDark(background);
    switch (severity) {
    case Severity::Good:
        return dark ? QColor(111, 220, 140) : QColor(25, 115, 50);
    case Severity::Warning:
        return dark ? QColor(241, 194, 27) : QColor(138, 90, 0);
    case Severity::Problem:
        return dark ? QColor(255, 131, 137) : QColor(176, 0, 0);
    case Severity::None:
        break;
    }
    return text;
}

void TElidedLabel::SetFullText(const QString &text, qsizetype keepFrom)
{
    if (text == full_ && keepFrom == keepFrom_)
        return;
    full_ = text;
    keepFrom_ = keepFrom;
    setToolTip(PlainToolTip(text));
    Elide();
}

void TElidedLabel::SetSeverity(Severity severity)
{
    if (severity == severity_)
        return;
    severity_ = severity;
    QFont f = font();
    f.setBold(severity == Severity::Problem);
    setFont(f);
    // Room for the icon at the start.
    setContentsMargins(severity == Severity::None ? 0 : IconSide() + kIconGap, 0, 0, 0);
    Elide();
    update();
}

void TElidedLabel::SetMaxLines(int lines)
{
    maxLines_ = std::max(1, lines);
    Elide();
}

int TElidedLabel::IconSide() const
{
    return std::max(8, QFontMetrics(font()).height() - 2);
}

QSize TElidedLabel::minimumSizeHint() const
{
    const int lines = std::max<int>(1, int(lines_.size()));
    const QMargins m = contentsMargins();
    return QSize(0, lines * fontMetrics().lineSpacing() + m.top() + m.bottom() + 2 * margin());
}

QSize TElidedLabel::sizeHint() const
{
    return QSize(QLabel::sizeHint().width(), minimumSizeHint().height());
}

void TElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    Elide();
}

void TElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        Elide();
}

void TElidedLabel::Elide()
{
    const QFontMetrics fm(font());
    const int width = std::max(0, contentsRect().width());
    QStringList lines;
    if (keepFrom_ >= 0 && keepFrom_ <= full_.size()) {
        // The end whole, the start cut in its middle; with no room even for the end, the end cut.
        const QString tail = full_.mid(keepFrom_);
        const int room = width - fm.horizontalAdvance(tail);
        if (fm.horizontalAdvance(full_) <= width)
            lines << full_;
        else if (room > fm.horizontalAdvance(QStringLiteral("…")) * 3)
            lines << fm.elidedText(full_.left(keepFrom_), Qt::ElideMiddle, room) + tail;
        else
            lines << fm.elidedText(tail, Qt::ElideRight, width);
    } else if (maxLines_ <= 1 || fm.horizontalAdvance(full_) <= width) {
        lines << fm.elidedText(full_, Qt::ElideRight, width);
    } else {
        // Broken at spaces into lines; the last one allowed takes the rest, cut.
        QTextLayout layout(full_, font());
        layout.beginLayout();
        qsizetype restFrom = -1;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            if (lines.size() + 1 == maxLines_) {
                restFrom = line.textStart();
                break;
            }
            lines << full_.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        if (restFrom >= 0)
            lines << fm.elidedText(full_.mid(restFrom), Qt::ElideRight, width);
    }
    const bool linesChanged = lines.size() != lines_.size();
    lines_ = lines;
    const QString shown = lines.join(QLatin1Char('\n'));
    if (shown != text())
        setText(shown);
    if (linesChanged)
        updateGeometry();
}

void TElidedLabel::paintEvent(QPaintEvent *event)
{
    if (severity_ == Severity::None) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor background = palette().color(backgroundRole());
    const QColor color = SeverityColor(severity_, background, palette().color(foregroundRole()));
    // The icon: a disc in the severity's colour with its sign in the background's, so that it
    // tells the severity by its shape too.
    const int side = IconSide();
    const QRectF disc(1, (height() - side) / 2.0, side, side);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(disc);
    QPen sign(background, std::max(1.5, side / 7.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(sign);
    p.setBrush(Qt::NoBrush);
    const QPointF c = disc.center();
    const double r = side / 4.0;
    switch (severity_) {
    case Severity::Good: {
        QPainterPath tick;
        tick.moveTo(c + QPointF(-r, 0));
        tick.lineTo(c + QPointF(-r / 3, r * 0.8));
        tick.lineTo(c + QPointF(r, -r * 0.8));
        p.drawPath(tick);
        break;
    }
    case Severity::Warning:
        p.drawLine(c + QPointF(0, -r * 1.1), c + QPointF(0, r * 0.3));
        p.drawPoint(c + QPointF(0, r * 1.0));
        break;
    case Severity::Problem:
        p.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
        p.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
        break;
    case Severity::None:
        break;
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(color);
    p.setFont(font());
    p.drawText(contentsRect(), int(alignment()), text());
}
