#pragma once
// TSpinField: a whole-number field with up/down buttons that keeps its value within its limits.
// Setting a value from code clamps it to the limits and raises Change like an operator's edit.
// The mouse wheel changes it only while it has the focus; passing over, the wheel scrolls the page.

#include <QSpinBox>

class TSpinField : public QSpinBox {
    Q_OBJECT
public:
    TSpinField(int minimum, int maximum, int value, QWidget *parent = nullptr);

    double Value() const { return value(); }
    void SetValue(double value);       // fraction dropped, clamped to the limits

signals:
    void Change(QObject *sender);
};
