#include "app/screenshot.h"
#include "app/fleet_window.h"

#include "app/message_box.h"
#include "core/file_access.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

// Waits until the converter has answered what it was asked and the line has been quiet for a
// moment, giving the poll timer at least one tick when a link is open; never longer than a few
// seconds. Driven by the converter's Idle, not by looking at the line in a loop.
void Settle(TForm1 &form)
{
    const qint64 minimumMs = form.Keitiklis->IsOpen() ? 2400 : 300;
    constexpr int MaximumMs = 9000;
    constexpr int QuietMs = 400;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer quiet;
    quiet.setSingleShot(true);
    quiet.setInterval(QuietMs);
    QObject::connect(&quiet, &QTimer::timeout, &loop, [&] {
        if (!form.Keitiklis->Busy() && clock.elapsed() >= minimumMs)
            loop.quit();
        else
            quiet.start(int(std::max<qint64>(QuietMs, minimumMs - clock.elapsed())));
    });
    QObject::connect(form.Keitiklis, &Converter::Idle, &quiet, [&quiet] { quiet.start(); });
    QTimer::singleShot(MaximumMs, &loop, &QEventLoop::quit);
    quiet.start();
    loop.exec();
}

} // namespace

namespace {

int SavePng(const QPixmap &shot, const QString &file)
{
    QByteArray png;
    QBuffer buffer(&png);
    const QString why = buffer.open(QIODevice::WriteOnly) && shot.save(&buffer, "PNG")
        ? WriteOperatorFile(file, png)
        : QStringLiteral("PNG");
    if (!why.isEmpty()) {
        std::fprintf(stderr, "mv3konfig: cannot write %s: %s\n", qUtf8Printable(file), qUtf8Printable(why));
        return 1;
    }
    return 0;
}

} // namespace

int RunFleetScreenshot(const QList<FleetMember> &members, FleetWindowOptions options, const QString &file, int open,
                       int page)
{
    options.form.messageSink = [](const ShownMessage &message) {
        std::fprintf(stderr, "mv3konfig: %s: %s\n", qUtf8Printable(message.caption),
                     qUtf8Printable(PlainMessageText(message.text, message.richText)));
    };
    FleetWindow fleet(members, options);
    fleet.show();
    {
        QEventLoop loop;
        QObject::connect(fleet.Monitor(), &FleetMonitor::FirstRoundDone, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (open >= 0 && open < members.size()) {
        TForm1 *form = fleet.OpenConverter(open);
        if (page >= 0 && page < form->PgMain->count())
            form->PgMain->setCurrentIndex(page);
        Settle(*form);
        return SavePng(form->grab(), file);
    }
    // The repaint of the last rows told.
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();
    return SavePng(fleet.grab(), file);
}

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
    // No close event reaches the window here, so the settings file is left as it was.
    return SavePng(shot, file);
}
