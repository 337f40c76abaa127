// The meter list and the meter search against a running mv3sim: over RTU the start-up read-back
// ends with the simulator's meter list on the page and an edited address goes out and comes
// back; over TCP a search is started, watched to its end and its meters adopted.

#include "model/converter_model.h"
#include "sim/support/sim_process.h"
#include "support/window_harness.h"
#include "widgets/spin_field.h"
#include "widgets/string_grid.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

QStringList Row(TAdvStringGrid *grid, int row)
{
    QStringList cells;
    for (int c = 0; c < grid->GetColCountEx(); ++c)
        cells << grid->GetCellEx(c, row);
    return cells;
}

// Rows 1.. of a grid from column `firstCol` on.
QList<QStringList> Rows(TAdvStringGrid *grid, int firstCol)
{
    QList<QStringList> rows;
    for (int r = 1; r < grid->RowCount(); ++r)
        rows << Row(grid, r).mid(firstCol);
    return rows;
}

} // namespace

class MetersE2eTest : public QObject {
    Q_OBJECT

private slots:
    void rtuShowsTheListAndSendsAnEdit()
    {
        QTemporaryDir dir;
        SimOnPty converter;
        QVERIFY(converter.Start(dir.path()));
        const QString log = converter.LogPath();

        // The same converter in-process tells what the page must show.
        SystemSimClock clock;
        ConverterModel twin(ConverterConfig{}, &clock);
        const int meters = twin.MeterCount();
        QVERIFY(meters > 2);

        WindowHarness h;
        h.realTransports = true;
        h.WriteConfig(converter.WindowConfig());
        TForm1 &form = h.Start();
        form.show();
        TAdvStringGrid *grid = form.GridSkaitikliuAdresai;
        // The start-up read-back ends with the meter list on the page.
        QTRY_VERIFY_WITH_TIMEOUT(form.PanSkaitikliuKonfig->isVisible(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(grid->RowCount(), meters + 1, 5000);
        for (int i = 0; i < meters; ++i) {
            const uint16_t a0 = *twin.Register(uint16_t(21001 + 4 * i));
            const uint16_t a1 = *twin.Register(uint16_t(21002 + 4 * i));
            const QString serial = QStringLiteral("%1%2%3%4")
                                       .arg(a1 & 0xFF, 2, 16, QLatin1Char('0'))
                                       .arg(a1 >> 8, 2, 16, QLatin1Char('0'))
                                       .arg(a0 & 0xFF, 2, 16, QLatin1Char('0'))
                                       .arg(a0 >> 8, 2, 16, QLatin1Char('0'))
                                       .toUpper();
            QCOMPARE(Row(grid, i + 1).mid(0, 3),
                     (QStringList{QString::number(i + 1), QString::number(*twin.Register(uint16_t(23000 + i))), serial}));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!form.Keitiklis->Busy(), 5000);

        // One address edited and sent: the count, one address chunk, one index chunk, then the
        // list read back from the converter.
        const qsizetype before = LoggedRequests(log).size();
        QVERIFY(grid->CommitEdit(2, 3, QStringLiteral("11223344")));
        QTest::mouseClick(form.LMDButton5, Qt::LeftButton);
        const QString prefix = QStringLiteral("rtu slave=254 ");
        QTRY_VERIFY_WITH_TIMEOUT(LoggedRequests(log).size() >= before + 4 + 18, 10000);
        const QStringList sent = LoggedRequests(log).mid(before, 5);
        QCOMPARE(sent.at(0), prefix + QStringLiteral("fc=16 start=21000 count=1 data=%1 answered")
                                          .arg(meters, 4, 16, QLatin1Char('0')));
        QVERIFY2(sent.at(1).startsWith(prefix + QStringLiteral("fc=16 start=21001 count=%1 data=").arg(4 * meters)),
                 qPrintable(sent.at(1)));
        // Meter 3's serial, least significant byte first, in the address data.
        QVERIFY2(sent.at(1).contains(QStringLiteral("44332211")), qPrintable(sent.at(1)));
        QVERIFY2(sent.at(2).startsWith(prefix + QStringLiteral("fc=16 start=23000 count=%1 ").arg(meters)),
                 qPrintable(sent.at(2)));
        QCOMPARE(sent.at(3), prefix + QStringLiteral("fc=3 start=21000 count=1 answered"));
        QCOMPARE(sent.at(4), prefix + QStringLiteral("fc=3 start=21001 count=80 answered"));
        QTRY_COMPARE_WITH_TIMEOUT(grid->GetCellEx(2, 3), QStringLiteral("11223344"), 5000);
        QCOMPARE(grid->RowCount(), meters + 1);
        QVERIFY(h.messages.isEmpty());
    }

    void tcpSearchWatchedAndAdopted()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("mv3sim.log"));
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--meters"),
                           QStringLiteral("2"), QStringLiteral("--pool"), QStringLiteral("9"),
                           QStringLiteral("--search-seconds"), QStringLiteral("5"), QStringLiteral("--log"), log}));

        WindowHarness h;
        h.realTransports = true;
        h.WriteConfig("[SERIAL]\nAdresas=1\n[MODBUS]\nTIPAS=1\n[Ethernet]\nIP=127.0.0.1\nPortas="
                      + QByteArray::number(sim.TcpPort()) + "\n");
        TForm1 &form = h.Start();
        form.show();
        QTest::mouseClick(form.ConnectBt, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(form.GridSkaitikliuAdresai->RowCount(), 3, 15000);

        // The search page polls every two seconds: idle first, then running, then finished.
        form.PgMain->setCurrentWidget(form.TabPaieska);
        QTRY_COMPARE_WITH_TIMEOUT(form.LbPaieskosBusena->text(), QStringLiteral("Paieška nevykdoma"), 5000);
        QTest::mouseClick(form.BtAtliktiPaieska, Qt::LeftButton);
        QVERIFY(!form.BtAtliktiPaieska->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(form.LbPaieskosBusena->text(), QStringLiteral("Paieška vykdoma"), 5000);
        QVERIFY(form.PnPaieskosInform->isVisible());
        // The progress (with the command) is the reply after the state's.
        QTRY_COMPARE_WITH_TIMEOUT(form.RxPaieskosKomanda->text().size(), 16, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(form.LbPaieskosBusena->text(), QStringLiteral("Paieška atlikta"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(form.GridRasti->RowCount(), 10, 5000);
        QVERIFY(form.GridRasti->isVisible());
        QVERIFY(!form.PnPaieskosInform->isVisible());
        QVERIFY(form.BtFiksuotiSurastus->isEnabled());
        QVERIFY(form.BtAtliktiPaieska->isEnabled());
        const QList<QStringList> found = Rows(form.GridRasti, 1);

        // Adopted once confirmed: the converter's list, read back, is the list found.
        h.answer = [](const ShownMessage &) { return true; };
        QTest::mouseClick(form.BtFiksuotiSurastus, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(form.GridSkaitikliuAdresai->RowCount(), 10, 5000);
        QCOMPARE(Rows(form.GridSkaitikliuAdresai, 2), found);
        QVERIFY(LoggedRequests(log).contains(QStringLiteral("tcp slave=1 fc=16 start=19000 count=1 data=0000 answered")));
        QVERIFY(h.messages.isEmpty());
    }
};

QTEST_MAIN(MetersE2eTest)
#include "meters_e2e_test.moc"
