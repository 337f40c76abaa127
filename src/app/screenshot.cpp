#include "app/screenshot.h"

#include "app/message_box.h"
#include "core/file_access.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QTabWidget>
#include <QThread>
#include <algorithm>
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
                     qUtf8Printable(PlainMessageText(message.text, message.richText)),
                     message.informative.isEmpty() ? "" : " — ",
                     qUtf8Printable(PlainMessageText(message.informative, message.richText)));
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
        const std::unique_ptr<QMessageBox> box = MakeMessageBox(&form, last, QMessageBox::Critical, QMessageBox::Ok);
        // Laid out as it would be when opened (a box sizes itself to the screen as it is shown).
        box->show();
        const QPixmap boxShot = box->grab();
        box->hide();
        // In the window's own units (a scaled screen's pixmaps carry more pixels than that).
        const QSizeF shotSize = shot.deviceIndependentSize();
        const QSizeF boxSize = boxShot.deviceIndependentSize();
        const QPointF at(std::max(0.0, (shotSize.width() - boxSize.width()) / 2),
                         std::max(0.0, (shotSize.height() - boxSize.height()) / 2));
        QPainter painter(&shot);
        painter.drawPixmap(at, boxShot);
        painter.setPen(QColor(80, 80, 80));
        painter.drawRect(QRectF(at - QPointF(1, 1), boxSize + QSizeF(1, 1)));
    }
    QByteArray png;
    QBuffer buffer(&png);
    const QString why = buffer.open(QIODevice::WriteOnly) && shot.save(&buffer, "PNG")
        ? WriteOperatorFile(file, png)
        : QStringLiteral("PNG");
    if (!why.isEmpty()) {
        std::fprintf(stderr, "mv3konfig: cannot write %s: %s\n", qUtf8Printable(file), qUtf8Printable(why));
        return 1;
    }
    // No close event reaches the window here, so the settings file is left as it was.
    return 0;
}
