// The commissioning report's content, without pages or fonts: what was never read is said so and
// never shown as a zero; the clock's offset, the counters' health, the differences from a
// profile, the watch rules' state and today's writes of this converter only.

#include "core/device_time.h"
#include "core/meter_address.h"
#include "report/commissioning_report.h"
#include "watch/meter_freshness.h"

#include <QTest>

namespace {

// Every text of the document: each field's value and each table cell, with where it stands.
QList<std::pair<QString, QString>> Texts(const ReportDocument &doc)
{
    // Keys each text by where it stands: "title/label" for a field, the title alone for a note,
    // and "title/header/first cell" for a table cell. header.value(c) yields an empty string when
    // a row has more cells than the header, so wide rows still get a key.
    QList<std::pair<QString, QString>> texts;
    for (const ReportSection &s : doc.sections) {
        for (const auto &[label, value] : s.fields)
            texts << std::pair{s.title + u'/' + label, value};
        for (const QString &note : s.notes)
            texts << std::pair{s.title, note};
        for (const ReportTable &t : s.tables) {
            for (const QStringList &row : t.rows) {
                for (int c = 0; c < row.size(); ++c)
                    texts << std::pair{s.title + u'/' + t.header.value(c) + u'/' + row.value(0), row[c]};
            }
        }
    }
    return texts;
}

// Returns a pointer into doc, valid only while doc lives. It gives the first section with that
// title, or nullptr.
const ReportSection *Section(const ReportDocument &doc, const QString &title)
{
    for (const ReportSection &s : doc.sections) {
        if (s.title == title)
            return &s;
    }
    return nullptr;
}

QString Field(const ReportDocument &doc, const QString &section, const QString &label)
{
    if (const ReportSection *s = Section(doc, section)) {
        for (const auto &[l, v] : s->fields) {
            if (l == label)
                return v;
        }
    }
    return QStringLiteral("<none>");
}

// A converter read whole: its identity, settings and a list of three meters.
ConverterProfile ReadWhole()
{
    // Every optional part of the profile is set. The serials come out as "12345670" to "12345672"
    // from "1234567%1", and all three meters share one maker and type text.
    ConverterProfile p;
    p.identity = ProfileIdentity{QStringLiteral("2.05"), 30512345};
    p.floatLayout = 0;
    p.address = 1;
    p.pollTimes = ProfilePollTimes{60, 2};
    p.mbusLine = ProfileMbusLine{3, 3};
    p.restartPeriod = 3600;
    std::vector<ProfileMeter> meters;
    for (int i = 0; i < 3; ++i) {
        ProfileMeter m;
        m.index = i;
        ParseSerialText(QStringLiteral("1234567%1").arg(i), m.address);
        ParseMakerAndTypeText(QStringLiteral("2D2C1B04"), m.address);
        meters.push_back(m);
    }
    p.meters = meters;
    return p;
}

ConverterData DataOf(const ConverterProfile &p)
{
    ConverterData d;
    // Fills the data as a converter that answered would. An unset identity gives factory number 0,
    // and unset meters give a count of 0 with no addresses copied.
    d.GamyklinisNumeris = p.identity ? p.identity->factoryNumber : 0;
    d.MaxSkaitikliu = 250;
    d.SkaitikliuKiekis = int16_t(p.meters ? p.meters->size() : 0);
    for (size_t i = 0; p.meters && i < p.meters->size(); ++i)
        d.SkaitikliuAdresai[i] = (*p.meters)[i].address;
    return d;
}

// One fixed wall clock is used both for madeAt and, through DateTimeToDeviceTime, for the
// converter's clock. This keeps ages and offsets exact.
const QDateTime Now = WallClock(QDate(2026, 12, 14), QTime(10, 0, 0));

} // namespace

