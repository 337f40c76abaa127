// The meter grids' maker-and-type code in words: known and unknown manufacturers and media, an
// unset entry, texts that are no code; and the line health shares and trend of the diagnostics
// page, and a capture log line taken apart again.

#include "mbus/mbus_tables.h"
#include "core/meter_identity.h"
#include "core/capture_line.h"
#include "core/link_health.h"

#include <QtTest>

Q_DECLARE_METATYPE(LinkTrend)

class MeterIdentityTest : public QObject {
    Q_OBJECT

private slots:
    void identityFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("manufacturer");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("medium");
        QTest::addColumn<QString>("toolTip");   // a part of it
        // Manufacturer low byte first: 2D 2C is 0x2C2D, KAM.
        QTest::newRow("heat meter") << "2D2C0704" << true << "KAM" << "7" << "šiluma" << "KAM, versija 7 (0x07), šiluma";
        QTest::newRow("heat at the inlet") << "A732070C" << true << "LUG" << "7" << "šiluma (tiek. sr.)"
                                           << "tiekiamame sraute";
        QTest::newRow("cold water, lower case") << "ae4c1416" << true << "SEN" << "20" << "šaltas vanduo"
                                                << "SEN, versija 20 (0x14)";
        QTest::newRow("heat / cooling") << "2D2C1B0D" << true << "KAM" << "27" << "šiluma / vėsinimas" << "vėsinimas";
        // Unknown codes are told as codes, never guessed.
        QTest::newRow("manufacturer with the top bit") << "FFFF0104" << true << "0xFFFF" << "1" << "šiluma"
                                                       << "FFFF (ne trijų raidžių kodas)";
        QTest::newRow("undefined medium") << "2D2C0799" << true << "KAM" << "7" << "nežinomas kodas 0x99"
                                          << "nežinomas terpės kodas 99";
        QTest::newRow("medium 0x0F is a code") << "2D2C070F" << true << "KAM" << "7" << "nežinoma terpė" << "nežinoma terpė";
        // An entry never filled in.
        QTest::newRow("all zeros") << "00000000" << false << "" << "" << "" << "nenurodyti";
        // Not a code at all: nothing shown, nothing said.
        QTest::newRow("seven digits") << "2D2C070" << false << "" << "" << "" << "";
        QTest::newRow("not hex") << "2D2C07G4" << false << "" << "" << "" << "";
        QTest::newRow("empty") << "" << false << "" << "" << "" << "";
    }

    void identityFromText()
    {
        QFETCH(QString, text);
        QFETCH(bool, known);
        QFETCH(QString, manufacturer);
        QFETCH(QString, version);
        QFETCH(QString, medium);
        QFETCH(QString, toolTip);
        const MeterIdentityTexts identity = MeterIdentityFromText(text);
        QCOMPARE(identity.known, known);
        QCOMPARE(identity.manufacturer, manufacturer);
        QCOMPARE(identity.version, version);
        QCOMPARE(identity.medium, medium);
        const QString tip = MeterIdentityToolTip(text);
        if (toolTip.isEmpty())
            QVERIFY2(tip.isEmpty(), qPrintable(tip));
        else
            QVERIFY2(tip.contains(toolTip), qPrintable(tip));
    }

    // The column's short names and the decoder's full names cover the same codes.
    void shortMediumNamesMatchTheDecoder()
    {
        for (int medium = 0; medium < 256; ++medium) {
            QVERIFY2((ShortMediumName(uint8_t(medium)) != nullptr) == (mbus::MediumName(uint8_t(medium)) != nullptr),
                     qPrintable(QString::number(medium, 16)));
        }
    }

    void captureLineSplit_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<QString>("hex");
        QTest::addColumn<bool>("cut");
        QTest::newRow("as logged") << "2024-06-15 12:34:56 -- 68 0A E5 " << "2024-06-15 12:34:56" << "68 0A E5" << false;
        QTest::newRow("cut") << "2024-06-15 12:34:56 -- 68 0A ..." << "2024-06-15 12:34:56" << "68 0A" << true;
        QTest::newRow("typed without a time") << " 10 5B FE 59 16 " << "" << "10 5B FE 59 16" << false;
        QTest::newRow("nothing after the time") << "2024-06-15 12:34:56 -- " << "2024-06-15 12:34:56" << "" << false;
    }

    void captureLineSplit()
    {
        QFETCH(QString, line);
        QFETCH(QString, stamp);
        QFETCH(QString, hex);
        QFETCH(bool, cut);
        const CaptureLineParts parts = SplitCaptureLine(line);
        QCOMPARE(parts.stamp, stamp);
        QCOMPARE(parts.hex, hex);
        QCOMPARE(parts.cut, cut);
    }

    void healthShares()
    {
        LinkHealth health;
        QVERIFY(!health.HasReadings());
        QCOMPARE(health.Errors().total, 0);

        // The first reading is where counting starts: no polls yet, no share (no division by 0).
        health.Add({1000, 50, 20}, 0);
        QCOMPARE(health.TotalPolls(), 0);
        QCOMPARE(health.Errors().percent, 0.0);
        QCOMPARE(health.Errors().trend, LinkTrend::Unknown);

        health.Add({1090, 55, 25}, 2000);   // 100 polls since: 5 with errors, 5 missing
        QCOMPARE(health.TotalPolls(), 100);
        QCOMPARE(health.Errors().part, 5);
        QCOMPARE(health.Errors().percent, 5.0);
        QCOMPARE(health.Missing().percent, 5.0);
        QCOMPARE(health.Missing().trend, LinkTrend::Unknown);   // not a minute yet

        // Counters at their top: no overflow in the sums.
        LinkHealth full;
        full.Add({0xFFFFFFF0u, 0xFFFFFFF0u, 0xFFFFFFF0u}, 0);
        full.Add({0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, 2000);
        QCOMPARE(full.TotalPolls(), 45);
        QCOMPARE(full.Errors().percent, 100.0 / 3);

        // A counter that went back (the converter restarted) starts the count anew there.
        health.Add({3, 0, 1}, 4000);
        QVERIFY(health.RestartedByCounters());
        QCOMPARE(health.TotalPolls(), 0);
        health.Add({13, 0, 1}, 6000);
        QVERIFY(!health.RestartedByCounters());
        QCOMPARE(health.TotalPolls(), 10);
        QCOMPARE(health.Missing().percent, 0.0);
    }

    void healthTrend_data()
    {
        QTest::addColumn<int>("earlyErrors");    // errors per 10 polls in the first two minutes
        QTest::addColumn<int>("lateErrors");     // ... in the last minute
        QTest::addColumn<int>("lastPolls");      // polls per 2 s in the last minute
        QTest::addColumn<LinkTrend>("trend");
        QTest::newRow("rising") << 0 << 3 << 10 << LinkTrend::Rising;
        QTest::newRow("falling") << 4 << 0 << 10 << LinkTrend::Falling;
        QTest::newRow("steady") << 2 << 2 << 10 << LinkTrend::Steady;
        QTest::newRow("steady at zero") << 0 << 0 << 10 << LinkTrend::Steady;
        // No polls at all in the last minute say nothing.
        QTest::newRow("no polls lately") << 2 << 0 << 0 << LinkTrend::Unknown;
    }

    void healthTrend()
    {
        QFETCH(int, earlyErrors);
        QFETCH(int, lateErrors);
        QFETCH(int, lastPolls);
        QFETCH(LinkTrend, trend);
        LinkHealth health;
        LinkCounters c;
        qint64 ms = 0;
        health.Add(c, ms);
        // Three minutes of readings every 2 s: two early, one late.
        for (int tick = 1; tick <= 90; ++tick) {
            ms += 2000;
            const bool late = tick > 60;
            const int polls = late ? lastPolls : 10;
            const int errors = late ? (polls ? lateErrors : 0) : earlyErrors;
            c.errors += uint32_t(errors);
            c.ok += uint32_t(polls - errors);
            health.Add(c, ms);
        }
        QCOMPARE(health.Errors().trend, trend);
        // The missing share never moved: steady, or unknown without polls.
        QCOMPARE(health.Missing().trend, lastPolls ? LinkTrend::Steady : LinkTrend::Unknown);
        if (trend != LinkTrend::Unknown)
            QCOMPARE(health.Errors().recentTotal, qint64(30 * lastPolls));
    }
};

QTEST_GUILESS_MAIN(MeterIdentityTest)
#include "meter_identity_test.moc"
