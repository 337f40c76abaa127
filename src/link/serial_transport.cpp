#include "link/serial_transport.h"

#include <algorithm>

namespace {

constexpr int MinTimeoutMs = 10;
// Reads from a device in pieces of this size, so a flood never sits in memory at once.
constexpr qint64 ReadChunk = 4096;
// Bytes passed over are cut into frames at a silence this long at least: USB adapters hold what
// they receive for up to 16 ms, far longer than 3.5 characters at the usual speeds.
constexpr int64_t StrayGapNs = 20000000;

// Whole milliseconds, rounded up, until a monotonic moment in nanoseconds.
int MillisecondsUntil(int64_t momentNs, int64_t nowNs)
{
    const int64_t left = momentNs - nowNs;
    return left <= 0 ? 0 : int((left + 999999) / 1000000);
}

QSerialPort::Parity QtParity(SerialParity parity)
{
    switch (parity) {
    case SerialParity::Even:
        return QSerialPort::EvenParity;
    case SerialParity::Odd:
        return QSerialPort::OddParity;
    case SerialParity::None:
        break;
    }
    return QSerialPort::NoParity;
}

bool Says(const QString &text, const char *words)
{
    return text.contains(QLatin1String(words), Qt::CaseInsensitive);
}

} // namespace

OpenFailure ClassifyOpenError(QSerialPort::SerialPortError error, const QString &errorString)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return OpenFailure::NoSuchDevice;
    case QSerialPort::PermissionError:
        if (Says(errorString, "lock") || Says(errorString, "busy"))
            return OpenFailure::Busy;
#ifdef Q_OS_WIN
        // Windows has no per-user rights on COM ports: access denied means another program.
        return OpenFailure::Busy;
#else
        return OpenFailure::PermissionDenied;
#endif
    default:
        if (Says(errorString, "busy"))
            return OpenFailure::Busy;
        return OpenFailure::Other;
    }
}

RtuSerialTransport::RtuSerialTransport(const LinkParams &params, QObject *parent)
    : ModbusTransport(parent)
    , params_(params)
    , timing_(SerialTiming::For(params.baudRate, params.parity != SerialParity::None))
{
    clock_.start();
    for (QTimer *t : {&gapTimer_, &replyTimer_, &quietTimer_}) {
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
    }
    connect(&gapTimer_, &QTimer::timeout, this, [this] { TrySend(); });
    connect(&replyTimer_, &QTimer::timeout, this, [this] {
        if (!request_ || !written_)
            return;
        // A time-out made longer meanwhile.
        const int left = MillisecondsUntil(writtenNs_ + int64_t{request_->timeoutMs} * 1000000, Now());
        if (left > 0) {
            replyTimer_.start(left);
            return;
        }
        GiveUp();
        Finish({TransportResult::NoAnswer, {}, QStringLiteral("no answer")});
    });
    connect(&quietTimer_, &QTimer::timeout, this, [this] { dropping_ = false; });
    connect(&port_, &QSerialPort::readyRead, this, [this] { OnReadyRead(); });
    connect(&port_, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError error) { OnPortError(error); });
}

RtuSerialTransport::~RtuSerialTransport()
{
    disconnect(&port_, nullptr, this, nullptr);
    port_.close();
}

bool RtuSerialTransport::Open(OpenFailure *failure, QString *reason)
{
    if (!UsableDeviceName(params_.serialDevice)) {
        if (failure)
            *failure = OpenFailure::NoSuchDevice;
        if (reason)
            *reason = QStringLiteral("unusable device name");
        return false;
    }
    port_.setPortName(params_.serialDevice);
    port_.setBaudRate(params_.baudRate);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QtParity(params_.parity));
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    closing_ = true;   // errors raised by open() are reported here, not as a lost device
    const bool opened = port_.open(QIODevice::ReadWrite);
    closing_ = false;
    if (opened) {
        open_ = true;
        return true;
    }
    const OpenFailure why = ClassifyOpenError(port_.error(), port_.errorString());
    QString human;
    switch (why) {
    case OpenFailure::NoSuchDevice:
        human = QStringLiteral("no such device");
        break;
    case OpenFailure::PermissionDenied:
#ifdef Q_OS_LINUX
        human = QStringLiteral("permission denied (the user must be in the dialout group)");
#else
        human = QStringLiteral("permission denied");
#endif
        break;
    case OpenFailure::Busy:
        human = QStringLiteral("in use by another program");
        break;
    default:
        human = port_.errorString();
        break;
    }
    if (failure)
        *failure = why;
    if (reason)
        *reason = params_.serialDevice + QStringLiteral(": ") + human;
    return false;
}

