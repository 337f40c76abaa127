// Converter profiles as files: the JSON a save writes and its reading back, the files the reader
// refuses (each with its reason), what fits a converter's meter list, and the differences a
// profile write reports.

#include "core/converter_profile.h"
#include "core/converter_registers.h"

#include <QFile>
#include <QtTest>

namespace {

SkaitiklioAdresas Address(const char *serial, const char *makerAndType)
{
    SkaitiklioAdresas address{};
    ParseSerialText(QString::fromLatin1(serial), address);
    ParseMakerAndTypeText(QString::fromLatin1(makerAndType), address);
    return address;
}

ConverterProfile FullProfile()
{
    ConverterProfile p;
    p.savedAt = QStringLiteral("2026-03-01T10:15:00");
    p.identity = ProfileIdentity{QStringLiteral("2.05"), 3000000000u};   // above 2^31: kept unsigned
    p.floatLayout = 2;
    p.address = 7;
    p.pollTimes = ProfilePollTimes{900, 5};
    p.mbusLine = ProfileMbusLine{3, 3};
    p.restartPeriod = 0;
    p.meters = std::vector<ProfileMeter>{{0, Address("12345678", "2D2C0704")}, {249, Address("0000ABCD", "FFFFFFFF")}};
    return p;
}

// The file of FullProfile, as the README shows the format ('"' written as '\'').
const char *FullProfileJson =
    "{\n"
    "  'formatas': 1,\n"
    "  'issaugota': '2026-03-01T10:15:00',\n"
    "  'keitiklis': {'versija': '2.05', 'gamyklinis_numeris': 3000000000},\n"
    "  'float_isdestymas': 'M2 M3 E M1',\n"
    "  'modbus_adresas': 7,\n"
    "  'apklausos_laikai': {'periodas_s': 900, 'pauze_s': 5},\n"
    "  'mbus_linija': {'greitis_bod': 2400, 'paritetas': 'EVEN'},\n"
    "  'perleidimo_periodas_s': 0,\n"
    "  'skaitikliai': [\n"
    "    {'indeksas': 0, 'sk_numeris': '12345678', 'gamintojas_ir_tipas': '2D2C0704'},\n"
    "    {'indeksas': 249, 'sk_numeris': '0000ABCD', 'gamintojas_ir_tipas': 'FFFFFFFF'}\n"
    "  ]\n"
    "}\n";

// JSON written with ' for " (none of the texts here holds a ').
QByteArray J(const QByteArray &text)
{
    QByteArray json = text;
    return json.replace('\'', '"');
}

bool SameProfile(const ConverterProfile &a, const ConverterProfile &b)
{
    return ProfileToJson(a) == ProfileToJson(b);
}

} // namespace

class ConverterProfileTest : public QObject {
    Q_OBJECT

private slots:
    void writesTheDocumentedFileAndReadsItBack()
    {
        const QByteArray json = ProfileToJson(FullProfile());
        QCOMPARE(QString::fromUtf8(json), QString::fromUtf8(J(FullProfileJson)));
        const ProfileRead read = ProfileFromJson(json);
        QVERIFY2(read.profile, qPrintable(read.error));
        QVERIFY(SameProfile(*read.profile, FullProfile()));
        QCOMPARE(read.profile->identity->factoryNumber, 3000000000u);
        QCOMPARE(read.profile->mbusLine->parityCode, 3);
        QCOMPARE(SerialText((*read.profile->meters)[1].address), QStringLiteral("0000ABCD"));
    }

    void theReadmeExampleLoads()
    {
        // The format as the README documents it is the format the tool reads.
        QFile readme(qEnvironmentVariable("MV3_SOURCE_DIR") + QStringLiteral("/README.md"));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        const QByteArray text = readme.readAll();
        const qsizetype section = text.indexOf("## Converter profiles");
        const qsizetype from = text.indexOf("```json\n", section);
        const qsizetype to = text.indexOf("```", from + 8);
        QVERIFY(section > 0 && from > section && to > from);
        const ProfileRead read = ProfileFromJson(text.mid(from + 8, to - from - 8));
        QVERIFY2(read.profile, qPrintable(read.error));
        for (ProfilePart part : AllProfileParts)
            QVERIFY(HasPart(*read.profile, part));
        QCOMPARE(read.profile->meters->size(), size_t(2));
    }

