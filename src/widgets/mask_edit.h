#pragma once
// TMaskEdit: a short edit field with an input mask; the IP octet fields take up to three digits
// with blanks as placeholders.
//
// In octet mode (the IP fields) it takes a whole number 0 to 255 only: a keystroke that would
// make more is refused. A dotted address typed or pasted into it is not refused but handed on
// with SpreadRequested, so that the window can fill this field and the ones after it; a '.' typed
// after an octet does the same and so moves on to the next field.

#include <QLineEdit>
#include <QStringList>

class TMaskEdit : public QLineEdit {
    Q_OBJECT
public:
    // digits: the number of digit places (3 for an IP octet).
    explicit TMaskEdit(int digits, QWidget *parent = nullptr);

    // The text as typed, placeholders removed (may hold inner blanks if the operator left gaps).
    QString Text() const;
    void SetText(const QString &text);
    // Octet mode: 0..255, dotted text handed on (see above).
    void SetOctetMode();

signals:
    // The parts of a dotted address typed or pasted here, first for this field.
    void SpreadRequested(const QStringList &parts);

private:
    QString accepted_;
    bool octetMode_ = false;   // the last octet text, restored when a dotted text cannot be spread
};
