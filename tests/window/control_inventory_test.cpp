// The window's controls as the operator meets them: captions, items, limits, hints, what starts
// hidden, the pages in tab order, the timer and the component's design values.

#include "support/window_harness.h"
#include "widgets/indicator_lamp.h"
#include "widgets/mask_edit.h"
#include "widgets/radio_group.h"
#include "widgets/spin_field.h"
#include "widgets/string_grid.h"
#include "widgets/line_memo.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace {

// Collects the group's item captions in index order, from 0 up to Count() - 1, so a group with no
// items gives an empty list.
QStringList Items(const TRadioGroup *group)
{
    QStringList items;
    for (int i = 0; i < group->Count(); ++i)
        items << group->ItemText(i);
    return items;
}

// Reads row 0 of every column that GetColCountEx() reports, giving the header captions from left
// to right.
QStringList HeaderRow(const TAdvStringGrid *grid)
{
    QStringList headers;
    for (int c = 0; c < grid->GetColCountEx(); ++c)
        headers << grid->GetCellEx(c, 0);
    return headers;
}

// Texts of all labels inside a widget, so captions that are not named controls can be checked.
QStringList LabelTexts(const QWidget *widget)
{
    QStringList texts;
    // findChildren searches recursively by default, so labels nested inside inner panels or frames
    // of the widget are included too.
    for (const QLabel *label : widget->findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

} // namespace

// Each slot builds its own WindowHarness and window, so nothing set in one slot carries into the
// next.
class ControlInventoryTest : public QObject {
    Q_OBJECT

private slots:
    // Checks the window caption, the page order and start page, the hidden no-link notice, and
    // that the timer runs right after start-up.
    void windowPagesTimerAndComponent()
    {
        WindowHarness h;
        // The configuration is written before Start, so it is already in place when the window is
        // built.
        h.WriteConfig("[MODBUS]\nTIPAS=1\n");
        TForm1 &form = h.Start();
        // The caption, then the link in use.
        QVERIFY2(form.windowTitle().startsWith(QStringLiteral("MV-3 konfigūravimas — ")), qPrintable(form.windowTitle()));
        // The loop checks each tab's caption and also that each index holds the named page widget,
        // so reordering the pages fails here.
        QCOMPARE(form.PgMain->count(), 4);
        const QStringList tabs{"Esamos reikšmės", "Konfigūravimas", "Skaitiklių paieška", "Diagnostika"};
        const QList<QWidget *> pages{form.TabEsamos, form.TabKonfiguravimas, form.TabPaieska, form.TabDiagnostika};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(form.PgMain->tabText(i), tabs[i]);
            QCOMPARE(form.PgMain->widget(i), pages[i]);
        }
        // The window opens on the configuration page, which is the second tab, not the first.
        QCOMPARE(form.PgMain->currentWidget(), form.TabKonfiguravimas);
        QCOMPARE(form.LbNeraRysio->text(), QStringLiteral("Nėra ryšio su MV-3"));
        // The notice already carries its text but is not shown at start.
        QVERIFY(!form.NoLinkShown());

        // The timer fires every 2000 ms and is already active when Start returns.
        QCOMPARE(form.Timer1->interval(), 2000);
        QVERIFY(form.Timer1->isActive());
        // The written configuration has no IP entry, yet the settings still hold some IP text
        // after start-up.
        QVERIFY(!form.Settings.IpText.isEmpty());
    }

    void configurationPage()
    {
        WindowHarness h;
        h.WriteConfig("[MODBUS]\nTIPAS=1\n");
        TForm1 &form = h.Start();

        QCOMPARE(form.RgFloatIsdestymas->title(), QStringLiteral("Float skaičiaus išdėstymas"));
        QCOMPARE(Items(form.RgFloatIsdestymas), (QStringList{"E M1 M2 M3", "M1 E M3 M2", "M2 M3 E M1", "M3 M2 M1 E"}));
        QCOMPARE(form.LMDButton8->text(), QStringLiteral("Perduoti"));
        QCOMPARE(form.LMDButton6->text(), QStringLiteral("Nuskaityti visą konfigūraciją"));
        QCOMPARE(form.TxLaikas->text(), QString());
        QCOMPARE(form.BtPerduotiLaika->text(), QStringLiteral("Nustatyti esamą laiką"));
        QCOMPARE(form.GrAdresas->title(), QStringLiteral("MV-3 ModBus adresas"));
        QCOMPARE(form.LMDButton2->text(), QStringLiteral("Perduoti"));
        QCOMPARE(form.LbVersija->text(), QStringLiteral("Versija"));
        QCOMPARE(form.Lb_GamyklinisNumeris->text(), QStringLiteral("Numeris:"));
        QCOMPARE(form.MobdusTipoRb->title(), QStringLiteral("Tipas"));
        // RTU and TCP/IP keep their items; RTU frames through a device server come third.
        QCOMPARE(Items(form.MobdusTipoRb), (QStringList{"RTU", "TCP/IP", "RTU per TCP/IP"}));
        QCOMPARE(form.GrIPNumeris->title(), QString());
        QCOMPARE(form.LbNumerisIrIP->text(), QStringLiteral("IP numeris"));
        // The connection lamp starts unlit and not flashing, with its flash rate set to 1 Hz for
        // when it does flash.
        QVERIFY(!form.ConnectInd->Lit());
        QVERIFY(!form.ConnectInd->Flashing());
        QCOMPARE(form.ConnectInd->FlashRateHz(), 1);
        // Each of the four IP octet fields keeps at most three characters: typing "12345" leaves
        // "123".
        for (TMaskEdit *ip : {form.KompiuterioIP1, form.KompiuterioIP2, form.KompiuterioIP3, form.KompiuterioIP4})
        {
            ip->SetText(QStringLiteral("12345"));
            QCOMPARE(ip->Text(), QStringLiteral("123"));
        }
        QCOMPARE(form.ConnectBt->text(), QStringLiteral("Sujungti"));
        QCOMPARE(form.Interfeisas_rb->title(), QStringLiteral("Portas"));
        QCOMPARE(Items(form.Interfeisas_rb), (QStringList{"COM1", "COM2", "COM3", "COM4"}));
        QCOMPARE(form.Interfeisas_rb->toolTip(), QStringLiteral("Nustatyti kuris COM portas naudojamas"));

        QCOMPARE(form.GrRysioParametrai->title(), QStringLiteral("Ryšio su skaitikliais parametrai"));
        QCOMPARE(form.RgGreitis->title(), QStringLiteral("Greitis"));
        QCOMPARE(Items(form.RgGreitis), (QStringList{"300", "600", "1200", "2400", "4800", "9600"}));
        QCOMPARE(form.RgParitetas->title(), QStringLiteral("Paritetas"));
        QCOMPARE(Items(form.RgParitetas), (QStringList{"NONE", "ODD", "EVEN"}));
        QCOMPARE(form.GrPerleidimoPeriodas->title(), QStringLiteral("MV-3 perleidimo periodas"));
        QCOMPARE(form.GrApklausosLaikai->title(), QStringLiteral("Apklausos laikai"));
        QVERIFY(LabelTexts(form.GrApklausosLaikai).contains(QStringLiteral("Apklausos periodas")));
        QVERIFY(LabelTexts(form.GrApklausosLaikai).contains(QStringLiteral("Pauzė iki kito skaitiklio")));
        QVERIFY(LabelTexts(form.GrApklausosLaikai).contains(QStringLiteral("sek.")));
        QVERIFY(LabelTexts(form.GrPerleidimoPeriodas).contains(QStringLiteral("sek.")));
        QCOMPARE(form.RxApklausosPeriodas->toolTip(), QStringLiteral("Nustatyti kas kiek laiko kaupti periodinius duomenis"));
        for (QPushButton *b : {form.LMDButton3, form.LMDButton4, form.LMDButton1, form.LMDButton5})
            QCOMPARE(b->text(), QStringLiteral("Perduoti"));
        QCOMPARE(form.LMDButton7->text(), QStringLiteral("Perleisti (\"Reset\") MV-3"));

        // Every button says what it does when the pointer rests on it.
        for (const QAbstractButton *b : form.findChildren<QAbstractButton *>()) {
            // Ours, that is: not the radio items of a group nor the tab bar's own scroll arrows.
            if (!qobject_cast<const QRadioButton *>(b) && !b->parent()->inherits("QTabBar"))
                QVERIFY2(!b->toolTip().isEmpty(), qPrintable(b->objectName() + QStringLiteral(" ") + b->text()));
        }

        // Limits of the spin fields and what they show after start-up: the configuration fields
        // (all 0 until a converter is read) within the limits, the count field its design value,
        // the address field the settings' address.
        struct Spin { TSpinField *field; int min, max, shown; };
        // Each entry lists a field, its minimum, its maximum and the value shown at start. For
        // example, the poll period allows 1 to 28800 and shows 1, while the address field allows 1
        // to 255 and shows 254.
        for (const Spin &s : {Spin{form.RxPerleidimoPeriodas, 0, 30000, 0}, Spin{form.RxApklausosPeriodas, 1, 28800, 1},
                              Spin{form.RxApklausuPauze, 1, 20, 1}, Spin{form.RxSkaitikliuKiekis, 1, 250, 1},
                              Spin{form.EdJutiklioAdresas, 1, 255, 254}}) {
            QCOMPARE(s.field->minimum(), s.min);
            QCOMPARE(s.field->maximum(), s.max);
            // Value() is cast to int before the comparison, so it is checked against the plain
            // integers in the table.
            QCOMPARE(int(s.field->Value()), s.shown);
        }

        // The meter list area starts hidden.
        QVERIFY(!form.PanSkaitikliuKonfig->isVisibleTo(&form));
        // The meter list grid's header has seven columns, ending with the identity columns
        // Gamintojas, Versija and Terpė.
        QCOMPARE(HeaderRow(form.GridSkaitikliuAdresai), (QStringList{"Eil. Nr.", "Indeksas", "Sk. numeris", "Gamintojas ir tipas",
                                                                     "Gamintojas", "Versija", "Terpė"}));
        // The list grid starts with six rows and can be edited even while its panel is hidden.
        QCOMPARE(form.GridSkaitikliuAdresai->RowCount(), 6);
        QVERIFY(form.GridSkaitikliuAdresai->EditingAllowed());
        QVERIFY(LabelTexts(form.PanSkaitikliuKonfig).contains(QStringLiteral("Skaitiklių kiekis")));

        // The radio groups that the read-back fills show the configuration fields' start values.
        for (TRadioGroup *g : {form.RgFloatIsdestymas, form.RgGreitis, form.RgParitetas})
            QCOMPARE(g->ItemIndex(), 0);
    }

    // Checks the current-values, search and diagnostics pages: grid sizes and headers, which
    // panels start hidden, empty value labels, and how the log memo looks and wraps.
    void otherPages()
    {
        WindowHarness h;
        h.WriteConfig("[MODBUS]\nTIPAS=1\n");
        TForm1 &form = h.Start();

        // The current-values grid is fixed at 14 columns and 80 rows at start, whatever the
        // converter later reports.
        QCOMPARE(form.GridEsamos->GetColCountEx(), 14);
        QCOMPARE(form.GridEsamos->RowCount(), 80);
        QCOMPARE(HeaderRow(form.GridEsamos),
                 (QStringList{"Eil. Nr.", "Nuskaitymo laikas", "Energija 1", "Energija 2", "Kiekis 1", "Kiekis 2",
                              "Galia 1", "Galia 2", "Srautas 1", "Srautas 2", "Paduod. temerat.",
                              "Grįžtama temperat.", "Laikas 1", "Laikas 2"}));

        QCOMPARE(form.GrPaieskosBusena->title(), QStringLiteral("Paieškos būsena"));
        QCOMPARE(form.LbPaieskosBusena->text(), QString());
        // isVisibleTo(&form) asks whether the panel would show once the form is shown, so the
        // check holds even though this window was started without being shown.
        QVERIFY(!form.PnPaieskosInform->isVisibleTo(&form));
        QVERIFY(LabelTexts(form.PnPaieskosInform).contains(QStringLiteral("Pozicija:")));
        QVERIFY(LabelTexts(form.PnPaieskosInform).contains(QStringLiteral("Komanda:")));
        QVERIFY(LabelTexts(form.PnPaieskosInform).contains(QStringLiteral("Rasta:")));
        // The value labels beside the Pozicija, Komanda and Rasta captions stay empty until a
        // search fills them.
        for (QLabel *value : {form.RxPieskosPozicija, form.RxPaieskosKomanda, form.RxRastaPaieskosMetu})
            QCOMPARE(value->text(), QString());
        // The found-meters grid is hidden but already has its six-column header and six rows.
        QVERIFY(!form.GridRasti->isVisibleTo(&form));
        QCOMPARE(HeaderRow(form.GridRasti),
                 (QStringList{"Eil. Nr.", "Sk. numeris", "Gamintojas ir tipas", "Gamintojas", "Versija", "Terpė"}));
        QCOMPARE(form.GridRasti->RowCount(), 6);
        QCOMPARE(form.BtAtliktiPaieska->text(), QStringLiteral("Atlikti paiešką"));
        QCOMPARE(form.BtFiksuotiSurastus->text(), QStringLiteral("Fiksuoti surastus"));
        // Both search buttons are enabled before any connection is made.
        QVERIFY(form.BtAtliktiPaieska->isEnabled());
        QVERIFY(form.BtFiksuotiSurastus->isEnabled());

        QCOMPARE(form.GroupBox6->title(), QStringLiteral("MBUS ryšio statistika"));
        // The captions are narrow literals containing Lithuanian letters, so they are converted
        // with fromUtf8 before comparing with the label texts.
        for (const char *caption : {"Priimta teisingai:", "Priimta su klaidomis:", "Negauta atsakymų"})
            QVERIFY(LabelTexts(form.GroupBox6).contains(QString::fromUtf8(caption)));
        for (QLabel *value : {form.RxOk, form.RxBadCRC, form.RxTimeOut})
            QCOMPARE(value->text(), QString());
        // The memo starts empty, with both scroll bars always shown and a fixed pale base colour.
        QVERIFY(form.MemoGrupe->IsEmpty());
        QCOMPARE(form.MemoGrupe->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(form.MemoGrupe->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(form.MemoGrupe->palette().color(QPalette::Base), QColor(230, 225, 174));
        // No wrap: a line wider than the memo stays one line and scrolls sideways.
        form.MemoGrupe->AppendLine(QString(400, QLatin1Char('A')));
        // A 400-character line stays one line, and a horizontal scroll maximum above 0 shows that
        // it is wider than the memo.
        QCOMPARE(form.MemoGrupe->LineCount(), 1);
        QVERIFY(form.MemoGrupe->horizontalScrollBar()->maximum() > 0);
        // The test line is cleared again so the memo is left empty.
        form.MemoGrupe->Clear();
    }
};

// QTEST_MAIN creates the application and runs each private slot in turn; the .moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ControlInventoryTest)
#include "control_inventory_test.moc"
