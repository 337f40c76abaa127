#pragma once
// SIGTERM and SIGINT as a request to stop, for a program with or without a window. The handler
// sets a flag and, where POSIX exists, writes a byte into a pipe whose reading end the event loop
// watches, so the program wakes when a signal comes and not before. Elsewhere (Windows, where the
// C runtime calls the handler from its console-control thread) the flag is looked at a few times a
// second. The second signal is not caught: if the program cannot act on the first, the second
// ends it.

#include <QObject>
#include <QTimer>

class QSocketNotifier;

// True once a stop signal has arrived.
bool StopRequested();
// Catches SIGTERM and SIGINT from now on.
void InstallStopSignalHandlers();

class StopRequestWatcher : public QObject {
    Q_OBJECT
public:
    // Installs the handlers and starts watching.
    explicit StopRequestWatcher(QObject *parent = nullptr);
    ~StopRequestWatcher() override;
    // Whether a stop signal wakes the event loop itself (no polling timer runs).
    static bool WokenBySignal();
signals:
    // Once, when the first stop signal has been seen (also if it came before the watcher).
    void Stopped();

private:
    void Check();
    QTimer poll_;   // only where no signal can wake the loop
    bool told_ = false;
};
