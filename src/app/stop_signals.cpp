#include "app/stop_signals.h"

#include <QApplication>

StopSignalWatcher::StopSignalWatcher()
{
    // The flag is looked at a few times a second from the event loop (nested loops of boxes
    // included), until the window has closed.
    InstallStopSignalHandlers();
    connect(&poll_, &QTimer::timeout, this, &StopSignalWatcher::Poll);
    poll_.start(200);
}

void StopSignalWatcher::SetWindow(QWidget *window)
{
    window_ = window;
    if (StopRequested())
        QTimer::singleShot(0, this, &StopSignalWatcher::Poll);
}

void StopSignalWatcher::Poll()
{
    if (!StopRequested() || done_)
        return;
    // A modal box keeps its own loop running; close it first.
    while (QWidget *modal = QApplication::activeModalWidget()) {
        modal->close();
        if (QApplication::activeModalWidget() == modal)
            break;
    }
    if (!window_)
        return;   // still being built: closed as soon as it exists
    done_ = true;
    window_->close();
    // Whatever is still open (a box, a nested loop), the program ends here.
    QCoreApplication::exit(0);
}
