// The window in both languages: Lithuanian without a translator (the texts the pages have always
// shown), English with the translation built into the program. Captions, pages, a box, a
// question, the status line and a meter list exported with its header; a list exported in one
// language imports in the other; and no text on screen, the traffic log's included, is left in
// the other language.

#include "core/ui_language.h"
#include "core/converter_registers.h"
#include "app/traffic_log_view.h"
#include "app/traffic_log_window.h"
#include "app/values_log_bar.h"
#include "support/window_harness.h"
#include "support/converter_test_access.h"
#include "trend/trend_window.h"
#include "widgets/elided_label.h"
#include "widgets/radio_group.h"
#include "widgets/string_grid.h"

#include <QAbstractButton>
#include <QAction>
#include <QAbstractAxis>
#include <QChart>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QXmlStreamReader>

Q_DECLARE_METATYPE(UiLanguage)

namespace {

// The translation installed for as long as it lives (none for Lithuanian).
class LanguageScope {
public:
    explicit LanguageScope(UiLanguage language)
        : translator_(LoadUiTranslator(language))
    {
        if (language == UiLanguage::English && !translator_)
            qFatal("the English translation is not built in");
        if (translator_)
            QCoreApplication::installTranslator(translator_.get());
    }
    ~LanguageScope()
    {
        if (translator_)
            QCoreApplication::removeTranslator(translator_.get());
    }

private:
    std::unique_ptr<QTranslator> translator_;
};

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A converter of firmware 2.05 whose list holds one meter (index 7, 12345678 2D2C0704), every
// slot of its layout readable.
TForm1 &StartOnConverter(WindowHarness &h)
{
    const MeterListLayout &layout = SecondMeterListLayout;
    h.registers.SetRegister(uint16_t(layout.count), 1);
    for (int i = 0; i < layout.meterSlots; ++i) {
        const bool used = i == 0;
        h.registers.SetRegisters(uint16_t(layout.addresses + 4 * i),
                                 {uint16_t(used ? 0x7856 : 0), uint16_t(used ? 0x3412 : 0), uint16_t(used ? 0x2D2C : 0),
                                  uint16_t(used ? 0x0704 : 0)});
        h.registers.SetRegister(uint16_t(layout.indexes + i), used ? 7 : 0);
    }
    h.registers.SetRegister(RegPaieskosBusena, 0);
    h.registers.SetAcceptAnyWrite(true);
    FillReadableConverter(h.registers, 0x0205);
    return h.StartShown("[SERIAL]\nCOMM=1\n");
}

// Every text the window shows or would show: labels, buttons, group titles, tooltips, tabs,
// menu actions and the grids' header rows.
QStringList ShownTexts(TForm1 &form)
{
    const auto TableModelOf = [](QWidget *w) -> const QAbstractItemModel * {
        if (auto *view = qobject_cast<QTableView *>(w))
            return view->model();
        if (auto *log = qobject_cast<TrafficLogView *>(w))
            return log->model();
        return nullptr;
    };
    QStringList texts{form.windowTitle()};
    for (QWidget *w : form.findChildren<QWidget *>()) {
        texts << w->toolTip();
        if (auto *label = qobject_cast<QLabel *>(w))
            texts << label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            texts << button->text();
        else if (auto *group = qobject_cast<QGroupBox *>(w))
            texts << group->title();
        else if (auto *grid = qobject_cast<TAdvStringGrid *>(w)) {
            for (int c = 0; c < grid->GetColCountEx(); ++c)
                texts << grid->GetCellEx(c, 0);
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        } else if (const QAbstractItemModel *model = TableModelOf(w)) {
            // The traffic log's rows: its captions, their tooltips and every cell of its lines.
            for (int c = 0; c < model->columnCount(); ++c) {
                texts << model->headerData(c, Qt::Horizontal).toString()
                      << model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString();
                for (int r = 0; r < model->rowCount(); ++r)
                    texts << model->index(r, c).data().toString();
            }
        }
    }
    for (int i = 0; i < form.PgMain->count(); ++i)
        texts << form.PgMain->tabText(i);
    for (const QAction *action : form.findChildren<QAction *>())
        texts << action->text() << action->toolTip();
    texts.removeAll(QString());
    return texts;
}

// The texts of the translation file whose English differs from the Lithuanian: (Lithuanian, English).
QList<QPair<QString, QString>> DifferingTexts()
{
    QList<QPair<QString, QString>> pairs;
    QFile file(qEnvironmentVariable("MV3_SOURCE_DIR") + QStringLiteral("/translations/mv3konfig_en.ts"));
    if (!file.open(QIODevice::ReadOnly))
        return pairs;
    QXmlStreamReader xml(&file);
    QString source;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"source")
            source = xml.readElementText();
        else if (xml.name() == u"translation" && !xml.attributes().hasAttribute(QStringLiteral("type"))) {
            const QString english = xml.readElementText(QXmlStreamReader::SkipChildElements);
            if (!english.isEmpty() && english != source)
                pairs.append({source, english});
        }
    }
    return pairs;
}

} // namespace

