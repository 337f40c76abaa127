// Converter profiles in the window: a profile saved from one converter, loaded into a window on
// another (its values marked as from the file) and written there part by part through the page's
// writers, each followed by its read-back, ending in a report of every difference; profiles that
// do not fit or are no profiles refused with the reason; what a save leaves out and why; a write
// that stops when the converter falls silent.

#include "core/converter_registers.h"
#include "core/converter_profile.h"
#include "link/modbus_pdu.h"
#include "app/message_box.h"
#include "support/request_expectations.h"
#include "support/window_harness.h"
#include "support/write_filter_backend.h"
#include "widgets/elided_label.h"
#include "widgets/radio_group.h"
#include "widgets/spin_field.h"
#include "widgets/text_tone.h"
#include "widgets/string_grid.h"

#include <QAction>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace {

using G = TForm1::ConfigGroup;
using S = TForm1::ReadState;

// Takes every write but keeps one register as it was: a converter that does not hold what it
// was sent there.
class ForgetfulConverter : public RegisterMapBackend {
public:
    uint16_t forgets = 0xFFFF;
    BackendReply Process(uint8_t unit, const QByteArray &pdu) override
    {
        if (pdu.size() >= 6 && uint8_t(pdu.at(0)) == 16 && PduWord(pdu, 1) == forgets) {
            BackendReply reply;
            reply.pdu = pdu.left(5);
            return reply;
        }
        return RegisterMapBackend::Process(unit, pdu);
    }
};

struct Meter {
    uint16_t index;
    QByteArray bytes;   // eight address bytes as stored (serial least significant byte first)
};

// A converter's settings and its list, every slot of its layout readable.
void FillConverter(RegisterMapBackend &r, uint16_t version, std::initializer_list<uint16_t> settings,
                   const QList<Meter> &meters)
{
    // settings: 657, 500, 501, 502, 620, 621, 531
    const auto *v = settings.begin();
    r.SetRegister(RegFloatIsdestymas, v[0]);
    r.SetRegisters(RegAdresas, {v[1], v[2], v[3]});
    r.SetRegisters(RegGreitis, {v[4], v[5]});
    r.SetRegister(RegPerleidimoPeriodas, v[6]);
    r.SetRegisters(RegVersija, {version, 0x01D1, 0x7A3C});   // factory number 30505532
    r.SetRegisters(RegLaikas, {0x31C2, 0xADF0});
    const MeterListLayout &layout = version >= 0x0200 ? SecondMeterListLayout : FirstMeterListLayout;
    r.SetRegister(uint16_t(layout.count), uint16_t(meters.size()));
    for (int i = 0; i < layout.meterSlots; ++i) {
        const QByteArray b = i < meters.size() ? meters[i].bytes : QByteArray(8, '\0');
        for (int k = 0; k < 4; ++k)
            r.SetRegister(uint16_t(layout.addresses + 4 * i + k), uint16_t(uint8_t(b[2 * k]) << 8 | uint8_t(b[2 * k + 1])));
        r.SetRegister(uint16_t(layout.indexes + i), i < meters.size() ? meters[i].index : 0);
    }
    FillReadableConverter(r, version);
}

TForm1 &StartOn(WindowHarness &h)
{
    return h.StartShown("[SERIAL]\nCOMM=1\n");
}

// The converter of version 1.99 read whole: settings, then its 100-slot list.
QList<RequestRecord> FirstLayoutReadBack()
{
    return {Read(657, 1), Read(500, 1),  Read(600, 3),  Read(75, 2),   Read(501, 2),   Read(620, 2),  Read(531, 1),
            Read(1000, 1), Read(1001, 80), Read(1081, 80), Read(1161, 80), Read(1241, 80), Read(1321, 80), Read(1500, 100)};
}

QList<RequestRecord> FirstLayoutListRead()
{
    return FirstLayoutReadBack().mid(7);
}

QList<RequestRecord> Writes(const QList<RequestRecord> &requests)
{
    QList<RequestRecord> writes;
    for (const RequestRecord &r : requests) {
        if (r.function == 16)
            writes << r;
    }
    return writes;
}

QStringList GridRow(const TAdvStringGrid *grid, int row)
{
    QStringList cells;
    // The list's own columns: the identity columns beside them are checked by meter_identity_columns_test.
    const int identity = grid->objectName() == QLatin1String("GridSkaitikliuAdresai") || grid->objectName() == QLatin1String("GridRasti") ? 3 : 0;
    for (int c = 0; c < grid->GetColCountEx() - identity; ++c)
        cells << grid->GetCellEx(c, row);
    return cells;
}

const QList<Meter> SourceMeters{{3, QByteArray::fromHex("785634122d2c0704")}, {0, QByteArray::fromHex("efcdab00a5a5a5a5")}};
const QList<Meter> TargetMeters{{1, QByteArray::fromHex("1111111122222222")},
                                {2, QByteArray::fromHex("3333333344444444")},
                                {9, QByteArray::fromHex("5555555566666666")}};

