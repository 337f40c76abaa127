#pragma once
// A stretch of the reading log as CSV, as the current-values grid exports it: the same captions
// and number texts, one row per reading, led by the converter's factory number and the meter's
// serial number. Streamed meter by meter, so that a long log never lies in memory whole.

#include "store/reading_log.h"

#include <QList>
#include <QString>

class QIODevice;

struct ReadingExportChoice {
    struct Meter {
        uint32_t converter = 0;
        int meterIndex = 0;
        QString serial;          // empty: every serial number the index had
    };
    QList<Meter> meters;         // empty: every meter of the log
    uint32_t from = 0;           // read times (the converter's seconds), both ends included
    uint32_t to = UINT32_MAX;
    bool byteOrderMark = true;   // a file's, for spreadsheets; standard output takes none
};

// The header row (translated as the grid's), then every reading chosen, ordered by converter,
// meter and read time. False with the reason; rows: how many readings were written.
bool ExportReadings(const ReadingLog &log, const ReadingExportChoice &choice, QIODevice *out, QString *error,
                    qint64 *rows = nullptr);
// Why `outPath` may not take an export of the log at `logPath` (empty: it may): it is the log
// itself, or another reading log (an SQLite file), which the export would replace with text.
QString ExportOutputProblem(const QString &logPath, const QString &outPath);
// Opens the log at `logPath` for the export (on the calling thread) and writes `outPath` whole or
// not at all.
bool ExportReadingLogFile(const QString &logPath, const ReadingExportChoice &choice, const QString &outPath,
                          QString *error, qint64 *rows = nullptr);
