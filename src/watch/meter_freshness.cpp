#include "watch/meter_freshness.h"

#include <QCoreApplication>
#include <algorithm>

void MeterFreshness::ClockRead(qint64 deviceSeconds, qint64 atMs)
{
    clockSeconds_ = deviceSeconds;
    clockAtMs_ = std::max<qint64>(0, atMs);
}

void MeterFreshness::ForgetClock()
{
    clockAtMs_ = -1;
}

std::optional<qint64> MeterFreshness::ConverterSecondsAt(qint64 atMs) const
{
    if (clockAtMs_ < 0)
        return std::nullopt;
    // Whole seconds only: the converter's clock ticks in seconds.
    return clockSeconds_ + (atMs - clockAtMs_) / 1000;
}

std::optional<qint64> MeterFreshness::ConverterNow(qint64 nowMs) const
{
    return ConverterSecondsAt(nowMs);
}

void MeterFreshness::MeterAnswered(int meter, bool valid, uint32_t readTime, qint64 atMs)
{
    if (meter < 0 || meter >= MaxMeters)
        return;
    Seen &m = meters_[size_t(meter)];
    const bool changed = !m.answered || m.valid != valid || (valid && (!m.hasReadTime || m.readTime != readTime));
    if (changed) {
        // A block without values after one with values is not a new reading: silence goes on
        // counting from the last read time.
        if (valid || !m.hasReadTime)
            m.sinceMs = atMs;
        m.valid = valid;
        if (valid) {
            m.hasReadTime = true;
            m.readTime = readTime;
        }
    }
    m.answered = true;
    m.lastAnswerMs = atMs;
}

void MeterFreshness::Reset()
{
    meters_.fill(Seen{});
}

void MeterFreshness::ForgetMeter(int meter)
{
    if (meter >= 0 && meter < MaxMeters)
        meters_[size_t(meter)] = Seen{};
}

bool MeterFreshness::Answered(int meter) const
{
    return meter >= 0 && meter < MaxMeters && meters_[size_t(meter)].answered;
}

std::optional<qint64> MeterFreshness::SilentSeconds(int meter) const
{
    if (!Answered(meter))
        return std::nullopt;
    const Seen &m = meters_[size_t(meter)];
    // On the converter's clock when it is known (a read time long gone counts from the start);
    // else what the tool saw: how long the read time stood still between its answers.
    if (m.hasReadTime) {
        if (const auto at = ConverterSecondsAt(m.lastAnswerMs))
            return std::max<qint64>(0, *at - qint64(m.readTime));
    }
    return std::max<qint64>(0, (m.lastAnswerMs - m.sinceMs) / 1000);
}

MeterFreshnessInfo MeterFreshness::Meter(int meter, int pollPeriodSeconds, qint64 nowMs) const
{
    MeterFreshnessInfo info;
    if (!Answered(meter))
        return info;
    const Seen &m = meters_[size_t(meter)];
    if (m.hasReadTime) {
        if (const auto now = ConverterSecondsAt(nowMs))
            info.ageSeconds = *now - qint64(m.readTime);
    }
    info.silentSeconds = SilentSeconds(meter);
    if (!m.valid) {
        info.state = MeterState::NoData;
        return info;
    }
    const bool stale = pollPeriodSeconds > 0 && info.silentSeconds
                       && *info.silentSeconds > qint64(StalePeriods) * pollPeriodSeconds;
    info.state = stale ? MeterState::Stale : MeterState::Fresh;
    return info;
}

int MeterReadInterval(int pollPeriodSeconds, int pauseSeconds, int meters)
{
    if (pollPeriodSeconds <= 0)
        return 0;
    const qint64 round = qint64(std::clamp(pauseSeconds, 0, 3600)) * std::clamp(meters, 0, int(MaxMeters));
    return int(std::max<qint64>(pollPeriodSeconds, round));
}

QString ReadingAgeText(std::optional<qint64> ageSeconds)
{
    if (!ageSeconds)
        return {};
    const qint64 s = *ageSeconds;
    // A converter's clock a little behind its own read times (set back, or read a moment ago) is
    // no reason to alarm.
    if (s < -60)
        return QCoreApplication::translate("MeterFreshness", "vėliau nei laikrodis");
    if (s < 60)
        return QCoreApplication::translate("MeterFreshness", "ką tik");
    if (s < 3600)
        return QCoreApplication::translate("MeterFreshness", "prieš %1 min").arg(s / 60);
    if (s < 48 * 3600)
        return QCoreApplication::translate("MeterFreshness", "prieš %1 h").arg(s / 3600);
    return QCoreApplication::translate("MeterFreshness", "prieš %1 d.").arg(s / 86400);
}

QString DurationText(qint64 seconds)
{
    seconds = std::max<qint64>(0, seconds);
    if (seconds < 60)
        return QCoreApplication::translate("MeterFreshness", "%1 s").arg(seconds);
    if (seconds < 3600)
        return QCoreApplication::translate("MeterFreshness", "%1 min").arg(seconds / 60);
    if (seconds < 48 * 3600) {
        const qint64 minutes = (seconds % 3600) / 60;
        if (minutes == 0)
            return QCoreApplication::translate("MeterFreshness", "%1 h").arg(seconds / 3600);
        return QCoreApplication::translate("MeterFreshness", "%1 h %2 min").arg(seconds / 3600).arg(minutes);
    }
    return QCoreApplication::translate("MeterFreshness", "%1 d.").arg(seconds / 86400);
}
