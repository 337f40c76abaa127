// The window against a running mv3sim over the real transports: over RTU through a socat pty
// pair the configuration is read at start-up; over TCP after "Sujungti". Checked on the
// controls and in the simulator's request log.

#include "sim/support/sim_process.h"
#include "support/window_harness.h"
#include "widgets/radio_group.h"
#include "widgets/spin_field.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The full read-back, ending with the meter list in the second layout: the count, the address
// block in 13 chunks and the index block in five.
QStringList ReadBackLog(const QString &transport, int slave)
{
    // Every line of the read-back starts with the transport, the slave address and function 3.
    const QString prefix = QStringLiteral("%1 slave=%2 fc=3 ").arg(transport).arg(slave);
    QStringList requests;
    // The fixed single reads come first, in the order the window sends them. The meter list's
    // count at 21000 comes last.
    for (const char *request : {"start=657 count=1", "start=500 count=1", "start=600 count=3", "start=75 count=2",
                                "start=501 count=2", "start=620 count=2", "start=531 count=1", "start=21000 count=1"})
        requests << QString::fromLatin1(request);
    // The address block holds 4 registers per meter, 20 meters per request, for 250 meters. The
    // first value of `first` gives start 21001 with count 80. The last, 240, gives start 21961
    // with count 4 × min(20, 10) = 40. That makes 13 requests.
    for (int first = 0; first < 250; first += 20)
        requests << QStringLiteral("start=%1 count=%2").arg(21001 + 4 * first).arg(4 * std::min(20, 250 - first));
    // The index block holds one register per meter: 23000, 23050, … 23200, each with count 50.
    // That makes five requests.
    for (int first = 0; first < 250; first += 50)
        requests << QStringLiteral("start=%1 count=50").arg(23000 + first);
    QStringList lines;
    for (const QString &request : requests)
        lines << prefix + request + QStringLiteral(" answered");
    return lines;
}

// The simulator's configuration at power-up, as the page must show it.
void CheckConfigurationShown(TForm1 &form)
{
    QCOMPARE(form.LbVersija->text(), QStringLiteral("Versija: 2.05"));
    QCOMPARE(form.Lb_GamyklinisNumeris->text(), QStringLiteral("Numeris: 30512345"));
    QCOMPARE(int(form.EdJutiklioAdresas->Value()), 1);
    QCOMPARE(int(form.RxApklausosPeriodas->Value()), 60);
    QCOMPARE(int(form.RxApklausuPauze->Value()), 2);
    QCOMPARE(int(form.RxPerleidimoPeriodas->Value()), 3600);
    QVERIFY(form.RgGreitis->ItemIndex() >= 0);
    QVERIFY(form.RgParitetas->ItemIndex() >= 0);
    QCOMPARE(form.RgFloatIsdestymas->ItemIndex(), 0);
    // The converter's clock moves, so only the date-time format is checked.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                .match(form.TxLaikas->text()).hasMatch());
    // The meter capacity of 250 is what ReadBackLog's two blocks are sized for.
    QCOMPARE(form.Data().MaxSkaitikliu, int16_t(250));
}

} // namespace

class ConfigurationE2eTest : public QObject {
    Q_OBJECT

private slots:
    void rtuReadsTheConfigurationAtStartUp()
    {
        QTemporaryDir dir;
        // The simulator sits behind a pty pair and writes its request log at LogPath().
        SimOnPty converter;
        QVERIFY(converter.Start(dir.path()));
        const QString log = converter.LogPath();

        WindowHarness h;
        h.realTransports = true;
        h.WriteConfig(converter.WindowConfig());
        TForm1 &form = h.Start();
        QVERIFY(form.Keitiklis->IsOpen());
        // RxPerleidimoPeriodas is used as the sign that the read at start-up has filled the page,
        // before every control is checked.
        QTRY_COMPARE_WITH_TIMEOUT(form.RxPerleidimoPeriodas->Value(), 3600.0, 10000);
        CheckConfigurationShown(form);
        QVERIFY(h.messages.isEmpty());
        // Over RTU the window talks to slave 254, as set in the configuration from SimOnPty.
        const QStringList readBack = ReadBackLog(QStringLiteral("rtu"), 254);
        // Only the first readBack.size() lines are compared, because other requests may follow
        // them in the log.
        QTRY_COMPARE_WITH_TIMEOUT(LoggedRequests(log).mid(0, readBack.size()), readBack, 5000);

        // A write goes through with its bytes, followed by its read-back.
        form.show();
        form.RxApklausosPeriodas->SetValue(900);
        form.RxApklausuPauze->SetValue(7);
        QTest::mouseClick(form.LMDButton1, Qt::LeftButton);
        // 900 is 0x0384 and 7 is 0x0007: the two registers from 501, written with function 16,
        // then read back with function 3.
        const QStringList expected{QStringLiteral("rtu slave=254 fc=16 start=501 count=2 data=03840007 answered"),
                                   QStringLiteral("rtu slave=254 fc=3 start=501 count=2 answered")};
        QTRY_VERIFY_WITH_TIMEOUT(LoggedRequests(log).mid(readBack.size()).join(QLatin1Char('\n')).contains(expected.join(QLatin1Char('\n'))),
                                 5000);
        // RxApklausuPauze shows 7 only once the read-back has arrived, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(int(form.RxApklausuPauze->Value()), 7, 5000);
        QCOMPARE(int(form.RxApklausosPeriodas->Value()), 900);
    }

    void tcpReadsTheConfigurationAfterConnecting()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("mv3sim.log"));
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--log"), log}));

        WindowHarness h;
        h.realTransports = true;
        // TIPAS=1 with an IP and port selects TCP to the simulator. Adresas=1 gives the slave 1
        // seen in the log.
        h.WriteConfig("[SERIAL]\nAdresas=1\n[MODBUS]\nTIPAS=1\n[Ethernet]\nIP=127.0.0.1\nPortas="
                      + QByteArray::number(sim.TcpPort()) + "\n");
        TForm1 &form = h.Start();
        form.show();
        // The pause gives a wrongly started read time to reach the log before the log is checked
        // for being empty.
        QTest::qWait(100);
        QVERIFY(ReadLines(log).isEmpty());   // nothing is asked before the operator connects

        QTest::mouseClick(form.ConnectBt, Qt::LeftButton);
        // The button text becomes "Atjungti" once the link is open.
        QTRY_COMPARE_WITH_TIMEOUT(form.ConnectBt->text(), QStringLiteral("Atjungti"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(form.RxPerleidimoPeriodas->Value(), 3600.0, 10000);
        CheckConfigurationShown(form);
        QVERIFY(h.messages.isEmpty());
        const QStringList readBack = ReadBackLog(QStringLiteral("tcp"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(LoggedRequests(log).mid(0, readBack.size()), readBack, 5000);
    }
};

QTEST_MAIN(ConfigurationE2eTest)
#include "configuration_e2e_test.moc"
