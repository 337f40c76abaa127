// The window started headless on an in-process line: start-up, settings, link control.

#include "core/converter_registers.h"
#include "support/window_harness.h"
#include "widgets/indicator_lamp.h"
#include "widgets/mask_edit.h"
#include "widgets/radio_group.h"
#include "widgets/spin_field.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

namespace {

QByteArray TcpConfig(const QByteArray &ip = "10.0.0.5", int address = 7)
{
    return "; hand-written settings\r\n[SERIAL]\r\nCOMM=2\r\nAdresas=" + QByteArray::number(address)
        + "\r\n\r\n[MODBUS]\r\nTIPAS=1\r\n[Ethernet]\r\nIP=" + ip + "\r\n";
}

QStringList IpFields(TForm1 &form)
{
    return {form.KompiuterioIP1->Text(), form.KompiuterioIP2->Text(), form.KompiuterioIP3->Text(),
            form.KompiuterioIP4->Text()};
}

// Hands over a plain read with no handler.
void SendRead(TForm1 &form, uint16_t start, uint8_t count)
{
    form.Keitiklis->Session()->Read({}, start, count);
}

// Connects over TCP/IP and waits for the connected state.
void ConnectTcp(TForm1 &form)
{
    QTest::mouseClick(form.ConnectBt, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(form.Keitiklis->IsOpen(), 2000);
    WaitIdle(form);
}

// Counts the layout passes asked of a widget.
class LayoutRequests : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        return false;
    }
};

} // namespace

class StartupAndLinkTest : public QObject {
    Q_OBJECT

private slots:
    void firstStartWithoutSettingsFile()
    {
        WindowHarness h;
        h.line.SetPortFails(0, OpenFailure::NoSuchDevice);
        TForm1 &form = h.Start();

        // "COMM" defaults to 1, which overrides the record's COM2.
        QCOMPARE(form.Interfeisas_rb->ItemIndex(), 0);
        QCOMPARE(form.MobdusTipoRb->ItemIndex(), 0);
        QCOMPARE(int(form.EdJutiklioAdresas->Value()), 254);
        const TSettings defaults = [] { TSettings s; s.SetDefaults(); return s; }();
        QCOMPARE(IpFields(form), (QStringList{QString::number(defaults.Ip[0]), QString::number(defaults.Ip[1]),
                                              QString::number(defaults.Ip[2]), QString::number(defaults.Ip[3])}));
        QCOMPARE(h.MessageTexts(), QStringList{QStringLiteral("Blogas portas COM1")});
        QCOMPARE(h.messages.first().caption, QStringLiteral("Klaida"));
        QVERIFY(h.messages.first().informative.contains(QStringLiteral("/dev/ttyS0"))
                || h.messages.first().informative.contains(QStringLiteral("COM1")));
        QVERIFY(h.Requests().isEmpty());
        QVERIFY(!form.GrIPNumeris->isVisibleTo(&form));
        QVERIFY(form.Interfeisas_rb->isVisibleTo(&form));
        QVERIFY(!form.Updating);

        // The window still opens, and closing it creates the file with the defaults.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(!h.ConfigExists());
        h.Close();
        const QByteArray file = h.ReadConfig();
        QVERIFY(file.contains("COMM=1"));
        QVERIFY(file.contains("Adresas=254"));
        QVERIFY(file.contains("TIPAS=0"));
        QVERIFY(file.contains(QByteArray("IP=") + DefaultIpText));
    }