class CommissioningReportTest : public QObject {
    Q_OBJECT

private slots:
    // Nothing read at all (the data's fields all zero, as a converter never answered leaves
    // them): every value says so, and no field or cell shows a zero.
    void nothingReadIsSaidUnreadNeverZero()
    {
        // Only madeAt is set: no converter clock, freshness, counters or profile.
        CommissioningFacts facts;
        facts.madeAt = Now;
        // ConverterData{} value-initialises, leaving every field zero.
        const ReportDocument doc = CommissioningReport(ConverterData{}, ConverterProfile{}, facts);
        const QString unread = UnreadText();
        QCOMPARE(Field(doc, QStringLiteral("Keitiklis"), QStringLiteral("Gamyklinis numeris")), unread);
        QCOMPARE(Field(doc, QStringLiteral("Keitiklis"), QStringLiteral("Programinė įranga")), unread);
        QCOMPARE(Field(doc, QStringLiteral("Keitiklis"), QStringLiteral("Keitiklio laikrodis")), unread);
        const ReportSection *settings = Section(doc, QStringLiteral("Nustatymai"));
        QVERIFY(settings && settings->tables.size() == 1);
        // Six settings rows are still listed when nothing was read, each with the unread text in
        // its value cell.
        QCOMPARE(settings->tables[0].rows.size(), 6);
        for (const QStringList &row : settings->tables[0].rows)
            QVERIFY2(row.value(1) == unread, qPrintable(row.join(u'|')));
        // These three sections stay in the document but carry no table, only a note that mentions
        // the unread text.
        for (const QString &title : {QStringLiteral("Skaitiklių sąrašas"), QStringLiteral("Esamos reikšmės"),
                                     QStringLiteral("M-Bus ryšio su skaitikliais statistika")}) {
            const ReportSection *s = Section(doc, title);
            QVERIFY(s && s->tables.isEmpty() && s->notes.join(u' ').contains(unread));
        }
        for (const auto &[where, text] : Texts(doc)) {
            // After trimming, this matches zero written as "0", "+0", "-0", "−0" (U+2212), "0.0",
            // "0,00" or "0 s". It is compiled once because it is static.
            static const QRegularExpression zero(QStringLiteral("^[-−+]?0([.,]0+)?( s)?$"));
            QVERIFY2(!zero.match(text.trimmed()).hasMatch(), qPrintable(where + QStringLiteral(": ") + text));
        }
    }

    // Of three meters only the first carries values: the others' rows say unread in both tables
    // and hold nothing after the word; the first's age is counted on the converter's clock and a
    // reading the converter has not renewed for more than three of its rounds is stale.
    void metersReadAndUnread()
    {
        const ConverterProfile read = ReadWhole();
        ConverterData data = DataOf(read);
        // Only meter 0 is valid; its values are (k+1)·1.5, so 1.50 in column 1 up to 18.00 in
        // column 12 of the values table.
        SkaitiklioReiksmes &first = data.SkaitikliuReiksmes[0];
        first.Galioja = true;
        for (int k = 0; k < 12; ++k)
            first.Reiksmes[size_t(k)] = float(k + 1) * 1.5f;
        // One round over three meters takes the 60 s poll period: a reading not renewed for more
        // than three of them is stale.
        for (const bool stale : {false, true}) {
            const uint32_t readAt = DateTimeToDeviceTime(Now) - (stale ? 600 : 100);
            first.NuskaitymoSekundes = readAt;
            first.NuskaitymoLaikas = DeviceTimeToDateTime(readAt);
            MeterFreshness freshness;
            // The freshness tracker learns the converter's clock at Now. Meter 0 answered with
            // readAt, meter 1 did not answer, and meter 2 is never mentioned.
            freshness.ClockRead(DateTimeToDeviceTime(Now), 0);
            freshness.MeterAnswered(0, true, readAt, 0);
            freshness.MeterAnswered(1, false, 0, 0);
            CommissioningFacts facts;
            facts.madeAt = Now;
            facts.converterClock = DateTimeToDeviceTime(Now);
            facts.freshness = &freshness;
            facts.nowMs = 1000;
            const ReportDocument doc = CommissioningReport(data, read, facts);
            const ReportTable &list = Section(doc, QStringLiteral("Skaitiklių sąrašas"))->tables.at(0);
            const ReportTable &values = Section(doc, QStringLiteral("Esamos reikšmės"))->tables.at(0);
            QCOMPARE(list.rows.size(), 3);
            // Columns 2 to 6 come from the address parsed in ReadWhole; columns 7 and 8 hold the
            // read time and its age.
            QCOMPARE(list.rows[0].mid(2, 5),
                     (QStringList{QStringLiteral("12345670"), QStringLiteral("2D2C1B04"), QStringLiteral("KAM"),
                                  QStringLiteral("27"), QStringLiteral("šiluma")}));
            QCOMPARE(list.rows[0].value(7), FormatWallClock(DeviceTimeToDateTime(readAt)));
            QCOMPARE(list.rows[0].value(8), stale ? QStringLiteral("prieš 10 min, pasenę") : QStringLiteral("prieš 1 min"));
            QCOMPARE(values.rows[0].size(), 13);
            QCOMPARE(values.rows[0].value(1), QStringLiteral("1.50"));
            QCOMPARE(values.rows[0].value(12), QStringLiteral("18.00"));
            // Unread meters stop at eight list cells ending in the unread text. Their values rows
            // hold only the one-based number and the unread text.
            for (int i = 1; i < 3; ++i) {
                QCOMPARE(list.rows[i].size(), 8);
                QCOMPARE(list.rows[i].last(), UnreadText());
                QCOMPARE(values.rows[i], (QStringList{QString::number(i + 1), UnreadText()}));
            }
        }
    }

