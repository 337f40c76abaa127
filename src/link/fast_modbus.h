#pragma once
// TFastModbus: the Modbus master that carries every exchange with the converter.
//
// Exchange() copies the request into a FIFO queue and returns at once. One request is on the
// line at a time, in the order handed over (also over TCP: never pipelined). When it ends with
// anything but a time-out, the next waiting request goes out at once, and then the copy's handler
// runs on the UI thread with the copy (handlers run in the order the requests ended); a handler
// may hand over new requests, which queue behind those already waiting.
//
// How a request ends:
//   answer accepted (function code, register count and, for a write, the echoed start and
//   count match the request)          -> OnReceived event, then OnReply
//   exception response                -> OnReceived event, then OnError (exception code,
//                                        function code, start register); never OnNoReply
//   no answer within the time-out     -> a read on a line that answers well within its time-out
//                                        (a quarter of it, nothing out of turn lately) goes out
//                                        again at once, once, with no event (a lost request);
//                                        then, or at once for a write or on another line:
//                                        OnTimeOut event, then OnNoReply; the requests already
//                                        waiting end with OnNoReply too, and the next request
//                                        handed over goes out alone as a probe: until an answer
//                                        comes back, requests handed over while the probe is on
//                                        the line end promptly with OnNoReply (the queue cannot
//                                        grow while the converter is silent)
//   a reply that cannot be used (short, wrong function, wrong count, CRC or framing error, a
//   TCP reply from another unit id)   -> OnRefused event, then OnNoReply
//   (What is not an answer to the request at all never ends it: a TCP frame of another
//   transaction, RTU bytes that began before the request can have been heard.)
//   link closed when handed over, link lost, Disconnect()
//                                     -> OnNoReply, promptly, without OnTimeOut
//   a read being confirmed (below) that gave no two answers alike in a row in four
//                                     -> OnNoReply
//
// Keeping in step over RTU, whose answers carry no transaction number. An answer that comes too
// late (after its request's time-out, past the quiet wait that follows) looks like the answer to
// whatever request is on the line then, if that asks for the same length. So every read given up
// on (a time-out, also the one sent again at once after it; an answer that did not fit) is owed:
// its answer may still come. A whole answer that came when no request could take it (the
// transport's StrayAnswer) or that did not fit is counted as the owed answer of the oldest read of
// its size (if a read of its size is on the line, once that read ends: an answer alike the one it
// took was its own), or, when none is owed, marks that size (a stray exception: every read) as
// answered out of turn. A read's answer is suspect while another read of its size is owed or its
// size was answered out of turn (an exception: while anything is): it is not delivered at once but
// sent again, and again while needed, until two answers in a row are alike (its copy then holds
// that answer), or unanswered after four answers. On a line known quick (answers in a quarter of
// the time-out, nothing out of turn for ten time-outs) it goes out again at once; else, or where
// one other read may still send two answers or more, once the line has been quiet for one
// time-out, so that answers queued in the converter come out first. A late answer can only break
// such a run, so a read delivered holds its own registers; its own late answers hold them too and
// never make it suspect. Each answer unlike the one taken was another read's and stood in for one
// of its own, which is owed from then on. A run alike from the start, on a line known quick, of a
// read not itself owed shows that no owed answer is still coming: the line is in step again, and
// nothing is held until new evidence (a time-out, a stray answer, an answer that does not fit).
// Reads given up on while the converter had not answered yet (since the link opened or it fell
// silent) most likely went unheard: they count once, and any such run ends them. So a converter
// silent at first is trusted after its first read confirmed at once, and a read lost on a quick
// line costs its time-out, one more send, and one more send of the next read of its size. An early
// stray (bytes the transport passed over as sooner than the wire allows) that would fit the read
// on the line counts as its first answer and the read goes out again at once: on a line with no
// wire time it was likely its answer. Otherwise suspicion ends ten configured time-outs after the
// last evidence. Writes are delivered as they come: a late echo could pass only for a write of the
// same start and count (the window reads back what it writes), and a write is never sent twice. On
// a line in step nothing is sent twice. Over TCP the transaction id does all this.
//
// A slow converter. Every answer is timed from its request's going out (a late answer too: over
// RTU one that came with no request on the line, over TCP a reply of an earlier transaction; the
// answer to a read sent again after a time-out, if it came later than this line answers, from the
// first send). An answer slower than the configured time-out raises OnSlowAnswer, and the time-out
// in use grows to fit it (half as much again and 100 ms, at most MaxSlowTimeoutMs; the request on
// the line gets as long), until ten answers in a row would have fitted the configured one.
//
// Handlers and events are never called from inside Exchange(); they run from the event loop,
// for an answer straight from the transport's report of it.
// An exception escaping a handler or an event is caught here and passed to OnHandlerException.

#include "link/modbus_stack.h"
#include "link/traffic_observer.h"
#include "link/transport.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

enum TComPortNumber : uint8_t { pnCOM1 = 0, pnCOM2 = 1, pnCOM3 = 2, pnCOM4 = 3 };
// Frame mode of the serial line. The converter speaks binary RTU framing only.
enum TASCIIMode : uint8_t { mdZEVURO = 0 };

class TFastModbus : public QObject {
    Q_OBJECT
public:
    explicit TFastModbus(QObject *owner = nullptr);
    ~TFastModbus() override;

    // Design-time properties.
    TComPortNumber ComPort = pnCOM2;
    bool FullDuplex = true;            // kept for the form; the serial line is always full duplex
    TASCIIMode ASCIIMode = mdZEVURO;
    uint16_t TimeOutValue = LinkTimeouts::Design;       // reply time-out, milliseconds
    uint16_t TCP_Portas = 0;
    QString ClientIP = QString::fromLatin1(DefaultIpText);

