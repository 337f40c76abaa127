// "Ataskaita…" in the window: the dialog from the menu, the technician and note typed as a person
// types them, the PDF saved (read back with pdftotext) with what the window read, the values never
// read said so, the texts remembered in the settings file for the next report; the same report
// printed and previewed; a profile that cannot be read said in the dialog.

#include "app/commissioning_report_dialog.h"
#include "core/converter_registers.h"
#include "core/float_order.h"
#include "sim/support/sim_process.h"
#include "support/keyboard.h"
#include "support/window_harness.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

QString PdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(2000);
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString LineWith(const QString &text, const QString &needle)
{
    for (const QString &line : text.split(u'\n')) {
        if (line.contains(needle))
            return line;
    }
    return {};
}

// Three meters in the list (the second layout); the first one's block carries values, the
// others' do not (the converter has not read them); the M-Bus counters.
void FillConverterWithMeters(RegisterMapBackend &r)
{
    const MeterListLayout &layout = SecondMeterListLayout;
    r.SetRegister(uint16_t(layout.count), 3);
    // The list is read in whole chunks: the slots past the three hold something too.
    for (int i = 3; i < layout.meterSlots; ++i) {
        r.SetRegisters(uint16_t(layout.addresses + 4 * i), {0, 0, 0, 0});
        r.SetRegister(uint16_t(layout.indexes + i), uint16_t(i));
    }
    for (int i = 0; i < 3; ++i) {
        // Serial 4455660i (BCD, low byte first as the address holds it), maker code 2D2C 1B04.
        const uint8_t b[8] = {uint8_t(0x00 + i), 0x66, 0x55, 0x44, 0x2D, 0x2C, 0x1B, 0x04};
        for (int k = 0; k < 4; ++k)
            r.SetRegister(uint16_t(layout.addresses + 4 * i + k), uint16_t(b[2 * k] << 8 | b[2 * k + 1]));
        r.SetRegister(uint16_t(layout.indexes + i), uint16_t(i));
        const auto base = uint16_t(RegEsamos + EsamuBlokas * i);
        r.SetRegister(base, i == 0 ? 0xFFFF : 0);
        for (int k = 0; k < 12; ++k) {
            uint8_t v[4];
            FloatToBytes(i == 0 ? float(k + 1) * 10.5f : 0.0f, 0, v);
            r.SetRegister(uint16_t(base + 1 + 2 * k), uint16_t(v[0] << 8 | v[1]));
            r.SetRegister(uint16_t(base + 2 + 2 * k), uint16_t(v[2] << 8 | v[3]));
        }
        r.SetRegister(uint16_t(base + 25), i == 0 ? 0x31C2 : 0);
        r.SetRegister(uint16_t(base + 26), i == 0 ? 0xAD00 : 0);
    }
    r.SetRegisters(RegStatistika, {0x0000, 0x0457, 0x0000, 0x0002, 0x0000, 0x0003});
    FillReadableConverter(r);
}

CommissioningReportDialog *OpenDialog(TForm1 &form)
{
    form.AcAtaskaita->trigger();
    CommissioningReportDialog *dialog = nullptr;
    for (auto *d : form.findChildren<CommissioningReportDialog *>()) {
        if (d->isVisible())
            dialog = d;
    }
    WaitIdle(form);
    return dialog;
}

} // namespace

class CommissioningReportWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(ToolExists(QStringLiteral("pdftotext")), "poppler-utils is missing: run scripts/setup"); }

    void reportSavedFromTheMenuAndRemembered()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("ataskaita.pdf"));
        WindowHarness h;
        FillConverterWithMeters(h.registers);
        h.fileAnswer = [&](const FileQuestion &) { return pdf; };
        TForm1 &form = h.StartShown("[SERIAL]\nCOMM=1\n");
        WaitIdle(form);
        QVERIFY(form.BtMeniu->menu()->actions().contains(form.AcAtaskaita));
        QCOMPARE(form.AcAtaskaita->text(), QStringLiteral("Ataskaita…"));

        CommissioningReportDialog *dialog = OpenDialog(form);
        QVERIFY(dialog);
        // What was not read as it opened has been read since: nothing is left to say.
        QCoreApplication::processEvents();
        QVERIFY2(dialog->UnreadHint->isHidden(), qPrintable(dialog->UnreadHint->text()));
        SaveLightAndDarkShots(dialog, QStringLiteral("commissioning-report-dialog"));
        // Typed as a person types: the name with its letters, the note over two lines.
        Keyboard keys(dialog, Keyboard::Route::Window);
        dialog->Technician->setFocus();
        keys.Type(QStringLiteral("Ona Žukauskienė"));
        dialog->Note->setFocus();
        keys.Type(QStringLiteral("Punktas 4"));
        keys.Press(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        keys.Type(QStringLiteral("slėgis \\ patikrintas"));
        QTest::mouseClick(dialog->SaveButton, Qt::LeftButton);
        QVERIFY2(dialog->Problem->isHidden(), qPrintable(dialog->Problem->text()));
        QCOMPARE(h.fileQuestions.size(), 1);
        QVERIFY(h.fileQuestions.first().save);
        QCOMPARE(h.fileQuestions.first().suggestedName,
                 QStringLiteral("ataskaita-1-%1.pdf").arg(QDate::currentDate().toString(Qt::ISODate)));

        const QString text = PdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("Ona Žukauskienė")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Punktas 4")) && text.contains(QStringLiteral("slėgis \\ patikrintas")));
        QVERIFY(LineWith(text, QStringLiteral("Programinė įranga")).contains(QStringLiteral("2.05")));
        // The counters and the clock were read as the dialog opened.
        QVERIFY2(LineWith(text, QStringLiteral("Priimta teisingai")).contains(QStringLiteral("1111")), qPrintable(text));
        QVERIFY(LineWith(text, QStringLiteral("Keitiklio laikrodis")).contains(QStringLiteral("2024-06-15")));
        // The first meter's values, the others said unread.
        QVERIFY2(LineWith(text, QStringLiteral("44556600")).contains(QStringLiteral("2024-06-15")), qPrintable(LineWith(text, QStringLiteral("44556600"))));
        for (const QString &serial : {QStringLiteral("44556601"), QStringLiteral("44556602")})
            QVERIFY2(LineWith(text, serial).contains(QStringLiteral("nenuskaityta")), qPrintable(LineWith(text, serial)));
        QVERIFY(LineWith(text, QStringLiteral("10.50")).contains(QStringLiteral("126.00")));

        // Remembered in the settings file, and the next report starts with them.
        const QByteArray config = h.ReadConfig();
        QVERIFY2(config.contains("[Ataskaita]"), config.constData());
        QVERIFY(config.contains(QStringLiteral("Technikas=Ona Žukauskienė").toUtf8()));
        QVERIFY(config.contains(QStringLiteral("Pastaba=Punktas 4\\nslėgis \\\\ patikrintas").toUtf8()));
        dialog->close();
        CommissioningReportDialog *next = OpenDialog(form);
        QVERIFY(next && next != dialog);
        QCOMPARE(next->Technician->text(), QStringLiteral("Ona Žukauskienė"));
        QCOMPARE(next->Note->toPlainText(), QStringLiteral("Punktas 4\nslėgis \\ patikrintas"));
        next->close();
        h.Close();
    }

    // The print path draws the same pages onto a printer; the preview shows them; a profile to
    // compare with that is no profile is said, and no report is made.
    void printPreviewAndAProfileThatIsNone()
    {
        QTemporaryDir dir;
        WindowHarness h;
        FillConverterWithMeters(h.registers);
        TForm1 &form = h.StartShown("[SERIAL]\nCOMM=1\n");
        WaitIdle(form);
        CommissioningReportDialog *dialog = OpenDialog(form);
        QVERIFY(dialog);

        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
        printer.setOutputFileName(printed);
        QVERIFY(dialog->PrintTo(&printer) >= 1);
        QVERIFY(PdfText(printed).contains(QStringLiteral("Keitiklio paleidimo ataskaita")));

        int previewPages = -1;
        QTimer::singleShot(0, this, [&] {
            auto *preview = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
            if (!preview)
                return;
            if (auto *widget = preview->findChild<QPrintPreviewWidget *>())
                previewPages = widget->pageCount();
            preview->reject();
        });
        QTest::mouseClick(dialog->PreviewButton, Qt::LeftButton);
        QVERIFY2(previewPages >= 1, qPrintable(QString::number(previewPages)));

        const QString notAProfile = dir.filePath(QStringLiteral("ne-profilis.json"));
        QFile file(notAProfile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"kas\": 1}");
        file.close();
        dialog->ProfilePath->setText(notAProfile);
        const QString pdf = dir.filePath(QStringLiteral("none.pdf"));
        QVERIFY(!dialog->SavePdf(pdf));
        QVERIFY(dialog->Problem->isVisible());
        QVERIFY2(dialog->Problem->text().contains(QStringLiteral("ne-profilis.json")), qPrintable(dialog->Problem->text()));
        QVERIFY(!QFile::exists(pdf));
        dialog->close();
        h.Close();
    }
};

QTEST_MAIN(CommissioningReportWindowTest)
#include "commissioning_report_test.moc"
