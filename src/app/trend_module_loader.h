#pragma once
// The trend window's module (Qt Charts and what it brings), loaded when a trend is first asked
// for, so that no start of the program loads the plotting libraries.

class QString;
class QWidget;
class TrendWindow;

// A new trend window owned by parent; null with the reason in *error when the module cannot be
// loaded or is not the one this program was built with.
TrendWindow *CreateTrendWindow(QWidget *parent, QString *error);