// A window on the target converter (version 1.99) and the source's profile in a file.
struct Target {
    QTemporaryDir dir;
    QString profilePath;
    ForgetfulConverter converter;
    WindowHarness h;

    explicit Target(const QByteArray &profile = QByteArray())
    {
        profilePath = dir.filePath(QStringLiteral("MV-3_30505532.json"));
        if (!profile.isNull()) {
            QFile file(profilePath);
            file.open(QIODevice::WriteOnly);
            file.write(profile);
        }
        FillConverter(converter, 0x0199, {0, 1, 60, 2, 3, 0, 3600}, TargetMeters);
        h.line.SetBackend(&converter);
        h.fileAnswer = [this](const FileQuestion &) { return profilePath; };
    }
};

// The profile the source converter of saveLoadWriteAndReport saves.
QByteArray SourceProfile()
{
    ConverterProfile p;
    p.identity = ProfileIdentity{QStringLiteral("2.05"), 30505532};
    p.floatLayout = 2;
    p.address = 7;
    p.pollTimes = ProfilePollTimes{900, 5};
    p.mbusLine = ProfileMbusLine{4, 1};
    p.restartPeriod = 120;
    std::vector<ProfileMeter> meters;
    for (const Meter &m : SourceMeters) {
        ProfileMeter pm{m.index, {}};
        std::copy(m.bytes.begin(), m.bytes.end(), pm.address.begin());
        meters.push_back(pm);
    }
    p.meters = meters;
    return ProfileToJson(p);
}

} // namespace

class ConverterProfilesTest : public QObject {
    Q_OBJECT

private slots:
    void textsFromAFileShowAsTheyStand()
    {
        // Markup in a profile's texts is text: the question shows it as written, and the target
        // converter's identity after it stays in view.
        Target t(QByteArrayLiteral("{\"keitiklis\": {\"versija\": \"<b>2</b><!--\", \"gamyklinis_numeris\": 1},\n"
                                   " \"formatas\": 1, \"perleidimo_periodas_s\": 120}\n"));
        TForm1 &form = StartOn(t.h);
        form.AcIkeltiProfili->trigger();
        QCOMPARE(t.h.questions.size(), 1);
        const ShownMessage &question = t.h.questions.first();
        QVERIFY(!question.richText);
        QVERIFY2(question.informative.contains(QStringLiteral("(versija <b>2</b><!--), šis keitiklis Nr. ")),
                 qPrintable(question.informative));
        const std::unique_ptr<QMessageBox> box =
            MakeMessageBox(&form, question, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
        for (const char *name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
            auto *label = box->findChild<QLabel *>(QLatin1String(name));
            QVERIFY(label);
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        QCOMPARE(box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))->text(), question.informative);
    }

    void savedLoadedIntoAnotherConverterWrittenAndReported()
    {
        // The source: version 2.05 (250 slots), two meters.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("saved.json"));
        {
            WindowHarness source;
            FillConverter(source.registers, 0x0205, {2, 7, 900, 5, 4, 1, 120}, SourceMeters);
            TForm1 &form = StartOn(source);
            source.fileAnswer = [&](const FileQuestion &) { return path; };
            form.AcIssaugotiProfili->trigger();
            QVERIFY2(source.messages.isEmpty(), qPrintable(source.MessageTexts().join(u'\n')));
            QVERIFY(source.questions.isEmpty());   // everything was read: nothing to ask
            QCOMPARE(source.fileQuestions.size(), 1);
            QVERIFY(source.fileQuestions[0].save);
            QCOMPARE(source.fileQuestions[0].suggestedName,
                     QStringLiteral("MV-3_30505532_%1.json").arg(QDate::currentDate().toString(Qt::ISODate)));
            QVERIFY(!form.LbIrasymas->property("problem").toBool());
        }
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const ProfileRead read = ProfileFromJson(saved.readAll());
        QVERIFY2(read.profile, qPrintable(read.error));
        ConverterProfile expected = *ProfileFromJson(SourceProfile()).profile;
        expected.savedAt = read.profile->savedAt;
        QCOMPARE(QString::fromUtf8(ProfileToJson(*read.profile)), QString::fromUtf8(ProfileToJson(expected)));

        // The target: version 1.99 (100 slots), other values, and it keeps its restart period
        // whatever it is sent: the one planted difference.
        Target t;
        t.profilePath = path;
        t.converter.forgets = RegPerleidimoPeriodas;
        t.h.answer = [](const ShownMessage &) { return true; };
        TForm1 &form = StartOn(t.h);
        t.h.line.ClearLog();
        form.AcIkeltiProfili->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!form.Files->ProfileWriteRunning(), 10000);
        WaitIdle(form);

