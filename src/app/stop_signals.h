#pragma once
// SIGTERM and SIGINT close the window through its normal close path, so the settings are saved.
// Installed before the window is built: a stop that arrives while a box of the construction is
// open closes the box and then the window as soon as it exists.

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
    void Poll();

    QTimer poll_;
    QPointer<QWidget> window_;
    bool stopPending_ = false;
};