void RtuSerialTransport::Close()
{
    ++generation_;
    ForgetRequest();
    open_ = false;
    closing_ = true;
    port_.close();
    closing_ = false;
}

void RtuSerialTransport::Send(uint8_t slave, const QByteArray &requestPdu, int timeoutMs)
{
    Q_ASSERT_X(!request_, "RtuSerialTransport::Send", "one request at a time");
    ++generation_;
    ForgetRequest();
    if (requestPdu.isEmpty() || !open_) {
        FailLater(QStringLiteral("the serial port is not open"));
        return;
    }
    request_ = Request{slave, RtuFrame(slave, requestPdu), std::max(timeoutMs, MinTimeoutMs)};
    lastSlave_ = slave;
    TrySend();
}

void RtuSerialTransport::TrySend()
{
    if (!request_ || written_ || !open_)
        return;
    // Whatever waits unread came before this request: it is not its answer.
    if (port_.bytesAvailable() > 0) {
        for (QByteArray stale = port_.read(ReadChunk); !stale.isEmpty(); stale = port_.read(ReadChunk))
            PassOver(stale, FrameFault::NoRequest, false);
        lastByteNs_ = Now();
        emit LineActivity();
    }
    const int64_t now = Now();
    const int64_t quietFrom = std::max(lastByteNs_, lineFreeNs_) + timing_.silence35Ns;
    if (now < quietFrom) {
        gapTimer_.start(std::max(1, MillisecondsUntil(quietFrom, now)));
        return;
    }
    reader_.Clear();
    dropping_ = false;
    written_ = true;
    writtenNs_ = now;
    lineFreeNs_ = now + timing_.WireNs(request_->frame.size());
    earliestAnswerNs_ = lineFreeNs_ + timing_.silence15Ns;
    replyTimer_.start(request_->timeoutMs);
    if (port_.write(request_->frame) != request_->frame.size()) {
        // Reported from the event loop: we may be inside the component's Send.
        ForgetRequest();
        FailLater(port_.errorString());
        return;
    }
    if (traffic_)
        traffic_->FrameSent(request_->frame, Framing::Rtu);
    port_.flush();
}

void RtuSerialTransport::OnReadyRead()
{
    // A handler run from Finished may have closed the port.
    while (open_) {
        const QByteArray bytes = port_.read(std::min(port_.bytesAvailable(), ReadChunk));
        if (bytes.isEmpty())
            break;
        Take(bytes);
    }
}

