#include "monitor/traffic_log.h"

#include "core/file_access.h"
#include "link/modbus_pdu.h"
#include "monitor/log_pipe.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <limits>
#include <optional>

namespace {

// Where the PDU begins in a frame, and how many bytes follow it (the CRC).
qsizetype PduOffset(Framing framing)
{
    return framing == Framing::Rtu ? 1 : 7;
}

uint8_t ByteAt(const QByteArray &bytes, qsizetype at)
{
    return static_cast<uint8_t>(bytes.at(at));
}

// Fills the line's frame (cut to its largest size) and the columns the frame tells.
void TakeFrame(TrafficLine &line, const QByteArray &frame, Framing framing, bool registers)
{
    line.frameSize = int(std::min<qsizetype>(frame.size(), INT32_MAX));
    line.frame = frame.left(TrafficLine::MaxFrameBytes);
    const qsizetype pdu = PduOffset(framing);
    if (frame.size() > pdu) {
        line.hasSlave = true;
        line.slave = ByteAt(frame, pdu - 1);
        line.hasFunction = true;
        line.function = ByteAt(frame, pdu);
    }
    // Function 3 and 16 requests name their start and count in the same place.
    if (registers && frame.size() >= pdu + 5 && (line.function == 3 || line.function == 16)) {
        line.hasRegisters = true;
        line.start = uint16_t(ByteAt(frame, pdu + 1) << 8 | ByteAt(frame, pdu + 2));
        line.count = uint16_t(ByteAt(frame, pdu + 3) << 8 | ByteAt(frame, pdu + 4));
    }
}

QString RejectedText(FrameFault fault)
{
    if (!IsRefusedAnswer(fault))
        return QCoreApplication::translate("TrafficLog", "atmesta");
    return QCoreApplication::translate("TrafficLog", "atmesta: %1").arg(RefusalReason(fault));
}

QString IgnoredText(FrameFault fault)
{
    switch (fault) {
    case FrameFault::OtherTransaction:
        return QCoreApplication::translate("TrafficLog", "praleista: kitos transakcijos kadras (pavėlavęs atsakymas)");
    case FrameFault::EarlyBytes:
        return QCoreApplication::translate("TrafficLog", "praleista: atėjo anksčiau, nei galėjo ateiti atsakymas");
    case FrameFault::NoRequest:
        return QCoreApplication::translate("TrafficLog", "praleista: atėjo, kai atsakymo nebuvo laukiama");
    case FrameFault::BrokenHeader:
        return QCoreApplication::translate("TrafficLog", "praleista: ne Modbus antraštė, ryšys atkuriamas");
    default:
        return QCoreApplication::translate("TrafficLog", "praleista");
    }
}

QString NotSentText(FrameFault fault)
{
    switch (fault) {
    case FrameFault::LinkClosed:
        return QCoreApplication::translate("TrafficLog", "neišsiųsta: ryšys neatidarytas");
    case FrameFault::ConverterSilent:
        return QCoreApplication::translate("TrafficLog", "neišsiųsta: keitiklis neatsako");
    case FrameFault::QueueFull:
        return QCoreApplication::translate("TrafficLog", "neišsiųsta: užklausų eilė pilna");
    case FrameFault::InvalidRequest:
        return QCoreApplication::translate("TrafficLog", "neišsiųsta: netinkama užklausa");
    default:
        return QCoreApplication::translate("TrafficLog", "neišsiųsta");
    }
}

} // namespace

QString RefusalReason(FrameFault fault)
{
    switch (fault) {
    case FrameFault::BadCrc:
        return QCoreApplication::translate("TrafficLog", "neteisinga kontrolinė suma (CRC)");
    case FrameFault::OtherSlave:
        return QCoreApplication::translate("TrafficLog", "atsakė kito adreso įrenginys");
    case FrameFault::OtherUnit:
        return QCoreApplication::translate("TrafficLog", "kito įrenginio numeris (Unit ID)");
    case FrameFault::TooShort:
        return QCoreApplication::translate("TrafficLog", "per trumpas kadras");
    case FrameFault::Unsizable:
        return QCoreApplication::translate("TrafficLog", "nežinomos funkcijos kadras, jo ilgis nežinomas");
    case FrameFault::WrongFunction:
        return QCoreApplication::translate("TrafficLog", "ne tos funkcijos atsakymas");
    case FrameFault::WrongLength:
        return QCoreApplication::translate("TrafficLog", "neteisingas ilgis");
    case FrameFault::WrongEcho:
        return QCoreApplication::translate("TrafficLog", "patvirtintas kitas registras ar kiekis");
    case FrameFault::Unconfirmed:
        return QCoreApplication::translate("TrafficLog", "pakartotinai skaitant atsakymai nesutapo");
    default:
        return {};
    }
}