        QCOMPARE(t.h.questions.size(), 1);
        QCOMPARE(t.h.questions[0].text, QStringLiteral("Įrašyti visą profilį „saved.json“ į keitiklį?"));
        QVERIFY2(t.h.questions[0].informative.contains(QStringLiteral("keitiklio Nr. 30505532 (versija 2.05)")),
                 qPrintable(t.h.questions[0].informative));

        // Each part through the page's own writer, each followed by its read-back; the address last.
        QList<RequestRecord> expectedRequests;
        expectedRequests << Write(657, "0002") << FirstLayoutReadBack();
        expectedRequests << Write(501, "03840005") << Read(501, 2);
        expectedRequests << Write(620, "00040001") << Read(620, 2);
        expectedRequests << Write(531, "0078") << Read(531, 1);
        expectedRequests << Write(1000, "0002") << Write(1001, "785634122d2c0704efcdab00a5a5a5a5") << Write(1500, "00030000")
                         << FirstLayoutListRead();
        expectedRequests << Write(500, "0007") << FirstLayoutReadBack();
        COMPARE_REQUESTS(t.h.Requests(), expectedRequests);

        // The report lists the one value the converter does not hold as the file has it.
        QCOMPARE(t.h.messages.size(), 1);
        const ShownMessage report = t.h.messages[0];
        QCOMPARE(report.kind, ShownMessage::Report);
        QCOMPARE(report.caption, QStringLiteral("Profilio įrašymo ataskaita"));
        QCOMPARE(report.text, QStringLiteral("Keitiklis laiko ne viską, kas yra faile „saved.json“ (skirtumų: 1)."));
        QCOMPARE(report.table, (QList<QStringList>{{"Reikšmė", "Faile", "Keitiklyje"},
                                                   {"MV-3 perleidimo periodas", "120 s", "3600 s"}}));
        QVERIFY(form.LbIrasymas->property("problem").toBool());

