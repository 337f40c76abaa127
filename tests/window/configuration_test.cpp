// The configuration page against an in-process converter: the read-back's exact requests and the
// controls it fills, each write's exact bytes and follow-up, and the converter clock.

#include "core/converter_registers.h"
#include "core/device_time.h"
#include "model/converter_model.h"
#include "support/request_expectations.h"
#include "support/window_harness.h"
#include "support/write_filter_backend.h"
#include "widgets/elided_label.h"
#include "widgets/radio_group.h"
#include "widgets/spin_field.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

// The three requests that start every full read-back, and the five its version reply queues
// (the last one the meter count of the second layout, which this register map refuses, so the
// meter list read ends there).
// The meter count read that ends it is at 21000 on firmware 2.00 and later, at 1000 below.
QList<RequestRecord> FullReadBack(uint8_t slave = 254, uint16_t meterCount = 21000)
{
    return {Read(657, 1, slave), Read(500, 1, slave), Read(600, 3, slave), Read(75, 2, slave),
            Read(501, 2, slave), Read(620, 2, slave), Read(531, 1, slave), Read(meterCount, 1, slave)};
}

// A register map holding a whole converter configuration.
// A simulated converter whose clock the test moves, on the window's in-process line.
struct ClockedConverter {
    ManualSimClock clock{QDateTime(QDate(2024, 6, 15), QTime(12, 34, 56), Qt::LocalTime)};
    ConverterModel converter{ConverterConfig{}, &clock};
    WindowHarness h;
    TForm1 &Start()
    {
        h.line.SetBackend(&converter);
        h.WriteConfig("[SERIAL]\nCOMM=1\n");
        return h.Start();
    }
};

// Which widgets (by object name, or their class) were laid out again and repainted.
class EventTally : public QObject {
public:
    QStringList layouts;
    QStringList painted;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QString name = watched->objectName().isEmpty() ? QString::fromLatin1(watched->metaObject()->className())
                                                             : watched->objectName();
        if (event->type() == QEvent::LayoutRequest)
            layouts << name;
        else if (event->type() == QEvent::Paint)
            painted << name;
        return false;
    }
};

void FillConverter(RegisterMapBackend &r, uint16_t version = 0x0205)
{
    r.SetRegisters(RegLaikas, {0x31C2, 0xADF0});   // 2024-06-15 12:34:56
    r.SetRegister(RegPerleidimas, 0);
    r.SetRegisters(RegAdresas, {5, 900, 5});       // address 5, poll 900 s, pause 5 s
    r.SetRegister(RegPerleidimoPeriodas, 120);
    r.SetRegisters(RegVersija, {version, 0x01D1, 0x7A3C});   // factory number 0x01D17A3C = 30505532
    r.SetRegisters(RegGreitis, {4, 1});           // 4800 baud, odd
    r.SetRegister(RegFloatIsdestymas, 2);
    FillReadableConverter(r, version);
}

// The window over RTU on a converter that takes every write, its start-up read-back done.
TForm1 &StartOnWritableConverter(WindowHarness &h)
{
    FillConverter(h.registers);
    h.registers.SetAcceptAnyWrite(true);
    h.WriteConfig("[SERIAL]\nCOMM=1\n");
    TForm1 &form = h.Start();
    form.show();
    WaitIdle(form);
    return form;
}

} // namespace

class ConfigurationTest : public QObject {
    Q_OBJECT

private slots:
    void startUpReadBackOverRtu()
    {
        WindowHarness h;
        FillConverter(h.registers);
        h.WriteConfig("[SERIAL]\nCOMM=1\nAdresas=9\n");
        TForm1 &form = h.Start();
        QCOMPARE(form.Keitiklis->Link().ReplyTimeoutMs(), uint16_t(1000));
        WaitIdle(form);

        COMPARE_REQUESTS(h.Requests(), FullReadBack());
        QCOMPARE(form.LbVersija->text(), QStringLiteral("Versija: 2.05"));
        QCOMPARE(form.Lb_GamyklinisNumeris->text(), QStringLiteral("Numeris: 30505532"));
        QCOMPARE(form.Settings.Address, int16_t(5));
        QCOMPARE(int(form.EdJutiklioAdresas->Value()), 5);
        QCOMPARE(int(form.RxApklausosPeriodas->Value()), 900);
        QCOMPARE(int(form.RxApklausuPauze->Value()), 5);
        QCOMPARE(int(form.RxPerleidimoPeriodas->Value()), 120);
        QCOMPARE(form.RgGreitis->ItemIndex(), 4);
        QCOMPARE(form.RgParitetas->ItemIndex(), 1);
        QCOMPARE(form.RgFloatIsdestymas->ItemIndex(), 2);
        QCOMPARE(form.Data().FloatIsdestymas, int16_t(2));
        QCOMPARE(form.TxLaikas->text(), QStringLiteral("2024-06-15 12:34:56"));
        // Version 2.05 switches the meter list to its second layout.
        QCOMPARE(form.Data().RegSkaitikliuKiekis, SecondMeterListLayout.count);
        QCOMPARE(form.Data().RegSkaitikliuAdresai, SecondMeterListLayout.addresses);
        QCOMPARE(form.Data().RegSkaitikliuIndeksai, SecondMeterListLayout.indexes);
        QCOMPARE(form.Data().RegFiksuotiRastus, SecondMeterListLayout.adopt);
        QCOMPARE(form.Data().MaxSkaitikliu, SecondMeterListLayout.meterSlots);
        // The read-back changes the record in memory only; the file keeps the operator's address.
        QVERIFY(!h.ConfigExists() || !h.ReadConfig().contains("Adresas=5"));
        QVERIFY(h.messages.isEmpty());
    }

