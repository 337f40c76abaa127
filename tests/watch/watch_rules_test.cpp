// How fresh each meter's reading is (the converter's clock moved on by the tool's own time, stale
// after three poll periods without a new read time), and the watch rules: the file, and when a
// rule is broken and kept again (NaN is no value, infinity is out of range). A fake clock drives
// it all.

#include "watch/meter_freshness.h"
#include "watch/watch_rules.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <limits>

namespace {

constexpr uint32_t kClock = 900000000;   // the converter's clock at the tool's 0 ms

ConverterData Converter(int meters, int period = 60)
{
    ConverterData d;
    d.SkaitikliuKiekis = int16_t(meters);
    d.ApklausosPeriodas = uint16_t(period);
    d.GamyklinisNumeris = 30505532;
    for (int i = 0; i < meters; ++i) {
        d.SkaitikliuAdresai[size_t(i)] = SkaitiklioAdresas{};
        d.SkaitikliuAdresai[size_t(i)][0] = uint8_t(0x10 + i);
    }
    return d;
}

void Give(ConverterData &d, MeterFreshness &f, int meter, float value, uint32_t readTime, qint64 atMs, int which = 8)
{
    SkaitiklioReiksmes &m = d.SkaitikliuReiksmes[size_t(meter)];
    m.Galioja = true;
    m.Reiksmes.fill(1.0f);
    m.Reiksmes[size_t(which)] = value;
    f.MeterAnswered(meter, true, readTime, atMs);
}

QStringList Texts(const QList<WatchRuleEvent> &events)
{
    QStringList texts;
    for (const WatchRuleEvent &e : events)
        texts << QStringLiteral("%1 %2 %3").arg(e.meter).arg(e.rule).arg(e.broken ? "broken" : "kept");
    return texts;
}

} // namespace

class WatchRulesTest : public QObject {
    Q_OBJECT

private slots:
    void ageAndStalenessFollowTheConverterClock()
    {
        MeterFreshness f;
        QCOMPARE(f.Meter(0, 60, 0).state, MeterState::NotRead);
        f.MeterAnswered(1, false, 0, 0);
        QCOMPARE(f.Meter(1, 60, 0).state, MeterState::NoData);

        // No clock read yet: the age is not known, and staleness goes by what the tool saw.
        f.MeterAnswered(0, true, kClock - 30, 0);
        QCOMPARE(f.Meter(0, 60, 0).state, MeterState::Fresh);
        QVERIFY(!f.Meter(0, 60, 0).ageSeconds);
        QCOMPARE(ReadingAgeText(f.Meter(0, 60, 0).ageSeconds), QString());
        f.MeterAnswered(0, true, kClock - 30, 181000);   // the same read time, 181 s on
        QCOMPARE(f.Meter(0, 60, 181000).state, MeterState::Stale);
        QCOMPARE(*f.Meter(0, 60, 181000).silentSeconds, 181);

        // With the clock: age and silence on the converter's clock, moved on by the tool's time.
        f.ClockRead(kClock, 0);
        QCOMPARE(*f.ConverterNow(125500), qint64(kClock) + 125);
        f.MeterAnswered(0, true, kClock + 100, 110000);   // a new read time
        MeterFreshnessInfo info = f.Meter(0, 60, 290000);
        QCOMPARE(info.state, MeterState::Fresh);          // silent 10 s at its last answer
        QCOMPARE(*info.ageSeconds, 190);
        QCOMPARE(ReadingAgeText(info.ageSeconds), QStringLiteral("prieš 3 min"));
        // Not polled for an hour (another page on view): older, but not judged stale unseen.
        info = f.Meter(0, 60, 3700000);
        QCOMPARE(info.state, MeterState::Fresh);
        QCOMPARE(ReadingAgeText(info.ageSeconds), QStringLiteral("prieš 1 h"));
        // Answered again with the same read time: three periods and more since it moved.
        f.MeterAnswered(0, true, kClock + 100, 280000);
        QCOMPARE(f.Meter(0, 60, 280000).state, MeterState::Fresh);   // exactly three periods
        f.MeterAnswered(0, true, kClock + 100, 281000);
        QCOMPARE(f.Meter(0, 60, 282000).state, MeterState::Stale);
        QCOMPARE(f.Meter(0, 0, 282000).state, MeterState::Fresh);   // no poll period known: no judging

        // A read time ahead of the clock, and the forgotten values.
        f.MeterAnswered(2, true, kClock + 100000, 0);
        QCOMPARE(ReadingAgeText(f.Meter(2, 60, 0).ageSeconds), QStringLiteral("vėliau nei laikrodis"));
        f.Reset();
        QCOMPARE(f.Meter(0, 60, 0).state, MeterState::NotRead);
        QVERIFY(!f.SilentSeconds(0));
    }

