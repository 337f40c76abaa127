#include "monitor/log_pipe.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

void IgnoreBrokenPipes()
{
#ifdef Q_OS_UNIX
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

LogPipe::~LogPipe()
{
    CloseDescriptor();
}

bool LogPipe::Handles(const QString &path)
{
#ifdef Q_OS_UNIX
    const QFileInfo info(path);
    return info.exists() && !info.isFile() && !info.isDir();
#else
    Q_UNUSED(path);
    return false;
#endif
}

bool LogPipe::Open(const QString &path, QString *error)
{
    CloseDescriptor();
    path_ = path;
    held_.clear();
    dropped_ = 0;
    IgnoreBrokenPipes();
    if (!TryOpen(error)) {
        state_ = State::Closed;
        return false;
    }
    return true;
}

bool LogPipe::TryOpen(QString *error)
{
#ifdef Q_OS_UNIX
    // Non-blocking: a pipe's open does not wait for a reader, a terminal's does not wait for its
    // line, and no write waits for a reader that does not read. Appending: should the path have
    // become a regular file meanwhile, nothing in it is overwritten.
    const QByteArray name = QFile::encodeName(path_);
    int fd;
    do {
        fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
        fd_ = fd;
        state_ = State::Writing;
        return true;
    }
    if (errno == ENXIO) {   // a pipe nobody reads
        state_ = State::NoReader;
        return true;
    }
    if (error)
        *error = qt_error_string(errno);
    return false;
#else
    if (error)
        *error = QStringLiteral("not supported");
    return false;
#endif
}

LogPipe::Outcome LogPipe::Write(const QByteArray &line, QString *error)
{
    if (state_ == State::Closed)
        return Outcome::Failed;
    if (state_ == State::NoReader) {
        // Asked again at every line, so a reader that comes gets the lines from then on.
        if (!TryOpen(error)) {
            state_ = State::Closed;
            return Outcome::Failed;
        }
        if (state_ == State::NoReader)
            return Outcome::NoReader;
    }
    // Lines go whole or not at all: what the reader has not taken yet goes first.
    if (held_.size() + line.size() > MaxHeldBytes) {
        const Outcome flushed = Flush(error);
        if (flushed != Outcome::Written)
            return flushed;
        if (held_.size() + line.size() > MaxHeldBytes) {
            ++dropped_;
            return Outcome::Dropped;
        }
    }
    held_ += line;
    return Flush(error);
}

LogPipe::Outcome LogPipe::Flush(QString *error)
{
#ifdef Q_OS_UNIX
    qsizetype done = 0;
    while (done < held_.size()) {
        const ssize_t n = ::write(fd_, held_.constData() + done, size_t(held_.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;   // the reader has not caught up: the rest waits for the next line
        if (n < 0 && errno == EPIPE) {
            CloseDescriptor();
            held_.clear();
            state_ = State::NoReader;
            return Outcome::ReaderGone;
        }
        if (error)
            *error = n < 0 ? qt_error_string(errno) : QStringLiteral("write returned 0");
        CloseDescriptor();
        held_.clear();
        state_ = State::Closed;
        return Outcome::Failed;
    }
    held_.remove(0, done);
    return Outcome::Written;
#else
    Q_UNUSED(error);
    return Outcome::Failed;
#endif
}

void LogPipe::CloseDescriptor()
{
#ifdef Q_OS_UNIX
    if (fd_ >= 0)
        ::close(fd_);
#endif
    fd_ = -1;
}
