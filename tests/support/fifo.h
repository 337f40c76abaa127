#pragma once
// A named pipe and a reader of it that never waits, for the tests of the traffic log written to
// a pipe. A reader may also come to the rescue of a writer stuck in its open (the open of a pipe
// waits for a reader unless asked not to), so that a test of such a writer fails instead of
// hanging. POSIX; header only, for tests.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

class Fifo {
public:
    explicit Fifo(const QString &path) : path_(path)
    {
        made_ = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    }
    ~Fifo()
    {
        CancelRescue();
        CloseReader();
        if (rescueFd_ >= 0)
            ::close(rescueFd_);
    }
    Fifo(const Fifo &) = delete;
    Fifo &operator=(const Fifo &) = delete;

    bool Made() const { return made_; }
    QString Path() const { return path_; }

    bool OpenReader()
    {
        CloseReader();
        fd_ = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        return fd_ >= 0;
    }
    void CloseReader()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        partial_.clear();
    }

    // The whole lines that came since the last call; takes at most `maxBytes` from the pipe.
    QStringList ReadLines(qsizetype maxBytes = 1 << 24)
    {
        QStringList lines;
        if (fd_ < 0)
            return lines;
        char buffer[4096];
        qsizetype taken = 0;
        while (taken < maxBytes) {
            const ssize_t n = ::read(fd_, buffer, size_t(std::min<qsizetype>(sizeof buffer, maxBytes - taken)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;   // nothing more now (EAGAIN), or no writer (0)
            partial_.append(buffer, n);
            taken += n;
        }
        qsizetype end;
        while ((end = partial_.indexOf('\n')) >= 0) {
            lines << QString::fromUtf8(partial_.left(end));
            partial_.remove(0, end + 1);
        }
        return lines;
    }

    // After `ms` without CancelRescue, a reader opens the pipe (and stays) so that a writer
    // waiting in its open goes on.
    void RescueAfter(int ms)
    {
        CancelRescue();
        cancelled_ = false;
        rescued_ = false;
        rescue_ = std::thread([this, ms] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            while (!cancelled_ && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!cancelled_) {
                rescueFd_ = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                rescued_ = true;
            }
        });
    }
    // Ends the rescue; true when it had to come.
    bool CancelRescue()
    {
        cancelled_ = true;
        if (rescue_.joinable())
            rescue_.join();
        return rescued_;
    }

private:
    QString path_;
    bool made_ = false;
    int fd_ = -1;
    QByteArray partial_;
    std::thread rescue_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> rescued_{false};
    int rescueFd_ = -1;
};
