#pragma once
// The window's message boxes, as every caller opens them (the window, the screenshot mode).

#include "app/main_window.h"

#include <QMessageBox>
#include <memory>

// A box for `message` with the icon and buttons given: its texts shown exactly as they are (plain
// text, unless the message is markup the window built itself), each wrapped to fit the screen the
// box opens on, never cut at its edge.
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget *parent, const ShownMessage &message, QMessageBox::Icon icon,
                                            QMessageBox::StandardButtons buttons);
