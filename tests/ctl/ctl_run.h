#pragma once
// mv3ctl run as a script runs it: its exit status and what it wrote to each stream.

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

struct CtlRun {
    int code = -1;       // -1: it crashed or did not end in time (then killed)
    QString out;
    QByteArray outBytes;   // as written (a byte order mark is not dropped here)
    QString err;
};

inline QString CtlPath()
{
    return QDir(qEnvironmentVariable("MV3_BIN_DIR")).filePath(QStringLiteral("mv3ctl"));
}

inline CtlRun RunCtlProcess(const QStringList &arguments, int timeoutMs,
                            const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(CtlPath(), arguments);
    CtlRun run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        return run;
    }
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.outBytes = process.readAllStandardOutput();
    run.out = QString::fromUtf8(run.outBytes);
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
