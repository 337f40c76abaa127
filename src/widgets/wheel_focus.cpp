#include "widgets/wheel_focus.h"

#include <QEvent>
#include <QWidget>

namespace {

class FocusedWheelOnly : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        const auto *field = static_cast<QWidget *>(watched);
        if (field->hasFocus())
            return false;
        // Ignored and taken: Qt hands a wheel that was not accepted on to the parents, the
        // page's scroll area among them.
        event->ignore();
        return true;
    }
};

} // namespace

void TakeWheelOnlyWithFocus(QWidget *field)
{
    // Keyboard and click still give it the focus; the wheel passing over does not.
    if (field->focusPolicy() == Qt::WheelFocus)
        field->setFocusPolicy(Qt::StrongFocus);
    field->installEventFilter(new FocusedWheelOnly(field));
}
