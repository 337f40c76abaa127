#include "store/reading_export.h"

#include "core/converter_registers.h"
#include "core/device_time.h"
#include "core/grid_captions.h"
#include "core/table_text.h"
#include "core/value_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QByteArray WithoutBom(QByteArray csv)
{
    if (csv.startsWith("\xEF\xBB\xBF"))
        csv.remove(0, 3);
    return csv;
}

} // namespace

bool ExportReadings(const ReadingLog &log, const ReadingExportChoice &choice, QIODevice *out, QString *error,
                    qint64 *rows)
{
    if (rows)
        *rows = 0;
    QStringList header{QCoreApplication::translate("ReadingExport", "Keitiklis"),
                       QCoreApplication::translate("GridCaptions", MeterListCaptions[2])};
    for (const char *caption : CurrentValuesCaptions)
        header << QCoreApplication::translate("GridCaptions", caption);
    const auto write = [&](const QByteArray &bytes) {
        if (out->write(bytes) == bytes.size())
            return true;
        *error = out->errorString();
        return false;
    };
    if (!write(choice.byteOrderMark ? TableToCsv({header}) : WithoutBom(TableToCsv({header}))))
        return false;
    QList<ReadingExportChoice::Meter> meters = choice.meters;
    if (meters.isEmpty()) {
        for (const LoggedMeter &m : log.Meters())
            meters.append({m.converter, m.meterIndex, m.serial});
    }
    qint64 written = 0;
    for (const ReadingExportChoice::Meter &meter : meters) {
        if (meter.meterIndex < 0 || meter.meterIndex >= MaxMeters || choice.from > choice.to)
            continue;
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

bool ExportReadingLogFile(const QString &logPath, const ReadingExportChoice &choice, const QString &outPath,
                          QString *error, qint64 *rows)
{
    if (!QFileInfo(logPath).isFile()) {
        *error = QCoreApplication::translate("ReadingExport", "Žurnalo failo %1 nėra").arg(QDir::toNativeSeparators(logPath));
        return false;
    }
    ReadingLog log;
    if (!log.Open(logPath, error))
        return false;
    QSaveFile file(outPath);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    if (!ExportReadings(log, choice, &file, error, rows)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
