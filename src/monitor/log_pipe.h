#pragma once
// Lines to a named pipe or another file that is not a regular one (a terminal, a device), written
// without ever holding up the caller, who is the user interface thread:
//  - opening does not wait for a reader: with none, the pipe waits for one, and every line
//    written meanwhile asks again (lines before a reader came are not kept);
//  - a reader that falls behind loses whole lines (the count is kept) once a bounded buffer is
//    full, instead of stopping the program;
//  - a reader that goes away is waited for again, without the signal that would end the program
//    (the program ignores it, see IgnoreBrokenPipes).
// On systems without such files (Windows) nothing is handled here and the caller opens the path
// as a plain file.

#include <QByteArray>
#include <QString>

class LogPipe {
public:
    // Where the pipe stands after an open or a write.
    enum class State {
        Closed,     // not opened, or given up after an error
        NoReader,   // nobody reads it (yet, or any more): lines are dropped until one does
        Writing     // a reader is there (or the file is a device that takes writes)
    };
    enum class Outcome {
        Written,    // on its way (written, or held until the reader takes more)
        Dropped,    // the reader falls behind and the buffer is full: the line is lost
        NoReader,   // nobody reads: the line is lost
        ReaderGone, // the reader went away at this line: lost, and a new reader is waited for
        Failed      // a write error: the pipe is closed (the reason in *error)
    };

    LogPipe() = default;
    ~LogPipe();
    LogPipe(const LogPipe &) = delete;
    LogPipe &operator=(const LogPipe &) = delete;

    // True for a path that exists and is neither a regular file nor a folder, on a system where
    // such files are written through here.
    static bool Handles(const QString &path);

    // Opens the path without waiting for a reader. False with the reason when it cannot be
    // opened at all; true (State NoReader) when nobody reads it yet.
    bool Open(const QString &path, QString *error);
    Outcome Write(const QByteArray &line, QString *error);
    State CurrentState() const { return state_; }
    // Lines lost since the pipe was opened because the reader fell behind.
    quint64 Dropped() const { return dropped_; }

    // The most bytes held for a reader that falls behind, on top of what the system holds.
    static constexpr qsizetype MaxHeldBytes = 64 * 1024;

private:
    bool TryOpen(QString *error);
    // Writes what is held, as far as the reader takes it; false after an error (state changed).
    Outcome Flush(QString *error);
    void CloseDescriptor();

    QString path_;
    int fd_ = -1;
    State state_ = State::Closed;
    QByteArray held_;
    quint64 dropped_ = 0;
};

// Writing to a pipe whose reader went away must end in an error, not in the signal that ends the
// process by default. Called once at start-up; nothing to do where there is no such signal.
void IgnoreBrokenPipes();
