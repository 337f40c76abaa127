#pragma once
// The settings file a benchmark's window starts from, in the benchmark's temporary folder.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// Writes text as the settings file `name` in dir; its path, or empty when it could not be written.
inline QString WriteBenchSettings(const QTemporaryDir &dir, const QByteArray &text,
                                  const QString &name = QStringLiteral("konfig.ini"))
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return {};
    return path;
}