    void versionAndCodesAsShown_data()
    {
        QTest::addColumn<uint16_t>("version");
        QTest::addColumn<QString>("versionText");
        QTest::addColumn<bool>("secondLayout");
        QTest::addColumn<QList<uint16_t>>("registers");   // 501, 502, 620, 621, 657, 601, 602
        QTest::addColumn<QList<int>>("shown");             // poll, pause, speed item, parity item, float item
        QTest::addColumn<QString>("factoryText");

        QTest::newRow("2.05") << uint16_t(0x0205) << "Versija: 2.05" << true
                              << QList<uint16_t>{15, 2, 5, 3, 0, 0, 1} << QList<int>{15, 2, 5, 2, 0} << "Numeris: 1";
        QTest::newRow("1.99, parity 2 shows NONE") << uint16_t(0x0199) << "Versija: 1.99" << false
                              << QList<uint16_t>{60, 20, 0, 2, 1, 0, 7} << QList<int>{60, 20, 0, 0, 1} << "Numeris: 7";
        QTest::newRow("minor nibbles taken as they come") << uint16_t(0x011F) << "Versija: 1.25" << false
                              << QList<uint16_t>{1, 1, 1, 0, 3, 0x8000, 0} << QList<int>{1, 1, 1, 0, 3}
                              << "Numeris: -2147483648";
        // Values outside their fields' limits are shown clamped; codes no item stands for select
        // none. Version and factory number have no range.
        QTest::newRow("out of range, clamped") << uint16_t(0x0300) << "Versija: 3.00" << true
                              << QList<uint16_t>{40000, 30, 7, 9, 5, 0xFFFF, 0xFFFF} << QList<int>{28800, 20, -1, -1, -1}
                              << "Numeris: -1";
    }

    void versionAndCodesAsShown()
    {
        QFETCH(uint16_t, version);
        QFETCH(QString, versionText);
        QFETCH(bool, secondLayout);
        QFETCH(QList<uint16_t>, registers);
        QFETCH(QList<int>, shown);
        QFETCH(QString, factoryText);

        WindowHarness h;
        FillConverter(h.registers, version);
        h.registers.SetRegisters(501, {registers[0], registers[1]});
        h.registers.SetRegisters(620, {registers[2], registers[3]});
        h.registers.SetRegister(657, registers[4]);
        h.registers.SetRegisters(601, {registers[5], registers[6]});
        h.WriteConfig("[SERIAL]\nCOMM=1\n");
        TForm1 &form = h.Start();
        WaitIdle(form);

        QCOMPARE(form.LbVersija->text(), versionText);
        QCOMPARE(form.Data().MaxSkaitikliu, int16_t(secondLayout ? 250 : 100));
        QCOMPARE(form.Data().RegSkaitikliuKiekis, int16_t(secondLayout ? 21000 : 1000));
        QCOMPARE(form.Lb_GamyklinisNumeris->text(), factoryText);
        QCOMPARE(int(form.RxApklausosPeriodas->Value()), shown[0]);
        QCOMPARE(int(form.RxApklausuPauze->Value()), shown[1]);
        QCOMPARE(form.RgGreitis->ItemIndex(), shown[2]);
        QCOMPARE(form.RgParitetas->ItemIndex(), shown[3]);
        QCOMPARE(form.RgFloatIsdestymas->ItemIndex(), shown[4]);
    }

