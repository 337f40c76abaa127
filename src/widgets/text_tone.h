#pragma once
// The text of a group and of everything in it (its title, labels, radio buttons, the numbers of
// its spin boxes) in one of the desktop palette's tones. Through the palette, not a style sheet:
// a style sheet sends every widget inside through the much slower style-sheet polishing and
// painting (several milliseconds of the window's start for its greyed groups).

class QWidget;

enum class TextTone {
    Normal,   // the palette's own text colours
    Greyed,   // the palette's Mid role
    Link,     // the palette's Link role
};

// Follows a later change of the desktop's palette.
void SetTextTone(QWidget *group, TextTone tone);
TextTone TextToneOf(const QWidget *group);
