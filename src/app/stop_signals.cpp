#include "app/stop_signals.h"

#include <QApplication>

StopSignalWatcher::StopSignalWatcher()
{
    connect(&stopSignals_, &StopRequestWatcher::Stopped, this, &StopSignalWatcher::Act);
    retry_.setSingleShot(true);
    retry_.setInterval(200);
    connect(&retry_, &QTimer::timeout, this, &StopSignalWatcher::Act);
}

void StopSignalWatcher::SetWindow(QWidget *window)
{
    window_ = window;
    if (StopRequested())
        QTimer::singleShot(0, this, &StopSignalWatcher::Act);
}

void StopSignalWatcher::Act()
{
    if (!StopRequested() || done_)
        return;
    // A modal box keeps its own loop running; close it first.
    while (QWidget *modal = QApplication::activeModalWidget()) {
        modal->close();
        if (QApplication::activeModalWidget() == modal) {
            retry_.start();   // it refused: asked again in a moment
            break;
        }
    }
    if (!window_)
        return;   // still being built: closed as soon as it exists
    done_ = true;
    retry_.stop();
    window_->close();
    // Whatever is still open (a box, a nested loop), the program ends here.
    QCoreApplication::exit(0);
}
