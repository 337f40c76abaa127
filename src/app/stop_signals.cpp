#include "app/stop_signals.h"

#include <QApplication>
#include <csignal>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void OnStopSignal(int)
{
    stopRequested = 1;
}

} // namespace

StopSignalWatcher::StopSignalWatcher()
{
    // Only the standard C signal interface, so the same code builds on every platform; the flag
    // is looked at a few times a second from the event loop (nested loops of boxes included).
    std::signal(SIGTERM, OnStopSignal);
    std::signal(SIGINT, OnStopSignal);
    connect(&poll_, &QTimer::timeout, this, &StopSignalWatcher::Poll);
    poll_.start(200);
}

void StopSignalWatcher::SetWindow(QWidget *window)
{
    window_ = window;
    if (stopPending_)
        QTimer::singleShot(0, this, &StopSignalWatcher::Poll);
}

void StopSignalWatcher::Poll()
{
    if (stopRequested) {
        stopRequested = 0;
        stopPending_ = true;
    }
    if (!stopPending_)
        return;
    // A modal box keeps its own loop running; close it first.
    while (QWidget *modal = QApplication::activeModalWidget()) {
        modal->close();
        if (QApplication::activeModalWidget() == modal)
            break;
    }
    if (window_) {
        stopPending_ = false;
        window_->close();
    }
}
