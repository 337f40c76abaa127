#pragma once
// TMaskEdit: a short edit field with an input mask; the IP octet fields take up to three digits
// with blanks as placeholders.

#include <QLineEdit>

class TMaskEdit : public QLineEdit {
    Q_OBJECT
public:
    // digits: the number of digit places (3 for an IP octet).
    explicit TMaskEdit(int digits, QWidget *parent = nullptr);

    // The text as typed, placeholders removed (may hold inner blanks if the operator left gaps).
    QString Text() const;
    void SetText(const QString &text);
};