bool TrafficFilterPasses(TrafficFilter filter, const TrafficLine &line)
{
    if (filter == TrafficFilter::All)
        return true;
    if (line.kind != TrafficLine::Kind::Exchange)
        return filter == TrafficFilter::Rules || (filter == TrafficFilter::Problems && line.kind == TrafficLine::Kind::RuleBroken);
    if (filter == TrafficFilter::Rules)
        return false;
    if (line.pending)
        return false;
    switch (filter) {
    case TrafficFilter::All:
        return true;
    case TrafficFilter::Problems:
        return line.outcome != ExchangeOutcome::Accepted;
    case TrafficFilter::Accepted:
        return line.outcome == ExchangeOutcome::Accepted;
    case TrafficFilter::Exceptions:
        return line.outcome == ExchangeOutcome::Exception;
    case TrafficFilter::NoAnswer:
        return line.outcome == ExchangeOutcome::NoAnswer;
    case TrafficFilter::Rejected:
        return line.outcome == ExchangeOutcome::Rejected || line.outcome == ExchangeOutcome::Ignored
               || line.outcome == ExchangeOutcome::Held;
    case TrafficFilter::NotSent:
        return line.outcome == ExchangeOutcome::NotSent || line.outcome == ExchangeOutcome::LinkFailed;
    case TrafficFilter::Rules:
        return false;
    }
    return true;
}

QStringList TrafficColumnCaptions()
{
    return {QCoreApplication::translate("TrafficLog", "Laikas"),   QCoreApplication::translate("TrafficLog", "Kryptis"), QCoreApplication::translate("TrafficLog", "Adresas"),
            QCoreApplication::translate("TrafficLog", "Funkcija"), QCoreApplication::translate("TrafficLog", "Pradžia"), QCoreApplication::translate("TrafficLog", "Kiekis"),
            QCoreApplication::translate("TrafficLog", "Rezultatas"), QCoreApplication::translate("TrafficLog", "Kadras")};
}

namespace {

// The local clock's offset from UTC at `msecs`, in milliseconds. A time zone is looked up anew
// (the zone file read) with every local time: the offset is kept for the minute it was looked up
// for, unless it changes within that minute.
std::optional<qint64> LocalOffsetMs(qint64 msecs)
{
    constexpr qint64 Minute = 60'000;
    thread_local qint64 keptMinute = std::numeric_limits<qint64>::min();
    thread_local qint64 keptOffset = 0;
    const qint64 minute = msecs / Minute - (msecs % Minute < 0 ? 1 : 0);
    if (minute != keptMinute) {
        const int first = QDateTime::fromMSecsSinceEpoch(minute * Minute).offsetFromUtc();
        const int last = QDateTime::fromMSecsSinceEpoch(minute * Minute + Minute - 1).offsetFromUtc();
        if (first != last)
            return std::nullopt;
        keptMinute = minute;
        keptOffset = qint64(first) * 1000;
    }
    return keptOffset;
}

void AppendDigits(QString &text, qint64 value, int digits)
{
    char buffer[8];
    for (int i = digits - 1; i >= 0; --i, value /= 10)
        buffer[i] = char('0' + value % 10);
    text.append(QLatin1StringView(buffer, digits));
}

} // namespace

