#pragma once
// SIGTERM and SIGINT as a request to stop, for a program with or without a window. Only the
// standard C signal interface, so the same code builds on every platform: the handler sets a flag,
// and the event loop looks at it a few times a second. The second signal is not caught: if the
// program cannot act on the first, the second ends it.

#include <QObject>
#include <QTimer>

// True once a stop signal has arrived.
bool StopRequested();
// Catches SIGTERM and SIGINT from now on.
void InstallStopSignalHandlers();

class StopRequestWatcher : public QObject {
    Q_OBJECT
public:
    // Installs the handlers and starts looking (every intervalMs).
    explicit StopRequestWatcher(int intervalMs = 200, QObject *parent = nullptr);
signals:
    // Once, when the first stop signal has been seen (also if it came before the watcher).
    void Stopped();

private:
    void Poll();
    QTimer poll_;
    bool told_ = false;
};
