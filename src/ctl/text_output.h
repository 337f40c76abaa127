#pragma once
// Tables on a terminal or in a file: columns padded to their widest cell, two blanks apart.

#include <QList>
#include <QStringList>
#include <cstdio>

using TextRows = QList<QStringList>;

// A cell's line breaks and tabs become blanks, so that a row stays one line.
void PrintColumns(FILE *to, const TextRows &rows);
QString FormatColumns(const TextRows &rows);
