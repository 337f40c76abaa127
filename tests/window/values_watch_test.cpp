// The values page's watch on the in-process line, on a fake clock: each row's age in the column
// after the fourteen (copies keep the fourteen), stale rows tinted with a tooltip, "nėra duomenų"
// and "dar nenuskaityta" drawn in the empty read-time cell, the row header naming the meter, and
// a watch rule typed into its dialog: broken (row, status line, traffic log) and kept again.
//
// With MV3_SCREENSHOT_DIR set, the page with every kind of row (light and dark, 1280x800 and
// 1024x600) and the rules dialog are saved there as PNGs.

#include "app/values_watch.h"
#include "core/converter_registers.h"
#include "core/float_order.h"
#include "monitor/traffic_log.h"
#include "support/keyboard.h"
#include "support/window_harness.h"
#include "support/converter_test_access.h"
#include "widgets/elided_label.h"
#include "widgets/string_grid.h"

#include <QApplication>
#include <cmath>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

constexpr uint32_t kClock = 834842096;   // the converter's clock as the register map holds it

void SetBlock(RegisterMapBackend &r, int meter, uint16_t status, float supply, uint32_t readTime)
{
    const auto base = uint16_t(RegEsamos + EsamuBlokas * meter);
    r.SetRegister(base, status);
    for (int k = 0; k < 12; ++k) {
        uint8_t b[4];
        FloatToBytes(k == 8 ? supply : float(10 * meter + k + 1), 0, b);
        r.SetRegister(uint16_t(base + 1 + 2 * k), uint16_t(b[0] << 8 | b[1]));
        r.SetRegister(uint16_t(base + 2 + 2 * k), uint16_t(b[2] << 8 | b[3]));
    }
    r.SetRegister(uint16_t(base + 25), uint16_t(readTime >> 16));
    r.SetRegister(uint16_t(base + 26), uint16_t(readTime & 0xFFFF));
}

struct Bench {
    WindowHarness h;
    QTemporaryDir dir;
    qint64 now = 0;
    TForm1 *form = nullptr;

    explicit Bench(int meters)
    {
        FillReadableConverter(h.registers);   // factory number 1, poll period 60 s
        h.watchRulesPath = dir.filePath(QStringLiteral("rules.json"));
        form = &h.StartShown("[SERIAL]\nCOMM=1\n");
        for (int i = 0; i < meters; ++i) {
            TEST_DATA(*form).SkaitikliuIndeksai[size_t(i)] = int16_t(i);
            TEST_DATA(*form).SkaitikliuAdresai[size_t(i)].fill(uint8_t(0x11 * (i + 1)));
        }
        form->Watch->ClockMs = [this] { return now; };
        form->NuskaitytiLaika();   // the clock read at the fake clock's 0
        WaitIdle(*form);
        form->PgMain->setCurrentWidget(form->TabEsamos);
        TEST_DATA(*form).SkaitikliuKiekis = int16_t(meters);
    }
    void Cycle()
    {
        QMetaObject::invokeMethod(form->Timer1, "timeout");
        WaitIdle(*form);
        QMetaObject::invokeMethod(form->Timer1, "timeout");   // the watch's look at the cycle
        WaitIdle(*form);
    }
    TAdvStringGrid::RowLook Look(int row) const { return form->GridEsamos->RowLookOf(row); }
};

void SaveShot(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("MV3_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QCoreApplication::processEvents();
    QVERIFY(widget->grab().save(QDir(dir).filePath(name)));
}

// Under a dark desktop palette (given to every widget: some take none from their parents).
void SaveDarkShot(QWidget *window, const QString &name)
{
    if (qEnvironmentVariable("MV3_SCREENSHOT_DIR").isEmpty())
        return;
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(55, 55, 58));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(40, 90, 160));
    dark.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets << window;
    QList<QPalette> kept;
    for (QWidget *w : widgets) {
        kept << w->palette();
        w->setPalette(dark);
    }
    SaveShot(window, name);
    for (qsizetype i = 0; i < widgets.size(); ++i)
        widgets[i]->setPalette(kept[i]);
}