    void ageTexts_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("future") << qint64(-61) << QStringLiteral("vėliau nei laikrodis");
        QTest::newRow("a little ahead") << qint64(-5) << QStringLiteral("ką tik");
        QTest::newRow("59 s") << qint64(59) << QStringLiteral("ką tik");
        QTest::newRow("1 min") << qint64(60) << QStringLiteral("prieš 1 min");
        QTest::newRow("59 min") << qint64(3599) << QStringLiteral("prieš 59 min");
        QTest::newRow("47 h") << qint64(47 * 3600 + 10) << QStringLiteral("prieš 47 h");
        QTest::newRow("days") << qint64(5 * 86400) << QStringLiteral("prieš 5 d.");
        QTest::newRow("huge") << qint64(4294967295LL) << QStringLiteral("prieš 49710 d.");
    }
    void ageTexts()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(ReadingAgeText(seconds), text);
    }

    // A long list read with a pause between meters takes longer than the poll period: a meter is
    // then read once a round, and only a round that long counts.
    void readInterval_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("pause");
        QTest::addColumn<int>("meters");
        QTest::addColumn<int>("interval");
        QTest::newRow("period") << 60 << 2 << 6 << 60;
        QTest::newRow("round") << 60 << 2 << 100 << 200;
        QTest::newRow("unknown period") << 0 << 2 << 100 << 0;
        QTest::newRow("hostile counts") << 60 << -5 << 100000 << 60;
        QTest::newRow("hostile pause") << 1 << 100000 << 250 << 900000;
    }
    void readInterval()
    {
        QFETCH(int, period);
        QFETCH(int, pause);
        QFETCH(int, meters);
        QFETCH(int, interval);
        QCOMPARE(MeterReadInterval(period, pause, meters), interval);
    }

    void rangeRuleBreaksAndEnds()
    {
        ConverterData d = Converter(3);
        MeterFreshness f;
        WatchRuleEvaluator rules;
        WatchRule range;
        range.kind = WatchRule::Kind::Range;
        range.value = 8;    // supply temperature
        range.min = 40;
        range.max = 95;
        QVERIFY(rules.SetRules({range}, d).isEmpty());

        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        Give(d, f, 0, 70, 1, 0);
        Give(d, f, 1, 96, 1, 0);
        Give(d, f, 2, 70, 1, 0);
        QCOMPARE(Texts(rules.Evaluate(d, f)), QStringList{"1 0 broken"});
        QVERIFY(rules.Broken(1));
        QCOMPARE(rules.BrokenText(1, d), QStringLiteral("Paduod. temerat. už ribų 40…95"));
        QVERIFY(rules.Evaluate(d, f).isEmpty());   // said once

        // NaN is no value: it neither breaks nor ends. Infinity is out of any range.
        Give(d, f, 0, nan, 2, 1000);
        Give(d, f, 1, nan, 2, 1000);
        Give(d, f, 2, -inf, 2, 1000);
        QCOMPARE(Texts(rules.Evaluate(d, f)), QStringList{"2 0 broken"});
        QVERIFY(rules.Broken(1));
        // Back in range; the exact bounds are in range.
        Give(d, f, 1, 95, 3, 2000);
        Give(d, f, 2, 40, 3, 2000);
        QCOMPARE(Texts(rules.Evaluate(d, f)), (QStringList{"1 0 kept", "2 0 kept"}));
        QCOMPARE(rules.BrokenCount(), 0);

        // A block without values judges nothing; a meter that leaves the list ends its rule.
        Give(d, f, 2, 1000, 4, 3000);
        QCOMPARE(Texts(rules.Evaluate(d, f)), QStringList{"2 0 broken"});
        d.SkaitikliuReiksmes[2].Galioja = false;
        QVERIFY(rules.Evaluate(d, f).isEmpty());
        d.SkaitikliuKiekis = 2;
        QCOMPARE(Texts(rules.Evaluate(d, f)), QStringList{"2 0 kept"});
    }

    void rulesForChosenMetersAndSilentMeters()
    {
        ConverterData d = Converter(3, 60);
        MeterFreshness f;
        f.ClockRead(kClock, 0);
        WatchRuleEvaluator rules;
        WatchRule silent;
        silent.kind = WatchRule::Kind::Silent;
        silent.periods = 2;
        silent.meters = {1, 3};   // the first and the third row
        rules.SetRules({silent}, d);
        for (int m = 0; m < 3; ++m)
            Give(d, f, m, 50, kClock - 60, 0);
        QVERIFY(rules.Evaluate(d, f).isEmpty());
        // 2 periods = 120 s; the read times stand still, every meter answers at 61 s on.
        for (int m = 0; m < 3; ++m)
            Give(d, f, m, 50, kClock - 60, 61000);
        QCOMPARE(Texts(rules.Evaluate(d, f)), (QStringList{"0 0 broken", "2 0 broken"}));
        QVERIFY(rules.BrokenText(0, d).contains(QStringLiteral("2 apklausos")));
        // The third meter read anew: its rule is kept again.
        Give(d, f, 2, 50, kClock + 70, 75000);
        const QList<WatchRuleEvent> back = rules.Evaluate(d, f);
        QCOMPARE(Texts(back), QStringList{"2 0 kept"});
        // The meter and the rule; whether broken or kept is the event's flag, said by its teller.
        QVERIFY2(back[0].text.startsWith(QStringLiteral("skaitiklis 3 (00000012): nėra naujų rodmenų")), qPrintable(back[0].text));
        QVERIFY(!back[0].broken);

        // The rules edited: a rule kept stays broken without a word, one taken away ends.
        WatchRule range;
        range.kind = WatchRule::Kind::Range;
        range.max = 10;
        QVERIFY(rules.SetRules({range, silent}, d).isEmpty());
        QVERIFY(rules.Broken(0));
        QCOMPARE(Texts(rules.SetRules({range}, d)), QStringList{"0 1 kept"});
        rules.Reset();
        QCOMPARE(rules.BrokenCount(), 0);
    }

    void rulesFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rules.json"));
        WatchRuleSet set;
        QString error;
        QVERIFY(LoadWatchRules(path, &set, &error));   // no file: no rules
        QVERIFY(set.isEmpty());

        WatchRule silent;
        silent.periods = 5;
        silent.meters = {2, 7};
        WatchRule range;
        range.kind = WatchRule::Kind::Range;
        range.value = 9;
        range.min = -1.5;
        set.insert(30505532, {silent, range});
        set.insert(7, {range});
        QVERIFY2(SaveWatchRules(path, set, &error), qPrintable(error));
        WatchRuleSet back;
        QVERIFY(LoadWatchRules(path, &back, &error));
        QCOMPARE(back, set);

        // A hand-written file: the rules that cannot be taken are named, the others kept.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(R"({"format":1,"converters":{
            "12":[{"kind":"silent"},
                  {"kind":"range","value":"flow1","max":3,"meters":[1,1,250]},
                  {"kind":"range","value":"nope","max":3},
                  {"kind":"range","value":"flow1","min":5,"max":3},
                  {"kind":"range","value":"flow1"},
                  {"kind":"silent","periods":0},
                  {"kind":"silent","periods":"3"},
                  {"kind":"silent","meters":[0]},
                  {"kind":"range","value":"flow1","max":"9"},
                  "x"],
            "abc":[{"kind":"silent"}], "0":[], "99999999999":[]}})");
        f.close();
        QStringList skipped;
        QVERIFY(LoadWatchRules(path, &back, &error, &skipped));
        QCOMPARE(back.size(), 1);
        const QList<WatchRule> taken = back.value(12);
        QCOMPARE(taken.size(), 2);
        QCOMPARE(taken[0].periods, 3);
        QCOMPARE(taken[1].meters, (QList<int>{1, 250}));
        QCOMPARE(skipped.size(), 11);   // "periods" as text is no number of periods

        // Not a rules file at all: refused with the reason, nothing taken.
        for (const QByteArray &other : {QByteArray("not json"), QByteArray(R"({"format":2,"converters":{}})"),
                                        QByteArray("[1,2]")}) {
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(other);
            f.close();
            error.clear();
            QVERIFY(!LoadWatchRules(path, &back, &error));
            QVERIFY(error.contains(QStringLiteral("ne stebėjimo taisyklių failas")));
            QVERIFY(back.isEmpty());
        }
        QVERIFY(!LoadWatchRules(dir.path(), &back, &error));   // a folder
    }
};

QTEST_GUILESS_MAIN(WatchRulesTest)
#include "watch_rules_test.moc"
