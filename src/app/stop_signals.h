#pragma once
// SIGTERM and SIGINT close the window through its normal close path, so the settings are saved.
// Installed before the window is built: a stop that arrives while a box of the construction is
// open closes the box and then the window as soon as it exists. From the stop on, nothing waits
// for the operator: messages go to standard error instead of boxes (StopRequested), and the
// program ends even if something is left open. A second stop signal ends it at once.

#include "core/stop_request.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class StopSignalWatcher : public QObject {
    Q_OBJECT
public:
    StopSignalWatcher();
    void SetWindow(QWidget *window);

private:
    void Act();

    StopRequestWatcher stopSignals_;   // wakes the event loop when a signal comes (nested loops included)
    QTimer retry_;                 // after a stop only: a box that would not close yet
    QPointer<QWidget> window_;
    bool done_ = false;
};
