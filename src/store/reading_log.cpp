#include "store/reading_log.h"

#include "core/file_access.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QStorageInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {

QAtomicInt connectionCounter;

// How long a writer waits for another's transaction on the same log.
constexpr int BusyWaitMs = 10000;

struct MeterKey {
    uint32_t converter;
    int index;
    QString serial;
    bool operator==(const MeterKey &) const = default;
};

size_t qHash(const MeterKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.converter, key.index, key.serial);
}

} // namespace

QString SqlProblemText(const QSqlError &error)
{
    // The driver's text is English and names no remedy: the operator gets the cause in words
    // with what to do; SQLite's code stays for whoever digs further.
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xFF;
    const QString tail = numeric ? QStringLiteral(" (SQLite %1)").arg(error.nativeErrorCode()) : QString();
    QString text;
    switch (numeric ? code : -1) {
    case 13:   // SQLITE_FULL
        text = QCoreApplication::translate("ReadingLog", "diske nebėra vietos. Atlaisvinkite vietos diske arba pasirinkite "
                                                         "kitą žurnalo failą");
        break;
    case 8:    // SQLITE_READONLY
        text = QCoreApplication::translate("ReadingLog", "į žurnalo failą rašyti neleidžiama. Leiskite rašyti į failą ir "
                                                         "jo aplanką arba pasirinkite kitą žurnalo failą");
        break;
    case 10:   // SQLITE_IOERR
        text = QCoreApplication::translate("ReadingLog", "disko klaida rašant (diskas atjungtas ar sugedęs). Patikrinkite "
                                                         "diską arba pasirinkite kitą žurnalo failą");
        break;
    case 14:   // SQLITE_CANTOPEN
        text = QCoreApplication::translate("ReadingLog", "failo atverti nepavyko. Patikrinkite, ar aplankas yra ir ar į jį "
                                                         "galima rašyti");
        break;
    case 5:    // SQLITE_BUSY
    case 6:    // SQLITE_LOCKED
        text = QCoreApplication::translate("ReadingLog", "žurnalą užėmė kita programa. Palaukite arba uždarykite programą, "
                                                         "kuri jį naudoja");
        break;
    case 11:   // SQLITE_CORRUPT
    case 26:   // SQLITE_NOTADB
        text = QCoreApplication::translate("ReadingLog", "žurnalo failas sugadintas. Pasirinkite kitą žurnalo failą");
        break;
    default:
        text = QCoreApplication::translate("ReadingLog", "duomenų bazės klaida. Pasirinkite kitą žurnalo failą");
        break;
    }
    return text + tail;
}

struct ReadingLog::Private {
    QString connection;
    QString path;
    QSqlDatabase db;
    QHash<MeterKey, qint64> meterIds;

    bool Exec(const QString &sql, QString *error)
    {
        QSqlQuery query(db);
        if (query.exec(sql))
            return true;
        if (error)
            *error = SqlProblemText(query.lastError());
        return false;
    }

    std::optional<qint64> Scalar(const QString &sql, QString *error = nullptr) const
    {
        QSqlQuery query(db);
        if (!query.exec(sql) || !query.next()) {
            if (error)
                *error = SqlProblemText(query.lastError());
            return std::nullopt;
        }
        return query.value(0).toLongLong();
    }

    // The meter's row id, made when it is new. Another writer (the window and mv3ctl on one log)
    // may have made it meanwhile: the insert then does nothing and the row is looked up.
    std::optional<qint64> MeterId(const MeterKey &key, QString *error)
    {
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT OR IGNORE INTO meters(converter, meter_index, serial) VALUES(?, ?, ?)"));
        insert.addBindValue(qint64(key.converter));
        insert.addBindValue(key.index);
        insert.addBindValue(key.serial);
        if (!insert.exec()) {
            *error = SqlProblemText(insert.lastError());
            return std::nullopt;
        }
        if (insert.numRowsAffected() > 0)
            return insert.lastInsertId().toLongLong();
        QSqlQuery find(db);
        find.prepare(QStringLiteral("SELECT id FROM meters WHERE converter = ? AND meter_index = ? AND serial = ?"));
        find.addBindValue(qint64(key.converter));
        find.addBindValue(key.index);
        find.addBindValue(key.serial);
        if (!find.exec() || !find.next()) {
            *error = SqlProblemText(find.lastError());
            return std::nullopt;
        }
        return find.value(0).toLongLong();
    }
};

ReadingLog::ReadingLog() : d(new Private) {}

ReadingLog::~ReadingLog()
{
    Close();
    delete d;
}

