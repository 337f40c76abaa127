// The current-values grid and the meter list as the screen shows them: copied to the clipboard
// for a spreadsheet, or written to CSV; and a CSV meter list read into the meter table, each line
// checked as a typed cell is, to be sent with the table's "Perduoti" as any edit.

#include "app/main_window.h"
#include "session/meter_list_controller.h"
#include "widgets/plain_tooltip.h"
#include "core/device_time.h"
#include "core/file_access.h"
#include "widgets/spin_field.h"
#include "widgets/string_grid.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QPalette>
#include <QTabWidget>

namespace {

QString Stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HHmm"));
}

QStringList RowOf(const TAdvStringGrid *grid, int row)
{
    QStringList cells;
    for (int c = 0; c < grid->GetColCountEx(); ++c)
        cells << grid->GetCellEx(c, row);
    return cells;
}

} // namespace

TextTable TForm1::CurrentValuesTable() const
{
    TextTable table{RowOf(GridEsamos, 0)};
    // The rows a reply has filled carry their number; the design rows before the first reply
    // are empty.
    for (int r = 1; r < GridEsamos->RowCount(); ++r) {
        if (!GridEsamos->GetCellEx(0, r).isEmpty())
            table << RowOf(GridEsamos, r);
    }
    return table;
}

TextTable TForm1::MeterListTable() const
{
    TextTable table{RowOf(GridSkaitikliuAdresai, 0)};
    // A hidden table (no list read yet, or an empty one) holds no meters.
    if (PanSkaitikliuKonfig->isHidden() || GridSkaitikliuAdresai->isHidden())
        return table;
    for (int r = 1; r < GridSkaitikliuAdresai->RowCount(); ++r)
        table << RowOf(GridSkaitikliuAdresai, r);
    return table;
}

void TForm1::CopyCurrentValues()
{
    const TextTable table = CurrentValuesTable();
    QGuiApplication::clipboard()->setText(TableToTsv(table));
    SetWriteStatus(tr("Esamos reikšmės nukopijuotos: eilučių %n (%1)", nullptr, int(table.size() - 1)).arg(TimeOfDayNow()));
}

void TForm1::CopyMeterList()
{
    const TextTable table = MeterListTable();
    QGuiApplication::clipboard()->setText(TableToTsv(table));
    SetWriteStatus(tr("Skaitiklių sąrašas nukopijuotas: eilučių %n (%1)", nullptr, int(table.size() - 1)).arg(TimeOfDayNow()));
}

void TForm1::ExportCurrentValues()
{
    WriteTableFile(CurrentValuesTable(), tr("Esamas reikšmes į CSV failą"),
                   tr("esamos-reiksmes_%1.csv").arg(Stamp()));
}

void TForm1::ExportMeterList()
{
    WriteTableFile(MeterListTable(), tr("Skaitiklių sąrašą į CSV failą"),
                   tr("skaitikliai_%1.csv").arg(Stamp()));
}

bool TForm1::WriteTableFile(const TextTable &table, const QString &caption, const QString &suggestedName)
{
    const QString path = AskFileName({true, caption, tr("CSV failas (*.csv)"), suggestedName,
                                      QStringLiteral("csv")});
    if (path.isEmpty())
        return false;
    const QString error = WriteOperatorFile(path, TableToCsv(table));
    if (!error.isEmpty()) {
        ShowError(tr("Failo „%1“ įrašyti nepavyko").arg(QFileInfo(path).fileName()), error);
        return false;
    }
    SetWriteStatus(tr("Eilučių %n įrašyta į %1 (%2)", nullptr, int(table.size() - 1))
                       .arg(QDir::toNativeSeparators(path), TimeOfDayNow()));
    return true;
}

