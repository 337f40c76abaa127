#pragma once
// The fleet window: every converter of an inventory in one live table (its state and since when,
// identity, clock, meters, watch rules, last backup and answer), sorted and filtered by the
// operator, copied or exported as CSV; a converter opened from it gets a window of its own on the
// fleet's link; actions run on the selected rows.

#include "app/window_options.h"
#include "ctl/fleet_runner.h"
#include "fleet/fleet_monitor.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QTimer;
class QProgressBar;
struct ConverterProfile;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class TForm1;

// The monitor's rows as a table. Each row repaints alone when its converter tells something new.
class FleetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // What a technician looks at first comes first; the link, long and seldom needed, last.
    enum Column { Name, State, Since, Factory, Firmware, ClockOffset, Meters, MetersRead, MetersStale, RulesBroken,
                  LastAnswer, Backup, Link, ColumnCount };
    // The raw value a column sorts by.
    static constexpr int SortRole = Qt::UserRole;

    explicit FleetTableModel(FleetMonitor *monitor, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Something needs a look: the converter does not answer (or slowly), a meter is stale, a watch
    // rule is broken, or its clock is more than a minute off.
    bool Problem(int row) const;
    // The cell as shown (for the filter, the clipboard and CSV).
    QString Text(int row, int column) const;
    static QString TextOf(const FleetRow &row, int column);
    // A cell's data in a role (what data() gives for the row).
    static QVariant CellData(const FleetRow &row, int column, int role);
    // "neatsako", "atsako", ... as the state column says it.
    static QString StateText(const FleetRow &row);
    static constexpr qint64 ClockOffsetProblemSeconds = 60;
    // Rows that changed are repainted together at most this often: a fleet's answers come in
    // bursts, and each repaint of the table costs more than the answers themselves.
    static constexpr int RepaintMs = 250;
    // The rows changed since the last repaint are told now.
    void Flush();
    // The columns (a bit each) that changed in a row with the last flush that told it.
    uint32_t LastChangedColumns(int row) const;
    // The columns whose text, mark, tooltip or sort key differ between two states of a row.
    static uint32_t ChangedColumns(const FleetRow &was, const FleetRow &is);

signals:
    // Changed rows were told (the window's summary follows).
    void Repainted();

private:
    FleetMonitor *monitor_;
    QTimer *flush_ = nullptr;
    std::vector<bool> dirty_;
    std::vector<FleetRow> shown_;      // each row as last told to the view
    std::vector<uint32_t> changed_;    // its columns that changed then
    bool anyDirty_ = false;
};

// The operator's filter: a typed text anywhere in a row, and "problems only".
class FleetFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void SetText(const QString &text);
    void SetProblemsOnly(bool only);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    // Names and links sort as people read them: "Katilinė 2" before "Katilinė 10".
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    QString text_;
    bool problemsOnly_ = false;
};

struct FleetWindowOptions {
    // What each converter window is given (the boxes' sinks for tests, the settings file).
    TFormOptions form;
    FleetMonitor::Options monitor;
    // The backup store whose newest backup each row names (empty: none).
    QString backupStore;
    // The window's title (the inventory's file).
    QString title;
    // The converters are read from the start (a test sets the monitor's clock first, then starts it).
    bool start = true;
};

class FleetWindow : public QWidget {
    Q_OBJECT
public:
    FleetWindow(const QList<FleetMember> &members, const FleetWindowOptions &options, QWidget *parent = nullptr);
    ~FleetWindow() override;

    // An inventory file's converters (the same CSV mv3ctl reads), with the settings file's unit id
    // and serial line where a line names none. Empty with *error when none can be taken; lines
    // that cannot be taken are listed in *skipped.
    static QList<FleetMember> ReadInventory(const QString &path, const QString &configPath, QString *error,
                                            QStringList *skipped);

    FleetMonitor *Monitor() const { return monitor_; }
    QTableView *Table() const { return table_; }
    FleetTableModel *Model() const { return model_; }
    FleetFilter *Filter() const { return filter_; }
    // The rows on view (filtered and sorted as shown), or only the selected ones, as CSV.
    QByteArray Csv(bool selectedOnly) const;
    // The inventory row behind the table's current row (-1: none).
    int CurrentMember() const;
    // Opens converter i in a window of its own (or brings its open one forward).
    TForm1 *OpenConverter(int i);
    QList<TForm1 *> OpenWindows() const;

    // ---- Actions on the selected rows, as mv3ctl does them on a fleet ----
    enum class Action { Backup, Apply, SetClocks };
    // Asks what it needs (a store, a profile, a confirmation) and runs it; false when nothing was
    // started (nothing selected, a question answered No, a file refused).
    bool RunAction(Action action);
    // An action is under way (its progress and Cancel are shown).
    bool ActionRunning() const { return runner_ != nullptr; }
    void CancelAction();
    // Read-only (options_.form.readOnly): the actions that write shut, with the reason.
    void HoldWrites();
    // The last action's outcome per converter (in the inventory's order).
    const QList<FleetResult> &LastResults() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    void CopySelected();
    void ExportCsv();
    void ShowSummary();
    void OpenCurrent();
    void Say(const QString &text, bool problem = false);
    QList<int> SelectedMembers() const;
    // The rows name each converter's newest backup in `store` (looked up again now).
    void LookUpBackupsIn(const QString &store);
    QString AskFile(const FileQuestion &question);
    bool Ask(const ShownMessage &question);
    void Tell(const ShownMessage &message);
    // Runs one kind of job on the members, once no turn of the fleet is under way.
    void StartJobs(const QList<int> &members, const QString &what, std::function<std::unique_ptr<ConverterJob>(int)> make,
                   std::function<void()> done);
    void JobsEnded();
    void ShowResults(const QString &what);

    FleetWindowOptions options_;
    FleetMonitor *monitor_ = nullptr;
    FleetTableModel *model_ = nullptr;
    FleetFilter *filter_ = nullptr;
    QTableView *table_ = nullptr;
    QLineEdit *filterText_ = nullptr;
    QCheckBox *problemsOnly_ = nullptr;
    QSpinBox *period_ = nullptr;
    QPushButton *open_ = nullptr;
    QPushButton *copy_ = nullptr;
    QPushButton *export_ = nullptr;
    QLabel *summary_ = nullptr;
    QLabel *status_ = nullptr;
    std::vector<QPointer<TForm1>> windows_;   // by member
    QPushButton *backup_ = nullptr;
    QPushButton *apply_ = nullptr;
    QPushButton *clocks_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QProgressBar *progress_ = nullptr;
    FleetRunner *runner_ = nullptr;
    QString runningWhat_;
    std::function<void()> runnerDone_;
    QList<FleetResult> lastResults_;
    std::shared_ptr<ConverterProfile> profile_;
    QString profileName_;
};