class LanguagesTest : public QObject {
    Q_OBJECT

private slots:
    void windowTexts_data()
    {
        QTest::addColumn<UiLanguage>("language");
        QTest::newRow("Lithuanian") << UiLanguage::Lithuanian;
        QTest::newRow("English") << UiLanguage::English;
    }

    void windowTexts()
    {
        QFETCH(UiLanguage, language);
        const LanguageScope scope(language);
        const bool en = language == UiLanguage::English;
        const auto says = [en](const char *lithuanian, const char *english) {
            return QString::fromUtf8(en ? english : lithuanian);
        };
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("list.csv"));
        WindowHarness h;
        h.fileAnswer = [&](const FileQuestion &) { return csv; };
        TForm1 &form = StartOnConverter(h);

        QCOMPARE(form.windowTitle(), says("MV-3 konfigūravimas — COM1", "MV-3 configuration — COM1"));
        QStringList tabs;
        for (int i = 0; i < form.PgMain->count(); ++i)
            tabs << form.PgMain->tabText(i);
        const QStringList englishTabs{"Current values", "Configuration", "Meter search", "Diagnostics"};
        const QStringList lithuanianTabs{"Esamos reikšmės", "Konfigūravimas", "Skaitiklių paieška", "Diagnostika"};
        QCOMPARE(tabs, en ? englishTabs : lithuanianTabs);
        QCOMPARE(form.LbNeraRysio->text(), says("Nėra ryšio su MV-3", "No link to MV-3"));
        QCOMPARE(form.GrApklausosLaikai->title(), says("Apklausos laikai", "Poll times"));
        QCOMPARE(form.LMDButton1->text(), says("Perduoti", "Send"));
        QCOMPARE(form.LMDButton6->text(), says("Nuskaityti visą konfigūraciją", "Read whole configuration"));
        QCOMPARE(form.LMDButton7->text(), says("Perleisti (\"Reset\") MV-3", "Restart (\"Reset\") MV-3"));
        QCOMPARE(form.RgGreitis->title(), says("Greitis", "Baud rate"));
        QCOMPARE(form.BtMeniu->text(), says("Meniu", "Menu"));
        QCOMPARE(form.AcIssaugotiProfili->text(), says("Išsaugoti į failą", "Save to file"));
        QCOMPARE(form.GridEsamos->GetCellEx(11, 0), says("Grįžtama temperat.", "Return temp."));
        // Filled from the converter's replies.
        QCOMPARE(form.LbVersija->text(), says("Versija: 2.05", "Version: 2.05"));
        QVERIFY2(form.LbIrasymas->FullText().startsWith(says("Konfigūracija perskaityta ", "Configuration read ")),
                 qPrintable(form.LbIrasymas->FullText()));
        QVERIFY2(form.LbRysys->FullText().endsWith(says(" — atidarytas", " — open")), qPrintable(form.LbRysys->FullText()));
        form.PgMain->setCurrentWidget(form.TabPaieska);
        QMetaObject::invokeMethod(form.Timer1, "timeout");
        WaitIdle(form);
        QCOMPARE(form.LbPaieskosBusena->text(), says("Paieška nevykdoma", "No search running"));

        // A box: a meter index the converter cannot hold, typed into the table.
        QString index = QStringLiteral("250");
        bool valid = true;
        form.GridSkaitikliuAdresaiCellValidate(form.GridSkaitikliuAdresai, 1, 1, index, valid);
        QVERIFY(!valid);
        QCOMPARE(h.messages.size(), 1);
        QCOMPARE(h.messages[0].caption, says("Klaida", "Error"));
        QCOMPARE(h.messages[0].text, says("Skaitiklio indeksas gali būti nuo 0 iki 249", "A meter index can be 0 to 249"));

