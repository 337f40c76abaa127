#pragma once
// Reading and writing the operator's small files (profiles, CSV tables). A file picked in a
// dialog may be anything: a directory, a device, a pipe that never ends, a huge file. Only a
// regular file of a sane size is read, and a write replaces the file whole or not at all.

#include <QByteArray>
#include <QString>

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
