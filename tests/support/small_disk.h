#pragma once
// A small disk of its own for a test (a tmpfs mounted on a temporary folder), to fill up or to
// make read-only, and taken away again at the end. Mounting needs the right to (root on these
// machines); where it is missing, Problem() says why and the test skips.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class SmallDisk {
public:
    explicit SmallDisk(int kilobytes = 256)
    {
#ifdef Q_OS_LINUX
        if (!folder_.isValid()) {
            problem_ = QStringLiteral("no temporary folder");
            return;
        }
        const int code = Run({QStringLiteral("mount"), QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                              QStringLiteral("size=%1k").arg(kilobytes), QStringLiteral("tmpfs"), folder_.path()},
                             &problem_);
        mounted_ = code == 0;
        if (!mounted_ && problem_.isEmpty())
            problem_ = QStringLiteral("mount failed");
#else
        Q_UNUSED(kilobytes);
        problem_ = QStringLiteral("a tmpfs needs Linux");
#endif
    }
    ~SmallDisk()
    {
        if (mounted_)
            Run({QStringLiteral("umount"), QStringLiteral("-l"), folder_.path()}, nullptr);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    // Empty when the disk is there; else why not (for QSKIP).
    QString Problem() const { return mounted_ ? QString() : QStringLiteral("cannot mount a small tmpfs: ") + problem_; }
    QString Path(const QString &name) const { return QDir(folder_.path()).filePath(name); }

    // Takes every byte left (a file that grows until the disk says it is full).
    void Fill()
    {
        QFile filler(Path(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::Append))
            return;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        // The last page may have room for a few bytes: those go too.
        while (filler.write("f", 1) == 1 && filler.flush()) {
        }
    }
    // Room again.
    void Free() { QFile::remove(Path(QStringLiteral(".filler"))); }

    bool MakeReadOnly()
    {
        return Run({QStringLiteral("mount"), QStringLiteral("-o"), QStringLiteral("remount,ro"), folder_.path()}, nullptr) == 0;
    }

private:
    static int Run(const QStringList &command, QString *error)
    {
        QProcess process;
        process.start(command.first(), command.mid(1));
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(1000);
            if (error)
                *error = process.errorString();
            return -1;
        }
        if (error)
            *error = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QTemporaryDir folder_;
    bool mounted_ = false;
    QString problem_;
};
