#include <QtTest>

#include <ctime>

#include "core/device_time.h"

namespace {

void SetZone(const char *zone)
{
    qputenv("TZ", zone);
    tzset();
}

} // namespace

class DeviceTimeTest : public QObject {
    Q_OBJECT

private slots:
    void cleanupTestCase() { SetZone("UTC"); }

    void daysInMonth()
    {
        QCOMPARE(DeviceDaysInMonth(1998, 1), 31);
        QCOMPARE(DeviceDaysInMonth(1998, 2), 28);
        QCOMPARE(DeviceDaysInMonth(2000, 2), 29);
        QCOMPARE(DeviceDaysInMonth(2100, 2), 29);   // no century rule
        QCOMPARE(DeviceDaysInMonth(2023, 4), 30);
        QCOMPARE(DeviceDaysInMonth(2023, 12), 31);
    }

    // The same table under zones with different offsets and daylight-saving rules: nothing may
    // depend on the machine's zone.
    void convertsBothWays_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("wallClock");
        QTest::addColumn<uint>("seconds");

        const struct {
            QDate date;
            QTime time;
            uint seconds;
        } cases[] = {
            {{1998, 1, 1}, {0, 0, 0}, 0u},
            {{1999, 1, 1}, {0, 0, 0}, 31536000u},
            {{2000, 2, 29}, {0, 0, 0}, 68169600u},
            {{2000, 3, 1}, {0, 0, 0}, 68256000u},
            {{2024, 6, 15}, {12, 34, 56}, 0x31C2ADF0u},
            {{2024, 3, 31}, {3, 30, 0}, 828243000u},   // an hour Vilnius skips
            {{2134, 2, 6}, {6, 28, 15}, 4294967295u},
        };
        for (const char *zone : {"Europe/Vilnius", "America/New_York"}) {
            for (const auto &c : cases) {
                QTest::addRow("%s %s", zone, qPrintable(c.date.toString(Qt::ISODate)))
                    << QByteArray(zone) << WallClock(c.date, c.time) << c.seconds;
            }
        }
    }

    void convertsBothWays()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, wallClock);
        QFETCH(uint, seconds);
        SetZone(zone.constData());

        QCOMPARE(DateTimeToDeviceTime(wallClock), seconds);
        const QDateTime back = DeviceTimeToDateTime(seconds);
        QCOMPARE(back.date(), wallClock.date());
        QCOMPARE(back.time(), wallClock.time());
        // A local date-time counts by its fields too (where the zone lets it have these fields).
        const QDateTime local(wallClock.date(), wallClock.time());
        if (local.time() == wallClock.time())
            QCOMPARE(DateTimeToDeviceTime(local), seconds);
    }

    // Every year's first and last second, and a second around each month's end, from the counter's
    // start to its wrap, come back as the same count through the other direction's year walk.
    void everyYearAndMonthEdgeRoundTrips()
    {
        SetZone("UTC");
        QList<uint32_t> counts{0, 1, UINT32_MAX};
        uint64_t yearStart = 0;
        for (int year = 1998; yearStart <= UINT32_MAX; ++year) {
            uint64_t monthStart = yearStart;
            for (int month = 1; month <= 12; ++month) {
                for (const int64_t s : {int64_t(monthStart) - 1, int64_t(monthStart), int64_t(monthStart) + 86399})
                    if (s >= 0 && s <= int64_t(UINT32_MAX))
                        counts << uint32_t(s);
                monthStart += uint64_t(DeviceDaysInMonth(year, month)) * 86400;
            }
            yearStart = monthStart;
        }
        int noDates = 0;
        for (const uint32_t s : std::as_const(counts)) {
            const QDateTime at = DeviceTimeToDateTime(s);
            if (!at.isValid()) {
                ++noDates;   // the last second of the converter's 2100-02-29
                continue;
            }
            QCOMPARE(DateTimeToDeviceTime(at), s);
        }
        QCOMPARE(noDates, 1);
    }

    void dropsMilliseconds()
    {
        QCOMPARE(DateTimeToDeviceTime(WallClock({2024, 6, 15}, {12, 34, 56, 999})), 0x31C2ADF0u);
    }

    void beforeYear1998AddsNoWholeYears()
    {
        // 1997-03-01: January and February of 1997 (not a leap year) only.
        QCOMPARE(DateTimeToDeviceTime(WallClock({1997, 3, 1}, {0, 0, 0})), 59u * 86400u);
        // 1996 is a leap year: its February counts 29 days.
        QCOMPARE(DateTimeToDeviceTime(WallClock({1996, 3, 1}, {1, 2, 3})),
                 60u * 86400u + 3723u);
    }

    void converterOnlyDateIsNoDate()
    {
        // 2100-02-28 exists in both calendars; the converter's next day does not: it is no date
        // (never taken for now, or any other moment), and said so.
        const uint32_t feb28 = DateTimeToDeviceTime(WallClock({2100, 2, 28}, {0, 0, 0}));
        QCOMPARE(DeviceTimeToDateTime(feb28).date(), QDate(2100, 2, 28));
        QVERIFY(!DeviceTimeToDateTime(feb28 + 86400u + 3600u).isValid());
        QCOMPARE(DeviceTimeText(feb28 + 86400u), QStringLiteral("ne data (%1)").arg(feb28 + 86400u));
        QCOMPARE(DeviceTimeText(feb28), QStringLiteral("2100-02-28 00:00:00"));
        // The converter's 2100-03-01 is a date again.
        QCOMPARE(DeviceTimeToDateTime(feb28 + 2 * 86400u).date(), QDate(2100, 3, 1));
    }

    void formatsAsTheWindowShows()
    {
        QCOMPARE(FormatWallClock(DeviceTimeToDateTime(0x31C2ADF0u)),
                 QStringLiteral("2024-06-15 12:34:56"));
        QCOMPARE(FormatWallClock(DeviceTimeToDateTime(0)), QStringLiteral("1998-01-01 00:00:00"));
        // The same text as Qt's own formatting, over the converter's whole range.
        for (uint64_t t = 0; t <= 0xFFFFFFFFu; t += 2147483u) {
            const QDateTime at = DeviceTimeToDateTime(uint32_t(t));
            QCOMPARE(FormatWallClock(at), at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        }
        QCOMPARE(FormatWallClock(QDateTime()), QString());
    }
};

QTEST_GUILESS_MAIN(DeviceTimeTest)
#include "device_time_test.moc"
