#pragma once
// Reading and writing the operator's small files (profiles, CSV tables). A file picked in a
// dialog may be anything: a directory, a device, a pipe that never ends, a huge file. Only a
// regular file of a sane size is read, and a write replaces the file whole or not at all.

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <cstdio>
#include <memory>

// Far above any profile or meter list (250 meters take about 25 KB); anything larger is not one.
inline constexpr qint64 MaxOperatorFileBytes = 1024 * 1024;

struct FileRead {
    QByteArray bytes;
    QString error;          // empty when read; otherwise why not, in the operator's words
    bool Ok() const { return error.isEmpty(); }
};

FileRead ReadOperatorFile(const QString &path, qint64 maxBytes = MaxOperatorFileBytes);

// Writes through a temporary file renamed over the target. Empty on success, else why not.
QString WriteOperatorFile(const QString &path, const QByteArray &bytes);

// Why a write to `path` failed, in the operator's words with what to do: a full disk, a read-only
// disk, a missing folder, no right to write, or else what the system said (`systemText`).
// `needed`: about how many bytes were to be written (a disk with less room left is full).
QString WriteFailureText(const QString &path, const QString &systemText, qint64 needed = 0);

// A file kept whole: written into a temporary file beside it and renamed over the target only
// once every byte went in and was flushed and synced, so that a full disk leaves the old file (or
// none), never an empty or cut one. QSaveFile alone is not enough: its commit renames the file even
// when the last buffered bytes did not fit. A target that is not a regular file (a device such as
// /dev/null, a named pipe) is written to directly, never replaced.
class WholeFileWriter {
public:
    explicit WholeFileWriter(QString path);
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter &) = delete;
    WholeFileWriter &operator=(const WholeFileWriter &) = delete;

    // Empty on success, else why not (in the operator's words).
    QString Open();
    // Where to write; a failed write is remembered and told by Commit.
    QIODevice *Device() const;
    bool Write(const QByteArray &bytes);
    // The file under its final name, or nothing written: empty on success, else why not.
    QString Commit();
    // Nothing is kept (the temporary file is removed).
    void Cancel();

private:
    QString path_;
    std::unique_ptr<QSaveFile> save_;
    std::unique_ptr<QFile> direct_;
    qint64 written_ = 0;
    QString failed_;    // the system's words for the first write that failed
};

// Writes to standard output (or another stream) that the caller checks: false when the bytes did
// not all go out (a full disk behind a redirection, a closed pipe); *error says why.
bool WriteStream(FILE *to, const QByteArray &bytes, QString *error);