QString TrafficTimeText(qint64 msecs, bool withDate)
{
    // From 1970 to the year 9999 the text is put together from the offset; else, or while the
    // offset changes, as the calendar says it.
    constexpr qint64 Day = 86'400'000;
    constexpr qint64 Year10000 = 253'402'300'800'000;
    const std::optional<qint64> offset = msecs >= Day && msecs < Year10000 - Day ? LocalOffsetMs(msecs) : std::nullopt;
    if (!offset)
        return QDateTime::fromMSecsSinceEpoch(msecs).toString(withDate ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                                       : QStringLiteral("HH:mm:ss.zzz"));
    const qint64 local = msecs + *offset;
    const qint64 ofDay = local % Day;
    QString text;
    text.reserve(23);
    if (withDate) {
        const QDate date = QDate::fromJulianDay(local / Day + 2'440'588);
        AppendDigits(text, date.year(), 4);
        text += QLatin1Char('-');
        AppendDigits(text, date.month(), 2);
        text += QLatin1Char('-');
        AppendDigits(text, date.day(), 2);
        text += QLatin1Char(' ');
    }
    AppendDigits(text, ofDay / 3'600'000, 2);
    text += QLatin1Char(':');
    AppendDigits(text, ofDay / 60'000 % 60, 2);
    text += QLatin1Char(':');
    AppendDigits(text, ofDay / 1000 % 60, 2);
    text += QLatin1Char('.');
    AppendDigits(text, ofDay % 1000, 3);
    return text;
}

QString TrafficDirectionText(TrafficLine::Direction direction)
{
    switch (direction) {
    case TrafficLine::Direction::Sent:
        return QStringLiteral("→");
    case TrafficLine::Direction::Received:
        return QStringLiteral("←");
    case TrafficLine::Direction::None:
        break;
    }
    return QString();
}

QString TrafficFrameText(const TrafficLine &line)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    const qsizetype shown = std::min<qsizetype>(line.frame.size(), TrafficLine::MaxFrameBytes);
    QString text;
    text.reserve(shown * 3);
    for (qsizetype i = 0; i < shown; ++i) {
        if (i > 0)
            text += QLatin1Char(' ');
        const uint8_t b = ByteAt(line.frame, i);
        text += QLatin1Char(Digits[b >> 4]);
        text += QLatin1Char(Digits[b & 0x0F]);
    }
    if (line.frameSize > shown)
        text = QCoreApplication::translate("TrafficLog", "%1 … (iš viso %2 B)").arg(text).arg(line.frameSize);
    return text;
}

QString TrafficOutcomeText(const TrafficLine &line)
{
    if (line.kind == TrafficLine::Kind::RuleBroken)
        return QCoreApplication::translate("TrafficLog", "taisyklė pažeista: %1").arg(line.note);
    if (line.kind == TrafficLine::Kind::RuleKept)
        return QCoreApplication::translate("TrafficLog", "taisyklės vėl laikomasi: %1").arg(line.note);
    if (line.direction == TrafficLine::Direction::Sent)
        return QString();   // the line after it tells
    switch (line.outcome) {
    case ExchangeOutcome::Accepted:
        if (line.confirmed)
            return QCoreApplication::translate("TrafficLog", "priimta: patvirtinta pakartotiniu skaitymu");
        return QCoreApplication::translate("TrafficLog", "priimta");
    case ExchangeOutcome::Exception:
        if (line.confirmed) {
            return QCoreApplication::translate("TrafficLog", "išimtis: %1 (patvirtinta pakartotiniu skaitymu)")
                .arg(ModbusExceptionText(line.exceptionCode));
        }
        return QCoreApplication::translate("TrafficLog", "išimtis: %1").arg(ModbusExceptionText(line.exceptionCode));
    case ExchangeOutcome::Held:
        return QCoreApplication::translate("TrafficLog",
                                           "sulaikyta: gal tai pavėlavęs kitos užklausos atsakymas, skaitoma dar kartą");
    case ExchangeOutcome::NoAnswer:
        return QCoreApplication::translate("TrafficLog", "neatsakė per %1 ms").arg(line.timeoutMs);
    case ExchangeOutcome::Rejected:
        return RejectedText(line.fault);
    case ExchangeOutcome::LinkFailed:
        return QCoreApplication::translate("TrafficLog", "ryšys nutrūko");
    case ExchangeOutcome::NotSent:
        return NotSentText(line.fault);
    case ExchangeOutcome::Ignored:
        return IgnoredText(line.fault);
    }
    return QString();
}

