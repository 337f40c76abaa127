#pragma once
// "Ataskaita…": the commissioning report of the converter on the window's link, made of what the
// window has read (settings, meter list, values, counters, clock), its watch rules and today's
// writes from the audit log. The technician's name and a note are asked here and remembered; the
// report is saved as a PDF, printed, or looked at first in a preview.

#include "app/window_options.h"
#include "core/converter_profile.h"
#include "report/commissioning_report.h"

#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPagedPaintDevice;
class QPlainTextEdit;
class QPushButton;
class QPrinter;

class CommissioningReportDialog : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        QString technician;          // as last given
        QString note;
        // The report with these texts and the profile to compare with (none: no comparison).
        std::function<ReportDocument(const QString &technician, const QString &note,
                                     const std::optional<ConverterProfile> &profile, const QString &profileName)>
            make;
        // Keeps the technician and note for the next report.
        std::function<void(const QString &technician, const QString &note)> remember;
        std::function<QString(const FileQuestion &)> askFile;
        QString suggestedName;       // the PDF's name offered
        // What the report would say was not read, for a hint above the buttons ("" when all was).
        std::function<QString()> unread;
    };
    CommissioningReportDialog(Setup setup, QWidget *parent);

    QLineEdit *Technician = nullptr;
    QPlainTextEdit *Note = nullptr;
    QLineEdit *ProfilePath = nullptr;
    QPushButton *SaveButton = nullptr;
    QPushButton *PrintButton = nullptr;
    QPushButton *PreviewButton = nullptr;
    QLabel *Problem = nullptr;

    QLabel *UnreadHint = nullptr;
    // Says again what is not read yet (a read that came since the dialog opened).
    void ShowUnread();

    // The report as the fields say; empty with the reason shown when the profile cannot be read.
    std::optional<ReportDocument> Document();
    // The report written as a PDF to `path`; false with the reason shown.
    bool SavePdf(const QString &path);
    // The report drawn on a printer set up by the print dialog (or a test); the pages drawn.
    int PrintTo(QPrinter *printer);

private:
    void AskProfile();
    void Save();
    void Print();
    void Preview();
    void Remember();
    void ShowProblem(const QString &text);

    Setup setup_;
};
