#pragma once
// Backups of a fleet's converters: plain files a person can read and keep under version control.
//   STORE/<name>_<factory number>/<yyyy-MM-ddTHH-mm-ss>.json
// one folder per converter, keyed by its factory number (a converter renamed in the inventory
// keeps its history: the folder is renamed with it), one profile file per backup, in the format
// the window saves. A backup is written only when something differs from the newest one.

#include "core/converter_profile.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

struct BackupEntry {
    QString path;
    QDateTime at;        // from the file's name
};

struct BackupOutcome {
    bool written = false;                       // a new file (the first, or something changed)
    QString path;                               // the new file, or the newest one when unchanged
    QList<ProfileDifference> changes;           // since the newest backup before this one
    bool first = false;                         // no earlier backup of this converter
    QString error;                              // nothing written: why
};

// One store may serve a whole fleet, from several threads at once: its folders are listed once and
// kept in an index, so that each converter's backup does not scan the store again.
class BackupStore {
public:
    explicit BackupStore(QString root);

    // Keeps `profile` (read from the converter with factory number `factory`) under `name`.
    // Safe to call from several threads for different converters.
    BackupOutcome Keep(const QString &name, uint32_t factory, const ConverterProfile &profile,
                       const QDateTime &now = QDateTime::currentDateTime());

    // The converter's backups, oldest first; found by inventory name or by factory number.
    QList<BackupEntry> History(const QString &nameOrFactory) const;

    // A name as it can stand in a file name on every system the tool runs on.
    static QString SafeName(const QString &name);

private:
    // The converter's folder (empty when none yet), made or renamed to `wanted` as needed; false
    // with the reason in *error.
    bool FolderFor(uint32_t factory, const QString &wanted, QString *folder, QString *error);
    QString root_;
    QMutex mutex_;                           // guards the index and the folders' making and renaming
    bool indexed_ = false;
    QHash<uint32_t, QString> folders_;       // factory number -> its folder's name
};
