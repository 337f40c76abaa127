#pragma once
// Two linked pseudo-terminals made by socat: a serial line without hardware. Header-only, so the
// end-to-end tests can use it too.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class SocatPair {
public:
    SocatPair() = default;
    SocatPair(const SocatPair &) = delete;
    SocatPair &operator=(const SocatPair &) = delete;
    ~SocatPair() { Stop(); }

    // Starts socat and waits (bounded) until both ends exist.
    bool Start(QString *error)
    {
        if (!dir_.isValid()) {
            *error = QStringLiteral("no temporary directory");
            return false;
        }
        // Qt locks a serial port by its file name: names unique to this process keep parallel
        // tests apart.
        static int counter = 0;
        const QString stem = QStringLiteral("mv3-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        a_ = dir_.filePath(stem + QStringLiteral("-a"));
        b_ = dir_.filePath(stem + QStringLiteral("-b"));
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral("socat"),
                       {QStringLiteral("-d"), QStringLiteral("-d"),
                        QStringLiteral("pty,raw,echo=0,link=") + a_,
                        QStringLiteral("pty,raw,echo=0,link=") + b_});
        if (!process_.waitForStarted(5000)) {
            *error = QStringLiteral("socat did not start: ") + process_.errorString();
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        while (!(QFileInfo::exists(a_) && QFileInfo::exists(b_))) {
            if (clock.elapsed() > 5000 || process_.state() != QProcess::Running) {
                *error = QStringLiteral("socat made no pty pair: ") + QString::fromLocal8Bit(process_.readAll());
                return false;
            }
            QTest::qWait(20);
        }
        return true;
    }

    void Stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }

    QString A() const { return a_; }
    QString B() const { return b_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString a_;
    QString b_;
};
