#include "core/stop_request.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void OnStopSignal(int signal)
{
    stopRequested = 1;
    std::signal(signal, SIG_DFL);
}

} // namespace

bool StopRequested()
{
    return stopRequested != 0;
}

void InstallStopSignalHandlers()
{
    std::signal(SIGTERM, OnStopSignal);
    std::signal(SIGINT, OnStopSignal);
}

StopRequestWatcher::StopRequestWatcher(int intervalMs, QObject *parent) : QObject(parent)
{
    InstallStopSignalHandlers();
    connect(&poll_, &QTimer::timeout, this, &StopRequestWatcher::Poll);
    poll_.start(intervalMs);
}

void StopRequestWatcher::Poll()
{
    if (!StopRequested() || told_)
        return;
    told_ = true;
    emit Stopped();
}