    void layoutFollowsTheConverterRead()
    {
        // Another version is another converter: its list is in the layout of its version.
        WindowHarness h;
        FillConverter(h.registers, 0x0205);
        h.WriteConfig("[SERIAL]\nCOMM=1\n");
        TForm1 &form = h.Start();
        WaitIdle(form);
        QCOMPARE(form.Data().MaxSkaitikliu, SecondMeterListLayout.meterSlots);
        h.registers.SetRegister(RegVersija, 0x0199);
        QTest::mouseClick(form.LMDButton6, Qt::LeftButton);
        WaitIdle(form);
        QCOMPARE(form.LbVersija->text(), QStringLiteral("Versija: 1.99"));
        QCOMPARE(form.Data().MaxSkaitikliu, FirstMeterListLayout.meterSlots);
        QCOMPARE(form.Data().RegFiksuotiRastus, FirstMeterListLayout.adopt);
    }

    void parityMaps()
    {
        // Converter code -> item ("NONE", "ODD", "EVEN"); item -> code written.
        const int items[] = {0, 1, 0, 2};
        for (int code = 0; code < 4; ++code)
            QCOMPARE(TForm1::KodasIParitetas(code), items[code]);
        QCOMPARE(TForm1::KodasIParitetas(4), -1);
        QCOMPARE(TForm1::KodasIParitetas(-1), -1);
        QCOMPARE(TForm1::ParitetasIKoda(0), 0);
        QCOMPARE(TForm1::ParitetasIKoda(1), 1);
        QCOMPARE(TForm1::ParitetasIKoda(2), 3);
        QCOMPARE(TForm1::ParitetasIKoda(-1), -1);
    }

