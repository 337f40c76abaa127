#include "widgets/spin_field.h"

#include "widgets/wheel_focus.h"

#include <algorithm>
#include <cmath>

TSpinField::TSpinField(int minimum, int maximum, int value, QWidget *parent) : QSpinBox(parent)
{
    setRange(minimum, maximum);
    TakeWheelOnlyWithFocus(this);
    QSpinBox::setValue(value);
    connect(this, &QSpinBox::valueChanged, this, [this](int) { emit Change(this); });
}

void TSpinField::SetValue(double value)
{
    if (std::isnan(value))
        return;
    // Clamp as a double first so that a huge value cannot overflow the conversion.
    const double clamped = std::clamp(std::trunc(value), double(minimum()), double(maximum()));
    // Qt repaints the field (and what shows through it) even for the value it already shows;
    // reply handlers refresh every field after each read.
    if (int(clamped) == this->value() && cleanText() == textFromValue(int(clamped)))
        return;
    setValue(int(clamped));
}
