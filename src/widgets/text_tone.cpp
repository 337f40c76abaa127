#include "widgets/text_tone.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QWidget>

namespace {

const char ToneProperty[] = "mv3TextTone";
// While a tone is being given (its own palette change comes back synchronously).
bool applying = false;

void Apply(QWidget *group, TextTone tone)
{
    applying = true;
    if (tone == TextTone::Normal) {
        group->setPalette(QPalette());   // nothing of its own: the palette it inherits
    } else {
        const QPalette inherited =
            group->parentWidget() ? group->parentWidget()->palette() : QApplication::palette(group);
        const QColor colour = inherited.color(tone == TextTone::Link ? QPalette::Link : QPalette::Mid);
        QPalette own;
        own.setColor(QPalette::WindowText, colour);
        own.setColor(QPalette::Text, colour);
        group->setPalette(own);
    }
    applying = false;
}

// Gives the tone again from the new palette when the one the group inherits changes (the
// desktop's): the change comes down from the window, its parent already holding the new one.
class ToneKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange && !applying && watched->isWidgetType()) {
            auto *group = static_cast<QWidget *>(watched);
            const TextTone tone = TextToneOf(group);
            if (tone != TextTone::Normal)
                Apply(group, tone);
        }
        return false;
    }
};

} // namespace

void SetTextTone(QWidget *group, TextTone tone)
{
    if (!group->property(ToneProperty).isValid())
        group->installEventFilter(new ToneKeeper(group));
    group->setProperty(ToneProperty, int(tone));
    Apply(group, tone);
}

TextTone TextToneOf(const QWidget *group)
{
    const QVariant tone = group->property(ToneProperty);
    return tone.isValid() ? TextTone(tone.toInt()) : TextTone::Normal;
}