    void writesSendTheirBytesAndReadBack_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QList<RequestRecord>>("expected");
        // The page is set up by the test body: poll 900 s, pause 7 s, 2400 baud, EVEN, restart
        // period 0, float layout "M3 M2 M1 E", address field 5.
        QTest::newRow("poll times") << 1 << QList<RequestRecord>{Write(501, "03840007"), Read(501, 2)};
        QTest::newRow("M-Bus line, EVEN written as 3") << 3 << QList<RequestRecord>{Write(620, "00030003"), Read(620, 2)};
        QTest::newRow("restart period 0") << 4 << QList<RequestRecord>{Write(531, "0000"), Read(531, 1)};
        QTest::newRow("float layout") << 8 << (QList<RequestRecord>{Write(657, "0003")} + FullReadBack());
        QTest::newRow("address") << 2 << (QList<RequestRecord>{Write(500, "0005")} + FullReadBack());
        QTest::newRow("restart") << 7 << QList<RequestRecord>{Write(99, "17d7")};
    }

    void writesSendTheirBytesAndReadBack()
    {
        QFETCH(int, button);
        QFETCH(QList<RequestRecord>, expected);
        WindowHarness h;
        TForm1 &form = StartOnWritableConverter(h);

        form.RxApklausosPeriodas->SetValue(900);
        form.RxApklausuPauze->SetValue(7);
        form.RgGreitis->Button(3)->click();
        form.RgParitetas->Button(2)->click();
        form.RxPerleidimoPeriodas->SetValue(0);
        form.RgFloatIsdestymas->Button(3)->click();
        form.EdJutiklioAdresas->SetValue(5);
        h.line.ClearLog();

        QPushButton *buttons[] = {nullptr, form.LMDButton1, form.LMDButton2, form.LMDButton3, form.LMDButton4,
                                  nullptr, nullptr, form.LMDButton7, form.LMDButton8};
        // The restart asks first; every group was read at start-up, so nothing else asks.
        h.answer = [](const ShownMessage &) { return true; };
        QTest::mouseClick(buttons[button], Qt::LeftButton);
        WaitIdle(form);
        COMPARE_REQUESTS(h.Requests(), expected);
        QVERIFY(h.messages.isEmpty());
        QCOMPARE(h.questions.size(), button == 7 ? 1 : 0);
    }

    // A value outside its register's range (a reply taken for another on the line, a converter in
    // trouble) is not shown as read: the page keeps what it showed, the group says why, the
    // read-back counts as incomplete, and the group's write sends what the page shows.
    void valueOutsideItsRangeIsShownClamped_data()
    {
        QTest::addColumn<uint16_t>("start");
        QTest::addColumn<QList<uint16_t>>("values");
        QTest::addColumn<int>("field");           // the entry of the page that changes
        QTest::addColumn<QString>("shown");       // what it shows then
        QTest::addColumn<QString>("note");        // how the group's tooltip begins ("": none)
        QTest::addColumn<int>("button");          // the group's "Perduoti" (0: none)
        QTest::addColumn<QByteArray>("written");  // what it then writes
        const QString limits = QStringLiteral("Keitiklis pateikė reikšmę už leistinų ribų (");
        const QString code = QStringLiteral("Keitiklis pateikė kodą, kurio nėra tarp pasirinkimų (");
        // The address is the register's low byte.
        QTest::newRow("address with a high byte") << uint16_t(500) << QList<uint16_t>{0x0107} << 0 << "7" << "" << 2
                                                  << QByteArray("0007");
        QTest::newRow("address 0") << uint16_t(500) << QList<uint16_t>{0} << 0 << "1" << limits << 2 << QByteArray("0001");
        QTest::newRow("poll period 0") << uint16_t(501) << QList<uint16_t>{0, 5} << 1 << "1" << limits << 1
                                       << QByteArray("00010005");
        QTest::newRow("poll period 30000") << uint16_t(501) << QList<uint16_t>{30000, 5} << 1 << "28800" << limits << 1
                                           << QByteArray("70800005");
        QTest::newRow("pause 0") << uint16_t(501) << QList<uint16_t>{900, 0} << 2 << "1" << limits << 1
                                 << QByteArray("03840001");
        QTest::newRow("pause 30") << uint16_t(501) << QList<uint16_t>{900, 30} << 2 << "20" << limits << 1
                                  << QByteArray("03840014");
        QTest::newRow("restart period 40000") << uint16_t(531) << QList<uint16_t>{40000} << 3 << "30000" << limits << 4
                                              << QByteArray("7530");
        // A code no item stands for selects none; the group's write sends it back as read.
        QTest::newRow("speed code 6") << uint16_t(620) << QList<uint16_t>{6, 1} << 4 << "-1" << code << 3
                                      << QByteArray("00060001");
        QTest::newRow("parity code 4") << uint16_t(620) << QList<uint16_t>{4, 4} << 5 << "-1" << code << 3
                                       << QByteArray("00040004");
        QTest::newRow("float layout 4") << uint16_t(657) << QList<uint16_t>{4} << 6 << "-1" << code << 8
                                        << QByteArray("0004");
        // A clock that is no date is said so, never shown as a time.
        QTest::newRow("clock in 2100") << uint16_t(75) << QList<uint16_t>{0xBFDB, 0x7A80} << 9 << "ne data (3218832000)"
                                       << QStringLiteral("Keitiklio laikrodis rodo ne datą (") << 0 << QByteArray();
    }

    // A value beyond its field's limits is read all the same (the read-back is whole), shown as
    // the field shows it, said in the group's tooltip, and a write of the group sends what is shown.
    void valueOutsideItsRangeIsShownClamped()
    {
        QFETCH(uint16_t, start);
        QFETCH(QList<uint16_t>, values);
        QFETCH(int, field);
        QFETCH(QString, shown);
        QFETCH(QString, note);
        QFETCH(int, button);
        QFETCH(QByteArray, written);
        WindowHarness h;
        TForm1 &form = StartOnWritableConverter(h);
        const auto page = [&form] {
            return QStringList{QString::number(form.EdJutiklioAdresas->Value()),
                               QString::number(form.RxApklausosPeriodas->Value()),
                               QString::number(form.RxApklausuPauze->Value()),
                               QString::number(form.RxPerleidimoPeriodas->Value()),
                               QString::number(form.RgGreitis->ItemIndex()),
                               QString::number(form.RgParitetas->ItemIndex()),
                               QString::number(form.RgFloatIsdestymas->ItemIndex()),
                               QString::number(form.Settings.Address),
                               QString::number(form.Data().FloatIsdestymas),
                               form.TxLaikas->text()};
        };
        QStringList expected = page();
        QCOMPARE(expected, (QStringList{"5", "900", "5", "120", "4", "1", "2", "5", "2", "2024-06-15 12:34:56"}));
        QVERIFY(!form.ReadBackIncomplete());

        for (int i = 0; i < values.size(); ++i)
            h.registers.SetRegister(uint16_t(start + i), values[i]);
        QTest::mouseClick(form.LMDButton6, Qt::LeftButton);
        WaitIdle(form);
        expected[field] = shown;
        // The settings keep an address read over RTU when it is one (saved on close).
        if (start == 500 && shown != QLatin1String("1"))
            expected[7] = shown;
        if (start == 657)
            expected[8] = QString::number(values[0]);
        QCOMPARE(page(), expected);
        QVERIFY(!form.ReadBackIncomplete());
        QWidget *const shownIn = start == 500 ? static_cast<QWidget *>(form.GrAdresas)
                                 : start == 501 ? static_cast<QWidget *>(form.GrApklausosLaikai)
                                 : start == 531 ? static_cast<QWidget *>(form.GrPerleidimoPeriodas)
                                 : start == 620 ? static_cast<QWidget *>(form.GrRysioParametrai)
                                 : start == 657 ? static_cast<QWidget *>(form.RgFloatIsdestymas)
                                                : static_cast<QWidget *>(form.TxLaikas);
        if (note.isEmpty())
            QVERIFY2(shownIn->toolTip().isEmpty(), qPrintable(shownIn->toolTip()));
        else
            QVERIFY2(shownIn->toolTip().startsWith(note), qPrintable(shownIn->toolTip()));
        if (start != 75)
            QCOMPARE(form.GroupReadState(start == 500   ? TForm1::ConfigGroup::Address
                                         : start == 501 ? TForm1::ConfigGroup::PollTimes
                                         : start == 531 ? TForm1::ConfigGroup::RestartPeriod
                                         : start == 620 ? TForm1::ConfigGroup::LinkParams
                                                        : TForm1::ConfigGroup::FloatLayout),
                     TForm1::ReadState::Current);

        if (button != 0) {
            QPushButton *buttons[] = {nullptr, form.LMDButton1, form.LMDButton2, form.LMDButton3, form.LMDButton4,
                                      nullptr, nullptr, nullptr, form.LMDButton8};
            h.line.ClearLog();
            QTest::mouseClick(buttons[button], Qt::LeftButton);
            WaitIdle(form);
            QVERIFY(h.questions.isEmpty());
            QVERIFY(!h.Requests().isEmpty());
            COMPARE_REQUESTS(h.Requests().mid(0, 1), QList<RequestRecord>{Write(start, written)});
        } else {
            // The last second the converter's calendar names like ours is shown again.
            h.registers.SetRegisters(RegLaikas, {0xBFDB, 0x7A7F});
            form.NuskaitytiLaika();
            WaitIdle(form);
            QCOMPARE(form.TxLaikas->text(), QStringLiteral("2099-12-31 23:59:59"));
            QVERIFY(form.TxLaikas->toolTip().isEmpty());
        }
    }

    // A write whose check read brings a value outside its range is told as not held.
    void writeCheckedAgainstAValueOutOfRange()
    {
        WindowHarness h;
        TForm1 &form = StartOnWritableConverter(h);
        form.RxApklausuPauze->SetValue(9);
        // The converter takes the write but then holds a pause of 0.
        h.line.SetBackend(nullptr);
        struct Tampering : ModbusBackend {
            RegisterMapBackend *inner;
            BackendReply Process(uint8_t unit, const QByteArray &pdu) override
            {
                BackendReply reply = inner->Process(unit, pdu);
                if (uint8_t(pdu[0]) == 16)
                    inner->SetRegister(502, 0);
                return reply;
            }
        } tampering;
        tampering.inner = &h.registers;
        h.line.SetBackend(&tampering);
        QTest::mouseClick(form.LMDButton1, Qt::LeftButton);
        WaitIdle(form);
        const QString status = form.LbIrasymas->FullText();
        QVERIFY2(status.startsWith(QStringLiteral("Įrašyta, bet keitiklis laiko kitas reikšmes: 0 vietoj 9")),
                 qPrintable(status));
        // The typed value stays, marked: the converter holds another one.
        QCOMPARE(int(form.RxApklausuPauze->Value()), 9);
        QVERIFY(form.Marks->FieldEdited(DraftField::PollPause));
        h.line.SetBackend(&h.registers);
    }

    void writeWithoutAnswerStillReadsBack()
    {
        WindowHarness h;
        TForm1 &form = StartOnWritableConverter(h);
        h.line.ClearLog();

        // Poll times: the read-back follows the unanswered write. The converter still holds 900:
        // the value typed stays on screen, marked as sent and not held, with the converter's in its
        // tooltip.
        form.RxApklausosPeriodas->SetValue(1234);
        h.line.SilenceNext();
        QTest::mouseClick(form.LMDButton1, Qt::LeftButton);
        WaitIdle(form);
        COMPARE_REQUESTS(h.Requests(), (QList<RequestRecord>{Write(501, "04d20005"), Read(501, 2)}));
        QCOMPARE(int(form.RxApklausosPeriodas->Value()), 1234);
        QVERIFY(form.Marks->FieldEdited(DraftField::PollPeriod));
        QVERIFY2(form.RxApklausosPeriodas->toolTip().contains(QStringLiteral("siųsta į keitiklį"))
                     && form.RxApklausosPeriodas->toolTip().endsWith(QStringLiteral(" 900.")),
                 qPrintable(form.RxApklausosPeriodas->toolTip()));

        // Float layout: taken at once, before and without an answer; nothing follows.
        h.line.ClearLog();
        form.RgFloatIsdestymas->Button(1)->click();
        h.line.SilenceNext();
        QTest::mouseClick(form.LMDButton8, Qt::LeftButton);
        QCOMPARE(form.Keitiklis->Configuration()->FloatLayoutInForce(), 1);
        WaitIdle(form);
        COMPARE_REQUESTS(h.Requests(), (QList<RequestRecord>{Write(657, "0001")}));
        QCOMPARE(form.Keitiklis->Configuration()->FloatLayoutInForce(), 1);

        // A write the converter refuses is not read back.
        h.line.ClearLog();
        h.line.RejectNext(3);
        QTest::mouseClick(form.LMDButton4, Qt::LeftButton);
        WaitIdle(form);
        QCOMPARE(h.Requests().size(), 1);
        QCOMPARE(h.Requests().first().function, uint8_t(16));
    }

    void addressWriteUnderTcpIpGoesToTheUnitInUseAndFollowsWhenConfirmed()
    {
        WindowHarness h;
        FillConverter(h.registers);
        h.registers.SetRegister(500, 7);
        h.registers.SetAcceptAnyWrite(true);
        // As a converter on a LAN: it hears only the unit id its register 500 holds.
        h.line.SetTcpUnit([&h] { return h.registers.Register(500) & 0xFF; });
        h.WriteConfig("; site\n[SERIAL]\nAdresas=7\n[MODBUS]\nTIPAS=1\n[Ethernet]\nIP=127.0.0.1\n");
        TForm1 &form = h.Start();
        form.show();
        QVERIFY(h.Requests().isEmpty());
        QTest::mouseClick(form.ConnectBt, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(form.Keitiklis->IsOpen(), 2000);
        WaitIdle(form);
        COMPARE_REQUESTS(h.Requests(), FullReadBack(7));
        QCOMPARE(form.ConnectBt->text(), QStringLiteral("Atjungti"));

        h.line.ClearLog();
        form.EdJutiklioAdresas->SetValue(12);
        QTest::mouseClick(form.LMDButton2, Qt::LeftButton);
        // Not saved before the converter has taken it.
        QVERIFY(h.ReadConfig().contains("Adresas=7"));
        WaitIdle(form);
        // Written to the unit id the converter answers at, then asked at the new one, which it
        // confirms: the link follows and the whole configuration is read there.
        COMPARE_REQUESTS(h.Requests(),
                         (QList<RequestRecord>{Write(500, "000c", 7), Read(500, 1, 12)} + FullReadBack(12)));
        const QByteArray file = h.ReadConfig();
        QVERIFY(file.contains("Adresas=12"));
        QVERIFY(file.startsWith("; site\n"));
        QCOMPARE(form.Settings.Address, int16_t(12));
        QVERIFY2(form.LbIrasymas->FullText().startsWith(QStringLiteral("Įrašyta ir patikrinta")),
                 qPrintable(form.LbIrasymas->FullText()));
    }

    void refusedFloatLayoutRead_data()
    {
        QTest::addColumn<int>("exceptionCode");
        QTest::addColumn<int>("layout");   // FloatIsdestymas afterwards

        // Only "no such register" (and "no such function") mean firmware without register 657.
        QTest::newRow("illegal function") << 1 << 0;
        QTest::newRow("illegal data address") << 2 << 0;
        // A busy or failing converter says nothing about the register: as if unanswered.
        QTest::newRow("illegal data value") << 3 << 3;
        QTest::newRow("device failure") << 4 << 3;
        QTest::newRow("acknowledge") << 5 << 3;
        QTest::newRow("busy") << 6 << 3;
        QTest::newRow("gateway target failed") << 0x0B << 3;
    }

    void refusedFloatLayoutRead()
    {
        QFETCH(int, exceptionCode);
        QFETCH(int, layout);

        WindowHarness h;
        FillConverter(h.registers, 0x0140);
        h.registers.SetRegister(657, 3);
        h.WriteConfig("[SERIAL]\nCOMM=1\n");
        TForm1 &form = h.Start();
        WaitIdle(form);
        QCOMPARE(form.Data().FloatIsdestymas, int16_t(3));

        h.line.RejectNext(static_cast<uint8_t>(exceptionCode));
        QTest::mouseClick(form.LMDButton6, Qt::LeftButton);
        WaitIdle(form);
        // What the accepted read holds (a register the firmware has not: layout 0); never a layout
        // not read.
        QCOMPARE(form.Data().FloatIsdestymas, int16_t(layout));
        QCOMPARE(form.RgFloatIsdestymas->ItemIndex(), layout);
        QCOMPARE(form.GroupReadState(TForm1::ConfigGroup::FloatLayout), TForm1::ReadState::Current);
        // The rest of the read-back goes on either way (firmware 1.40: the first meter-list layout);
        // a layout read refused for no reason of the firmware is asked again at once.
        const bool again = exceptionCode != 1 && exceptionCode != 2;
        COMPARE_REQUESTS(h.Requests().mid(FullReadBack().size()),
                         FullReadBack(254, 1000) + (again ? QList<RequestRecord>{Read(657, 1)} : QList<RequestRecord>{}));
        // Its "Perduoti" sends what the page shows, which is what was read.
        h.line.ClearLog();
        QTest::mouseClick(form.LMDButton8, Qt::LeftButton);
        WaitIdle(form);
        QCOMPARE(h.Requests().value(0), Write(657, QByteArray::number(layout, 16).rightJustified(4, '0')));
    }

    void unansweredFloatLayoutReadKeepsTheLayout()
    {
        WindowHarness h;
        FillConverter(h.registers, 0x0140);
        h.registers.SetRegister(657, 3);
        h.WriteConfig("[SERIAL]\nCOMM=1\n");
        TForm1 &form = h.Start();
        WaitIdle(form);
        h.line.SilenceNext();
        QTest::mouseClick(form.LMDButton6, Qt::LeftButton);
        WaitIdle(form);
        QCOMPARE(form.Data().FloatIsdestymas, int16_t(3));
    }

    void failedVersionReadStopsTheChain()
    {
        WindowHarness h;
        FillConverter(h.registers);
        h.registers.SetRegister(501, 77);
        h.WriteConfig("[SERIAL]\nCOMM=1\n");
        TForm1 &form = h.Start();
        WaitIdle(form);
        const QString versionBefore = form.LbVersija->text();

        // 657 and 500 answered, 600-602 refused: nothing after it is read, although the poll
        // times would now read differently; the version alone is asked again at once.
        h.registers.Clear();
        h.registers.SetRegisters(500, {1, 333, 5});
        h.registers.SetRegister(657, 0);
        h.line.ClearLog();
        QTest::mouseClick(form.LMDButton6, Qt::LeftButton);
        WaitIdle(form);
        COMPARE_REQUESTS(h.Requests(), (QList<RequestRecord>{Read(657, 1), Read(500, 1), Read(600, 3), Read(600, 3)}));
        QCOMPARE(form.LbVersija->text(), versionBefore);
        QCOMPARE(int(form.RxApklausosPeriodas->Value()), 77);
    }

    // A tick that shows a new time neither lays the window out again nor repaints the panels
    // behind the clock and the status line's time: on a laptop in the field that is most of the
    // CPU the tool uses at rest.
    void aTickRepaintsOnlyWhatChanged()
    {
        ClockedConverter c;
        ManualSimClock &clock = c.clock;
        TForm1 &form = c.Start();
        form.Timer1->stop();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        WaitIdle(form);
        QTest::qWait(50);

        EventTally tally;
        for (QWidget *w : form.findChildren<QWidget *>())
            w->installEventFilter(&tally);
        form.installEventFilter(&tally);
        const auto ticks = [&](int count) {
            for (int tick = 0; tick < count; ++tick) {
                clock.AdvanceMs(2000);
                QMetaObject::invokeMethod(form.Timer1, "timeout");
                WaitIdle(form);
                QTest::qWait(30);   // the repaints they asked for
            }
        };
        ticks(3);
        QCOMPARE(form.TxLaikas->text(), QStringLiteral("2024-06-15 12:35:02"));
        QVERIFY2(tally.layouts.isEmpty(), qPrintable(tally.layouts.join(u' ')));
        QVERIFY(tally.painted.contains(QStringLiteral("TxLaikas")));
        tally.painted.removeAll(QStringLiteral("TxLaikas"));
        tally.painted.removeAll(QStringLiteral("LbAtsakymas"));
        QVERIFY2(tally.painted.isEmpty(), qPrintable(tally.painted.join(u' ')));

        // On the diagnostics page the counters change and the memo takes a line every tick: what
        // repaints stays inside the counters' group and the memo's text.
        form.PgMain->setCurrentWidget(form.TabDiagnostika);
        ticks(2);
        QVERIFY(form.RxOk->text().toInt() > 0);
        tally.layouts.clear();
        tally.painted.clear();
        ticks(3);
        QVERIFY2(tally.layouts.isEmpty(), qPrintable(tally.layouts.join(u' ')));
        QVERIFY(!tally.painted.isEmpty());
        // While the memo's lines all fit, its scroll bars and frame stay as they are, too.
        for (const char *behind : {"Form1", "PgMain", "PgStack", "TabDiagnostika", "MemoGrupe"})
            QVERIFY2(!tally.painted.contains(QLatin1String(behind)), qPrintable(tally.painted.join(u' ')));
    }

    void clockShownEveryTickAndSet()
    {
        ClockedConverter c;
        ManualSimClock &clock = c.clock;
        TForm1 &form = c.Start();
        WaitIdle(form);
        QCOMPARE(form.TxLaikas->text(), QStringLiteral("2024-06-15 12:34:56"));

        // The timer reads the clock while the configuration page is on view.
        c.h.line.ClearLog();
        clock.AdvanceMs(2000);
        QMetaObject::invokeMethod(form.Timer1, "timeout");
        WaitIdle(form);
        COMPARE_REQUESTS(c.h.Requests(), (QList<RequestRecord>{Read(75, 2)}));
        QCOMPARE(form.TxLaikas->text(), QStringLiteral("2024-06-15 12:34:58"));

        // On another page the clock is not read, and the label keeps its text.
        c.h.line.ClearLog();
        form.PgMain->setCurrentWidget(form.TabDiagnostika);
        clock.AdvanceMs(2000);
        QMetaObject::invokeMethod(form.Timer1, "timeout");
        WaitIdle(form);
        for (const RequestRecord &r : c.h.Requests())
            QVERIFY(r.start != 75);
        QCOMPARE(form.TxLaikas->text(), QStringLiteral("2024-06-15 12:34:58"));

        // Setting it writes the computer's wall-clock time, and the clock read after it tells
        // whether the converter holds it: only then is it said as set.
        form.PgMain->setCurrentWidget(form.TabKonfiguravimas);
        c.h.line.ClearLog();
        const uint32_t before = DateTimeToDeviceTime(CurrentWallClock());
        QTest::mouseClick(form.BtPerduotiLaika, Qt::LeftButton);
        const uint32_t after = DateTimeToDeviceTime(CurrentWallClock());
        WaitIdle(form);
        QCOMPARE(c.h.Requests().size(), 2);
        QCOMPARE(c.h.Requests().at(1), Read(75, 2));
        QVERIFY2(form.LbIrasymas->FullText().startsWith(QStringLiteral("Laikas nustatytas ir patikrintas ")),
                 qPrintable(form.LbIrasymas->FullText()));
        QVERIFY(!form.LbIrasymas->property("problem").toBool());
        SaveLightAndDarkShots(&form, QStringLiteral("clock-set-checked"));
        const RequestRecord set = c.h.Requests().first();
        QCOMPARE(set.function, uint8_t(16));
        QCOMPARE(set.start, uint16_t(75));
        QCOMPARE(set.count, uint16_t(2));
        const auto *d = reinterpret_cast<const uint8_t *>(set.data.constData());
        const uint32_t sent = uint32_t(d[0]) << 24 | uint32_t(d[1]) << 16 | uint32_t(d[2]) << 8 | d[3];
        QVERIFY(sent >= before && sent <= after);
        QCOMPARE(c.converter.Register(75).value(), uint16_t(sent >> 16));
    }

    // A set the converter answers but whose clock does not hold it, or whose read after it is
    // refused, is never said as set.
    void clockSetNotHeldIsNotSaidAsSet_data()
    {
        QTest::addColumn<bool>("forget");
        QTest::addColumn<QString>("status");
        QTest::newRow("keeps its own") << true
                                       << "Laikas nenustatytas: keitiklis rodo 2024-06-15 12:34:56 (";
        QTest::newRow("check read refused") << false
                                            << "Laikas įrašytas, bet nepatikrintas: laikrodis neperskaitytas (";
    }

    void clockSetNotHeldIsNotSaidAsSet()
    {
        QFETCH(bool, forget);
        QFETCH(QString, status);
        ClockedConverter c;
        WriteFilterBackend writes(&c.converter);
        TForm1 &form = c.Start();
        c.h.line.SetBackend(&writes);
        WaitIdle(form);
        if (forget)
            writes.ForgetWritesAt(75);
        else
            writes.afterWrite = [&c](int) { c.h.line.RejectNextAt(75, 6); };
        c.h.line.ClearLog();
        QTest::mouseClick(form.BtPerduotiLaika, Qt::LeftButton);
        WaitIdle(form);
        COMPARE_REQUESTS(c.h.Requests().mid(1), (QList<RequestRecord>{Read(75, 2)}));
        QVERIFY2(form.LbIrasymas->FullText().startsWith(status), qPrintable(form.LbIrasymas->FullText()));
        QVERIFY(form.LbIrasymas->property("problem").toBool());
    }
};

QTEST_MAIN(ConfigurationTest)
#include "configuration_test.moc"
