// "Rasti keitiklį…" driven as a person drives it: opened from the link panel, the scan started
// with Enter, the converter found taken with Enter ("Naudoti") and saved once read there; a scan
// cancelled with Esc at any moment leaves the window's link as it was. Only reads go out.

#include "app/find_dialog.h"
#include "core/ui_language.h"
#include "support/window_harness.h"
#include "widgets/spin_field.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QRadioButton>
#include <QWheelEvent>
#include <QtTest>
#include "widgets/radio_group.h"

namespace {

constexpr uint32_t FactoryNumber = 20241203;

void HoldConverterIdentity(WindowHarness &h)
{
    h.registers.SetRegisters(600, {0x0205, uint16_t(FactoryNumber >> 16), uint16_t(FactoryNumber & 0xFFFF)});
}

FindDialog *OpenDialog(TForm1 &form)
{
    form.BtRastiKeitikli->click();
    return form.findChild<FindDialog *>(QStringLiteral("FindConverterDialog"));
}

// The requests the line heard from index `from` on: all reads (function 3).
bool OnlyReadsSince(const WindowHarness &h, qsizetype from)
{
    const QList<RequestRecord> requests = h.Requests();
    for (qsizetype i = from; i < requests.size(); ++i) {
        if (requests.at(i).function != 3)
            return false;
    }
    return true;
}

} // namespace

