/*
 * Runs a ReadingLog on a low-priority thread of its own, so disk writes never stall the calling
 * thread. Open blocks until the worker has opened the log. Append queues each cycle to the worker
 * and posts its outcome back, where it either adds to the kept count or closes the writer. Close
 * queues the log's deletion without waiting. generation_ ties each result to the Open it was
 * queued under, and pending_ bounds the cycles queued but not yet answered.
 */
#include "store/reading_log_writer.h"

#include <QCoreApplication>

#include <algorithm>

ReadingLogWriter::ReadingLogWriter(QObject *parent) : QObject(parent)
{
    thread_.setObjectName(QStringLiteral("mv3-reading-log"));
    worker_ = new QObject;
    worker_->moveToThread(&thread_);
    // The worker object lives on the thread and is deleted there once the thread's event loop
    // finishes.
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start(QThread::LowPriority);
}

ReadingLogWriter::~ReadingLogWriter()
{
    Close();
    // What was handed over is written, and the log closed on its own thread, before it ends.
    QMetaObject::invokeMethod(
        worker_,
        [this] {
            delete log_;
            log_ = nullptr;
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

bool ReadingLogWriter::Open(const QString &path, QString *error, qint64 pageLimit)
{
    Close();
    bool ok = false;
    QString why;
    qint64 count = 0;
    QMetaObject::invokeMethod(
        worker_,
        [&] {
            log_ = new ReadingLog;
            // A page limit of zero or less leaves the log unbounded.
            ok = log_->Open(path, &why) && (pageLimit <= 0 || log_->SetPageLimit(pageLimit, &why));
            if (ok) {
                count = log_->ReadingCount();
            } else {
                delete log_;
                log_ = nullptr;
            }
        },
        Qt::BlockingQueuedConnection);
    if (!ok) {
        *error = why;
        return false;
    }
    open_ = true;
    path_ = path;
    kept_ = count;
    pending_ = 0;
    // Results of cycles queued before this Open carry an older generation and are dropped on
    // arrival.
    ++generation_;
    return true;
}

void ReadingLogWriter::Close()
{
    if (!open_)
        return;
    open_ = false;
    ++generation_;
    pending_ = 0;
    // Queued after every cycle handed over: they are written first. Not waited for, so that a
    // disk that stopped answering cannot hold up the window; the next Open (or the end) waits.
    QMetaObject::invokeMethod(worker_, [this] {
        delete log_;
        log_ = nullptr;
    });
}

void ReadingLogWriter::Append(const QList<LoggedReading> &cycle)
{
    if (!open_ || cycle.isEmpty())
        return;
    // When the worker falls behind, the writer is closed instead of letting queued cycles grow
    // without bound.
    if (pending_ >= MaxPendingCycles) {
        Fail(QCoreApplication::translate("ReadingLog", "Žurnalo failas nespėja įrašyti: laukia ciklų %1").arg(pending_));
        return;
    }
    ++pending_;
    const int generation = generation_;
    jobs_.ref();
    QMetaObject::invokeMethod(worker_, [this, cycle, generation] {
        if (!log_) {
            jobs_.deref();
            return;
        }
        QString why;
        int added = 0;
        const bool ok = log_->AppendCycle(cycle, &why, &added);
        jobs_.deref();
        // The result is posted back to the writer's own thread, so pending_, kept_ and generation_
        // are only touched there.
        QMetaObject::invokeMethod(this, [this, ok, why, added, generation] {
            if (generation != generation_)
                return;
            pending_ = std::max(0, pending_ - 1);
            if (!ok) {
                Fail(why);
                return;
            }
            kept_ += added;
            emit Written(kept_);
        });
    });
}

void ReadingLogWriter::Fail(const QString &error)
{
    // Closed before the signal is emitted, so any Append made by its receivers is ignored.
    Close();
    emit Failed(error);
}
