// The main window's side of the traffic log: the menu entry opens its window, --traffic-log
// starts its file, and the component reports to it only while one of them takes the lines.

#include "app/main_window.h"
#include "monitor/log_pipe.h"
#include "monitor/traffic_log.h"
#include "app/traffic_log_window.h"
#include "widgets/elided_label.h"

#include <QDir>
#include <QTimer>
#include <cstdio>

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
    Keitiklis->SetTrafficObserver(listen ? trafficLog_.get() : nullptr);
}

void TForm1::StartTrafficLogFile(const QString &path)
{
    if (!trafficLog_)
        trafficLog_ = std::make_unique<TrafficLog>();
    const QString shown = QDir::toNativeSeparators(path);
    const bool pipe = LogPipe::Handles(path);
    QString why;
    if (!trafficLog_->StartFile(path, &why)) {
        if (pipe) {
            TellTrafficPipe(QStringLiteral("open"),
                            tr("Nepavyko atverti ryšio žurnalo failo %1: %2").arg(shown, why));
        } else {
            ShowError(tr("Nepavyko atverti ryšio žurnalo failo %1").arg(shown),
                      tr("Patikrinkite, ar aplankas yra ir ar į jį galima rašyti (%1).").arg(why));
        }
        return;
    }
    trafficLog_->OnFileError = [this, shown, pipe](const QString &error) {
        // This runs inside the component's report of a line: the rest waits for the event loop.
        QTimer::singleShot(0, this, [this, shown, error, pipe] {
            ListenToTraffic(RysioZurnalas && RysioZurnalas->isVisible());
            // On the status line and standard error in every case (the log may run with no one
            // at the window); a regular file gets a box too.
            TellTrafficPipe(QStringLiteral("write"),
                            tr("Nepavyko rašyti į ryšio žurnalo failą %1: %2. Į jį daugiau nerašoma.")
                                .arg(shown, error));
            if (pipe)
                return;
            ShowErrorOnce(QStringLiteral("traffic-log"),
                          tr("Nepavyko rašyti į ryšio žurnalo failą %1").arg(shown),
                          tr("Į failą daugiau nerašoma. %1").arg(error));
        });
    };
    trafficLog_->OnPipeTrouble = [this](TrafficLog::PipeTrouble trouble) { ShowTrafficPipeTrouble(trouble); };
    ShowTrafficPipeTrouble(trafficLog_->CurrentPipeTrouble());
    ListenToTraffic(false);
}

void TForm1::ShowTrafficPipeTrouble(TrafficLog::PipeTrouble trouble)
{
    const QString shown = QDir::toNativeSeparators(trafficLog_->FilePath());
    switch (trouble) {
    case TrafficLog::PipeTrouble::None:
        LbRysioZurnalas->SetFullText(QString());
        LbRysioZurnalas->hide();
        break;
    case TrafficLog::PipeTrouble::NoReader:
        TellTrafficPipe(QStringLiteral("no-reader"),
                        tr("Nepavyko atverti ryšio žurnalo failo %1: niekas iš jo neskaito. "
                           "Eilutės bus rašomos, kai atsiras skaitytojas.")
                            .arg(shown));
        break;
    case TrafficLog::PipeTrouble::ReaderGone:
        TellTrafficPipe(QStringLiteral("reader-gone"),
                        tr("Nepavyko rašyti į ryšio žurnalo failą %1: skaitytojas atsijungė. "
                           "Eilutės bus rašomos, kai atsiras naujas.")
                            .arg(shown));
        break;
    case TrafficLog::PipeTrouble::ReaderBehind:
        TellTrafficPipe(QStringLiteral("reader-behind"),
                        tr("Ryšio žurnalo failo %1 skaitytojas nespėja skaityti: dalis eilučių praleista.").arg(shown));
        break;
    }
}

void TForm1::TellTrafficPipe(const QString &cause, const QString &text)
{
    LbRysioZurnalas->SetFullText(text);
    LbRysioZurnalas->setToolTip(text);
    LbRysioZurnalas->show();
    // Standard error hears of each kind of trouble once; the status line keeps telling.
    const QString key = QStringLiteral("traffic-pipe:") + cause;
    if (shownCauses_.contains(key))
        return;
    shownCauses_.insert(key);
    std::fprintf(stderr, "mv3konfig: %s\n", qUtf8Printable(text));
    std::fflush(stderr);
}

void TForm1::NoteRuleChange(const QString &text, bool broken)
{
    if (!trafficLog_)
        trafficLog_ = std::make_unique<TrafficLog>();
    trafficLog_->RuleChanged(text, broken);
}