bool ReadingLog::IsOpen() const
{
    return d->db.isValid() && d->db.isOpen();
}

QString ReadingLog::Path() const
{
    return d->path;
}

bool ReadingLog::Open(const QString &path, QString *error)
{
    Close();
    const QString shown = QDir::toNativeSeparators(path);
    // A file that is there must be an SQLite database before the driver is let near it: SQLite
    // would otherwise take a text file for a damaged database only at the first write.
    QFile file(path);
    if (file.exists() && file.size() > 0) {
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QCoreApplication::translate("ReadingLog", "Nepavyko atidaryti %1: %2").arg(shown, file.errorString());
            return false;
        }
        const QByteArray header = file.read(16);
        if (header != QByteArray("SQLite format 3\0", 16)) {
            *error = QCoreApplication::translate("ReadingLog", "%1 nėra reikšmių žurnalas: failas nebus keičiamas").arg(shown);
            return false;
        }
        file.close();
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        *error = QCoreApplication::translate("ReadingLog", "Nėra SQLite tvarkyklės (Qt SQL): reikšmių žurnalas negali būti vedamas");
        return false;
    }
    // Unique in the process even across copies of this code (the trend module has its own).
    d->connection = QStringLiteral("mv3-reading-log-%1-%2")
                        .arg(connectionCounter.fetchAndAddRelaxed(1))
                        .arg(quintptr(d), 0, 16);
    d->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->connection);
    d->db.setDatabaseName(path);
    // Several writers on one log (the window and mv3ctl): one waits for the other's cycle.
    d->db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyWaitMs));
    // Why the file cannot be used, when the reason is the disk or the folder rather than the file.
    const auto cannotOpen = [&](const QString &sqlError) {
        const QFileInfo info(path);
        const QStorageInfo storage(info.absolutePath());
        if (storage.isValid() && storage.isReadOnly())
            return QCoreApplication::translate("ReadingLog", "Nepavyko atidaryti %1: diskas prijungtas tik skaitymui, o žurnalas "
                                                             "turi būti rašomas. Pasirinkite kitą aplanką.")
                .arg(shown);
        if (!info.exists())
            return QCoreApplication::translate("ReadingLog", "Nepavyko sukurti %1: %2").arg(shown, WriteFailureText(path, sqlError));
        return QCoreApplication::translate("ReadingLog", "Nepavyko atidaryti %1: %2").arg(shown, sqlError);
    };
    if (!d->db.open()) {
        *error = cannotOpen(SqlProblemText(d->db.lastError()));
        Close();
        return false;
    }
    QString why;
    // Both read in one transaction: another writer making a new file commits its mark and its
    // tables together, and between two reads outside one this one would see the tables without the
    // mark and take the file for someone else's.
    const bool snapshot = d->Exec(QStringLiteral("BEGIN"), &why);
    const auto applicationIdRead = snapshot ? d->Scalar(QStringLiteral("PRAGMA application_id"), &why) : std::nullopt;
    const auto tablesRead = applicationIdRead ? d->Scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"), &why) : std::nullopt;
    if (snapshot) {
        QString ignored;
        d->Exec(QStringLiteral("COMMIT"), &ignored);
    }
    if (!applicationIdRead || !tablesRead) {
        // A file that is SQLite by its header but cannot be read is told with the reason (a
        // read-only disk, a lock), not taken for someone else's file.
        *error = cannotOpen(why);
        Close();
        return false;
    }
    qint64 applicationId = *applicationIdRead;
    qint64 tables = *tablesRead;
    bool fresh = applicationId == 0 && tables == 0;
    if (!fresh && applicationId != ApplicationId) {
        *error = QCoreApplication::translate("ReadingLog", "%1 nėra reikšmių žurnalas: failas nebus keičiamas").arg(shown);
        Close();
        return false;
    }
    const qint64 version = d->Scalar(QStringLiteral("PRAGMA user_version")).value_or(-1);
    if (!fresh && version > FormatVersion) {
        *error = QCoreApplication::translate("ReadingLog", "%1 įrašė naujesnė programos versija: failas nebus keičiamas").arg(shown);
        Close();
        return false;
    }
    // WAL: a crash leaves the last committed cycle whole; NORMAL sync is crash-safe in WAL mode
    // (a power loss may lose the last cycle, never the file). It also lets a second writer's
    // readers go on while one writes.
    bool ready = d->Exec(QStringLiteral("PRAGMA journal_mode=WAL"), &why) && d->Exec(QStringLiteral("PRAGMA synchronous=NORMAL"), &why);
    if (ready && fresh) {
        // Made in one transaction that holds the write lock from its start: of two writers opening
        // one new file at once, the second finds the tables the first made.
        ready = d->Exec(QStringLiteral("BEGIN IMMEDIATE"), &why);
        if (ready) {
            applicationId = d->Scalar(QStringLiteral("PRAGMA application_id"), &why).value_or(-1);
            tables = d->Scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"), &why).value_or(-1);
            fresh = applicationId == 0 && tables == 0;
            ready = applicationId >= 0 && tables >= 0
                && (!fresh
                    || (d->Exec(QStringLiteral("PRAGMA application_id=%1").arg(ApplicationId), &why)
                        && d->Exec(QStringLiteral("PRAGMA user_version=%1").arg(FormatVersion), &why)
                        && d->Exec(QStringLiteral("CREATE TABLE meters(id INTEGER PRIMARY KEY, converter INTEGER NOT NULL, "
                                                  "meter_index INTEGER NOT NULL, serial TEXT NOT NULL, "
                                                  "UNIQUE(converter, meter_index, serial))"),
                                   &why)
                        // logged: the tool's time less the read time, in seconds (small, so stored short).
                        && d->Exec(QStringLiteral("CREATE TABLE readings(meter INTEGER NOT NULL, read_time INTEGER NOT NULL, "
                                                  "logged INTEGER NOT NULL, vals BLOB NOT NULL, "
                                                  "PRIMARY KEY(meter, read_time)) WITHOUT ROWID"),
                                   &why)));
            ready = ready ? d->Exec(QStringLiteral("COMMIT"), &why) : (d->Exec(QStringLiteral("ROLLBACK"), nullptr), false);
        }
        if (ready && !fresh && applicationId != ApplicationId) {
            *error = QCoreApplication::translate("ReadingLog", "%1 nėra reikšmių žurnalas: failas nebus keičiamas").arg(shown);
            Close();
            return false;
        }
    }
    if (!ready) {
        *error = QCoreApplication::translate("ReadingLog", "Nepavyko paruošti %1: %2").arg(shown, why);
        Close();
        return false;
    }
    d->path = path;
    QSqlQuery meters(d->db);
    if (meters.exec(QStringLiteral("SELECT id, converter, meter_index, serial FROM meters"))) {
        while (meters.next())
            d->meterIds.insert({uint32_t(meters.value(1).toLongLong()), meters.value(2).toInt(), meters.value(3).toString()},
                               meters.value(0).toLongLong());
    }
    return true;
}

