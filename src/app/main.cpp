// mv3konfig: configures and watches an MV-3 converter over Modbus RTU or TCP.

#include "app/application.h"
#include "app/main_window.h"
#include "app/fleet_window.h"
#include "app/screenshot.h"
#include "app/stop_signals.h"
#include "core/mqtt_options.h"
#include "core/ui_language.h"
#include "core/exception_text.h"
#ifdef MV3_WITH_MQTT
#include "publish/mqtt_publisher.h"
#endif

#include <QCommandLineParser>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTranslator>
#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>
#include <optional>

namespace {

// Built once the interface language is installed, so that --help speaks it.
struct Options {
    QCommandLineOption config{
        QStringLiteral("config"),
        QCoreApplication::translate("Main", "Naudoti nustatymų failą <path> vietoj konfig.ini šalia programos ar "
                                            "naudotojo nustatymų aplanke."),
        QStringLiteral("path")};
    QCommandLineOption screenshot{
        QStringLiteral("screenshot"),
        QCoreApplication::translate("Main", "Įrašyti lango PNG vaizdą į <file>, kai nurims pirmieji apsikeitimai su "
                                            "keitikliu, ir baigti darbą."),
        QStringLiteral("file")};
    QCommandLineOption page{
        QStringLiteral("page"),
        QCoreApplication::translate("Main", "Su --screenshot: rodomas puslapis kortelių tvarka: 0 Esamos reikšmės, "
                                            "1 Konfigūravimas (numatytasis), 2 Skaitiklių paieška, 3 Diagnostika."),
        QStringLiteral("n"), QStringLiteral("1")};
    QCommandLineOption lang{
        QStringLiteral("lang"),
        QCoreApplication::translate("Main", "Sąsajos kalba: lt (lietuvių) arba en (anglų). Be šios parinkties – "
                                            "lietuvių, jei tokia yra sistemos kalba, kitaip anglų."),
        QStringLiteral("lt|en")};
    QCommandLineOption trafficLog{
        QStringLiteral("traffic-log"),
        QCoreApplication::translate("Main", "Pridėti kiekvieną ryšio žurnalo eilutę (kiekvienos užklausos ir atsakymo "
                                            "kadrą šešioliktainiu pavidalu ir tai, kuo apsikeitimas baigėsi) į <file> "
                                            "nuo pat paleidimo."),
        QStringLiteral("file")};
    MqttCommandLine mqtt;
    QCommandLineOption inventory{
        QStringLiteral("inventory"),
        QCoreApplication::translate("Main", "Atidaryti keitiklių sąrašą iš inventoriaus CSV failo <file> (to paties, kurį "
                                            "skaito mv3ctl): visi keitikliai vienoje lentelėje."),
        QStringLiteral("file")};
    QCommandLineOption store{
        QStringLiteral("store"),
        QCoreApplication::translate("Main", "Su --inventory: atsarginių kopijų saugykla <dir>, kurios naujausią kiekvieno "
                                            "keitiklio kopiją rodo sąrašas."),
        QStringLiteral("dir")};
    QCommandLineOption readOnly{
        QStringLiteral("read-only"),
        QCoreApplication::translate("Main", "Tik skaitymo režimas: į keitiklį nieko nerašoma, rašymo mygtukai išjungti. "
                                            "Tą patį nustato aplinkos kintamasis MV3_READ_ONLY=1 arba sisteminio "
                                            "nustatymų failo [Prieiga] TikSkaityti=1; lange to išjungti negalima.")};
    QCommandLineOption period{
        QStringLiteral("period"),
        QCoreApplication::translate("Main", "Su --inventory: kas kiek sekundžių (10–3600, numatytasis 60) kiekvieno "
                                            "keitiklio laikrodis ir esamos reikšmės nuskaitomi iš naujo."),
        QStringLiteral("s"), QStringLiteral("60")};
    // For the idle benchmark, which starts the program as an operator does and then needs it
    // connected over TCP/IP, on a page, with the traffic log open beside it: not in --help.
    QCommandLineOption connect{QStringLiteral("connect"), QStringLiteral("connect over TCP/IP at start")};
    QCommandLineOption startPage{QStringLiteral("start-page"), QStringLiteral("the page shown first"), QStringLiteral("n")};
    QCommandLineOption openTrafficLog{QStringLiteral("open-traffic-log"), QStringLiteral("open the traffic log window")};
    Options()
    {
        for (QCommandLineOption *hidden : {&connect, &startPage, &openTrafficLog})
            hidden->setFlags(QCommandLineOption::HiddenFromHelp);
    }
};

void Describe(QCommandLineParser &parser, const Options &options)
{
    QCoreApplication::setApplicationName(QStringLiteral("mv3konfig"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MV3_VERSION));
    parser.setApplicationDescription(
        QCoreApplication::translate("Main", "Konfigūruoja ir stebi MV-3 keitiklį per Modbus RTU arba TCP."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(options.config);
    parser.addOption(options.screenshot);
    parser.addOption(options.page);
    parser.addOption(options.lang);
    parser.addOption(options.trafficLog);
    options.mqtt.AddTo(parser);
    parser.addOption(options.inventory);
    parser.addOption(options.store);
    parser.addOption(options.period);
    parser.addOption(options.connect);
    parser.addOption(options.startPage);
    parser.addOption(options.openTrafficLog);
    parser.addOption(options.readOnly);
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

// The interface language from --lang or the system's; empty (after saying why) for a --lang value
// that names no language of the program. Needs no application, so a wrong value is refused before
// a window or a display is sought.
std::optional<UiLanguage> ChosenLanguage(int argc, char *argv[])
{
    const UiLanguageChoice choice = ChooseUiLanguage(LanguageOptionValue(argc, argv), QLocale::system().uiLanguages());
    if (!choice.language)
        std::fprintf(stderr, "mv3konfig: %s\n", qUtf8Printable(choice.error));
    return choice.language;
}

// The translators `language` needs (the program's and Qt's own texts), installed on the
// application; the caller keeps them as long as the application runs.
std::unique_ptr<InstalledUiLanguage> InstallLanguage(UiLanguage language)
{
    auto installed = std::make_unique<InstalledUiLanguage>(language);
    if (installed->ProgramTranslationMissing())
        std::fprintf(stderr, "mv3konfig: the English translation is missing; the texts stay Lithuanian\n");
    return installed;
}

} // namespace

namespace {

// MV3_STARTUP_TIMING set: the moments of the start-up on standard error, in ms of the system's
// monotonic clock (QElapsedTimer's reference), for the start-up benchmark: main(), the application
// made, the window built and shown, its first paint begun and its first frame handed to the
// screen (the paint and the flush of the window's backing store are done by the time a call
// queued during the paint runs), the first request on the line and the read-back done.
class StartupTiming : public QObject {
public:
    explicit StartupTiming(TForm1 *form) : form_(form)
    {
        form->installEventFilter(this);
        poll_.setInterval(2);
        connect(&poll_, &QTimer::timeout, this, [this] {
            if (!form_->ReadBackDone())
                return;
            poll_.stop();
            Print("first-request", form_->Keitiklis->FirstSendMs(), false);
            Print("read-back-done", QDeadlineTimer::current().deadline());
        });
        poll_.start();
    }
    // With the process's CPU time so far, which a busy machine changes far less than the moments.
    static void Print(const char *what, qint64 ms, bool withCpu = true)
    {
        if (withCpu)
            std::fprintf(stderr, "mv3konfig: startup %s %lld %.1f\n", what, ms, double(std::clock()) * 1000.0 / CLOCKS_PER_SEC);
        else
            std::fprintf(stderr, "mv3konfig: startup %s %lld\n", what, ms);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            Print("painted", QDeadlineTimer::current().deadline());
            QMetaObject::invokeMethod(
                this, [] { Print("flushed", QDeadlineTimer::current().deadline()); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    TForm1 *form_;
    QTimer poll_;
    bool painted_ = false;
};

} // namespace

int main(int argc, char *argv[])
{
    const bool timing = qEnvironmentVariableIsSet("MV3_STARTUP_TIMING");
    if (timing)
        StartupTiming::Print("main", QDeadlineTimer::current().deadline());
    // The system's interface languages are read before the decimal separator is fixed below.
    const std::optional<UiLanguage> language = ChosenLanguage(argc, argv);
    if (!language)
        return 2;
    if (AsksOnlyForText(argc, argv)) {
        QCoreApplication core(argc, argv);
        const std::unique_ptr<InstalledUiLanguage> translators = InstallLanguage(*language);
        QLocale::setDefault(QLocale::c());
        const Options described;
        QCommandLineParser parser;
        Describe(parser, described);
        parser.process(core);   // prints and exits
        return 0;
    }

    TApplication app(argc, argv);
    if (timing)
        StartupTiming::Print("application", QDeadlineTimer::current().deadline());
    const std::unique_ptr<InstalledUiLanguage> translators = InstallLanguage(*language);
    // Full stop as decimal separator for the whole process, whatever the operator's locale.
    QLocale::setDefault(QLocale::c());
    const QString title = QCoreApplication::translate("Main", "MV-3 konfigūravimas");
    TApplication::setApplicationDisplayName(title);
    const Options described;
    QCommandLineParser parser;
    Describe(parser, described);
    parser.process(app);

    TFormOptions options;
    options.configPath = parser.value(described.config);
    if (parser.isSet(described.readOnly))
        options.readOnly = QCoreApplication::translate("Main", "paleista su --read-only");
    options.trafficLogPath = parser.value(described.trafficLog);
    // A broker named wrongly (or a password file others can read) is refused before any window;
    // one that cannot be reached is tried again while the tool works.
    if (const QString error = described.mqtt.Take(parser, &options.mqtt); !error.isEmpty()) {
        std::fprintf(stderr, "mv3konfig: %s\n", qUtf8Printable(error));
        return 2;
    }
    if (described.mqtt.Given(parser))
        options.mqttBroker = parser.value(described.mqtt.broker);

    if (parser.isSet(described.inventory)) {
        bool ok = false;
        const int period = parser.value(described.period).toInt(&ok);
        if (!ok || period < 10 || period > 3600) {
            std::fprintf(stderr, "mv3konfig: %s\n",
                         qUtf8Printable(QCoreApplication::translate("Main", "--period reikšmė gali būti nuo 10 iki 3600 s")));
            return 2;
        }
        QString error;
        QStringList skipped;
        const QString path = parser.value(described.inventory);
        const QList<FleetMember> members = FleetWindow::ReadInventory(path, options.configPath, &error, &skipped);
        for (const QString &line : skipped)
            std::fprintf(stderr, "mv3konfig: %s: %s\n", qUtf8Printable(path), qUtf8Printable(line));
        if (members.isEmpty()) {
            std::fprintf(stderr, "mv3konfig: %s: %s\n", qUtf8Printable(path), qUtf8Printable(error));
            return 2;
        }
        FleetWindowOptions fleet;
        fleet.form = options;
        fleet.monitor.periodMs = period * 1000;
        fleet.backupStore = parser.value(described.store);
        fleet.title = QFileInfo(path).fileName();
        if (parser.isSet(described.screenshot))
            return RunFleetScreenshot(members, fleet, parser.value(described.screenshot), -1, 1);
        FleetWindow window(members, fleet);
        if (timing) {
            QObject::connect(window.Monitor(), &FleetMonitor::FirstRoundDone, &window, [] {
                StartupTiming::Print("fleet first-round", QDeadlineTimer::current().deadline(), false);
            });
        }
        StopSignalWatcher stopWatcher;
        stopWatcher.SetWindow(&window);
        window.show();
        return TApplication::exec();
    }

    if (parser.isSet(described.screenshot)) {
        bool ok = false;
        const int page = parser.value(described.page).toInt(&ok);
        if (!ok || page < 0 || page > 3) {
            std::fprintf(stderr, "mv3konfig: %s\n",
                         qUtf8Printable(QCoreApplication::translate("Main", "--page reikšmė gali būti nuo 0 iki 3")));
            return 2;
        }
        try {
            return RunScreenshot(options, parser.value(described.screenshot), page);
        } catch (...) {
            std::fprintf(stderr, "mv3konfig: %s\n", qUtf8Printable(ExceptionText(std::current_exception())));
            return 1;
        }
    }

    StopSignalWatcher stopWatcher;
    try {
        TForm1 form(nullptr, options);
        std::unique_ptr<StartupTiming> startupTiming;
        if (timing) {
            StartupTiming::Print("constructed", QDeadlineTimer::current().deadline());
            startupTiming = std::make_unique<StartupTiming>(&form);
        }
        app.OnException = [&form](const QString &message) { form.ShowException(message); };
        stopWatcher.SetWindow(&form);
        form.show();
        if (parser.isSet(described.connect) && !form.ConnectBt->isHidden())
            form.ConnectBt->click();
        if (parser.isSet(described.startPage)) {
            const int page = parser.value(described.startPage).toInt();
            if (page >= 0 && page < form.PgMain->count())
                form.PgMain->setCurrentIndex(page);
        }
        if (parser.isSet(described.openTrafficLog)) {
            // Beside the window, which the operator goes on working in.
            form.ShowTrafficLog();
            form.activateWindow();
        }
        if (timing)
            StartupTiming::Print("shown", QDeadlineTimer::current().deadline());
        const int code = TApplication::exec();
        app.OnException = nullptr;
        return code;
    } catch (...) {
        QMessageBox::critical(nullptr, title, ExceptionText(std::current_exception()));
        return 1;
    }
}
