#pragma once
// The meter list as CSV: the file a "Skaitiklių sąrašas" export writes, read back into the
// meter table. Each line is checked by the rules a typed cell must pass; a line that fails is
// left out and told, with its number and why.

#include "core/table_text.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Lines of a file beyond which it is no meter list (a list holds at most 250).
inline constexpr int MaxMeterListCsvRows = 5000;

// A meter line as the table's cells will show it (index in decimal, the two address texts in
// upper-case hex).
struct ImportedMeter {
    QString index;
    QString serial;
    QString makerAndType;
};

struct RefusedLine {
    int line = 0;           // 1-based, in the file
    QString text;           // the line's cells as read (cut short when long)
    QString reason;
};

struct MeterListImport {
    QString error;          // the whole file refused (nothing imported): why
    QList<ImportedMeter> meters;
    QList<RefusedLine> refused;
};

// The first line names the columns ("Indeksas", "Sk. numeris", "Gamintojas ir tipas"; "Eil. Nr."
// and any other column is ignored), in any order. Each further line is one meter: the index takes
// digits only (0 to maxMeters - 1); the two address texts eight hex digits (letters taken in upper
// case, as the table's editor types them). Lines past the converter's maxMeters are refused.
MeterListImport ImportMeterListCsv(const QByteArray &bytes, int maxMeters);
