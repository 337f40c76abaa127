#include "app/page_refresh.h"

#include "session/converter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <utility>

PageRefresh::PageRefresh(QWidget *window, const Converter *converter, std::function<void(PageWork)> work)
    : QObject(window), window_(window), converter_(converter), work_(std::move(work)),
      workTimer_(new QTimer(this)), paintTimer_(new QTimer(this))
{
    paintTimer_->setSingleShot(true);
    paintTimer_->setInterval(PaintHoldMs);
    connect(paintTimer_, &QTimer::timeout, this, &PageRefresh::ReleaseHeldPaint);
    // On a slow line the page still follows the replies, a few times a second.
    workTimer_->setSingleShot(true);
    workTimer_->setInterval(SlowLineWorkMs);
    connect(workTimer_, &QTimer::timeout, this, &PageRefresh::DoPending);
    connect(converter_, &Converter::Idle, this, [this] {
        if (pending_ != 0)
            DoPending();
        ReleaseHeldPaint();
    });
}

bool PageRefresh::Defer(PageWork work, bool outsideReplies)
{
    if (!outsideReplies && (!converter_->InReply() || !converter_->Busy()))
        return false;
    pending_ |= uint32_t(work);
    if (!workTimer_->isActive())
        workTimer_->start();
    return true;
}

void PageRefresh::DoPending()
{
    workTimer_->stop();
    const uint32_t work = std::exchange(pending_, 0);
    // In the order a page depends on: the settings file, the fields, their marks, the tables, the
    // labels, then the link's line.
    for (PageWork w : {PageWork::SaveSettings, PageWork::Configuration, PageWork::GroupStates, PageWork::MeterTable,
                       PageWork::Found, PageWork::Clock, PageWork::Identity, PageWork::ConnectButton}) {
        if (work & uint32_t(w))
            work_(w);
    }
    if (work & uint32_t(PageWork::LinkView))
        work_(PageWork::LinkView);
    else if (work & uint32_t(PageWork::AnswerTime))
        work_(PageWork::AnswerTime);
}

bool PageRefresh::HoldPaint(QEvent *e)
{
    // The repaint manager asks for a paint of the whole window's dirty parts with one posted
    // UpdateRequest and asks again only after it was handled: one held here is posted again when
    // released.
    if (e->type() != QEvent::UpdateRequest)
        return false;
    if (converter_->Busy()) {
        if (!paintHeld_) {
            paintHeld_ = true;
            paintTimer_->start();
            return true;
        }
        if (paintTimer_->isActive())
            return true;
    }
    if (paintHeld_) {
        paintHeld_ = false;
        paintTimer_->stop();
    }
    return false;
}

void PageRefresh::ReleaseHeldPaint()
{
    if (!paintHeld_)
        return;
    paintTimer_->stop();
    // Marked as not held only when the request is handled, so that it is not held again.
    QCoreApplication::postEvent(window_, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}
