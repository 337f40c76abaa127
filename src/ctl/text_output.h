#pragma once
// Tables on a terminal or in a file: columns padded to their widest cell, two blanks apart.

#include <QList>
#include <QStringList>
#include <cstdio>

using TextRows = QList<QStringList>;

// A cell's line breaks and tabs become blanks, so that a row stays one line.
// False when the output could not take it (*error says why).
bool PrintColumns(FILE *to, const TextRows &rows, QString *error = nullptr);
QString FormatColumns(const TextRows &rows);
