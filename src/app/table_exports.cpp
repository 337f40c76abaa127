// The current-values grid and the meter list as the screen shows them: copied to the clipboard
// for a spreadsheet, or written to CSV; and a CSV meter list read into the meter table, each line
// checked as a typed cell is, to be sent with the table's "Perduoti" as any edit.

#include "app/profile_files.h"

#include "app/draft_marks.h"
#include "app/main_window.h"
#include "session/converter_draft.h"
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

TextTable ProfileFiles::CurrentValuesTable() const
{
    TextTable table{RowOf(f_->GridEsamos, 0)};
    // The rows a reply has filled carry their number; the design rows before the first reply
    // are empty.
    for (int r = 1; r < f_->GridEsamos->RowCount(); ++r) {
        if (!f_->GridEsamos->GetCellEx(0, r).isEmpty())
            table << RowOf(f_->GridEsamos, r);
    }
    return table;
}

TextTable ProfileFiles::MeterListTable() const
{
    TextTable table{RowOf(f_->GridSkaitikliuAdresai, 0)};
    // A hidden table (no list read yet, or an empty one) holds no meters.
    if (f_->PanSkaitikliuKonfig->isHidden() || f_->GridSkaitikliuAdresai->isHidden())
        return table;
    for (int r = 1; r < f_->GridSkaitikliuAdresai->RowCount(); ++r)
        table << RowOf(f_->GridSkaitikliuAdresai, r);
    return table;
}

void ProfileFiles::CopyCurrentValues()
{
    const TextTable table = CurrentValuesTable();
    QGuiApplication::clipboard()->setText(TableToTsv(table));
    f_->SetWriteStatus(tr("Esamos reikšmės nukopijuotos: eilučių %n (%1)", nullptr, int(table.size() - 1)).arg(TimeOfDayNow()));
}

void ProfileFiles::CopyMeterList()
{
    const TextTable table = MeterListTable();
    QGuiApplication::clipboard()->setText(TableToTsv(table));
    f_->SetWriteStatus(tr("Skaitiklių sąrašas nukopijuotas: eilučių %n (%1)", nullptr, int(table.size() - 1)).arg(TimeOfDayNow()));
}

void ProfileFiles::ExportCurrentValues()
{
    WriteTableFile(CurrentValuesTable(), tr("Esamas reikšmes į CSV failą"),
                   tr("esamos-reiksmes_%1.csv").arg(Stamp()));
}

void ProfileFiles::ExportMeterList()
{
    WriteTableFile(MeterListTable(), tr("Skaitiklių sąrašą į CSV failą"),
                   tr("skaitikliai_%1.csv").arg(Stamp()));
}

bool ProfileFiles::WriteTableFile(const TextTable &table, const QString &caption, const QString &suggestedName)
{
    const QString path = f_->AskFileName({true, caption, tr("CSV failas (*.csv)"), suggestedName,
                                      QStringLiteral("csv")});
    if (path.isEmpty())
        return false;
    const QString error = WriteOperatorFile(path, TableToCsv(table));
    if (!error.isEmpty()) {
        f_->ShowError(tr("Failo „%1“ įrašyti nepavyko").arg(QFileInfo(path).fileName()), error);
        return false;
    }
    f_->SetWriteStatus(tr("Eilučių %n įrašyta į %1 (%2)", nullptr, int(table.size() - 1))
                       .arg(QDir::toNativeSeparators(path), TimeOfDayNow()));
    return true;
}

