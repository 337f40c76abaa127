// The link as a technician meets it: never locked out by a silent converter, never shown start
// values as the converter's without a sign, never a surprise write, IP entry that cannot wrap, a
// lamp that tells, one box per cause, an adapter that comes back, the status line.

#include "core/converter_registers.h"
#include "session/serial_ports.h"
#include "support/window_harness.h"
#include "widgets/elided_label.h"
#include "widgets/indicator_lamp.h"
#include "widgets/mask_edit.h"
#include "widgets/radio_group.h"
#include "widgets/spin_field.h"
#include "widgets/string_grid.h"
#include "widgets/text_tone.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const char *const RtuConfig = "[SERIAL]\nCOMM=1\n";

QStringList IpFields(TForm1 &form)
{
    return {form.KompiuterioIP1->Text(), form.KompiuterioIP2->Text(), form.KompiuterioIP3->Text(),
            form.KompiuterioIP4->Text()};
}

// Fires the poll timer once, as its tick would, and lets the replies come in.
void Tick(TForm1 &form)
{
    QMetaObject::invokeMethod(form.Timer1, "timeout");
    WaitIdle(form);
}

bool IsInside(const QWidget *widget, const QWidget *container)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w == container)
            return true;
    }
    return false;
}

} // namespace

class TechnicianLinkTest : public QObject {
    Q_OBJECT

private slots:
    void silentConverterLeavesTheLinkControlsReachable()
    {
        WindowHarness h;
        FillReadableConverter(h.registers);
        h.line.SetSilent(true);
        TForm1 &form = h.StartShown(RtuConfig);

        // The notice stands in place of the pages, and the link controls stand with it.
        QVERIFY(form.NoLinkShown());
        QVERIFY(form.LbNeraRysio->isVisible());
        QVERIFY(!form.PgMain->isVisible());
        QVERIFY(IsInside(form.PnRysys, form.PnNeraRysio));
        for (QWidget *control : {static_cast<QWidget *>(form.MobdusTipoRb), static_cast<QWidget *>(form.Interfeisas_rb),
                                 static_cast<QWidget *>(form.BtPortai)})
            QVERIFY2(control->isVisible(), qPrintable(control->objectName()));

        // The operator picks another port from there; it answers, and the pages come back with
        // the link controls in their place.
        h.line.SetSilent(false);
        h.line.ClearLog();
        form.Interfeisas_rb->Button(1)->click();
        WaitIdle(form);
        QCOMPARE(form.Settings.ComIndex, int16_t(1));
        QVERIFY(!form.NoLinkShown());
        QVERIFY(IsInside(form.PnRysys, form.TabKonfiguravimas));
        QVERIFY(form.Interfeisas_rb->isVisible());
        // A port that opens is read as start-up reads it.
        QVERIFY(!h.Requests().isEmpty());
        QCOMPARE(h.Requests().first().start, RegFloatIsdestymas);

        // Switching to TCP/IP is just as reachable while the notice shows; a change of link type
        // brings the pages back (the new link has not been tried yet), with the TCP fields.
        h.line.SetSilent(true);
        Tick(form);
        QVERIFY(form.NoLinkShown());
        form.MobdusTipoRb->Button(1)->click();
        QVERIFY(!form.NoLinkShown());
        QVERIFY(form.PgMain->isVisible());
        QVERIFY(form.GrIPNumeris->isVisible());
        QVERIFY(form.ConnectBt->isVisible());
        h.line.SetSilent(false);
        QTest::mouseClick(form.ConnectBt, Qt::LeftButton);
        QTRY_VERIFY(form.Keitiklis->IsOpen());
        WaitIdle(form);
        QVERIFY(!form.NoLinkShown());
    }