    // The converter's clock against the computer's, and a clock that holds no date.
    void clockOffset_data()
    {
        // ahead is added to the converter's clock in seconds. For example, 75 gives "+1 min 15 s",
        // and -3600 uses the U+2212 minus and still spells out "0 min 0 s". 172805 gives "+2 d. 0
        // h 0 min 5 s", while 0 prints "0 s" with no sign.
        QTest::addColumn<qint64>("ahead");
        QTest::addColumn<bool>("noDate");
        QTest::addColumn<QString>("offset");
        QTest::newRow("same") << qint64(0) << false << QStringLiteral("0 s");
        QTest::newRow("ahead") << qint64(75) << false << QStringLiteral("+1 min 15 s");
        QTest::newRow("behind an hour") << qint64(-3600) << false << QStringLiteral("−1 h 0 min 0 s");
        QTest::newRow("two days ahead") << qint64(2 * 86400 + 5) << false << QStringLiteral("+2 d. 0 h 0 min 5 s");
        QTest::newRow("no date") << qint64(0) << true << QStringLiteral("nežinomas");
    }
    void clockOffset()
    {
        QFETCH(qint64, ahead);
        QFETCH(bool, noDate);
        QFETCH(QString, offset);
        CommissioningFacts facts;
        facts.madeAt = Now;
        facts.converterClock = qint64(DateTimeToDeviceTime(Now)) + ahead;
        // With clockNoDate set, the offset is unknown and the clock field shows fixed text, even
        // though converterClock still holds Now.
        facts.clockNoDate = noDate;
        const ReportDocument doc = CommissioningReport(DataOf(ReadWhole()), ReadWhole(), facts);
        QCOMPARE(Field(doc, QStringLiteral("Keitiklis"), QStringLiteral("Laikrodžio skirtumas")), offset);
        QCOMPARE(Field(doc, QStringLiteral("Keitiklis"), QStringLiteral("Keitiklio laikrodis")),
                 noDate ? QStringLiteral("rodo ne datą") : DeviceTimeText(uint32_t(*facts.converterClock)));
    }

