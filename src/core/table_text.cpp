/*
 * Turns a table of text cells into tab-separated text or semicolon-separated CSV bytes, and parses
 * CSV bytes back into rows. Writing flattens or quotes cells so that each row stays on one line of
 * its format. Reading drops a UTF-8 byte-order mark, refuses text that is not UTF-8 or holds NUL
 * characters, takes the separator from the first line and splits quoted and plain cells. Each row
 * that is not blank is kept together with the line where it began, and any error returns no rows.
 */
#include "core/table_text.h"

#include <QCoreApplication>
#include <QStringDecoder>

// Tabs and line breaks become spaces so that a cell cannot split a TSV column or row: "a\tb"
// becomes "a b".
QString FlatCell(QString cell)
{
    for (QChar &c : cell) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    }
    return cell;
}

namespace {

// Quotes a cell only when it holds ';', '"' or a line break, and doubles each inner quote: a"b;c
// becomes "a""b;c".
QString CsvCell(const QString &cell)
{
    if (!cell.contains(u';') && !cell.contains(u'"') && !cell.contains(u'\n') && !cell.contains(u'\r'))
        return cell;
    QString quoted = cell;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// The separator of the file, from its first line (outside quotes): ';' when there is one, else a
// tab, else ','.
QChar SeparatorOf(const QString &text)
{
    bool quoted = false;
    bool tab = false;
    bool comma = false;
    for (QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'\n')
            break;
        else if (c == u';')
            return u';';
        else if (c == u'\t')
            tab = true;
        else if (c == u',')
            comma = true;
    }
    // With no separator at all on the first line, ';' is used, the same separator TableToCsv
    // writes.
    return tab ? QChar(u'\t') : comma ? QChar(u',') : QChar(u';');
}

// Empty cells and cells of whitespace only both count as blank, so a row such as ";  ;" is
// dropped.
bool Blank(const QStringList &row)
{
    for (const QString &cell : row) {
        if (!cell.trimmed().isEmpty())
            return false;
    }
    return true;
}

} // namespace

QString TableToTsv(const TextTable &table)
{
    QString text;
    for (const QStringList &row : table) {
        QStringList cells;
        cells.reserve(row.size());
        for (const QString &cell : row)
            cells << FlatCell(cell);
        text += cells.join(u'\t');
        text += u'\n';
    }
    return text;
}

QByteArray TableToCsv(const TextTable &table)
{
    QString text;
    for (const QStringList &row : table) {
        QStringList cells;
        cells.reserve(row.size());
        for (const QString &cell : row)
            cells << CsvCell(cell);
        text += cells.join(u';');
        text += QStringLiteral("\r\n");
    }
    // The UTF-8 byte-order mark comes first, followed by rows that each end in "\r\n".
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

CsvRecords ParseCsv(const QByteArray &bytes, int maxRows)
{
    CsvRecords result;
    QByteArray raw = bytes;
    if (raw.startsWith("\xEF\xBB\xBF"))
        raw.remove(0, 3);
    // The decoder is stateless, so hasError covers every invalid sequence anywhere in the input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(raw);
    if (decoder.hasError()) {
        result.error = QCoreApplication::translate("TableText",
                                                   "Failas nėra UTF-8 tekstas. Skaičiuoklėje išsaugokite jį kaip „CSV UTF-8“.");
        return result;
    }
    if (text.contains(QChar(0))) {
        result.error = QCoreApplication::translate("TableText", "Failas nėra tekstas: jame yra nulinių baitų.");
        return result;
    }

    const QChar separator = SeparatorOf(text);
    QStringList row;
    QString cell;
    bool quoted = false;
    bool cellWasQuoted = false;
    int line = 1;
    int rowLine = 1;
    int quoteLine = 0;
    // The limit is checked only for rows that are kept; with maxRows 2, a third non-blank row sets
    // the error and clears both lists, so partial data is never returned.
    const auto endRow = [&]() -> bool {
        row << cell;
        cell.clear();
        cellWasQuoted = false;
        if (!Blank(row)) {
            if (result.rows.size() >= maxRows) {
                result.error = QCoreApplication::translate("TableText",
                                                           "Faile per daug eilučių: daugiau kaip %1.").arg(maxRows);
                result.rows.clear();
                result.lines.clear();
                return false;
            }
            result.rows << row;
            result.lines << rowLine;
        }
        row.clear();
        return true;
    };

    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                // Inside quotes a doubled quote gives one literal quote; line breaks stay in the
                // cell and are still counted, so later rows get correct line numbers.
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    cell += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == u'\n')
                    ++line;
                cell += c;
            }
            continue;
        }
        // A quote opens a quoted cell only at the cell's start; anywhere else it is plain text, so
        // ab"c stays ab"c.
        if (c == u'"' && cell.isEmpty() && !cellWasQuoted) {
            quoted = true;
            cellWasQuoted = true;
            quoteLine = line;
        } else if (c == separator) {
            row << cell;
            cell.clear();
            cellWasQuoted = false;
        } else if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') {
            continue;   // the '\n' ends the row
        } else if (c == u'\n' || c == u'\r') {
            if (!endRow())
                return result;
            ++line;
            // A row whose quoted cell spans several lines is reported at its first line.
            rowLine = line;
        } else {
            cell += c;
        }
    }
    // An unclosed quote reports the line where it was opened.
    if (quoted) {
        result.error = QCoreApplication::translate("TableText",
                                                   "Kabutės, atidarytos %1 eilutėje, neuždarytos iki failo galo.").arg(quoteLine);
        result.rows.clear();
        result.lines.clear();
        return result;
    }
    // A last row with no line break after it is still kept.
    if (!cell.isEmpty() || !row.isEmpty())
        endRow();
    return result;
}
