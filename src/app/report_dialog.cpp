/*
 * Builds a report dialog without showing it; the caller opens or grabs it, and the parent owns it.
 * The top line is the message's text in bold, with the informative line under it when there is
 * one. A table is added only when the message's table has a header row and at least one more row;
 * it comes with a button that copies the whole table, header included, as TSV. A Close button
 * accepts the dialog, and the starting size depends on whether a table is shown.
 */
#include "app/report_dialog.h"

#include "core/table_text.h"
#include "widgets/plain_tooltip.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

QDialog *CreateReportDialog(QWidget *parent, const ShownMessage &message)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("ReportDialog"));
    dialog->setWindowTitle(message.caption);
    auto *layout = new QVBoxLayout(dialog);

    auto *text = new QLabel(message.text, dialog);
    text->setObjectName(QStringLiteral("ReportText"));
    text->setWordWrap(true);
    // Plain text keeps a value that came from the converter or a file from being read as markup.
    text->setTextFormat(Qt::PlainText);
    QFont bold = text->font();
    bold.setBold(true);
    text->setFont(bold);
    layout->addWidget(text);
    if (!message.informative.isEmpty()) {
        auto *informative = new QLabel(message.informative, dialog);
        informative->setObjectName(QStringLiteral("ReportInformative"));
        informative->setWordWrap(true);
        informative->setTextFormat(Qt::PlainText);
        layout->addWidget(informative);
    }

    auto *buttons = new QDialogButtonBox(dialog);
    // A table holding only its header row counts as no table, so it gets neither a widget nor a
    // copy button.
    if (message.table.size() > 1) {
        const QStringList &header = message.table.first();
        // The first row becomes the column labels, so the widget gets one row fewer than the
        // message's table.
        auto *table = new QTableWidget(int(message.table.size() - 1), int(header.size()), dialog);
        table->setObjectName(QStringLiteral("ReportTable"));
        table->setHorizontalHeaderLabels(header);
        table->verticalHeader()->setVisible(false);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setAlternatingRowColors(true);
        // Long texts (the reason a line was refused) wrap inside their column.
        table->setWordWrap(true);
        table->setFocusPolicy(Qt::NoFocus);
        for (int r = 1; r < message.table.size(); ++r) {
            const QStringList &row = message.table[r];
            // Cells past the header's width are dropped, and a short row leaves its remaining
            // cells empty.
            for (int c = 0; c < header.size() && c < row.size(); ++c) {
                auto *item = new QTableWidgetItem(row[c]);
                item->setToolTip(PlainToolTip(row[c]));   // a long text cut at the column's edge reads whole here
                table->setItem(r - 1, c, item);
            }
        }
        // The first column (what) as wide as its texts; the values share the rest alike.
        table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        for (int c = 1; c < header.size(); ++c)
            table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
        // Row heights are recomputed whenever a column changes width, so wrapped texts get the
        // height they need at the new width.
        QObject::connect(table->horizontalHeader(), &QHeaderView::sectionResized, table,
                         &QTableWidget::resizeRowsToContents);
        layout->addWidget(table, 1);

        QPushButton *copy = buttons->addButton(QCoreApplication::translate("ReportDialog",
                                                                           "Kopijuoti lentelę"), QDialogButtonBox::ActionRole);
        copy->setObjectName(QStringLiteral("ReportCopy"));
        copy->setToolTip(QCoreApplication::translate("ReportDialog",
                                                     "Kopijuoti lentelę į iškarpinę, kad ją būtų galima įklijuoti į skaičiuoklę"));
        // The lambda captures its own copy of the rows, so the button still works whatever happens
        // to the message after the dialog is built.
        const QList<QStringList> rows = message.table;
        QObject::connect(copy, &QPushButton::clicked, dialog,
                         [rows] { QGuiApplication::clipboard()->setText(TableToTsv(rows)); });
    }
    QPushButton *close = buttons->addButton(QCoreApplication::translate("ReportDialog",
                                                                        "Uždaryti"), QDialogButtonBox::AcceptRole);
    close->setDefault(true);
    // Only the accept signal is connected; Close carries AcceptRole, and the copy button, with
    // ActionRole, does not close the dialog.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    // A dialog with a table starts at 760×440, and one without at 520×160.
    dialog->resize(message.table.size() > 1 ? 760 : 520, message.table.size() > 1 ? 440 : 160);
    return dialog;
}
