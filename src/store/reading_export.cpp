/*
 * Writes chosen readings of a reading log as CSV, either to an open device or to a file.
 * ExportReadings writes the translated header row first. It then queries each meter's readings in
 * the time range, drops rows of other serial numbers, and writes that meter's rows before moving
 * to the next. ExportOutputProblem refuses an output that is the log itself or another SQLite
 * file. ExportReadingLogFile runs that check, opens the log, and writes the file through
 * WholeFileWriter, cancelling it on any failure.
 */
#include "store/reading_export.h"

#include "core/converter_registers.h"
#include "core/file_access.h"
#include "core/device_time.h"
#include "core/grid_captions.h"
#include "core/table_text.h"
#include "core/value_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QByteArray WithoutBom(QByteArray csv)
{
    // Only the header chunk may start with the UTF-8 byte order mark; later chunks are stripped so
    // the mark never appears in the middle of the text.
    if (csv.startsWith("\xEF\xBB\xBF"))
        csv.remove(0, 3);
    return csv;
}

} // namespace

bool ExportReadings(const ReadingLog &log, const ReadingExportChoice &choice, QIODevice *out, QString *error,
                    qint64 *rows)
{
    // Zeroed first so a caller sees 0 after any early failure; the real count is stored only after
    // every chunk is written.
    if (rows)
        *rows = 0;
    // Two leading columns, converter and serial, then the grid's current-values captions, matching
    // each row's layout below.
    QStringList header{QCoreApplication::translate("ReadingExport", "Keitiklis"),
                       QCoreApplication::translate("GridCaptions", MeterListCaptions[2])};
    for (const char *caption : CurrentValuesCaptions)
        header << QCoreApplication::translate("GridCaptions", caption);
    // A short write counts as failure: the device's error text is kept and the caller returns
    // false at once.
    const auto write = [&](const QByteArray &bytes) {
        if (out->write(bytes) == bytes.size())
            return true;
        *error = out->errorString();
        return false;
    };
    if (!write(choice.byteOrderMark ? TableToCsv({header}) : WithoutBom(TableToCsv({header}))))
        return false;
    QList<ReadingExportChoice::Meter> meters = choice.meters;
    // With no meters chosen, every meter the log lists is exported, each with its own serial.
    if (meters.isEmpty()) {
        for (const LoggedMeter &m : log.Meters())
            meters.append({m.converter, m.meterIndex, m.serial});
    }
    qint64 written = 0;
    for (const ReadingExportChoice::Meter &meter : meters) {
        // An index outside 0..MaxMeters-1, or from later than to, yields no rows for that meter
        // rather than an error.
        if (meter.meterIndex < 0 || meter.meterIndex >= MaxMeters || choice.from > choice.to)
            continue;
        // One query per meter keeps only that meter's readings in memory. Readings returns every
        // serial of the index, hence the serial filter below.
        const QList<LoggedReading> readings = log.Readings(meter.converter, {meter.meterIndex}, choice.from, choice.to);
        TextTable table;
        table.reserve(readings.size());
        for (const LoggedReading &r : readings) {
            if (!meter.serial.isEmpty() && r.serial != meter.serial)
                continue;
            const auto cells = CurrentValuesRow(r.meterIndex, true, r.values, DeviceTimeToDateTime(r.readTime));
            QStringList row{QString::number(r.converter), r.serial};
            for (const QString &cell : cells)
                row << cell;
            table << row;
        }
        if (!table.isEmpty() && !write(WithoutBom(TableToCsv(table))))
            return false;
        written += table.size();
    }
    if (rows)
        *rows = written;
    return true;
}

QString ExportOutputProblem(const QString &logPath, const QString &outPath)
{
    const QFileInfo out(outPath);
    if (!out.exists())
        return {};
    const QString shown = QDir::toNativeSeparators(outPath);
    const QFileInfo log(logPath);
    // The output exists here, so its canonical path is never empty and cannot match the empty one
    // a missing log would give.
    if (out.canonicalFilePath() == log.canonicalFilePath())
        return QCoreApplication::translate("ReadingExport",
                                           "%1 yra pats reikšmių žurnalas: eksportas jį pakeistų tekstu. Nurodykite kitą failą.")
            .arg(shown);
    if (out.isFile()) {
        QFile file(outPath);
        // The 16-byte SQLite header marks any SQLite database, not only a reading log.
        if (file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3\0", 16))
            return QCoreApplication::translate("ReadingExport",
                                               "%1 yra duomenų bazė (reikšmių žurnalas?): eksportas jos neperrašys. "
                                               "Nurodykite kitą failą.")
                .arg(shown);
    }
    return {};
}

bool ExportReadingLogFile(const QString &logPath, const ReadingExportChoice &choice, const QString &outPath,
                          QString *error, qint64 *rows)
{
    if (const QString problem = ExportOutputProblem(logPath, outPath); !problem.isEmpty()) {
        *error = problem;
        return false;
    }
    // Checked before Open because ReadingLog::Open creates an absent file, which would leave a new
    // empty log at a mistyped path.
    if (!QFileInfo(logPath).isFile()) {
        *error = QCoreApplication::translate("ReadingExport", "Žurnalo failo %1 nėra").arg(QDir::toNativeSeparators(logPath));
        return false;
    }
    ReadingLog log;
    if (!log.Open(logPath, error))
        return false;
    WholeFileWriter file(outPath);
    if (const QString why = file.Open(); !why.isEmpty()) {
        *error = why;
        return false;
    }
    QString written;
    // The device's own error lands in `written` and is reworded for outPath.
    if (!ExportReadings(log, choice, file.Device(), &written, rows)) {
        file.Cancel();
        *error = WriteFailureText(outPath, written);
        return false;
    }
    if (const QString why = file.Commit(); !why.isEmpty()) {
        *error = why;
        return false;
    }
    return true;
}
