#pragma once
// The reading log: every new reading of a converter's meters (a row only when a meter's read
// time changed), kept in an SQLite file of its own through Qt SQL.
//
// The file survives a crash or a pulled plug with at most the cycle under way lost: it is kept in
// WAL mode and each cycle's rows go in one transaction. It is marked as the tool's own (SQLite's
// application id and a format number), so that another program's database is refused rather than
// written into, and a log written by a newer tool is left alone. An existing log is appended to.
//
// Size: a reading is one row of a table without row ids, keyed by (meter, read time), its twelve
// values one blob of float32 and the tool's time as its distance from the read time: a week of
// 250 meters read every minute stays well under 200 MB.

#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

class QSqlError;

// What went wrong with the log, in the operator's words with what to do about it.
QString SqlProblemText(const QSqlError &error);

struct LoggedReading {
    uint32_t converter = 0;              // the converter's factory number
    int meterIndex = 0;                  // the meter's index in the converter's list (0..249)
    QString serial;                      // the meter's serial number as the list shows it
    uint32_t readTime = 0;               // the converter's read time, in the converter's seconds
    std::array<float, 12> values{};
    qint64 loggedAt = 0;                 // the tool's time, seconds since the epoch
};

struct LoggedMeter {
    uint32_t converter = 0;
    int meterIndex = 0;
    QString serial;
    qint64 readings = 0;
};

class ReadingLog {
public:
    ReadingLog();
    ~ReadingLog();
    ReadingLog(const ReadingLog &) = delete;
    ReadingLog &operator=(const ReadingLog &) = delete;

    // Creates the file, or opens one of ours to append to. False with the reason (in the
    // operator's words) for a file that is not a reading log, one of a newer format, or one that
    // cannot be opened or written.
    bool Open(const QString &path, QString *error);
    void Close();
    bool IsOpen() const;
    QString Path() const;

    // One poll cycle's new readings, in one transaction: all of them are kept, or (a crash, a full
    // disk) none. A reading already kept (same meter and read time) is not kept twice. False with
    // the reason.
    // newCount: how many were new to the file.
    bool AppendCycle(const QList<LoggedReading> &readings, QString *error, int *newCount = nullptr);

    // The meters the log holds readings of, with how many.
    QList<LoggedMeter> Meters() const;
    // Readings of one converter's meters (empty list: all of its meters) with a read time within
    // [from, to] (the converter's seconds), ordered by meter and then read time.
    QList<LoggedReading> Readings(uint32_t converter, const QList<int> &meterIndexes, uint32_t from,
                                  uint32_t to) const;
    qint64 ReadingCount() const;
    // The latest read time kept of one meter (nothing: none kept).
    std::optional<uint32_t> LastReadTime(uint32_t converter, int meterIndex) const;
    // At most this many database pages (of 4096 bytes) on this connection: a file that would grow
    // past it fails as a full disk does. 0 takes the limit away. For tests and small media.
    bool SetPageLimit(qint64 pages, QString *error);

    // The values' blob as stored (big-endian float32, register order) and back.
    static QByteArray PackValues(const std::array<float, 12> &values);
    static std::optional<std::array<float, 12>> UnpackValues(const QByteArray &blob);

    // What marks a file as ours: SQLite's application id ('MV3L') and the format we write.
    static constexpr int ApplicationId = 0x4D56334C;
    static constexpr int FormatVersion = 1;

private:
    struct Private;
    Private *d;
};