    void unreadValuesAreMarkedAndAskedAbout()
    {
        WindowHarness h;
        FillReadableConverter(h.registers);
        h.registers.SetAcceptAnyWrite(true);
        h.WriteConfig(RtuConfig);
        h.line.SetSilent(true);   // nothing is read at start-up
        TForm1 &form = h.Start();
        form.Timer1->stop();
        WaitIdle(form);
        h.line.SetSilent(false);
        QCOMPARE(form.GroupReadState(TForm1::ConfigGroup::PollTimes), TForm1::ReadState::Never);
        QVERIFY(form.GrApklausosLaikai->toolTip().contains(QStringLiteral("neperskaityt")));

        // The start values are not written without a question; No is the default answer.
        h.line.ClearLog();
        QTest::mouseClick(form.LMDButton1, Qt::LeftButton);
        WaitIdle(form);
        QCOMPARE(h.questions.size(), 1);
        QVERIFY(h.questions.first().text.contains(QStringLiteral("Apklausos laikai")));
        QVERIFY(h.Requests().isEmpty());

        // Yes writes them, and the group is asked about only once.
        h.answer = [](const ShownMessage &) { return true; };
        QTest::mouseClick(form.LMDButton1, Qt::LeftButton);
        WaitIdle(form);
        // The write and its read-back; the start-up read-back that found the converter silent
        // follows, now that it answers.
        QVERIFY(!h.Requests().isEmpty());
        QCOMPARE(h.Requests().first(),
                 (RequestRecord{254, 16, RegApklausosPeriodas, 2, QByteArray::fromHex("00010001")}));
        QVERIFY(h.Requests().contains(RequestRecord{254, 3, RegApklausosPeriodas, 2, {}}));
        QCOMPARE(form.GroupReadState(TForm1::ConfigGroup::PollTimes), TForm1::ReadState::Current);
        QVERIFY(form.GrApklausosLaikai->toolTip().isEmpty());
        QVERIFY2(form.LbIrasymas->FullText().startsWith(QStringLiteral("Įrašyta ir patikrinta")),
                 qPrintable(form.LbIrasymas->FullText()));

        // A group read from the converter is written without a question.
        QTest::mouseClick(form.LMDButton6, Qt::LeftButton);
        WaitIdle(form);
        h.questions.clear();
        QTest::mouseClick(form.LMDButton3, Qt::LeftButton);
        WaitIdle(form);
        QVERIFY(h.questions.isEmpty());

        // Another link: what was read stays, marked as read earlier.
        form.Interfeisas_rb->Button(2)->click();
        h.line.SetSilent(true);
        WaitIdle(form);
        form.Interfeisas_rb->Button(3)->click();
        WaitIdle(form);
        QCOMPARE(form.GroupReadState(TForm1::ConfigGroup::LinkParams), TForm1::ReadState::Earlier);
        QVERIFY(form.GrRysioParametrai->toolTip().contains(QStringLiteral("Perskaityta")));
        QCOMPARE(int(form.RxApklausosPeriodas->Value()), 1);   // what was written and read back
    }

    void incompleteReadBackRunsAgainWhenTheConverterAnswers()
    {
        WindowHarness h;
        FillReadableConverter(h.registers);
        h.registers.SetRegisters(RegApklausosPeriodas, {900, 7});
        h.WriteConfig(RtuConfig);
        h.line.SetSilent(true);   // silent at start-up
        TForm1 &form = h.Start();
        form.Timer1->stop();
        WaitIdle(form);
        QVERIFY(form.ReadBackIncomplete());
        QCOMPARE(int(form.RxApklausosPeriodas->Value()), 1);

        // The clock read of the next tick is answered: the whole read-back follows.
        h.line.SetSilent(false);
        Tick(form);
        QVERIFY(!form.ReadBackIncomplete());
        QCOMPARE(int(form.RxApklausosPeriodas->Value()), 900);
        QCOMPARE(form.GroupReadState(TForm1::ConfigGroup::PollTimes), TForm1::ReadState::Current);

        const auto versionReads = [&h] {
            int reads = 0;
            for (const RequestRecord &r : h.Requests())
                reads += r.start == RegVersija ? 1 : 0;
            return reads;
        };
        // One refused reply of a read-back while the rest is answered: what is missing is asked
        // again at once, not a tick later.
        h.line.ClearLog();
        h.line.RejectNextAt(RegVersija, 4);   // the converter is busy for one read
        QTest::mouseClick(form.LMDButton6, Qt::LeftButton);
        WaitIdle(form);
        QVERIFY(!form.ReadBackIncomplete());
        QCOMPARE(versionReads(), 2);

        // A piece the converter keeps refusing is asked again a bounded number of times, then
        // at the converter's next answers, and the read-back stays marked incomplete.
        h.line.ClearLog();
        h.line.RejectEveryAt(RegVersija, 4);
        QTest::mouseClick(form.LMDButton6, Qt::LeftButton);
        WaitIdle(form);
        QVERIFY(form.ReadBackIncomplete());
        const int atOnce = versionReads();
        QVERIFY2(atOnce >= 1 && atOnce <= 4, qPrintable(QString::number(atOnce)));
        Tick(form);
        QVERIFY(form.ReadBackIncomplete());
        QVERIFY(versionReads() <= atOnce + 4);
    }

