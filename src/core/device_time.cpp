#include "core/device_time.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint64_t kDay = 86400;

bool DeviceLeapYear(int year)
{
    // The converter has no century rule.
    return year % 4 == 0;
}

uint64_t DeviceYearSeconds(int year)
{
    return (DeviceLeapYear(year) ? 366 : 365) * kDay;
}

} // namespace

int DeviceDaysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return days[month - 1] + (month == 2 && DeviceLeapYear(year) ? 1 : 0);
}

uint32_t DateTimeToDeviceTime(const QDateTime &wallClock)
{
    // Only the fields count: no zone conversion may move them.
    const QDate date = wallClock.date();
    const QTime time = wallClock.time();
    if (!date.isValid() || !time.isValid())
        return 0;
    uint64_t seconds = 0;
    for (int year = 1998; year < date.year(); ++year)
        seconds += DeviceYearSeconds(year);
    for (int month = 1; month < date.month(); ++month)
        seconds += uint64_t(DeviceDaysInMonth(date.year(), month)) * kDay;
    seconds += uint64_t(date.day() - 1) * kDay + uint64_t(time.hour()) * 3600
               + uint64_t(time.minute()) * 60 + uint64_t(time.second());
    // Past 2134-02-06 06:28:15 the counter wraps, as the converter's 32-bit register does.
    return static_cast<uint32_t>(seconds);
}

QDateTime DeviceTimeToDateTime(uint32_t seconds)
{
    // Counted in days from 1996-01-01, two years before the counter's start: from there the
    // converter's leap years (no century rule) open every block of four years. (Every reply of the
    // clock and of the values cycle comes here; no walk over the years.)
    uint64_t days = uint64_t(seconds) / kDay + 731;
    uint64_t rest = uint64_t(seconds) % kDay;
    int year = 1996 + 4 * int(days / 1461);
    days %= 1461;
    if (days >= 366) {
        days -= 366;
        year += 1 + int(days / 365);
        days %= 365;
    }
    int month = 1;
    for (uint64_t inMonth = uint64_t(DeviceDaysInMonth(year, month)); days >= inMonth;
         inMonth = uint64_t(DeviceDaysInMonth(year, month))) {
        days -= inMonth;
        ++month;
    }
    const int day = int(days) + 1;
    const QDate date(year, month, day);
    const QTime time(int(rest / 3600), int(rest % 3600 / 60), int(rest % 60));
    // The converter's 2100-02-29 is no date: invalid, never taken for any moment (now included).
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return WallClock(date, time);
}

QDateTime WallClock(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::UTC);
}

QDateTime CurrentWallClock()
{
    const QDateTime now = QDateTime::currentDateTime();
    return WallClock(now.date(), now.time());
}

QString TimeOfDayText(qint64 secondsSinceEpoch)
{
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch).toString(QStringLiteral("HH:mm:ss"));
}

QString TimeOfDayNow()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

QString DeviceTimeText(uint32_t seconds)
{
    const QDateTime at = DeviceTimeToDateTime(seconds);
    if (at.isValid())
        return FormatWallClock(at);
    return QCoreApplication::translate("DeviceTime", "ne data (%1)").arg(seconds);
}

QString FormatWallClock(const QDateTime &wallClock)
{
    // "yyyy-MM-dd HH:mm:ss", made by hand: QDateTime::toString reads its format anew on every call,
    // and this runs for every reply of the clock and of the values cycle.
    if (!wallClock.isValid())
        return {};
    const QDate date = wallClock.date();
    const QTime time = wallClock.time();
    char text[48];
    const int length = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(),
                                     date.day(), time.hour(), time.minute(), time.second());
    return QString::fromLatin1(text, std::clamp(length, 0, int(sizeof text) - 1));
}
