// Every message box of the window goes through here, so that tests and the screenshot mode can
// take the message instead of blocking on a modal dialog.
//
// A box asked for from inside one of the component's handlers or events (a lost port, a failed
// TCP connection, an exception in a reply handler) is not opened there: its modal loop would hold
// up the delivery of every later reply while the poll timer keeps handing over requests. It is
// queued and opened from the event loop once the handler has returned.

#include "app/main_window.h"
#include "app/report_dialog.h"
#include "app/stop_signals.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

namespace {

// More boxes than this waiting at once say nothing new; the rest are dropped.
constexpr int MaxQueuedMessages = 8;

void PrepareBox(QMessageBox &box)
{
    // Wide enough that a path or a command stays on one line; where a text quotes a command it
    // keeps it together itself (rich text, white-space: nowrap).
    box.setTextFormat(Qt::AutoText);
    box.setStyleSheet(QStringLiteral("QMessageBox QLabel { min-width: 30em; }"));
}

} // namespace

void TForm1::ShowError(const QString &text, const QString &informative)
{
    ShowMessage({ShownMessage::Error, tr("Klaida"), text, informative});
}

void TForm1::ShowErrorOnce(const QString &cause, const QString &text, const QString &informative)
{
    if (shownCauses_.contains(cause))
        return;
    shownCauses_.insert(cause);
    ShowError(text, informative);
}

void TForm1::ShowException(const QString &text)
{
    ShowMessage({ShownMessage::Exception, windowTitle(), text, QString()});
}

bool TForm1::AskQuestion(const QString &text, const QString &informative)
{
    const ShownMessage message{ShownMessage::Question, tr("Patvirtinkite"), text, informative};
    if (QuestionSink)
        return QuestionSink(message);
    if (MessageSink) {
        MessageSink(message);
        return false;
    }
    QMessageBox box(QMessageBox::Question, message.caption, text, QMessageBox::Yes | QMessageBox::No, this);
    box.setInformativeText(informative);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(tr("Taip"));
    box.button(QMessageBox::No)->setText(tr("Ne"));
    PrepareBox(box);
    return box.exec() == QMessageBox::Yes;
}

void TForm1::ShowMessage(const ShownMessage &message)
{
    if (MB && MB->InCallback()) {
        for (const ShownMessage &queued : queuedMessages_) {
            if (queued.kind == message.kind && queued.text == message.text && queued.informative == message.informative)
                return;
        }
        if (queuedMessages_.size() >= MaxQueuedMessages)
            return;
        queuedMessages_.append(message);
        if (queuedMessages_.size() == 1)
            QTimer::singleShot(0, this, [this] { ShowQueuedMessages(); });
        return;
    }
    PresentMessage(message);
}

void TForm1::ShowQueuedMessages()
{
    const QList<ShownMessage> messages = std::exchange(queuedMessages_, {});
    for (const ShownMessage &message : messages)
        PresentMessage(message);
}

void TForm1::PresentMessage(const ShownMessage &message)
{
    if (MessageSink) {
        MessageSink(message);
        return;
    }
    if (StopRequested()) {
        // The program is being stopped: nobody is there to press OK.
        std::fprintf(stderr, "mv3konfig: %s\n", qUtf8Printable(message.text));
        if (!message.informative.isEmpty())
            std::fprintf(stderr, "mv3konfig: %s\n", qUtf8Printable(message.informative));
        return;
    }
    if (message.kind == ShownMessage::Report) {
        QDialog *dialog = CreateReportDialog(this, message);
        dialog->exec();
        delete dialog;
        return;
    }
    QMessageBox box(QMessageBox::Critical, message.caption, message.text, QMessageBox::Ok, this);
    box.setInformativeText(message.informative);
    PrepareBox(box);
    box.exec();
}
