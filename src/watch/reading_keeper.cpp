/*
 * Keep turns each listed meter's current values in ConverterData into a LoggedReading stamped with
 * the tool's wall-clock seconds and gathers them into one cycle. In builds with MQTT, each reading
 * is published as it is built. The finished cycle then goes to the log and then to the sink.
 * Publishing therefore happens before the log is written, so a log failure does not take back what
 * the broker already got.
 */
#include "watch/reading_keeper.h"

#include "core/device_time.h"
#include "core/meter_address.h"
#include "store/reading_log.h"
#ifdef MV3_WITH_MQTT
#include "publish/mqtt_publisher.h"
#endif

#include <QDateTime>
#include <cstdio>

#ifdef MV3_WITH_MQTT
namespace {

// "yyyy-MM-ddTHH:mm:ss", without a format string parsed for each of a cycle's readings.
QString ReadTimeText(const QDateTime &at)
{
    // A read time that is no date is published as none.
    if (!at.isValid())
        return QString();
    // Date and time are taken apart and written with zero-padded fixed widths, giving the text
    // without parsing a format string.
    const QDate d = at.date();
    const QTime t = at.time();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                  t.second());
    return QString::fromLatin1(text);
}

} // namespace
#endif

bool ReadingKeeper::Keep(const ConverterData &data, const QList<int> &meters, QString *error)
{
    // Having nothing to keep, or nowhere to keep it, counts as success, so callers see no error.
    if (!Active() || meters.isEmpty())
        return true;
    // One timestamp for the whole cycle, so every reading of a cycle carries the same loggedAt.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QList<LoggedReading> cycle;
    cycle.reserve(meters.size());
#ifdef MV3_WITH_MQTT
    // The converter is described once per cycle, before its readings; a version of 0 or less is
    // sent as empty text.
    if (publisher_)
        publisher_->DescribeConverter(data.GamyklinisNumeris,
                                      data.Versija > 0 ? QString::number(double(data.Versija), 'f', 2) : QString());
#endif
    for (int i : meters) {
        // Out-of-range indices are skipped quietly rather than failing the cycle.
        if (i < 0 || i >= MaxMeters)
            continue;
        const SkaitiklioReiksmes &meter = data.SkaitikliuReiksmes[size_t(i)];
        LoggedReading r;
        r.converter = data.GamyklinisNumeris;
        r.meterIndex = i;
        r.serial = SerialText(data.SkaitikliuAdresai[size_t(i)]);
        r.readTime = meter.NuskaitymoSekundes;
        r.values = meter.Reiksmes;
        r.loggedAt = now;
        cycle << r;
#ifdef MV3_WITH_MQTT
        if (publisher_)
            publisher_->PublishReading(r.converter, i, r.serial, ReadTimeText(meter.NuskaitymoLaikas), meter.Reiksmes);
#endif
    }
    // When the log refuses the cycle, the sink is not called.
    if (log_ && !log_->AppendCycle(cycle, error))
        return false;
    if (sink_ && !sink_(cycle, error))
        return false;
    return true;
}