    void restartAsksFirst()
    {
        WindowHarness h;
        FillReadableConverter(h.registers);
        h.registers.SetAcceptAnyWrite(true);
        h.WriteConfig(RtuConfig);
        TForm1 &form = h.Start();
        WaitIdle(form);
        h.line.ClearLog();

        QTest::mouseClick(form.LMDButton7, Qt::LeftButton);
        WaitIdle(form);
        QCOMPARE(h.questions.size(), 1);
        QVERIFY(h.questions.first().text.contains(QStringLiteral("Perleisti")));
        QVERIFY(h.Requests().isEmpty());

        h.answer = [](const ShownMessage &) { return true; };
        QTest::mouseClick(form.LMDButton7, Qt::LeftButton);
        WaitIdle(form);
        QCOMPARE(h.Requests(), (QList<RequestRecord>{{254, 16, RegPerleidimas, 1, QByteArray::fromHex("17d7")}}));
    }

    void ipEntry_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QStringList>("shown");
        const QStringList start{"10", "0", "0", "5"};
        QTest::newRow("999 cannot be typed") << 0 << "999" << false << QStringList{"99", "0", "0", "5"};
        QTest::newRow("256 stops at 25") << 0 << "256" << false << QStringList{"25", "0", "0", "5"};
        QTest::newRow("255 is an octet") << 1 << "255" << false << QStringList{"10", "255", "0", "5"};
        QTest::newRow("letters refused") << 2 << "a1b" << false << QStringList{"10", "0", "1", "5"};
        QTest::newRow("dotted address typed") << 0 << "192.168.1.20" << false
                                               << QStringList{"192", "168", "1", "20"};
        QTest::newRow("address pasted") << 0 << "192.168.1.20" << true << QStringList{"192", "168", "1", "20"};
        QTest::newRow("commas and blanks pasted") << 0 << " 10 , 1 ,2, 3 " << true << QStringList{"10", "1", "2", "3"};
        QTest::newRow("pasted into the third field") << 2 << "7.8" << true << QStringList{"10", "0", "7", "8"};
        QTest::newRow("octet above 255 pasted") << 0 << "300.1.1.1" << true << start;
        QTest::newRow("five parts pasted") << 0 << "1.2.3.4.5" << true << start;
    }

    void ipEntry()
    {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(bool, pasted);
        QFETCH(QStringList, shown);
        WindowHarness h;
        h.WriteConfig("[MODBUS]\nTIPAS=1\n[Ethernet]\nIP=10.0.0.5\n");
        TForm1 &form = h.Start();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TMaskEdit *fields[4] = {form.KompiuterioIP1, form.KompiuterioIP2, form.KompiuterioIP3, form.KompiuterioIP4};
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        fields[field]->setFocus();
        fields[field]->selectAll();
        if (pasted) {
            QGuiApplication::clipboard()->setText(typed);
            fields[field]->paste();
        } else {
            // Key by key to whichever field has the focus, as typing goes.
            for (QChar c : typed)
                QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        }
        QCOMPARE(IpFields(form), shown);
    }

    void rtuDoesNotNeedTheIpFields()
    {
        WindowHarness h;
        FillReadableConverter(h.registers);
        h.WriteConfig("[MODBUS]\nTIPAS=1\n");
        TForm1 &form = h.Start();
        form.show();
        form.KompiuterioIP3->SetText(QString());
        form.MobdusTipoRb->Button(0)->click();
        WaitIdle(form);
        QVERIFY(form.Keitiklis->IsOpen());
        QVERIFY(h.messages.isEmpty());
    }

    void lampFollowsTheLinkAndTheAnswers()
    {
        WindowHarness h;
        FillReadableConverter(h.registers);
        h.WriteConfig(RtuConfig);
        TForm1 &form = h.Start();
        form.Timer1->stop();
        WaitIdle(form);
        struct Step {
            const char *what;
            std::function<void()> act;
            bool lit;
        };
        const Step steps[] = {
            {"RTU port open, converter answering", [] {}, true},
            {"converter silent", [&] { h.line.SetSilent(true); Tick(form); }, false},
            {"converter back", [&] { h.line.SetSilent(false); Tick(form); }, true},
            {"port that does not open", [&] { h.line.SetPortFails(1); form.Interfeisas_rb->Button(1)->click(); }, false},
            {"TCP/IP chosen, not connected", [&] { form.MobdusTipoRb->Button(1)->click(); }, false},
            {"TCP/IP connected and answering", [&] {
                 QTest::mouseClick(form.ConnectBt, Qt::LeftButton);
                 QTRY_VERIFY(form.Keitiklis->IsOpen());
                 WaitIdle(form);
             }, true},
            {"disconnected", [&] { QTest::mouseClick(form.ConnectBt, Qt::LeftButton); }, false},
        };
        for (const Step &step : steps) {
            step.act();
            QVERIFY2(form.ConnectInd->Lit() == step.lit, step.what);
            QVERIFY2(form.ConverterAnswering() == step.lit, step.what);
        }
    }

    void oneBoxPerCause()
    {
        WindowHarness h;
        FillReadableConverter(h.registers);
        h.WriteConfig(RtuConfig);
        h.line.SetPortFails(3, OpenFailure::Busy);
        TForm1 &form = h.Start();
        form.show();
        WaitIdle(form);
        for (int i = 0; i < 3; ++i) {
            form.Interfeisas_rb->Button(3)->click();
            form.Interfeisas_rb->Button(0)->click();
        }
        QCOMPARE(h.MessageTexts(), QStringList{QStringLiteral("Blogas portas COM4")});
        QVERIFY(h.messages.first().informative.contains(QStringLiteral("kita programa")));
        // The status line keeps telling after the box.
        form.Interfeisas_rb->Button(3)->click();
        QVERIFY2(form.LbRysys->FullText().contains(QStringLiteral("naudoja kita programa")),
                 qPrintable(form.LbRysys->FullText()));

        // The settings file that cannot be written: one box, Lithuanian, naming --config.
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        form.Settings.FilePath = dir.filePath(QStringLiteral("not-a-folder/konfig.ini"));
        h.messages.clear();
        form.Interfeisas_rb->Button(0)->click();
        form.Interfeisas_rb->Button(1)->click();
        QCOMPARE(h.messages.size(), 1);
        QVERIFY(h.messages.first().text.contains(form.Settings.FilePath));
        QVERIFY(h.messages.first().informative.contains(QStringLiteral("--config")));
        QVERIFY(h.messages.first().informative.contains(QStringLiteral("Aplanko")));
    }

    void permissionBoxNamesTheDevicesGroup()
    {
        WindowHarness h;
        h.WriteConfig("[SERIAL]\nCOMM=1\nCOM1=/dev/null\n");
        h.line.SetPortFails(0, OpenFailure::PermissionDenied);
        h.Start();
        QCOMPARE(h.messages.size(), 1);
#ifdef Q_OS_LINUX
        // /dev/null belongs to root's group, where "dialout" is the group that serial ports use.
        QVERIFY(h.messages.first().informative.contains(QStringLiteral("sudo usermod -aG dialout $USER")));
        QVERIFY(h.messages.first().informative.contains(QStringLiteral("<nobr>")));
        // The box keeps the command on one line; standard error gets the words without markup.
        QVERIFY(h.messages.first().richText);
        const QString plain = PlainMessageText(h.messages.first().informative, true);
        QVERIFY2(plain.contains(QStringLiteral("sudo usermod -aG dialout $USER")) && !plain.contains(u'<'),
                 qPrintable(plain));
#endif
    }

    void lostAdapterIsReopenedWhenItComesBack()
    {
        WindowHarness h;
        FillReadableConverter(h.registers);
        TForm1 &form = h.StartShown(RtuConfig);
        QVERIFY(form.Keitiklis->IsOpen());

        h.line.UnplugPort(0);
        WaitIdle(form);
        QVERIFY(!form.Keitiklis->IsOpen());
        QCOMPARE(h.MessageTexts(), QStringList{QStringLiteral("Blogas portas COM1")});
        QVERIFY(form.Keitiklis->Supervisor()->ReopenTimer()->isActive());
        QVERIFY2(form.LbRysys->FullText().contains(QStringLiteral("bandoma")), qPrintable(form.LbRysys->FullText()));

        // Plugged in again: opened at the next try, quietly, and the configuration read.
        h.line.ClearLog();
        h.line.SetPortWorks(0);
        form.Keitiklis->Supervisor()->ReopenTimer()->start(0);   // the try comes now
        QTRY_VERIFY(form.Keitiklis->IsOpen());
        WaitIdle(form);
        QVERIFY(!form.Keitiklis->Supervisor()->ReopenTimer()->isActive());
        QCOMPARE(h.messages.size(), 1);
        QVERIFY(!h.Requests().isEmpty());
        QCOMPARE(h.Requests().first().start, RegFloatIsdestymas);
        QVERIFY(form.ConnectInd->Lit());
    }

    void lostAdapterIsShownAsASilentConverterIs()
    {
        WindowHarness h;
        FillReadableConverter(h.registers);
        TForm1 &form = h.StartShown(RtuConfig);
        form.PgMain->setCurrentWidget(form.TabEsamos);
        QVERIFY(!form.NoLinkShown());
        QCOMPARE(TextToneOf(form.GridEsamos), TextTone::Normal);
        QCOMPARE(TextToneOf(form.TxLaikas), TextTone::Normal);

        // The adapter pulled: the box, and then every page as for a silent converter: the notice
        // naming the port, the values and the clock greyed and said to be from before.
        h.line.UnplugPort(0);
        WaitIdle(form);
        QCOMPARE(h.MessageTexts(), QStringList{QStringLiteral("Blogas portas COM1")});
        const auto lostShown = [&form] {
            const auto *detail = form.findChild<QLabel *>(QStringLiteral("LbNeraRysioPriezastis"));
            return form.NoLinkShown() && detail && detail->text().contains(form.Keitiklis->Link().device)
                   && detail->text().contains(QStringLiteral("ištrauktas"))
                   && TextToneOf(form.GridEsamos) == TextTone::Greyed && TextToneOf(form.TxLaikas) == TextTone::Greyed
                   && form.TxLaikas->toolTip().contains(QStringLiteral("nebeeina"))
                   && form.LbAtsakymas->text().startsWith(QStringLiteral("Adapteris dingo"))
                   && !form.ConnectInd->Lit();
        };
        QVERIFY(lostShown());
        SaveLightAndDarkShots(&form, QStringLiteral("adapter-pulled"));
        // The poll's ticks while the port is gone change none of it.
        h.line.ClearLog();
        Tick(form);
        Tick(form);
        QVERIFY(lostShown());
        QVERIFY(h.Requests().isEmpty());

        // Back: the pages as they were, and the values and the clock no longer greyed.
        h.line.SetPortWorks(0);
        form.Keitiklis->Supervisor()->ReopenTimer()->start(0);
        QTRY_VERIFY(form.Keitiklis->IsOpen());
        WaitIdle(form);
        QVERIFY(!form.NoLinkShown());
        QCOMPARE(form.PgMain->currentWidget(), form.TabEsamos);
        QCOMPARE(TextToneOf(form.GridEsamos), TextTone::Normal);
        QCOMPARE(TextToneOf(form.TxLaikas), TextTone::Normal);
        QVERIFY(form.ConnectInd->Lit());
    }

    void statusLineTellsTheLink()
    {
        WindowHarness h;
        h.registers.SetRegister(RegAdresas, 7);
        FillReadableConverter(h.registers);
        h.WriteConfig("[SERIAL]\nCOMM=2\nCOM2=/dev/ttyUSB7\nGreitis=19200\nParitetas=E\nAdresas=7\n"
                      "[MODBUS]\nTIPAS=0\n[Ethernet]\nIP=10.0.0.5\nPortas=1502\n");
        TForm1 &form = h.Start();
        form.Timer1->stop();
        WaitIdle(form);
        QCOMPARE(form.LbRysys->FullText(),
                 QStringLiteral("COM2 → /dev/ttyUSB7, 19200 8E1, slave 254 — atidarytas"));
        QVERIFY(form.LbAtsakymas->text().startsWith(QStringLiteral("Paskutinis atsakymas ")));
        QVERIFY(form.windowTitle().endsWith(QStringLiteral("COM2")));

        form.MobdusTipoRb->Button(1)->click();
        QCOMPARE(form.LbRysys->FullText(), QStringLiteral("TCP 10.0.0.5:1502, unit 7 — neprijungta"));
        QVERIFY(form.windowTitle().endsWith(QStringLiteral("TCP 10.0.0.5")));

        // A refused write says so.
        QTest::mouseClick(form.ConnectBt, Qt::LeftButton);
        QTRY_VERIFY(form.Keitiklis->IsOpen());
        WaitIdle(form);
        h.line.RejectNext(3);
        QTest::mouseClick(form.LMDButton4, Qt::LeftButton);
        WaitIdle(form);
        QVERIFY2(form.LbIrasymas->FullText().contains(QStringLiteral("atmetė")), qPrintable(form.LbIrasymas->FullText()));
    }

    void serialPortsListedUnderStableNames()
    {
        // A by-id folder of our own: a USB adapter's stable name pointing at a device.
        QTemporaryDir dir;
        QFile device(dir.filePath(QStringLiteral("ttyUSB9")));
        QVERIFY(device.open(QIODevice::WriteOnly));
        device.close();
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("by-id"))));
        const QString stable = dir.filePath(QStringLiteral("by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0"));
        QVERIFY(QFile::link(device.fileName(), stable));

        const QList<SerialPortChoice> choices = SerialPortChoices(dir.filePath(QStringLiteral("by-id")));
        QVERIFY(!choices.isEmpty());
        QCOMPARE(choices.first().path, stable);
        QCOMPARE(choices.first().device, QFileInfo(device.fileName()).canonicalFilePath());
        QVERIFY(choices.first().usb);
        QVERIFY(choices.first().description.contains(QStringLiteral("FT232R")));
