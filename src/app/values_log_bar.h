#pragma once
// The bar above the current-values grid: "Įrašinėti reikšmes" keeps every new reading in the
// reading log (one transaction per values cycle, written on a thread of its own), tells where and
// how many, exports a stretch of the log to CSV and opens the trend window.

#include "store/reading_export.h"
#include "store/reading_log_writer.h"
#include "trend/trend_window.h"
#include "watch/new_readings.h"
#include "watch/reading_keeper.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class TElidedLabel;
class TForm1;

class ValuesLogBar : public QWidget {
    Q_OBJECT
public:
    // The settings file's section and key of the log file last used.
    static constexpr const char *SettingsSection = "Zurnalas";
    static constexpr const char *SettingsKey = "Failas";
    // 1 while the operator keeps logging on: the next start goes on logging into the file.
    static constexpr const char *SettingsWantedKey = "Irasineti";
    // How long a log that could not be written waits before it is tried again.
    static constexpr qint64 RetryMs = 30000;

    ValuesLogBar(TForm1 *form, QWidget *parent);
    ~ValuesLogBar() override;

    // Logging on: the file remembered (or, the first time, one the operator picks). False when
    // none was picked or the file was refused (the operator is told why).
    bool StartLogging();
    // Logging off; a reason is shown beside the box (and was told in a box).
    void StopLogging(const QString &reason = QString());
    // At start: logging goes on into the remembered file when it was on at the last close (a file
    // that cannot be opened now is tried again as after a failure).
    void ResumeAtStart();
    // The operator wants logging: while the log cannot be written it is tried again every RetryMs.
    bool Wanted() const { return wanted_; }
    // The tool's monotonic time in ms, which the retries are timed by (tests give their own).
    std::function<qint64()> ClockMs;
    bool Logging() const { return writer_.IsOpen(); }
    // Picks another log file (logging goes on into it if it was on).
    void ChooseFile();
    QString LogFile() const { return file_; }
    ReadingLogWriter &Writer() { return writer_; }
    // What keeps a cycle's readings: a broker given to it gets them too.
    ReadingKeeper &Keeper() { return keeper_; }

    // A values cycle ended: its new readings into the log and to the trend window.
    void CycleEnded();
    // The values are another converter's: every meter's next reading counts as new.
    void ValuesForgotten() { newReadings_.Reset(); }

    // "Eksportuoti žurnalą…": the operator picks a stretch and meters, then a CSV file.
    void ExportLog();
    // Writes the choice from the log file to `path` (on a thread; the window goes on meanwhile).
    bool ExportTo(const ReadingExportChoice &choice, const QString &path, QString *error, qint64 *rows = nullptr);
    // What the export dialog would offer, and where tests answer it instead.
    std::function<std::optional<ReadingExportChoice>(const QList<LoggedMeter> &meters)> ExportChoiceSink;

    // The trend window (made when first asked for), with meter `meter`'s value `quantity` added
    // when they are given (quantity -1: the meter picked, nothing added).
    // Null when the trend module cannot be loaded (the operator is told why).
    TrendWindow *ShowTrends(int meter = -1, int quantity = -1);
    TrendWindow *Trends() const { return trends_; }
    // The grid's cell the context menu was opened on (column, row), or (-1, -1).
    QPoint MenuCell() const { return menuCell_; }
    void SetMenuCell(const QPoint &cell) { menuCell_ = cell; }

    // A size limit on the log (database pages), for tests of a full disk; 0: none.
    qint64 PageLimit = 0;

    QCheckBox *Box() const { return check_; }
    QString StatusText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool OpenLog(const QString &path);
    // Opens the log again after a failure, quietly: the reason stays beside the box.
    bool TryResume();
    void RememberWanted(bool on);
    qint64 NowMs() const;
    void ShowState();
    void Remember(const QString &path);
    QString Remembered() const;
    QString AskLogFile(bool save, const QString &caption);
    std::optional<ReadingExportChoice> AskExportChoice(const QList<LoggedMeter> &meters);
    void UpdateSink();
    void FeedTrends();

    TForm1 *form_;
    QCheckBox *check_ = nullptr;
    TElidedLabel *where_ = nullptr;
    QPushButton *fileButton_ = nullptr;
    QPushButton *exportButton_ = nullptr;
    QPushButton *trendButton_ = nullptr;
    ReadingLogWriter writer_;
    NewReadings newReadings_;
    ReadingKeeper keeper_;
    QPointer<TrendWindow> trends_;
    QString file_;
    QString stopReason_;
    QElapsedTimer clock_;
    bool wanted_ = false;        // on by the operator, and not turned off since
    bool failureTold_ = false;   // a box told that logging stopped: the retries stay quiet
    bool resuming_ = false;      // opened again after a failure: its first cycle written says so
    qint64 nextTryMs_ = 0;
    bool exporting_ = false;
    QPoint menuCell_{-1, -1};
};
