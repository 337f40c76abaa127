/*
 * Builds the report dialog: technician, note and an optional profile path, an unread-data hint, a
 * problem label and save, preview, print and close buttons. Save, Print and Preview each go
 * through Document, which reads and parses the profile file if one is named, then asks setup_.make
 * for the report. A failure at any step is shown in the red Problem label and nothing is saved or
 * printed. Each report that is made also passes the technician and note to setup_.remember. The
 * callbacks in Setup may be empty: no askFile gives no path, and no unread hides the hint.
 */
#include "app/commissioning_report_dialog.h"

#include "core/file_access.h"
#include "report/report_document.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

CommissioningReportDialog::CommissioningReportDialog(Setup setup, QWidget *parent) : QDialog(parent), setup_(std::move(setup))
{
    setObjectName(QStringLiteral("CommissioningReportDialog"));
    setWindowTitle(tr("Paleidimo ataskaita"));
    // The dialog deletes itself when closed, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(tr("Ataskaitoje – tai, ką programa perskaitė iš keitiklio: nustatymai, skaitiklių sąrašas, "
                                "esamos reikšmės, M-Bus statistika ir laikrodis, taip pat stebėjimo taisyklės ir šiandienos "
                                "įrašymai į keitiklį iš žurnalo."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto *form = new QFormLayout;
    Technician = new QLineEdit(setup_.technician, this);
    Technician->setObjectName(QStringLiteral("EdTechnikas"));
    Technician->setMaxLength(200);
    Technician->setPlaceholderText(tr("vardas ir pavardė"));
    form->addRow(tr("&Technikas:"), Technician);
    Note = new QPlainTextEdit(setup_.note, this);
    Note->setObjectName(QStringLiteral("EdPastaba"));
    Note->setTabChangesFocus(true);
    // Four text lines high plus 12 pixels for the frame and margins.
    Note->setFixedHeight(Note->fontMetrics().lineSpacing() * 4 + 12);
    form->addRow(tr("&Pastaba:"), Note);
    auto *profileRow = new QHBoxLayout;
    ProfilePath = new QLineEdit(this);
    ProfilePath->setObjectName(QStringLiteral("EdProfilis"));
    ProfilePath->setPlaceholderText(tr("nebūtina: profilio failas, su kuriuo palyginti nustatymus"));
    auto *browse = new QToolButton(this);
    browse->setText(QStringLiteral("…"));
    browse->setToolTip(tr("Pasirinkti profilio failą"));
    profileRow->addWidget(ProfilePath, 1);
    profileRow->addWidget(browse);
    auto *profileLabel = new QLabel(tr("P&rofilis:"), this);
    // The buddy makes the label's mnemonic move focus to the path field.
    profileLabel->setBuddy(ProfilePath);
    form->addRow(profileLabel, profileRow);
    layout->addLayout(form);

    UnreadHint = new QLabel(this);
    UnreadHint->setObjectName(QStringLiteral("LbNeperskaityta"));
    UnreadHint->setWordWrap(true);
    layout->addWidget(UnreadHint);
    // The problem label below stays hidden until ShowProblem is given a non-empty text.
    ShowUnread();
    Problem = new QLabel(this);
    Problem->setObjectName(QStringLiteral("LbProblema"));
    Problem->setWordWrap(true);
    Problem->setStyleSheet(QStringLiteral("color: #b00020;"));
    Problem->hide();
    layout->addWidget(Problem);

    auto *buttons = new QDialogButtonBox(this);
    SaveButton = buttons->addButton(tr("&Išsaugoti PDF…"), QDialogButtonBox::ActionRole);
    PreviewButton = buttons->addButton(tr("P&eržiūra…"), QDialogButtonBox::ActionRole);
    PrintButton = buttons->addButton(tr("&Spausdinti…"), QDialogButtonBox::ActionRole);
    // The Close button emits rejected, which is connected to reject below.
    buttons->addButton(QDialogButtonBox::Close);
    layout->addWidget(buttons);
    // Enter in a field saves the PDF.
    SaveButton->setDefault(true);
    connect(browse, &QToolButton::clicked, this, &CommissioningReportDialog::AskProfile);
    connect(SaveButton, &QPushButton::clicked, this, &CommissioningReportDialog::Save);
    connect(PreviewButton, &QPushButton::clicked, this, &CommissioningReportDialog::Preview);
    connect(PrintButton, &QPushButton::clicked, this, &CommissioningReportDialog::Print);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // 560 pixels wide, with the height the layout asks for.
    resize(560, sizeHint().height());
}

