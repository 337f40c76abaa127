// The reading log on the current-values page (the bar above GridEsamos), its export to CSV and
// the trend window's entries (the grid's context menu and the menu).

#include "app/values_log_bar.h"

#include "app/control_factory.h"
#include "app/main_window.h"
#include "app/trend_module_loader.h"
#include "core/device_time.h"
#include "core/ini_file.h"
#include "core/meter_address.h"
#include "core/value_text.h"
#include "session/current_values_controller.h"
#include "trend/trend_window.h"
#include "widgets/elided_label.h"
#include "widgets/string_grid.h"
#include "widgets/wheel_focus.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

ValuesLogBar::ValuesLogBar(TForm1 *form, QWidget *parent) : QWidget(parent), form_(form)
{
    setObjectName(QStringLiteral("PnZurnalas"));
    check_ = new QCheckBox(tr("Įrašinėti reikšmes"), this);
    check_->setObjectName(QStringLiteral("CbIrasinetiReiksmes"));
    check_->setToolTip(tr("Kiekvieną naują skaitiklio reikšmę (kai pasikeičia nuskaitymo laikas) įrašyti į reikšmių "
                          "žurnalą (SQLite failą)"));
    where_ = new TElidedLabel(this);
    where_->setObjectName(QStringLiteral("LbZurnalas"));
    // Why logging stopped, and what to do, whole: a second line rather than a tooltip.
    where_->SetMaxLines(2);
    fileButton_ = new QPushButton(tr("Žurnalo failas…"), this);
    fileButton_->setObjectName(QStringLiteral("BtZurnaloFailas"));
    fileButton_->setToolTip(tr("Pasirinkti kitą reikšmių žurnalo failą (esamas žurnalas papildomas)"));
    exportButton_ = new QPushButton(tr("Eksportuoti žurnalą…"), this);
    exportButton_->setObjectName(QStringLiteral("BtEksportuotiZurnala"));
    exportButton_->setToolTip(tr("Įrašyti pasirinkto laikotarpio ir skaitiklių reikšmes iš žurnalo į CSV failą"));
    trendButton_ = new QPushButton(tr("Tendencijos…"), this);
    trendButton_->setObjectName(QStringLiteral("BtTendencijos"));
    trendButton_->setToolTip(tr("Rodyti pasirinktų skaitiklių reikšmes laiko grafike"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 2);
    layout->addWidget(check_);
    layout->addWidget(where_, 1);
    layout->addWidget(fileButton_);
    layout->addWidget(exportButton_);
    layout->addWidget(trendButton_);

    connect(check_, &QCheckBox::clicked, this, [this](bool on) {
        form_->Guarded([&] {
            if (on) {
                StartLogging();
            } else {
                wanted_ = false;
                RememberWanted(false);
                StopLogging();
            }
        });
    });
    connect(fileButton_, &QPushButton::clicked, this, [this] { form_->Guarded([&] { ChooseFile(); }); });
    connect(exportButton_, &QPushButton::clicked, this, [this] { form_->Guarded([&] { ExportLog(); }); });
    connect(trendButton_, &QPushButton::clicked, this, [this] { form_->Guarded([&] { ShowTrends(); }); });
    connect(&writer_, &ReadingLogWriter::Written, this, [this] {
        if (resuming_) {
            resuming_ = false;
            failureTold_ = false;
            form_->ShowStatus(tr("Reikšmės vėl įrašinėjamos į žurnalą (%1)").arg(TimeOfDayNow()), Severity::Good);
        }
        ShowState();
    });
    connect(&writer_, &ReadingLogWriter::Failed, this, [this](const QString &error) {
        // The polling goes on; the operator learns that nothing is kept for now, and why, once:
        // the log is tried again until it can be written.
        resuming_ = false;
        nextTryMs_ = NowMs() + RetryMs;
        StopLogging(error);
        if (failureTold_)
            return;
        failureTold_ = true;
        form_->ShowError(tr("Reikšmės nebeįrašinėjamos į žurnalą"),
                         error + QStringLiteral("\n\n")
                             + tr("Įrašinėjimas atsinaujins savaime, kai į žurnalą vėl bus galima rašyti "
                                  "(bandoma kas %1 s). Kol jis sustabdytas, naujos reikšmės neišsaugomos.")
                                   .arg(RetryMs / 1000));
    });
    clock_.start();
    ShowState();
}

ValuesLogBar::~ValuesLogBar() = default;

QString ValuesLogBar::StatusText() const
{
    return where_->FullText();
}

qint64 ValuesLogBar::NowMs() const
{
    return ClockMs ? ClockMs() : clock_.elapsed();
}

void ValuesLogBar::ShowState()
{
    // The box says what the operator asked for; the text beside it whether it is being done.
    check_->setChecked(writer_.IsOpen() || wanted_);
    fileButton_->setEnabled(!exporting_);
    exportButton_->setEnabled(!exporting_);
    QString text;
    if (writer_.IsOpen())
        text = tr("Įrašoma į %1; žurnale reikšmių: %2").arg(QDir::toNativeSeparators(file_)).arg(writer_.Kept());
    else if (!stopReason_.isEmpty() && wanted_)
        text = tr("Įrašinėjimas sustabdytas: %1; bandoma vėl kas %2 s")
                   .arg(stopReason_.endsWith(QLatin1Char('.')) ? stopReason_.chopped(1) : stopReason_)
                   .arg(RetryMs / 1000);
    else if (!stopReason_.isEmpty())
        text = tr("Įrašinėjimas sustabdytas: %1").arg(stopReason_);
    else if (!file_.isEmpty())
        text = tr("Neįrašinėjama (žurnalas %1)").arg(QDir::toNativeSeparators(file_));
    else
        text = tr("Neįrašinėjama");
    where_->SetFullText(text);
    where_->setToolTip(text);
    // A stopped log stands out, as the status line's problems do.
    where_->SetSeverity(!writer_.IsOpen() && !stopReason_.isEmpty() ? Severity::Problem : Severity::None);
}

QString ValuesLogBar::Remembered() const
{
    IniFile ini;
    if (form_->Settings.FilePath.isEmpty() || !ini.Load(form_->Settings.FilePath))
        return QString();
    const QString path = ini.ReadString(QLatin1String(SettingsSection), QLatin1String(SettingsKey), QString());
    // A hand-edited line with control characters names no file of ours.
    const bool plain = std::none_of(path.begin(), path.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    return plain ? path : QString();
}

void ValuesLogBar::RememberWanted(bool on)
{
    if (form_->Settings.FilePath.isEmpty())
        return;
    IniFile ini;
    QString why;
    if (!ini.Load(form_->Settings.FilePath)) {
        why = ini.errorString();
    } else if (ini.ReadInteger(QLatin1String(SettingsSection), QLatin1String(SettingsWantedKey), 0) != int(on)) {
        ini.WriteInteger(QLatin1String(SettingsSection), QLatin1String(SettingsWantedKey), int(on));
        if (!ini.Save(form_->Settings.FilePath))
            why = ini.errorString();
    }
    if (!why.isEmpty())
        form_->SetWriteStatus(tr("Neįsiminta, ar įrašinėti reikšmes: %1").arg(why), true);
}

void ValuesLogBar::ResumeAtStart()
{
    IniFile ini;
    if (form_->Settings.FilePath.isEmpty() || !ini.Load(form_->Settings.FilePath)
        || ini.ReadInteger(QLatin1String(SettingsSection), QLatin1String(SettingsWantedKey), 0) != 1)
        return;
    const QString path = Remembered();
    if (path.isEmpty())
        return;
    wanted_ = true;
    // Not in a box at start: beside the box, and on the status line.
    failureTold_ = true;
    file_ = path;
    if (TryResume()) {
        resuming_ = false;
        failureTold_ = false;
        form_->SetWriteStatus(tr("Reikšmės toliau įrašinėjamos į %1").arg(QDir::toNativeSeparators(path)));
    } else {
        form_->SetWriteStatus(tr("Reikšmių žurnalo %1 atidaryti nepavyko: %2; bandoma vėl kas %3 s")
                                  .arg(QDir::toNativeSeparators(path), stopReason_)
                                  .arg(RetryMs / 1000),
                              true);
    }
}

bool ValuesLogBar::TryResume()
{
    const QString path = file_.isEmpty() ? Remembered() : file_;
    if (path.isEmpty()) {
        wanted_ = false;
        ShowState();
        return false;
    }
    QString error;
    if (!writer_.Open(path, &error, PageLimit)) {
        stopReason_ = error;
        nextTryMs_ = NowMs() + RetryMs;
        ShowState();
        return false;
    }
    file_ = path;
    stopReason_.clear();
    resuming_ = true;
    // Every meter's reading counts as new: what the log holds already is skipped.
    newReadings_.Reset();
    UpdateSink();
    ShowState();
    if (trends_)
        trends_->SetLogPath(path);
    return true;
}

void ValuesLogBar::Remember(const QString &path)
{
    // A ';' after a blank would start a comment in the settings file: such a name is not kept.
    if (form_->Settings.FilePath.isEmpty() || path.contains(QLatin1String(" ;")) || path.contains(QLatin1String("\t;")))
        return;
    IniFile ini;
    QString why;
    if (!ini.Load(form_->Settings.FilePath)) {
        why = ini.errorString();
    } else if (ini.ReadString(QLatin1String(SettingsSection), QLatin1String(SettingsKey), QString()) != path) {
        ini.WriteString(QLatin1String(SettingsSection), QLatin1String(SettingsKey), path);
        if (!ini.Save(form_->Settings.FilePath))
            why = ini.errorString();
    }
    if (!why.isEmpty())
        form_->SetWriteStatus(tr("Žurnalo failo vardas neįsimintas: %1").arg(why), true);
}

QString ValuesLogBar::AskLogFile(bool save, const QString &caption)
{
    const FileQuestion question{save, caption, tr("Reikšmių žurnalas (*.sqlite *.db);;Visi failai (*)"),
                                tr("reiksmes.sqlite"), QStringLiteral("sqlite")};
    if (form_->FileNameSink)
        return form_->FileNameSink(question);
    if (form_->MessageSink)
        return QString();
    const QString folder = !file_.isEmpty() ? QFileInfo(file_).absolutePath()
                                            : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QFileDialog dialog(form_, caption, folder, question.filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // An existing log is appended to, never overwritten: no question about replacing it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (save) {
        dialog.setDefaultSuffix(question.suffix);
        dialog.selectFile(question.suggestedName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

bool ValuesLogBar::OpenLog(const QString &path)
{
    QString error;
    if (!writer_.Open(path, &error, PageLimit)) {
        stopReason_ = error;
        ShowState();
        form_->ShowError(tr("Reikšmių žurnalo „%1“ atidaryti nepavyko").arg(QFileInfo(path).fileName()), error);
        return false;
    }
    file_ = path;
    stopReason_.clear();
    wanted_ = true;
    failureTold_ = false;
    resuming_ = false;
    Remember(path);
    RememberWanted(true);
    // Every meter's reading now counts as new: the log skips what it already holds.
    newReadings_.Reset();
    UpdateSink();
    ShowState();
    if (trends_)
        trends_->SetLogPath(path);
    return true;
}

bool ValuesLogBar::StartLogging()
{
    if (writer_.IsOpen())
        return true;
    QString path = file_.isEmpty() ? Remembered() : file_;
    if (path.isEmpty())
        path = AskLogFile(true, tr("Reikšmių žurnalo failas"));
    if (path.isEmpty()) {
        ShowState();
        return false;
    }
    return OpenLog(path);
}

void ValuesLogBar::StopLogging(const QString &reason)
{
    writer_.Close();
    stopReason_ = reason;
    UpdateSink();
    ShowState();
}

void ValuesLogBar::ChooseFile()
{
    const QString path = AskLogFile(true, tr("Reikšmių žurnalo failas"));
    if (path.isEmpty())
        return;
    if (writer_.IsOpen()) {
        writer_.Close();
        OpenLog(path);
        return;
    }
    // Not logging: the file is remembered for the next start, if it is one of ours.
    ReadingLog probe;
    QString error;
    if (QFileInfo(path).exists() && !probe.Open(path, &error)) {
        form_->ShowError(tr("Reikšmių žurnalo „%1“ atidaryti nepavyko").arg(QFileInfo(path).fileName()), error);
        return;
    }
    probe.Close();
    file_ = path;
    nextTryMs_ = 0;   // a log that stopped is tried in the new file at the next cycle
    Remember(path);
    ShowState();
    if (trends_ && QFileInfo(path).isFile())
        trends_->SetLogPath(path);
}

void ValuesLogBar::UpdateSink()
{
    // Nothing is taken or built while nobody wants the readings: the cycle's end costs nothing.
    if (!writer_.IsOpen() && !trends_) {
        keeper_.SetCycleSink({});
        return;
    }
    keeper_.SetCycleSink([this](const QList<LoggedReading> &cycle, QString *) {
        writer_.Append(cycle);
        if (trends_)
            trends_->AddReadings(cycle);
        return true;
    });
}

void ValuesLogBar::CycleEnded()
{
    // A log that could not be written is tried again (not while its thread still works on it).
    if (wanted_ && !writer_.IsOpen() && NowMs() >= nextTryMs_ && !writer_.Busy())
        TryResume();
    if (!keeper_.Active())
        return;
    const QList<int> fresh = newReadings_.Take(form_->Data());
    if (trends_)
        FeedTrends();
    QString error;
    // The log's own trouble comes back from its thread (Failed); a broker's is its own.
    keeper_.Keep(form_->Data(), fresh, &error);
}

void ValuesLogBar::FeedTrends()
{
    QList<QPair<int, QString>> meters;
    const int count = std::clamp<int>(form_->Data().SkaitikliuKiekis, 0, MaxMeters);
    meters.reserve(count);
    for (int i = 0; i < count; ++i)
        meters.append({i, SerialText(form_->Data().SkaitikliuAdresai[size_t(i)])});
    trends_->SetMeters(form_->Data().GamyklinisNumeris, meters);
}

TrendWindow *ValuesLogBar::ShowTrends(int meter, int quantity)
{
    if (!trends_) {
        QString error;
        trends_ = CreateTrendWindow(form_, &error);
        if (!trends_) {
            form_->ShowError(tr("Tendencijų lango atverti nepavyko"), error);
            return nullptr;
        }
        trends_->setAttribute(Qt::WA_DeleteOnClose);
        trends_->AskPngPath = [this] {
            return form_->AskFileName({true, tr("Grafiką į PNG failą"), tr("PNG paveikslas (*.png)"),
                                       tr("tendencijos_%1.png").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HHmm"))),
                                       QStringLiteral("png")},
                                      trends_);
        };
        trends_->ShowError = [this](const QString &text, const QString &informative) { form_->ShowError(text, informative); };
        connect(trends_, &QObject::destroyed, this, [this] {
            trends_ = nullptr;   // not yet cleared while it is being destroyed
            UpdateSink();
        });
        const QString log = writer_.IsOpen() ? file_ : (QFileInfo(file_.isEmpty() ? Remembered() : file_).isFile()
                                                            ? (file_.isEmpty() ? Remembered() : file_)
                                                            : QString());
        trends_->SetLogPath(log);
        UpdateSink();
    }
    FeedTrends();
    const int count = std::clamp<int>(form_->Data().SkaitikliuKiekis, 0, MaxMeters);
    if (meter >= 0 && meter < count && quantity >= 0 && quantity < CurrentValuesPerMeter)
        trends_->AddSeries(form_->Data().GamyklinisNumeris, meter, SerialText(form_->Data().SkaitikliuAdresai[size_t(meter)]), quantity);
    // What the page shows now is on the plot at once, without waiting for the next cycle.
    if (meter >= 0 && meter < count && form_->Data().SkaitikliuReiksmes[size_t(meter)].Galioja) {
        const SkaitiklioReiksmes &m = form_->Data().SkaitikliuReiksmes[size_t(meter)];
        LoggedReading r;
        r.converter = form_->Data().GamyklinisNumeris;
        r.meterIndex = meter;
        r.serial = SerialText(form_->Data().SkaitikliuAdresai[size_t(meter)]);
        r.readTime = m.NuskaitymoSekundes;
        r.values = m.Reiksmes;
        trends_->AddReadings({r});
    }
    trends_->show();
    trends_->raise();
    trends_->activateWindow();
    return trends_;
}

bool ValuesLogBar::eventFilter(QObject *watched, QEvent *event)
{
    // The grid's context menu: which cell it was opened on, for "Tendencijos…".
    if (event->type() == QEvent::ContextMenu && watched == form_->GridEsamos->viewport()) {
        auto *menu = static_cast<QContextMenuEvent *>(event);
        int col = -1, row = -1;
        if (menu->reason() == QContextMenuEvent::Keyboard) {
            col = form_->GridEsamos->CurrentCol();
            row = form_->GridEsamos->CurrentRow();
        } else if (!form_->GridEsamos->CellAtPoint(menu->pos(), &col, &row)) {
            col = row = -1;
        }
        menuCell_ = QPoint(col, row);
    }
    return QWidget::eventFilter(watched, event);
}

std::optional<ReadingExportChoice> ValuesLogBar::AskExportChoice(const QList<LoggedMeter> &meters)
{
    if (ExportChoiceSink)
        return ExportChoiceSink(meters);
    if (form_->MessageSink)
        return std::nullopt;
    QDialog dialog(form_);
    dialog.setWindowTitle(tr("Žurnalo eksportas"));
    auto *from = new QDateTimeEdit(QDateTime::currentDateTime().addDays(-1), &dialog);
    auto *to = new QDateTimeEdit(QDateTime::currentDateTime(), &dialog);
    TakeWheelOnlyWithFocus(from);
    TakeWheelOnlyWithFocus(to);
    for (QDateTimeEdit *edit : {from, to}) {
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
        edit->setCalendarPopup(true);
    }
    auto *list = new QListWidget(&dialog);
    for (const LoggedMeter &m : meters) {
        auto *item = new QListWidgetItem(tr("Keitiklis %1, Nr. %2 (%3): reikšmių %4")
                                             .arg(QString::number(m.converter), QString::number(m.meterIndex + 1), m.serial,
                                                  QString::number(m.readings)),
                                         list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    auto *all = new QPushButton(tr("Visi"), &dialog);
    auto *none = new QPushButton(tr("Nė vieno"), &dialog);
    const auto checkAll = [list](Qt::CheckState state) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(state);
    };
    connect(all, &QPushButton::clicked, &dialog, [=] { checkAll(Qt::Checked); });
    connect(none, &QPushButton::clicked, &dialog, [=] { checkAll(Qt::Unchecked); });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Eksportuoti…"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Atšaukti"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *form = new QFormLayout;
    form->addRow(tr("Nuo (keitiklio laikas):"), from);
    form->addRow(tr("Iki:"), to);
    auto *pick = new QHBoxLayout;
    pick->addWidget(all);
    pick->addWidget(none);
    pick->addStretch(1);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(new QLabel(tr("Skaitikliai:"), &dialog));
    layout->addWidget(list, 1);
    layout->addLayout(pick);
    layout->addWidget(buttons);
    dialog.resize(460, 420);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    ReadingExportChoice choice;
    const auto wall = [](const QDateTime &t) { return DateTimeToDeviceTime(WallClock(t.date(), t.time())); };
    choice.from = wall(from->dateTime());
    choice.to = wall(to->dateTime().addSecs(59));
    for (int i = 0; i < list->count() && i < meters.size(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked)
            choice.meters.append({meters[i].converter, meters[i].meterIndex, meters[i].serial});
    }
    if (choice.meters.isEmpty()) {
        form_->ShowError(tr("Nepasirinktas nė vienas skaitiklis"));
        return std::nullopt;
    }
    return choice;
}

void ValuesLogBar::ExportLog()
{
    QString logPath = file_.isEmpty() ? Remembered() : file_;
    if (logPath.isEmpty() || !QFileInfo(logPath).isFile())
        logPath = AskLogFile(false, tr("Eksportuojamas reikšmių žurnalas"));
    if (logPath.isEmpty())
        return;
    QList<LoggedMeter> meters;
    {
        ReadingLog log;
        QString error;
        if (!QFileInfo(logPath).isFile() || !log.Open(logPath, &error)) {
            form_->ShowError(tr("Reikšmių žurnalo „%1“ atidaryti nepavyko").arg(QFileInfo(logPath).fileName()),
                             error.isEmpty() ? tr("Failo nėra") : error);
            return;
        }
        meters = log.Meters();
    }
    if (file_.isEmpty())
        file_ = logPath;
    const std::optional<ReadingExportChoice> choice = AskExportChoice(meters);
    if (!choice)
        return;
    const QString path = form_->AskFileName({true, tr("Reikšmių žurnalą į CSV failą"), tr("CSV failas (*.csv)"),
                                             tr("zurnalas_%1.csv").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HHmm"))),
                                             QStringLiteral("csv")});
    if (path.isEmpty())
        return;
    QString error;
    qint64 rows = 0;
    if (!ExportTo(*choice, path, &error, &rows)) {
        form_->ShowError(tr("Failo „%1“ įrašyti nepavyko").arg(QFileInfo(path).fileName()), error);
        return;
    }
    form_->SetWriteStatus(tr("Eilučių %n įrašyta į %1 (%2)", nullptr, int(std::min<qint64>(rows, INT_MAX)))
                              .arg(QDir::toNativeSeparators(path), TimeOfDayNow()));
}

bool ValuesLogBar::ExportTo(const ReadingExportChoice &choice, const QString &path, QString *error, qint64 *rows)
{
    const QString logPath = file_.isEmpty() ? Remembered() : file_;
    bool ok = false;
    qint64 written = 0;
    QString why;
    exporting_ = true;
    ShowState();
    // A long log takes a while: it is read on a thread of its own while the window (and the
    // polling) goes on.
    QThread *worker = QThread::create([&] { ok = ExportReadingLogFile(logPath, choice, path, &why, &written); });
    QEventLoop wait;
    connect(worker, &QThread::finished, &wait, &QEventLoop::quit);
    worker->start(QThread::LowPriority);
    if (!worker->isFinished())
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    delete worker;
    exporting_ = false;
    ShowState();
    if (!ok)
        *error = why;
    if (rows)
        *rows = written;
    return ok;
}

void TForm1::BuildValuesLogBar()
{
    LogBar = new ValuesLogBar(this, TabEsamos);
    if (auto *layout = qobject_cast<QBoxLayout *>(TabEsamos->layout()))
        layout->insertWidget(0, LogBar);
    connect(Keitiklis->Values(), &CurrentValuesController::CycleEnded, LogBar, [this] { LogBar->CycleEnded(); });
    connect(Keitiklis->Values(), &CurrentValuesController::AllMetersChanged, LogBar, [this] { LogBar->ValuesForgotten(); });
}

void TForm1::BuildTrendMenuEntry()
{
    AcTendencijos = new QAction(tr("Tendencijos…"), this);
    AcTendencijos->setObjectName(QStringLiteral("AcTendencijos"));
    AcTendencijos->setToolTip(tr("Rodyti šio skaitiklio šios reikšmės kitimą laiko grafike"));
    AcEksportuotiZurnala = new QAction(tr("Eksportuoti žurnalą…"), this);
    AcEksportuotiZurnala->setObjectName(QStringLiteral("AcEksportuotiZurnala"));
    AcEksportuotiZurnala->setToolTip(tr("Įrašyti pasirinkto laikotarpio ir skaitiklių reikšmes iš žurnalo į CSV failą"));
    // Beside the grid's own export, in the menu's "Esamos reikšmės" and in the grid's context
    // menu, which stays that submenu's copy.
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    const QList<QAction *> entries{separator, AcTendencijos, AcEksportuotiZurnala};
    for (QObject *owner : AcEksportuotiEsamas->associatedObjects()) {
        if (auto *menu = qobject_cast<QMenu *>(owner))
            menu->addActions(entries);
    }
    GridEsamos->addActions(entries);
    GridEsamos->viewport()->installEventFilter(LogBar);
    // From the menu button the entry names no cell, whatever the grid's menu last pointed at.
    connect(BtMeniu->menu(), &QMenu::aboutToShow, LogBar, [this] { LogBar->SetMenuCell({-1, -1}); });
    connect(AcTendencijos, &QAction::triggered, this, [this] {
        Guarded([&] {
            // From the grid's menu: the meter of the row and the value of the column; from the
            // menu: the window alone.
            const QPoint cell = LogBar->MenuCell();
            LogBar->SetMenuCell({-1, -1});
            const int meter = cell.y() >= 1 ? cell.y() - 1 : -1;
            const int quantity = cell.x() >= 2 ? cell.x() - 2 : -1;
            LogBar->ShowTrends(meter, quantity);
        });
    });
    connect(AcEksportuotiZurnala, &QAction::triggered, this, [this] { Guarded([&] { LogBar->ExportLog(); }); });
}
