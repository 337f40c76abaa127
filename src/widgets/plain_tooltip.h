#pragma once
// A tooltip shows exactly its text: Qt takes a text that looks like markup for markup, so a file
// or device name holding "<b>" would change how the tip reads.

#include <QString>
#include <QTextDocument>

inline QString PlainToolTip(const QString &text)
{
    // A text Qt would take for plain stays as it is.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}
