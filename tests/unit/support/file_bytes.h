#pragma once
// Whole-file reads and writes for the tests that check what a save leaves on disk.

#include <QByteArray>
#include <QFile>
#include <QString>

// "<unreadable>" instead of empty bytes, so that a failed comparison shows what went wrong.
inline QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<unreadable>");
    return file.readAll();
}

inline bool WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The line ending IniFile writes when the file has no endings of its own to follow.
inline QByteArray PlatformEnding()
{
#ifdef Q_OS_WIN
    return QByteArrayLiteral("\r\n");
#else
    return QByteArrayLiteral("\n");
#endif
}