QString TrafficColumnText(const TrafficLine &line, int column, bool withDate)
{
    switch (column) {
    case TcTime:
        return TrafficTimeText(line.msecs, withDate);
    case TcDirection:
        return TrafficDirectionText(line.direction);
    case TcSlave:
        return line.hasSlave ? QString::number(line.slave) : QString();
    case TcFunction:
        return line.hasFunction ? QString::number(line.function) : QString();
    case TcStart:
        return line.hasRegisters ? QString::number(line.start) : QString();
    case TcCount:
        return line.hasRegisters ? QString::number(line.count) : QString();
    case TcFrame:
        return TrafficFrameText(line);
    case TcOutcome:
        return TrafficOutcomeText(line);
    default:
        return QString();
    }
}

QString TrafficLineText(const TrafficLine &line)
{
    QStringList columns;
    columns.reserve(TcCount_);
    for (int c = 0; c < TcCount_; ++c)
        columns << TrafficColumnText(line, c, true);
    return columns.join(QLatin1Char('\t'));
}

TrafficLog::TrafficLog(int capacity) : ring_(size_t(std::max(capacity, 1)))
{
}

TrafficLog::~TrafficLog() = default;

qint64 TrafficLog::Now() const
{
    return Clock ? Clock() : QDateTime::currentMSecsSinceEpoch();
}

const TrafficLine *TrafficLog::At(quint64 seq) const
{
    if (seq < FirstSeq() || seq >= end_)
        return nullptr;
    return &ring_[size_t(seq % ring_.size())];
}

void TrafficLog::Clear()
{
    end_ = 0;
    size_ = 0;
    missed_ = 0;
    hasPending_ = false;
    for (TrafficLine &line : ring_)
        line = TrafficLine{};
}

void TrafficLog::SetPaused(bool paused)
{
    if (paused && !paused_)
        missed_ = 0;
    paused_ = paused;
}

void TrafficLog::FrameSent(const QByteArray &frame, Framing framing)
{
    TrafficLine line;
    line.msecs = Now();
    line.direction = TrafficLine::Direction::Sent;
    line.pending = true;
    TakeFrame(line, frame, framing, true);
    // Whatever was pending has ended unreported (cannot happen with one request on the line).
    // Pending already as it is added: whoever is told sees the exchange under way.
    hasPending_ = !paused_;
    pendingSeq_ = end_;
    Add(std::move(line));
}

void TrafficLog::FrameIgnored(const QByteArray &bytes, Framing framing, FrameFault why)
{
    TrafficLine line;
    line.msecs = Now();
    line.direction = TrafficLine::Direction::Received;
    line.outcome = ExchangeOutcome::Ignored;
    line.fault = why;
    TakeFrame(line, bytes, framing, false);
    // Only a whole TCP frame tells its unit and function: RTU bytes come as the line delivered
    // them, from anywhere in a frame, and a broken header has no boundary to trust.
    if (framing != Framing::Tcp || why == FrameFault::BrokenHeader)
        line.hasSlave = line.hasFunction = false;
    Add(std::move(line));
}

void TrafficLog::ExchangeEnded(const ExchangeReport &report)
{
    TrafficLine line;
    line.msecs = Now();
    line.hasSlave = line.hasFunction = line.hasRegisters = true;
    line.slave = report.slave;
    line.function = report.function;
    line.start = report.start;
    line.count = report.count;
    line.outcome = report.outcome;
    line.fault = report.fault;
    line.exceptionCode = report.exceptionCode;
    line.timeoutMs = report.timeoutMs;
    line.confirmed = report.confirmed;
    line.frameSize = int(std::min<qsizetype>(report.reply.size(), INT32_MAX));
    line.frame = report.reply.left(TrafficLine::MaxFrameBytes);
    line.direction = report.reply.isEmpty() ? TrafficLine::Direction::None : TrafficLine::Direction::Received;

    // The request on the line ends here: its sent line takes the outcome, for the filter. (A
    // request that did not go out may end while another is on the line.)
    if (report.outcome != ExchangeOutcome::NotSent && hasPending_) {
        hasPending_ = false;
        if (pendingSeq_ >= FirstSeq() && pendingSeq_ < end_) {
            TrafficLine &sent = ring_[size_t(pendingSeq_ % ring_.size())];
            sent.pending = false;
            sent.outcome = report.outcome;
            sent.fault = report.fault;
            sent.exceptionCode = report.exceptionCode;
            sent.timeoutMs = report.timeoutMs;
            sent.confirmed = report.confirmed;
            if (OnChanged)
                OnChanged(pendingSeq_);
        }
    }
    Add(std::move(line));
}

