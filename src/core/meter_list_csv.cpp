#include "core/meter_list_csv.h"

#include "core/ui_language.h"
#include "core/meter_address.h"

#include <QCoreApplication>
#include <QTranslator>
#include <algorithm>
#include <array>

namespace {

constexpr int MaxShownLineText = 120;

// The three columns by their captions in the meter table (context "GridCaptions"). A file names
// them as an export in either language writes them, whichever language the window shows: a list
// saved by an English window loads into a Lithuanian one and back.
constexpr std::array<const char *, 3> ColumnCaptions{QT_TRANSLATE_NOOP("GridCaptions", "Indeksas"),
                                                     QT_TRANSLATE_NOOP("GridCaptions", "Sk. numeris"),
                                                     QT_TRANSLATE_NOOP("GridCaptions", "Gamintojas ir tipas")};

QString ShownCaption(size_t k)
{
    return QCoreApplication::translate("GridCaptions", ColumnCaptions[k]);
}

// The captions in English, from the translation built into the program.
const std::array<QString, 3> &EnglishCaptions()
{
    static const std::array<QString, 3> captions = [] {
        std::array<QString, 3> english;
        const std::unique_ptr<QTranslator> translator = LoadUiTranslator(UiLanguage::English);
        for (size_t k = 0; k < english.size(); ++k)
            english[k] = translator ? translator->translate("GridCaptions", ColumnCaptions[k]) : QString();
        return english;
    }();
    return captions;
}

bool NamesColumn(const QString &cell, size_t k)
{
    const QString text = cell.trimmed();
    for (const QString &caption : {QString::fromUtf8(ColumnCaptions[k]), ShownCaption(k), EnglishCaptions()[k]}) {
        if (!caption.isEmpty() && text.compare(caption, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString Quoted(const QString &text)
{
    return QCoreApplication::translate("MeterListCsv", "„%1“").arg(text);
}

QString ShownText(const QStringList &cells)
{
    QString text = cells.join(QStringLiteral("; "));
    for (QChar &c : text) {
        if (c.unicode() < 0x20)
            c = u' ';
    }
    if (text.size() > MaxShownLineText)
        text = text.left(MaxShownLineText - 1) + QChar(0x2026);
    return text;
}

bool AllDigits(const QString &text)
{
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return !text.isEmpty();
}

// Why a cell fails the table's typing rules, or empty when it passes. `column` is the table's.
QString CellProblem(int column, const QString &text, int maxMeters)
{
    if (column == 1 && !AllDigits(text))
        return QCoreApplication::translate("MeterListCsv", "indeksas „%1“ nėra sveikasis skaičius be ženklo").arg(text);
    const QString what = ShownCaption(size_t(std::clamp(column, 1, 3) - 1));
    switch (CheckMeterCell(column, text, maxMeters)) {
    case MeterCellVerdict::Ok:
        return QString();
    case MeterCellVerdict::NotANumber:
        return QCoreApplication::translate("MeterListCsv", "indeksas „%1“ nėra sveikasis skaičius be ženklo").arg(text);
    case MeterCellVerdict::IndexTooLarge:
        return QCoreApplication::translate("MeterListCsv",
                                           "skaitiklio indeksas gali būti nuo 0 iki %1").arg(maxMeters - 1);
    case MeterCellVerdict::WrongLength:
        return QCoreApplication::translate("MeterListCsv", "„%1“: ilgis turi būti 8, o yra %2 (stulpelis „%3“)")
            .arg(text)
            .arg(text.size())
            .arg(what);
    case MeterCellVerdict::NotHex:
        return QCoreApplication::translate("MeterListCsv",
                                           "„%1“: leidžiami tik skaitmenys 0–9 ir raidės A–F (stulpelis „%2“)")
            .arg(text, what);
    }
    return QString();
}

} // namespace

MeterListImport ImportMeterListCsv(const QByteArray &bytes, int maxMeters)
{
    MeterListImport result;
    const CsvRecords records = ParseCsv(bytes, MaxMeterListCsvRows);
    if (!records.error.isEmpty()) {
        result.error = records.error;
        return result;
    }
    if (records.rows.isEmpty()) {
        const bool noBytes = bytes.isEmpty() || bytes == QByteArrayLiteral("\xEF\xBB\xBF");
        result.error = noBytes ? QCoreApplication::translate("MeterListCsv", "Failas tuščias.")
                               : QCoreApplication::translate("MeterListCsv", "Faile yra tik tuščios eilutės.");
        return result;
    }

    // Where each needed column stands, by its header (as the export writes it).
    std::array<int, 3> at{-1, -1, -1};
    const QStringList &header = records.rows.first();
    for (int c = 0; c < header.size(); ++c) {
        for (size_t k = 0; k < ColumnCaptions.size(); ++k) {
            if (at[k] < 0 && NamesColumn(header[c], k))
                at[k] = c;
        }
    }
    QStringList missing;
    for (size_t k = 0; k < ColumnCaptions.size(); ++k) {
        if (at[k] < 0)
            missing << Quoted(ShownCaption(k));
    }
    if (!missing.isEmpty()) {
        result.error = QCoreApplication::translate("MeterListCsv",
                                                   "Pirmoje eilutėje nėra stulpelių antraščių %1. Pirmoji eilutė "
                                                   "turi būti ta, kurią įrašo skaitiklių sąrašo eksportas.")
                           .arg(missing.join(QStringLiteral(", ")));
        return result;
    }

    // A header alone would import nothing and say nothing: tell it, rather than leave the operator
    // guessing whether anything happened.
    if (records.rows.size() == 1) {
        result.error = QCoreApplication::translate("MeterListCsv",
                                                   "Faile nėra nė vieno skaitiklio: po stulpelių antraščių eilutės nėra "
                                                   "jokių eilučių.");
        return result;
    }

    for (qsizetype r = 1; r < records.rows.size(); ++r) {
        const QStringList &cells = records.rows[r];
        const int line = records.lines[r];
        const auto refuse = [&](const QString &reason) { result.refused << RefusedLine{line, ShownText(cells), reason}; };
        std::array<QString, 3> texts;
        QString problem;
        for (size_t k = 0; k < texts.size() && problem.isEmpty(); ++k) {
            if (at[k] >= cells.size()) {
                problem = QCoreApplication::translate("MeterListCsv", "trūksta stulpelio „%1“").arg(ShownCaption(k));
                break;
            }
            // Blanks a spreadsheet leaves around a cell are no part of it; letters are taken in
            // upper case, as the table's editor turns them.
            texts[k] = cells[at[k]].trimmed();
            if (k > 0)
                texts[k] = texts[k].toUpper();
            problem = CellProblem(int(k) + 1, texts[k], maxMeters);
        }
        if (!problem.isEmpty()) {
            refuse(problem);
            continue;
        }
        if (result.meters.size() >= maxMeters) {
            refuse(QCoreApplication::translate("MeterListCsv",
                                               "netelpa: keitiklis talpina ne daugiau kaip %n skaitiklių",
                                               nullptr, maxMeters));
            continue;
        }
        // "007" is the index 7, as a send would read it.
        result.meters << ImportedMeter{QString::number(ParseDecimal(texts[0]).value_or(0)), texts[1], texts[2]};
    }
    return result;
}