    void startWithTcpIpSendsNothing()
    {
        WindowHarness h;
        h.WriteConfig(TcpConfig());
        TForm1 &form = h.Start();
        WaitIdle(form);

        QCOMPARE(form.MobdusTipoRb->ItemIndex(), 1);
        QCOMPARE(h.line.OpenCount(), 0);
        QVERIFY(h.Requests().isEmpty());
        QVERIFY(h.messages.isEmpty());
        QCOMPARE(form.ConnectBt->text(), QStringLiteral("Sujungti"));
        QVERIFY(form.ConnectBt->isVisibleTo(&form));
        QVERIFY(form.GrIPNumeris->isVisibleTo(&form));
        QVERIFY(!form.Interfeisas_rb->isVisibleTo(&form));
        QCOMPARE(IpFields(form), (QStringList{"10", "0", "0", "5"}));
        QCOMPARE(form.Keitiklis->Link().Tcp(), true);

        // The poll timer's requests on a link that is not open end quietly: the pages stay.
        form.PgMain->setCurrentWidget(form.TabDiagnostika);
        QTest::qWait(50);
        QVERIFY(!form.NoLinkShown());
    }

    void changesFromCodeNeitherReconnectNorSave()
    {
        WindowHarness h;
        const QByteArray config = "[SERIAL]\nCOMM=3\nAdresas=12\n[MODBUS]\nTIPAS=0\n[Ethernet]\nIP=10.1.2.3\n";
        h.WriteConfig(config);
        TForm1 &form = h.Start();
        WaitIdle(form);
        // Steps 9 and 15 select the radio items from code: one open (step 13), no save.
        QCOMPARE(h.line.OpenCount(), 1);
        QCOMPARE(h.ReadConfig(), config);
        QCOMPARE(form.Interfeisas_rb->ItemIndex(), 2);

        form.Updating = true;
        form.Interfeisas_rb->SetItemIndex(0);
        form.MobdusTipoRb->SetItemIndex(1);
        form.Updating = false;
        WaitIdle(form);
        QCOMPARE(h.line.OpenCount(), 1);
        QCOMPARE(h.ReadConfig(), config);
        QCOMPARE(form.Settings.ComIndex, int16_t(2));
        QCOMPARE(form.Settings.LinkType, int16_t(0));
    }

    void pickingComPortSavesBeforeReopening()
    {
        WindowHarness h;
        h.WriteConfig("; keep me\n[SERIAL]\nCOMM=1\nAdresas=5\n");
        h.line.SetPortFails(3, OpenFailure::PermissionDenied);
        QByteArray fileWhenBoxShown;
        h.onMessage = [&](const ShownMessage &) { fileWhenBoxShown = h.ReadConfig(); };
        TForm1 &form = h.Start();
        const int opensBefore = h.line.OpenCount();
        const uint16_t timeOutBefore = form.Keitiklis->Link().ReplyTimeoutMs();

        form.show();
        form.Interfeisas_rb->Button(3)->click();   // as the operator's click
        QCOMPARE(form.Settings.ComIndex, int16_t(3));
        QCOMPARE(h.MessageTexts(), QStringList{QStringLiteral("Blogas portas COM4")});
        QVERIFY(h.messages.first().informative.contains(QStringLiteral("dialout")));
        QVERIFY(fileWhenBoxShown.contains("COMM=4"));
        QVERIFY(fileWhenBoxShown.startsWith("; keep me\n"));
        QCOMPARE(h.line.OpenCount(), opensBefore);   // counts the opens that succeeded
        QVERIFY(!form.Keitiklis->IsOpen());

        // The time-out is not touched by a port change.
        QCOMPARE(form.Keitiklis->Link().ReplyTimeoutMs(), timeOutBefore);
    }

