#pragma once
// The report drawn on paper: A4 pages with the sections' tables breaking over pages (their header
// rows repeated), a footer with the page's number, into a PDF or onto a printer. Needs Qt Gui
// (fonts): mv3ctl makes a QGuiApplication on the offscreen platform for it.

#include "report/commissioning_report.h"

#include <QByteArray>
#include <QString>
#include <memory>

class QPagedPaintDevice;
class QTextDocument;

// The report as a text document laid out for pages `pageWidth` wide (the layout's units).
std::unique_ptr<QTextDocument> ReportTextDocument(const ReportDocument &report, qreal pageWidth);

// Draws the report on `device` (a PDF writer, a printer, a preview) as it is set up: its page
// size and margins are the device's. The number of pages drawn.
int PaintReport(const ReportDocument &report, QPagedPaintDevice *device);

// The report as an A4 PDF with its fonts embedded; empty with *error on a failure.
QByteArray ReportPdf(const ReportDocument &report, QString *error = nullptr);
