#include "app/report_dialog.h"

#include "files/table_text.h"

#include <QClipboard>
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
    if (message.table.size() > 1) {
        const QStringList &header = message.table.first();
        auto *table = new QTableWidget(int(message.table.size() - 1), int(header.size()), dialog);
        table->setObjectName(QStringLiteral("ReportTable"));
        table->setHorizontalHeaderLabels(header);
        table->verticalHeader()->setVisible(false);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setAlternatingRowColors(true);
        table->setWordWrap(false);
        for (int r = 1; r < message.table.size(); ++r) {
            const QStringList &row = message.table[r];
            for (int c = 0; c < header.size() && c < row.size(); ++c)
                table->setItem(r - 1, c, new QTableWidgetItem(row[c]));
        }
        table->resizeColumnsToContents();
        table->horizontalHeader()->setStretchLastSection(true);
        layout->addWidget(table, 1);

        QPushButton *copy = buttons->addButton(QStringLiteral("Kopijuoti lentelę"), QDialogButtonBox::ActionRole);
        copy->setObjectName(QStringLiteral("ReportCopy"));
        copy->setToolTip(QStringLiteral("Kopijuoti lentelę į iškarpinę, kad ją būtų galima įklijuoti į skaičiuoklę"));
        const QList<QStringList> rows = message.table;
        QObject::connect(copy, &QPushButton::clicked, dialog,
                         [rows] { QGuiApplication::clipboard()->setText(TableToTsv(rows)); });
    }
    QPushButton *close = buttons->addButton(QStringLiteral("Uždaryti"), QDialogButtonBox::AcceptRole);
    close->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog->resize(message.table.size() > 1 ? 680 : 520, message.table.size() > 1 ? 440 : 160);
    return dialog;
}
