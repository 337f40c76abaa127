#pragma once
// The traffic log ("Ryšio žurnalas"): every request frame as it went out, and how its exchange
// ended, with the reply frame where one came; bytes on the line that answered nothing; requests
// that never went out. Lines are kept in a ring of fixed size (the oldest go first) and, when a
// file is given, appended to it as they come. Qt Core only: the window shows the ring through a
// model of its own.

#include "link/traffic_observer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class LogPipe;
class QFile;

struct TrafficLine {
    enum class Direction : uint8_t { Sent, Received, None };

    qint64 msecs = 0;                  // when it happened, since the epoch
    Direction direction = Direction::None;
    bool hasSlave = false;             // the columns below that are known
    bool hasFunction = false;
    bool hasRegisters = false;
    uint8_t slave = 0;
    uint8_t function = 0;
    uint16_t start = 0;
    uint16_t count = 0;
    // A sent line is pending until its exchange ends; it then takes the exchange's outcome (the
    // filter goes by it) but shows none: the line after it does.
    bool pending = false;
    ExchangeOutcome outcome = ExchangeOutcome::Accepted;
    FrameFault fault = FrameFault::None;
    uint8_t exceptionCode = 0;
    int timeoutMs = 0;
    bool confirmed = false;            // taken only once a read sent again answered alike
    QByteArray frame;                  // at most MaxFrameBytes of it
    int frameSize = 0;                 // its whole length as it came
    // Not an exchange: a watch rule of the values page broken or kept again, told in `note`.
    enum class Kind : uint8_t { Exchange, RuleBroken, RuleKept };
    Kind kind = Kind::Exchange;
    QString note;

    // The largest Modbus frame (TCP: 7-byte header and 253-byte PDU); bytes beyond are counted only.
    static constexpr int MaxFrameBytes = 260;
};

// What the operator may choose to see.
enum class TrafficFilter : uint8_t {
    All,
    Problems,     // everything but accepted exchanges
    Accepted,
    Exceptions,
    NoAnswer,
    Rejected,     // frames that could not be used or were held back, and bytes that answered nothing
    NotSent,      // requests that did not go out, and links that failed under a request
    Rules         // watch rules broken and kept again (a broken one is a problem too)
};
bool TrafficFilterPasses(TrafficFilter filter, const TrafficLine &line);

// The columns as the log shows, copies and writes them: the outcome before the frame, whose
// length varies.
enum TrafficColumn { TcTime, TcDirection, TcSlave, TcFunction, TcStart, TcCount, TcOutcome, TcFrame, TcCount_ };
QStringList TrafficColumnCaptions();
QString TrafficTimeText(qint64 msecs, bool withDate);
QString TrafficDirectionText(TrafficLine::Direction direction);
// Bytes as upper-case hex pairs ("FE 03 01 F4 00 01 D1 C5"), with the whole length when cut.
QString TrafficFrameText(const TrafficLine &line);
QString TrafficOutcomeText(const TrafficLine &line);
// Why a frame that came back could not be used, in the operator's words (empty for a fault that
// is not such a refusal).
QString RefusalReason(FrameFault fault);
QString TrafficColumnText(const TrafficLine &line, int column, bool withDate = true);
// One line of text: the columns separated by tabs, the date with the time.
QString TrafficLineText(const TrafficLine &line);

class TrafficLog : public TrafficObserver {
public:
    static constexpr int DefaultCapacity = 10000;

    explicit TrafficLog(int capacity = DefaultCapacity);
    ~TrafficLog() override;
    TrafficLog(const TrafficLog &) = delete;
    TrafficLog &operator=(const TrafficLog &) = delete;

    void FrameSent(const QByteArray &frame, Framing framing) override;
    void FrameIgnored(const QByteArray &bytes, Framing framing, FrameFault why) override;
    void ExchangeEnded(const ExchangeReport &report) override;
    // A line of its own for a watch rule broken or kept again (kept, and written to the file,
    // as every line is).
    void RuleChanged(const QString &text, bool broken);

    // Lines are numbered from the start of the log; the ring holds [FirstSeq(), EndSeq()).
    int Capacity() const { return int(ring_.size()); }
    quint64 FirstSeq() const { return end_ - size_; }
    quint64 EndSeq() const { return end_; }
    int Size() const { return int(size_); }
    // Null for a line the ring no longer (or never) held.
    const TrafficLine *At(quint64 seq) const;
    void Clear();

    // While paused the ring keeps no new line (the file still gets every one); the lines passed
    // over are counted.
    void SetPaused(bool paused);
    bool Paused() const { return paused_; }
    quint64 Missed() const { return missed_; }
    // A request's sent line is kept and its exchange has not ended yet.
    bool ExchangePending() const { return hasPending_; }

    // Appends every line from now on to the file. False with the reason when it cannot be opened.
    // A path that is not a regular file (a named pipe, a terminal) is written as a pipe: never
    // waiting for its reader (see LogPipe).
    bool StartFile(const QString &path, QString *error);
    bool FileOpen() const { return file_ != nullptr || pipe_ != nullptr; }
    bool FileIsPipe() const { return pipe_ != nullptr; }
    QString FilePath() const { return filePath_; }
    // A write to the file failed: it is closed, and the reason told here once.
    std::function<void(const QString &error)> OnFileError;

    // What keeps lines from a pipe's reader, told here as it changes. ReaderBehind stays until
    // the reader goes or another comes: the lines lost are lost.
    enum class PipeTrouble { None, NoReader, ReaderGone, ReaderBehind };
    PipeTrouble CurrentPipeTrouble() const { return pipeTrouble_; }
    std::function<void(PipeTrouble trouble)> OnPipeTrouble;
    // Lines a pipe's reader lost because it fell behind.
    quint64 PipeLinesDropped() const;

    // A line was kept; a kept line took its exchange's outcome.
    std::function<void()> OnAdded;
    std::function<void(quint64 seq)> OnChanged;
    // A line was passed over while paused (Missed() grew).
    std::function<void()> OnMissed;

    // Where the time of each line comes from (tests fix it); milliseconds since the epoch.
    std::function<qint64()> Clock;

private:
    void Add(TrafficLine &&line);
    void WriteToFile(const TrafficLine &line);
    void WriteToPipe(const QByteArray &text);
    void SetPipeTrouble(PipeTrouble trouble);
    qint64 Now() const;

    std::vector<TrafficLine> ring_;
    quint64 end_ = 0;
    quint64 size_ = 0;
    bool paused_ = false;
    quint64 missed_ = 0;
    // The sent line whose exchange has not ended yet (one request is on the line at a time).
    bool hasPending_ = false;
    quint64 pendingSeq_ = 0;
    std::unique_ptr<QFile> file_;
    std::unique_ptr<LogPipe> pipe_;
    PipeTrouble pipeTrouble_ = PipeTrouble::None;
    QString filePath_;
};