void ReadingLog::Close()
{
    if (d->db.isValid()) {
        d->db.close();
        d->db = QSqlDatabase();
        QSqlDatabase::removeDatabase(d->connection);
    }
    d->meterIds.clear();
    d->path.clear();
}

QByteArray ReadingLog::PackValues(const std::array<float, 12> &values)
{
    QByteArray blob(int(values.size() * 4), Qt::Uninitialized);
    for (size_t i = 0; i < values.size(); ++i) {
        uint32_t bits;
        std::memcpy(&bits, &values[i], 4);
        qToBigEndian(bits, blob.data() + 4 * i);
    }
    return blob;
}

std::optional<std::array<float, 12>> ReadingLog::UnpackValues(const QByteArray &blob)
{
    if (blob.size() != 48)
        return std::nullopt;
    std::array<float, 12> values{};
    for (size_t i = 0; i < values.size(); ++i) {
        const uint32_t bits = qFromBigEndian<uint32_t>(blob.constData() + 4 * i);
        std::memcpy(&values[i], &bits, 4);
    }
    return values;
}

bool ReadingLog::AppendCycle(const QList<LoggedReading> &readings, QString *error, int *newCount)
{
    if (newCount)
        *newCount = 0;
    if (!IsOpen()) {
        *error = QCoreApplication::translate("ReadingLog", "Reikšmių žurnalas neatidarytas");
        return false;
    }
    if (readings.isEmpty())
        return true;
    // The write lock from the start: another writer's cycle is waited for (busy time-out), never
    // run into half-way.
    if (!d->Exec(QStringLiteral("BEGIN IMMEDIATE"), error))
        return false;
    QSqlQuery reading(d->db);
    reading.prepare(QStringLiteral("INSERT OR IGNORE INTO readings(meter, read_time, logged, vals) VALUES(?, ?, ?, ?)"));
    QHash<MeterKey, qint64> added;
    int newRows = 0;
    bool ok = true;
    QString meterError;
    for (const LoggedReading &r : readings) {
        const MeterKey key{r.converter, r.meterIndex, r.serial.left(64)};
        qint64 id = d->meterIds.value(key, added.value(key, -1));
        if (id < 0) {
            const std::optional<qint64> made = d->MeterId(key, &meterError);
            if (!(ok = made.has_value()))
                break;
            id = *made;
            added.insert(key, id);
        }
        reading.addBindValue(id);
        reading.addBindValue(qint64(r.readTime));
        reading.addBindValue(r.loggedAt - qint64(r.readTime));
        reading.addBindValue(PackValues(r.values));
        if (!(ok = reading.exec()))
            break;
        newRows += std::max(0, reading.numRowsAffected());
    }
    QString commitError;
    if (!ok || !d->Exec(QStringLiteral("COMMIT"), &commitError)) {
        *error = !ok ? (meterError.isEmpty() ? SqlProblemText(reading.lastError()) : meterError) : commitError;
        d->Exec(QStringLiteral("ROLLBACK"), nullptr);
        return false;
    }
    d->meterIds.insert(added);
    if (newCount)
        *newCount = newRows;
    return true;
}

