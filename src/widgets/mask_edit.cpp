#include "widgets/mask_edit.h"

TMaskEdit::TMaskEdit(int digits, QWidget *parent) : QLineEdit(parent)
{
    // '0' admits a digit but does not require one; blanks stand for the places left empty.
    setInputMask(QString(qMax(1, digits), u'0') + QStringLiteral("; "));
}

QString TMaskEdit::Text() const
{
    QString text = displayText();
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == u' ')
        ++first;
    while (last > first && text.at(last - 1) == u' ')
        --last;
    return text.mid(first, last - first);
}

void TMaskEdit::SetText(const QString &text)
{
    setText(text);
}