class FindConverterTest : public QObject {
    Q_OBJECT

private slots:
    // Over a serial line: Enter starts the scan, the converter is listed with its factory number
    // and firmware, Enter takes its link (9600 8N1 here, over 19200 in the file), and the file
    // keeps it once the converter has been read on it.
    void foundConverterTakenWithTheKeyboard()
    {
        WindowHarness h;
        HoldConverterIdentity(h);
        TForm1 &form = h.StartShown("[SERIAL]\nCOMM=1\nCOM1=/dev/ttyFIND0\nGreitis=19200\nParitetas=E\n");
        QCOMPARE(form.CbGreitis->currentText(), QStringLiteral("19200"));
        const qsizetype before = h.Requests().size();
        FindDialog *dialog = OpenDialog(form);
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QTest::keyClick(dialog, Qt::Key_Return);
        QVERIFY(dialog->Finder()->Running());
        QVERIFY(!form.Keitiklis->IsOpen());   // the port is the scan's
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->Finder()->Running(), 10000);
        auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("FindResults"));
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("MV-3"));
        QCOMPARE(table->item(0, 1)->text(), QString::number(FactoryNumber));
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("2.05"));
        QCOMPARE(table->item(0, 3)->text(), QStringLiteral("9600 8N1, adresas 254"));
        QVERIFY(form.Keitiklis->IsOpen());    // given back when the scan ended
        QCOMPARE(form.Keitiklis->Link().baudRate, 19200);
        QVERIFY(OnlyReadsSince(h, before));

        QVERIFY(dialog->focusWidget() == table);
        QTest::keyClick(table, Qt::Key_Return);
        QTRY_VERIFY(!form.findChild<FindDialog *>(QStringLiteral("FindConverterDialog"))
                    || !form.findChild<FindDialog *>(QStringLiteral("FindConverterDialog"))->isVisible());
        QCOMPARE(form.Keitiklis->Link().baudRate, 9600);
        QCOMPARE(form.Keitiklis->Link().parity, SerialParity::None);
        QCOMPARE(form.CbGreitis->currentText(), QStringLiteral("9600"));
        QTRY_VERIFY_WITH_TIMEOUT(!h.ReadConfig().contains("Greitis=19200"), 5000);
        QVERIFY(!h.ReadConfig().contains("Paritetas=E"));
        QVERIFY(OnlyReadsSince(h, before));
    }

    // Esc while the scan runs cancels it (on the third candidate here) and leaves the link as it
    // was, open again at its own settings; a second Esc closes the dialog. Nothing but reads.
    void cancelledScanLeavesTheLinkAsItWas()
    {
        WindowHarness h;
        TForm1 &form = h.StartShown("[SERIAL]\nCOMM=2\nCOM2=/dev/ttyFIND1\nGreitis=38400\n");
        const ConverterLinkSettings was = form.Keitiklis->Link();
        QVERIFY(form.Keitiklis->IsOpen());
        h.line.SetSilent(true);
        h.line.SetImmediateTimeout(true);
        const qsizetype before = h.Requests().size();
        FindDialog *dialog = OpenDialog(form);
        QVERIFY(dialog);
        bool cancelled = false;
        connect(dialog->Finder(), &ConverterFinder::Progress, dialog, [&](int done) {
            if (done == 2 && !cancelled) {
                cancelled = true;
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
        });
        QTest::keyClick(dialog, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(cancelled && !dialog->Finder()->Running(), 10000);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->Finder()->Done(), 2);
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("LbFindLeft"))->text().contains(QStringLiteral("atšaukta")));
        QVERIFY(form.Keitiklis->IsOpen());
        QCOMPARE(form.Keitiklis->Link(), was);
        QVERIFY(OnlyReadsSince(h, before));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!form.findChild<FindDialog *>(QStringLiteral("FindConverterDialog")));
        QCOMPARE(form.Keitiklis->Link(), was);
    }

    // Over TCP/IP the unit ids typed (Ctrl+A, then the list) are asked, each once, at the window's
    // address; a field that holds no list is said and nothing is sent.
    void tcpUnitsTypedAreAsked()
    {
        WindowHarness h;
        HoldConverterIdentity(h);
        h.line.SetTcpUnit([] { return 7; });
        TForm1 &form = h.StartShown("[MODBUS]\nTIPAS=1\n[Ethernet]\nIP=127.0.0.1\nPortas=1502\n");
        FindDialog *dialog = OpenDialog(form);
        QVERIFY(dialog);
        auto *addresses = dialog->findChild<QLineEdit *>(QStringLiteral("EdFindAddresses"));
        QCOMPARE(addresses->text(), QStringLiteral("1-247,255"));
        addresses->setFocus();
        QTest::keyClick(addresses, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(addresses, QStringLiteral("5-x"));
        const qsizetype before = h.Requests().size();
        QTest::keyClick(addresses, Qt::Key_Return);
        QVERIFY(!dialog->Finder()->Running());
        QCOMPARE(h.Requests().size(), before);
        QTest::keyClick(addresses, Qt::Key_Backspace);
        QTest::keyClicks(addresses, QStringLiteral("9"));
        QTest::keyClick(addresses, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->Finder()->Running(), 10000);
        QList<int> slaves;
        const QList<RequestRecord> requests = h.Requests();
        for (qsizetype i = before; i < requests.size(); ++i)
            slaves << requests.at(i).slave;
        QCOMPARE(slaves, (QList<int>{5, 6, 7, 8, 9}));
        auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("FindResults"));
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->item(0, 3)->text(), QStringLiteral("tcp:127.0.0.1:1502 unit 7"));
        dialog->findChild<QPushButton *>(QStringLiteral("BtFindUse"))->click();
        QCOMPARE(form.EdTcpUnit->Value(), 7.0);
        QCOMPARE(form.Keitiklis->Link().unit, 7);
    }

    // The serial line on the panel: a speed picked with the keyboard reopens the port with it and is
    // kept; the wheel passing over the choice changes nothing until it has the focus; a time-out
    // typed (Ctrl+A, digits, Enter) is the link's from then on.
    void lineSettingsOnThePanel()
    {
        WindowHarness h;
        TForm1 &form = h.StartShown("[SERIAL]\nCOMM=1\nCOM1=/dev/ttyFIND2\n");
        QCOMPARE(form.CbGreitis->currentText(), QStringLiteral("9600"));
        QCOMPARE(form.EdLaukimas->Value(), 800.0);
        form.setFocus();
        QWheelEvent wheel(QPointF(5, 5), form.CbGreitis->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(form.CbGreitis, &wheel);
        QCOMPARE(form.CbGreitis->currentText(), QStringLiteral("9600"));
        form.CbGreitis->setFocus();
        QTest::keyClick(form.CbGreitis, Qt::Key_Down);
        QCOMPARE(form.CbGreitis->currentText(), QStringLiteral("19200"));
        QCOMPARE(form.Keitiklis->Link().baudRate, 19200);
        QVERIFY(form.Keitiklis->IsOpen());
        QVERIFY(h.ReadConfig().contains("Greitis=19200"));
        form.CbParitetas->setFocus();
        QTest::keyClick(form.CbParitetas, Qt::Key_End);
        QCOMPARE(form.Keitiklis->Link().parity, SerialParity::Odd);
        QVERIFY(h.ReadConfig().contains("Paritetas=O"));
        form.EdLaukimas->setFocus();
        QTest::keyClick(form.EdLaukimas, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form.EdLaukimas, QStringLiteral("1500"));
        QTest::keyClick(form.EdLaukimas, Qt::Key_Return);
        QCOMPARE(form.Keitiklis->Link().ReplyTimeoutMs(), 1500);
        QVERIFY(h.ReadConfig().contains("Laukimas=1500"));
        // RTU per TCP/IP picked: its address in place of the unit id, no serial line; the time-out
        // set stays.
        for (QRadioButton *button : form.MobdusTipoRb->findChildren<QRadioButton *>()) {
            if (button->text() == QStringLiteral("RTU per TCP/IP"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
        QCOMPARE(form.Keitiklis->Link().link, LinkKind::RtuTcp);
        QVERIFY(form.EdRtuAdresas->isVisibleTo(&form));
        QVERIFY(!form.EdTcpUnit->isVisibleTo(&form));
        QVERIFY(!form.CbGreitis->isVisibleTo(&form));
        QCOMPARE(form.Keitiklis->Link().ReplyTimeoutMs(), 1500);
    }

    // What a person sees at 1024x600, in both languages, light and dark (MV3_SCREENSHOT_DIR).
    void shownInBothLanguages()
    {
        for (const UiLanguage language : {UiLanguage::Lithuanian, UiLanguage::English}) {
            const InstalledUiLanguage installed(language);
            WindowHarness h;
            HoldConverterIdentity(h);
            TForm1 &form = h.StartShown("[SERIAL]\nCOMM=1\nCOM1=/dev/ttyUSB0\n");
            form.resize(1024, 600);
            FindDialog *dialog = OpenDialog(form);
            QVERIFY(dialog);
            QTest::keyClick(dialog, Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(!dialog->Finder()->Running(), 10000);
            QVERIFY(dialog->width() <= 1024 && dialog->height() <= 600);
            const QString name = language == UiLanguage::English ? QStringLiteral("find-dialog-en") : QStringLiteral("find-dialog-lt");
            SaveLightAndDarkShots(dialog, name);
            SaveLightAndDarkShots(&form, name + QStringLiteral("-window"));
            h.Close();
        }
    }
};

QTEST_MAIN(FindConverterTest)
#include "find_converter_test.moc"
