// The window over TLS against mv3sim --tls, and the window read-only: the role is shown on the
// status line; read-only (by option or by the environment) every write control is shut with the
// reason, and after every page and every write command driven, the simulator's log holds reads
// only, although the certificate's role would let the tool write.

#include "sim/support/sim_process.h"
#include "sim/support/test_certificates.h"
#include "support/window_harness.h"
#include "widgets/elided_label.h"
#include "widgets/spin_field.h"
#include "widgets/string_grid.h"

#include <QAction>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

class WindowTlsReadOnlyTest : public QObject {
    Q_OBJECT

    TestCertificates certs_;

    QByteArray Config(quint16 port, const char *client, const char *ca = "ca.pem") const
    {
        return "[SERIAL]\nAdresas=1\n[MODBUS]\nTIPAS=1\n[Ethernet]\nIP=127.0.0.1\nPortas=" + QByteArray::number(port)
               + "\n[TLS]\nNaudoti=1\nCA=" + certs_.Path(QString::fromLatin1(ca)).toUtf8() + "\nSertifikatas="
               + certs_.Path(QString::fromLatin1(client) + QStringLiteral(".pem")).toUtf8() + "\nRaktas="
               + certs_.Path(QString::fromLatin1(client) + QStringLiteral(".key")).toUtf8() + "\n";
    }

    QStringList SimTls(const QString &log) const
    {
        return {QStringLiteral("--tls"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--tls-cert"),
                certs_.Path(QStringLiteral("server.pem")), QStringLiteral("--tls-key"), certs_.Path(QStringLiteral("server.key")),
                QStringLiteral("--tls-ca"), certs_.Path(QStringLiteral("ca.pem")), QStringLiteral("--log"), log};
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(certs_.Make(&error), qPrintable(error));
    }

    void readOnlyWindowSendsNoWrite_data()
    {
        QTest::addColumn<bool>("byEnvironment");
        QTest::newRow("--read-only") << false;
        QTest::newRow("MV3_READ_ONLY=1") << true;
    }

    void readOnlyWindowSendsNoWrite()
    {
        QFETCH(bool, byEnvironment);
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("sim.log"));
        SimProcess sim;
        QVERIFY(sim.Start(SimTls(log)));
        if (byEnvironment)
            qputenv("MV3_READ_ONLY", "1");
        WindowHarness h;
        h.realTransports = true;
        if (!byEnvironment)
            h.readOnly = QStringLiteral("paleista su --read-only");
        h.answer = [](const ShownMessage &) { return true; };   // every question answered Yes
        h.WriteConfig(Config(sim.TcpPort(), "operator"));
        TForm1 &form = h.Start();
        qunsetenv("MV3_READ_ONLY");
        form.show();
        QTest::mouseClick(form.ConnectBt, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(form.ReadBackDone() && form.ConverterAnswering(), 15000);
        QVERIFY2(form.LbRysys->FullText().contains(QLatin1String("TLS 127.0.0.1")), qPrintable(form.LbRysys->FullText()));
        QVERIFY(form.LbRysys->FullText().contains(QLatin1String("vaidmuo Operator")));
        QVERIFY(form.windowTitle().contains(QLatin1String("tik skaitymas")));
        QVERIFY(form.ReadOnly());
        form.PgMain->setCurrentIndex(1);
        WaitIdle(form);
        SaveLightAndDarkShots(&form, QStringLiteral("read-only-tls"));

        const QList<QPushButton *> writers{form.LMDButton1, form.LMDButton2, form.LMDButton3, form.LMDButton4, form.LMDButton5,
                                           form.LMDButton7, form.LMDButton8, form.BtPerduotiLaika, form.BtAtliktiPaieska,
                                           form.BtFiksuotiSurastus};
        // Every page shown, every write control pressed as an operator would; then every write
        // command called as a key or another path would call it.
        for (int page = 0; page < form.PgMain->count(); ++page) {
            form.PgMain->setCurrentIndex(page);
            WaitIdle(form);
            for (QPushButton *button : writers) {
                QVERIFY2(!button->isEnabled(), qPrintable(button->text()));
                QVERIFY(button->toolTip().contains(QStringLiteral("Tik skaitymo režimas")));
                if (button->isVisible())
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        }
        QVERIFY(!form.AcIrasytiVisaProfili->isEnabled());
        form.AcIrasytiVisaProfili->trigger();
        form.RxApklausosPeriodas->SetValue(form.RxApklausosPeriodas->Value() + 5);
        form.PerduotiLaikus(nullptr);
        form.PerduotiAdresa(nullptr);
        form.PerduotiRysioParametrus(nullptr);
        form.PerduotiPerleidimoLaika(nullptr);
        form.PerduotiFloatSeka(nullptr);
        form.NustatytiLaika(nullptr);
        form.PerduotiSkaitikliuAdresus(nullptr);
        form.StartPaieska(nullptr);
        form.FiksuotiSurastus(nullptr);
        form.resetMV3(nullptr);
        WaitIdle(form, 5000);
        // The commands reached the converter's gate, which said why it sent nothing.
        QVERIFY2(form.LbIrasymas->FullText().contains(QStringLiteral("neišsiųstas: įrankis veikia tik skaitymo režimu")),
                 qPrintable(form.LbIrasymas->FullText()));
        QVERIFY(form.ConverterAnswering());
        h.Close();
        sim.Stop();
        const QStringList lines = ReadLines(log);
        QVERIFY(!lines.isEmpty());
        for (const QString &line : lines)
            QVERIFY2(ParseLogLine(line).value(QStringLiteral("fc")) == QLatin1String("3"), qPrintable(line));
    }

    // Over TLS without read-only the same window writes (the role allows it), so the test above
    // is not passing for want of a working link.
    void operatorWindowWrites()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("sim.log"));
        SimProcess sim;
        QVERIFY(sim.Start(SimTls(log)));
        WindowHarness h;
        h.realTransports = true;
        h.WriteConfig(Config(sim.TcpPort(), "operator"));
        TForm1 &form = h.Start();
        form.show();
        QTest::mouseClick(form.ConnectBt, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(form.ReadBackDone() && form.ConverterAnswering(), 15000);
        QVERIFY(form.LMDButton1->isEnabled());
        form.RxApklausosPeriodas->SetValue(form.RxApklausosPeriodas->Value() + 5);
        QTest::mouseClick(form.LMDButton1, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(form.LbIrasymas->FullText().startsWith(QStringLiteral("Įrašyta ir patikrinta")), 10000);
        h.Close();
        sim.Stop();
        QCOMPARE(ReadLines(log).filter(QStringLiteral("fc=16")).size(), 1);
    }

    // A wrong CA in the settings: the connection is refused with the reason in the box, and
    // nothing reaches the converter.
    void wrongCaIsNamed()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("sim.log"));
        SimProcess sim;
        QVERIFY(sim.Start(SimTls(log)));
        WindowHarness h;
        h.realTransports = true;
        h.WriteConfig(Config(sim.TcpPort(), "operator", "other-ca.pem"));
        TForm1 &form = h.Start();
        form.show();
        QTest::mouseClick(form.ConnectBt, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(h.messages.size(), 1, 10000);
        QVERIFY2(h.messages.first().text.contains(QStringLiteral("nepasirašytas nurodytos CA")), qPrintable(h.messages.first().text));
        QVERIFY(!form.Keitiklis->IsOpen());
        h.Close();
        sim.Stop();
        QVERIFY(ReadLines(log).isEmpty());
    }
};

QTEST_MAIN(WindowTlsReadOnlyTest)
#include "window_tls_read_only_test.moc"