#ifdef Q_OS_LINUX
        const std::array<QString, 4> suggested = SuggestedSerialDevices(choices);
        QCOMPARE(suggested[0], stable);
#endif

        // The window maps the chosen port onto the COM item in use and saves it as COMn=.
        WindowHarness h;
        FillReadableConverter(h.registers);
        h.WriteConfig("; mine\n[SERIAL]\nCOMM=2\n");
        TFormOptions unused;
        Q_UNUSED(unused);
        TForm1 &form = h.Start();
        WaitIdle(form);
        form.AssignSerialDevice(1, stable);
        WaitIdle(form);
        QCOMPARE(form.Settings.SerialDevices[1], stable);
        QVERIFY(h.ReadConfig().startsWith("; mine\n"));
        QVERIFY(h.ReadConfig().contains("COM2=" + stable.toUtf8()));
        QVERIFY(form.LbRysys->FullText().contains(stable));

        // The dialog behind the button offers the ports and assigns the one picked.
        QDialog *dialog = form.SerialPortDialog();
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("SerialPortList"));
        QVERIFY(list);
        delete dialog;
    }

    void geometryIsRemembered()
    {
        WindowHarness h;
        h.WriteConfig("[MODBUS]\nTIPAS=1\n");
        {
            TForm1 &form = h.Start();
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QTest::qWait(20);
            form.resize(700, 500);
            h.Close();
        }
        QVERIFY2(h.ReadConfig().contains("Geometrija="), h.ReadConfig().constData());
        TForm1 &again = h.Start();
        QCOMPARE(again.size(), QSize(700, 500));
    }

    void fitsASmallScreen()
    {
        WindowHarness h;
        h.WriteConfig("[MODBUS]\nTIPAS=1\n");
        TForm1 &form = h.Start();
        // 1024 x 600, less a title bar and a taskbar; at 200 % it is half of that, and the pages
        // scroll rather than grow the window.
        const QSize smallest = form.minimumSizeHint();
        QVERIFY2(smallest.width() <= 512 && smallest.height() <= 280,
                 qPrintable(QStringLiteral("%1 x %2").arg(smallest.width()).arg(smallest.height())));
    }

    void fixedColoursStayReadableOnADarkDesktop()
    {
        // Every widget that paints a fixed light background names its text colour too, or a dark
        // palette's light text would vanish on it.
        WindowHarness h;
        h.WriteConfig("[MODBUS]\nTIPAS=1\n");
        TForm1 &form = h.Start();
        for (const QWidget *w : form.findChildren<QWidget *>()) {
            const QString sheet = w->styleSheet();
            if (sheet.contains(QStringLiteral("background")))
                QVERIFY2(sheet.contains(QStringLiteral("color:")), qPrintable(w->objectName() + QStringLiteral(": ") + sheet));
        }
        // The grids pick their text colour by the cell's background.
        const QColor white(250, 250, 250);
        const QColor header(239, 227, 214);
        QVERIFY(ReadableTextOn(header, white).lightnessF() < 0.3);
        QCOMPARE(ReadableTextOn(QColor(30, 30, 30), white), white);
        QCOMPARE(ReadableTextOn(header, QColor(0, 0, 0)), QColor(0, 0, 0));
    }

    void tabOrderFollowsTheScreen()
    {
        WindowHarness h;
        h.WriteConfig("[MODBUS]\nTIPAS=1\n");
        TForm1 &form = h.Start();
        // The middle column before the right one, and within a column top to bottom.
        const QList<QWidget *> order{form.RgGreitis->Button(0), form.LMDButton3,  form.RxPerleidimoPeriodas,
                                     form.LMDButton4,           form.RxApklausosPeriodas, form.LMDButton1,
                                     form.LMDButton7,           form.LMDButton8,  form.LMDButton6,
                                     form.BtPerduotiLaika,      form.EdJutiklioAdresas, form.LMDButton2,
                                     form.KompiuterioIP1,       form.KompiuterioIP4, form.ConnectBt};
        QWidget *at = order.first();
        for (int i = 1; i < order.size(); ++i) {
            int steps = 0;
            while (at != order[i] && steps < 200) {
                at = at->nextInFocusChain();
                ++steps;
            }
            QVERIFY2(at == order[i], qPrintable(order[i]->objectName()));
        }
    }
};

QTEST_MAIN(TechnicianLinkTest)
#include "technician_link_test.moc"