        // The page shows what the converter holds now, read from it, not from the file.
        for (int g = 0; g < int(G::Count); ++g)
            QCOMPARE(form.GroupReadState(G(g)), S::Current);
        QCOMPARE(form.RgFloatIsdestymas->ItemIndex(), 2);
        QCOMPARE(int(form.RxApklausosPeriodas->Value()), 900);
        QCOMPARE(int(form.RxPerleidimoPeriodas->Value()), 3600);
        QCOMPARE(form.Settings.Address, int16_t(7));
        QCOMPARE(form.GridSkaitikliuAdresai->RowCount(), 3);
        QCOMPARE(GridRow(form.GridSkaitikliuAdresai, 2), (QStringList{"2", "0", "00ABCDEF", "A5A5A5A5"}));
        QVERIFY(form.PanSkaitikliuKonfig->toolTip().isEmpty());
    }

    // A profile the converter holds but for one group: only that group is written (the others
    // named as left as they were, and shown as the converter's); the menu's write of the whole
    // profile sends every part.
    void writesOnlyWhatDiffersUnlessAskedForAll()
    {
        ConverterProfile p;
        p.floatLayout = 0;
        p.address = 1;
        p.pollTimes = ProfilePollTimes{900, 2};   // the one difference: the converter polls every 60 s
        p.mbusLine = ProfileMbusLine{3, 0};
        p.restartPeriod = 3600;
        std::vector<ProfileMeter> meters;
        for (const Meter &m : TargetMeters) {
            ProfileMeter pm{m.index, {}};
            std::copy(m.bytes.begin(), m.bytes.end(), pm.address.begin());
            meters.push_back(pm);
        }
        p.meters = meters;
        Target t(ProfileToJson(p));
        t.h.answer = [](const ShownMessage &) { return true; };
        TForm1 &form = StartOn(t.h);
        QVERIFY(!form.AcIrasytiVisaProfili->isEnabled());
        t.h.line.ClearLog();
        form.AcIkeltiProfili->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!form.Files->ProfileWriteRunning(), 10000);
        WaitIdle(form);

        QCOMPARE(t.h.questions.size(), 1);
        QCOMPARE(t.h.questions[0].text, QStringLiteral("Įrašyti profilio „MV-3_30505532.json“ skirtumus į keitiklį?"));
        QVERIFY2(t.h.questions[0].informative.startsWith(
                     QStringLiteral("Bus įrašyta: „Apklausos laikai“. Liks kaip yra, nes keitiklis jau laiko taip, kaip "
                                    "faile: „Float skaičiaus išdėstymas“, „Ryšio su skaitikliais parametrai“, „MV-3 "
                                    "perleidimo periodas“, skaitiklių sąrašas (3), „MV-3 ModBus adresas“.")),
                 qPrintable(t.h.questions[0].informative));
        COMPARE_REQUESTS(t.h.Requests(), (QList<RequestRecord>{Write(501, "03840002"), Read(501, 2)}));
        if (!qEnvironmentVariable("MV3_SCREENSHOT_DIR").isEmpty()) {
            const std::unique_ptr<QMessageBox> box =
                MakeMessageBox(&form, t.h.questions[0], QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
            box->show();
            SaveLightAndDarkShots(box.get(), QStringLiteral("question-profile-differences"));
            box->hide();
            auto *menu = form.AcIrasytiVisaProfili->associatedObjects().value(0);
            if (auto *profileMenu = qobject_cast<QWidget *>(menu)) {
                profileMenu->show();
                SaveLightAndDarkShots(profileMenu, QStringLiteral("menu-profile"));
                profileMenu->hide();
            }
        }
        QCOMPARE(t.h.messages.size(), 1);
        QCOMPARE(t.h.messages[0].text, QStringLiteral("Keitiklis dabar laiko tai, kas yra faile „MV-3_30505532.json“: skirtumų nėra."));
        QVERIFY2(t.h.messages[0].informative.contains(QStringLiteral("Palikta kaip buvo, nes keitiklis jau laikė taip, kaip faile: ")),
                 qPrintable(t.h.messages[0].informative));
        // What was left shows as the converter's, not as a file's value waiting to be sent.
        for (int g = 0; g < int(G::Count); ++g)
            QCOMPARE(form.GroupReadState(G(g)), S::Current);
        QVERIFY(form.PanSkaitikliuKonfig->toolTip().isEmpty());

        // Loaded once more: the converter holds it all now, nothing is asked or written.
        t.h.line.ClearLog();
        form.AcIkeltiProfili->trigger();
        WaitIdle(form);
        QCOMPARE(t.h.questions.size(), 1);
        QVERIFY(Writes(t.h.Requests()).isEmpty());
        QVERIFY2(form.LbIrasymas->FullText().startsWith(
                     QStringLiteral("Profilis „MV-3_30505532.json“ įkeltas; keitiklis jau laiko tai, kas faile, todėl nieko neįrašyta")),
                 qPrintable(form.LbIrasymas->FullText()));

        // The whole profile, as asked for from the menu: every part goes.
        QVERIFY(form.AcIrasytiVisaProfili->isEnabled());
        t.h.line.ClearLog();
        form.AcIrasytiVisaProfili->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!form.Files->ProfileWriteRunning(), 10000);
        WaitIdle(form);
        QCOMPARE(t.h.questions.size(), 2);
        QCOMPARE(t.h.questions[1].text,
                 QStringLiteral("Įrašyti visą profilį „MV-3_30505532.json“ į keitiklį, ir tai, ką keitiklis jau laiko?"));
        QList<uint16_t> starts;
        for (const RequestRecord &r : Writes(t.h.Requests()))
            starts << r.start;
        QCOMPARE(starts, (QList<uint16_t>{657, 501, 620, 531, 1000, 1001, 1500, 500}));
    }

    // A list whose meters share an index (which mv3ctl apply refuses unless told) is named in the
    // question before it is written.
    void sharedIndexesAreNamedBeforeTheWrite()
    {
        ConverterProfile p;
        p.meters = std::vector<ProfileMeter>(3);
        for (int i = 0; i < 3; ++i)
            (*p.meters)[size_t(i)] = ProfileMeter{i == 2 ? 4 : 4 + i, SkaitiklioAdresas{uint8_t(i + 1), 0, 0, 0, 0, 0, 0, 0}};
        Target t(ProfileToJson(p));
        TForm1 &form = StartOn(t.h);
        t.h.line.ClearLog();
        form.AcIkeltiProfili->trigger();   // answered No
        WaitIdle(form);
        QCOMPARE(t.h.questions.size(), 1);
        QVERIFY2(t.h.questions[0].informative.contains(
                     QStringLiteral("Keli sąrašo skaitikliai turi tą patį indeksą (indeksas 4: eilutės 1, 3)")),
                 qPrintable(t.h.questions[0].informative));
        QVERIFY(Writes(t.h.Requests()).isEmpty());
    }

    void loadedValuesAreMarkedAsFromTheFile()
    {
        Target t(SourceProfile());
        TForm1 &form = StartOn(t.h);
        t.h.line.ClearLog();
        form.PgMain->setCurrentWidget(form.TabEsamos);
        form.AcIkeltiProfili->trigger();   // the question is answered No
        WaitIdle(form);
        QCOMPARE(t.h.questions.size(), 1);
        QVERIFY(t.h.Requests().isEmpty());
        QCOMPARE(form.PgMain->currentWidget(), form.TabKonfiguravimas);

        // The file's values on the page, each group marked as from the file.
        for (int g = 0; g < int(G::Count); ++g)
            QCOMPARE(form.GroupReadState(G(g)), S::FromFile);
        QCOMPARE(form.GrApklausosLaikai->toolTip(),
                 QStringLiteral("Šios reikšmės įkeltos iš failo „MV-3_30505532.json“ ir dar neįrašytos į keitiklį."));
        QCOMPARE(TextToneOf(form.GrApklausosLaikai), TextTone::Link);
        QCOMPARE(form.RxApklausosPeriodas->palette().color(QPalette::Text),
                 form.TabKonfiguravimas->palette().color(QPalette::Link));
        QCOMPARE(form.RgFloatIsdestymas->ItemIndex(), 2);
        QCOMPARE(int(form.EdJutiklioAdresas->Value()), 7);
        QCOMPARE(int(form.RxApklausosPeriodas->Value()), 900);
        QCOMPARE(int(form.RxApklausuPauze->Value()), 5);
        QCOMPARE(form.RgGreitis->ItemIndex(), 4);
        QCOMPARE(form.RgParitetas->ItemIndex(), 1);
        QCOMPARE(int(form.RxPerleidimoPeriodas->Value()), 120);
        QCOMPARE(GridRow(form.GridSkaitikliuAdresai, 1), (QStringList{"1", "3", "12345678", "2D2C0704"}));
        QCOMPARE(form.GridSkaitikliuAdresai->RowCount(), 3);
        QVERIFY(form.PanSkaitikliuKonfig->toolTip().contains(QStringLiteral("įkeltas iš failo „MV-3_30505532.json“")));
        // ...but nothing of the converter's in memory: the values are decoded, and the requests
        // addressed, as before; the current values still poll the converter's three meters.
        QCOMPARE(form.Data().FloatIsdestymas, int16_t(0));
        QCOMPARE(form.Settings.Address, int16_t(1));
        QCOMPARE(form.Data().SkaitikliuKiekis, int16_t(3));
        QCOMPARE(form.Files->ConverterAsRead().pollTimes->period, 60);

        // One group written and read back shows the converter's value; the others stay the file's.
        QTest::mouseClick(form.LMDButton1, Qt::LeftButton);
        WaitIdle(form);
        COMPARE_REQUESTS(t.h.Requests(), (QList<RequestRecord>{Write(501, "03840005"), Read(501, 2)}));
        QCOMPARE(form.GroupReadState(G::PollTimes), S::Current);
        QVERIFY(form.GrApklausosLaikai->toolTip().isEmpty());
        QCOMPARE(form.GroupReadState(G::FloatLayout), S::FromFile);
        QCOMPARE(form.RgFloatIsdestymas->ItemIndex(), 2);
        QCOMPARE(int(form.RxPerleidimoPeriodas->Value()), 120);

        // A read-back puts the converter's values back everywhere.
        QTest::mouseClick(form.LMDButton6, Qt::LeftButton);
        WaitIdle(form);
        for (int g = 0; g < int(G::Count); ++g)
            QCOMPARE(form.GroupReadState(G(g)), S::Current);
        QCOMPARE(form.RgFloatIsdestymas->ItemIndex(), 0);
        QCOMPARE(int(form.RxPerleidimoPeriodas->Value()), 3600);
        QCOMPARE(form.GridSkaitikliuAdresai->RowCount(), 4);
        QCOMPARE(GridRow(form.GridSkaitikliuAdresai, 1), (QStringList{"1", "1", "11111111", "22222222"}));
        QVERIFY(form.PanSkaitikliuKonfig->toolTip().isEmpty());
        QVERIFY(t.h.messages.isEmpty());
    }

    // What a converter holds and its page cannot type (a parity code 2, indexes no slot has) is
    // saved as the converter takes it back: loaded into another window and written, the second
    // converter holds the same.
    void savedOddValuesGoBackAsTheyWere()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("saved.json"));
        const QList<Meter> odd{{150, QByteArray::fromHex("0000000000000000")},
                               {300, QByteArray::fromHex("ffffffffffffffff")},
                               {0xFFFF, QByteArray::fromHex("785634122d2c0704")}};
        {
            WindowHarness source;
            FillConverter(source.registers, 0x0199, {3, 1, 28800, 20, 5, 2, 30000}, odd);
            TForm1 &form = StartOn(source);
            source.fileAnswer = [&](const FileQuestion &) { return path; };
            form.AcIssaugotiProfili->trigger();
            QVERIFY2(source.messages.isEmpty(), qPrintable(source.MessageTexts().join(u'\n')));
            QVERIFY(source.questions.isEmpty());
        }
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray json = saved.readAll();
        for (const char *text : {"\"paritetas\": \"NONE\"", "\"indeksas\": 150,", "\"indeksas\": 300,", "\"indeksas\": -1,"})
            QVERIFY2(json.contains(text), json.constData());

        Target t;
        t.profilePath = path;
        t.h.answer = [](const ShownMessage &) { return true; };
        TForm1 &form = StartOn(t.h);
        form.AcIkeltiProfili->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!form.Files->ProfileWriteRunning(), 10000);
        WaitIdle(form);
        QCOMPARE(t.h.messages.size(), 1);
        QCOMPARE(t.h.messages[0].kind, ShownMessage::Report);
        QVERIFY2(t.h.messages[0].table.size() <= 1, qPrintable(t.h.messages[0].text));
        const MeterListLayout &layout = FirstMeterListLayout;
        QCOMPARE(t.converter.Register(RegParitetas), uint16_t(0));
        QCOMPARE(t.converter.Register(uint16_t(layout.count)), uint16_t(3));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(t.converter.Register(uint16_t(layout.indexes + i)), odd[i].index);
        QCOMPARE(t.converter.Register(uint16_t(layout.addresses + 4)), uint16_t(0xFFFF));
    }

    void refusesWhatDoesNotFitOrIsNoProfile_data()
    {
        QTest::addColumn<QByteArray>("file");      // null: a folder where the file would be
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("why");
        const auto meters = [](int n, int index) {
            ConverterProfile p;
            p.meters = std::vector<ProfileMeter>(size_t(n), ProfileMeter{index, {}});
            return ProfileToJson(p);
        };
        QTest::newRow("a list longer than the layout")
            << meters(101, 0) << "Profilis „MV-3_30505532.json“ netinka šiam keitikliui"
            << "Profilio skaitiklių sąraše yra 101 skaitiklių, o šis keitiklis talpina ne daugiau kaip 100.";
        QTest::newRow("no profile") << QByteArray("[SERIAL]\nCOMM=1\n")
                                    << "Profilio „MV-3_30505532.json“ įkelti nepavyko" << "nėra teisingas JSON";
        QTest::newRow("50 MB") << QByteArray(1, 'L') << "Profilio „MV-3_30505532.json“ įkelti nepavyko" << "per didelis";
        QTest::newRow("a folder") << QByteArray() << "Profilio „MV-3_30505532.json“ įkelti nepavyko"
                                  << "aplankas ar įrenginys";
    }

    void refusesWhatDoesNotFitOrIsNoProfile()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, text);
        QFETCH(QString, why);
        Target t(file.size() == 1 ? QByteArray() : file);
        if (file.isNull())
            QVERIFY(QDir().mkpath(t.profilePath));
        if (file.size() == 1) {
            QFile big(t.profilePath);
            QVERIFY(big.open(QIODevice::WriteOnly));
            QVERIFY(big.resize(50 * 1024 * 1024));
        }
        t.h.answer = [](const ShownMessage &) { return true; };
        TForm1 &form = StartOn(t.h);
        t.h.line.ClearLog();
        form.AcIkeltiProfili->trigger();
        WaitIdle(form);
        QCOMPARE(t.h.messages.size(), 1);
        QCOMPARE(t.h.messages[0].text, text);
        QVERIFY2(t.h.messages[0].informative.contains(why), qPrintable(t.h.messages[0].informative));
        // Nothing loaded, nothing asked, nothing sent.
        QVERIFY(t.h.questions.isEmpty());
        QVERIFY(t.h.Requests().isEmpty());
        for (int g = 0; g < int(G::Count); ++g)
            QCOMPARE(form.GroupReadState(G(g)), S::Current);
        QCOMPARE(form.GridSkaitikliuAdresai->RowCount(), 4);
    }

    // A meter count the layout cannot hold is cut to the layout's slots: those are read, shown,
    // saved (nothing to ask), and the count as read is said in the table's tooltip.
    void countOutsideTheLayoutIsCutToTheSlots_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("count");
        QTest::newRow("65535") << 0x0205 << 65535;
        QTest::newRow("251 in 250 slots") << 0x0205 << 251;
        QTest::newRow("101 in 100 slots") << 0x0199 << 101;
    }

    void countOutsideTheLayoutIsCutToTheSlots()
    {
        QFETCH(int, version);
        QFETCH(int, count);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.json"));
        WindowHarness h;
        FillConverter(h.registers, uint16_t(version), {0, 1, 60, 2, 3, 0, 3600}, SourceMeters);
        const MeterListLayout &layout = version >= 0x0200 ? SecondMeterListLayout : FirstMeterListLayout;
        h.registers.SetRegister(uint16_t(layout.count), uint16_t(count));
        h.fileAnswer = [&](const FileQuestion &) { return path; };
        h.answer = [](const ShownMessage &) { return true; };
        TForm1 &form = StartOn(h);
        QVERIFY(!form.ReadBackIncomplete());
        QCOMPARE(form.GridSkaitikliuAdresai->RowCount(), layout.meterSlots + 1);
        QVERIFY2(form.PanSkaitikliuKonfig->toolTip().contains(QStringLiteral("skaitiklių kiekį %1").arg(count)),
                 qPrintable(form.PanSkaitikliuKonfig->toolTip()));
        form.AcIssaugotiProfili->trigger();
        QVERIFY2(h.questions.isEmpty(), qPrintable(h.questions.isEmpty() ? QString() : h.questions[0].informative));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const ProfileRead read = ProfileFromJson(saved.readAll());
        QVERIFY2(read.profile, qPrintable(read.error));
        QVERIFY(read.profile->meters);
        QCOMPARE(int(read.profile->meters->size()), layout.meterSlots);
        QVERIFY(read.profile->pollTimes);
    }

    void saveLeavesOutWhatWasNotReadAndSaysWhy()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.json"));
        WindowHarness h;
        // A pause of 30 s is outside its register's range: the group is read, shown and saved as
        // the page shows it (clamped to 20 s).
        FillConverter(h.registers, 0x0205, {0, 1, 60, 30, 3, 0, 3600}, {});
        // The converter refuses its M-Bus parameters: that group is never read.
        h.line.RejectEveryAt(RegGreitis, 2);
        h.fileAnswer = [&](const FileQuestion &) { return path; };
        TForm1 &form = StartOn(h);
        QCOMPARE(form.GroupReadState(G::LinkParams), S::Never);

        // Asked first; No writes nothing.
        form.AcIssaugotiProfili->trigger();
        QCOMPARE(h.questions.size(), 1);
        QCOMPARE(h.questions[0].text, QStringLiteral("Išsaugoti profilį be kai kurių dalių?"));
        QCOMPARE(h.questions[0].informative,
                 QStringLiteral("Į failą nepateks: „Ryšio su skaitikliais parametrai“ (neperskaityta šiuo ryšiu). Norėdami "
                                "pirma perskaityti visą konfigūraciją, "
                                "spauskite „Ne“, tada „Nuskaityti visą konfigūraciją“."));
        QVERIFY(h.fileQuestions.isEmpty());
        QVERIFY(!QFile::exists(path));

        // Yes saves the rest, the empty list included.
        h.answer = [](const ShownMessage &) { return true; };
        form.AcIssaugotiProfili->trigger();
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const ProfileRead read = ProfileFromJson(saved.readAll());
        QVERIFY2(read.profile, qPrintable(read.error));
        QVERIFY(read.profile->pollTimes && !read.profile->mbusLine);
        QCOMPARE(read.profile->pollTimes->period, 60);
        QCOMPARE(read.profile->pollTimes->pause, 20);
        QCOMPARE(read.profile->restartPeriod, std::optional<int>(3600));
        QVERIFY(read.profile->meters && read.profile->meters->empty());
        QCOMPARE(read.profile->identity->factoryNumber, 30505532u);

        // Once the converter has gone silent (two requests in a row unanswered) nothing on screen is
        // known to be its own.
        h.line.SetSilent(true);
        for (int i = 0; i < 2; ++i) {
            QTest::mouseClick(form.LMDButton6, Qt::LeftButton);
            WaitIdle(form);
        }
        h.line.SetSilent(false);
        form.AcIssaugotiProfili->trigger();
        QCOMPARE(h.messages.last().text, QStringLiteral("Nėra ką išsaugoti"));
    }

    void overTcpAnotherAddressIsLeftOut()
    {
        // Over TCP/IP the address write would already go out to the new unit, and every request
        // after it: the address is left out of the whole and said so; the rest goes to unit 1.
        Target t(SourceProfile());
        t.h.answer = [](const ShownMessage &) { return true; };
        t.h.WriteConfig("[SERIAL]\nAdresas=1\n[MODBUS]\nTIPAS=1\n[Ethernet]\nIP=127.0.0.1\n");
        TForm1 &form = t.h.Start();
        form.Timer1->stop();
        form.show();
        QTest::mouseClick(form.ConnectBt, Qt::LeftButton);
        QTRY_VERIFY(form.Keitiklis->IsOpen());
        WaitIdle(form);
        t.h.line.ClearLog();
        form.AcIkeltiProfili->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!form.Files->ProfileWriteRunning(), 10000);

        QVERIFY2(t.h.questions[0].informative.contains(
                     QStringLiteral("Modbus adresas 7 neįrašomas: per TCP/IP ryšys eina keitiklio dabartiniu adresu 1.")),
                 qPrintable(t.h.questions[0].informative));
        for (const RequestRecord &r : t.h.Requests()) {
            QCOMPARE(r.slave, uint8_t(1));
            QVERIFY(!(r.function == 16 && r.start == RegAdresas));
        }
        QCOMPARE(t.h.messages.size(), 1);
        QCOMPARE(t.h.messages[0].table, (QList<QStringList>{{"Reikšmė", "Faile", "Keitiklyje"},
                                                            {"MV-3 ModBus adresas", "7", "neįrašyta"}}));
        QVERIFY(t.h.messages[0].informative.contains(QStringLiteral("Modbus adresas neįrašytas")));
        QCOMPARE(form.Settings.Address, int16_t(1));
        QVERIFY(!t.h.ReadConfig().contains("Adresas=7"));
    }

    // The adapter pulled out after the K-th write of a 250-meter list: the list is said to be
    // written in part, with the entries the converter confirmed, never as written; the table shows
    // it as the file's, not as the converter's.
    void listCutShortIsNeverReportedWritten_data()
    {
        QTest::addColumn<int>("afterWrite");
        QTest::addColumn<QString>("confirmed");
        // 1 count write, 13 address writes of 20 meters, 5 index writes of 50.
        QTest::newRow("5") << 5 << "0";
        QTest::newRow("7") << 7 << "0";
        QTest::newRow("12") << 12 << "0";
        QTest::newRow("19") << 19 << "";   // every write taken; its answer may or may not have come
    }

    void listCutShortIsNeverReportedWritten()
    {
        QFETCH(int, afterWrite);
        QFETCH(QString, confirmed);
        ConverterProfile p;
        std::vector<ProfileMeter> meters;
        for (int i = 0; i < 250; ++i) {
            ProfileMeter m{i, {}};
            m.address = {uint8_t(i), uint8_t(i >> 8), 0x34, 0x12, 0x2D, 0x2C, 0x07, 0x04};
            meters.push_back(m);
        }
        p.meters = meters;
        Target t(ProfileToJson(p));
        FillConverter(t.converter, 0x0205, {0, 1, 60, 2, 3, 0, 3600}, SourceMeters);
        WriteFilterBackend filter(&t.converter);
        t.h.line.SetBackend(&filter);
        filter.afterWrite = [&t, afterWrite](int writes) {
            if (writes == afterWrite)
                QTimer::singleShot(0, [&t] { t.h.line.UnplugPort(0); });
        };
        t.h.answer = [](const ShownMessage &) { return true; };
        TForm1 &form = StartOn(t.h);
        form.AcIkeltiProfili->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!form.Files->ProfileWriteRunning(), 10000);
        WaitIdle(form);

        const ShownMessage *report = nullptr;
        for (const ShownMessage &m : t.h.messages) {
            if (m.kind == ShownMessage::Report)
                report = &m;
        }
        QVERIFY(report);
        QVERIFY2(!report->informative.contains(QStringLiteral("įrašyta ir patikrinta: Skaitiklių sąrašas")),
                 qPrintable(report->informative));
        QVERIFY2(report->informative.contains(QStringLiteral("nė viena dalis nepatikrinta")), qPrintable(report->informative));
        QCOMPARE(report->table.value(1).value(0), QStringLiteral("Skaitiklių sąrašas"));
        const QString inConverter = report->table.value(1).value(2);
        QVERIFY2(inConverter.startsWith(QStringLiteral("nepatikrinta; keitiklis patvirtino įrašų ")), qPrintable(inConverter));
        if (!confirmed.isEmpty())
            QCOMPARE(inConverter, QStringLiteral("nepatikrinta; keitiklis patvirtino įrašų %1 iš 250").arg(confirmed));
        QVERIFY(form.LbIrasymas->property("problem").toBool());
        QVERIFY2(form.PanSkaitikliuKonfig->toolTip().contains(QStringLiteral("įkeltas iš failo")),
                 qPrintable(form.PanSkaitikliuKonfig->toolTip()));
    }

    void writeStopsWhenTheConverterFallsSilent()
    {
        Target t(SourceProfile());
        t.h.answer = [&t](const ShownMessage &) {
            t.h.line.SetSilent(true);
            return true;
        };
        TForm1 &form = StartOn(t.h);
        t.h.line.ClearLog();
        form.AcIkeltiProfili->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!form.Files->ProfileWriteRunning(), 10000);

        // The first write went unanswered: nothing more was sent, and the report says so.
        COMPARE_REQUESTS(Writes(t.h.Requests()), QList<RequestRecord>{Write(657, "0002")});
        QCOMPARE(t.h.messages.size(), 1);
        const ShownMessage &report = t.h.messages[0];
        QVERIFY2(report.informative.startsWith(QStringLiteral("Keitiklis nustojo atsakyti, todėl likusios dalys "
                                                              "neįrašytos.")),
                 qPrintable(report.informative));
        QCOMPARE(report.table, (QList<QStringList>{{"Reikšmė", "Faile", "Keitiklyje"},
                                                   {"Float skaičiaus išdėstymas", "M2 M3 E M1", "nepatikrinta"},
                                                   {"Apklausos laikai", "900 s, 5 s", "neįrašyta"},
                                                   {"Ryšio su skaitikliais parametrai", "4800, ODD", "neįrašyta"},
                                                   {"MV-3 perleidimo periodas", "120 s", "neįrašyta"},
                                                   {"Skaitiklių sąrašas", "2 skaitiklių", "neįrašyta"},
                                                   {"MV-3 ModBus adresas", "7", "neįrašyta"}}));
        // What was not written is still the file's on the page.
        QCOMPARE(form.GroupReadState(G::PollTimes), S::FromFile);
        QVERIFY(form.AcIkeltiProfili->isEnabled());
    }
};

QTEST_MAIN(ConverterProfilesTest)
#include "converter_profiles_test.moc"
