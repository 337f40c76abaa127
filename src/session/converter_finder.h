#pragma once
// Finding a converter one does not know how to reach: each candidate link (a serial line at one
// speed and parity with one slave address, or a host, port and unit id or slave) is asked for the
// converter's version and factory number, with a short time-out, and what answers is judged:
// a converter, or a device that answers but is no converter. Only reads go out.
//
// A silent candidate costs its time-out, which over a serial line is the request's and the
// answer's wire time at that speed plus a short margin. Serial candidates are tried each on a
// port opened anew at its settings; the candidates of one host and port share one connection,
// and a port that refuses a connection is passed over with its candidates at once.

#include "session/converter_link_settings.h"
#include "session/request_id.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>

class ConverterSession;
class TFastModbus;
struct MODBUS_BODY;

// The speeds a converter's Modbus port can be set to, commonest first.
inline constexpr int ConverterPortSpeeds[] = {9600, 19200, 38400, 57600, 115200, 4800, 2400, 1200};
// A reply time-out's margin over the wire time: what a converter needs to turn round.
inline constexpr int FindSerialMarginMs = 100;
// Over TCP a unit or slave that is not there answers nothing; a gateway may take a while to ask
// its line.
inline constexpr int FindSocketTimeoutMs = 300;

struct FindCandidate {
    ConverterLinkSettings link;   // the link with the slave or unit asked
    int timeoutMs = 0;            // the reply time-out (over a serial line, wire times included)
};

struct FoundDevice {
    ConverterLinkSettings link;
    bool converter = false;       // the registers hold what a converter holds
    int firmwareMajor = 0;
    int firmwareMinor = 0;        // as the two BCD digits read
    uint32_t factoryNumber = 0;
    int exceptionCode = 0;        // it answered with this exception (then no converter)
    QString FirmwareText() const { return QStringLiteral("%1.%2").arg(firmwareMajor).arg(firmwareMinor, 2, 10, QLatin1Char('0')); }
};

// Whether registers 600-602 as read (wire order) are what a converter holds: a version whose
// major number is 1..99 and whose minor byte is two decimal digits, and a factory number that is
// neither 0 nor all ones.
bool LooksLikeConverter(const uint8_t *registers600to602, int *major, int *minor, uint32_t *factoryNumber);

// The reply time-out of a serial candidate: the request's (8 bytes) and the answer's (11 bytes)
// wire time, the silence that ends a frame, and the margin.
int SerialProbeTimeoutMs(int baudRate, SerialParity parity, int marginMs = FindSerialMarginMs);

// Every speed the converter's port can be set to with every parity (8 data bits, 1 stop bit), at
// slave 254 first, then at each of `slaves` (a slave already in the first round is not asked twice).
QList<FindCandidate> SerialCandidates(const QString &device, const QList<int> &slaves = {},
                                      int marginMs = FindSerialMarginMs, const QList<int> &speeds = {});
// Each unit (Modbus TCP) or slave (RTU over TCP) at each port of each host, in that order.
QList<FindCandidate> SocketCandidates(LinkKind kind, const QStringList &hosts, const QList<int> &ports,
                                      const QList<int> &unitsOrSlaves, int timeoutMs = FindSocketTimeoutMs);
// Far above any scan a person waits for (the whole unit range at 250 ports); a longer list is
// refused before anything is sent.
inline constexpr qsizetype MaxFindCandidates = 65536;
// The default units of a TCP scan: 1..247 and 255.
QList<int> DefaultScanUnits();

class ConverterFinder : public QObject {
    Q_OBJECT
public:
    // `factory` puts another transport under the link (tests); empty: the port or socket named.
    explicit ConverterFinder(ConverterTransportFactory factory = {}, QObject *parent = nullptr);
    ~ConverterFinder() override;

    void Start(const QList<FindCandidate> &candidates);
    // Stops at once: the port is closed, nothing more goes out, Finished(true) follows.
    void Cancel();
    bool Running() const { return running_; }
    int Done() const { return done_; }
    int Total() const { return int(candidates_.size()); }
    // The most the candidates not yet tried can take, in milliseconds.
    qint64 MostLeftMs() const;
    // What the whole scan could take at most: every candidate's time-out (wire times included).
    static qint64 MostTotalMs(const QList<FindCandidate> &candidates);
    const QList<FoundDevice> &Found() const { return found_; }
    // Why the scan could not go on (a serial port that does not open), empty when none.
    QString Problem() const { return problem_; }

signals:
    void Progress(int done, int total);
    void DeviceFound(const FoundDevice &device);
    void Finished(bool cancelled);

private:
    void Next();
    void Ask();
    void CandidateOver();
    void Stop(bool cancelled);
    void OnReply(const RequestId &id, MODBUS_BODY *reply);
    void OnNoReply(const RequestId &id, MODBUS_BODY *reply);
    void OnError(const RequestId &id, uint32_t exceptionCode, uint32_t functionCode, uint32_t start);
    void OnConnectFailed();
    bool SameEndpoint(const ConverterLinkSettings &a, const ConverterLinkSettings &b) const;
    bool SkipCandidate(const FindCandidate &candidate) const;

    ConverterTransportFactory factory_;
    TFastModbus *link_ = nullptr;
    ConverterSession *session_ = nullptr;
    QList<FindCandidate> candidates_;
    QList<FoundDevice> found_;
    QString problem_;
    int at_ = -1;            // the candidate being tried
    int done_ = 0;
    uint32_t attempt_ = 0;   // the request's run: answers of an earlier candidate are not this one's
    bool running_ = false;
    bool connected_ = false;
    int connectedAt_ = -1;   // the candidate whose link is open
    QString refusedEndpoint_;   // a host and port that took no connection
};