void ProfileFiles::ImportMeterList()
{
    const QString path = f_->AskFileName({false, tr("Skaitiklių sąrašą iš CSV failo"),
                                      tr("CSV failas (*.csv);;Visi failai (*)"), QString(), QString()});
    if (path.isEmpty())
        return;
    const QString name = QFileInfo(path).fileName();
    const QString refusedFile = tr("Skaitiklių sąrašo iš „%1“ įkelti nepavyko").arg(name);
    const FileRead file = ReadOperatorFile(path);
    if (!file.Ok()) {
        f_->ShowError(refusedFile, file.error);
        return;
    }
    const MeterListImport import = ImportMeterListCsv(file.bytes, f_->Data().MaxSkaitikliu);
    if (!import.error.isEmpty()) {
        f_->ShowError(refusedFile, import.error);
        return;
    }
    if (!import.meters.isEmpty()) {
        ShowMeterRows(import.meters);
        MarkMeterListFromFile(name);
        f_->PgMain->setCurrentWidget(f_->TabKonfiguravimas);
        f_->SetWriteStatus(tr("Į lentelę įkelta skaitiklių: %1 iš „%2“; į keitiklį jie išsiunčiami mygtuku "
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

void ProfileFiles::ShowMeterRows(const QList<ImportedMeter> &meters)
{
    // The file's rows replace the table whole, edits typed before included: they are what the
    // page shows now, held as the file has them, and go to the converter with "Perduoti".
    ConverterDraft &draft = f_->Keitiklis->Draft();
    std::vector<ProfileMeter> list;
    for (const ImportedMeter &row : meters.mid(0, MaxMeters)) {
        ProfileMeter meter;
        SetMeterCellValue(meter, MeterColumn::Index, ParseMeterCell(MeterColumn::Index, row.index).value_or(0));
        SetMeterCellValue(meter, MeterColumn::Serial, ParseMeterCell(MeterColumn::Serial, row.serial).value_or(0));
        SetMeterCellValue(meter, MeterColumn::MakerAndType,
                          ParseMeterCell(MeterColumn::MakerAndType, row.makerAndType).value_or(0));
        list.push_back(meter);
    }
    draft.SetHeldList(list);
    draft.DiscardList();
    f_->RodytiSkaitikliuLentele();
}

void ProfileFiles::MarkMeterListFromFile(const QString &fileName)
{
    meterListFromFile_ = true;
    meterListFileName_ = fileName;
    ShowMeterListSource();
}

void ProfileFiles::ShowMeterListSource()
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
    } else if (const ConfigurationRecord &record = f_->Keitiklis->Record();
               record.listOfOtherConverter_ || (record.meterListReadEpoch_ != 0 && record.meterListReadEpoch_ != record.linkEpoch_)) {
        look = Look::Earlier;
        tip = tr("Skaitiklių sąrašas perskaitytas anksčiau, prieš pasikeičiant ryšiui ar keitikliui: dabartinio "
                 "keitiklio sąrašas gali skirtis.");
    }
    if (const QString count = f_->Keitiklis->MeterList()->CountRefused(); !count.isEmpty()) {
        const QString refused = tr("Keitiklis pateikė skaitiklių kiekį %1, daugiau nei talpina jo sąrašas: rodomi %2")
                                    .arg(count)
                                    .arg(f_->Data().MaxSkaitikliu);
        tip = tip.isEmpty() ? refused : refused + QLatin1Char('\n') + tip;
    }
    tip = PlainToolTip(tip);
    if (f_->PanSkaitikliuKonfig->toolTip() == tip && f_->GridSkaitikliuAdresai->property("look").toInt() == int(look))
        return;
    f_->PanSkaitikliuKonfig->setToolTip(tip);
    f_->GridSkaitikliuAdresai->setProperty("look", int(look));
    QPalette palette;
    if (look == Look::FromFile)
        palette.setColor(QPalette::Text, f_->PanSkaitikliuKonfig->palette().color(QPalette::Link));
    else if (look == Look::Earlier)
        palette.setColor(QPalette::Text, f_->PanSkaitikliuKonfig->palette().color(QPalette::Mid));
    f_->GridSkaitikliuAdresai->setPalette(palette);
    f_->GridSkaitikliuAdresai->viewport()->update();
}

void ProfileFiles::ListNotFromFile()
{
    if (!meterListFromFile_)
        return;
    meterListFromFile_ = false;
    ShowMeterListSource();
}
