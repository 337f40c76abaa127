// mv3sim: the simulated MV-3 converter as a program. See --help.

#include "server/sim_options.h"
#include "server/sim_server.h"

#include <QCoreApplication>
#include <cstdio>
#include <memory>
#include <vector>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#else
#include <csignal>
#endif

namespace {

void Print(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

#ifdef Q_OS_UNIX
// A signal handler may only write to a pipe; the event loop reads it and quits.
int stopPipe[2] = {-1, -1};

void OnStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(stopPipe[1], &byte, 1);
}

void QuitOnStopSignals(QCoreApplication *app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, stopPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(stopPipe[0], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [app, notifier] {
        notifier->setEnabled(false);
        app->quit();
    });
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}
#else
void OnStopSignal(int)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), "quit", Qt::QueuedConnection);
}

void QuitOnStopSignals(QCoreApplication *)
{
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
}
#endif

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mv3sim"));

    SimOptions options;
    QString text;
    switch (ParseSimOptions(QCoreApplication::arguments(), &options, &text)) {
    case OptionsResult::Help:
        Print(stdout, text.trimmed());
        return 0;
    case OptionsResult::Error:
        Print(stderr, QStringLiteral("mv3sim: %1\nTry 'mv3sim --help'.").arg(text));
        return 2;
    case OptionsResult::Run:
        break;
    }

    SystemSimClock clock;
    std::vector<std::unique_ptr<SimServer>> servers;
    for (int i = 0; i < options.converters; ++i) {
        servers.push_back(std::make_unique<SimServer>(FleetMemberOptions(options, i), &clock));
        QString error;
        const bool started = options.gateway && i > 0 ? servers.back()->StartBehind(servers.front().get(), &error)
                                                      : servers.back()->Start(&error);
        if (!started) {
            Print(stderr, QStringLiteral("mv3sim: %1").arg(error));
            return 1;
        }
    }
    QuitOnStopSignals(&app);
    for (const auto &server : servers) {
        for (const QString &line : server->Banner())
            Print(stdout, line);
        if (options.gateway)
            break;
    }
    if (options.gateway)
        Print(stdout, QStringLiteral("mv3sim: %1 converters behind it").arg(options.converters));
    const int code = app.exec();
    for (const auto &server : servers)
        server->Stop();
    for (const QString &line : servers.front()->ConnectionsSaid())
        Print(stdout, line);
    Print(stdout, QStringLiteral("mv3sim: stopped"));
    return code;
}
