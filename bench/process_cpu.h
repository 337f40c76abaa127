#pragma once
// CPU time of another process, for the benchmarks that measure a program as a user starts it.

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

// The CPU time of all the process's threads so far, ms, to the nanosecond the scheduler counts
// (the clock ticks of /proc/PID/stat are too coarse for a process at rest).
inline double ProcessCpuMsOf(qint64 pid)
{
    double ns = 0;
    const QStringList threads = QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &tid : threads) {
        QFile f(QStringLiteral("/proc/%1/task/%2/schedstat").arg(pid).arg(tid));
        if (f.open(QIODevice::ReadOnly))
            ns += f.readAll().split(' ').value(0).toDouble();
    }
    return ns / 1e6;
}
