// Every message box of the window goes through here, so that tests and the screenshot mode can
// take the message instead of blocking on a modal dialog.

#include "app/main_window.h"

#include <QMessageBox>

void TForm1::ShowError(const QString &text, const QString &informative)
{
    const ShownMessage message{ShownMessage::Error, QStringLiteral("Klaida"), text, informative};
    if (MessageSink) {
        MessageSink(message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, message.caption, text, QMessageBox::Ok, this);
    box.setInformativeText(informative);
    box.exec();
}

void TForm1::ShowException(const QString &text)
{
    const ShownMessage message{ShownMessage::Exception, windowTitle(), text, QString()};
    if (MessageSink) {
        MessageSink(message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, message.caption, text, QMessageBox::Ok, this);
    box.exec();
}
