// The menu button in the corner of the tab bar, the context menus of the two grids, and the file
// names asked of the operator. The pages keep their own layout: these stand beside them.

#include "app/control_factory.h"
#include "app/fleet_window.h"
#include "app/main_window.h"
#include "app/commissioning_report_dialog.h"
#include "app/profile_files.h"
#include "widgets/string_grid.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Adds an action with its hint. Each menu here calls setToolTipsVisible so these hints actually
// show.
QAction *AddAction(QMenu *menu, const QString &text, const QString &tip)
{
    QAction *action = menu->addAction(text);
    action->setToolTip(tip);
    return action;
}

} // namespace

// Builds the corner menu and the traffic-log button, shares the copy and export actions with the
// two grids' right-click menus, and connects every action through Guarded. PgMain and both grids
// must exist before this runs. Files is only used when an action fires.
void TForm1::BuildFileMenu()
{
    BtMeniu = new QToolButton(PgMain);
    SetName(BtMeniu, "BtMeniu");
    BtMeniu->setText(tr("Meniu"));
    BtMeniu->setToolTip(tr("Keitiklio profilis faile, lentelių kopijavimas ir eksportas į CSV, skaitiklių "
                           "sąrašo importas, ryšio žurnalas"));
    // InstantPopup opens the menu on the first press. The button has no default action of its own.
    BtMeniu->setPopupMode(QToolButton::InstantPopup);
    BtMeniu->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Drawn as the tabs beside it are, so that it reads as one more thing to press there.
    BtMeniu->setStyleSheet(QStringLiteral(
        "QToolButton { border: 1px solid #9a9a9a; border-radius: 3px; padding: 5px 22px 5px 14px;"
        " margin: 4px 6px 4px 0; background: #ece9e2; color: #1e1e1e; }"
        "QToolButton:hover { background: #f5f3ee; }"
        "QToolButton::menu-indicator { subcontrol-origin: padding; subcontrol-position: center right;"
        " right: 6px; }"));

    auto *menu = new QMenu(BtMeniu);
    menu->setObjectName(QStringLiteral("MeniuFailai"));
    menu->setToolTipsVisible(true);

    QMenu *profile = menu->addMenu(tr("Keitiklio profilis"));
    profile->setToolTipsVisible(true);
    AcIssaugotiProfili = AddAction(profile, tr("Išsaugoti į failą"),
                                   tr("Įrašyti į failą visus iš keitiklio perskaitytus nustatymus ir "
                                      "skaitiklių sąrašą"));
    AcIkeltiProfili = AddAction(profile, tr("Įkelti iš failo"),
                                tr("Parodyti failo reikšmes konfigūravimo puslapyje ir pasiūlyti jas "
                                   "įrašyti į keitiklį"));
    AcIrasytiVisaProfili = AddAction(profile, tr("Įrašyti įkeltą visą"),
                                     tr("Įrašyti į keitiklį visas įkelto profilio dalis, ir tas, kurias keitiklis "
                                        "jau laiko taip, kaip faile"));
    AcIrasytiVisaProfili->setEnabled(false);   // until a profile is loaded

    QMenu *current = menu->addMenu(tr("Esamos reikšmės"));
    current->setToolTipsVisible(true);
    AcKopijuotiEsamas = AddAction(current, tr("Kopijuoti lentelę"),
                                  tr("Kopijuoti esamų reikšmių lentelę į iškarpinę (skaičiuoklei)"));
    AcEksportuotiEsamas = AddAction(current, tr("Eksportuoti į CSV failą"),
                                    tr("Įrašyti esamų reikšmių lentelę į CSV failą"));

    QMenu *meters = menu->addMenu(tr("Skaitiklių sąrašas"));
    meters->setToolTipsVisible(true);
    AcKopijuotiSkaitiklius = AddAction(meters, tr("Kopijuoti lentelę"),
                                       tr("Kopijuoti skaitiklių sąrašą, kaip jis rodomas, į iškarpinę"));
    AcEksportuotiSkaitiklius = AddAction(meters, tr("Eksportuoti į CSV failą"),
                                         tr("Įrašyti skaitiklių sąrašą, kaip jis rodomas, į CSV failą"));
    AcImportuotiSkaitiklius = AddAction(meters, tr("Importuoti iš CSV failo"),
                                        tr("Įkelti skaitiklių sąrašą iš CSV failo į lentelę; į keitiklį jis "
                                           "išsiunčiamas mygtuku „Perduoti“"));

    // The traffic log is a window of its own rather than a file: after a separator. Its shortcut
    // works wherever the main window has the focus.
    menu->addSeparator();
    AcAtaskaita = AddAction(menu, tr("Ataskaita…"),
                            tr("Paleidimo ataskaita (PDF arba spausdinti): kas nustatyta, perskaityta ir patikrinta "
                               "šiame keitiklyje, su technikų parašų vietomis"));
    AcAtaskaita->setObjectName(QStringLiteral("AcAtaskaita"));
    AcKeitikliuSarasas = AddAction(menu, tr("Keitiklių sąrašas…"),
                                   tr("Atidaryti inventoriaus CSV failą (tą patį, kurį skaito mv3ctl): visi jo "
                                      "keitikliai vienoje gyvoje lentelėje"));
    AcKeitikliuSarasas->setObjectName(QStringLiteral("AcKeitikliuSarasas"));
    AcRysioZurnalas = AddAction(menu, tr("Ryšio žurnalas"),
                                tr("Rodyti kiekvieną užklausą su siųstu ir gautu kadru ir tai, kuo ji baigėsi"));
    AcRysioZurnalas->setObjectName(QStringLiteral("AcRysioZurnalas"));
    // WindowShortcut limits Ctrl+L to this window. Adding the action to the window itself lets the
    // shortcut work while the menu is closed.
    AcRysioZurnalas->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    AcRysioZurnalas->setShortcutContext(Qt::WindowShortcut);
    addAction(AcRysioZurnalas);

    BtMeniu->setMenu(menu);

    // The traffic log is opened often while a link is set up, so it also has a small button of
    // its own beside the menu.
    auto *corner = new QWidget(PgMain);
    corner->setObjectName(QStringLiteral("PnKampas"));
    // The button shares the action, so its text, enabled state and trigger follow AcRysioZurnalas.
    // Its tooltip is set afterwards to replace the action's hint with one that names the key.
    BtRysioZurnalas = new QToolButton(corner);
    SetName(BtRysioZurnalas, "BtRysioZurnalas");
    BtRysioZurnalas->setDefaultAction(AcRysioZurnalas);
    BtRysioZurnalas->setToolButtonStyle(Qt::ToolButtonTextOnly);
    BtRysioZurnalas->setToolTip(tr("Rodyti kiekvieną užklausą su siųstu ir gautu kadru ir tai, kuo ji baigėsi "
                                   "(Ctrl+L)"));
    BtRysioZurnalas->setStyleSheet(QStringLiteral(
        "QToolButton { border: 1px solid #9a9a9a; border-radius: 3px; padding: 5px 10px;"
        " margin: 4px 4px; background: #ece9e2; color: #1e1e1e; }"
        "QToolButton:hover { background: #f5f3ee; }"));
    // The menu button moves from PgMain into the corner widget, so both buttons sit in the tab
    // bar's top-right corner with the log button first.
    BtMeniu->setParent(corner);
    auto *cornerLayout = new QHBoxLayout(corner);
    cornerLayout->setContentsMargins(0, 0, 0, 0);
    cornerLayout->setSpacing(0);
    cornerLayout->addWidget(BtRysioZurnalas);
    cornerLayout->addWidget(BtMeniu);
    PgMain->setCornerWidget(corner, Qt::TopRightCorner);

    // Ctrl+C on a grid copies its table; in a cell's editor it copies the editor's text.
    for (QAction *copy : {AcKopijuotiEsamas, AcKopijuotiSkaitiklius}) {
        // Both grids' copy actions use Ctrl+C. WidgetShortcut keeps them from clashing, because
        // each fires only in the grid it is added to below.
        copy->setShortcut(QKeySequence::Copy);
        copy->setShortcutContext(Qt::WidgetShortcut);
    }
    // ActionsContextMenu builds each right-click menu from the widget's actions, so the same
    // QAction objects serve both the corner menu and the grids.
    GridEsamos->setContextMenuPolicy(Qt::ActionsContextMenu);
    GridEsamos->addActions({AcKopijuotiEsamas, AcEksportuotiEsamas});
    GridSkaitikliuAdresai->setContextMenuPolicy(Qt::ActionsContextMenu);
    GridSkaitikliuAdresai->addActions({AcKopijuotiSkaitiklius, AcEksportuotiSkaitiklius, AcImportuotiSkaitiklius});
    // Then the table's own keys (paste, clear, rows), for those who look for them there.
    GridSkaitikliuAdresai->addActions(GridSkaitikliuAdresai->EditActions());

    // Pairs each action with the ProfileFiles member it calls on Files when triggered.
    const std::pair<QAction *, void (ProfileFiles::*)()> actions[] = {
        {AcIssaugotiProfili, &ProfileFiles::SaveProfile},          {AcIkeltiProfili, &ProfileFiles::LoadProfile},
        {AcIrasytiVisaProfili, &ProfileFiles::WriteWholeProfile},
        {AcKopijuotiEsamas, &ProfileFiles::CopyCurrentValues},     {AcEksportuotiEsamas, &ProfileFiles::ExportCurrentValues},
        {AcKopijuotiSkaitiklius, &ProfileFiles::CopyMeterList},    {AcEksportuotiSkaitiklius, &ProfileFiles::ExportMeterList},
        {AcImportuotiSkaitiklius, &ProfileFiles::ImportMeterList},
    };
    for (const auto &[action, handler] : actions) {
        // handler = handler copies the member pointer into the closure, because a structured
        // binding cannot be captured directly before C++20.
        connect(action, &QAction::triggered, this, [this, handler = handler] { Guarded([&] { (Files->*handler)(); }); });
    }
    connect(AcRysioZurnalas, &QAction::triggered, this, [this] { Guarded([&] { ShowTrafficLog(); }); });
    connect(AcKeitikliuSarasas, &QAction::triggered, this, [this] { Guarded([&] { OpenFleet(); }); });
    connect(AcAtaskaita, &QAction::triggered, this, [this] { Guarded([&] { OpenCommissioningReport()->open(); }); });
}

