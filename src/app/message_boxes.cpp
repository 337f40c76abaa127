// Every message box of the window goes through here, so that tests and the screenshot mode can
// take the message instead of blocking on a modal dialog.
//
// A box asked for from inside one of the component's handlers or events (a lost port, a failed
// TCP connection, an exception in a reply handler) is not opened there: its modal loop would hold
// up the delivery of every later reply while the poll timer keeps handing over requests. It is
// queued and opened from the event loop once the handler has returned.

#include "app/main_window.h"
#include "app/message_box.h"
#include "app/report_dialog.h"
#include "app/stop_signals.h"
#include "widgets/elided_label.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextDocumentFragment>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

// More boxes than this waiting at once say nothing new; the rest are dropped.
constexpr int MaxQueuedMessages = 8;
// A text line of a box is about this many characters wide where the screen allows it.
constexpr int PreferredLineChars = 60;

} // namespace

QString PlainMessageText(const QString &text, bool richText)
{
    return richText ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget *parent, const ShownMessage &message, QMessageBox::Icon icon,
                                            QMessageBox::StandardButtons buttons)
{
    auto box = std::make_unique<QMessageBox>(icon, message.caption, QString(), buttons, parent);
    const Qt::TextFormat format = message.richText ? Qt::RichText : Qt::PlainText;
    box->setTextFormat(format);
    box->setText(message.text);
    box->setInformativeText(message.informative);
    // As wide as a comfortable line where the screen has room, never wider than the screen: the
    // texts wrap inside; the icon keeps its own size.
    const QScreen *screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    const int iconAndMargins = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize) + 8 * box->fontMetrics().height() / 2;
    const int preferred = box->fontMetrics().averageCharWidth() * PreferredLineChars;
    const int width = std::max(120, std::min(preferred, screenWidth - iconAndMargins - 2 * box->fontMetrics().height()));
    for (const char *name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
        if (auto *label = box->findChild<QLabel *>(QLatin1String(name))) {
            label->setTextFormat(format);
            label->setWordWrap(true);
            label->setMinimumWidth(width);
        }
    }
    return box;
}

void TForm1::ShowError(const QString &text, const QString &informative)
{
    ShowMessage({ShownMessage::Error, tr("Klaida"), text, informative});
}

void TForm1::ShowErrorOnce(const QString &cause, const QString &text, const QString &informative, bool richText)
{
    if (shownCauses_.contains(cause))
        return;
    shownCauses_.insert(cause);
    ShowMessage({ShownMessage::Error, tr("Klaida"), text, informative, {}, richText, cause});
}

void TForm1::CloseMessagesAbout(const QString &causePrefix)
{
    for (auto it = shownCauses_.begin(); it != shownCauses_.end();) {
        if (it->startsWith(causePrefix))
            it = shownCauses_.erase(it);
        else
            ++it;
    }
    queuedMessages_.removeIf([&](const ShownMessage &m) { return !m.cause.isEmpty() && m.cause.startsWith(causePrefix); });
    for (const QPointer<QDialog> &box : std::as_const(openBoxes_)) {
        if (box && box->property("cause").toString().startsWith(causePrefix) && !box->property("cause").toString().isEmpty())
            box->reject();
    }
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
    const std::unique_ptr<QMessageBox> box =
        MakeMessageBox(this, message, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    box->button(QMessageBox::Yes)->setText(tr("Taip"));
    box->button(QMessageBox::No)->setText(tr("Ne"));
    return box->exec() == QMessageBox::Yes;
}

void TForm1::ShowMessage(const ShownMessage &message)
{
    if (Keitiklis && Keitiklis->InReply()) {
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
        std::fprintf(stderr, "mv3konfig: %s\n", qUtf8Printable(PlainMessageText(message.text, message.richText)));
        if (!message.informative.isEmpty())
            std::fprintf(stderr, "mv3konfig: %s\n",
                         qUtf8Printable(PlainMessageText(message.informative, message.richText)));
        return;
    }
    if (message.kind == ShownMessage::Report) {
        QDialog *dialog = CreateReportDialog(this, message);
        dialog->exec();
        delete dialog;
        return;
    }
    const std::unique_ptr<QMessageBox> box = MakeMessageBox(this, message, QMessageBox::Critical, QMessageBox::Ok);
    box->setProperty("cause", message.cause);
    openBoxes_.append(box.get());
    box->exec();
    openBoxes_.removeIf([&box](const QPointer<QDialog> &open) { return open.isNull() || open == box.get(); });
}

void TForm1::SetWriteStatus(const QString &text, bool problem)
{
    ShowStatus(text, problem ? Severity::Problem : Severity::None);
}

void TForm1::ShowStatus(const QString &text, Severity severity)
{
    ++statusSerial_;
    writeStatusAtMs_ = StatusNowMs();
    LbIrasymas->SetFullText(text);
    LbIrasymas->setProperty("problem", severity == Severity::Problem);
    LbIrasymas->SetSeverity(severity);
}

qint64 TForm1::StatusNowMs() const
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return StatusClockMs ? StatusClockMs() : clock.elapsed();
}

void TForm1::AgeStatusLine()
{
    if (LbIrasymas->FullText().isEmpty())
        return;
    const Severity severity = LbIrasymas->CurrentSeverity();
    const bool serious = severity == Severity::Problem || severity == Severity::Warning;
    if (StatusNowMs() - writeStatusAtMs_ < (serious ? StatusProblemMs : StatusNewsMs))
        return;
    LbIrasymas->SetFullText(QString());
    LbIrasymas->setProperty("problem", false);
    LbIrasymas->SetSeverity(Severity::None);
}
