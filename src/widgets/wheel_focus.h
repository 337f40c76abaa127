#pragma once
// A field that takes the mouse wheel only while it has the focus. A spin field or a choice on a
// page that scrolls would otherwise change under a wheel that passes over it on its way down the
// page (a restart period 3600 turned into 3605, then sent with its group): without the focus the
// wheel goes on to the page, and the wheel alone no longer gives the field the focus.

class QWidget;

void TakeWheelOnlyWithFocus(QWidget *field);