// An empty givenPath asks the operator, and a cancelled question returns nullptr. If the inventory
// yields no members, an error box with the reason and the skipped lines appears, and the result is
// nullptr. Otherwise the window opens, and any skipped lines are still reported after it.
FleetWindow *TForm1::OpenFleet(const QString &givenPath)
{
    FileQuestion question;
    question.caption = tr("Keitiklių sąrašas");
    question.filter = tr("Inventorius (*.csv);;Visi failai (*)");
    const QString path = givenPath.isEmpty() ? AskFileName(question, this) : givenPath;
    if (path.isEmpty())
        return nullptr;
    QString error;
    QStringList skipped;
    const QList<FleetMember> members = FleetWindow::ReadInventory(path, Settings.FilePath, &error, &skipped);
    if (members.isEmpty()) {
        ShowError(tr("Keitiklių sąrašas neatidarytas"),
                  tr("%1: %2").arg(QDir::toNativeSeparators(path), error)
                      + (skipped.isEmpty() ? QString() : QStringLiteral("\n") + skipped.join(u'\n')));
        return nullptr;
    }
    // The fleet's forms get this window's config path and the same message, question and file-name
    // sinks, so whatever answers boxes here answers them there too.
    FleetWindowOptions options;
    options.form.configPath = Settings.FilePath;
    options.form.messageSink = MessageSink;
    options.form.questionSink = QuestionSink;
    options.form.fileNameSink = FileNameSink;
    options.title = QFileInfo(path).fileName();
    // A window of its own that goes with this one.
    auto *fleet = new FleetWindow(members, options, this);
    fleet->setWindowFlag(Qt::Window, true);
    fleet->setAttribute(Qt::WA_DeleteOnClose, true);
    fleet->show();
    if (!skipped.isEmpty())
        ShowError(tr("Dalis inventoriaus eilučių praleista"), skipped.join(u'\n'));
    return fleet;
}

// A FileNameSink answers first. With only a MessageSink set, the result is an empty name, the same
// as a cancel. Otherwise a real dialog opens.
QString TForm1::AskFileName(const FileQuestion &question, QWidget *over)
{
    if (FileNameSink)
        return FileNameSink(question);
    // Tests and screenshots take boxes instead of showing them: nobody would answer a dialog.
    if (MessageSink)
        return QString();
    // Starts in the folder of the last chosen file, or in Documents the first time.
    const QString folder = !lastFileFolder_.isEmpty()
        ? lastFileFolder_
        : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QFileDialog dialog(over ? over : this, question.caption, folder, question.filter);
    dialog.setAcceptMode(question.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts a new name and adds the default suffix when the name is typed without one.
    // Opening requires an existing file.
    dialog.setFileMode(question.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (question.save) {
        dialog.setDefaultSuffix(question.suffix);
        dialog.selectFile(question.suggestedName);
    }
    // A rejected dialog and an empty selection both give an empty string, which callers take as a
    // cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString path = dialog.selectedFiles().constFirst();
    // Only a file actually chosen updates the remembered folder.
    lastFileFolder_ = QFileInfo(path).absolutePath();
    return path;
}
