#include "files/meter_list_csv.h"

#include "meters/meter_address.h"

#include <array>

namespace {

constexpr int MaxShownLineText = 120;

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
        return QStringLiteral("indeksas „%1“ nėra sveikasis skaičius be ženklo").arg(text);
    const QString what = column == 1 ? QStringLiteral("Indeksas")
                         : column == 2 ? QStringLiteral("Sk. numeris")
                                       : QStringLiteral("Gamintojas ir tipas");
    switch (CheckMeterCell(column, text, maxMeters)) {
    case MeterCellVerdict::Ok:
        return QString();
    case MeterCellVerdict::NotANumber:
        return QStringLiteral("indeksas „%1“ nėra sveikasis skaičius be ženklo").arg(text);
    case MeterCellVerdict::IndexTooLarge:
        return QStringLiteral("skaitiklio indeksas gali būti nuo 0 iki %1").arg(maxMeters - 1);
    case MeterCellVerdict::WrongLength:
        return QStringLiteral("„%1“: ilgis turi būti 8, o yra %2 (stulpelis „%3“)").arg(text).arg(text.size()).arg(what);
    case MeterCellVerdict::NotHex:
        return QStringLiteral("„%1“: leidžiami tik skaitmenys 0–9 ir raidės A–F (stulpelis „%2“)").arg(text, what);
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
        result.error = QStringLiteral("Failas tuščias.");
        return result;
    }

    // Where each needed column stands, by its header (as the export writes it).
    static const std::array<QString, 3> headers{QStringLiteral("Indeksas"), QStringLiteral("Sk. numeris"),
                                                QStringLiteral("Gamintojas ir tipas")};
    std::array<int, 3> at{-1, -1, -1};
    const QStringList &header = records.rows.first();
    for (int c = 0; c < header.size(); ++c) {
        for (size_t k = 0; k < headers.size(); ++k) {
            if (at[k] < 0 && header[c].trimmed().compare(headers[k], Qt::CaseInsensitive) == 0)
                at[k] = c;
        }
    }
    QStringList missing;
    for (size_t k = 0; k < headers.size(); ++k) {
        if (at[k] < 0)
            missing << QStringLiteral("„%1“").arg(headers[k]);
    }
    if (!missing.isEmpty()) {
        result.error = QStringLiteral("Pirmoje eilutėje nėra stulpelių antraščių %1. Pirmoji eilutė turi būti ta, "
                                      "kurią įrašo skaitiklių sąrašo eksportas.")
                           .arg(missing.join(QStringLiteral(", ")));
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
                problem = QStringLiteral("trūksta stulpelio „%1“").arg(headers[k]);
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
            refuse(QStringLiteral("netelpa: keitiklis talpina ne daugiau kaip %1 skaitiklių").arg(maxMeters));
            continue;
        }
        // "007" is the index 7, as a send would read it.
        result.meters << ImportedMeter{QString::number(ParseDecimal(texts[0]).value_or(0)), texts[1], texts[2]};
    }
    return result;
}