void TForm1::ImportMeterList()
{
    const QString path = AskFileName({false, tr("Skaitiklių sąrašą iš CSV failo"),
                                      tr("CSV failas (*.csv);;Visi failai (*)"), QString(), QString()});
    if (path.isEmpty())
        return;
    const QString name = QFileInfo(path).fileName();
    const QString refusedFile = tr("Skaitiklių sąrašo iš „%1“ įkelti nepavyko").arg(name);
    const FileRead file = ReadOperatorFile(path);
    if (!file.Ok()) {
        ShowError(refusedFile, file.error);
        return;
    }
    const MeterListImport import = ImportMeterListCsv(file.bytes, MaxSkaitikliu);
    if (!import.error.isEmpty()) {
        ShowError(refusedFile, import.error);
        return;
    }
    if (!import.meters.isEmpty()) {
        ShowMeterRows(import.meters);
        MarkMeterListFromFile(name);
        PgMain->setCurrentWidget(TabKonfiguravimas);
        SetWriteStatus(tr("Į lentelę įkelta skaitiklių: %1 iš „%2“; į keitiklį jie išsiunčiami mygtuku "
                          "„Perduoti“")
                           .arg(import.meters.size())
                           .arg(name),
                       !import.refused.isEmpty());
    }
    if (import.refused.isEmpty())
        return;
    QList<QStringList> table;
    table << QStringList{tr("Eilutė"), tr("Priežastis"), tr("Eilutės tekstas")};
    for (const RefusedLine &line : import.refused)
        table << QStringList{QString::number(line.line), line.reason, line.text};
    const QString text = import.meters.isEmpty()
        ? tr("Iš „%1“ neįkelta nė vieno skaitiklio: atmesta eilučių %n.", nullptr, int(import.refused.size())).arg(name)
        : tr("Iš „%1“ įkelta skaitiklių: %2; atmesta eilučių: %3.")
              .arg(name)
              .arg(import.meters.size())
              .arg(import.refused.size());
    ShowReport(tr("Skaitiklių sąrašo importas"), text,
               tr("Atmestos eilutės neatitinka taisyklių, kurias turi atitikti lentelėje įvesta "
                  "reikšmė."),
               table);
}

void TForm1::ShowMeterRows(const QList<ImportedMeter> &meters)
{
    // As typed cells: the stored list is untouched until "Perduoti" parses the table. The file's
    // rows replace the table whole, edits typed before included: they are what the page shows now.
    const bool wasUpdating = Updating;
    Updating = true;
    const int count = int(std::min<qsizetype>(meters.size(), MaxMeters));
    meterFileRows_ = meters.mid(0, count);
    meterCellEdits_.clear();
    meterCountEdit_.reset();
    RxSkaitikliuKiekis->SetValue(count);
    GridSkaitikliuAdresai->SetRowCountEx(count + 1);
    for (int i = 0; i < count; ++i) {
        const int row = i + 1;
        GridSkaitikliuAdresai->SetCellEx(0, row, QString::number(row));
        GridSkaitikliuAdresai->SetCellEx(1, row, meters[i].index);
        GridSkaitikliuAdresai->SetCellEx(2, row, meters[i].serial);
        GridSkaitikliuAdresai->SetCellEx(3, row, meters[i].makerAndType);
        ShowMeterIdentity(GridSkaitikliuAdresai, 3, row);
    }
    GridSkaitikliuAdresai->setVisible(count != 0);
    PanSkaitikliuKonfig->setVisible(true);
    ShowMeterEditMarks();
    Updating = wasUpdating;
}

void TForm1::MarkMeterListFromFile(const QString &fileName)
{
    meterListFromFile_ = true;
    meterListFileName_ = fileName;
    ShowMeterListSource();
}

void TForm1::ShowMeterListSource()
{
    // The table's texts in the palette's link colour while they come from a file, as the
    // settings groups loaded from a profile; greyed while they were read before the link changed,
    // the converter went silent or another converter was found; otherwise the grid takes its
    // parent's palette whole.
    enum class Look { Converter, FromFile, Earlier };
    Look look = Look::Converter;
    QString tip;
    if (meterListFromFile_) {
        look = Look::FromFile;
        tip = tr("Skaitiklių sąrašas įkeltas iš failo „%1“ ir dar neperduotas į keitiklį: spauskite „Perduoti“.")
                  .arg(meterListFileName_);
    } else if (listOfOtherConverter_ || (meterListReadEpoch_ != 0 && meterListReadEpoch_ != linkEpoch_)) {
        look = Look::Earlier;
        tip = tr("Skaitiklių sąrašas perskaitytas anksčiau, prieš pasikeičiant ryšiui ar keitikliui: dabartinio "
                 "keitiklio sąrašas gali skirtis.");
    }
    if (!MeterList->CountRefused().isEmpty()) {
        const QString refused = tr("Keitiklis pateikė netinkamą skaitiklių kiekį (%1); sąrašas neparodytas")
                                    .arg(MeterList->CountRefused());
        tip = tip.isEmpty() ? refused : refused + QLatin1Char('\n') + tip;
    }
    tip = PlainToolTip(tip);
    if (PanSkaitikliuKonfig->toolTip() == tip && GridSkaitikliuAdresai->property("look").toInt() == int(look))
        return;
    PanSkaitikliuKonfig->setToolTip(tip);
    GridSkaitikliuAdresai->setProperty("look", int(look));
    QPalette palette;
    if (look == Look::FromFile)
        palette.setColor(QPalette::Text, PanSkaitikliuKonfig->palette().color(QPalette::Link));
    else if (look == Look::Earlier)
        palette.setColor(QPalette::Text, PanSkaitikliuKonfig->palette().color(QPalette::Mid));
    GridSkaitikliuAdresai->setPalette(palette);
    GridSkaitikliuAdresai->viewport()->update();
}
