#pragma once
// mv3ctl find: looks for a converter on a serial port (every speed and parity the converter's port
// can be set to), at a host's unit ids, or on a range of a host's ports, and says which link
// reaches it. Only reads are sent.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// "1-247,255" as a list in the order written; empty with *error set when it is not one, or when
// a number falls outside low..high, or the list would hold more than `most`.
std::optional<QList<int>> ParseNumberRanges(const QString &text, int low, int high, QString *error, int most = 65536);

// Runs the command; the exit status (0 a converter found, 1 none, 64 a wrong command line).
int RunFind(const QStringList &arguments);
