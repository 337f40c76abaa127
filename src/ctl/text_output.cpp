#include "ctl/text_output.h"

#include "core/file_access.h"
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

bool PrintColumns(FILE *to, const TextRows &rows, QString *error)
{
    QString why;
    const bool ok = WriteStream(to, FormatColumns(rows).toUtf8(), &why);
    if (!ok && error)
        *error = why;
    return ok;
}
