#pragma once
// A table of texts (the first row its header) as a spreadsheet takes it: tab-separated text for
// the clipboard, or CSV as Lithuanian spreadsheets expect it (UTF-8, ';' between cells, a header
// row). The cells keep their texts exactly; numbers already carry a '.' decimal point.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

using TextTable = QList<QStringList>;

// A cell on one line: its tabs and line breaks become blanks.
QString FlatCell(QString cell);

// One line per row ('\n' after each), cells separated by tabs. A tab or line break inside a cell
// (none of the tool's texts has one) becomes a blank, so that it cannot shift the cells.
QString TableToTsv(const TextTable &table);

// UTF-8 with a byte order mark (so that a spreadsheet on Windows does not take it for the local
// code page), ';' between cells, CRLF after each row; a cell holding ';', '"' or a line break is
// quoted, with its '"' doubled.
QByteArray TableToCsv(const TextTable &table);

struct CsvRecords {
    TextTable rows;          // blank lines left out
    QList<int> lines;        // the line each row starts on, 1-based
    QString error;           // the whole file refused: why, in the operator's words
};

// Reads CSV as spreadsheets write it: with or without a byte order mark, LF or CRLF, quoted cells
// (line breaks inside allowed), cells separated by ';' or, when the first line has none, by a tab
// or ','. Refuses text that is not UTF-8, an unclosed quote and more than `maxRows` rows.
CsvRecords ParseCsv(const QByteArray &bytes, int maxRows);
