/*
 * Turns a ReportDocument into a paged text document and draws it onto a printer, preview or PDF.
 * Writer appends blocks and tables at one cursor, and after each table moves it back to the
 * document's end, so everything lands in report order. ReportTextDocument drives Writer section by
 * section: each section's title, fields, notes and tables, then the signature block. PaintReport
 * lays that one long document out on the device in pages of the page height less a footer band,
 * and draws each page as a clipped slice of it with the footer beneath. ReportPdf runs this into
 * an in-memory A4 PDF and treats zero pages drawn as a failure.
 */
#include "report/report_document.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCoreApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace {

// DejaVu Sans carries every Lithuanian letter; where it is missing the system's own sans serif
// stands in.
QFont ReportFont(qreal points, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    // No ligatures: "fi" stays two letters, as a search or a copy of the PDF's text expects.
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

constexpr qreal BodyPoints = 8.5;
constexpr qreal TablePoints = 6.5;

QTextCharFormat CharFormat(qreal points, bool bold = false)
{
    QTextCharFormat format;
    format.setFont(ReportFont(points, bold));
    return format;
}

class Writer {
public:
    // Lengths of the formats are in the layout's logical pixels (1/96 in), whatever the device.
    explicit Writer(QTextDocument *doc) : doc_(doc), cursor_(doc), mm_(96 / 25.4) {}

    void Title(const QString &text)
    {
        QTextBlockFormat block;
        block.setBottomMargin(3 * mm_);
        // Only the title passes first: a new document already holds one empty block, and reusing
        // it keeps an empty line off the top of the first page.
        Block(text, CharFormat(14, true), block, true);
    }

    void SectionTitle(const QString &text)
    {
        QTextBlockFormat block;
        block.setTopMargin(4 * mm_);
        block.setBottomMargin(1.5 * mm_);
        Block(text, CharFormat(11, true), block);
    }

    void TableTitle(const QString &text)
    {
        QTextBlockFormat block;
        block.setTopMargin(2 * mm_);
        block.setBottomMargin(1 * mm_);
        Block(text, CharFormat(BodyPoints, true), block);
    }

    void Paragraph(const QString &text)
    {
        QTextBlockFormat block;
        block.setBottomMargin(1 * mm_);
        Block(text, CharFormat(BodyPoints), block);
    }

    void Fields(const QList<std::pair<QString, QString>> &fields)
    {
        if (fields.isEmpty())
            return;
        // The fields become an unruled two-column table, labels 32% wide and values 68%, with one
        // row per field; the label is bold.
        QTextTable *table = cursor_.insertTable(int(fields.size()), 2, UnruledPair(0.3, 32));
        for (int r = 0; r < fields.size(); ++r) {
            Cell(table, r, 0, fields[r].first, CharFormat(BodyPoints, true));
            Cell(table, r, 1, fields[r].second, CharFormat(BodyPoints));
        }
        // insertTable leaves the cursor in the table's first cell; moving to the end makes the
        // next block follow the table.
        cursor_.movePosition(QTextCursor::End);
    }

    void Table(const ReportTable &t)
    {
        // The column count comes from the header alone, so a table without a header draws nothing,
        // its rows included.
        const int columns = int(t.header.size());
        if (columns == 0)
            return;
        QTextTableFormat format;
        format.setBorderStyle(t.unruled ? QTextFrameFormat::BorderStyle_None : QTextFrameFormat::BorderStyle_Solid);
        format.setBorder(t.unruled ? 0 : 1);
        format.setBorderBrush(QColor(0x80, 0x80, 0x80));
        format.setBorderCollapse(true);
        format.setCellPadding(0.35 * mm_);
        format.setCellSpacing(0);
        // One header row: the layout repeats row 0 at the top of every page the table breaks onto.
        format.setHeaderRowCount(1);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        // Widths apply only when there is exactly one per column; otherwise the layout shares the
        // width out itself.
        if (t.widths.size() == columns) {
            QList<QTextLength> widths;
            for (int w : t.widths)
                widths << QTextLength(QTextLength::PercentageLength, w);
            format.setColumnWidthConstraints(widths);
        }
        // One row more than t.rows for the header.
        QTextTable *table = cursor_.insertTable(int(t.rows.size()) + 1, columns, format);
        const QTextCharFormat head = CharFormat(TablePoints, true);
        const QTextCharFormat body = CharFormat(TablePoints);
        for (int c = 0; c < columns; ++c) {
            QTextTableCell cell = table->cellAt(0, c);
            // The header cell's shading is set before its text goes in.
            QTextTableCellFormat shade = cell.format().toTableCellFormat();
            shade.setBackground(QColor(0xE4, 0xE4, 0xE4));
            cell.setFormat(shade);
            Cell(table, 0, c, t.header[c], head, t.numeric.contains(c));
        }
        for (int r = 0; r < t.rows.size(); ++r) {
            const QStringList &row = t.rows[r];
            // Cells beyond the header's count are dropped.
            const int cells = std::min<int>(int(row.size()), columns);
            for (int c = 0; c < cells; ++c)
                Cell(table, r + 1, c, row[c], body, t.numeric.contains(c) && (cells == columns || c < cells - 1));
            // In the same example, mergeCells(r + 1, 1, 1, 3) joins columns 1 to 3. A row with no
            // cells is left as blank cells.
            if (cells > 0 && cells < columns)
                table->mergeCells(r + 1, cells - 1, 1, columns - cells + 1);
        }
        cursor_.movePosition(QTextCursor::End);
    }

    void Signatures()
    {
        QTextBlockFormat block;
        block.setTopMargin(8 * mm_);
        block.setBottomMargin(2 * mm_);
        Block(QCoreApplication::translate("CommissioningReport", "Parašai"), CharFormat(11, true), block);
        const QString line = QStringLiteral("_______________________________");
        // Four rows of two: the first row is the bold heading of each side, technician on the left
        // and receiver on the right, then the name, signature and date lines.
        const QString rows[][2] = {
            {QCoreApplication::translate("CommissioningReport", "Perdavė (technikas)"),
             QCoreApplication::translate("CommissioningReport", "Priėmė")},
            {QCoreApplication::translate("CommissioningReport", "Vardas, pavardė: %1").arg(line),
             QCoreApplication::translate("CommissioningReport", "Vardas, pavardė: %1").arg(line)},
            {QCoreApplication::translate("CommissioningReport", "Parašas: %1").arg(line),
             QCoreApplication::translate("CommissioningReport", "Parašas: %1").arg(line)},
            {QCoreApplication::translate("CommissioningReport", "Data: %1").arg(line),
             QCoreApplication::translate("CommissioningReport", "Data: %1").arg(line)}};
        // Half the width each, with 1.2 mm padding so the written lines have room.
        QTextTable *table = cursor_.insertTable(4, 2, UnruledPair(1.2, 50));
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 2; ++c)
                Cell(table, r, c, rows[r][c], CharFormat(BodyPoints, r == 0));
        }
        cursor_.movePosition(QTextCursor::End);
    }

