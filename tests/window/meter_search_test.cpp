// The search page against an in-process converter: the poll in each search state, the progress
// shown, the found list fetched once per finished search, and the adoption of the meters found.

#include "core/converter_registers.h"
#include "support/request_expectations.h"
#include "support/window_harness.h"
#include "widgets/string_grid.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

// Found meter k: serial 6677 00kk, maker and type A5110204.
QByteArray FoundBytes(int k)
{
    return QByteArray::fromHex(QByteArray::number(k & 0xFF, 16).rightJustified(2, '0') + "007766a5110204");
}

QString FoundSerial(int k)
{
    return QStringLiteral("667700%1").arg(k & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

void SetWords(RegisterMapBackend &r, uint16_t start, const QByteArray &bytes)
{
    for (int i = 0; i + 1 < bytes.size(); i += 2)
        r.SetRegister(uint16_t(start + i / 2), uint16_t(uint8_t(bytes[i]) << 8 | uint8_t(bytes[i + 1])));
}

// The converter's search registers: the state, the progress block, the found count and the
// addresses of the first `stored` found meters.
void SetSearch(RegisterMapBackend &r, uint16_t state, uint16_t found, int stored = -1)
{
    r.SetRegister(RegPaieskosBusena, state);
    for (int i = 0; i < PaieskosEigosIlgis; ++i)
        r.SetRegister(uint16_t(RegPaieskosEiga + i), 0);
    r.SetRegister(RegRastuKiekis, found);
    for (int k = 0; k < (stored < 0 ? std::min<int>(found, MaxRastu) : stored); ++k)
        SetWords(r, uint16_t(RegRastiAdresai + 4 * k), FoundBytes(k));
}

// The window over RTU with the search page on view; the timer is fired by hand.
TForm1 &StartOnSearchPage(WindowHarness &h)
{
    FillReadableConverter(h.registers);
    h.registers.SetAcceptAnyWrite(true);
    TForm1 &form = h.StartShown("[SERIAL]\nCOMM=1\n");
    form.PgMain->setCurrentWidget(form.TabPaieska);
    h.line.ClearLog();
    return form;
}

QList<RequestRecord> Poll(WindowHarness &h, TForm1 &form)
{
    h.line.ClearLog();
    QMetaObject::invokeMethod(form.Timer1, "timeout");
    WaitIdle(form);
    return h.Requests();
}

QStringList Row(TAdvStringGrid *grid, int row)
{
    QStringList cells;
    // The list's own columns: the identity columns beside them are checked by meter_identity_columns_test.
    const int identity = grid->objectName() == QLatin1String("GridSkaitikliuAdresai") || grid->objectName() == QLatin1String("GridRasti") ? 3 : 0;
    for (int c = 0; c < grid->GetColCountEx() - identity; ++c)
        cells << grid->GetCellEx(c, row);
    return cells;
}

QStringList FoundRow(int k)
{
    return {QString::number(k + 1), FoundSerial(k), QStringLiteral("A5110204")};
}

const RequestRecord StateRead = Read(16000, 1);
const RequestRecord ProgressRead = Read(16001, 13);
const RequestRecord CountRead = Read(17000, 1);

} // namespace

class MeterSearchTest : public QObject {
    Q_OBJECT

private slots:
    void pollFollowsTheState_data()
    {
        QTest::addColumn<uint16_t>("stateRegister");
        QTest::addColumn<QList<RequestRecord>>("requests");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("running");    // start disabled, progress panel shown
        QTest::addColumn<bool>("finished");   // adopt enabled
        QTest::newRow("0 idle") << uint16_t(0x0000) << QList<RequestRecord>{StateRead} << "Paieška nevykdoma" << false
                                << false;
        QTest::newRow("3 taken as idle") << uint16_t(0x0003) << QList<RequestRecord>{StateRead} << "Paieška nevykdoma"
                                         << false << false;
        QTest::newRow("0x0101 running (low byte)") << uint16_t(0x0101)
                                                   << QList<RequestRecord>{StateRead, ProgressRead, CountRead}
                                                   << "Paieška vykdoma" << true << false;
        // Nothing found: the count is asked once (an empty list is fetched as any other), no list
        // is read; later polls ask the state only.
        QTest::newRow("2 finished, nothing found") << uint16_t(0x0002) << QList<RequestRecord>{StateRead, CountRead}
                                                   << "Paieška atlikta" << false << true;
    }

    void pollFollowsTheState()
    {
        QFETCH(uint16_t, stateRegister);
        QFETCH(QList<RequestRecord>, requests);
        QFETCH(QString, label);
        QFETCH(bool, running);
        QFETCH(bool, finished);
        WindowHarness h;
        SetSearch(h.registers, stateRegister, 0);
        TForm1 &form = StartOnSearchPage(h);

        for (int poll = 0; poll < 2; ++poll) {
            COMPARE_REQUESTS(Poll(h, form), poll > 0 && finished ? QList<RequestRecord>{StateRead} : requests);
            QCOMPARE(form.LbPaieskosBusena->text(), label);
            QCOMPARE(form.BtAtliktiPaieska->isEnabled(), !running);
            QCOMPARE(form.PnPaieskosInform->isVisible(), running);
            QCOMPARE(form.BtFiksuotiSurastus->isEnabled(), finished);
            QVERIFY(!form.GridRasti->isVisible());
        }

        // Off the search page the search is not polled.
        form.PgMain->setCurrentWidget(form.TabKonfiguravimas);
        COMPARE_REQUESTS(Poll(h, form), QList<RequestRecord>{Read(75, 2)});
    }

    void progressShown()
    {
        WindowHarness h;
        SetSearch(h.registers, 0x0101, 7);
        // The position is the low byte of 16001; the command the last four registers.
        h.registers.SetRegister(16001, 0xFF0C);
        h.registers.SetRegisters(16010, {0x0123, 0x4567, 0x89AB, 0xCDEF});
        TForm1 &form = StartOnSearchPage(h);
        Poll(h, form);
        QCOMPARE(form.RxPieskosPozicija->text(), QStringLiteral("12"));
        QCOMPARE(form.RxPaieskosKomanda->text(), QStringLiteral("0123456789ABCDEF"));
        QCOMPARE(form.RxRastaPaieskosMetu->text(), QStringLiteral("7"));
    }

    void finishedSearchFetchedOnce()
    {
        WindowHarness h;
        SetSearch(h.registers, 2, 45);
        TForm1 &form = StartOnSearchPage(h);

        COMPARE_REQUESTS(Poll(h, form), (QList<RequestRecord>{StateRead, CountRead, Read(17001, 80), Read(17081, 80),
                                                              Read(17161, 20)}));
        QVERIFY(form.GridRasti->isVisible());
        QCOMPARE(form.GridRasti->RowCount(), 46);
        for (int k : {0, 19, 20, 39, 40, 44})
            QCOMPARE(Row(form.GridRasti, k + 1), FoundRow(k));
        QVERIFY(form.Data().RastiNuskaityti);
        COMPARE_REQUESTS(Poll(h, form), QList<RequestRecord>{StateRead});

        // Read-only, like the current values.
        for (TAdvStringGrid *grid : {form.GridRasti, form.GridEsamos}) {
            QVERIFY(!grid->StartEditing(1, 1));
            QVERIFY(!grid->CommitEdit(1, 1, QStringLiteral("00000000")));
        }
        QCOMPARE(Row(form.GridRasti, 1), FoundRow(0));

        // A new search seen running: the next finished one is fetched again.
        SetSearch(h.registers, 1, 2);
        COMPARE_REQUESTS(Poll(h, form), (QList<RequestRecord>{StateRead, ProgressRead, CountRead}));
        QVERIFY(!form.GridRasti->isVisible());
        QVERIFY(!form.Data().RastiNuskaityti);
        SetSearch(h.registers, 2, 3);
        COMPARE_REQUESTS(Poll(h, form), (QList<RequestRecord>{StateRead, CountRead, Read(17001, 12)}));
        QCOMPARE(form.GridRasti->RowCount(), 4);
        QCOMPARE(Row(form.GridRasti, 3), FoundRow(2));
    }

    void lostChunkIsFetchedAgain()
    {
        WindowHarness h;
        SetSearch(h.registers, 2, 45, 40);   // the converter refuses the third chunk
        TForm1 &form = StartOnSearchPage(h);
        const QList<RequestRecord> fetch{StateRead, CountRead, Read(17001, 80), Read(17081, 80), Read(17161, 20)};

        COMPARE_REQUESTS(Poll(h, form), fetch);
        // The grid has all 45 rows; the rows of the missing chunk hold nothing yet.
        QCOMPARE(form.GridRasti->RowCount(), 46);
        QCOMPARE(Row(form.GridRasti, 40), FoundRow(39));
        QCOMPARE(Row(form.GridRasti, 41), (QStringList{"41", "00000000", "00000000"}));
        QVERIFY(!form.Data().RastiNuskaityti);

        COMPARE_REQUESTS(Poll(h, form), fetch);
        SetSearch(h.registers, 2, 45);
        COMPARE_REQUESTS(Poll(h, form), fetch);
        QCOMPARE(Row(form.GridRasti, 45), FoundRow(44));
        QVERIFY(form.Data().RastiNuskaityti);
        COMPARE_REQUESTS(Poll(h, form), QList<RequestRecord>{StateRead});
    }

    void foundCountBounds_data()
    {
        QTest::addColumn<uint16_t>("countRegister");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("rows");
        QTest::newRow("300: the first 250") << uint16_t(300) << "300" << 250;
        QTest::newRow("32768 reads negative") << uint16_t(0x8000) << "0" << 0;
        QTest::newRow("65535 reads negative") << uint16_t(0xFFFF) << "0" << 0;
    }

    void foundCountBounds()
    {
        QFETCH(uint16_t, countRegister);
        QFETCH(QString, label);
        QFETCH(int, rows);
        WindowHarness h;
        SetSearch(h.registers, 2, 250);
        h.registers.SetRegister(RegRastuKiekis, countRegister);
        TForm1 &form = StartOnSearchPage(h);

        QList<RequestRecord> expected{StateRead, CountRead};
        for (int b = 0; b < rows; b += 20)
            expected << Read(uint16_t(17001 + 4 * b), uint16_t(4 * std::min(20, rows - b)));
        COMPARE_REQUESTS(Poll(h, form), expected);
        QCOMPARE(form.RxRastaPaieskosMetu->text(), label);
        QCOMPARE(form.GridRasti->isVisible(), rows > 0);
        if (rows > 0) {
            QCOMPARE(expected.last(), Read(17961, 40));
            QCOMPARE(form.GridRasti->RowCount(), 251);
            QCOMPARE(Row(form.GridRasti, 250), FoundRow(249));
        }
    }

    void newSearchDropsTheEarlierList()
    {
        WindowHarness h;
        SetSearch(h.registers, 2, 3);
        TForm1 &form = StartOnSearchPage(h);
        Poll(h, form);
        QCOMPARE(form.GridRasti->RowCount(), 4);

        h.line.ClearLog();
        QTest::mouseClick(form.BtAtliktiPaieska, Qt::LeftButton);
        WaitIdle(form);
        COMPARE_REQUESTS(h.Requests(), QList<RequestRecord>{Write(16000, "0000")});
        QVERIFY(!form.BtAtliktiPaieska->isEnabled());

        // The search ends before any poll sees it running, and finds nothing: the meters of the
        // earlier search are not shown as found by this one.
        SetSearch(h.registers, 2, 0);
        COMPARE_REQUESTS(Poll(h, form), (QList<RequestRecord>{StateRead, CountRead}));
        QVERIFY(form.BtAtliktiPaieska->isEnabled());
        QVERIFY(!form.GridRasti->isVisible());
        QCOMPARE(form.GridRasti->RowCount(), 1);
        COMPARE_REQUESTS(Poll(h, form), (QList<RequestRecord>{StateRead}));
        QVERIFY(!form.GridRasti->isVisible());
    }

    void adoptionReadsTheListBack_data()
    {
        QTest::addColumn<uint16_t>("version");
        QTest::addColumn<QList<RequestRecord>>("expected");
        QTest::newRow("first layout") << uint16_t(0x0150)
                                      << QList<RequestRecord>{Write(18000, "0000"), Read(1000, 1), Read(1001, 80),
                                                              Read(1081, 80), Read(1161, 80), Read(1241, 80),
                                                              Read(1321, 80), Read(1500, 100)};
        QList<RequestRecord> second{Write(19000, "0000"), Read(21000, 1)};
        for (int b = 0; b < 250; b += 20)
            second << Read(uint16_t(21001 + 4 * b), uint16_t(4 * std::min(20, 250 - b)));
        for (int s = 0; s < 250; s += 50)
            second << Read(uint16_t(23000 + s), 50);
        QTest::newRow("second layout") << uint16_t(0x0205) << second;
    }

    void adoptionReadsTheListBack()
    {
        QFETCH(uint16_t, version);
        QFETCH(QList<RequestRecord>, expected);
        const MeterListLayout &layout = version >= 0x0200 ? SecondMeterListLayout : FirstMeterListLayout;
        WindowHarness h;
        // The version alone decides the layout; the converter's list starts empty.
        h.registers.SetRegisters(RegVersija, {version, 0, 1});
        h.registers.SetRegister(uint16_t(layout.count), 0);
        SetSearch(h.registers, 2, 2);
        TForm1 &form = StartOnSearchPage(h);
        Poll(h, form);
        QVERIFY(form.BtFiksuotiSurastus->isEnabled());
        QVERIFY(form.PanSkaitikliuKonfig->isHidden());   // on the page not in view

        // The converter's list once it has taken the two meters found.
        h.registers.SetRegister(uint16_t(layout.count), 2);
        for (int i = 0; i < layout.meterSlots; ++i) {
            SetWords(h.registers, uint16_t(layout.addresses + 4 * i), i < 2 ? FoundBytes(i) : QByteArray(8, '\0'));
            h.registers.SetRegister(uint16_t(layout.indexes + i), uint16_t(i < 2 ? i : 0));
        }
        h.line.ClearLog();
        h.answer = [](const ShownMessage &) { return true; };   // asked first, and confirmed
        QTest::mouseClick(form.BtFiksuotiSurastus, Qt::LeftButton);
        WaitIdle(form);
        QCOMPARE(h.questions.size(), 1);
        COMPARE_REQUESTS(h.Requests(), expected);
        QVERIFY(!form.PanSkaitikliuKonfig->isHidden());
        QCOMPARE(form.GridSkaitikliuAdresai->RowCount(), 3);
        QCOMPARE(Row(form.GridSkaitikliuAdresai, 2), (QStringList{"2", "1", FoundSerial(1), "A5110204"}));
    }
};

QTEST_MAIN(MeterSearchTest)
#include "meter_search_test.moc"