    void tcpConnectTransitions()
    {
        WindowHarness h;
        h.WriteConfig(TcpConfig());
        TForm1 &form = h.Start();
        form.show();

        // Idle -> connecting: the button hides and the settings are saved (while the connection
        // is being made, which does not wait for the file).
        form.KompiuterioIP4->SetText(QStringLiteral("9"));
        // The button comes back (and its group is laid out) once the read-back's replies are in:
        // the first of them is taken before that.
        // Nor does the button hidden or shown lay out its group.
        int replies = 0;
        bool shownAtFirstReply = true;
        int layoutsBeforeFirstReply = -1;
        LayoutRequests layouts;
        form.GrIPNumeris->installEventFilter(&layouts);
        const int buttonWidth = form.ConnectBt->width();
        QMetaObject::Connection received;
        received = QObject::connect(form.Keitiklis->Supervisor(), &LinkSupervisor::ReplyCame, &form, [&](uint32_t, uint32_t) {
            if (replies++ == 0) {
                shownAtFirstReply = form.ConnectBt->isVisibleTo(&form);
                layoutsBeforeFirstReply = layouts.count;
            }
        });
        // The edited field's own layout pass done first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        layouts.count = 0;
        QTest::mouseClick(form.ConnectBt, Qt::LeftButton);
        QVERIFY(!form.ConnectBt->isVisibleTo(&form));
        QTRY_VERIFY_WITH_TIMEOUT(h.ReadConfig().contains("IP=10.0.0.9"), 2000);
        QVERIFY(h.ReadConfig().startsWith("; hand-written settings\r\n"));
        QCOMPARE(form.Keitiklis->Link().host, QStringLiteral("10.0.0.9"));

        // Connecting -> connected.
        QTRY_VERIFY_WITH_TIMEOUT(form.ConnectBt->isVisibleTo(&form), 2000);
        QCOMPARE(form.ConnectBt->text(), QStringLiteral("Atjungti"));
        QVERIFY(form.Keitiklis->IsOpen());
        QVERIFY(replies > 0);
        QVERIFY(!shownAtFirstReply);
        QCOMPARE(layoutsBeforeFirstReply, 0);
        QCOMPARE(layouts.count, 0);
        QObject::disconnect(received);
        // In the same place, wide enough for either caption.
        QCOMPARE(form.ConnectBt->width(), buttonWidth);
        QVERIFY(form.ConnectBt->width() >= form.ConnectBt->sizeHint().width());

        // Connected -> idle, silently.
        QTest::mouseClick(form.ConnectBt, Qt::LeftButton);
        QVERIFY(!form.Keitiklis->IsOpen());
        QCOMPARE(form.ConnectBt->text(), QStringLiteral("Sujungti"));
        QVERIFY(form.ConnectBt->isVisibleTo(&form));
        QVERIFY(h.messages.isEmpty());

        // Connecting -> error: the message, the button back, the link closed.
        h.line.SetTcpRefused(10061);
        QTest::mouseClick(form.ConnectBt, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(h.messages.size(), 1, 2000);
        // In words: the number of another system's sockets says nothing to an operator.
        QCOMPARE(h.messages.first().text, QStringLiteral("Negalimas sujungimas su 10.0.0.9  Klaida: ryšys atmestas"));
        QCOMPARE(h.messages.first().caption, QStringLiteral("Klaida"));
        QCOMPARE(form.ConnectBt->text(), QStringLiteral("Sujungti"));
        QVERIFY(form.ConnectBt->isVisibleTo(&form));
        QVERIFY(!form.Keitiklis->IsOpen());
    }

    void emptyIpFieldIsAnErrorAndNothingHappens()
    {
        WindowHarness h;
        h.WriteConfig(TcpConfig());
        TForm1 &form = h.Start();
        form.show();
        const QByteArray before = h.ReadConfig();

        form.KompiuterioIP2->SetText(QString());
        QTest::mouseClick(form.ConnectBt, Qt::LeftButton);
        QTest::qWait(20);
        // A box that says what to do, not a conversion error; nothing sent, saved or connected.
        QCOMPARE(h.messages.size(), 1);
        QCOMPARE(h.messages.first().kind, ShownMessage::Error);
        QCOMPARE(h.messages.first().text, QStringLiteral("IP adresas nepilnas"));
        QVERIFY(h.messages.first().informative.contains(QStringLiteral("0 iki 255")));
        QCOMPARE(h.line.OpenCount(), 0);
        QCOMPARE(h.ReadConfig(), before);
        QCOMPARE(form.ConnectBt->text(), QStringLiteral("Sujungti"));
        QVERIFY(form.ConnectBt->isVisibleTo(&form));

        // The program goes on: with the field mended the connection is made.
        form.KompiuterioIP2->SetText(QStringLiteral("0"));
        ConnectTcp(form);
        QCOMPARE(form.ConnectBt->text(), QStringLiteral("Atjungti"));
    }

    void timeOutHidesPagesAndAReplyBringsThemBack()
    {
        WindowHarness h;
        h.WriteConfig("[SERIAL]\nCOMM=1\n");
        h.registers.SetRegister(500, 1);
        TForm1 &form = h.Start();
        form.show();
        WaitIdle(form);
        QVERIFY(form.Keitiklis->IsOpen());
        QVERIFY(!form.NoLinkShown());

        h.line.SetSilent(true);
        SendRead(form, 500, 1);
        WaitIdle(form);
        QVERIFY(form.NoLinkShown());
        QVERIFY(!form.PgMain->isVisible());
        QVERIFY(form.LbNeraRysio->isVisible());
        QCOMPARE(form.LbNeraRysio->text(), QStringLiteral("Nėra ryšio su MV-3"));

        h.line.SetSilent(false);
        SendRead(form, 500, 1);
        WaitIdle(form);
        QVERIFY(!form.NoLinkShown());
        QVERIFY(form.PgMain->isVisible());
        QVERIFY(!form.LbNeraRysio->isVisible());
    }

    void slaveAddressFollowsTheLinkType()
    {
        WindowHarness h;
        h.WriteConfig("[SERIAL]\nCOMM=1\nAdresas=9\n");
        FillReadableConverter(h.registers);
        TForm1 &form = h.Start();
        WaitIdle(form);
        h.line.ClearLog();

        SendRead(form, 500, 1);
        WaitIdle(form);
        QCOMPARE(h.Requests().size(), 1);
        QCOMPARE(h.Requests().first().slave, uint8_t(254));

        // Switching to TCP/IP closes the port and sets the TCP time-out; no connection yet.
        form.show();
        form.MobdusTipoRb->Button(1)->click();   // as the operator's click
        QCOMPARE(form.Settings.LinkType, int16_t(1));
        QVERIFY(!form.Keitiklis->IsOpen());
        QCOMPARE(form.Keitiklis->Link().ReplyTimeoutMs(), uint16_t(3000));
        QCOMPARE(form.Keitiklis->Link().port, uint16_t(502));
        QCOMPARE(form.ConnectBt->text(), QStringLiteral("Sujungti"));
        QVERIFY(form.GrIPNumeris->isVisibleTo(&form));
        QVERIFY(!form.Interfeisas_rb->isVisibleTo(&form));
        ConnectTcp(form);

        h.line.ClearLog();
        form.Keitiklis->SetUnit(0x0105);
        SendRead(form, 500, 1);
        WaitIdle(form);
        QCOMPARE(h.Requests().size(), 1);
        QCOMPARE(h.Requests().first().slave, uint8_t(5));
        QCOMPARE(h.line.Log().first().link.type, mtTCPIP);

        // Back to RTU: the TCP connection is closed and the port reopened, time-out 800.
        form.MobdusTipoRb->Button(0)->click();   // as the operator's click
        QVERIFY(form.Keitiklis->IsOpen());
        QCOMPARE(form.Keitiklis->Link().Tcp(), false);
        QCOMPARE(form.Keitiklis->Link().ReplyTimeoutMs(), uint16_t(800));
    }

    void addressOutsideTheFieldIsClampedBySetUp()
    {
        for (const auto &[fileValue, expected] : {std::pair{300, 255}, std::pair{0, 1}}) {
            WindowHarness h;
            h.WriteConfig("[SERIAL]\nAdresas=" + QByteArray::number(fileValue) + "\n[MODBUS]\nTIPAS=1\n");
            TForm1 &form = h.Start();
            QCOMPARE(int(form.Settings.Address), expected);
            QCOMPARE(int(form.EdJutiklioAdresas->Value()), expected);
        }
    }

    void fullStopWhateverTheLocale()
    {
        QLocale::setDefault(QLocale(QLocale::Lithuanian, QLocale::Lithuania));
        WindowHarness h;
        h.WriteConfig("[MODBUS]\nTIPAS=1\n");
        h.Start();
        QCOMPARE(QLocale().toString(1.5), QStringLiteral("1.5"));
        QCOMPARE(QLocale().decimalPoint(), QStringLiteral("."));
    }

    void closingKeepsTheOperatorsComments()
    {
        WindowHarness h;
        h.WriteConfig(TcpConfig("10.0.0.5", 7) + "; trailing comment\r\n[Other]\r\nKey = value\r\n");
        TForm1 &form = h.Start();
        form.show();
        form.KompiuterioIP1->SetText(QStringLiteral("192"));
        QTest::mouseClick(form.ConnectBt, Qt::LeftButton);   // takes the fields into the settings
        WaitIdle(form);
        h.Close();
        QCOMPARE(h.ReadConfig(), TcpConfig("192.0.0.5", 7) + "; trailing comment\r\n[Other]\r\nKey = value\r\n");
    }

    void unwritableSettingsFileIsReportedAndTheCloseGoesOn()
    {
        // The file's folder is a regular file: nothing can be written there (also as root).
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QList<ShownMessage> messages;
        TFormOptions options;
        options.configPath = dir.filePath(QStringLiteral("not-a-folder/konfig.ini"));
        InProcessLine line;
        options.transportFactory = InProcessTransport::Factory(&line);
        options.messageSink = [&](const ShownMessage &m) { messages.append(m); };
        TForm1 form(nullptr, options);
        messages.clear();   // whatever the start-up said about the port
        form.show();
        QVERIFY(form.close());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().caption, QStringLiteral("Klaida"));
        QVERIFY(messages.first().text.contains(options.configPath));
        QVERIFY(!messages.first().informative.isEmpty());
        QVERIFY(!form.isVisible());
    }

