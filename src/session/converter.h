#pragma once
// Converter: one converter on one link. It owns the link (the Modbus master and its transport),
// the session every request goes through, the link supervisor (the one listener to the link's
// events), the converter's data as read, the controllers that read and write it, the profile
// writer and the audit log of writes. The window and mv3ctl both stand on it: they open and close
// it, ask its controllers, and show what its signals tell; neither talks to the link.
//
// What it does by itself:
//   - a link that opens (at once, after a port came back, after a TCP connection was made again)
//     is read as at start-up (configuration, identity, clock, meter list);
//   - a converter that answers again after a silence is read anew;
//   - a read-back that ended with pieces missing is run again for them at once while its runs
//     still read something new, and again when the converter next answers;
//   - a new epoch of what was read begins with every change of link and every silence.

#include "session/converter_data.h"
#include "session/converter_draft.h"
#include "session/configuration_record.h"
#include "session/converter_link_settings.h"
#include "session/link_supervisor.h"
#include "session/request_id.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class ClockController;
class ConfigurationController;
class ConverterSession;
class CurrentValuesController;
class DiagnosticsController;
class MeterListController;
class MeterSearchController;
class ProfileWriter;
class TFastModbus;
class TrafficObserver;
class WriteAudit;

// Sets a link's kind, address or line and reply time-out as `link` names them.
void ApplyLinkSettings(TFastModbus *mb, const ConverterLinkSettings &link);

class Converter : public QObject {
    Q_OBJECT
public:
    // `program` names the writer in the audit log ("mv3konfig", "mv3ctl"); `factory` puts another
    // transport under the link (tests), empty: the serial port or TCP socket.
    explicit Converter(const ConverterLinkSettings &link, const QString &program = QStringLiteral("mv3konfig"),
                       ConverterTransportFactory factory = {}, QObject *parent = nullptr);
    ~Converter() override;

    // ---- The link ----
    const ConverterLinkSettings &Link() const { return link_; }
    // Another link (or the same one with other settings): the one open now is closed, and nothing
    // read so far belongs to the new one. It is opened by Open().
    void SetLink(const ConverterLinkSettings &link);
    // Over TCP/IP the unit id requests go to from the next one on (the link stays open).
    void SetUnit(int unit);
    // Over RTU (serial or through a device server) the slave requests go to from the next one on.
    void SetSlave(int slave);
    void Open();
    void Close();
    bool IsOpen() const;
    const LinkStatus &Status() const;
    LinkSupervisor *Supervisor() const { return supervisor_; }
    // Over TLS: the role our certificate carries (empty: none, or no TLS). Shown and audited; the
    // converter decides what it allows.
    const QString &Role() const { return role_; }
    // Why the TCP connection last failed (its number and words; 0 when it has not since it
    // opened), known before the requests it carried end.
    int LastConnectionErrorCode() const;
    QString LastConnectionError() const;
    // Read-only: no write of any kind leaves the tool (each ends refused, unsent). Only ever
    // switched on by a front end that was started so.
    void SetReadOnly(bool readOnly);
    bool ReadOnly() const;
    // The reply time-out in force (ms); the link's own until set.
    void SetReplyTimeout(int ms);
    // The link is not watched between requests: for a poller keeping many links open.
    void SetQuietWhileIdle(bool quiet);
    // Where the traffic log hears every frame (null: nobody listens).
    void SetTrafficObserver(TrafficObserver *observer);
    TrafficObserver *TrafficObserverInUse() const;

    // ---- What was read ----
    const ConverterData &Data() const { return data_; }
    const ConfigurationRecord &Record() const { return record_; }
    int LinkEpoch() const { return record_.linkEpoch_; }
    // What was read on this link and epoch, as a profile stamped now (parts never read, or read
    // under another epoch, are absent).
    ConverterProfile AsRead() const;
    // The unit id (TCP) the converter answered at on this link (-1: none yet).
    int ConfirmedUnit() const { return confirmedUnit_; }
    // The operator's values not yet sent (the window's; a command line has none).
    ConverterDraft &Draft() { return draft_; }
    const ConverterDraft &Draft() const { return draft_; }

    // ---- The controllers (each request's owner) ----
    ConfigurationController *Configuration() const { return configuration_; }
    ClockController *Clock() const { return clock_; }
    MeterListController *MeterList() const { return meterList_; }
    MeterSearchController *Search() const { return search_; }
    CurrentValuesController *Values() const { return values_; }
    DiagnosticsController *Diagnostics() const { return diagnostics_; }
    ProfileWriter *Writer() const { return writer_; }
    WriteAudit *Audit() const { return audit_; }

    // ---- What the converter is asked by itself ----
    // The whole configuration anew (an operator's read, or after a restart or swap).
    void ReadConfiguration();
    // The converter's restart command; its next silence counts as one at once.
    void Restart();
    // One read that changes nothing (is the converter there?).
    void Probe();
    // A read-back's run is under way.
    bool ReadBackRunning() const { return readBackRunning_; }
    // Whether an open link reads the configuration by itself (default: yes).
    void SetReadsOnOpen(bool reads) { readsOnOpen_ = reads; }

    // ---- Activity on the line ----
    // Requests handed over and not yet ended, or a connection being made.
    bool Busy() const;
    // True while a reply's handler (or a link event) runs: a modal box opened now would hold up
    // every reply after it.
    bool InReply() const;
    // Requests handed over so far (a poll tells by it whether it asked for anything), and those
    // handed over and not yet ended.
    quint64 HandedOver() const;
    int PendingRequests() const;
    // When the first request went onto a line (QDeadlineTimer's clock, ms), -1 before.
    qint64 FirstSendMs() const;
    // Gives every request still waiting for an answer up (their handlers are not called).
    ConverterSession *Session() const { return session_; }

signals:
    // The link's state or its detail changed (Status()).
    void StatusChanged();
    // An answer came (`again`: after a silence; the configuration is being read anew).
    void Answered(bool again);
    // Nothing is pending any more: the replies of a burst are all in.
    void Idle();
    // A read-back ended: whole, or with pieces missing that runs again did not get.
    void ReadBackFinished(bool whole);
    // The converter answered at the unit id of the link (TCP): it can be kept as its address.
    void UnitConfirmed(int unit);
    // The converter's own Modbus address was read (register 500's low byte).
    void AddressRead(int address);
    // An exception escaped a handler of the converter's requests.
    void HandlerException(const QString &message);

private:
    // Tests set a converter's state without a line (tests/support/converter_test_access.h).
    friend class ConverterTestAccess;
    void ApplyLink();
    void Opened();
    void EpochEnded();

    ConverterLinkSettings link_;
    QString role_;
    ConverterData data_;
    ConfigurationRecord record_;
    ConverterDraft draft_;
    TFastModbus *mb_ = nullptr;
    ConverterSession *session_ = nullptr;
    LinkSupervisor *supervisor_ = nullptr;
    ClockController *clock_ = nullptr;
    ConfigurationController *configuration_ = nullptr;
    MeterListController *meterList_ = nullptr;
    MeterSearchController *search_ = nullptr;
    CurrentValuesController *values_ = nullptr;
    DiagnosticsController *diagnostics_ = nullptr;
    ProfileWriter *writer_ = nullptr;
    WriteAudit *audit_ = nullptr;
    bool readsOnOpen_ = true;
    bool readBackRunning_ = false;
    int confirmedUnit_ = -1;
    // The converter's clock as last read, and when (the supervisor's clock; -1: not since a set).
    qint64 clockSeconds_ = 0;
    qint64 clockReadAtMs_ = -1;
};