QList<LoggedMeter> ReadingLog::Meters() const
{
    QList<LoggedMeter> meters;
    QSqlQuery query(d->db);
    if (!query.exec(QStringLiteral("SELECT m.converter, m.meter_index, m.serial, "
                                   "(SELECT count(*) FROM readings r WHERE r.meter = m.id) "
                                   "FROM meters m ORDER BY m.converter, m.meter_index, m.serial")))
        return meters;
    while (query.next())
        meters.append({uint32_t(query.value(0).toLongLong()), query.value(1).toInt(), query.value(2).toString(),
                       query.value(3).toLongLong()});
    return meters;
}

QList<LoggedReading> ReadingLog::Readings(uint32_t converter, const QList<int> &meterIndexes, uint32_t from,
                                          uint32_t to) const
{
    QList<LoggedReading> out;
    QSqlQuery ids(d->db);
    ids.prepare(QStringLiteral("SELECT id, meter_index, serial FROM meters WHERE converter = ? ORDER BY meter_index, serial"));
    ids.addBindValue(qint64(converter));
    if (!ids.exec())
        return out;
    QSqlQuery rows(d->db);
    rows.setForwardOnly(true);
    rows.prepare(QStringLiteral("SELECT read_time, logged, vals FROM readings WHERE meter = ? AND read_time BETWEEN ? AND ? "
                                "ORDER BY read_time"));
    while (ids.next()) {
        const int index = ids.value(1).toInt();
        if (!meterIndexes.isEmpty() && !meterIndexes.contains(index))
            continue;
        rows.addBindValue(ids.value(0).toLongLong());
        rows.addBindValue(qint64(from));
        rows.addBindValue(qint64(to));
        if (!rows.exec())
            continue;
        const QString serial = ids.value(2).toString();
        while (rows.next()) {
            const auto values = UnpackValues(rows.value(2).toByteArray());
            if (!values)
                continue;   // a row no writer of ours made
            LoggedReading r;
            r.converter = converter;
            r.meterIndex = index;
            r.serial = serial;
            r.readTime = uint32_t(rows.value(0).toLongLong());
            r.loggedAt = qint64(r.readTime) + rows.value(1).toLongLong();
            r.values = *values;
            out.append(r);
        }
    }
    return out;
}

qint64 ReadingLog::ReadingCount() const
{
    return d->Scalar(QStringLiteral("SELECT count(*) FROM readings")).value_or(0);
}

std::optional<uint32_t> ReadingLog::LastReadTime(uint32_t converter, int meterIndex) const
{
    QSqlQuery query(d->db);
    query.prepare(QStringLiteral("SELECT max(r.read_time) FROM readings r JOIN meters m ON r.meter = m.id "
                                 "WHERE m.converter = ? AND m.meter_index = ?"));
    query.addBindValue(qint64(converter));
    query.addBindValue(meterIndex);
    if (!query.exec() || !query.next() || query.value(0).isNull())
        return std::nullopt;
    return uint32_t(query.value(0).toLongLong());
}

bool ReadingLog::SetPageLimit(qint64 pages, QString *error)
{
    if (!IsOpen()) {
        *error = QCoreApplication::translate("ReadingLog", "Reikšmių žurnalas neatidarytas");
        return false;
    }
    // SQLite's own ceiling when none is wanted.
    return d->Exec(QStringLiteral("PRAGMA max_page_count=%1").arg(pages > 0 ? pages : qint64(4294967294)), error);
}