private:
    // Two columns across the page without rules: the first `firstPercent` wide.
    QTextTableFormat UnruledPair(qreal paddingMm, int firstPercent) const
    {
        QTextTableFormat format;
        format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
        format.setBorder(0);
        format.setCellPadding(paddingMm * mm_);
        format.setCellSpacing(0);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        format.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, firstPercent),
                                          QTextLength(QTextLength::PercentageLength, 100 - firstPercent)});
        return format;
    }

    void Block(const QString &text, const QTextCharFormat &chars, const QTextBlockFormat &block, bool first = false)
    {
        // The first block is only reused while the document is still empty; otherwise a new block
        // is added with its own block and character formats.
        if (first && doc_->isEmpty()) {
            cursor_.setBlockFormat(block);
            cursor_.setBlockCharFormat(chars);
        } else {
            cursor_.insertBlock(block, chars);
        }
        cursor_.insertText(text, chars);
    }

    static void Cell(QTextTable *table, int row, int column, const QString &text, const QTextCharFormat &chars,
                     bool right = false)
    {
        QTextCursor at = table->cellAt(row, column).firstCursorPosition();
        if (right) {
            QTextBlockFormat block = at.blockFormat();
            block.setAlignment(Qt::AlignRight);
            at.setBlockFormat(block);
        }
        // An empty cell too: its line is as high as the table's text, not the body's.
        at.setBlockCharFormat(chars);
        if (!text.isEmpty())
            at.insertText(text, chars);
    }

    QTextDocument *doc_;
    QTextCursor cursor_;
    qreal mm_;
};

} // namespace