    void unusableSettingsAreReportedAtStart_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        QTest::newRow("a folder in the file's place") << "folder" << "nėra įprastas failas";
        QTest::newRow("NUL in a device name") << "nul" << "[SERIAL] COM1:";
    }

    void unusableSettingsAreReportedAtStart()
    {
        QFETCH(QString, kind);
        QFETCH(QString, says);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("konfig.ini"));
        if (kind == "folder")
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("konfig.ini")));
        else
            QVERIFY(QFile::copy(qEnvironmentVariable("MV3_FIXTURES") + QStringLiteral("/settings/nul_in_device.ini"), path));
        QList<ShownMessage> messages;
        TFormOptions options;
        options.configPath = path;
        InProcessLine line;
        options.transportFactory = InProcessTransport::Factory(&line);
        options.messageSink = [&](const ShownMessage &m) { messages.append(m); };
        TForm1 form(nullptr, options);
        // The start goes on with what could be used: COM1 on its default device.
        QVERIFY(!messages.isEmpty());
        QVERIFY2(messages.first().text.startsWith(QStringLiteral("Dalis nustatymų")), qPrintable(messages.first().text));
        QVERIFY2(messages.first().informative.contains(says), qPrintable(messages.first().informative));
        QCOMPARE(form.Settings.ComIndex, int16_t{0});
        QCOMPARE(form.Settings.SerialDevices[0], DefaultSerialDevices()[0]);
        QVERIFY(form.Keitiklis->IsOpen());
    }

};

QTEST_MAIN(StartupAndLinkTest)
#include "startup_and_link_test.moc"