// Contrast of two colours as the accessibility guidelines count it (1 to 21).
double Luminance(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double Contrast(const QColor &a, const QColor &b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// The strongest contrast of any pixel in `area` against `background`: the text's own colour.
double TextContrast(const QImage &image, const QRect &area, const QColor &background)
{
    double best = 1;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            best = std::max(best, Contrast(image.pixelColor(x, y), background));
    return best;
}
// The brightest pixel of `area` (light text on a dark background).
int Brightest(const QImage &image, const QRect &area)
{
    int best = 0;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            best = std::max(best, image.pixelColor(x, y).lightness());
    return best;
}
// Gives `root` and every widget in it `palette` (some take none from their parents); the
// palettes they had, to give back.
QList<std::pair<QWidget *, QPalette>> GivePalette(QWidget *root, const QPalette &palette)
{
    QList<std::pair<QWidget *, QPalette>> kept;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets << root;
    for (QWidget *w : widgets) {
        kept.append({w, w->palette()});
        w->setPalette(palette);
    }
    return kept;
}
void GiveBack(const QList<std::pair<QWidget *, QPalette>> &kept)
{
    for (const auto &[w, palette] : kept)
        w->setPalette(palette);
}

QPalette DarkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(55, 55, 58));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(40, 90, 160));
    dark.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    return dark;
}

} // namespace

class ValuesWatchTest : public QObject {
    Q_OBJECT

private slots:
    void rowsTellFreshStaleNoDataAndNotRead()
    {
        Bench b(3);
        QCOMPARE(b.form->Data().ApklausosPeriodas, 60);

        SetBlock(b.h.registers, 0, 0xFFFF, 70, kClock - 30);    // fresh
        SetBlock(b.h.registers, 1, 0xFFFF, 70, kClock - 600);   // ten minutes old: stale
        SetBlock(b.h.registers, 2, 0x0000, 70, kClock);         // no values
        b.Cycle();
        TAdvStringGrid *grid = b.form->GridEsamos;

        QCOMPARE(b.Look(1).note, QStringLiteral("ką tik"));
        QVERIFY(!b.Look(1).tint.isValid());
        QVERIFY(b.Look(1).toolTip.contains(QStringLiteral("pagal keitiklio laikrodį")));
        QCOMPARE(b.Look(2).note, QStringLiteral("prieš 10 min"));
        QVERIFY(b.Look(2).tint.isValid());
        QVERIFY(b.Look(2).noteStrong);
        QVERIFY2(b.Look(2).toolTip.contains(QStringLiteral("Pasenę duomenys")), qPrintable(b.Look(2).toolTip));
        QCOMPARE(b.Look(3).placeholder, QStringLiteral("nėra duomenų"));
        QCOMPARE(b.Look(3).placeholderCol, 1);
        QCOMPARE(grid->GetCellEx(1, 3), QString());
        // A row added to the list and not read yet.
        TEST_DATA(*b.form).SkaitikliuKiekis = 4;
        b.form->RodytiEsamas();
        QCOMPARE(b.Look(4).placeholder, QStringLiteral("dar nenuskaityta"));
        QCOMPARE(b.Look(4).note, QString());

        // The fourteen columns stay what copies and exports take; the age is no cell.
        QCOMPARE(grid->GetColCountEx(), 14);
        const TextTable table = b.form->Files->CurrentValuesTable();
        QCOMPARE(table.first().size(), 14);
        for (const QStringList &row : table) {
            QVERIFY(!row.join(u' ').contains(QStringLiteral("prieš")));
            QVERIFY(!row.join(u' ').contains(QStringLiteral("nėra duomenų")));
        }
        // The row header names the meter; the age column's cell tells the row's state.
        QCOMPARE(grid->CellHint(0, 2), QStringLiteral("Skaitiklis Nr. 2: indeksas sąraše 1, serijinis numeris 22222222"));
        QVERIFY(grid->CellHint(14, 2).contains(QStringLiteral("Pasenę duomenys")));
        QVERIFY(grid->CellHint(5, 2).contains(QStringLiteral("Pasenę duomenys")));

        // The stale tint is what the screen shows (light, so the grid's dark text stays readable).
        grid->resize(1200, 300);
        const QImage shown = grid->viewport()->grab().toImage();
        const int y2 = 40 + 24 + 12;
        QCOMPARE(shown.pixelColor(200, y2), b.Look(2).tint);
        QVERIFY(shown.pixelColor(200, y2).lightnessF() > 0.7);

        // Time goes on: ages move in whole minutes; ticks between change nothing and paint nothing.
        b.now = 30000;
        QMetaObject::invokeMethod(b.form->Timer1, "timeout");
        WaitIdle(*b.form);
        QCOMPARE(b.Look(1).note, QStringLiteral("prieš 1 min"));
        PaintTally tally;
        tally.Watch(grid);
        QApplication::processEvents();
        tally.Clear();
        b.now = 31000;
        b.form->Watch->Tick();
        b.form->Watch->Tick();
        QApplication::processEvents();
        QCOMPARE(tally.Listed(), QString());
    }