void CommissioningReportDialog::ShowUnread()
{
    const QString text = setup_.unread ? setup_.unread() : QString();
    UnreadHint->setText(text);
    // An empty text hides the label, so no space is kept for it.
    UnreadHint->setVisible(!text.isEmpty());
}

void CommissioningReportDialog::ShowProblem(const QString &text)
{
    Problem->setText(text);
    Problem->setVisible(!text.isEmpty());
}

void CommissioningReportDialog::Remember()
{
    // The technician is stored trimmed and the note as typed, the same texts that go into the
    // report.
    if (setup_.remember)
        setup_.remember(Technician->text().trimmed(), Note->toPlainText());
}

std::optional<ReportDocument> CommissioningReportDialog::Document()
{
    std::optional<ConverterProfile> profile;
    // An empty path means the report makes no comparison with a profile.
    const QString path = ProfilePath->text().trimmed();
    if (!path.isEmpty()) {
        const FileRead file = ReadOperatorFile(path);
        if (!file.Ok()) {
            // A file that cannot be read stops the report, with the path shown in the platform's
            // separators.
            ShowProblem(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.error));
            return std::nullopt;
        }
        ProfileRead read = ProfileFromJson(file.bytes);
        if (!read.profile) {
            ShowProblem(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), read.error));
            return std::nullopt;
        }
        profile = read.profile;
    }
    // An earlier problem is cleared, and the texts are remembered, only once the profile step has
    // succeeded.
    ShowProblem(QString());
    Remember();
    // Only the file name, not the full path, is passed on as the profile's name.
    return setup_.make(Technician->text().trimmed(), Note->toPlainText(), profile, QFileInfo(path).fileName());
}

bool CommissioningReportDialog::SavePdf(const QString &path)
{
    const std::optional<ReportDocument> report = Document();
    if (!report)
        return false;
    QString error;
    const QByteArray bytes = ReportPdf(*report, &error);
    // ReportPdf signals a failure with empty bytes and its reason in `error`.
    if (bytes.isEmpty()) {
        ShowProblem(error);
        return false;
    }
    if (const QString why = WriteOperatorFile(path, bytes); !why.isEmpty()) {
        ShowProblem(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why));
        return false;
    }
    return true;
}

int CommissioningReportDialog::PrintTo(QPrinter *printer)
{
    const std::optional<ReportDocument> report = Document();
    // No report means no pages are drawn, so 0 is returned.
    return report ? PaintReport(*report, printer) : 0;
}

void CommissioningReportDialog::AskProfile()
{
    FileQuestion question;
    question.caption = tr("Profilis palyginimui");
    question.filter = tr("Keitiklio profilis (*.json);;Visi failai (*)");
    const QString path = setup_.askFile ? setup_.askFile(question) : QString();
    // A cancelled question keeps the path already in the field.
    if (!path.isEmpty())
        ProfilePath->setText(QDir::toNativeSeparators(path));
}

void CommissioningReportDialog::Save()
{
    FileQuestion question;
    question.save = true;
    question.caption = tr("Išsaugoti ataskaitą");
    question.filter = tr("PDF dokumentas (*.pdf)");
    question.suggestedName = setup_.suggestedName;
    question.suffix = QStringLiteral("pdf");
    const QString path = setup_.askFile ? setup_.askFile(question) : QString();
    if (!path.isEmpty() && SavePdf(path))
        Problem->hide();
}

namespace {

void SetUpPrinter(QPrinter &printer)
{
    // A4 portrait with margins of 15 mm left, 12 mm top, 12 mm right and 10 mm bottom.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 12, 12, 10),
                                      QPageLayout::Millimeter));
}

} // namespace

void CommissioningReportDialog::Print()
{
    QPrinter printer(QPrinter::HighResolution);
    SetUpPrinter(printer);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(tr("Spausdinti ataskaitą"));
    // The page count is not used; a problem making the report shows in the Problem label.
    if (dialog.exec() == QDialog::Accepted)
        PrintTo(&printer);
}

void CommissioningReportDialog::Preview()
{
    QPrinter printer(QPrinter::HighResolution);
    SetUpPrinter(printer);
    // Made once: the preview repaints on every zoom.
    const std::optional<ReportDocument> report = Document();
    if (!report)
        return;
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(tr("Ataskaitos peržiūra"));
    // Capturing `report` by reference holds because exec is modal and returns before `report` goes
    // out of scope.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&report](QPrinter *p) { PaintReport(*report, p); });
    preview.resize(900, 1000);
    preview.exec();
}
