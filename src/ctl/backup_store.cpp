/*
 * Keeps converter profiles as timestamped JSON files, one folder per factory number under a root,
 * and writes a new file only when the profile differs from the newest one. Keep builds the wanted
 * folder name from the inventory name and factory number and gets the folder from FolderFor.
 * FolderFor indexes the root once under the mutex, then makes or renames folders. Keep then lists
 * the existing backups with BackupsIn, compares the newest with the profile and writes a new file
 * if needed. History finds a folder by name or number by scanning the root itself, not the index.
 */
#include "ctl/backup_store.h"

#include "core/file_access.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

namespace {

// The format has no ':', so it can stand in a file name on Windows; its length is used to split
// the stamp from a "-N" suffix.
const QString StampFormat = QStringLiteral("yyyy-MM-ddTHH-mm-ss");


// "<name>_<factory>": the factory number after the last '_'.
bool FactoryOfFolder(const QString &folder, uint32_t *factory)
{
    // The last '_' is taken, so "boiler_2_1234" gives 1234.
    const qsizetype cut = folder.lastIndexOf(u'_');
    if (cut < 0)
        return false;
    bool ok = false;
    // An empty or non-numeric tail, as in "name_" or "name_x", marks a folder that belongs to no
    // converter.
    const uint value = folder.mid(cut + 1).toUInt(&ok);
    if (ok)
        *factory = value;
    return ok;
}

QList<BackupEntry> BackupsIn(const QString &folder)
{
    struct Found {
        BackupEntry entry;
        int sequence;
    };
    QList<Found> found;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        // "<stamp>.json" or "<stamp>-N.json" for the Nth backup in the same second.
        const QString base = file.completeBaseName();
        const QDateTime at = QDateTime::fromString(base.left(StampFormat.size()), StampFormat);
        // JSON files whose names do not start with a stamp are not backups and are skipped.
        if (!at.isValid())
            continue;
        const QString rest = base.mid(StampFormat.size());
        bool numbered = false;
        // "-3" gives sequence 3; a missing, non-numeric or ≤1 suffix counts as 1, the unnumbered
        // first file of that second.
        const int n = rest.startsWith(u'-') ? rest.mid(1).toInt(&numbered) : 0;
        found.append({{file.absoluteFilePath(), at}, numbered && n > 1 ? n : 1});
    }
    // By time, then by the number within the second: by name "-2.json" sorts before ".json".
    std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        return a.entry.at != b.entry.at ? a.entry.at < b.entry.at : a.sequence < b.sequence;
    });
    QList<BackupEntry> entries;
    entries.reserve(found.size());
    for (const Found &f : found)
        entries.append(f.entry);
    return entries;
}

} // namespace

BackupStore::BackupStore(QString root) : root_(std::move(root)) {}

// "A/B: x." becomes "A-B- x": the '/' and ':' are replaced, then the trailing dot is chopped.
QString BackupStore::SafeName(const QString &name)
{
    QString safe;
    for (QChar c : name.trimmed()) {
        const bool bad = c.category() == QChar::Other_Control || QStringLiteral("<>:\"/\\|?*").contains(c);
        safe += bad ? QChar(u'-') : c;
    }
    // Windows refuses names that end in a dot or a blank.
    while (safe.endsWith(u'.') || safe.endsWith(u' '))
        safe.chop(1);
    // A name that is blank or made only of dots and blanks becomes "converter"; the result is cut
    // to 80 characters.
    return safe.isEmpty() ? QStringLiteral("converter") : safe.left(80);
}