    // The M-Bus counters' health from their shares.
    void countersHealth_data()
    {
        // Shares are taken over ok + errors + missing. In the troubled row, 90/100 = 90.0% and
        // 5/100 = 5.0%. With no polls there is a dash instead of a percentage. In the huge row the
        // total, 8589934590, exceeds 32 bits, yet each half must come out 50.0%. U+00A0 is a
        // non-breaking space before %.
        QTest::addColumn<uint32_t>("ok");
        QTest::addColumn<uint32_t>("errors");
        QTest::addColumn<uint32_t>("missing");
        QTest::addColumn<QString>("health");
        QTest::addColumn<QString>("errorField");
        QTest::newRow("no polls yet") << 0u << 0u << 0u << QStringLiteral("keitiklis dar neapklausė skaitiklių") << QStringLiteral("0 (–)");
        QTest::newRow("clean") << 200u << 0u << 0u << QStringLiteral("visi atsakymai gauti be klaidų") << QStringLiteral("0 (0.0\u00A0%)");
        QTest::newRow("troubled") << 90u << 5u << 5u
                                  << QStringLiteral("be klaidų gauta 90.0\u00A0% apklausų; su klaidomis 5.0\u00A0%, be atsakymo 5.0\u00A0%")
                                  << QStringLiteral("5 (5.0\u00A0%)");
        // Counters near their top do not overflow the shares.
        QTest::newRow("huge") << 4294967295u << 4294967295u << 0u
                              << QStringLiteral("be klaidų gauta 50.0\u00A0% apklausų; su klaidomis 50.0\u00A0%, be atsakymo 0.0\u00A0%")
                              << QStringLiteral("4294967295 (50.0\u00A0%)");
    }
    void countersHealth()
    {
        QFETCH(uint32_t, ok);
        QFETCH(uint32_t, errors);
        QFETCH(uint32_t, missing);
        QFETCH(QString, health);
        QFETCH(QString, errorField);
        ConverterData data = DataOf(ReadWhole());
        data.PriimtaTeisingai = ok;
        data.PriimtaSuKlaidomis = errors;
        data.NegautaAtsakymu = missing;
        CommissioningFacts facts;
        facts.madeAt = Now;
        // countersRead is set so this section is filled from the three counters above.
        facts.countersRead = true;
        const ReportDocument doc = CommissioningReport(data, ReadWhole(), facts);
        const QString section = QStringLiteral("M-Bus ryšio su skaitikliais statistika");
        QCOMPARE(Field(doc, section, QStringLiteral("Būklė")), health);
        QCOMPARE(Field(doc, section, QStringLiteral("Priimta su klaidomis")), errorField);
    }

    // Against a profile: its values the converter does not hold, or that it holds them all.
    void profileDifferences()
    {
        const ConverterProfile read = ReadWhole();
        CommissioningFacts facts;
        facts.madeAt = Now;
        facts.profileName = QStringLiteral("objektas.json");
        // The profile sets only poll times and restart period. The restart period matches the read
        // 3600, so one difference row is expected: the profile's 120 s against the converter's 60
        // s.
        ConverterProfile wanted;
        wanted.pollTimes = ProfilePollTimes{120, 2};
        wanted.restartPeriod = 3600;
        facts.profile = wanted;
        ReportDocument doc = CommissioningReport(DataOf(read), read, facts);
        const ReportSection *settings = Section(doc, QStringLiteral("Nustatymai"));
        QCOMPARE(settings->tables.size(), 2);
        QCOMPARE(settings->tables[1].title, QStringLiteral("Skirtumai nuo profilio „objektas.json“"));
        QCOMPARE(settings->tables[1].rows.size(), 1);
        // mid(1) drops the setting's name, leaving the profile's value then the converter's.
        QCOMPARE(settings->tables[1].rows[0].mid(1), (QStringList{QStringLiteral("120 s"), QStringLiteral("60 s")}));
        // With equal poll times there is no difference table; a note says the converter holds the
        // profile.
        wanted.pollTimes = ProfilePollTimes{60, 2};
        facts.profile = wanted;
        doc = CommissioningReport(DataOf(read), read, facts);
        settings = Section(doc, QStringLiteral("Nustatymai"));
        QCOMPARE(settings->tables.size(), 1);
        QCOMPARE(settings->notes, QStringList{QStringLiteral("Keitiklis laiko tai, kas profilyje „objektas.json“.")});
    }