    void ruleTypedInItsDialogIsBrokenAndKeptAgain()
    {
        Bench b(2);
        SetBlock(b.h.registers, 0, 0xFFFF, 70, kClock);
        SetBlock(b.h.registers, 1, 0xFFFF, 70, kClock);
        b.Cycle();
        QVERIFY(!b.form->Watch->LbStebejimas->isVisible());

        // From the values grid's context menu, as the operator opens it.
        QVERIFY(b.form->GridEsamos->actions().contains(b.form->Watch->AcStebejimoTaisykles));
        b.form->Watch->AcStebejimoTaisykles->trigger();
        auto *dialog = b.form->findChild<TWatchRulesDialog *>();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("BtPridetiTaisykle")), Qt::LeftButton);
        QTableWidget *table = dialog->Table();
        QCOMPARE(table->rowCount(), 1);
        qobject_cast<QComboBox *>(table->cellWidget(0, 0))->setCurrentIndex(1);
        qobject_cast<QComboBox *>(table->cellWidget(0, 2))->setCurrentIndex(8);   // supply temperature
        auto *max = qobject_cast<QLineEdit *>(table->cellWidget(0, 4));
        auto *meters = qobject_cast<QLineEdit *>(table->cellWidget(0, 5));
        QTest::keyClicks(max, QStringLiteral("80,5"));
        QTest::keyClicks(meters, QStringLiteral("0"));
        auto *save = dialog->findChild<QPushButton *>(QStringLiteral("BtIssaugotiTaisykles"));
        QTest::mouseClick(save, Qt::LeftButton);
        // A meter number that is none: said in the dialog, which stays.
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("LbProblema"))->text().contains(QStringLiteral("1 eilutė")));
        meters->selectAll();
        QTest::keyClicks(meters, QStringLiteral("2"));
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY(!dialog->isVisible());

        // Saved for this converter (factory number 1), and read back the same.
        WatchRuleSet saved;
        QString error;
        QVERIFY(LoadWatchRules(b.h.watchRulesPath, &saved, &error));
        QCOMPARE(saved.value(1).size(), 1);
        QCOMPARE(saved.value(1).first().max, std::optional<double>(80.5));
        QCOMPARE(saved.value(1).first().meters, QList<int>{2});

        // The second meter's supply goes to 90: its row, the status line and the traffic log.
        SetBlock(b.h.registers, 1, 0xFFFF, 90, kClock + 60);
        b.now = 60000;
        b.Cycle();
        QVERIFY(b.Look(2).tint.isValid());
        QVERIFY(b.Look(2).tint != b.Look(1).tint);
        QVERIFY2(b.Look(2).toolTip.contains(QStringLiteral("Paduod. temerat. daugiau nei 80.5")), qPrintable(b.Look(2).toolTip));
        QVERIFY(b.form->Watch->LbStebejimas->isVisible());
        QVERIFY2(b.form->Watch->LbStebejimas->FullText().contains(QStringLiteral("Taisyklė pažeista: skaitiklis 2 (22222222)")),
                 qPrintable(b.form->Watch->LbStebejimas->FullText()));
        QCOMPARE(b.form->Watch->LbStebejimas->CurrentSeverity(), Severity::Problem);
        TrafficLog *log = b.form->Traffic();
        QVERIFY(log);
        QCOMPARE(log->Size(), 1);
        const TrafficLine *line = log->At(log->FirstSeq());
        QVERIFY(TrafficFilterPasses(TrafficFilter::Problems, *line));
        QVERIFY(TrafficFilterPasses(TrafficFilter::Rules, *line));
        QVERIFY(!TrafficFilterPasses(TrafficFilter::Accepted, *line));
        QVERIFY2(TrafficOutcomeText(*line).startsWith(QStringLiteral("taisyklė pažeista: skaitiklis 2")),
                 qPrintable(TrafficOutcomeText(*line)));
        // Broken is said once a line, not again by the event's own text.
        QVERIFY(!TrafficOutcomeText(*line).contains(QStringLiteral("pažeista taisyklė")));
        QVERIFY(!b.form->Watch->LbStebejimas->FullText().contains(QStringLiteral("pažeista taisyklė")));

        // Said once, however many cycles it stays broken; back in range ends it.
        b.Cycle();
        QCOMPARE(log->Size(), 1);
        SetBlock(b.h.registers, 1, 0xFFFF, 75, kClock + 120);
        b.Cycle();
        QCOMPARE(log->Size(), 2);
        const TrafficLine *kept = log->At(log->FirstSeq() + 1);
        QVERIFY(TrafficFilterPasses(TrafficFilter::Rules, *kept));
        QVERIFY(!TrafficFilterPasses(TrafficFilter::Problems, *kept));
        QVERIFY(b.form->Watch->LbStebejimas->FullText().contains(QStringLiteral("Taisyklės vėl laikomasi")));
        // Good news reads as good news, not in the problems' red.
        QCOMPARE(b.form->Watch->LbStebejimas->CurrentSeverity(), Severity::Good);
        QVERIFY(!b.Look(2).tint.isValid());
    }

    // The dialog's fields take the keys a person uses, along every road a key takes: Shift for the
    // bounds' minus sign and the ranges' dash, Ctrl+A and a paste to replace, Home and F2 (nothing
    // to do here) without harm.
    void rulesDialogFieldsTakeTheKeysAPersonUses_data()
    {
        QTest::addColumn<int>("route");
        QTest::newRow("window") << int(Keyboard::Route::Window);
        QTest::newRow("widget") << int(Keyboard::Route::Widget);
        QTest::newRow("events") << int(Keyboard::Route::Events);
    }

    void rulesDialogFieldsTakeTheKeysAPersonUses()
    {
        QFETCH(int, route);
        Bench b(2);
        SetBlock(b.h.registers, 0, 0xFFFF, 70, kClock);
        b.Cycle();
        b.form->Watch->AcStebejimoTaisykles->trigger();
        auto *dialog = b.form->findChild<TWatchRulesDialog *>();
        QVERIFY(dialog);
        dialog->show();
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("BtPridetiTaisykle")), Qt::LeftButton);
        QTableWidget *table = dialog->Table();
        qobject_cast<QComboBox *>(table->cellWidget(0, 0))->setCurrentIndex(1);
        auto *min = qobject_cast<QLineEdit *>(table->cellWidget(0, 3));
        auto *meters = qobject_cast<QLineEdit *>(table->cellWidget(0, 5));
        Keyboard keys(dialog, Keyboard::Route(route));

        min->setFocus();
        QTRY_VERIFY(min->hasFocus());
        keys.Press(Qt::Key_Minus, Qt::ShiftModifier, QStringLiteral("-"));
        keys.Type(QStringLiteral("5"));
        keys.Press(Qt::Key_Home);
        keys.Press(Qt::Key_F2);
        keys.Press(Qt::Key_Shift);
        keys.Press(Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(min->text(), QStringLiteral("-5"));

        meters->setFocus();
        QTRY_VERIFY(meters->hasFocus());
        keys.Type(QStringLiteral("9"));
        QGuiApplication::clipboard()->setText(QStringLiteral("1, 2"));
        keys.Press(Qt::Key_A, Qt::ControlModifier);
        keys.Press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(meters->text(), QStringLiteral("1, 2"));
        keys.Press(Qt::Key_C, Qt::ControlModifier);
        keys.Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);

        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("BtIssaugotiTaisykles")), Qt::LeftButton);
        QTRY_VERIFY(!dialog->isVisible());
        WatchRuleSet saved;
        QString error;
        QVERIFY(LoadWatchRules(b.h.watchRulesPath, &saved, &error));
        QCOMPARE(saved.value(1).size(), 1);
        QCOMPARE(saved.value(1).first().min, std::optional<double>(-5));
        QCOMPARE(saved.value(1).first().meters, (QList<int>{1, 2}));
    }

    // The status line's messages tell how serious they are by an icon and a colour that reads on
    // a light and on a dark palette; news goes after a minute, a problem after five.
    void statusLineSeverityReadsInBothPalettesAndAgesOut()
    {
        Bench b(1);
        TForm1 &form = *b.form;
        qint64 now = 0;
        form.StatusClockMs = [&now] { return now; };
        TElidedLabel *line = form.LbIrasymas;
        form.SetWriteStatus(QStringLiteral("Keitiklis atmetė parametrą"), true);
        QCOMPARE(line->CurrentSeverity(), Severity::Problem);

        const QPalette light = line->palette();
        for (const QPalette &palette : {light, DarkPalette()}) {
            const auto kept = GivePalette(form.StatusLine, palette);
            QCoreApplication::processEvents();
            const QImage shown = line->grab().toImage();
            const QColor background = line->palette().color(QPalette::Window);
            const int icon = line->contentsRect().left();
            QVERIFY(icon > 0);
            // The text, right of the icon, and the icon itself stand out from the background.
            const double text = TextContrast(shown, QRect(icon, 0, shown.width() - icon, shown.height()), background);
            QVERIFY2(text >= 4.5, qPrintable(QStringLiteral("text contrast %1 on %2").arg(text).arg(background.name())));
            QVERIFY(TextContrast(shown, QRect(0, 0, icon, shown.height()), background) >= 3);
            GiveBack(kept);
        }

        // Aged on the window's clock at its ticks: a problem stays five minutes, news one.
        now = TForm1::StatusNewsMs + 1000;
        QMetaObject::invokeMethod(form.Timer1, "timeout");
        QCOMPARE(line->FullText(), QStringLiteral("Keitiklis atmetė parametrą"));
        now = TForm1::StatusProblemMs;
        QMetaObject::invokeMethod(form.Timer1, "timeout");
        QCOMPARE(line->FullText(), QString());
        QCOMPARE(line->CurrentSeverity(), Severity::None);
        QVERIFY(!line->property("problem").toBool());
        form.SetWriteStatus(QStringLiteral("Įrašyta ir patikrinta 12:00:00"));
        now += TForm1::StatusNewsMs - 1000;
        QMetaObject::invokeMethod(form.Timer1, "timeout");
        QVERIFY(!line->FullText().isEmpty());
        now += 1000;
        QMetaObject::invokeMethod(form.Timer1, "timeout");
        QCOMPARE(line->FullText(), QString());

        // The watch's message too, on its own clock.
        b.form->Watch->SaveRulesFor(1, {});
        QVERIFY(b.form->Watch->LbStebejimas->isVisibleTo(&form));
        QCOMPARE(b.form->Watch->LbStebejimas->CurrentSeverity(), Severity::Good);
        b.now += TForm1::StatusNewsMs;
        b.form->Watch->Tick();
        QVERIFY(!b.form->Watch->LbStebejimas->isVisibleTo(&form));
        WaitIdle(form);
    }

    // At 1180 px the link's state and a write's whole outcome stay on screen: a long device name
    // is cut in its middle, a long message takes a second line.
    void statusLineKeepsWhatMattersAt1180()
    {
        WindowHarness h;
        FillReadableConverter(h.registers);
        TForm1 &form = h.StartShown("[SERIAL]\nCOMM=1\nCOM1=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\n");
        form.resize(1180, 720);
        const QString outcome = QStringLiteral("Keitiklis atmetė skaitiklių sąrašą (registras 1000: įrenginys užimtas (6)); "
                                               "jis laiko 2 iš 3 įrašų kaip išsiųsta, skaitiklių kiekis 3, device failure");
        form.SetWriteStatus(outcome, true);
        QCoreApplication::processEvents();
        QVERIFY2(form.LbRysys->text().endsWith(QStringLiteral(" — atidarytas")), qPrintable(form.LbRysys->text()));
        QVERIFY(form.LbRysys->text().startsWith(QStringLiteral("COM1")));
        QCOMPARE(form.LbIrasymas->LinesShown(), 2);
        QVERIFY2(form.LbIrasymas->text().endsWith(QStringLiteral("device failure")), qPrintable(form.LbIrasymas->text()));
        // The line grows to two (the layout follows on its own next events).
        QTRY_VERIFY(form.LbIrasymas->height() >= 2 * form.LbIrasymas->fontMetrics().lineSpacing());
        SaveLightAndDarkShots(&form, QStringLiteral("status-line-1180"));
        // A short message gives the line back.
        form.SetWriteStatus(QStringLiteral("Įrašyta"));
        QCoreApplication::processEvents();
        QCOMPARE(form.LbIrasymas->LinesShown(), 1);
    }

    // A row not read yet reads as no value in a dark palette too: its grey note is clearly dimmer
    // than a read row's values.
    void notReadRowsStayGreyInADarkPalette()
    {
        Bench b(2);
        SetBlock(b.h.registers, 0, 0xFFFF, 70, kClock);
        SetBlock(b.h.registers, 1, 0xFFFF, 70, kClock);
        b.Cycle();
        TEST_DATA(*b.form).SkaitikliuKiekis = 4;
        b.form->RodytiEsamas();
        TAdvStringGrid *grid = b.form->GridEsamos;
        QCOMPARE(b.Look(4).placeholder, QStringLiteral("dar nenuskaityta"));
        const auto kept = GivePalette(grid, DarkPalette());
        grid->resize(1200, 300);
        QCoreApplication::processEvents();
        const QImage shown = grid->viewport()->grab().toImage();
        GiveBack(kept);
        // Rows 2 and 4 are the unbanded ones, on the palette's dark base: row 2's read time is a
        // value, row 4's note is none.
        const auto cell = [](int row) { return QRect(35 + 2, 40 + 24 * (row - 1) + 2, 130 - 4, 20); };
        QVERIFY(shown.pixelColor(cell(2).topLeft()).lightness() < 80);
        QVERIFY(shown.pixelColor(cell(4).topLeft()).lightness() < 80);
        const int value = Brightest(shown, cell(2));
        const int note = Brightest(shown, cell(4));
        QVERIFY2(value > 180, qPrintable(QString::number(value)));
        QVERIFY2(value - note >= 50, qPrintable(QStringLiteral("value %1, note %2").arg(value).arg(note)));
        QVERIFY2(note > 90, qPrintable(QString::number(note)));   // and still readable
        SaveLightAndDarkShots(grid, QStringLiteral("values-not-read"));
    }

    // Every kind of row at once, as the screenshots show them.
    void everyKindOfRowAtOnce()
    {
        Bench b(5);
        WatchRule hot;
        hot.kind = WatchRule::Kind::Range;
        hot.value = 8;
        hot.max = 90;
        b.form->Watch->SaveRulesFor(1, {hot});
        SetBlock(b.h.registers, 0, 0xFFFF, 71.5f, kClock - 20);
        SetBlock(b.h.registers, 1, 0xFFFF, 68.25f, kClock - 90);
        SetBlock(b.h.registers, 2, 0xFFFF, 70, kClock - 1500);
        SetBlock(b.h.registers, 3, 0x0000, 70, kClock);
        SetBlock(b.h.registers, 4, 0xFFFF, 96.5f, kClock - 40);
        b.Cycle();
        TEST_DATA(*b.form).SkaitikliuKiekis = 6;
        b.form->RodytiEsamas();
        b.now = 30000;
        b.form->Watch->Tick();
        const QStringList notes{b.Look(1).note, b.Look(2).note, b.Look(3).note, b.Look(4).placeholder,
                                b.Look(5).note, b.Look(6).placeholder};
        QCOMPARE(notes, (QStringList{QStringLiteral("ką tik"), QStringLiteral("prieš 2 min"), QStringLiteral("prieš 25 min"),
                                     QStringLiteral("nėra duomenų"), QStringLiteral("prieš 1 min"),
                                     QStringLiteral("dar nenuskaityta")}));
        QVERIFY(b.Look(3).tint.isValid() && b.Look(5).tint.isValid() && b.Look(3).tint != b.Look(5).tint);

        for (const QSize &size : {QSize(1280, 800), QSize(1024, 600)}) {
            b.form->resize(size);
            QCoreApplication::processEvents();
            const QString suffix = QStringLiteral("%1x%2.png").arg(size.width()).arg(size.height());
            SaveShot(b.form, QStringLiteral("values-watch-light-") + suffix);
            SaveDarkShot(b.form, QStringLiteral("values-watch-dark-") + suffix);
        }
        b.form->Watch->ShowRules();
        auto *dialog = b.form->findChild<TWatchRulesDialog *>();
        QVERIFY(dialog);
        WatchRule quiet;
        quiet.periods = 5;
        quiet.meters = {1, 2, 3};
        dialog->AddRule(quiet);
        SaveShot(dialog, QStringLiteral("watch-rules-dialog.png"));
        dialog->reject();

        // Every choice shows its whole text ("Reikšmė už ribų", "Grįžtama temperat."), not "Reikš",
        // also in a dialog opened without rules, its first row added with "Pridėti".
        TWatchRulesDialog empty(1, {});
        empty.show();
        QVERIFY(QTest::qWaitForWindowExposed(&empty));
        QTest::mouseClick(empty.findChild<QPushButton *>(QStringLiteral("BtPridetiTaisykle")), Qt::LeftButton);
        QTableWidget *table = empty.Table();
        qobject_cast<QComboBox *>(table->cellWidget(0, 0))->setCurrentIndex(1);
        qobject_cast<QComboBox *>(table->cellWidget(0, 2))->setCurrentIndex(9);
        QCoreApplication::processEvents();
        SaveShot(&empty, QStringLiteral("watch-rules-dialog-first-rule.png"));
        for (int col : {0, 1, 2}) {
            QWidget *field = table->cellWidget(0, col);
            QVERIFY2(field->width() >= field->sizeHint().width(),
                     qPrintable(QStringLiteral("column %1: %2 < %3").arg(col).arg(field->width()).arg(field->sizeHint().width())));
        }
    }
};

QTEST_MAIN(ValuesWatchTest)
#include "values_watch_test.moc"