void RtuSerialTransport::Take(const QByteArray &bytes)
{
    const int64_t now = Now();
    const bool afterSilence = now - lastByteNs_ > std::max(timing_.silence35Ns, StrayGapNs);
    lastByteNs_ = now;
    emit LineActivity();
    if (!request_ || !written_) {
        // Nothing on the line: stray or late bytes (a request waiting for the gap waits longer).
        PassOver(bytes, FrameFault::NoRequest, afterSilence);
        return;
    }
    if (dropping_) {
        PassOver(bytes, FrameFault::EarlyBytes, afterSilence, dropMayAnswer_);
        quietTimer_.start(std::max(1, MillisecondsUntil(now + timing_.silence35Ns, now)));
        return;
    }
    if (reader_.Current() == RtuAnswerReader::State::Empty) {
        // Still in the port's own buffer, or not yet through the line and the gap after it: a
        // late answer to a request given up on, while one may come. Once a whole frame has been
        // passed over for it, the next early answer is read and judged (on probation). On a line
        // that has shown it carries bytes at once (a virtual pair), only the first holds.
        beganEarly_ = now < earliestAnswerNs_;
        onProbation_ = beganEarly_ && lateAnswerPossible_ && !instantLine_;
        if (port_.bytesToWrite() > 0 || (onProbation_ && !passedOverEarly_)) {
            onProbation_ = false;
            // Bytes that came while the request was still leaving cannot be its answer on any line.
            dropMayAnswer_ = port_.bytesToWrite() == 0;
            PassOver(bytes, FrameFault::EarlyBytes, afterSilence, dropMayAnswer_);
            dropping_ = true;
            quietTimer_.start(std::max(1, MillisecondsUntil(now + timing_.silence35Ns, now)));
            return;
        }
    }
    qsizetype used = 0;
    const RtuAnswerReader::State state = reader_.Append(bytes.constData(), bytes.size(), &used);
    if (state == RtuAnswerReader::State::Empty || state == RtuAnswerReader::State::Partial)
        return;
    QByteArray pdu;
    const RtuFrameCheck check =
        state == RtuAnswerReader::State::Complete ? CheckRtuFrame(reader_.Frame(), request_->slave, &pdu)
                                                  : RtuFrameCheck::TooShort;
    if (onProbation_) {
        const QByteArray requestPdu = request_->frame.mid(1, request_->frame.size() - 3);
        if (state != RtuAnswerReader::State::Complete || check != RtuFrameCheck::Good
            || !AnswerFitsRequest(requestPdu, pdu)) {
            // Not this request's answer: another late one, or noise. Its answer may still come.
            const QByteArray frame = reader_.Frame();
            reader_.Clear();
            onProbation_ = false;
            if (traffic_)
                traffic_->FrameIgnored(frame, Framing::Rtu, FrameFault::EarlyBytes);
            if (state == RtuAnswerReader::State::Complete)
                NoteStray(frame, FrameFault::EarlyBytes, false);
            dropMayAnswer_ = false;
            if (used < bytes.size())
                PassOver(bytes.mid(used), FrameFault::EarlyBytes, true, false);
            dropping_ = true;
            quietTimer_.start(std::max(1, MillisecondsUntil(now + timing_.silence35Ns, now)));
            return;
        }
        // It checks out and nothing else could have sent it this soon: the line has no wire time.
        instantLine_ = true;
    }
    if (state == RtuAnswerReader::State::Unusable) {
        Finish({TransportResult::Failed, {}, QStringLiteral("an answer of a function that cannot be sized"),
                FrameFault::Unsizable, traffic_ ? reader_.Frame() : QByteArray()});
        return;
    }
    // The frame as it came, for the traffic log only.
    const QByteArray frame = traffic_ ? reader_.Frame() : QByteArray();
    switch (check) {
    case RtuFrameCheck::Good: {
        // No late answer can be on its way any more.
        lateAnswerPossible_ = false;
        passedOverEarly_ = false;
        givenUp_ = 0;
        if (beganEarly_)
            instantLine_ = true;   // nothing else could have sent it: the line has no wire time
        TransportResult answered{TransportResult::Answered, pdu, {}, FrameFault::None, frame};
        answered.answerMs = AnswerMsOf(now - writtenNs_);
        Finish(answered);
        return;
    }
    case RtuFrameCheck::BadCrc:
        Finish({TransportResult::Failed, {}, QStringLiteral("CRC error"), FrameFault::BadCrc, frame});
        return;
    case RtuFrameCheck::OtherSlave:
        Finish({TransportResult::Failed, {}, QStringLiteral("an answer from another slave"), FrameFault::OtherSlave,
                frame});
        return;
    case RtuFrameCheck::TooShort:
        Finish({TransportResult::Failed, {}, QStringLiteral("a frame too short"), FrameFault::TooShort, frame});
        return;
    }
}