        // A question, answered No: nothing is sent.
        h.line.ClearLog();
        QTest::mouseClick(form.LMDButton7, Qt::LeftButton);
        QCOMPARE(h.questions.size(), 1);
        QCOMPARE(h.questions[0].caption, says("Patvirtinkite", "Confirm"));
        QCOMPARE(h.questions[0].text, says("Perleisti MV-3 dabar?", "Restart the MV-3 now?"));
        QVERIFY(h.Requests().isEmpty());

        // A write and its read-back, told on the status line.
        QTest::mouseClick(form.LMDButton1, Qt::LeftButton);
        WaitIdle(form);
        QVERIFY2(form.LbIrasymas->FullText().startsWith(says("Įrašyta ir patikrinta ", "Written and checked ")),
                 qPrintable(form.LbIrasymas->FullText()));

        // The exported meter list has the captions on screen as its header.
        form.AcEksportuotiSkaitiklius->trigger();
        QCOMPARE(ReadFile(csv), QByteArray("\xEF\xBB\xBF")
                                    + says("Eil. Nr.;Indeksas;Sk. numeris;Gamintojas ir tipas;Gamintojas;Versija;Terpė\r\n"
                                           "1;7;12345678;2D2C0704;KAM;7;šiluma\r\n",
                                           "No.;Index;Serial no.;Manufacturer and type;Manufacturer;Version;Medium\r\n"
                                           "1;7;12345678;2D2C0704;KAM;7;heat\r\n")
                                          .toUtf8());
        QCOMPARE(h.messages.size(), 1);
    }

    // A list exported in one language imports in the other: the header names its columns in
    // Lithuanian or in the language shown.
    void exportedInOneLanguageImportsInTheOther_data()
    {
        QTest::addColumn<UiLanguage>("exportedIn");
        QTest::addColumn<UiLanguage>("importedIn");
        QTest::newRow("English into Lithuanian") << UiLanguage::English << UiLanguage::Lithuanian;
        QTest::newRow("Lithuanian into English") << UiLanguage::Lithuanian << UiLanguage::English;
    }

    void exportedInOneLanguageImportsInTheOther()
    {
        QFETCH(UiLanguage, exportedIn);
        QFETCH(UiLanguage, importedIn);
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("list.csv"));
        {
            const LanguageScope scope(exportedIn);
            WindowHarness source;
            source.fileAnswer = [&](const FileQuestion &) { return csv; };
            TForm1 &form = StartOnConverter(source);
            form.AcEksportuotiSkaitiklius->trigger();
        }
        const LanguageScope scope(importedIn);
        WindowHarness h;
        h.fileAnswer = [&](const FileQuestion &) { return csv; };
        FillReadableConverter(h.registers, 0x0205);
        h.WriteConfig("[SERIAL]\nCOMM=1\n");
        TForm1 &form = h.Start();
        form.Timer1->stop();
        WaitIdle(form);
        form.AcImportuotiSkaitiklius->trigger();
        QVERIFY2(h.messages.isEmpty(), qPrintable(h.MessageTexts().join(u'\n')));
        QCOMPARE(form.GridSkaitikliuAdresai->GetCellEx(1, 1), QStringLiteral("7"));
        QCOMPARE(form.GridSkaitikliuAdresai->GetCellEx(2, 1), QStringLiteral("12345678"));
    }

    // Nothing on screen in the other language: in English no Lithuanian letter and no Lithuanian
    // text that has an English one; in Lithuanian no English text that differs from its source.
    void nothingLeftInTheOtherLanguage_data() { windowTexts_data(); }

    void nothingLeftInTheOtherLanguage()
    {
        QFETCH(UiLanguage, language);
        const QList<QPair<QString, QString>> differing = DifferingTexts();
        QVERIFY(differing.size() > 100);
        const LanguageScope scope(language);
        WindowHarness h;
        TForm1 &form = StartOnConverter(h);
        // The traffic log's window too, with an answered, a refused and an unanswered request.
        form.ShowTrafficLog();
        QVERIFY(form.RysioZurnalas);
        ClockReadAnsweredRefusedUnanswered(h, form);
        QTRY_COMPARE(form.RysioZurnalas->TvZurnalas->model()->rowCount(), 6);
        // The trend window with a series: its controls, and the plot's legend and axis title.
        TEST_DATA(form).SkaitikliuKiekis = 2;
        TrendWindow *trends = form.LogBar->ShowTrends(1, 8);
        QVERIFY(trends);
        QStringList shown = ShownTexts(form);
        shown << trends->windowTitle() << trends->SeriesNames();
        for (const QAbstractAxis *axis : trends->Chart()->axes())
            shown << axis->titleText();
        shown.removeAll(QString());
        QVERIFY(shown.size() > 80);

        static const QRegularExpression lithuanianLetter(QStringLiteral("[ąčęėįšųūžĄČĘĖĮŠŲŪŽ„]"));
        QStringList wrong;
        for (const QString &text : shown) {
            if (language == UiLanguage::English && lithuanianLetter.match(text).hasMatch())
                wrong << text;
            for (const auto &[lithuanian, english] : differing) {
                if (text == (language == UiLanguage::English ? lithuanian : english))
                    wrong << text;
            }
        }
        wrong.removeDuplicates();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }

    // Qt's own texts follow the language as the program installs it: standard buttons and --help's
    // headings from the program's own supplement (so also where the system has no Qt catalogue
    // in Lithuanian), an input field's context menu from the system's catalogue.
    void qtOwnTextsFollowTheLanguage_data()
    {
        QTest::addColumn<UiLanguage>("language");
        QTest::addColumn<QString>("qtFolder");
        QTest::newRow("Lithuanian") << UiLanguage::Lithuanian << SystemQtTranslationsFolder();
        QTest::newRow("Lithuanian, no system catalogue") << UiLanguage::Lithuanian << "/nonexistent/translations";
        QTest::newRow("English") << UiLanguage::English << SystemQtTranslationsFolder();
    }

    void qtOwnTextsFollowTheLanguage()
    {
        QFETCH(UiLanguage, language);
        QFETCH(QString, qtFolder);
        const bool lithuanian = language == UiLanguage::Lithuanian;
        const InstalledUiLanguage installed(language, qtFolder);
        QVERIFY(!installed.ProgramTranslationMissing());
        QCOMPARE(QCoreApplication::translate("TForm1", "Nėra ryšio su MV-3"),
                 lithuanian ? QStringLiteral("Nėra ryšio su MV-3") : QStringLiteral("No link to MV-3"));

        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
        QCOMPARE(buttons.button(QDialogButtonBox::Ok)->text().remove(u'&'), lithuanian ? "Gerai" : "OK");
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text().remove(u'&'), lithuanian ? "Atsisakyti" : "Cancel");
        QCOMPARE(buttons.button(QDialogButtonBox::Save)->text().remove(u'&'), lithuanian ? "Įrašyti" : "Save");
        QCommandLineParser parser;
        parser.addHelpOption();
        const QString help = parser.helpText();
        QVERIFY2(help.contains(lithuanian ? "Parinktys:" : "Options:"), qPrintable(help));
        QVERIFY2(help.contains(lithuanian ? "Rodo komandinės eilutės parinkčių aprašą." : "Displays help on commandline options."),
                 qPrintable(help));

        QLineEdit edit;
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        for (const QAction *action : menu->actions()) {
            if (!action->isSeparator())
                texts << action->text().section(u'\t', 0, 0);
        }
        if (!lithuanian) {
            QCOMPARE(texts.mid(0, 4), (QStringList{"&Undo", "&Redo", "Cu&t", "&Copy"}));
            return;
        }
        const bool systemCatalogue = QFileInfo::exists(qtFolder + QStringLiteral("/qt_lt.qm"))
            || QFileInfo::exists(qtFolder + QStringLiteral("/qtbase_lt.qm"));
        // Without one, only the menu of Qt's that the supplement does not cover stays English.
        if (!systemCatalogue && qtFolder != SystemQtTranslationsFolder()) {
            QCOMPARE(texts.mid(0, 4), (QStringList{"&Undo", "&Redo", "Cu&t", "&Copy"}));
            return;
        }
        if (!systemCatalogue)
            QSKIP(qPrintable(QStringLiteral("no Qt catalogue in Lithuanian in %1 (Debian: qt6-translations-l10n); "
                                            "the input fields' menu stays English").arg(qtFolder)));
        QCOMPARE(texts.mid(0, 4), (QStringList{"&Atšaukti", "A&tstatyti", "Iški&rpti", "&Kopijuoti"}));
    }
};

QTEST_MAIN(LanguagesTest)
#include "languages_test.moc"
