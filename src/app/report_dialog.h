#pragma once
// The dialog of a report message: its text, the informative line under it, and its table (the
// first row the header), with a button that copies the table for a spreadsheet.

#include "app/main_window.h"

class QDialog;
class QWidget;

// Built, not shown: the window opens it modally; the documentation's pictures grab it.
QDialog *CreateReportDialog(QWidget *parent, const ShownMessage &message);
