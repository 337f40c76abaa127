#pragma once
// The reading log written on a thread of its own: the window hands each cycle's new readings over
// and goes on at once, so that neither the SQLite work nor a slow disk holds up the replies.
// What the thread could not keep comes back as Failed, once; the log is closed then.

#include "store/reading_log.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QAtomicInt>
#include <QThread>

class ReadingLogWriter : public QObject {
    Q_OBJECT
public:
    // Cycles handed over and not yet written beyond which the log is given up as stuck (a disk
    // that no longer answers), rather than holding every cycle in memory.
    static constexpr int MaxPendingCycles = 64;

    explicit ReadingLogWriter(QObject *parent = nullptr);
    ~ReadingLogWriter() override;

    // Opens (or creates) the log on the writer's thread and waits for it. False with the reason,
    // the file left as it was. pageLimit: see ReadingLog::SetPageLimit (0: none).
    bool Open(const QString &path, QString *error, qint64 pageLimit = 0);
    // Writes what was handed over, then closes, on the writer's thread (not waited for).
    void Close();
    bool IsOpen() const { return open_; }
    QString Path() const { return path_; }

    // One cycle, in one transaction, on the writer's thread.
    void Append(const QList<LoggedReading> &cycle);
    // Readings the log holds (counted when opened, then as cycles are written).
    qint64 Kept() const { return kept_; }
    int Pending() const { return pending_; }
    // The writer's thread still has work of a log since closed (a disk that stopped answering):
    // an Open now would wait for it.
    bool Busy() const { return jobs_.loadAcquire() > 0; }

signals:
    // A cycle is in the file; `kept`: how many readings the log holds now.
    void Written(qint64 kept);
    // The log could not take a cycle (a full disk, a file gone, a disk stuck): it is closed.
    void Failed(const QString &error);

private:
    void Fail(const QString &error);
    QThread thread_;
    QObject *worker_ = nullptr;   // lives on thread_
    ReadingLog *log_ = nullptr;   // used on thread_ only
    bool open_ = false;
    QString path_;
    qint64 kept_ = 0;
    int pending_ = 0;
    int generation_ = 0;          // results of a log since closed are dropped
    QAtomicInt jobs_;             // work handed to the thread and not yet done there
};
