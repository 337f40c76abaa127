// The main window's side of the traffic log: the menu entry opens its window, --traffic-log
// starts its file, and the component reports to it only while one of them takes the lines.

#include "app/main_window.h"
#include "monitor/traffic_log.h"
#include "monitor/traffic_log_window.h"

#include <QDir>
#include <QTimer>

void TForm1::ShowTrafficLog()
{
    if (!trafficLog_)
        trafficLog_ = std::make_unique<TrafficLog>();
    if (!RysioZurnalas) {
        RysioZurnalas = new TTrafficLogWindow(trafficLog_.get(), this);
        RysioZurnalas->AskFileName = [this](const FileQuestion &question) {
            return AskFileName(question, RysioZurnalas);
        };
        RysioZurnalas->ShowError = [this](const QString &text, const QString &informative) {
            ShowError(text, informative);
        };
        RysioZurnalas->OnClosed = [this] { ListenToTraffic(false); };
    }
    ListenToTraffic(true);
    RysioZurnalas->show();
    RysioZurnalas->raise();
    RysioZurnalas->activateWindow();
}

void TForm1::ListenToTraffic(bool windowOpen)
{
    const bool listen = trafficLog_ && (windowOpen || trafficLog_->FileOpen());
    MB->SetTrafficObserver(listen ? trafficLog_.get() : nullptr);
}

void TForm1::StartTrafficLogFile(const QString &path)
{
    if (!trafficLog_)
        trafficLog_ = std::make_unique<TrafficLog>();
    const QString shown = QDir::toNativeSeparators(path);
    QString why;
    if (!trafficLog_->StartFile(path, &why)) {
        ShowError(tr("Nepavyko atverti ryšio žurnalo failo %1").arg(shown),
                  tr("Patikrinkite, ar aplankas yra ir ar į jį galima rašyti (%1).").arg(why));
        return;
    }
    trafficLog_->OnFileError = [this, shown](const QString &error) {
        // This runs inside the component's report of a line: the rest waits for the event loop.
        QTimer::singleShot(0, this, [this, shown, error] {
            ListenToTraffic(RysioZurnalas && RysioZurnalas->isVisible());
            ShowErrorOnce(QStringLiteral("traffic-log"),
                          tr("Nepavyko rašyti į ryšio žurnalo failą %1").arg(shown),
                          tr("Į failą daugiau nerašoma. Patikrinkite, ar diske yra vietos (%1).")
                              .arg(error));
        });
    };
    ListenToTraffic(false);
}