bool BackupStore::FolderFor(uint32_t factory, const QString &wanted, QString *folder, QString *error)
{
    // The lock is held through directory making and renaming, so two converters never race on the
    // index.
    QMutexLocker lock(&mutex_);
    if (!indexed_) {
        if (!QDir().mkpath(root_)) {
            *error = QCoreApplication::translate("BackupStore", "Nepavyko sukurti atsarginių kopijų aplanko %1").arg(QDir::toNativeSeparators(root_));
            return false;
        }
        // The first folder of a factory number in name order, as a scan would find it.
        const QStringList names = QDir(root_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
        for (const QString &name : names) {
            uint32_t number = 0;
            if (FactoryOfFolder(name, &number))
                folders_.insert(number, name);
        }
        indexed_ = true;
    }
    const QString wantedName = QFileInfo(wanted).fileName();
    const auto known = folders_.constFind(factory);
    // An indexed folder that no longer exists is treated as unknown, and the wanted folder is
    // made.
    if (known == folders_.constEnd() || !QFileInfo(QDir(root_).filePath(*known)).isDir()) {
        if (!QDir().mkpath(wanted)) {
            *error = QCoreApplication::translate("BackupStore", "Nepavyko sukurti aplanko %1").arg(QDir::toNativeSeparators(wanted));
            return false;
        }
        // Only the folder's name is indexed; full paths are rebuilt from root_.
        folders_.insert(factory, wantedName);
        *folder = wanted;
        return true;
    }
    *folder = QDir(root_).filePath(*known);
    // Renamed in the inventory: the history follows the converter.
    if (*known != wantedName && QDir().rename(*folder, wanted)) {
        folders_.insert(factory, wantedName);
        *folder = wanted;
    }
    return true;
}

BackupOutcome BackupStore::Keep(const QString &name, uint32_t factory, const ConverterProfile &profile,
                                const QDateTime &now)
{
    BackupOutcome outcome;
    const QString wanted = QDir(root_).filePath(SafeName(name) + u'_' + QString::number(factory));
    QString folder;
    if (!FolderFor(factory, wanted, &folder, &outcome.error))
        return outcome;

    const QList<BackupEntry> earlier = BackupsIn(folder);
    outcome.first = earlier.isEmpty();
    if (!earlier.isEmpty()) {
        const FileRead last = ReadOperatorFile(earlier.constLast().path);
        // A newest file that cannot be read or parsed leaves read.profile empty, so the code falls
        // through to writing with no known changes.
        const ProfileRead read = last.Ok() ? ProfileFromJson(last.bytes) : ProfileRead{};
        if (read.profile) {
            // As the report words it: the older backup stands where a file would, the converter as read now.
            outcome.changes = CompareProfiles(*read.profile, profile);
            // Unchanged: nothing is written, written stays false, and path names the newest
            // backup.
            if (outcome.changes.isEmpty()) {
                outcome.path = earlier.constLast().path;
                return outcome;
            }
        }
        // A newest file that cannot be read is no reason to stop keeping backups: a new one is
        // written and the changes are not known.
    }
    QString base = now.toString(StampFormat);
    QString path = QDir(folder).filePath(base + QStringLiteral(".json"));
    // A second backup in the same second gets "-2", then "-3", up to "-999"; past that Keep
    // refuses.
    for (int n = 2; QFileInfo::exists(path) && n < 1000; ++n)
        path = QDir(folder).filePath(base + QStringLiteral("-%1.json").arg(n));
    if (QFileInfo::exists(path)) {
        outcome.error = QCoreApplication::translate("BackupStore", "Per daug atsarginių kopijų tą pačią sekundę: %1")
                            .arg(QDir::toNativeSeparators(path));
        return outcome;
    }
    ConverterProfile stored = profile;
    // Only the stored copy gets savedAt filled; the comparison above used the profile as given.
    if (stored.savedAt.isEmpty())
        stored.savedAt = now.toString(Qt::ISODate);
    const QString error = WriteOperatorFile(path, ProfileToJson(stored));
    if (!error.isEmpty()) {
        outcome.error = error;
        return outcome;
    }
    outcome.written = true;
    outcome.path = path;
    return outcome;
}

QList<BackupEntry> BackupStore::History(const QString &nameOrFactory) const
{
    bool isNumber = false;
    // A numeric argument is matched both as a factory number and as a name; folders are tried in
    // name order, and the first match wins.
    const uint factory = nameOrFactory.toUInt(&isNumber);
    const QString safe = SafeName(nameOrFactory);
    const QStringList folders = QDir(root_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &folder : folders) {
        uint32_t number = 0;
        if (!FactoryOfFolder(folder, &number))
            continue;
        const QString namePart = folder.left(folder.lastIndexOf(u'_'));
        if ((isNumber && number == factory) || namePart.compare(safe, Qt::CaseInsensitive) == 0)
            return BackupsIn(QDir(root_).filePath(folder));
    }
    return {};
}