    // Events. The two 32-bit values are the tag and the start register of the request concerned
    // (0 where there is none); OnTCP_Error's third value is the error number shown to the
    // operator (Winsock numbering: 10061 refused, 10060 timed out, 10065 host unreachable ...).
    std::function<void(uint32_t, uint32_t)> OnTimeOut;
    std::function<void(uint32_t, uint32_t)> OnReceived;
    std::function<void(uint32_t, uint32_t)> OnTCPConnected;
    std::function<void(uint32_t, uint32_t, int32_t)> OnTCP_Error;
    // A frame came back for the request on the line but could not be used (CRC, another slave or
    // unit id, a wrong function, length or echo): raised just before the request's OnNoReply. A
    // line where every answer is refused is as good as silent, and the operator must hear why.
    std::function<void(uint32_t, uint32_t, FrameFault)> OnRefused;
    // The serial device went away while open (unplugged adapter); the link is closed by then.
    std::function<void(const QString &reason)> OnLinkLost;
    // The last request handed over has ended and its handler has returned: nothing is pending.
    // Work the handlers left for when the replies have all come (redrawing a page) is done here.
    std::function<void()> OnIdle;
    // An exception escaped a handler or an event; the text is the exception's message.
    std::function<void(const QString &message)> OnHandlerException;
    // An answer came slower than the configured time-out allows: answerMs after its request went
    // out (whether it was still taken or came too late). The time-out in use has grown to fit it.
    std::function<void(int answerMs)> OnSlowAnswer;

    // The component's operations.
    void Exchange(const MODBUS_STACK &request);
    bool Connect();
    bool Connected() const;
    void Disconnect();
    void SetComPort(TComPortNumber port);
    void SetModbusType(TModbusType type);
    void SetIP(const QString &address);
    void SetTCPPort(uint16_t port);
    // Modbus TCP over TLS with these files (tls false: plain TCP).
    void SetTls(bool tls, const TlsFiles &files);
    void SetTimeOut(uint16_t milliseconds);
    // How long a TCP connection may take to be made before it fails as timed out (default 5 s).
    void SetConnectTimeout(int milliseconds);
    // true: exceptions escaping handlers are caught and reported here (OnHandlerException);
    // false: they propagate to the event loop.
    void SetLocalExceptF(bool local);

    // Line settings from the settings file.
    void SetSerialDevices(const std::array<QString, 4> &devices);
    void SetSerialLine(int baudRate, SerialParity parity);
    // Tests put an in-process transport under the component; the default frames RTU on a serial
    // port (serial_transport.h) and TCP on a socket (tcp_transport.h).
    void SetTransportFactory(TransportFactory factory);
    // The traffic log: every request frame written, every request's end with its reply frame,
    // and the bytes dropped on the line. Null (the default) while nobody listens; the reply path
    // then only tests the pointer.
    void SetTrafficObserver(TrafficObserver *observer);
    TrafficObserver *TrafficObserverInUse() const;
    // The link is not watched between requests (see ModbusTransport::SetQuietWhileIdle).
    void SetQuietWhileIdle(bool quiet);

    TModbusType ModbusType() const { return type_; }
    uint16_t TCPPort() const { return tcpPort_; }
    // Why the last Connect() over RTU failed, for the operator.
    OpenFailure LastOpenFailure() const { return lastOpenFailure_; }
    QString LastOpenError() const { return lastOpenError_; }
    // Why the TCP connection last failed or broke, in the system's (or TLS library's) words.
    QString LastConnectionError() const { return lastConnectionError_; }
    // Its number (0: none since the link was last opened). Set before the requests on the line
    // end with the link, so that their handlers can tell why.
    int LastConnectionErrorCode() const { return lastConnectionErrorCode_; }
    // When the first request went onto a line (QDeadlineTimer::current().deadline), -1 before.
    qint64 FirstSendMs() const;
    // Requests handed over and not yet ended (the one on the line included).
    int PendingCount() const;
    // True while a TCP connection is being made.
    bool Connecting() const;
    // True while a handler or an event of this component runs. A modal box opened now would
    // hold up the delivery of every later reply until it closes, so the window defers it.
    bool InCallback() const;
    // True while the converter has stopped answering (after a time-out, until the next answer).
    bool ConverterSilent() const { return silent_; }
    // The latest measured answer time (ms from a request's going out to its answer, a late one's
    // too), -1 before any answer on this link.
    int LastAnswerMs() const;
    // The reply time-out now used: the configured one (SetTimeOut), or longer while the converter
    // answers slowly.
    int TimeOutInUse() const;
    // True while the time-out in use is longer than the configured one.
    bool ConverterSlow() const;
    // The longest a reply time-out grows for a slow converter.
    static constexpr int MaxSlowTimeoutMs = 10000;

    // Waiting requests beyond this many end promptly with OnNoReply. Far above any burst the
    // window hands over (250 current-value reads, or a 250-meter list write with its reads).
    static constexpr int MaxWaiting = 2000;

private:
    struct Private;
    std::unique_ptr<Private> d;
    TModbusType type_ = mtRTU;
    uint16_t tcpPort_ = DefaultTcpPort;
    bool silent_ = false;
    OpenFailure lastOpenFailure_ = OpenFailure::None;
    QString lastOpenError_;
    QString lastConnectionError_;
    int lastConnectionErrorCode_ = 0;
};
