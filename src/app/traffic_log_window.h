#pragma once
// The window of the traffic log ("Ryšio žurnalas"): rows over the log's ring with pause, a
// filter by outcome, copying the selected lines and saving all of them to a file. A window of its
// own beside the main window, which opens it and owns it.

#include "app/traffic_log_view.h"
#include "monitor/traffic_log.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
struct FileQuestion;

// The log's ring as table rows. Rows follow the ring a little behind it: what the log adds or
// changes is taken in as soon as no request waits for its answer (in the same turn of the event
// loop as the last answer), and while requests follow each other at most every SyncIntervalMs,
// so that a burst of replies costs one update of the view, not one per line. While the log's
// window is not the active one (the operator works in the main window beside it), a long burst
// is taken in at most every InactiveSyncIntervalMs.
class TrafficLogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int SyncIntervalMs = 50;
    static constexpr int InactiveSyncIntervalMs = 500;
    explicit TrafficLogModel(TrafficLog *log, QObject *parent = nullptr);
    ~TrafficLogModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Null when the ring no longer holds the row's line.
    const TrafficLine *LineAt(int row) const;
    // Takes in now what the log added or changed.
    void Sync();
    // After the log was cleared.
    void Reset();
    // How long a burst may run before its lines are taken in.
    void SetSyncInterval(int ms) { syncTimer_.setInterval(ms); }

private:
    void ScheduleSync();

    TrafficLog *log_;
    QFont frameFont_;          // the frame column's, looked up once
    quint64 shownFirst_ = 0;   // the rows show the log's lines [shownFirst_, shownEnd_)
    quint64 shownEnd_ = 0;
    bool changed_ = false;     // lines in [changedLow_, changedHigh_] took their outcome
    quint64 changedLow_ = 0;
    quint64 changedHigh_ = 0;
    QTimer syncTimer_;
    bool quietCheckQueued_ = false;
};

class TrafficFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void SetFilter(TrafficFilter filter);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    TrafficFilter filter_ = TrafficFilter::All;
};

class TTrafficLogWindow : public QWidget {
    Q_OBJECT
public:
    explicit TTrafficLogWindow(TrafficLog *log, QWidget *parent = nullptr);
    ~TTrafficLogWindow() override;

    QPushButton *BtPristabdyti = nullptr;   // checkable: pauses the log
    QComboBox *CbRodyti = nullptr;          // the filter, in TrafficFilter order
    QPushButton *BtKopijuoti = nullptr;
    QPushButton *BtIssaugoti = nullptr;
    QPushButton *BtIsvalyti = nullptr;
    QLabel *LbEilutes = nullptr;            // how many lines, and what a pause passed over
    QLabel *LbFailas = nullptr;             // the file given with --traffic-log
    QLabel *LbPranesimas = nullptr;         // what the last copy or save did
    TrafficLogView *TvZurnalas = nullptr;

    TrafficLogModel *Model() const { return model_; }

    // The selected lines as text, in the order shown, one a line.
    QString SelectedText() const;
    void CopySelected();
    // Asks for a file name and writes every line the ring holds, whatever the filter.
    void SaveAll();
    void ClearLog();
    void SetPaused(bool paused);

    // Provided by the main window: file names are asked and errors shown as everywhere else.
    std::function<QString(const FileQuestion &)> AskFileName;
    std::function<void(const QString &text, const QString &informative)> ShowError;
    // The window was closed by the operator.
    std::function<void()> OnClosed;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void UpdateStatus();
    // Every line shows the log's own rows; a filter, its rows.
    void ShowFilter(TrafficFilter filter);
    // The log's row shown as `row` (-1 for none).
    int SourceRow(int row) const;

    TrafficLog *log_;
    TrafficLogModel *model_;
    TrafficFilterModel *filter_;
    qsizetype measuredStatusLength_ = 0;
    QTimer statusTimer_;
};