void RtuSerialTransport::PassOver(const QByteArray &bytes, FrameFault why, bool afterSilence, bool mayAnswer)
{
    if (traffic_)
        traffic_->FrameIgnored(bytes, Framing::Rtu, why);
    // Frames are cut out of what is passed over only to see whether an answer was among it.
    if (afterSilence) {
        strayReader_.Clear();
        strayLost_ = false;
    }
    for (qsizetype at = 0; at < bytes.size() && !strayLost_;) {
        qsizetype used = 0;
        const RtuAnswerReader::State state = strayReader_.Append(bytes.constData() + at, bytes.size() - at, &used);
        at += used;
        if (state == RtuAnswerReader::State::Complete) {
            NoteStray(strayReader_.Frame(), why, mayAnswer);
            strayReader_.Clear();
        } else if (state == RtuAnswerReader::State::Unusable) {
            strayLost_ = true;   // no boundary to trust until the line goes quiet
        } else {
            break;
        }
    }
}

void RtuSerialTransport::NoteStray(const QByteArray &frame, FrameFault why, bool mayAnswer)
{
    QByteArray pdu;
    if (CheckRtuFrame(frame, lastSlave_, &pdu) != RtuFrameCheck::Good)
        return;
    const bool early = why == FrameFault::EarlyBytes;
    if (early && lateAnswerPossible_)
        passedOverEarly_ = true;
    // With nothing on the line it can only be late: the answer to the oldest request given up on.
    int answerMs = -1;
    if (why == FrameFault::NoRequest && givenUp_ > 0) {
        answerMs = AnswerMsOf(Now() - givenUpNs_[0]);
        std::copy(givenUpNs_.begin() + 1, givenUpNs_.end(), givenUpNs_.begin());
        --givenUp_;
    } else if (early && mayAnswer && written_) {
        answerMs = AnswerMsOf(Now() - writtenNs_);
    }
    emit StrayAnswer(pdu, early && mayAnswer, answerMs);
}

void RtuSerialTransport::GiveUp()
{
    lateAnswerPossible_ = true;
    if (givenUp_ == int(givenUpNs_.size())) {
        std::copy(givenUpNs_.begin() + 1, givenUpNs_.end(), givenUpNs_.begin());
        --givenUp_;
    }
    givenUpNs_[size_t(givenUp_++)] = writtenNs_;
}

void RtuSerialTransport::ExtendReplyTimeout(int timeoutMs)
{
    if (!request_ || timeoutMs <= request_->timeoutMs)
        return;
    request_->timeoutMs = timeoutMs;
    // The timer finds the later moment when it fires.
}

void RtuSerialTransport::Finish(const TransportResult &result)
{
    ForgetRequest();
    // The component may hand over the next request from inside this signal.
    ReportEnd(result);
}

void RtuSerialTransport::ForgetRequest()
{
    request_.reset();
    written_ = false;
    reader_.Clear();
    dropping_ = false;
    dropMayAnswer_ = false;
    gapTimer_.stop();
    replyTimer_.stop();
    quietTimer_.stop();
}

void RtuSerialTransport::Abort()
{
    // Whatever still comes for the request given up on arrives with nothing on the line.
    ++generation_;
    if (request_ && written_)
        GiveUp();
    ForgetRequest();
}

void RtuSerialTransport::OnPortError(QSerialPort::SerialPortError error)
{
    // A hung-up tty (unplugged USB adapter) reads end-of-file: Qt reports that as a read error,
    // over and over, not as a resource error.
    const bool gone = error == QSerialPort::ResourceError || error == QSerialPort::ReadError
                      || error == QSerialPort::WriteError || error == QSerialPort::DeviceNotFoundError
                      || error == QSerialPort::PermissionError;
    if (!gone || closing_ || !open_)
        return;
    const QString reason = params_.serialDevice + QStringLiteral(": ") + port_.errorString();
    Close();
    emit Lost(reason);
}

