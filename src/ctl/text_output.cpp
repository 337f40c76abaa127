#include "ctl/text_output.h"

#include "core/table_text.h"

#include <algorithm>

QString FormatColumns(const TextRows &rows)
{
    QList<qsizetype> widths;
    for (const QStringList &row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (widths.size() <= i)
                widths << 0;
            widths[i] = std::max(widths[i], FlatCell(row.at(i)).size());
        }
    }
    QString out;
    for (const QStringList &row : rows) {
        QString line;
        for (qsizetype i = 0; i < row.size(); ++i) {
            const QString cell = FlatCell(row.at(i));
            line += i + 1 < row.size() ? cell.leftJustified(widths[i] + 2) : cell;
        }
        out += line + u'\n';
    }
    return out;
}

void PrintColumns(FILE *to, const TextRows &rows)
{
    std::fputs(FormatColumns(rows).toUtf8().constData(), to);
    std::fflush(to);
}