    // Today's writes of this converter only (another converter's and yesterday's left out), their
    // outcomes in words and a whole meter list shortened; the watch rules with the meters that
    // break them now.
    void writesAndRules()
    {
        const ConverterProfile read = ReadWhole();
        ConverterData data = DataOf(read);
        data.SkaitikliuReiksmes[1].Galioja = true;
        // Meter 1, shown as number 2, reads 99 against the range rule's max of 95. Meter 0 stays
        // unread.
        data.SkaitikliuReiksmes[1].Reiksmes[8] = 99.0f;   // supply temperature
        CommissioningFacts facts;
        facts.madeAt = Now;
        const auto record = [](const QDateTime &at, uint32_t factory, const QString &group, const QString &outcome,
                               const QString &value = QStringLiteral("120 s, 2 s")) {
            AuditRecord r;
            r.time = at;
            r.user = QStringLiteral("ona");
            r.host = QStringLiteral("nb");
            r.factory = factory;
            r.group = group;
            r.oldValue = QStringLiteral("60 s, 2 s");
            r.newValue = value;
            r.outcome = outcome;
            return r;
        };
        // 09:15 on the same day as Now, before 10:00.
        const QDateTime today = QDateTime(Now.date(), QTime(9, 15, 0));
        // Kept: today's pollTimes write of 30512345 ("differs"), and its meterList write one
        // minute later. Left out: yesterday's write and the write to factory 30599999. Rows follow
        // time, so 09:15:00 comes first.
        facts.audit << record(today.addDays(-1), 30512345, QStringLiteral("pollTimes"), QStringLiteral("confirmed"))
                    << record(today, 30512345, QStringLiteral("pollTimes"), QStringLiteral("differs"))
                    << record(today, 30599999, QStringLiteral("pollTimes"), QStringLiteral("confirmed"))
                    << record(today.addSecs(60), 30512345, QStringLiteral("meterList"), QStringLiteral("no answer"),
                              QString(500, u'x'));
        WatchRule range;
        range.kind = WatchRule::Kind::Range;
        range.value = 8;
        range.max = 95;
        WatchRule silent;
        silent.meters = {1};
        // unjudged and kept copy range. unjudged watches meter number 3, which is unread. kept
        // watches number 2 with max 120, which its 99 respects.
        WatchRule unjudged = range;
        unjudged.meters = {3};
        WatchRule kept = range;
        kept.meters = {2};
        kept.max = 120;
        facts.rules = {range, silent, unjudged, kept};
        const ReportDocument doc = CommissioningReport(data, read, facts);
        const ReportTable &writes = Section(doc, QStringLiteral("Šiandienos įrašymai į keitiklį"))->tables.at(0);
        QCOMPARE(writes.rows.size(), 2);
        QCOMPARE(writes.rows[0], (QStringList{QStringLiteral("09:15:00"), QStringLiteral("ona@nb"), QStringLiteral("pollTimes"),
                                              QStringLiteral("60 s, 2 s"), QStringLiteral("120 s, 2 s"),
                                              QStringLiteral("perskaityta kita reikšmė")}));
        // A 500-character value is cut to its first 80 characters plus an ellipsis and the full
        // length.
        QCOMPARE(writes.rows[1].value(4), QString(80, u'x') + QStringLiteral("… (iš viso 500 ženklų)"));
        QCOMPARE(writes.rows[1].value(5), QStringLiteral("neatsakyta"));
        const ReportTable &rules = Section(doc, QStringLiteral("Stebėjimo taisyklės"))->tables.at(0);
        QCOMPARE(rules.rows.size(), 4);
        // Rules keep the order of facts.rules; mid(1) drops the rule's description. A rule with no
        // meters applies to all and is broken by number 2.
        QCOMPARE(rules.rows[3].mid(1), (QStringList{QStringLiteral("2"), QStringLiteral("laikomasi")}));
        QCOMPARE(rules.rows[0].mid(1), (QStringList{QStringLiteral("visi"), QStringLiteral("pažeista: 2")}));
        // Meter 1 never read: neither its silence nor its values can be judged.
        QCOMPARE(rules.rows[1].mid(1), (QStringList{QStringLiteral("1"), QStringLiteral("nežinoma: reikšmės nenuskaitytos")}));
        QCOMPARE(rules.rows[2].mid(1), (QStringList{QStringLiteral("3"), QStringLiteral("nežinoma: reikšmės nenuskaitytos")}));

        // No writes today, and an audit log that cannot be read, each said.
        facts.audit.clear();
        QCOMPARE(Section(CommissioningReport(data, read, facts), QStringLiteral("Šiandienos įrašymai į keitiklį"))->notes,
                 QStringList{QStringLiteral("Šiandien į šį keitiklį nieko nerašyta.")});
        // With the audit still empty, a set auditProblem replaces the no-writes note with the
        // problem text.
        facts.auditProblem = QStringLiteral("nėra teisės");
        QCOMPARE(Section(CommissioningReport(data, read, facts), QStringLiteral("Šiandienos įrašymai į keitiklį"))->notes,
                 QStringList{QStringLiteral("Įrašymų žurnalo perskaityti nepavyko: nėra teisės")});
    }
};

QTEST_GUILESS_MAIN(CommissioningReportTest)
#include "commissioning_report_test.moc"
