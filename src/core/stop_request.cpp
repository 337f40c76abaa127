#include "core/stop_request.h"

#include <QList>
#include <QSocketNotifier>

#include <csignal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

volatile std::sig_atomic_t stopRequested = 0;

#ifdef Q_OS_UNIX
// The self-pipe: made once, before the handlers, and never closed (a handler may still write).
int wakeRead = -1;
volatile std::sig_atomic_t wakeWrite = -1;

bool MakeWakePipe()
{
    if (wakeRead >= 0)
        return true;
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    for (const int fd : fds) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    wakeRead = fds[0];
    wakeWrite = fds[1];
    return true;
}

// Every live watcher, told from the one notifier on the pipe: two notifiers on one descriptor
// would race for its byte.
QList<StopRequestWatcher *> &Watchers()
{
    static QList<StopRequestWatcher *> watchers;
    return watchers;
}
QSocketNotifier *wakeNotifier = nullptr;
#endif

extern "C" void OnStopSignal(int signal)
{
    stopRequested = 1;
    std::signal(signal, SIG_DFL);
#ifdef Q_OS_UNIX
    if (wakeWrite >= 0) {
        const int saved = errno;
        const char byte = 1;
        // A full pipe already holds a wake-up; nothing more to say.
        [[maybe_unused]] const ssize_t written = ::write(wakeWrite, &byte, 1);
        errno = saved;
    }
#endif
}

} // namespace

bool StopRequested()
{
    return stopRequested != 0;
}

void InstallStopSignalHandlers()
{
#ifdef Q_OS_UNIX
    MakeWakePipe();
#endif
    std::signal(SIGTERM, OnStopSignal);
    std::signal(SIGINT, OnStopSignal);
}

bool StopRequestWatcher::WokenBySignal()
{
#ifdef Q_OS_UNIX
    return MakeWakePipe();
#else
    return false;
#endif
}

StopRequestWatcher::StopRequestWatcher(QObject *parent) : QObject(parent)
{
    InstallStopSignalHandlers();
#ifdef Q_OS_UNIX
    if (WokenBySignal()) {
        Watchers().append(this);
        if (!wakeNotifier) {
            wakeNotifier = new QSocketNotifier(wakeRead, QSocketNotifier::Read);
            QObject::connect(wakeNotifier, &QSocketNotifier::activated, [] {
                char bytes[16];
                while (::read(wakeRead, bytes, sizeof bytes) > 0) {
                }
                // A copy: a watcher told may delete another.
                const QList<StopRequestWatcher *> told = Watchers();
                for (StopRequestWatcher *watcher : told) {
                    if (Watchers().contains(watcher))
                        watcher->Check();
                }
            });
        }
        // A signal that came before this watcher is told from the event loop, as one that comes later.
        if (StopRequested())
            QMetaObject::invokeMethod(this, &StopRequestWatcher::Check, Qt::QueuedConnection);
        return;
    }
#endif
    connect(&poll_, &QTimer::timeout, this, &StopRequestWatcher::Check);
    poll_.start(200);
    if (StopRequested())
        QMetaObject::invokeMethod(this, &StopRequestWatcher::Check, Qt::QueuedConnection);
}

StopRequestWatcher::~StopRequestWatcher()
{
#ifdef Q_OS_UNIX
    Watchers().removeAll(this);
    if (Watchers().isEmpty() && wakeNotifier) {
        // Possibly from inside the notifier's own signal: off now, gone later.
        wakeNotifier->setEnabled(false);
        wakeNotifier->deleteLater();
        wakeNotifier = nullptr;
    }
#endif
}

void StopRequestWatcher::Check()
{
    if (!StopRequested() || told_)
        return;
    told_ = true;
    poll_.stop();
    emit Stopped();
}