// A document margin of 0 makes pageWidth the text's full width. Undo is off because the document
// is built once and never edited.
std::unique_ptr<QTextDocument> ReportTextDocument(const ReportDocument &report, qreal pageWidth)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(ReportFont(BodyPoints));
    doc->setDocumentMargin(0);
    doc->setTextWidth(pageWidth);
    doc->setUndoRedoEnabled(false);
    Writer w(doc.get());
    w.Title(report.title);
    for (const ReportSection &s : report.sections) {
        if (!s.title.isEmpty())
            w.SectionTitle(s.title);
        w.Fields(s.fields);
        for (const QString &note : s.notes)
            w.Paragraph(note);
        for (const ReportTable &t : s.tables) {
            if (!t.title.isEmpty())
                w.TableTitle(t.title);
            w.Table(t);
        }
    }
    if (report.signatures)
        w.Signatures();
    return doc;
}

int PaintReport(const ReportDocument &report, QPagedPaintDevice *device)
{
    // Lengths here are in the device's own pixels. For a 600 dpi PDF, mm ≈ 23.6, so the 7 mm
    // footer band is about 165 pixels.
    const int dpi = device->logicalDpiY();
    const QRect paintRect = device->pageLayout().paintRectPixels(dpi);
    const qreal mm = dpi / 25.4;
    // The footer's band at the foot of each page.
    const qreal footerHeight = 7 * mm;
    // The text's pages are the paint rectangle less the footer band.
    const QSizeF body(paintRect.width(), paintRect.height() - footerHeight);
    std::unique_ptr<QTextDocument> doc = ReportTextDocument(report, body.width());
    // Laid out on the device itself: the fonts' measures are the ones drawn.
    doc->documentLayout()->setPaintDevice(device);
    // Setting a page size makes the layout break the text, and the tables' repeated header rows,
    // into pages of this size, which pageCount then counts.
    doc->setPageSize(body);
    const int pages = doc->pageCount();
    QPainter painter;
    // A device that cannot be painted on yields 0 pages, which ReportPdf reports as a failure.
    if (!painter.begin(device))
        return 0;
    const QFont footerFont = ReportFont(7);
    for (int page = 0; page < pages; ++page) {
        // The device starts on its first page, so a new page is asked for only before the second
        // and later ones.
        if (page > 0 && !device->newPage())
            break;
        painter.save();
        // Page n's slice of the one long layout runs from n·H to (n+1)·H. Shifting up by n·H draws
        // it at the top of the sheet, and the clip keeps the neighbouring slices off it.
        painter.translate(0, -page * body.height());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, page * body.height(), body.width(), body.height());
        painter.setClipRect(context.clip);
        doc->documentLayout()->draw(&painter, context);
        painter.restore();
        painter.setFont(footerFont);
        painter.setPen(QColor(0x50, 0x50, 0x50));
        // The footer's text sits 2 mm below the body, in the band's remaining 5 mm.
        const QRectF footer(0, body.height() + 2 * mm, body.width(), footerHeight - 2 * mm);
        painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, report.footer);
        painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter,
                         QCoreApplication::translate("CommissioningReport", "%1 psl. iš %2").arg(page + 1).arg(pages));
    }
    painter.end();
    return pages;
}

QByteArray ReportPdf(const ReportDocument &report, QString *error)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QCoreApplication::applicationName());
        writer.setTitle(report.title);
        // At 600 dpi PaintReport's device pixels are 1/600 inch, the measure its millimetre and
        // footer sizes are worked out in.
        writer.setResolution(600);
        // Margins are left 15, top 12, right 12 and bottom 10 mm, which leaves an A4 page 183 mm
        // of width for the text.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 12, 12, 10),
                                         QPageLayout::Millimeter));
        // On a failure the message is set only when an error string was given, and the result is
        // an empty array.
        if (PaintReport(report, &writer) == 0) {
            if (error)
                *error = QCoreApplication::translate("CommissioningReport", "ataskaitos puslapių nupiešti nepavyko");
            return {};
        }
    }
    return buffer.data();
}
