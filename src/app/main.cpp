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

int main(int argc, char *argv[])
{
    // Full stop as decimal separator for the whole process, whatever the operator's locale.
    QLocale::setDefault(QLocale::c());
    TApplication::ChooseEventDispatcher();
    TApplication app(argc, argv);
    TApplication::setApplicationName(QStringLiteral("mv3konfig"));
    TApplication::setApplicationDisplayName(QStringLiteral("MV-3 konfigūravimas"));
    TApplication::setApplicationVersion(QStringLiteral(MV3_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Configures and watches an MV-3 converter over Modbus RTU or TCP."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption configOption(QStringLiteral("config"),
        QStringLiteral("Use the settings file <path> instead of konfig.ini beside the program."),
        QStringLiteral("path"));
    const QCommandLineOption screenshotOption(QStringLiteral("screenshot"),
        QStringLiteral("Save a PNG of the window to <file> once the first exchanges have settled, then exit."),
        QStringLiteral("file"));
    const QCommandLineOption pageOption(QStringLiteral("page"),
        QStringLiteral("With --screenshot: the page to show, in tab order: 0 Esamos reikšmės, "
                       "1 Konfigūravimas (default), 2 Skaitiklių paieška, 3 Diagnostika."),
        QStringLiteral("n"), QStringLiteral("1"));
    parser.addOption(configOption);
    parser.addOption(screenshotOption);
    parser.addOption(pageOption);
    parser.process(app);

    TFormOptions options;
    options.configPath = parser.value(configOption);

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