    void partsAreOptional()
    {
        // A part missing (or null) is neither loaded nor written; an empty list is a list.
        const ProfileRead read = ProfileFromJson(J("{'formatas': 1, 'modbus_adresas': null, 'skaitikliai': [], 'pastaba': 'unknown keys are notes'}"));
        QVERIFY2(read.profile, qPrintable(read.error));
        for (ProfilePart part : AllProfileParts)
            QCOMPARE(HasPart(*read.profile, part), part == ProfilePart::MeterList);
        QVERIFY(read.profile->meters->empty());
        QVERIFY(!read.profile->identity);

        // Letters of an address in either case, as the table's editor takes them.
        const ProfileRead lower = ProfileFromJson(
            J("{'formatas': 1, 'skaitikliai': [{'indeksas': 3, 'sk_numeris': '00abcdef', 'gamintojas_ir_tipas': '2d2c0704'}]}"));
        QVERIFY2(lower.profile, qPrintable(lower.error));
        QCOMPARE(SerialText((*lower.profile->meters)[0].address), QStringLiteral("00ABCDEF"));
        QCOMPARE(MakerAndTypeText((*lower.profile->meters)[0].address), QStringLiteral("2D2C0704"));
    }

    void refusesHostileFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");   // a part of the message
        const auto meters = [](int n, const char *entry) {
            QByteArray list = J("{'formatas': 1, 'skaitikliai': [");
            for (int i = 0; i < n; ++i)
                list += (i ? "," : "") + QByteArray(entry);
            return list + "]}";
        };
        QTest::newRow("empty") << QByteArray() << "nėra teisingas JSON";
        QTest::newRow("not JSON") << QByteArray("[SERIAL]\nCOMM=1\n") << "nėra teisingas JSON";
        QTest::newRow("cut short") << QByteArray(J("{'formatas': 1, 'modbus_adresas': ")) << "nėra teisingas JSON";
        QTest::newRow("not UTF-8") << J("{'formatas': 1, 'issaugota': '\xff\xfe'}") << "UTF-8";
        QTest::newRow("a list") << QByteArray("[1, 2]") << "objektas";
        QTest::newRow("no format") << QByteArray(J("{'modbus_adresas': 5}")) << "nėra „formatas“";
        QTest::newRow("newer format") << QByteArray(J("{'formatas': 2, 'modbus_adresas': 5}")) << "formatas 2 nežinomas";
        QTest::newRow("format as text") << QByteArray(J("{'formatas': '1', 'modbus_adresas': 5}")) << "nežinomas";
        QTest::newRow("nothing in it") << QByteArray(J("{'formatas': 1}")) << "nė vienos";
        QTest::newRow("number as text") << QByteArray(J("{'formatas': 1, 'modbus_adresas': '5'}"))
                                        << "„modbus_adresas“ turi būti sveikasis skaičius nuo 1 iki 255";
        QTest::newRow("huge number") << QByteArray(J("{'formatas': 1, 'perleidimo_periodas_s': 1e300}"))
                                     << "„perleidimo_periodas_s“ turi būti sveikasis skaičius nuo 0 iki 30000";
        QTest::newRow("fraction") << QByteArray(J("{'formatas': 1, 'modbus_adresas': 1.5}")) << "sveikasis skaičius";
        QTest::newRow("beyond the field") << QByteArray(J("{'formatas': 1, 'apklausos_laikai': {'periodas_s': 60, 'pauze_s': 21}}"))
                                          << "„apklausos_laikai.pauze_s“ turi būti sveikasis skaičius nuo 1 iki 20";
        QTest::newRow("key missing") << QByteArray(J("{'formatas': 1, 'apklausos_laikai': {'periodas_s': 60}}"))
                                     << "Trūksta „apklausos_laikai.pauze_s“";
        QTest::newRow("group not an object") << QByteArray(J("{'formatas': 1, 'apklausos_laikai': 60}"))
                                             << "„apklausos_laikai“ turi būti objektas";
        QTest::newRow("speed not a speed") << QByteArray(J("{'formatas': 1, 'mbus_linija': {'greitis_bod': 1234, 'paritetas': 'NONE'}}"))
                                           << "„mbus_linija.greitis_bod“ turi būti vienas iš: 300, 600";
        QTest::newRow("parity in lower case") << QByteArray(J("{'formatas': 1, 'mbus_linija': {'greitis_bod': 2400, 'paritetas': 'even'}}"))
                                              << "„mbus_linija.paritetas“ turi būti vienas iš";
        QTest::newRow("layout unknown") << QByteArray(J("{'formatas': 1, 'float_isdestymas': 2}")) << "„float_isdestymas“";
        QTest::newRow("list not a list") << QByteArray(J("{'formatas': 1, 'skaitikliai': {}}")) << "„skaitikliai“ turi būti sąrašas";
        QTest::newRow("10,000 meters")
            << meters(10000, J("{'indeksas': 0, 'sk_numeris': '12345678', 'gamintojas_ir_tipas': '2D2C0704'}"))
            << "Profilyje yra 10000 skaitiklių, o keitiklis talpina ne daugiau kaip 250";
        QTest::newRow("meter not an object") << meters(2, "7") << "„skaitikliai[1]“ turi būti objektas";
        QTest::newRow("index beyond its register")
            << meters(1, J("{'indeksas': 32768, 'sk_numeris': '12345678', 'gamintojas_ir_tipas': '2D2C0704'}"))
            << "„indeksas (1-asis skaitiklis)“ turi būti sveikasis skaičius nuo -32768 iki 32767";
        QTest::newRow("serial of 7 digits")
            << meters(1, J("{'indeksas': 1, 'sk_numeris': '1234567', 'gamintojas_ir_tipas': '2D2C0704'}"))
            << "„sk_numeris (1-asis skaitiklis)“ turi būti 8 šešioliktainiai skaitmenys";
        QTest::newRow("not hex")
            << meters(1, J("{'indeksas': 1, 'sk_numeris': '12345678', 'gamintojas_ir_tipas': '2D2C07G4'}"))
            << "„gamintojas_ir_tipas (1-asis skaitiklis)“";
        QTest::newRow("address missing") << meters(1, J("{'indeksas': 1, 'sk_numeris': '12345678'}"))
                                         << "Trūksta „gamintojas_ir_tipas (1-asis skaitiklis)“";
        QTest::newRow("identity incomplete") << QByteArray(J("{'formatas': 1, 'modbus_adresas': 5, 'keitiklis': {'versija': '2.05'}}"))
                                             << "Trūksta „keitiklis.gamyklinis_numeris“";
        QTest::newRow("version text too long")
            << QByteArray(J("{'formatas': 1, 'keitiklis': {'versija': '") + QByteArray(5000, 'x') + J("', 'gamyklinis_numeris': 1}}"))
            << "„keitiklis.versija“ turi būti tekstas iki 16 ženklų";
        QTest::newRow("nested too deep") << QByteArray(5000, '[') << "nėra teisingas JSON";
    }

    void refusesHostileFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        const ProfileRead read = ProfileFromJson(file);
        QVERIFY(!read.profile);
        QVERIFY2(read.error.contains(reason), qPrintable(read.error));
    }

    void partsAFileCannotCarry_data()
    {
        // What a converter may hold but no profile may: a save leaves such a part out.
        QTest::addColumn<int>("part");
        QTest::addColumn<QString>("problem");
        QTest::newRow("speed code") << int(ProfilePart::MbusLine) << "greičio kodas 7 neturi reikšmės";
        QTest::newRow("parity code") << int(ProfilePart::MbusLine) << "pariteto kodas 2 neturi reikšmės";
        QTest::newRow("layout code") << int(ProfilePart::FloatLayout) << "išdėstymo kodas 5 neturi pavadinimo";
        QTest::newRow("pause beyond its field") << int(ProfilePart::PollTimes) << "pauzė 30 už ribų 1–20";
        QTest::newRow("address 0") << int(ProfilePart::Address) << "adresas 0 už ribų 1–255";
        QTest::newRow("index beyond 16 bits") << int(ProfilePart::MeterList) << "skaitiklio 2 indeksas 40000 už ribų -32768–32767";
    }

    void partsAFileCannotCarry()
    {
        QFETCH(int, part);
        QFETCH(QString, problem);
        ConverterProfile p = FullProfile();
        const QString row = QString::fromLatin1(QTest::currentDataTag());
        if (row == u"speed code")
            p.mbusLine->speedCode = 7;
        else if (row == u"parity code")
            p.mbusLine->parityCode = 2;
        else if (row == u"layout code")
            p.floatLayout = 5;
        else if (row == u"pause beyond its field")
            p.pollTimes->pause = 30;
        else if (row == u"address 0")
            p.address = 0;
        else
            (*p.meters)[1].index = 40000;
        for (ProfilePart each : AllProfileParts)
            QCOMPARE(PartProblem(p, each), each == ProfilePart(part) ? problem : QString());
    }

    // What a converter holds, saved as the window and mv3ctl save it, reads back as the same
    // profile: every field at its edges, parity code 2 as "NONE", indexes no slot has.
    void savedEdgeValuesReadBack_data()
    {
        QTest::addColumn<int>("edge");
        QTest::newRow("low") << 0;
        QTest::newRow("high") << 1;
    }

    void savedEdgeValuesReadBack()
    {
        QFETCH(int, edge);
        const bool high = edge == 1;
        ConverterProfile p;
        p.identity = ProfileIdentity{QStringLiteral("2.05"), high ? 4294967295u : 0u};
        p.floatLayout = high ? 3 : 0;
        p.address = high ? 255 : 1;
        p.pollTimes = ProfilePollTimes{high ? 28800 : 1, high ? 20 : 1};
        p.mbusLine = ProfileMbusLine{high ? 5 : 0, high ? 2 : 1};
        p.restartPeriod = high ? 30000 : 0;
        p.meters = std::vector<ProfileMeter>{};
        const int indexes[] = {0, 99, 100, 249, 250, 300, 32767, -1, -32768};
        for (int i = 0; i < (high ? MaxMeters : 9); ++i)
            p.meters->push_back({indexes[i % 9], Address(i % 2 ? "FFFFFFFF" : "00000000", i % 2 ? "00000000" : "FFFFFFFF")});
        for (ProfilePart part : AllProfileParts)
            QCOMPARE(PartProblem(ProfileAsSaved(p), part), QString());
        const ProfileRead read = ProfileFromJson(ProfileToJson(ProfileAsSaved(p)));
        QVERIFY2(read.profile, qPrintable(read.error));
        ConverterProfile expected = p;
        if (high)
            expected.mbusLine->parityCode = 0;   // the converter takes code 2 for none
        QVERIFY(SameProfile(*read.profile, expected));
        QCOMPARE(MeterListFitProblem(*read.profile, high ? 250 : 100), QString());
        if (high)
            QCOMPARE(ParityText(read.profile->mbusLine->parityCode), QStringLiteral("NONE"));
    }

    // A code no speed stands for keeps the file JSON; its reader names the value.
    void unknownSpeedCodeStaysJson()
    {
        ConverterProfile p;
        p.mbusLine = ProfileMbusLine{7, 0};
        const ProfileRead read = ProfileFromJson(ProfileToJson(p));
        QVERIFY(!read.profile);
        QVERIFY2(read.error.contains(QStringLiteral("„mbus_linija.greitis_bod“")), qPrintable(read.error));
    }

    void meterListFitsTheConverter()
    {
        ConverterProfile p;
        p.meters = std::vector<ProfileMeter>(100, ProfileMeter{99, {}});
        QCOMPARE(MeterListFitProblem(p, 100), QString());
        p.meters->push_back(ProfileMeter{0, {}});
        QCOMPARE(MeterListFitProblem(p, 100),
                 QStringLiteral("Profilio skaitiklių sąraše yra 101 skaitiklių, o šis keitiklis talpina ne daugiau "
                                "kaip 100."));
        QCOMPARE(MeterListFitProblem(p, 250), QString());
        // An index no slot has is written as the file has it: a backup puts back what the
        // converter held.
        p.meters = std::vector<ProfileMeter>{{3, {}}, {100, {}}, {300, {}}, {-1, {}}};
        QCOMPARE(MeterListFitProblem(p, 100), QString());
        QCOMPARE(MeterListFitProblem(ConverterProfile{}, 100), QString());
    }

    void differencesListEveryValue()
    {
        const ConverterProfile file = FullProfile();
        QCOMPARE(CompareProfiles(file, file), QList<ProfileDifference>{});

        ConverterProfile held = file;
        held.identity = ProfileIdentity{QStringLiteral("1.99"), 1};   // another converter: not compared
        held.floatLayout = 5;
        held.pollTimes->pause = 2;
        held.mbusLine->parityCode = 2;
        held.restartPeriod.reset();                                    // not read back
        (*held.meters)[1].address = Address("0000ABCE", "FFFFFFFF");
        held.meters->push_back(ProfileMeter{7, Address("11111111", "22222222")});
        held.address = 9;
        const QList<ProfileDifference> expected{
            {"Float skaičiaus išdėstymas", "M2 M3 E M1", "kodas 5"},
            {"Pauzė iki kito skaitiklio", "5 s", "2 s"},
            {"Paritetas", "EVEN", "kodas 2"},
            {"MV-3 perleidimo periodas", "0 s", "nepatikrinta"},
            {"Skaitiklių kiekis", "2", "3"},
            {"Skaitiklis 2: Sk. numeris", "0000ABCD", "0000ABCE"},
            {"Skaitiklis 3: indeksas", "—", "7"},
            {"Skaitiklis 3: Sk. numeris", "—", "11111111"},
            {"Skaitiklis 3: gamintojas ir tipas", "—", "22222222"},
            {"MV-3 ModBus adresas", "7", "9"},
        };
        QCOMPARE(CompareProfiles(file, held), expected);

        // Parts not in the file are not compared.
        ConverterProfile onlyAddress;
        onlyAddress.address = 9;
        QCOMPARE(CompareProfiles(onlyAddress, held), QList<ProfileDifference>{});
    }
};

QTEST_GUILESS_MAIN(ConverterProfileTest)
#include "converter_profile_test.moc"
