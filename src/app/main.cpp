// mv3konfig: configures and watches an MV-3 converter over Modbus RTU or TCP.

#include "app/application.h"
#include "app/main_window.h"
#include "app/screenshot.h"
#include "app/stop_signals.h"
#include "link/exception_text.h"

#include <QCommandLineParser>
#include <QLocale>
#include <QMessageBox>
#include <cstdio>
#include <exception>

namespace {

struct Options {
    QCommandLineOption config{QStringLiteral("config"),
                              QStringLiteral("Use the settings file <path> instead of konfig.ini beside the program."),
                              QStringLiteral("path")};
    QCommandLineOption screenshot{
        QStringLiteral("screenshot"),
        QStringLiteral("Save a PNG of the window to <file> once the first exchanges have settled, then exit."),
        QStringLiteral("file")};
    QCommandLineOption page{QStringLiteral("page"),
                            QStringLiteral("With --screenshot: the page to show, in tab order: 0 Esamos reikšmės, "
                                           "1 Konfigūravimas (default), 2 Skaitiklių paieška, 3 Diagnostika."),
                            QStringLiteral("n"), QStringLiteral("1")};
    QCommandLineOption trafficLog{
        QStringLiteral("traffic-log"),
        QStringLiteral("Append every line of the traffic log (each request and reply frame in hex, and how the "
                       "exchange ended) to <file>, from start-up on."),
        QStringLiteral("file")};
};

void Describe(QCommandLineParser &parser, const Options &options)
{
    QCoreApplication::setApplicationName(QStringLiteral("mv3konfig"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MV3_VERSION));
    parser.setApplicationDescription(QStringLiteral("Configures and watches an MV-3 converter over Modbus RTU or TCP."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(options.config);
    parser.addOption(options.screenshot);
    parser.addOption(options.page);
    parser.addOption(options.trafficLog);
}

// --help and --version need no window, so they need no display either.
bool AsksOnlyForText(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-h" || arg == "--help" || arg == "-?" || arg == "--help-all" || arg == "-v" || arg == "--version")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    // Full stop as decimal separator for the whole process, whatever the operator's locale.
    QLocale::setDefault(QLocale::c());
    const Options described;
    if (AsksOnlyForText(argc, argv)) {
        QCoreApplication core(argc, argv);
        QCommandLineParser parser;
        Describe(parser, described);
        parser.process(core);   // prints and exits
        return 0;
    }

    TApplication app(argc, argv);
    TApplication::setApplicationDisplayName(QStringLiteral("MV-3 konfigūravimas"));
    QCommandLineParser parser;
    Describe(parser, described);
    parser.process(app);
    const QCommandLineOption &configOption = described.config;
    const QCommandLineOption &screenshotOption = described.screenshot;
    const QCommandLineOption &pageOption = described.page;

    TFormOptions options;
    options.configPath = parser.value(configOption);
    options.trafficLogPath = parser.value(described.trafficLog);

    if (parser.isSet(screenshotOption)) {
        bool ok = false;
        const int page = parser.value(pageOption).toInt(&ok);
        if (!ok || page < 0 || page > 3) {
            std::fprintf(stderr, "mv3konfig: --page takes 0 to 3\n");
            return 2;
        }
        try {
            return RunScreenshot(options, parser.value(screenshotOption), page);
        } catch (...) {
            std::fprintf(stderr, "mv3konfig: %s\n", qUtf8Printable(ExceptionText(std::current_exception())));
            return 1;
        }
    }

    StopSignalWatcher stopWatcher;
    try {
        TForm1 form(nullptr, options);
        app.OnException = [&form](const QString &message) { form.ShowException(message); };
        stopWatcher.SetWindow(&form);
        form.show();
        const int code = TApplication::exec();
        app.OnException = nullptr;
        return code;
    } catch (...) {
        QMessageBox::critical(nullptr, QStringLiteral("MV-3 konfigūravimas"), ExceptionText(std::current_exception()));
        return 1;
    }
}
