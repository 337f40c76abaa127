#include "app/screenshot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QTabWidget>
#include <QThread>
#include <cstdio>

namespace {

// Waits until the requests handed to the component have been served and the line has been idle
// for a moment, giving the poll timer at least one tick when a link is open; never longer than
// a few seconds.
void Settle(TForm1 &form)
{
    const bool linkOpen = form.MB->Connected();
    const qint64 minimumMs = linkOpen ? 2400 : 300;
    const qint64 maximumMs = 9000;
    QElapsedTimer clock;
    clock.start();
    qint64 busyAt = 0;
    while (clock.elapsed() < maximumMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (form.MB->PendingCount() > 0)
            busyAt = clock.elapsed();
        if (clock.elapsed() >= minimumMs && clock.elapsed() - busyAt >= 400)
            break;
        QThread::msleep(10);
    }
}

} // namespace

int RunScreenshot(TFormOptions options, const QString &file, int page)
{
    QList<ShownMessage> messages;
    options.messageSink = [&messages](const ShownMessage &message) {
        messages.append(message);
        std::fprintf(stderr, "mv3konfig: %s: %s%s%s\n", qUtf8Printable(message.caption),
                     qUtf8Printable(message.text), message.informative.isEmpty() ? "" : " — ",
                     qUtf8Printable(message.informative));
    };
    TForm1 form(nullptr, options);
    form.show();
    if (page >= 0 && page < form.PgMain->count())
        form.PgMain->setCurrentIndex(page);
    Settle(form);

    QPixmap shot = form.grab();
    if (!messages.isEmpty()) {
        // Draw the last box the window raised over it, where a modal box would have stood.
        const ShownMessage &last = messages.constLast();
        QMessageBox box(QMessageBox::Critical, last.caption, last.text, QMessageBox::Ok);
        box.setInformativeText(last.informative);
        box.adjustSize();
        const QPixmap boxShot = box.grab();
        QPainter painter(&shot);
        painter.drawPixmap((shot.width() - boxShot.width()) / 2, (shot.height() - boxShot.height()) / 2, boxShot);
        painter.setPen(QColor(80, 80, 80));
        painter.drawRect((shot.width() - boxShot.width()) / 2 - 1, (shot.height() - boxShot.height()) / 2 - 1,
                         boxShot.width() + 1, boxShot.height() + 1);
    }
    if (!shot.save(file, "PNG")) {
        std::fprintf(stderr, "mv3konfig: cannot write %s\n", qUtf8Printable(file));
        return 1;
    }
    // No close event reaches the window here, so the settings file is left as it was.
    return 0;
}