void TrafficLog::RuleChanged(const QString &text, bool broken)
{
    TrafficLine line;
    line.msecs = Now();
    line.kind = broken ? TrafficLine::Kind::RuleBroken : TrafficLine::Kind::RuleKept;
    // One line in the file whatever the text holds.
    line.note = QString(text).replace(QLatin1Char('\n'), QLatin1String("; ")).replace(QLatin1Char('\t'), QLatin1Char(' '));
    Add(std::move(line));
}

void TrafficLog::Add(TrafficLine &&line)
{
    if (file_ || pipe_)
        WriteToFile(line);
    if (paused_) {
        ++missed_;
        if (OnMissed)
            OnMissed();
        return;
    }
    ring_[size_t(end_ % ring_.size())] = std::move(line);
    ++end_;
    size_ = std::min<quint64>(size_ + 1, ring_.size());
    if (OnAdded)
        OnAdded();
}

bool TrafficLog::StartFile(const QString &path, QString *error)
{
    if (LogPipe::Handles(path)) {
        auto pipe = std::make_unique<LogPipe>();
        if (!pipe->Open(path, error))
            return false;
        file_.reset();
        pipe_ = std::move(pipe);
        filePath_ = path;
        pipeTrouble_ = pipe_->CurrentState() == LogPipe::State::NoReader ? PipeTrouble::NoReader : PipeTrouble::None;
        return true;
    }
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        if (error)
            *error = file->errorString();
        return false;
    }
    pipe_.reset();
    file_ = std::move(file);
    filePath_ = path;
    return true;
}

quint64 TrafficLog::PipeLinesDropped() const
{
    return pipe_ ? pipe_->Dropped() : 0;
}

void TrafficLog::WriteToFile(const TrafficLine &line)
{
    const QByteArray text = TrafficLineText(line).toUtf8() + '\n';
    if (pipe_) {
        WriteToPipe(text);
        return;
    }
    // Flushed at once: a technician may follow it live, and nothing is lost if the tool dies.
    const qint64 before = file_->size();
    if (file_->write(text) == text.size() && file_->flush())
        return;
    const QString why = WriteFailureText(filePath_, file_->errorString(), text.size());
    // The part of the line that went in is taken back: the file ends with whole lines.
    file_.reset();
    if (QFile cut(filePath_); cut.size() > before && before >= 0)
        cut.resize(before);
    if (OnFileError)
        OnFileError(why);
}

void TrafficLog::WriteToPipe(const QByteArray &text)
{
    QString why;
    switch (pipe_->Write(text, &why)) {
    case LogPipe::Outcome::Written:
        // A reader came (again).
        if (pipeTrouble_ == PipeTrouble::NoReader || pipeTrouble_ == PipeTrouble::ReaderGone)
            SetPipeTrouble(PipeTrouble::None);
        break;
    case LogPipe::Outcome::NoReader:
        break;   // as it was: nobody there yet, or not since the last one went
    case LogPipe::Outcome::Dropped:
        SetPipeTrouble(PipeTrouble::ReaderBehind);
        break;
    case LogPipe::Outcome::ReaderGone:
        SetPipeTrouble(PipeTrouble::ReaderGone);
        break;
    case LogPipe::Outcome::Failed:
        pipe_.reset();
        pipeTrouble_ = PipeTrouble::None;
        if (OnFileError)
            OnFileError(WriteFailureText(filePath_, why, text.size()));
        break;
    }
}

void TrafficLog::SetPipeTrouble(PipeTrouble trouble)
{
    if (trouble == pipeTrouble_)
        return;
    pipeTrouble_ = trouble;
    if (OnPipeTrouble)
        OnPipeTrouble(trouble);
}
