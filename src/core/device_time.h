#pragma once
// Device time: an unsigned 32-bit count of seconds since 1998-01-01 00:00:00 on the converter's
// wall clock. It carries no time zone, and its calendar treats every year divisible by 4 as a
// leap year (2100 included).
//
// Date-times here are wall-clock values: only their date and time-of-day fields count. The
// functions below return them marked as UTC purely as a zone-free container, so that
// no daylight-saving rule of the computer can move a field.

#include <QDateTime>
#include <cstdint>

int DeviceDaysInMonth(int year, int month);

// Milliseconds are dropped. A date before 1998 adds no whole years: only its months (with its
// own year's February), days and time of day count.
uint32_t DateTimeToDeviceTime(const QDateTime &wallClock);

// A count whose date cannot be formed in the standard calendar (the converter's 2100-02-29)
// gives an invalid date-time: it is no moment, and is never shown or taken as one.
QDateTime DeviceTimeToDateTime(uint32_t seconds);
// The converter's time as the pages show it: the date and time, or "ne data (N)" for a count
// that is no date.
QString DeviceTimeText(uint32_t seconds);

// The wall-clock container for a date and a time.
QDateTime WallClock(const QDate &date, const QTime &time);
// The computer's current local date and time as a wall-clock value.
QDateTime CurrentWallClock();
// "yyyy-mm-dd hh:nn:ss" of the window: 2024-06-15 12:34:56.
QString FormatWallClock(const QDateTime &wallClock);

// The computer's local time of day as the status line shows it ("hh:nn:ss"): of a moment kept as
// seconds since the epoch (the zone is looked up only here, when the text is made), or of now.
QString TimeOfDayText(qint64 secondsSinceEpoch);
QString TimeOfDayNow();
